#pragma once

// The one way a test waits: the main thread's event loop turns until a condition the test can see
// holds, or a deadline passes. A deadline is named by what it waits for and is long enough for a
// machine four times slower than a quiet one; SOLVANTO_TEST_TIME_SCALE (a positive number, 1 when
// unset) stretches every deadline at once for a slower machine still. A wait that gives up says
// what it awaited, where, and how long it waited, so a failure on a busy CI machine reads as what
// it is. A passing wait never asserts how long it took.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A deadline before the time scale; plain milliseconds convert, so a wait with its own deadline
// still reads as a number where no name fits.
struct claTimeout {
  constexpr claTimeout(int milliseconds) : ms(milliseconds) {}  // NOLINT: implicit on purpose
  int ms;
};

// What a test waits for, by its kind.
inline constexpr claTimeout kEventTurn{30000};      // a signal, timer, reply, thread or page of this process
inline constexpr claTimeout kServerStart{30000};    // a server or helper program the test starts
inline constexpr claTimeout kWindowShown{20000};    // a window of the program mapped, focused or reported
inline constexpr claTimeout kPageLoad{30000};       // a web engine page loaded or answering a script
inline constexpr claTimeout kPublishRun{120000};    // a whole publish or site build
inline constexpr claTimeout kProgramExit{60000};    // a started program ending on its own

// The factor of SOLVANTO_TEST_TIME_SCALE, read once; 1 when unset or not a positive number.
inline double claTestTimeScale() {
  static const double scale = [] {
    const char* text = std::getenv("SOLVANTO_TEST_TIME_SCALE");
    if (!text || !*text) return 1.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end && *end == '\0' && value > 0 ? value : 1.0;
  }();
  return scale;
}

// A deadline in milliseconds after the time scale.
inline int claScaled(claTimeout timeout) { return int(double(timeout.ms) * claTestTimeScale()); }

namespace claWaitDetail {
inline std::string Place(std::string_view file, int line) {
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::string place(file);
  place += ':';
  place += std::to_string(line);
  return place;
}
inline std::string Seconds(qint64 ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", double(ms) / 1000.0);
  return text;
}

// What ends every wait at once: a thing in the test's way that nothing will clear, such as a box of a
// program on the test's display that nobody answers (claXvfbSession::WatchBoxes). Each answers its
// reason, or nothing while nothing stands. Registered and asked on the test's thread.
using Obstacle = std::function<std::string()>;
inline std::vector<std::pair<const void*, Obstacle>>& Obstacles() {
  static std::vector<std::pair<const void*, Obstacle>> obstacles;
  return obstacles;
}
inline void AddObstacle(const void* owner, Obstacle obstacle) { Obstacles().emplace_back(owner, std::move(obstacle)); }
inline void RemoveObstacles(const void* owner) {
  std::erase_if(Obstacles(), [owner](const auto& entry) { return entry.first == owner; });
}
inline std::string Obstructed() {
  for (const auto& [owner, obstacle] : Obstacles())
    if (std::string why = obstacle(); !why.empty()) return why;
  return {};
}
}  // namespace claWaitDetail

// Turns the event loop (deferred deletes included, as a real loop does) until `done` answers
// true or `timeout` (scaled) has passed. The loop sleeps on events; a short beat wakes it to ask
// again about what another thread or process changes without posting an event. Answers success,
// or a failure naming `what` (or the place of the call), the deadline and the time waited; at
// once, a failure naming the obstacle that stands in the way (Obstacles).
template <typename Condition>
::testing::AssertionResult WaitFor(Condition&& done, claTimeout timeout = kEventTurn, std::string_view what = {},
                                   // The caller's place (std::source_location is missing from the clang of the
                                   // sanitizer build; these built-ins are in both compilers).
                                   const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  const int limit = claScaled(timeout);
  QElapsedTimer clock;
  clock.start();
  QDeadlineTimer deadline(limit);
  QTimer beat;
  beat.start(5);
  while (!done()) {
    if (const std::string why = claWaitDetail::Obstructed(); !why.empty()) {
      ::testing::AssertionResult failure = ::testing::AssertionFailure();
      failure << "stopped after " << claWaitDetail::Seconds(clock.elapsed()) << " waiting for "
              << (what.empty() ? "the condition at " + claWaitDetail::Place(file, line)
                               : std::string(what) + " (" + claWaitDetail::Place(file, line) + ")")
              << ": " << why;
      return failure;
    }
    if (deadline.hasExpired()) {
      ::testing::AssertionResult failure = ::testing::AssertionFailure();
      failure << "waited " << claWaitDetail::Seconds(clock.elapsed()) << " (deadline " << claWaitDetail::Seconds(limit)
              << ", time scale " << claTestTimeScale() << ") for ";
      if (what.empty())
        failure << "the condition at " << claWaitDetail::Place(file, line);
      else
        failure << what << " (" << claWaitDetail::Place(file, line) << ")";
      return failure;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return ::testing::AssertionSuccess();
}

#define ASSERT_WAIT_FOR(condition, timeout, what) ASSERT_TRUE(WaitFor([&] { return bool(condition); }, timeout, what))
#define EXPECT_WAIT_FOR(condition, timeout, what) EXPECT_TRUE(WaitFor([&] { return bool(condition); }, timeout, what))

// Lets the event loop handle what is due now and what that posts in turn, deferred deletes
// included: what a finished step handed to deleteLater is gone after (a deleted object may hand
// its parts to deleteLater in turn, hence the rounds).
inline void DrainDeferredDeletes() {
  for (int round = 0; round < 10; ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Waits till the coarse clock, which stamps file times and which a check of a file's change reads,
// shows a time after now: a file written before the call then counts as settled.
inline ::testing::AssertionResult WaitTillTheCoarseClockPassesNow(const char* file = __builtin_FILE(),
                                                                  int line = __builtin_LINE()) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return WaitFor(
      [&] {
        struct timespec coarse {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
        return coarse.tv_sec > now.tv_sec || (coarse.tv_sec == now.tv_sec && coarse.tv_nsec > now.tv_nsec);
      },
      kEventTurn, "the coarse clock past the files just written", file, line);
}

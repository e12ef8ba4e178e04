// Pages exported side by side take their turns in page order, whatever order their threads come
// in: what a page does in its turn, and what it kept for its commit, lands in page order.
#include "claPageTurns.h"
#include "claWaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// `pages` pages from `first` on, on `threads` threads that take them in order, each page doing a
// drawn amount of work before its turn and keeping one step for its commit; answers what landed,
// in the order it landed.
// With `handOver` each page hands its commit over (Finished) instead of waiting for its turn.
std::vector<int> RunPages(size_t first, size_t pages, int threads, bool stopAtMiddle = false, bool handOver = false) {
  claPageTurns turns(first, 4);
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::vector<int> landed;
  const auto land = [&](int what) {
    const std::lock_guard guard(lock);
    landed.push_back(what);
  };
  const auto work = [&](unsigned seed) {
    std::minstd_rand draw(seed);
    for (;;) {
      const size_t k = next.fetch_add(1);
      if (k >= pages) return;
      const size_t page = first + k;
      try {
        turns.AwaitRoom(page);
      } catch (const claPageTurns::Stopped&) {
        return;
      }
      const claPageTurns::Page current(turns, page);
      volatile unsigned spin = 0;
      for (unsigned n = draw() % 20000; n > 0; --n) spin = spin + n;
      // Kept for the commit: lands as minus the page.
      EXPECT_TRUE(claPageTurns::AtCommit([&land, page] { land(-int(page)); }));
      if (handOver) {
        turns.Finished([&, page, k] {
          land(int(page));
          claPageTurns::Commit();
          if (stopAtMiddle && k == pages / 2) turns.Stop();
        });
        continue;
      }
      try {
        claPageTurns::AwaitTurn();
      } catch (const claPageTurns::Stopped&) {
        continue;
      }
      land(int(page));
      claPageTurns::Commit();
      if (stopAtMiddle && k == pages / 2) {
        turns.Stop();
        continue;
      }
      turns.Done(page);
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) helpers.emplace_back(work, unsigned(t));
  work(0u);
  for (std::thread& helper : helpers) helper.join();
  return landed;
}

}  // namespace

TEST(PageTurns, PagesLandInPageOrderWhateverTheirThreadsDo) {
  struct Case {
    size_t first;
    size_t pages;
    int threads;
  };
  for (const bool handOver : {false, true})
    for (const Case c : {Case{1, 1, 1}, Case{1, 40, 1}, Case{3, 40, 2}, Case{1, 200, 8}, Case{7, 64, 16}}) {
      SCOPED_TRACE(testing::Message() << c.pages << " pages on " << c.threads << " threads"
                                      << (handOver ? ", handed over" : ", in turn"));
      const std::vector<int> landed = RunPages(c.first, c.pages, c.threads, false, handOver);
      std::vector<int> expected;
      for (size_t p = c.first; p < c.first + c.pages; ++p) {
        expected.push_back(int(p));
        expected.push_back(-int(p));
      }
      EXPECT_EQ(landed, expected);
    }
}

// A page's thread does not wait for the pages before it to be done: while the first page is still
// being exported, another thread finishes the pages after it, up to the pages it may run ahead, and
// their commits follow the first page's, on its thread, in page order.
TEST(PageTurns, AThreadGoesOnWhileThePageBeforeIsNotDone) {
  constexpr size_t kAhead = 4;
  claPageTurns turns(1, kAhead);
  std::mutex lock;
  std::condition_variable changed;
  size_t othersFinished = 0;
  bool firstMayEnd = false;
  std::vector<int> landed;
  const auto finish = [&](size_t page) {
    turns.Finished([&, page] {
      const std::lock_guard guard(lock);
      landed.push_back(int(page));
    });
  };
  std::thread other([&] {
    // Pages 2 to 4: within the room the first page leaves.
    for (size_t page = 2; page <= kAhead; ++page) {
      turns.AwaitRoom(page);
      const claPageTurns::Page current(turns, page);
      finish(page);
      const std::lock_guard guard(lock);
      ++othersFinished;
      changed.notify_all();
    }
  });
  {
    const claPageTurns::Page current(turns, 1);
    std::unique_lock guard(lock);
    const bool gone = changed.wait_for(guard, std::chrono::milliseconds(claScaled(kEventTurn)),
                                       [&] { return othersFinished == kAhead - 1; });
    EXPECT_TRUE(gone) << "the pages after the first waited for it";
    EXPECT_TRUE(landed.empty()) << "a page was committed before the one before it";
    firstMayEnd = true;
    guard.unlock();
    finish(1);
  }
  other.join();
  EXPECT_TRUE(firstMayEnd);
  EXPECT_EQ(landed, (std::vector<int>{1, 2, 3, 4}));
}

// A commit that throws stops the run: its failure is kept, and the pages handed over after it are
// dropped, not committed.
TEST(PageTurns, ACommitThatThrowsStopsTheRunAndDropsThePagesAfterIt) {
  claPageTurns turns(1);
  std::vector<int> landed, dropped;
  const auto hand = [&](size_t page, bool fails) {
    const claPageTurns::Page current(turns, page);
    turns.Finished(
        [&, page, fails] {
          if (fails) throw std::runtime_error("full disk");
          landed.push_back(int(page));
        },
        [&, page] { dropped.push_back(int(page)); });
  };
  hand(3, false);  // waits for 1 and 2
  hand(4, false);
  hand(1, false);  // commits 1 only
  EXPECT_EQ(landed, (std::vector<int>{1}));
  hand(2, true);  // fails: 3 and 4 go
  EXPECT_EQ(landed, (std::vector<int>{1}));
  EXPECT_EQ(dropped, (std::vector<int>{3, 4}));
  EXPECT_TRUE(turns.IsStopped());
  ASSERT_TRUE(turns.Failure());
  EXPECT_THROW(std::rethrow_exception(turns.Failure()), std::runtime_error);
  hand(5, false);  // after the stop: dropped at once
  EXPECT_EQ(dropped, (std::vector<int>{3, 4, 5}));
  EXPECT_THROW(turns.AwaitRoom(6), claPageTurns::Stopped);
}

// A run that stops keeps what its pages did up to the page that stopped it, and nothing of any page
// after it: those that waited for their turn, and those that came to wait later.
TEST(PageTurns, AStopLeavesNothingOfThePagesAfterIt) {
  for (const bool handOver : {false, true}) {
    SCOPED_TRACE(handOver ? "handed over" : "in turn");
    const std::vector<int> landed = RunPages(1, 41, 8, true, handOver);
    std::vector<int> expected;
    for (int p = 1; p <= 21; ++p) {
      expected.push_back(p);
      expected.push_back(-p);
    }
    EXPECT_EQ(landed, expected);
  }
}

// Outside a page (a build on one thread, an export on its own) every point passes at once.
TEST(PageTurns, AThreadOutsideAPagePassesEveryPoint) {
  EXPECT_FALSE(claPageTurns::SideBySide());
  EXPECT_NO_THROW(claPageTurns::AwaitTurn());
  EXPECT_NO_THROW(claPageTurns::OnlyOneAfterTheOther());
  EXPECT_FALSE(claPageTurns::AtCommit([] {}));

  claPageTurns turns(5);
  {
    const claPageTurns::Page page(turns, 5);
    EXPECT_TRUE(claPageTurns::SideBySide());
    EXPECT_THROW(claPageTurns::OnlyOneAfterTheOther(), claPageTurns::OneThreadNeeded);
    // A step a page keeps is its own: dropped when the page is exported again.
    int done = 0;
    EXPECT_TRUE(claPageTurns::AtCommit([&done] { ++done; }));
    claPageTurns::Discard();
    EXPECT_TRUE(claPageTurns::AtCommit([&done] { done += 10; }));
    claPageTurns::AwaitTurn();
    claPageTurns::Commit();
    EXPECT_EQ(done, 10);
  }
  EXPECT_FALSE(claPageTurns::SideBySide());
}

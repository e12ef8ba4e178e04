// What a thread made is freed on that thread, whichever thread lets go of it last: at its next
// Drain, or as it ends; with no thread to go back to, where it was let go of.
#include "claFreeAtHome.h"

#include <condition_variable>
#include <functional>
#include <vector>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// Notes the thread it is destroyed on.
struct Marked {
  std::thread::id* freedOn;
  explicit Marked(std::thread::id* at) : freedOn(at) {}
  ~Marked() { *freedOn = std::this_thread::get_id(); }
};

// A thread that waits for steps to run on it, one at a time.
class Home {
 public:
  Home() : mThread([this] { Loop(); }) { Do([] {}); }
  ~Home() { End(); }
  void Do(std::function<void()> step) {
    std::unique_lock lock(mLock);
    mStep = std::move(step);
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return !mStep; });
  }
  void End() {
    if (!mThread.joinable()) return;
    {
      const std::lock_guard lock(mLock);
      mEnd = true;
      mChanged.notify_all();
    }
    mThread.join();
  }
  std::thread::id Id() const { return mThread.get_id(); }
  claFreeAtHome::HomeRef ref;

 private:
  void Loop() {
    ref = claFreeAtHome::Here();
    std::unique_lock lock(mLock);
    for (;;) {
      mChanged.wait(lock, [this] { return mEnd || mStep; });
      if (mStep) {
        mStep();
        mStep = nullptr;
        mChanged.notify_all();
      } else if (mEnd) {
        return;
      }
    }
  }
  std::mutex mLock;
  std::condition_variable mChanged;
  std::function<void()> mStep;
  bool mEnd = false;
  std::thread mThread;
};
}  // namespace

TEST(FreeAtHome, WhatIsSentHomeIsFreedThereOrWhereNoHomeIsLeft) {
  const std::thread::id here = std::this_thread::get_id();
  enum class Then { Drain, End, EndBeforeSend, NoHome };
  const struct {
    const char* name;
    Then then;
    bool onHome;  // freed on the home's thread (else on the sender's)
  } cases[] = {
      {"the home drains it", Then::Drain, true},
      {"the home's thread ends", Then::End, true},
      {"sent after its thread ended", Then::EndBeforeSend, false},
      {"sent to no home", Then::NoHome, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    const std::thread::id homeId = home.Id();
    std::thread::id freedOn;
    std::shared_ptr<Marked> made;
    home.Do([&] { made = std::make_shared<Marked>(&freedOn); });
    if (c.then == Then::EndBeforeSend) home.End();
    claFreeAtHome::Send(c.then == Then::NoHome ? nullptr : home.ref, std::move(made));
    if (c.then == Then::Drain) {
      EXPECT_EQ(freedOn, std::thread::id()) << "freed before its home drained";
      home.Do([] { claFreeAtHome::Drain(); });
    }
    if (c.then == Then::End) home.End();
    EXPECT_EQ(freedOn, c.onHome ? homeId : here);
  }
}

TEST(FreeAtHome, AValueSentHomeIsMovedThereWhole) {
  Home home;
  std::thread::id freedOn;
  std::vector<std::unique_ptr<Marked>> parts;
  home.Do([&] { parts.push_back(std::make_unique<Marked>(&freedOn)); });
  claFreeAtHome::SendValue(home.ref, std::move(parts));
  home.Do([] { claFreeAtHome::Drain(); });
  EXPECT_EQ(freedOn, home.Id());
}

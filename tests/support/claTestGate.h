#pragma once

#include "claWaitFor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// A one-way signal between a test and a thread it holds: Open from any thread, and Wait on
// another until it is open or the deadline (scaled as every wait of the tests) has passed.
class claTestGate {
 public:
  void Open() {
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      mOpen = true;
    }
    mOpened.notify_all();
  }
  bool IsOpen() const {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mOpen;
  }
  // True once open; false when the deadline passed first.
  bool Wait(claTimeout timeout = kEventTurn) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mOpened.wait_for(lock, std::chrono::milliseconds(claScaled(timeout)), [this] { return mOpen; });
  }

 private:
  mutable std::mutex mMutex;
  mutable std::condition_variable mOpened;
  bool mOpen = false;  // under mMutex
};

#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Set while the web text editor closes an in-place edit and writes the page's HTML back into the
// text item. A build job must not read the project meanwhile: it waits, on its worker thread,
// until the write-back has cleared the mark, for a limited time only, so that a write-back that
// never ends cannot hang the job. The standard library's lock and condition: a thread sanitizer
// follows them, where Qt's wait condition lets go of its lock inside Qt, out of the sanitizer's sight.
class claQuitEdit {
 public:
  void Set(bool quitting) {
    const std::lock_guard lock(mMutex);
    mQuitting = quitting;
    if (!quitting) mCleared.notify_all();
  }
  bool IsSet() const {
    const std::lock_guard lock(mMutex);
    return mQuitting;
  }
  // True once the mark is clear (at once when it is); false when `ms` passed first.
  bool WaitCleared(int ms) const {
    std::unique_lock lock(mMutex);
    ++mWaiting;
    const bool cleared = mCleared.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !mQuitting; });
    --mWaiting;
    return cleared;
  }
  // How many threads are held in WaitCleared now: what a caller can see of a job that waits for
  // the write-back rather than one that has not come that far.
  int Waiting() const {
    const std::lock_guard lock(mMutex);
    return mWaiting;
  }

  // How long a build waits for the write-back.
  static constexpr int kWaitMs = 10000;

 private:
  mutable std::mutex mMutex;
  mutable std::condition_variable mCleared;
  bool mQuitting = false;
  mutable int mWaiting = 0;  // under mMutex
};

#pragma once

#include <atomic>
#include <mutex>
#include <utility>

// Work done once, by the first caller, while callers that come meanwhile wait for it; the program's
// one form of std::call_once. A failure thrown out of the work (memory that ran out, a folder name
// that is not plain) reaches that caller and leaves the work undone for the next caller to try
// again, as call_once does, but it passes through no frame of the C library: std::call_once runs
// the work inside pthread_once, and an exception through pthread_once needs an unwinder that the C
// library loads then, which memory that ran out refuses: the process aborts.
//
// Run(work) may be called from any thread; Done() tells whether the work finished once.
class claOnce {
 public:
  claOnce() = default;
  claOnce(const claOnce&) = delete;
  claOnce& operator=(const claOnce&) = delete;

  template <typename Work>
  void Run(Work&& work) {
    if (mDone.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> guard(mLock);
    if (mDone.load(std::memory_order_relaxed)) return;
    std::forward<Work>(work)();
    mDone.store(true, std::memory_order_release);
  }
  bool Done() const { return mDone.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> mDone{false};
  std::mutex mLock;
};

/*
 * Deals out the items of successive stages in shares that several threads can work on at once.
 * Take picks a share under the lock, and Do runs it without the lock and then counts it back. A
 * stage opens when every share of the one before has returned, so its work can build on finished
 * results.
 */
#include "claStagedWork.h"

#include <algorithm>
#include <utility>

claStagedWork::claStagedWork(std::vector<Stage> stages) : mStages(std::move(stages)) {
  // Empty stages are passed at once.
  while (mStage < mStages.size() && mStages[mStage].count == 0) ++mStage;
  if (mStage == mStages.size()) mHandedOut = true;
}

claStagedWork::~claStagedWork() {
  std::unique_lock hold(mLock);
  mReturned.wait(hold, [this] { return mOnTheirWay == 0; });
}

bool claStagedWork::Take(Share& share, bool wait) {
  std::unique_lock hold(mLock);
  for (;;) {
    if (mStage == mStages.size()) return false;
    const Stage& stage = mStages[mStage];
    if (mNext < stage.count) {
      // Ten items in batches of four go out as 0-4, 4-8 and 8-10, the end excluded; a batch of 0
      // counts as 1.
      share = Share{mStage, mNext, std::min(stage.count, mNext + std::max<size_t>(stage.batch, 1))};
      mNext = share.end;
      ++mOnTheirWay;
      if (mNext == stage.count && mStage + 1 == mStages.size()) mHandedOut.store(true, std::memory_order_release);
      return true;
    }
    // Every share of the stage is out: the next stage begins once they are all back.
    if (mOnTheirWay > 0) {
      if (!wait) return false;
      mReturned.wait(hold, [this] { return mOnTheirWay == 0; });
      continue;
    }
    mNext = 0;
    do ++mStage;
    while (mStage < mStages.size() && mStages[mStage].count == 0);
    if (mStage == mStages.size()) mHandedOut.store(true, std::memory_order_release);
  }
}

void claStagedWork::Do(const Share& share) {
  std::exception_ptr failure;
  try {
    mStages[share.stage].work(share.begin, share.end);
  } catch (...) {
    failure = std::current_exception();
  }
  const std::lock_guard hold(mLock);
  // The first failure is kept for Finish to rethrow; the remaining shares and stages still run.
  if (failure && !mFailure) mFailure = failure;
  // Notifying under the lock keeps a waiting destructor from finishing before the call is done.
  if (--mOnTheirWay == 0) mReturned.notify_all();
}

bool claStagedWork::HelpOnce() {
  if (HandedOut()) return false;
  Share share;
  if (!Take(share, false)) return false;
  Do(share);
  return true;
}

void claStagedWork::Finish() {
  Share share;
  while (Take(share, true)) Do(share);
  std::unique_lock hold(mLock);
  mReturned.wait(hold, [this] { return mOnTheirWay == 0; });
  if (mFailure) std::rethrow_exception(std::exchange(mFailure, nullptr));
}

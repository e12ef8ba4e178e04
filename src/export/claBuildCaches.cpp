/*
 * Lends the digest memo out by moving it from the shared slot, with the current epoch as a
 * receipt. On return, the receipt shows whether a clear came in between. The mutex guards just the
 * slot and the epoch.
 */
#include "claBuildCaches.h"

#include "claCheckedFiles.h"
#include "claStyleDigestMemo.h"

claBuildCaches::claBuildCaches() : mCheckedFiles(std::make_unique<claCheckedFiles>()) {}

// Defaulted here because unique_ptr needs the complete memo types to delete them.
claBuildCaches::~claBuildCaches() = default;

claBuildCaches& claBuildCaches::Shared() {
  static claBuildCaches* const shared = new claBuildCaches;
  return *shared;
}

void claBuildCaches::SetEnabled(bool enabled) {
  mEnabled.store(enabled, std::memory_order_relaxed);
  // Runs after the store, so a memo returned after this clear is refused.
  if (!enabled) Clear();
}

void claBuildCaches::Clear() {
  // Declared outside the locked block so the old memo is destroyed after unlocking.
  std::unique_ptr<claStyleDigestMemo> dropped;
  {
    const std::lock_guard<std::mutex> hold(mLock);
    dropped = std::move(mStyleDigests);
    ++mEpoch;
  }
  mCheckedFiles->Clear();
}

size_t claBuildCaches::StyleDigestCount() {
  const std::lock_guard<std::mutex> hold(mLock);
  return mStyleDigests ? mStyleDigests->Count() : 0;
}

size_t claBuildCaches::CheckedFileCount() { return mCheckedFiles->Count(); }

std::unique_ptr<claStyleDigestMemo> claBuildCaches::TakeStyleDigests(quint64& epoch) {
  if (!Enabled()) return nullptr;
  std::unique_ptr<claStyleDigestMemo> memo;
  {
    const std::lock_guard<std::mutex> hold(mLock);
    memo = std::move(mStyleDigests);
    epoch = mEpoch;
  }
  if (!memo) memo = std::make_unique<claStyleDigestMemo>();
  memo->Restart();
  return memo;
}

void claBuildCaches::GiveBackStyleDigests(std::unique_ptr<claStyleDigestMemo> memo, quint64 epoch) {
  if (!memo || !Enabled()) return;
  const std::lock_guard<std::mutex> hold(mLock);
  // Lent at epoch 3, cleared to 4: dropped. On equal counts the returned memo wins.
  if (epoch == mEpoch && (!mStyleDigests || mStyleDigests->Count() <= memo->Count()))
    mStyleDigests.swap(memo);
  // `memo`, now the one not kept, goes once the lock is released.
}

// Clear empties this object without replacing it, so pointers already handed out stay valid.
claCheckedFiles* claBuildCaches::CheckedFiles() { return Enabled() ? mCheckedFiles.get() : nullptr; }

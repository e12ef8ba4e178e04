#pragma once

#include <QtGlobal>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

class claCheckedFiles;
class claStyleDigestMemo;

// What builds keep between runs, for the rest of the program run: the digests of CSS blocks
// (claStyleDigestMemo, used by claStylesheets) and the files found holding what a build would
// write (claCheckedFiles, used by claSiteFileSync). A site is built again and again while it is
// edited, and nearly everything of one build comes back in the next. Neither changes what a
// build writes: a run with the caches off, or just cleared, writes the same bytes, only slower.
//
// Setting: Enabled, on unless switched off (SetEnabled; tests and tools that must not depend on
// an earlier run switch it off). Off, builds neither use nor fill the caches and what they held is
// gone.
//
// Threads: any. Builds of several windows run at the same time: the checked files take a lock per
// look; a CSS registry takes the digest memo for its life, without a lock, and gives it back when
// it goes. A registry that finds the memo taken starts one of its own, and of two given back the
// larger is kept. A memo given back after a Clear or while the caches are off is dropped.
class claBuildCaches {
 public:
  // The program run's caches. Never destroyed: a registry that lives until the program ends gives
  // its memo back after every static object has gone.
  static claBuildCaches& Shared();

  bool Enabled() const { return mEnabled.load(std::memory_order_relaxed); }
  void SetEnabled(bool enabled);
  // Both caches forget everything.
  void Clear();

  // What the caches hold: the digests kept (a memo taken by a registry counts once it is given
  // back) and the files.
  size_t StyleDigestCount();
  size_t CheckedFileCount();

  // The digest memo for a registry to hold while it lives, a new one when none is kept; null while
  // the caches are off. `epoch` is to be handed back with it.
  std::unique_ptr<claStyleDigestMemo> TakeStyleDigests(quint64& epoch);
  void GiveBackStyleDigests(std::unique_ptr<claStyleDigestMemo> memo, quint64 epoch);
  // The memo of checked files; null while the caches are off.
  claCheckedFiles* CheckedFiles();

 private:
  claBuildCaches();
  ~claBuildCaches();

  std::atomic<bool> mEnabled{true};
  std::mutex mLock;  // for the digest memo and the epoch
  std::unique_ptr<claStyleDigestMemo> mStyleDigests;
  quint64 mEpoch = 0;  // counts the clears
  std::unique_ptr<claCheckedFiles> mCheckedFiles;
};

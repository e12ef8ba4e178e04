#pragma once

#include "claNumberIndex.h"

#include <QtGlobal>
#include <cstddef>
#include <vector>

// The digests of the CSS blocks of earlier build runs (claStylesheets names a block by its MD5).
// A page is exported again and again while it is edited, for every preview, and nearly all of its
// blocks come back unchanged: each would otherwise cost its MD5 again, which is most of what
// registering a new block costs. A digest depends on the text alone, so a kept one never goes
// stale. A text is known by 128 bits of two hashes of its own, its index key and a check hash,
// rather than by its characters, which would be read again from memory long out of the cache. Two
// texts that shared both hashes (odds of about 2^-128 a pair) would still get two names, as a name
// is taken by one text only; the second would merely not be named by its own digest.
// The digests lie in the order their texts first came, and a page's blocks come back in the same
// order: the one after the last found is looked at first, in memory read in order, and only a
// text that is not that one is looked for in the index, which then moves the place on.
// Memory is bounded: a memo that outgrows kMaxCount starts again.
//
// Threads: one user at a time, without a lock; claBuildCaches hands it to one registry at a time.
class claStyleDigestMemo {
 public:
  struct Known {
    quint64 key = 0;
    quint64 check = 0;
    quint8 halves[8] = {};
    quint32 lineBreaks = 0;
  };

  // A run starts looking at the first digest.
  void Restart() { mNext = 0; }

  const Known* Find(size_t key, quint64 check) {
    if (mNext < mKnown.size()) {
      const Known& next = mKnown[mNext];
      if (next.key == quint64(key) && next.check == check) {
        ++mNext;
        return &next;
      }
    }
    const quint32 number = mIndex.Find(key, [&](quint32 n) {
      const Known& known = mKnown[n - 1];
      return known.key == quint64(key) && known.check == check;
    });
    if (!number) return nullptr;
    mNext = number;
    return &mKnown[number - 1];
  }

  // Find without moving the place to look at next: for readers on several threads at once, while
  // no one adds.
  const Known* Peek(size_t key, quint64 check) const {
    const quint32 number = mIndex.Find(key, [&](quint32 n) {
      const Known& known = mKnown[n - 1];
      return known.key == quint64(key) && known.check == check;
    });
    return number ? &mKnown[number - 1] : nullptr;
  }

  // The text of `key` and `check` must not be known yet. The place to look at next stays: the
  // blocks after a new one are most likely those that followed the one before it.
  void Add(size_t key, quint64 check, const quint8 halves[8], qsizetype lineBreaks);

  size_t Count() const { return mKnown.size(); }

 private:
  static constexpr size_t kMaxCount = size_t(1) << 17;  // 4 MB of digests and 2 MB of index at most

  std::vector<Known> mKnown;  // in the order the texts came
  claNumberIndex mIndex;      // of mKnown, by the texts' keys
  size_t mNext = 0;           // the digest looked at first
};

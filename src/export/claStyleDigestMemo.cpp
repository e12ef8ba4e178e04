#include "claStyleDigestMemo.h"

#include <cstring>
#include <limits>

void claStyleDigestMemo::Add(size_t key, quint64 check, const quint8 halves[8], qsizetype lineBreaks) {
  if (lineBreaks > qsizetype(std::numeric_limits<quint32>::max())) return;
  // A site larger than the memo still gets the digests of its latest blocks.
  if (mKnown.size() + 1 > kMaxCount) {
    mKnown.clear();
    mIndex.Clear();
    mNext = 0;
  }
  Known known;
  known.key = quint64(key);
  known.check = check;
  std::memcpy(known.halves, halves, sizeof known.halves);
  known.lineBreaks = quint32(lineBreaks);
  mKnown.push_back(known);
  mIndex.Insert(key, quint32(mKnown.size()));
}

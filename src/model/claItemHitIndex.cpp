#include "claItemHitIndex.h"

#include <algorithm>
#include <cmath>

void claItemHitIndex::Clear() {
  mEntries.clear();
  // The buckets keep their storage: the next pass fills nearly the same cells again.
  for (auto& cell : mCells) cell.second.clear();
  mLarge.clear();
}

claItemHitIndex::Zone claItemHitIndex::ZoneOf(const Frame& f) {
  // The zone: the frame with its handle columns and rows. The centre and middle windows of a side
  // shorter than 7 (or negative) may reach beyond the corner windows.
  const double cx = double(f.x) + double(f.width - 7) / 2.0;
  const double cy = double(f.y) + double(f.height - 7) / 2.0;
  const qint64 left = std::min({f.x - 7, f.x + f.width, qint64(std::floor(cx))});
  const qint64 right = std::max({f.x + f.width + 7, f.x, qint64(std::ceil(cx)) + 7});
  const qint64 top = std::min({f.y - 7, f.y + f.height, qint64(std::floor(cy))});
  const qint64 bottom = std::max({f.y + f.height + 7, f.y, qint64(std::ceil(cy)) + 7});
  Zone z{Cell(left), Cell(right), Cell(top), Cell(bottom), false};
  z.large = (z.c1 - z.c0 + 1) * (z.r1 - z.r0 + 1) > kMaxCells || z.c1 - z.c0 > kMaxCells || z.r1 - z.r0 > kMaxCells;
  return z;
}

void claItemHitIndex::Add(claPageItem* item, const Frame& f) {
  const quint32 position = quint32(mEntries.size());
  mEntries.push_back(Entry{item, f});
  const Zone z = ZoneOf(f);
  if (z.large) {
    mLarge.push_back(position);
    return;
  }
  for (qint64 c = z.c0; c <= z.c1; ++c)
    for (qint64 r = z.r0; r <= z.r1; ++r) mCells[Key(c, r)].push_back(position);
}

void claItemHitIndex::Replace(size_t position, const Frame& f) {
  Entry& e = mEntries[position];
  if (e.frame.x == f.x && e.frame.y == f.y && e.frame.width == f.width && e.frame.height == f.height) return;
  const quint32 p = quint32(position);
  // The lists stay ascending, so the top-most search can stop at its first hit.
  const auto remove = [p](std::vector<quint32>& list) {
    const auto at = std::lower_bound(list.begin(), list.end(), p);
    if (at != list.end() && *at == p) list.erase(at);
  };
  const auto insert = [p](std::vector<quint32>& list) { list.insert(std::lower_bound(list.begin(), list.end(), p), p); };
  const Zone old = ZoneOf(e.frame), now = ZoneOf(f);
  e.frame = f;
  if (old.large)
    remove(mLarge);
  else
    for (qint64 c = old.c0; c <= old.c1; ++c)
      for (qint64 r = old.r0; r <= old.r1; ++r)
        if (auto it = mCells.find(Key(c, r)); it != mCells.end()) remove(it->second);
  if (now.large)
    insert(mLarge);
  else
    for (qint64 c = now.c0; c <= now.c1; ++c)
      for (qint64 r = now.r0; r <= now.r1; ++r) insert(mCells[Key(c, r)]);
}

qint64 claItemHitIndex::TopmostAt(qint64 x, qint64 y) const {
  qint64 found = -1;
  // Both lists ascend, so the first hit from the back is the top-most of its list.
  if (auto it = mCells.find(Key(Cell(x), Cell(y))); it != mCells.end())
    for (auto p = it->second.rbegin(); p != it->second.rend(); ++p)
      if (Holds(mEntries[*p].frame, x, y)) {
        found = *p;
        break;
      }
  for (auto p = mLarge.rbegin(); p != mLarge.rend() && qint64(*p) > found; ++p)
    if (Holds(mEntries[*p].frame, x, y)) {
      found = *p;
      break;
    }
  return found;
}

bool claItemHitIndex::Holds(const Frame& f, qint64 x, qint64 y) {
  const qint64 L = f.x, T = f.y, W = f.width, H = f.height;
  if (L < x && x < L + W && T < y && y < T + H) return true;
  const double cx = double(L) + double(W - 7) / 2.0;
  const double cy = double(T) + double(H - 7) / 2.0;
  const double px = double(x), py = double(y);
  const bool left = L - 7 < x && x < L;
  const bool centre = cx < px && px < cx + 7;
  const bool right = L + W < x && x < L + W + 7;
  const bool top = T - 7 < y && y < T;
  const bool middle = cy < py && py < cy + 7;
  const bool bottom = T + H < y && y < T + H + 7;
  // Every pairing but centre with middle, which is the frame's own middle.
  return ((left || centre || right) && (top || bottom)) || ((left || right) && middle);
}

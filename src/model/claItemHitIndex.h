#pragma once

#include <QtGlobal>
#include <unordered_map>
#include <vector>

class claPageItem;

// Which item lies under a canvas point, answered from the frames the area's drawing pass placed.
//
// An item counts with its frame (strictly inside) and with the eight 7 x 7 handle squares around
// it, every bound strict, whether or not it is selected; later items lie over earlier ones. The
// frames are kept in a uniform grid of cells, so a press looks at the few items near it instead
// of every item of the space; an item spanning very many cells is kept aside and tested always.
class claItemHitIndex {
 public:
  struct Frame {
    qint64 x = 0, y = 0, width = 0, height = 0;
  };

  // Forgets every frame; the next Add is the bottom-most item again.
  void Clear();
  // Adds the next item in stacking order with its drawn frame.
  void Add(claPageItem* item, const Frame& frame);
  // The item at `position` (in the order of Add) has moved or changed size.
  void Replace(size_t position, const Frame& frame);
  size_t Count() const { return mEntries.size(); }
  claPageItem* ItemAt(size_t index) const { return mEntries[index].item; }
  const Frame& FrameAt(size_t index) const { return mEntries[index].frame; }

  // The position (in the order of Add) of the top-most item whose frame or handle squares hold
  // the point; -1 when none does.
  qint64 TopmostAt(qint64 x, qint64 y) const;
  claPageItem* ItemAtPoint(qint64 x, qint64 y) const {
    const qint64 i = TopmostAt(x, y);
    return i < 0 ? nullptr : mEntries[size_t(i)].item;
  }

  // Whether the frame or one of its handle squares holds the point. The centre and middle
  // windows keep their half pixel when the side minus 7 is odd.
  static bool Holds(const Frame& f, qint64 x, qint64 y);

 private:
  struct Entry {
    claPageItem* item;
    Frame frame;
  };
  // Cells of 64 canvas pixels: a typical item spans a handful, a bucket holds a few items.
  static constexpr qint64 kCellShift = 6;
  // An item whose zone covers more cells than this is tested on every query instead.
  static constexpr qint64 kMaxCells = 256;
  static qint64 Cell(qint64 v) { return v >> kCellShift; }  // arithmetic shift: floor for negatives
  static quint64 Key(qint64 cx, qint64 cy) { return (quint64(cx) << 32) ^ quint64(quint32(cy)); }
  // The cells a frame's zone (frame and handle squares) covers; `large` when it is kept aside.
  struct Zone {
    qint64 c0, c1, r0, r1;
    bool large;
  };
  static Zone ZoneOf(const Frame& f);

  std::vector<Entry> mEntries;
  std::unordered_map<quint64, std::vector<quint32>> mCells;  // entry positions, ascending
  std::vector<quint32> mLarge;                               // ascending
};

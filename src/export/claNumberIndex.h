#pragma once

#include <QtGlobal>
#include <cstddef>
#include <utility>
#include <vector>

// The numbers (from 1) of values kept elsewhere, by 32 bits of their hash, in open addressing
// (the CSS registry's indexes and its digest memo): a slot is eight bytes, and a probe looks at
// a value only where its hash matches. A small index grows when half of it is used, so that a
// search, mostly in the cache, reads few slots. A large one (a large page's, read at a place of
// its own for every new block and long out of the cache at each) grows when three quarters are
// used: a search there waits on its line, not on the slots it reads in it, and at half the size
// the index keeps more of its lines in the cache and its growths, which place every slot anew,
// move half as many.
class claNumberIndex {
 public:
  // The number of the first value of `hash` that `match` accepts (given its number), or 0.
  template <class Match> quint32 Find(size_t hash, Match match) const {
    if (mSlots.empty()) return 0;
    const quint32 tag = quint32(hash);
    const size_t mask = mSlots.size() - 1;
    for (size_t at = tag & mask;; at = (at + 1) & mask) {
      const Slot& slot = mSlots[at];
      if (!slot.number) return 0;
      if (slot.tag == tag && match(slot.number)) return slot.number;
    }
  }
  // Adds `number`, the newest value's: values are numbered in the order they come, so the
  // index holds `number` of them then. It must not be in the index yet.
  void Insert(size_t hash, quint32 number) {
    const size_t size = mSlots.size(), count = number;
    if (size < kDenseFrom ? count * 2 > size : count * 4 > size * 3) Grow();
    Place(mSlots, Slot{quint32(hash), number});
  }
  void Clear() { mSlots.clear(); }

 private:
  struct Slot {
    quint32 tag = 0;
    quint32 number = 0;  // of the value, from 1; 0 where free
  };
  static void Place(std::vector<Slot>& slots, Slot slot) {
    const size_t mask = slots.size() - 1;
    size_t at = slot.tag & mask;
    while (slots[at].number) at = (at + 1) & mask;
    slots[at] = slot;
  }
  void Grow() {
    std::vector<Slot> slots(mSlots.empty() ? 64 : mSlots.size() * 2);
    for (const Slot& slot : mSlots)
      if (slot.number) Place(slots, slot);
    mSlots = std::move(slots);
  }
  static constexpr size_t kDenseFrom = 16384;  // slots, 128 KB
  std::vector<Slot> mSlots;  // a power of two in size, at most half used or, from kDenseFrom, three quarters
};

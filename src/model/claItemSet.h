#pragma once

#include <algorithm>
#include <vector>

class claPageItem;

// A set of items held as a sorted array of their addresses. The area's commands ask "is this item
// one of them?" once per item of the shown space; with thousands of items a node-based hash set
// costs an allocation per member and a cache miss per question, while this is one block of memory
// searched by halves.
class claItemSet {
 public:
  claItemSet() = default;
  template <typename It>
  claItemSet(It first, It last) : mItems(first, last) {
    Sort();
  }
  template <typename Range>
  static claItemSet Of(const Range& items) {
    claItemSet set;
    set.mItems.reserve(items.size());
    for (const auto& item : items) set.mItems.push_back(&*item);
    set.Sort();
    return set;
  }

  bool contains(const claPageItem* item) const { return std::binary_search(mItems.begin(), mItems.end(), item); }
  size_t count(const claPageItem* item) const { return contains(item) ? 1 : 0; }
  bool empty() const { return mItems.empty(); }
  size_t size() const { return mItems.size(); }

 private:
  void Sort() {
    std::sort(mItems.begin(), mItems.end());
    mItems.erase(std::unique(mItems.begin(), mItems.end()), mItems.end());
  }
  std::vector<const claPageItem*> mItems;
};

#pragma once

#include "claDynamicVariables.h"
#include "claPageItem.h"

#include <memory>
#include <type_traits>
#include <vector>

// Every walk over the items of a space (its export, the questions a build asks of each item, the
// height of an area, the newest date) goes through here. A large page's items, their stores and
// the stores' entries lie far apart and far outside the cache, and a walk reads a few settings of
// each: waiting on memory for every item, one after the other, takes most of its time. The walk
// asks for the item, its store and then its first entries a few items ahead of the one it hands
// on, so that the loads overlap the work on the items between. The requests change nothing the
// walk reads; on a processor or compiler without them the walk is a plain loop.
class claItemWalk {
 public:
  using Items = std::vector<std::unique_ptr<claPageItem>>;

  // Calls `f` with every item of `items` from index 1 on (0 holds none), in order; stops and
  // answers true at the first call that answers true, when `f` answers bool.
  template <class F>
  static bool Each(const Items& items, F&& f) {
    const size_t count = items.size();
    for (size_t i = 1; i < count; ++i) {
      Ahead(items, i, count);
      if constexpr (std::is_same_v<decltype(f(*items[i])), bool>) {
        if (f(*items[i])) return true;
      } else {
        f(*items[i]);
      }
    }
    return false;
  }

 private:
  // How far ahead each part is asked for: the item first, then its store once the item is there,
  // then the store's entries once the store is.
  static constexpr size_t kItem = 8, kStore = 4, kEntries = 2;
  // An item's export reads settings from all over its record: the whole of it is asked for, up to
  // a bound, in two parts, since the requests for dozens of lines made at once wait on one another.
  static constexpr size_t kFirstLines = 16, kMostLines = 64;

  static void Ahead(const Items& items, size_t i, size_t count) {
#if defined(__GNUC__)
    if (i + kItem < count) __builtin_prefetch(items[i + kItem].get());
    if (i + kStore < count) __builtin_prefetch(&items[i + kStore]->Dyn());
    if (i + kEntries < count) Lines(items[i + kEntries]->Dyn(), 0, kFirstLines);
    if (i + 1 < count) Lines(items[i + 1]->Dyn(), kFirstLines, kMostLines);
#else
    (void)items;
    (void)i;
    (void)count;
#endif
  }
  static void Lines(const claDynamicVariables& store, size_t first, size_t last) {
    const auto [data, bytes] = store.EntriesForWalk();
    const char* start = static_cast<const char*>(data);
    for (size_t line = first; line < last && 64 * line < bytes; ++line) __builtin_prefetch(start + 64 * line);
  }
};

#pragma once

#include "claPageItem.h"

#include <memory>
#include <type_traits>
#include <vector>

// Every walk over the items of a space (its export, the questions a build asks of each item, the
// height of an area, the newest date) goes through here, so that each one skips the unused slot 0
// and stops where its visitor says so in the same way.
class claItemWalk {
 public:
  using Items = std::vector<std::unique_ptr<claPageItem>>;

  // Calls `f` with every item of `items` from index 1 on (0 holds none), in order; stops and
  // answers true at the first call that answers true, when `f` answers bool.
  template <class F>
  static bool Each(const Items& items, F&& f) {
    for (size_t i = 1; i < items.size(); ++i) {
      if constexpr (std::is_same_v<decltype(f(*items[i])), bool>) {
        if (f(*items[i])) return true;
      } else {
        f(*items[i]);
      }
    }
    return false;
  }
};

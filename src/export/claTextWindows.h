#pragma once

#include <cstddef>
#include <vector>

// The windows in which a site build builds its pages' texts. A window is a run of pages in build
// order whose texts are built together (on every processor) and let go together once its pages
// are written, so that a large site never holds all of its built texts at once. A window takes
// one page at least, and a further page while it holds fewer than `limit` texts: it may end
// above the limit by its last page's texts, and pages without texts of their own join the window
// before them.
class claTextWindows {
 public:
  struct Window {
    size_t pageBegin = 0;  // the pages, by their place in build order
    size_t pageEnd = 0;
    size_t textBegin = 0;  // their texts, by their place in the run's list
    size_t textEnd = 0;
    bool operator==(const Window&) const = default;
  };
  // `pageTextEnd`: per page in build order, where its texts end in the run's list (never less
  // than the page's before). Every page lies in exactly one window, in order; no pages, no window.
  static std::vector<Window> Cut(const std::vector<size_t>& pageTextEnd, size_t limit);
};

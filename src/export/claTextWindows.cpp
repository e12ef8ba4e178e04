/*
 * Cuts greedily in one pass, each window starting where the last ended.
 */
#include "claTextWindows.h"

std::vector<claTextWindows::Window> claTextWindows::Cut(const std::vector<size_t>& pageTextEnd, size_t limit) {
  std::vector<Window> windows;
  size_t page = 0, text = 0;
  while (page < pageTextEnd.size()) {
    Window window{page, page, text, text};
    // Taking a page before testing keeps pageEnd - 1 in range; limit 10 with ends 4, 12, 20 gives
    // windows of 12 and 8 texts.
    do ++window.pageEnd;
    while (window.pageEnd < pageTextEnd.size() && pageTextEnd[window.pageEnd - 1] - text < limit);
    window.textEnd = pageTextEnd[window.pageEnd - 1];
    windows.push_back(window);
    page = window.pageEnd;
    text = window.textEnd;
  }
  return windows;
}

#include "claTextWindows.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
using Window = claTextWindows::Window;

// Every page in exactly one window, the windows in build order, the texts of each its pages' run.
void ExpectACover(const std::vector<size_t>& ends, const std::vector<Window>& windows) {
  size_t page = 0, text = 0;
  for (const Window& w : windows) {
    EXPECT_EQ(w.pageBegin, page);
    EXPECT_GT(w.pageEnd, w.pageBegin);
    EXPECT_EQ(w.textBegin, text);
    EXPECT_EQ(w.textEnd, ends[w.pageEnd - 1]);
    page = w.pageEnd;
    text = w.textEnd;
  }
  EXPECT_EQ(page, ends.size());
}
}  // namespace

// A window that ended too early builds the same texts more often than needed; one that took too
// much holds a large site's texts at once; a page left out would be written with texts unbuilt.
TEST(TextWindows, PagesAreCutIntoWindowsOfAboutTheLimit) {
  const struct {
    const char* name;
    std::vector<size_t> ends;  // per page, where its texts end
    size_t limit;
    std::vector<Window> windows;
  } cases[] = {
      {"no pages: no window", {}, 4, {}},
      {"one page without texts", {0}, 4, {{0, 1, 0, 0}}},
      {"pages without texts join the window before them", {0, 0, 0}, 4, {{0, 3, 0, 0}}},
      {"pages join while the window holds fewer than the limit", {1, 2, 3, 4, 5}, 4, {{0, 4, 0, 4}, {4, 5, 4, 5}}},
      {"the page that reaches the limit is the window's last", {2, 4, 6}, 4, {{0, 2, 0, 4}, {2, 3, 4, 6}}},
      {"a page above the limit is a window of its own", {9, 10, 19}, 4, {{0, 1, 0, 9}, {1, 3, 9, 19}}},
      {"the last page may take the window above the limit", {3, 9}, 4, {{0, 2, 0, 9}}},
      {"a page without texts after a full window starts the next", {4, 4, 5}, 4, {{0, 1, 0, 4}, {1, 3, 4, 5}}},
      {"a limit of one: a page without texts still joins", {0, 2, 2}, 1, {{0, 2, 0, 2}, {2, 3, 2, 2}}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::vector<Window> windows = claTextWindows::Cut(row.ends, row.limit);
    EXPECT_EQ(windows, row.windows);
    ExpectACover(row.ends, windows);
  }
}

TEST(TextWindows, ALargeSiteIsCoveredPageByPage) {
  std::vector<size_t> ends;
  for (size_t page = 0, text = 0; page < 10000; ++page) ends.push_back(text += page % 7);
  const std::vector<Window> windows = claTextWindows::Cut(ends, 4096);
  ExpectACover(ends, windows);
  for (size_t w = 0; w + 1 < windows.size(); ++w) {  // every window but the last reaches the limit
    EXPECT_GE(windows[w].textEnd - windows[w].textBegin, 4096u);
  }
  for (const Window& w : windows) {  // and none goes beyond it by more than its last page
    if (w.pageEnd - w.pageBegin > 1) {
      EXPECT_LT(ends[w.pageEnd - 2] - w.textBegin, 4096u);
    }
  }
}

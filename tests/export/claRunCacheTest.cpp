#include "claRunCache.h"

#include <QString>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
// Counts how many objects of its kind were made and how many went.
template <int Kind> struct Counted {
  static inline int made = 0, gone = 0;
  Counted() { ++made; }
  ~Counted() { ++gone; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  int value = 0;
};
using First = Counted<1>;
using Second = Counted<2>;

// Two exporters' memos of the same layout: their types, not their shapes, keep them apart.
struct ShapeMemo {
  QString css;
  int hits = 0;
};
struct LinkMemo {
  QString css;
  int hits = 0;
};

void ResetCounts() {
  First::made = First::gone = 0;
  Second::made = Second::gone = 0;
}
}  // namespace

TEST(RunCache, OneObjectPerTypeMadeOnFirstUseAndKeptUntilCleared) {
  ResetCounts();
  {
    claRunCache cache;
    EXPECT_EQ(First::made, 0);  // nothing is made before it is asked for
    First& first = cache.Get<First>();
    EXPECT_EQ(first.value, 0);
    first.value = 7;
    EXPECT_EQ(&cache.Get<First>(), &first);
    EXPECT_EQ(cache.Get<First>().value, 7);
    EXPECT_EQ(First::made, 1);
    EXPECT_EQ(Second::made, 0);

    cache.Get<Second>().value = 9;
    EXPECT_EQ(Second::made, 1);
    EXPECT_EQ(cache.Get<First>().value, 7);  // a later slot leaves an earlier one where it was

    cache.Clear();
    EXPECT_EQ(First::gone, 1);
    EXPECT_EQ(Second::gone, 1);
    EXPECT_EQ(cache.Get<First>().value, 0);  // a new object after a clear
    EXPECT_EQ(First::made, 2);
  }
  // The cache takes its objects with it.
  EXPECT_EQ(First::gone, 2);
  EXPECT_EQ(Second::gone, 1);
}

TEST(RunCache, TypesOfTheSameShapeHaveSlotsOfTheirOwn) {
  claRunCache cache;
  cache.Get<ShapeMemo>().css = QStringLiteral("width:1px;");
  cache.Get<LinkMemo>().hits = 3;
  EXPECT_EQ(cache.Get<ShapeMemo>().css, QStringLiteral("width:1px;"));
  EXPECT_EQ(cache.Get<ShapeMemo>().hits, 0);
  EXPECT_TRUE(cache.Get<LinkMemo>().css.isNull());
  EXPECT_EQ(cache.Get<LinkMemo>().hits, 3);
  EXPECT_NE(static_cast<void*>(&cache.Get<ShapeMemo>()), static_cast<void*>(&cache.Get<LinkMemo>()));
}

TEST(RunCache, EachRunHasItsOwnObjects) {
  claRunCache a, b;
  a.Get<std::vector<std::string>>().push_back("a");
  EXPECT_TRUE(b.Get<std::vector<std::string>>().empty());
  b.Get<std::vector<std::string>>().push_back("b");
  EXPECT_EQ(a.Get<std::vector<std::string>>(), std::vector<std::string>{"a"});
  EXPECT_EQ(b.Get<std::vector<std::string>>(), std::vector<std::string>{"b"});
}

// The walk over a space's items hands on every item from index 1 on, in order,
// and stops at the first call that answers true.
#include "claItemShape.h"
#include "claDynamicVariables.h"
#include "claItemWalk.h"
#include "claProject.h"

#include <gtest/gtest.h>

TEST(ItemWalk, VisitsEveryItemInOrderAndStopsWhereAsked) {
  claProject project;
  for (size_t count : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(9), size_t(40)}) {
    SCOPED_TRACE(count);
    claItemWalk::Items items;
    items.push_back(nullptr);  // index 0 holds no item
    for (size_t i = 1; i < count; ++i) {
      items.push_back(claPageItem::New<claItemShape>(&project, nullptr, qint64(i)));
    }
    std::vector<qint64> seen;
    EXPECT_FALSE(claItemWalk::Each(items, [&](const claPageItem& item) { seen.push_back(item.Dyn().GetInt(u"Id")); }));
    std::vector<qint64> expected;
    for (size_t i = 1; i < count; ++i) expected.push_back(qint64(i));
    EXPECT_EQ(seen, expected);

    seen.clear();
    const bool stopped = claItemWalk::Each(items, [&](const claPageItem& item) {
      seen.push_back(item.Dyn().GetInt(u"Id"));
      return item.Dyn().GetInt(u"Id") == 2;
    });
    EXPECT_EQ(stopped, count > 2);
    EXPECT_EQ(seen.size(), std::min<size_t>(count > 0 ? count - 1 : 0, 2));
  }
}

// Presses on a slide-show area's back and forward buttons on the real canvas show another space;
// presses beside them, on the page dots (drawings only) or on an area not open for editing do not.
#include "AreaPointerFixture.h"

#include <gtest/gtest.h>

namespace {

enum class At { Back, Forward, Dots, AboveBack, RightOfBack };

struct Case {
  const char* name;
  At at;
  bool editing;     // the area open for editing, as its page opens it
  qint64 shownFrom; // the space shown at the press
  qint64 shownAfter;
};

}  // namespace

TEST(AreaSlideShowPointer, ButtonPressesShowAnotherSpaceAndNothingElseDoes) {
  const Case cases[] = {
      {"forward from the first space shows the empty last one", At::Forward, true, 0, 1},
      {"forward from the last space wraps to the first", At::Forward, true, 1, 0},
      {"back from the first space wraps to the last", At::Back, true, 0, 1},
      {"back from the last space shows the first", At::Back, true, 1, 0},
      {"a press on the page dots only selects", At::Dots, true, 0, 0},
      {"a press above the back button's band only selects", At::AboveBack, true, 0, 0},
      {"a press right of the back button only selects", At::RightOfBack, true, 0, 0},
      {"an area not open for editing keeps its space", At::Forward, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AreaPointerFixture f;
    f.area->Dyn().Assign(u"MultiSpace", true);
    f.area->Dyn().Assign(u"MultiSpaceShowPages", true);
    claPageItem& item = f.Add(300, 200, 100, 50);
    f.area->SkipToSpace(0);  // a space with items gets an empty one after it
    ASSERT_EQ(f.area->Space.size(), 2u);
    f.area->SkipToSpace(c.shownFrom);
    f.area->Edit = c.editing;
    if (c.shownFrom == 0) f.Select({&item});
    const QByteArray before = f.Bytes();
    const int steps = f.Steps();

    f.Paint();
    const QImage back = claPageArea::picMultiSpaceBack(), forward = claPageArea::picMultiSpaceForward();
    const qint64 middle = f.area->DrawContentHeight / 2, width = f.area->DrawContentWidth;
    QPoint p;
    switch (c.at) {
      case At::Back: p = f.Content(10 + back.width() / 2, middle); break;
      case At::Forward: p = f.Content(width - 10 - forward.width() / 2, middle); break;
      case At::Dots: p = f.Content((width - 14 - 19) / 2 + 7, f.area->DrawContentHeight - 17); break;
      case At::AboveBack: p = f.Content(10 + back.width() / 2, middle - back.height() / 2 - 2); break;
      case At::RightOfBack: p = f.Content(10 + back.width() + 2, middle); break;
    }
    f.Gesture(p, p);

    EXPECT_EQ(f.area->SpacePos, c.shownAfter);
    EXPECT_EQ(&f.area->Item(), &f.area->Space[size_t(c.shownAfter)]->Item) << "the shown list is the space's own";
    if (c.shownAfter != c.shownFrom) {
      EXPECT_EQ(f.area->Selected.size(), 1u) << "a new space starts unselected";
    }
    EXPECT_EQ(f.area->Space.size(), 2u) << "one empty space stays at the end";
    EXPECT_EQ(f.Steps(), steps) << "showing a space is no edit";
    EXPECT_EQ(f.Bytes(), before);
  }
}

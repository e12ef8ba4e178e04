/*
 * Checks how an item's stored width and height are raised to the smallest frame it may have, and
 * how drawing picks that up. The tests put values into the item's dynamic store, then trigger the
 * correction through CallCalculateMinMax or Draw and read the result back from the store or the
 * Draw fields. Store keys with a number prefix, such as 3_Width, hold the values of a variant set,
 * which a claVarSetScope makes active until its block ends.
 */
#include "model/ItemFixture.h"
#include "claEditor.h"
#include "claUndoManager.h"
#include "claGraphics.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {
struct Sizes {
  qint64 w, h;
};

// Sizes are read back through the same store the correction writes to, so inside a claVarSetScope
// the result is that of the active set.
Sizes Correct(ItemFixture& f, TestItem& item, qint64 minW, qint64 minH) {
  item.minWidth = minW;
  item.minHeight = minH;
  item.CallCalculateMinMax();
  return {item.Dyn().GetInt(u"Width"), item.Dyn().GetInt(u"Height")};
}
}  // namespace

// The type's minimum applies to the content, so borders and paddings are added on top: 30 + 2 + 2
// + 5 + 5 = 44. With a locked ratio, 50 x 100 raised to width 75 becomes 75 x 150; if the minimum
// height is 200, that is still too low, and the width grows again to 75 * 200 / 150 = 100. A width
// of 0 gives no ratio to keep, so each side is raised on its own.
TEST(ItemLimits, TheFrameIsRaisedToBordersPaddingsAndTheTypesMinimum) {
  struct Case {
    const char* name;
    qint64 w, h, minW, minH;
    bool keep;
    bool boxed;  // borders 2 and paddings 5 on the left and right
    qint64 expectW, expectH;
  } cases[] = {
      {"new item gets 1 x 1", 0, 0, 1, 1, false, false, 1, 1},
      {"too narrow with borders and paddings", 40, 100, 30, 1, false, true, 44, 100},
      {"wide enough stays", 44, 100, 30, 1, false, true, 44, 100},
      {"wider stays", 90, 100, 30, 1, false, true, 90, 100},
      {"locked ratio grows the height with the width", 50, 100, 75, 120, true, false, 75, 150},
      {"locked ratio, then the height step raises both again", 50, 100, 75, 200, true, false, 100, 200},
      {"unlocked only the small dimension changes", 50, 100, 75, 1, false, false, 75, 100},
      {"locked ratio from a width of 0 keeps the height", 0, 40, 10, 1, true, false, 10, 40},
      {"locked ratio from 0 x 0", 0, 0, 10, 20, true, false, 10, 20},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps stored values from leaking into the next one.
    ItemFixture f;
    auto item = f.NewItem(1);
    item->Dyn().Assign(u"Width", c.w);
    item->Dyn().Assign(u"Height", c.h);
    item->Dyn().Assign(u"KeepAspectRatio", c.keep);
    if (c.boxed)
      for (const char* k : {"BorderLeftWidth", "BorderRightWidth"}) item->Dyn().Assign(QString::fromLatin1(k), qint64(2));
    if (c.boxed)
      for (const char* k : {"PaddingLeft", "PaddingRight"}) item->Dyn().Assign(QString::fromLatin1(k), qint64(5));
    const Sizes s = Correct(f, *item, c.minW, c.minH);
    EXPECT_EQ(s.w, c.expectW) << c.name;
    EXPECT_EQ(s.h, c.expectH) << c.name;
  }
}

// A correction made while a responsive variant set is shown must land in that set: the base
// layout was overwritten on every repaint before.
TEST(ItemLimits, CorrectionsWriteThroughTheActiveVariantSet) {
  ItemFixture f;
  auto item = f.NewItem(1);
  item->Dyn().Assign(u"Width", qint64(200));
  item->Dyn().Assign(u"Height", qint64(100));
  item->Dyn().Assign(u"3_Width", qint64(5));
  {
    claVarSetScope set(3);
    Correct(f, *item, 30, 1);
    EXPECT_EQ(item->Dyn().GetInt(u"Width"), 30);
  }
  EXPECT_EQ(item->Dyn().GetInt(u"Width"), 200);
  EXPECT_EQ(item->Dyn().GetInt(u"3_Width"), 30);
  // Set 3 has no height of its own and the base height of 100 is large enough, so no key may
  // appear for it.
  EXPECT_FALSE(item->Dyn().HasKey(u"3_Height"));
}

TEST(ItemLimits, ACorrectionIsNoUndoStepButMarksTheDocumentChanged) {
  ItemFixture f;
  claEditor canvas;
  f.project.Editor = &canvas;
  int changes = 0;
  QObject::connect(&canvas, &claEditor::SetSaveChanges, [&] { ++changes; });
  auto item = f.NewItem(1);
  item->Dyn().Assign(u"Width", qint64(50));
  item->Dyn().Assign(u"Height", qint64(50));
  // Counted after the setup assignments, so only records added by the corrections could make a
  // difference.
  const int records = f.project.UndoManager()->RecordCount();
  Correct(f, *item, 10, 10);  // large enough: nothing written, nothing told
  EXPECT_EQ(changes, 0);
  Correct(f, *item, 80, 10);
  EXPECT_EQ(item->Dyn().GetInt(u"Width"), 80);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.project.UndoManager()->RecordCount(), records);
  // The canvas is destroyed before the fixture, being declared later, so the project must let go
  // of the pointer first.
  f.project.Editor = nullptr;
}

// Repeated drawing keeps what it read, but every change of the store, the variant set or the
// type's minimum is seen at the next drawing.
TEST(ItemLimits, DrawingSeesEveryChangeSinceTheLastDrawing) {
  ItemFixture f;
  auto item = f.NewItem(1);
  item->Dyn().Assign(u"Width", qint64(100));
  item->Dyn().Assign(u"Height", qint64(50));
  item->Dyn().Assign(u"Left", qint64(7));
  QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
  claGraphics g(image, 1.0);
  item->Draw(g, 10, 20, false);
  // Offset 10 plus Left 7; the left padding of 4 set below then moves the content to 21.
  EXPECT_EQ(item->DrawX, 17);
  EXPECT_EQ(item->DrawWidth, 100);
  item->Dyn().Assign(u"PaddingLeft", qint64(4));
  item->Draw(g, 10, 20, false);
  EXPECT_EQ(item->DrawContentX, 21);
  item->minWidth = 150;
  item->Draw(g, 10, 20, false);
  // The new minimum of 150 plus the left padding of 4.
  EXPECT_EQ(item->DrawWidth, 154);
  item->Dyn().Assign(u"2_Width", qint64(300));
  {
    claVarSetScope set(2);
    item->Draw(g, 10, 20, false);
    EXPECT_EQ(item->DrawWidth, 300);
  }
  item->Draw(g, 10, 20, false);
  // Leaving the scope brings back the base width, which set 2 with its 300 must not have changed.
  EXPECT_EQ(item->DrawWidth, 154);
}

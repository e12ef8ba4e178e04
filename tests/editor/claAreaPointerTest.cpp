// Pointer editing of an area's items through the real canvas: clicks, bands, moves, handles and
// guides, each move or resize one undo step that gives the project's bytes back exactly.
#include "AreaPointerFixture.h"

#include "claAlignmentGuide.h"
#include "claItemGrowth.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <cmath>

namespace {

struct Geometry {
  qint64 left, top, width, height;
  bool operator==(const Geometry&) const = default;
};

Geometry Of(const claPageItem& item) {
  const claDynamicVariables& d = item.Dyn();
  return {d.GetInt(u"Left"), d.GetInt(u"Top"), d.GetInt(u"Width"), d.GetInt(u"Height")};
}

std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << "(" << g.left << ", " << g.top << ", " << g.width << ", " << g.height << ")";
}

}  // namespace

TEST(AreaPointer, ClicksAndBandsSelectWithoutAnUndoStep) {
  AreaPointerFixture f;
  claPageItem& a = f.Add(10, 10, 100, 50);
  claPageItem& b = f.Add(200, 10, 100, 50);
  claPageItem& c = f.Add(400, 300, 100, 50);
  const QByteArray before = f.Bytes();
  const int steps = f.Steps();

  f.Gesture(f.Content(50, 30), f.Content(50, 30));
  EXPECT_EQ(f.area->Selected, (std::vector<claPageItem*>{nullptr, &a}));
  f.keys = Qt::ShiftModifier;
  f.Gesture(f.Content(250, 30), f.Content(250, 30));
  EXPECT_EQ(f.area->Selected, (std::vector<claPageItem*>{nullptr, &a, &b}));
  f.Gesture(f.Content(50, 30), f.Content(50, 30));  // Shift on a selected item takes it out
  EXPECT_EQ(f.area->Selected, (std::vector<claPageItem*>{nullptr, &b}));
  f.keys = {};
  // A band from bottom right to top left takes the items wholly inside it, edges included.
  f.Gesture(f.Content(305, 70), f.Content(9, 9));
  EXPECT_EQ(f.area->Selected, (std::vector<claPageItem*>{nullptr, &a, &b}));
  f.Gesture(f.Content(600, 450), f.Content(300, 250));
  EXPECT_EQ(f.area->Selected, (std::vector<claPageItem*>{nullptr, &c}));
  f.Gesture(f.Content(600, 450), f.Content(560, 420));  // encloses nothing
  EXPECT_EQ(f.area->Selected.size(), 1u);

  EXPECT_EQ(f.Steps(), steps);
  EXPECT_EQ(f.saveChanges, 0);
  EXPECT_EQ(f.Bytes(), before);
}

// Each move is one step; undo gives the bytes before it, redo those after it.
TEST(AreaPointer, MovesSnapExactlyAndAreOneUndoStepEach) {
  struct Case {
    const char* name;
    Geometry start;
    QPoint grab, to;  // content points
    qint64 guide;     // a vertical guide's position; 0 for none
    Qt::KeyboardModifiers keys;
    Geometry expected;
  } cases[] = {
      {"free", {100, 100, 80, 40}, {120, 110}, {163, 151}, 0, {}, {143, 141, 80, 40}},
      {"left edge onto a guide", {100, 100, 80, 40}, {120, 110}, {317, 110}, 300, {}, {300, 100, 80, 40}},
      {"right edge onto a guide", {100, 100, 80, 40}, {120, 110}, {241, 110}, 300, {}, {220, 100, 80, 40}},
      {"onto the content's left edge", {100, 100, 80, 40}, {120, 110}, {24, 110}, 0, {}, {0, 100, 80, 40}},
      {"onto the content's bottom edge", {100, 100, 80, 40}, {120, 110}, {120, 473}, 0, {}, {100, 460, 80, 40}},
      {"Shift keeps the pointer's place", {100, 100, 80, 40}, {120, 110}, {317, 110}, 300, Qt::ShiftModifier,
       {297, 100, 80, 40}},
      {"Control turns snapping off", {100, 100, 80, 40}, {120, 110}, {24, 110}, 0, Qt::ControlModifier,
       {4, 100, 80, 40}},
  };
  for (const Case& c : cases) {
    AreaPointerFixture f;
    claPageItem& item = f.Add(c.start.left, c.start.top, c.start.width, c.start.height);
    claPageItem& other = f.Add(600, 300, 50, 50);
    if (c.guide) f.area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(c.guide, 1));
    f.Select({&item});
    const QByteArray before = f.Bytes();
    const int steps = f.Steps();
    // The keys go down after the press: Shift at the press would take the item out of the selection.
    const QPoint from = f.Content(c.grab.x(), c.grab.y()), to = f.Content(c.to.x(), c.to.y());
    f.Press(from);
    f.keys = c.keys;
    f.Drag((from + to) / 2);
    f.Drag(to);
    f.Release(to);
    EXPECT_EQ(Of(item), c.expected) << c.name;
    EXPECT_EQ(Of(other), (Geometry{600, 300, 50, 50})) << c.name;
    ASSERT_EQ(f.Steps(), steps + 1) << c.name;
    EXPECT_EQ(f.saveChanges, 1) << c.name;
    const QByteArray after = f.Bytes();
    f.project.UndoManager()->Undo();
    EXPECT_EQ(f.Bytes(), before) << c.name;
    EXPECT_EQ(Of(item), c.start) << c.name;
    f.project.UndoManager()->Redo();
    EXPECT_EQ(f.Bytes(), after) << c.name;
  }
}

// The snap near the canvas's edge lands on the target itself: the stored position does not
// depend on whether the canvas scrolls.
TEST(AreaPointer, ASnapNearTheCanvasEdgeLandsOnTheTarget) {
  AreaPointerFixture f;
  claPageItem& item = f.Add(0, 100, 80, 40);
  f.Select({&item});
  f.Paint();
  // Grabbed 60 px right of its left edge, the item is brought to 3 px from the canvas's left edge,
  // where the canvas scrolls; a guide lies 4 px right of where the left edge would land.
  const QPoint grab = f.Content(60, 110);
  const QPoint to(3, grab.y());
  const qint64 guide = to.x() - grab.x() + 4;
  f.area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(guide, 1));
  f.Gesture(grab, to);
  EXPECT_EQ(Of(item).left, guide);
}

TEST(AreaPointer, EveryHandleResizesAndIsOneUndoStep) {
  // The item's frame is content (100, 100, 200, 100); each handle is gripped at its centre.
  struct Case {
    const char* name;
    QPoint handle;  // content point inside the handle square
    QPoint by;
    bool keepAspectRatio;
    Qt::KeyboardModifiers keys;
    Geometry expected;
  } cases[] = {
      {"top left", {96, 96}, {-20, -10}, false, {}, {80, 90, 220, 110}},
      {"top", {200, 96}, {33, -10}, false, {}, {100, 90, 200, 110}},
      {"top right", {304, 96}, {20, 30}, false, {}, {100, 130, 220, 70}},
      {"left", {96, 150}, {50, 33}, false, {}, {150, 100, 150, 100}},
      {"right", {304, 150}, {-50, 0}, false, {}, {100, 100, 150, 100}},
      {"bottom left", {96, 204}, {-10, 20}, false, {}, {90, 100, 210, 120}},
      {"bottom", {200, 204}, {0, 20}, false, {}, {100, 100, 200, 120}},
      {"bottom right", {304, 204}, {40, 10}, false, {}, {100, 100, 240, 110}},
      {"left, proportions kept", {96, 150}, {50, 0}, true, {}, {150, 100, 150, 75}},
      {"left, Shift frees the proportions", {96, 150}, {50, 0}, true, Qt::ShiftModifier, {150, 100, 150, 100}},
      {"right, Shift keeps the proportions", {304, 150}, {100, 0}, false, Qt::ShiftModifier, {100, 100, 300, 150}},
      {"corner, the larger change decides", {304, 204}, {100, 10}, true, {}, {100, 100, 300, 150}},
  };
  for (const Case& c : cases) {
    AreaPointerFixture f;
    claPageItem& item = f.Add(100, 100, 200, 100);
    item.Dyn().Assign(u"KeepAspectRatio", c.keepAspectRatio);
    f.Select({&item});
    const QByteArray before = f.Bytes();
    const int steps = f.Steps();
    f.keys = c.keys;
    // Snapping is off so the figures are the pointer's own.
    f.canvas->AlignmentGuideUse = false;
    const QPoint from = f.Content(c.handle.x(), c.handle.y());
    f.Gesture(from, from + c.by);
    EXPECT_EQ(Of(item), c.expected) << c.name;
    ASSERT_EQ(f.Steps(), steps + 1) << c.name;
    const QByteArray after = f.Bytes();
    f.project.UndoManager()->Undo();
    EXPECT_EQ(f.Bytes(), before) << c.name;
    f.project.UndoManager()->Redo();
    EXPECT_EQ(f.Bytes(), after) << c.name;
  }
  // The left handle pulled past the right edge: the width stops at the item's minimum and the
  // right edge stays.
  AreaPointerFixture f;
  claPageItem& item = f.Add(100, 100, 200, 100);
  f.Select({&item});
  f.canvas->AlignmentGuideUse = false;
  f.Gesture(f.Content(96, 150), f.Content(496, 150));
  EXPECT_EQ(Of(item).width, item.MinWidth);
  EXPECT_EQ(Of(item).left + Of(item).width, 300);
}

// Regression: a proportional resize from a side of 0 divided by zero and stored infinities.
TEST(AreaPointer, AProportionalResizeFromASideOfZeroStoresFiniteSizes) {
  AreaPointerFixture f;
  claPageItem& item = f.Add(100, 100, 200, 60);
  item.Dyn().Assign(u"KeepAspectRatio", true);
  f.Select({&item});
  f.canvas->AlignmentGuideUse = false;
  f.Paint();
  // A height of 0 in the store (a damaged or scripted item) under a frame the canvas drew.
  item.Dyn().Assign(u"Height", qint64(0));
  const QPoint right(int(item.DrawX + item.DrawWidth + 3), int(item.DrawY + item.DrawHeight / 2));
  QTest::mousePress(f.canvas, Qt::LeftButton, {}, right);
  f.Drag(right + QPoint(30, 0));
  f.Release(right + QPoint(30, 0));
  for (const char16_t* key : {u"Width", u"Height", u"Left", u"Top"})
    EXPECT_TRUE(std::isfinite(item.Dyn().GetDouble(key))) << QString::fromUtf16(key).toStdString();
  EXPECT_EQ(Of(item).width, 230);
}

// Regression: the start geometry was paired with the selection by position, so a selection
// changed during the gesture sent one item's start to another or ran past the list.
TEST(AreaPointer, ASelectionChangedDuringAMoveMovesNoOtherItem) {
  AreaPointerFixture f;
  claPageItem& a = f.Add(100, 100, 50, 50);
  claPageItem& b = f.Add(200, 100, 50, 50);
  claPageItem& c = f.Add(300, 300, 50, 50);
  f.Select({&a, &b});
  f.canvas->AlignmentGuideUse = false;
  f.Press(f.Content(120, 120));
  f.Drag(f.Content(130, 120));
  // The selection now holds c instead of b (a menu command, a key during the drag).
  f.area->Selected = {nullptr, &c, &a};
  f.Drag(f.Content(140, 120));
  f.Release(f.Content(140, 120));
  EXPECT_EQ(Of(a), (Geometry{120, 100, 50, 50}));
  EXPECT_EQ(Of(b), (Geometry{210, 100, 50, 50}));  // where the last step that held it left it
  EXPECT_EQ(Of(c), (Geometry{300, 300, 50, 50}));
  f.project.UndoManager()->Undo();
  EXPECT_EQ(Of(a), (Geometry{100, 100, 50, 50}));
  EXPECT_EQ(Of(b), (Geometry{200, 100, 50, 50}));
  EXPECT_EQ(Of(c), (Geometry{300, 300, 50, 50}));
}

TEST(AreaPointer, AGuidePulledFromTheRulerMovesAndGoesBackToItToBeDeleted) {
  AreaPointerFixture f;
  f.Add(100, 100, 80, 40);
  const int steps = f.Steps();
  // Out of the top ruler, down to 3 px from the item's top edge: it snaps onto the edge.
  f.Gesture(QPoint(300, 10), f.Content(300, 97));
  ASSERT_EQ(f.area->AlignmentGuide.size(), 2u);
  EXPECT_EQ(f.area->AlignmentGuide[1]->Alignment, 0);
  EXPECT_EQ(f.area->AlignmentGuide[1]->Pos, 100);
  EXPECT_EQ(f.saveChanges, 1);
  // Gripped again (the pointer rests on it first) and put back onto the left ruler: deleted.
  f.canvas->Event_MouseMove(f.Content(500, 101).x(), f.Content(500, 101).y());
  ASSERT_EQ(f.area->DragAlignmentGuide, f.area->AlignmentGuide[1].get());
  EXPECT_EQ(f.canvas->cursor().shape(), Qt::SplitVCursor);
  f.Gesture(f.Content(500, 101), QPoint(8, 300));
  EXPECT_EQ(f.area->AlignmentGuide.size(), 1u);
  EXPECT_EQ(f.saveChanges, 2);
  // A plain click on the ruler makes a guide and takes it away again: nothing changed.
  f.Gesture(QPoint(300, 10), QPoint(300, 10));
  EXPECT_EQ(f.area->AlignmentGuide.size(), 1u);
  EXPECT_EQ(f.saveChanges, 2);
  EXPECT_EQ(f.Steps(), steps);
  // The corner of the rulers beeps and makes nothing.
  QTest::mousePress(f.canvas, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(f.canvas, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(f.area->AlignmentGuide.size(), 1u);
}

// A move that leaves the window becomes one system drag of copies; the items stay, nothing is
// journaled and the parked copies go when the drag ends.
TEST(AreaPointer, DraggingOutOfTheWindowRunsOneSystemDragAndChangesNothing) {
  AreaPointerFixture f;
  claPageItem& a = f.Add(100, 100, 50, 40);
  claPageItem& b = f.Add(200, 100, 60, 40);
  f.Select({&a, &b});
  const QByteArray before = f.Bytes();
  const int steps = f.Steps();
  f.Press(f.Content(120, 120));
  f.Drag(f.Content(140, 130));
  f.Drag(QPoint(f.Content(140, 130).x(), -1));  // above the canvas's top edge
  f.Drag(QPoint(f.Content(150, 130).x(), -5));
  f.Release(QPoint(f.Content(150, 130).x(), -5));
  EXPECT_EQ(f.canvas->drags, 1);
  EXPECT_EQ(f.canvas->parkedDuringDrag, 2);
  ASSERT_TRUE(f.canvas->lastDrag);
  EXPECT_EQ(claDragItemStore::Keys(*f.canvas->lastDrag).size(), 2);
  const QList<QRect> boxes = claDragItemStore::ItemRects(*f.canvas->lastDrag);
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[1].size(), QSize(60, 40));
  EXPECT_EQ(Host().DragItem().Count(), 0);
  EXPECT_EQ(Of(a), (Geometry{100, 100, 50, 40}));
  EXPECT_EQ(Of(b), (Geometry{200, 100, 60, 40}));
  EXPECT_EQ(f.Steps(), steps);
  EXPECT_EQ(f.Bytes(), before);
  EXPECT_TRUE(f.area->GestureStarts().empty());
}

// The guide drag's item edges gathered at the press answer what the scan over the items answers.
TEST(AreaPointer, GatheredItemEdgesSnapAsTheScanDoesOnRandomLayouts) {
  AreaPointerFixture f;
  QRandomGenerator random(20);
  for (int i = 0; i < 300; ++i)
    f.Add(random.bounded(-50, 750), random.bounded(-50, 450), random.bounded(0, 120), random.bounded(0, 120));
  f.Paint();
  for (int i = 0; i < 3000; ++i) {
    const qint64 pos = random.bounded(-80, 900);
    const bool vertical = i % 2;
    ASSERT_EQ(f.area->SnapToItemsGathered(pos, vertical), f.area->SnapToItemsScanned(pos, vertical))
        << pos << " " << vertical;
  }
}

TEST(AreaPointer, TheHitTestFindsFramesAndHandleSquares) {
  AreaPointerFixture f;
  claPageItem& a = f.Add(10, 20, 100, 50);
  f.Paint();
  const qint64 L = a.DrawX, T = a.DrawY;
  struct Case {
    qint64 dx, dy;
    bool found;
  } cases[] = {{40, 20, true}, {0, 20, false}, {-1, 20, false}, {-1, 22, true}, {-1, 28, true}, {-1, 29, false},
               {50, -3, true}, {46, -3, false}, {54, -3, false},  {-7, -3, false}, {100, 55, false}, {101, 55, true}};
  for (const Case& c : cases)
    EXPECT_EQ(f.area->GetPageItemOfPosition(L + c.dx, T + c.dy) == &a, c.found) << c.dx << " " << c.dy;
}

// Each of the eight handles, dragged so that the frame's bottom goes down (a text narrowed grows
// taller, a top dragged down takes the text's bottom down with it): what lay below in the frame's
// column moves down by exactly as far as the bottom went from where the gesture found it, what
// lies outside the column or above stays, nothing overlaps the frame, and the whole is one undo
// step. The drag applies the height as it goes, so the release once found the frame tall enough
// and pushed nothing: the site drew the text over the items below it.
TEST(AreaPointer, EveryHandleThatLowersTheBottomPushesWhatLiesBelow) {
  // A text frame at content (100, 100, 200, h), fitted to its words; each handle gripped 4 px
  // outside its edge.
  struct Case {
    const char* name;
    int x, y;  // the handle: -1 left or top, 0 middle, 1 right or bottom
    QPoint by;
  } cases[] = {
      {"top left", -1, -1, {80, 20}},  {"top", 0, -1, {0, 60}},       {"top right", 1, -1, {-90, 0}},
      {"left", -1, 0, {90, 0}},        {"right", 1, 0, {-90, 0}},      {"bottom left", -1, 1, {60, 30}},
      {"bottom", 0, 1, {0, 50}},       {"bottom right", 1, 1, {-60, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AreaPointerFixture f;
    auto store = std::make_unique<claDynamicVariables>(&f.project);
    store->Assign(u"Text", QByteArrayLiteral("A text of a few lines that wraps in its box as the owner typed it, every "
                                             "word of it shown.|d~1|f~Arial|x~0|c~000000000|s~16|z~8|t~0~20~0|\\"));
    auto made = claItemFactory::Create(QStringLiteral("Text"), &f.project, std::move(store));
    made->Dyn().Assign(u"Id", f.project.GetId());
    claPageItem& text = *made;
    f.area->Item().push_back(std::move(made));
    for (auto [key, value] : {std::pair{u"Left", 100}, {u"Top", 100}, {u"Width", 200}, {u"Height", 10}})
      text.Dyn().Assign(key, qint64(value));
    claItemGrowth::FitAll(f.project);
    const Geometry start = Of(text);
    claPageItem& below = f.Add(120, start.top + start.height + 20, 100, 40);
    claPageItem& outside = f.Add(520, start.top + start.height + 20, 100, 40);
    claPageItem& above = f.Add(120, 20, 100, 40);
    const Geometry belowStart = Of(below), outsideStart = Of(outside), aboveStart = Of(above);
    f.Select({&text});
    f.canvas->AlignmentGuideUse = false;
    const QByteArray before = f.Bytes();
    const int steps = f.Steps();

    const qint64 hx = c.x < 0 ? start.left - 4 : c.x > 0 ? start.left + start.width + 4 : start.left + start.width / 2;
    const qint64 hy = c.y < 0 ? start.top - 4 : c.y > 0 ? start.top + start.height + 4 : start.top + start.height / 2;
    const QPoint from = f.Content(hx, hy);
    f.Gesture(from, from + c.by);

    const Geometry now = Of(text);
    const qint64 lowered = (now.top + now.height) - (start.top + start.height);
    ASSERT_GT(lowered, 0) << "the gesture did not take the bottom down: " << now;
    EXPECT_EQ(Of(below).top, belowStart.top + lowered) << "what lay below moves by how far the bottom went";
    EXPECT_EQ(Of(below).left, belowStart.left);
    EXPECT_GE(Of(below).top, now.top + now.height) << "the frame covers what lay below it";
    EXPECT_EQ(Of(outside), outsideStart) << "what lies outside the column stays";
    EXPECT_EQ(Of(above), aboveStart) << "what lies above stays";
    ASSERT_EQ(f.Steps(), steps + 1);
    const QByteArray after = f.Bytes();
    f.project.UndoManager()->Undo();
    EXPECT_EQ(f.Bytes(), before) << "one undo step gives it all back";
    f.project.UndoManager()->Redo();
    EXPECT_EQ(f.Bytes(), after);
  }
}

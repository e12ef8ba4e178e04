#include "AreaFixture.h"
#include "ItemFixture.h"
#include "RecordingCanvasView.h"
#include "claGraphics.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// An area of a project shown by a recording canvas of 800 x 600, with test items.
struct DrawFixture {
  AreaFixture f;
  RecordingCanvasView canvas;
  std::unique_ptr<claPageArea> area;

  DrawFixture() {
    f.project.Editor = &canvas;
    f.project.TemplateArea.resize(1);
    area = f.NewArea();
  }
  ~DrawFixture() { f.project.Editor = nullptr; }

  template <typename Item = TestItem>
  Item* Add(claPageArea& a, qint64 left, qint64 top, qint64 width, qint64 height, size_t space = 0) {
    auto item = claPageItem::New<Item>(&f.project, nullptr, f.project.GetId());
    for (auto [key, v] : std::initializer_list<std::pair<const char16_t*, qint64>>{
             {u"Left", left}, {u"Top", top}, {u"Width", width}, {u"Height", height}})
      item->Dyn().Assign(key, v);
    Item* raw = item.get();
    while (a.Space.size() <= space) a.Space.push_back(std::make_unique<claSpace>(&a));
    a.Space[space]->Item.push_back(std::move(item));
    return raw;
  }
  claPageArea* Template(qint64 id) {
    f.project.TemplateArea.push_back(f.NewArea(id));
    return f.project.TemplateArea.back().get();
  }
  QImage Draw(claPageArea& a, qint64 x = 100, qint64 y = 50, bool printing = false) {
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    claGraphics g(image, 1.0);
    a.UpdateBack(g, x, y, 600, 300, printing);
    a.Update(g, x, y, 600, 300, printing);
    a.UpdateTop(g, x, y, 600, 300, printing);
    return image;
  }
};

// Draws the items it is asked to in a colour of its own and notes the order.
class PaintingItem : public TestItem {
 public:
  QColor color = Qt::red;
  QStringList* order = nullptr;
  QString name;

 protected:
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 w, qint64 h, bool) override {
    if (order) *order << name;
    g.ForeColor = claColor::FromQColor(color);
    g.FillRect(x, y, w, h);
  }
};

// Notes whether it is drawn in the wrapper it knows as its own.
class WrapperItem : public TestItem {
 public:
  int draws = 0;
  bool knewItsWrapper = true;

 protected:
  void Event_Update(claGraphics& g, qint64, qint64, qint64, qint64, bool) override {
    ++draws;
    knewItsWrapper = knewItsWrapper && Graphics == &g;
  }
};

}  // namespace

// A paint reads the document and writes nothing: the area and the items keep their stored sizes
// (integers stay integers) even where the drawing enforces a minimum, no change is reported, and
// the saved record is the same byte for byte.
TEST(AreaDrawing, PaintingLeavesTheDocumentAsItWas) {
  DrawFixture d;
  d.area->Dyn().Assign(u"Width", qint64(4));
  d.area->Dyn().Assign(u"Height", qint64(3));
  TestItem* small = d.Add(*d.area, 10, 20, 5, 0);
  small->minWidth = 40;
  small->minHeight = 30;
  small->Dyn().Assign(u"KeepAspectRatio", true);
  TestItem* turned = d.Add(*d.area, 200, 20, 60, 40);
  turned->Dyn().Assign(u"Rotation", qint64(30));
  const QByteArray before = d.f.Save(*d.area);
  for (int pass = 0; pass < 2; ++pass) d.Draw(*d.area);
  EXPECT_EQ(d.f.Save(*d.area), before);
  EXPECT_EQ(small->Dyn().GetInt(u"Width"), 5);
  EXPECT_EQ(small->DrawWidth, 40);  // the drawn box keeps the minimum
  EXPECT_EQ(small->DrawHeight, 30);
  EXPECT_FALSE(d.canvas.log.contains(QStringLiteral("SetSaveChanges")));
  EXPECT_FALSE(d.canvas.log.contains(QStringLiteral("RefreshProperties")));
}

TEST(AreaDrawing, ItemsArePlacedAtTheOriginAndShownWhenTheyMeetTheCanvas) {
  DrawFixture d;
  TestItem* boxed = d.Add(*d.area, 10, 20, 200, 80);
  for (const char* k : {"BorderLeftWidth", "BorderTopWidth", "BorderRightWidth", "BorderBottomWidth"})
    boxed->Dyn().Assign(QString::fromLatin1(k), qint64(2));
  for (const char* k : {"PaddingLeft", "PaddingTop", "PaddingRight", "PaddingBottom"})
    boxed->Dyn().Assign(QString::fromLatin1(k), qint64(5));
  d.Draw(*d.area);
  EXPECT_EQ(boxed->DrawX, 110);
  EXPECT_EQ(boxed->DrawY, 70);
  EXPECT_EQ(boxed->DrawContentX, 117);
  EXPECT_EQ(boxed->DrawContentY, 77);
  EXPECT_EQ(boxed->DrawContentWidth, 186);
  EXPECT_EQ(boxed->DrawContentHeight, 66);

  // Origin (0, 0) on the 800 x 600 canvas: the edges are exclusive.
  struct Case {
    qint64 left, top, width;
    bool shown;
  } cases[] = {{-10, 10, 10, false}, {-10, 10, 11, true}, {800, 10, 5, false}, {799, 10, 5, true},
               {10, 600, 5, false},  {10, 599, 5, true}};
  DrawFixture e;
  std::vector<TestItem*> items;
  for (const Case& c : cases) items.push_back(e.Add(*e.area, c.left, c.top, c.width, 10));
  e.Draw(*e.area, 0, 0);
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->IsInView, cases[i].shown) << i;
  // The only selected item counts as shown wherever it lies; two selected items do not.
  e.area->Selected.push_back(items[0]);
  e.Draw(*e.area, 0, 0);
  EXPECT_TRUE(items[0]->IsInView);
  e.area->Selected.push_back(items[2]);
  e.Draw(*e.area, 0, 0);
  EXPECT_FALSE(items[0]->IsInView);
  EXPECT_FALSE(items[2]->IsInView);
  e.Draw(*e.area, 0, 0, true);  // printing shows everything
  EXPECT_TRUE(items[0]->IsInView);
}

// An item knows the wrapper it is drawn in while it draws, and not after: the wrapper lives on the
// painter's stack, and a pointer kept past the paint points at nothing.
TEST(AreaDrawing, AnItemKnowsItsDrawingWrapperOnlyWhileItIsDrawn) {
  const struct {
    const char* name;
    qint64 rotation, opacity;
  } cases[] = {{"upright", 0, 100}, {"turned", 30, 100}, {"transparent", 0, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawFixture d;
    WrapperItem* item = d.Add<WrapperItem>(*d.area, 10, 20, 60, 40);
    item->Dyn().Assign(u"Rotation", c.rotation);
    item->Dyn().Assign(u"Opacity", c.opacity);
    d.Draw(*d.area);
    EXPECT_EQ(item->draws, 1);
    EXPECT_TRUE(item->knewItsWrapper);
    EXPECT_EQ(item->Graphics, nullptr);
  }
  // Drawn by a container straight into its wrapper.
  DrawFixture d;
  WrapperItem* item = d.Add<WrapperItem>(*d.area, 10, 20, 60, 40);
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  {
    claGraphics g(image, 1.0);
    item->Draw(g, 0, 0, false);
  }
  EXPECT_EQ(item->draws, 1);
  EXPECT_TRUE(item->knewItsWrapper);
  EXPECT_EQ(item->Graphics, nullptr);
}

// Templates lie beneath the area's own items, deepest first; a chain that comes back to an area it
// passed ends there, in drawing, in the guide layer and in the area height.
TEST(AreaDrawing, TheTemplateChainIsDrawnDeepestFirstAndALoopEnds) {
  DrawFixture d;
  claPageArea* t1 = d.Template(1);
  claPageArea* t2 = d.Template(2);
  QStringList order;
  const auto add = [&](claPageArea& a, const char* name) {
    auto item = claPageItem::New<PaintingItem>(&d.f.project, nullptr, d.f.project.GetId());
    item->order = &order;
    item->name = QString::fromLatin1(name);
    item->Dyn().Assign(u"Width", qint64(20));
    item->Dyn().Assign(u"Height", qint64(20));
    a.Space[0]->Item.push_back(std::move(item));
  };
  add(*d.area, "own");
  add(*t1, "t1");
  add(*t2, "t2");
  d.area->Dyn().Assign(u"TemplateArea", qint64(1));
  t1->Dyn().Assign(u"TemplateArea", qint64(2));
  d.Draw(*d.area);
  EXPECT_EQ(order, QStringList({"t2", "t1", "own"}));

  t2->Dyn().Assign(u"TemplateArea", qint64(1));  // t1 -> t2 -> t1 ...
  t1->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(10, 0));
  order.clear();
  d.Draw(*d.area);
  EXPECT_EQ(order, QStringList({"t2", "t1", "own"}));
  EXPECT_EQ(d.area->TemplateChain().size(), 3u);
  EXPECT_EQ(d.area->GetAreaHeight(), 20);
  t1->Dyn().Assign(u"TemplateArea", qint64(1));  // naming itself
  EXPECT_EQ(t1->TemplateChain().size(), 1u);
  order.clear();
  d.Draw(*t1);
  EXPECT_EQ(order, QStringList({"t1"}));
}

TEST(AreaDrawing, TheHeightCountsEverySpaceOfTheAreaAndOfItsTemplates) {
  struct Case {
    const char* name;
    qint64 ownBottom, hiddenBottom, templateBottom, expected;
  } cases[] = {
      {"stored height wins", 50, 60, 70, 200 + 14},
      {"own item below", 250, 0, 0, 250 + 14},
      {"hidden space below", 0, 260, 0, 260 + 14},
      {"template item below", 0, 0, 270, 270 + 14},
  };
  for (const Case& c : cases) {
    DrawFixture d;
    claPageArea* t = d.Template(7);
    t->Dyn().Assign(u"Height", qint64(200));
    t->Dyn().Assign(u"MarginTop", qint64(3));
    t->Dyn().Assign(u"MarginBottom", qint64(4));
    t->Dyn().Assign(u"BorderTopWidth", qint64(5));
    t->Dyn().Assign(u"BorderBottomWidth", qint64(2));
    d.area->Dyn().Assign(u"Height", qint64(999));  // the template's height stands for the area's
    d.area->Dyn().Assign(u"TemplateArea", qint64(7));
    if (c.ownBottom) d.Add(*d.area, 0, c.ownBottom - 10, 10, 10, 0);
    if (c.hiddenBottom) d.Add(*d.area, 0, c.hiddenBottom - 10, 10, 10, 1);
    if (c.templateBottom) d.Add(*t, 0, c.templateBottom - 10, 10, 10, 0);
    EXPECT_EQ(d.area->GetAreaHeight(), c.expected) << c.name;
  }
  DrawFixture d;  // a template id that names nothing: the area's own figures and items
  d.area->Dyn().Assign(u"Height", qint64(80));
  d.area->Dyn().Assign(u"TemplateArea", qint64(99));
  d.Add(*d.area, 0, -50, 10, 10);
  EXPECT_EQ(d.area->GetAreaHeight(), 80);
}

TEST(AreaDrawing, SkippingToASpaceKeepsOneEmptySpaceAtTheEndAndWraps) {
  // Spaces by their item counts, the shown one, the target; the counts after and the shown one.
  struct Case {
    const char* name;
    std::vector<int> spaces;
    qint64 shown, target;
    std::vector<int> after;
    qint64 expected;
  } cases[] = {
      {"append a blank slide", {1}, 0, 1, {1, 0}, 1},
      {"past the end wraps to the first", {1, 0}, 1, 2, {1, 0}, 0},
      {"below the first shows the last", {1, 0}, 0, -1, {1, 0}, 1},
      {"trailing blanks trimmed to one", {1, 0, 0}, 1, 2, {1, 0}, 0},
      {"a blank between filled slides stays", {1, 0, 1}, 0, 1, {1, 0, 1, 0}, 1},
      {"a single empty space stays alone", {0}, 0, 1, {0}, 0},
      {"the same slide still appends", {2}, 0, 0, {2, 0}, 0},
  };
  for (const Case& c : cases) {
    DrawFixture d;
    for (size_t s = 0; s < c.spaces.size(); ++s) {
      while (d.area->Space.size() <= s) d.area->Space.push_back(std::make_unique<claSpace>(d.area.get()));
      for (int i = 0; i < c.spaces[s]; ++i) d.Add(*d.area, 0, 0, 10, 10, s);
    }
    d.area->SpacePos = c.shown;
    if (d.area->Space[0]->Count() > 0) d.area->Selected.push_back(d.area->Space[0]->Item[1].get());
    d.area->SkipToSpace(c.target);
    std::vector<int> counts;
    for (const auto& s : d.area->Space) counts.push_back(int(s->Count()));
    EXPECT_EQ(counts, c.after) << c.name;
    EXPECT_EQ(d.area->SpacePos, c.expected) << c.name;
    EXPECT_EQ(d.area->Selected.size(), 1u) << c.name;
    EXPECT_EQ(&d.area->Item(), &d.area->Space[size_t(c.expected)]->Item) << c.name;
  }
}

// A rotated or translucent item is drawn through a picture of its own; one whose picture would have
// no pixels is left out, and the items after it are drawn all the same.
TEST(AreaDrawing, AnItemWhosePictureWouldBeEmptyIsLeftOut) {
  DrawFixture d;
  QStringList order;
  for (const char* name : {"flat", "turned", "after"}) {
    auto item = claPageItem::New<PaintingItem>(&d.f.project, nullptr, d.f.project.GetId());
    item->order = &order;
    item->name = QString::fromLatin1(name);
    item->Dyn().Assign(u"Width", qint64(0));
    item->Dyn().Assign(u"Height", qint64(20));
    d.area->Space[0]->Item.push_back(std::move(item));
  }
  auto& items = d.area->Item();
  // Negative paddings let the drawn width fall to 0.
  items[2]->Dyn().Assign(u"PaddingLeft", qint64(-5));
  items[2]->Dyn().Assign(u"Rotation", qint64(45));
  items[2]->Dyn().Assign(u"Opacity", qint64(50));
  items[3]->Dyn().Assign(u"Width", qint64(30));
  ASSERT_NO_THROW(d.Draw(*d.area));
  EXPECT_EQ(items[2]->DrawWidth, 0);
  EXPECT_EQ(order, QStringList({"flat", "after"}));
}

// The overlay belongs to a canvas: without a project, or a project without a canvas, nothing is
// drawn (the badge of an edited slide show included) and nothing fails.
TEST(AreaDrawing, TheOverlayWithoutACanvasDrawsNothing) {
  AreaFixture f;
  auto area = f.NewArea();
  area->Dyn().Assign(u"MultiSpace", true);
  area->Edit = true;
  area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(10, 0));
  QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  const QImage blank = image;
  {
    claGraphics g(image, 1.0);
    ASSERT_NO_THROW(area->UpdateTop(g, 10, 10, 200, 100, false));
    claPageArea loose(nullptr, nullptr, 5, QStringLiteral("Loose"));
    loose.Edit = true;
    loose.Dyn().Assign(u"MultiSpace", true);
    ASSERT_NO_THROW(loose.UpdateTop(g, 10, 10, 200, 100, true));
  }
  EXPECT_TRUE(image == blank);
}

// The pass leaves the frames of the shown space's own items in the hit index, in stacking order.
TEST(AreaDrawing, ThePassFillsTheHitIndexWithTheOwnItems) {
  DrawFixture d;
  claPageArea* t = d.Template(3);
  d.Add(*t, 0, 0, 500, 500);
  d.area->Dyn().Assign(u"TemplateArea", qint64(3));
  TestItem* a = d.Add(*d.area, 10, 10, 100, 100);
  TestItem* b = d.Add(*d.area, 50, 50, 100, 100);
  TestItem* hidden = d.Add(*d.area, 10, 10, 100, 100, 1);
  d.Draw(*d.area, 100, 50);
  ASSERT_EQ(d.area->HitIndex.Count(), 2u);
  EXPECT_EQ(d.area->HitIndex.ItemAtPoint(130, 80), a);
  EXPECT_EQ(d.area->HitIndex.ItemAtPoint(170, 120), b);
  EXPECT_EQ(d.area->HitIndex.ItemAtPoint(400, 400), nullptr);  // the template's item is not the area's
  d.area->SkipToSpace(1);
  d.Draw(*d.area, 100, 50);
  EXPECT_EQ(d.area->HitIndex.ItemAtPoint(130, 80), hidden);
}

// The area's hit test answers from the drawn index while it matches the item list, and from the
// list itself after an edit the canvas has not painted yet: a removed item is never answered.
TEST(AreaDrawing, TheHitTestTrustsTheIndexOnlyWhileItHoldsTheItemList) {
  DrawFixture d;
  TestItem* a = d.Add(*d.area, 10, 10, 100, 100);
  TestItem* b = d.Add(*d.area, 50, 50, 100, 100);
  d.Draw(*d.area, 100, 50);
  EXPECT_EQ(d.area->GetPageItemOfPosition(170, 120), b);
  EXPECT_EQ(d.area->GetPageItemOfPosition(120, 70), a);
  EXPECT_EQ(d.area->GetPageItemOfPosition(106, 56), a);  // the top-left handle square
  auto& items = d.area->Item();
  items.pop_back();  // b goes, no paint follows
  EXPECT_EQ(d.area->GetPageItemOfPosition(170, 120), a);
  EXPECT_EQ(d.area->GetPageItemOfPosition(240, 200), nullptr);
  std::swap(items[1], items.back());  // still one item: the same list
  d.Draw(*d.area, 100, 50);
  EXPECT_EQ(d.area->GetPageItemOfPosition(120, 70), a);
}

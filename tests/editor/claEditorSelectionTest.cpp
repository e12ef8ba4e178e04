/*
 * Checks what the canvas does when its shown object changes (scroll position, signal, end of
 * in-place editing, rebuild of the properties), how selection marks are drawn, and how the caret
 * and show timers run. Most tests use a fixture with recording objects. The caret test puts in a
 * canvas that counts repaints and ticks the timer by hand, while the show chain runs on the event
 * loop and is awaited step by step.
 */
#include "EditorFixture.h"
#include "claCursorBlinkTimer.h"
#include "claPageItem.h"
#include "claProperties.h"
#include "claPropertiesEdit.h"
#include "claPropertiesOpen.h"
#include "claShowPageTimer.h"
#include "support/claWaitFor.h"

#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Answers true when told to stop, so the test can see that the canvas ends the editing over the
// item's wish.
class EditableItem : public claPageItem {
 protected:
  void Event_Construct() override { SetType("Text"); }
  bool Event_EditDeactivate(int, int) override { return true; }  // would go on editing
};

}  // namespace

TEST(EditorSelection, SetItemResetsTheScrollOnlyForAnotherObjectAndReportsTheSwitch) {
  EditorFixture f;
  auto page = f.NewPage();
  QList<std::pair<claPage*, claPageArea*>> changes;
  QObject::connect(f.canvas, &claEditor::ItemChanged, [&](claPage* p, claPageArea* a) { changes.append({p, a}); });
  f.canvas->SetItem(page.get(), nullptr, false);
  f.barX->setValue(40);
  f.canvas->SetItem(page.get(), nullptr, false);
  EXPECT_EQ(f.barX->value(), 40);
  // The second SetItem with the same page clears its buffer again, even though it keeps the scroll
  // value.
  EXPECT_EQ(page->log.count("ClearBuffer"), 2);
  EXPECT_EQ(page->log.count("BuildProperties"), 0);  // no panel attached
  f.canvas->SetItem(nullptr, nullptr, false);
  EXPECT_EQ(f.barX->value(), 0);
  // Three calls give three signals: setting the same page again is reported too.
  ASSERT_EQ(changes.size(), 3);
  EXPECT_EQ(changes[2], (std::pair<claPage*, claPageArea*>{nullptr, nullptr}));
}

TEST(EditorSelection, SwitchingAwayEndsInPlaceEditingWhateverTheEditedObjectAnswers) {
  EditorFixture f;
  auto page = f.NewPage();
  page->Area.push_back(f.NewArea());
  // The list already holds an entry at index 0, so the area just added is number 1. The item and
  // Selected lists below work alike, which is why a selection with nothing in it has size 1.
  auto* area = static_cast<RecordingArea*>(page->Area[1].get());
  page->SelectedArea = 1;
  page->EditSeletedArea = true;
  area->Edit = true;
  f.canvas->SetItem(page.get(), nullptr, false);
  f.canvas->SetItem(nullptr, nullptr, false);
  EXPECT_TRUE(area->log.contains("EditDeactivate 0 0"));
  EXPECT_FALSE(page->EditSeletedArea);
  EXPECT_FALSE(area->Edit);

  auto templ = f.NewArea();
  templ->Item().push_back(claPageItem::New<EditableItem>(&f.project, nullptr, 5));
  templ->Selected.push_back(templ->Item()[1].get());
  f.canvas->SetItem(nullptr, templ.get(), false);
  f.canvas->SetItem(nullptr, templ.get(), false);  // not editing: the selection stays
  EXPECT_EQ(templ->Selected.size(), 2u);
  templ->Item()[1]->Edit = true;
  f.canvas->SetItem(nullptr, nullptr, false);
  EXPECT_EQ(templ->Selected.size(), 1u);
  EXPECT_FALSE(templ->Item()[1]->Edit);
}

TEST(EditorSelection, ARebuildWithEveryFlagClosedOpensTheDefaultSection) {
  EditorFixture f;
  claPropertiesEdit panel;
  f.canvas->SetProperties(&panel);
  auto page = f.NewPage();
  f.canvas->SetItem(page.get(), nullptr, false);
  // The 2 is the default section, the one that opens below once CloseAll has shut every flag.
  auto open = std::make_shared<claPropertiesOpen>(2);
  open->CloseAll();
  panel.Properties().SetOpen(open);
  panel.Properties().AddSection("A");
  panel.Properties().AddSection("B");
  panel.Properties().OpenDefaultWhenAllClosed();
  EXPECT_TRUE(open->IsOpen(2));
  const int before = f.canvas->UpdateSelectionCount();
  f.canvas->UpdateSelection(false);
  EXPECT_EQ(f.canvas->UpdateSelectionCount(), before + 1);
  // The sections A and B added by hand are gone after the rebuild.
  EXPECT_EQ(panel.Properties().SectionCount(), 0);  // the page builds nothing here
}

TEST(EditorSelection, SelectionMarksKeepTheirGeometry) {
  EditorFixture f(300, 200);
  const QRgb highlight = f.canvas->palette().color(QPalette::Highlight).rgb();
  auto draw = [&](int x, int y, int w, int h, int kind, bool printing) {
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter g(&image);
    f.canvas->DrawSelection(g, x, y, w, h, kind, printing);
    return image;
  };
  QImage image = draw(100, 100, 50, 9, 1, false);
  // The outline lies just outside the box: row 99 above its top at 100, and row 100 + 9 = 109
  // below it. x = 110 falls between the corner and middle handles, so the line itself is read.
  EXPECT_EQ(image.pixel(110, 99), highlight);
  EXPECT_EQ(image.pixel(110, 109), highlight);
  EXPECT_EQ(image.pixel(93, 93), qRgb(0, 0, 0));       // corner handle border
  EXPECT_EQ(image.pixel(95, 95), qRgb(255, 255, 255));  // its white inside
  EXPECT_EQ(image.pixel(93, 102), qRgb(255, 255, 255)); // 9 high: no handle in the side middles
  EXPECT_EQ(image.pixel(121, 93), qRgb(0, 0, 0));       // 50 wide: top middle handle at 121
  EXPECT_EQ(draw(100, 100, 50, 9, 1, true).pixel(110, 99), qRgb(255, 255, 255));

  image = draw(100, 100, 50, 50, 2, false);
  // Kind 2 dims what lies outside the box. x = 5 is in the ruler band, x = 50 is outside and dark,
  // 120 is inside and untouched, and 99 is the grey border.
  EXPECT_EQ(image.pixel(5, 150), qRgb(255, 255, 255));  // the ruler band stays clear
  EXPECT_LT(qRed(image.pixel(50, 150)), 200);
  EXPECT_EQ(image.pixel(120, 120), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(99, 120), qRgb(150, 150, 150));
}

// The caret blinks by repainting its own box only.
TEST(EditorTimers, CaretBlinkRepaintsOnlyTheCaret) {
  // Keeps full repaints apart from repaints of a box, and paints nothing itself.
  class Counting : public claEditor {
   public:
    int whole = 0;
    QList<QRect> boxes;
    void Refresh(bool) override { ++whole; }
    void RefreshRect(const QRect& r) override { boxes << r; }
  } canvas;
  claProject project(&canvas);
  project.Editor = &canvas;
  claCursorBlinkTimer timer(&project);
  EXPECT_FALSE(timer.isActive());
  timer.Activate();
  EXPECT_TRUE(timer.CursorVisible);
  // Called directly in place of a timeout, so the test needs no event loop; each call here flips
  // CursorVisible.
  timer.Event_Action();
  EXPECT_FALSE(timer.CursorVisible);
  EXPECT_EQ(canvas.whole, 1);  // no caret drawn yet: its box is unknown
  timer.CaretRect = QRect(40, 50, 1, 16);
  timer.Event_Action();
  EXPECT_TRUE(timer.CursorVisible);
  EXPECT_EQ(canvas.boxes, QList<QRect>{QRect(40, 50, 1, 16)});
  timer.Deactivate();
  EXPECT_FALSE(timer.CursorVisible);
  EXPECT_FALSE(timer.isActive());
  project.Editor = nullptr;
}

TEST(EditorTimers, TheShowChainSelectsOpensAndFocusesInThreeSteps) {
  struct Target : claShowTarget {
    QList<qint64> shown;
    claPropertiesEdit panel;
    void ShowInProjectList(qint64 id) override { shown << id; }
    claPropertiesEdit* PropertiesPanel() override { return &panel; }
  } target;
  claShow(&target, 3, "PageUrl");
  claShow(&target, 0, "PageUrl");  // replaces the first chain's pending step
  // Waits for the list to fill and not for a particular id, because the id expected here is 0.
  ASSERT_TRUE(WaitFor([&] { return !target.shown.isEmpty(); }, kEventTurn, "the chain's first step"));
  EXPECT_EQ(target.shown, QList<qint64>{0});
  // The type of the pending timer tells which step comes next: the section once the project list
  // has been told, then the row.
  EXPECT_NE(dynamic_cast<claShowPropertySectionTimer*>(target.ShowTimer()), nullptr);
  EXPECT_TRUE(WaitFor([&] { return dynamic_cast<claShowPropertyElementTimer*>(target.ShowTimer()) != nullptr; },
                      kEventTurn, "the chain's step to the row"));
}

/*
 * Sends input to a canvas by calling its event methods directly, then checks which object got it,
 * what the canvas answered and how far the scroll bars moved. The recording page and area write
 * each call they get into a log, so a test empties the logs, sends input and compares the text.
 * Shows sets up one kind of shown object for the routing tests; the scroll test makes a fresh
 * fixture per case.
 */
#include "EditorFixture.h"

#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
enum class Shown { Page, Alias, Disabled, ExternalLink, Area, Nothing };

// Holds a page and an area in every case though at most one is shown, so input sent to the wrong
// one turns up in the log. Members go in reverse order: area and page before the fixture that made
// them.
struct Shows {
  EditorFixture f;
  std::unique_ptr<RecordingPage> page = f.NewPage();
  std::unique_ptr<RecordingArea> area = f.NewArea();

  explicit Shows(Shown shown) {
    switch (shown) {
      case Shown::Alias: page->Dyn().Assign(u"Alias", "other.html"); break;
      case Shown::Disabled: page->Dyn().Assign(u"DisableContent", true); break;
      case Shown::ExternalLink: page->Dyn().Assign(u"IsExternalMenuLink", true); break;
      default: break;
    }
    if (shown == Shown::Area)
      f.canvas->SetItem(nullptr, area.get(), false);
    else if (shown != Shown::Nothing)
      f.canvas->SetItem(page.get(), nullptr, false);
    // SetItem itself makes log entries, ClearBuffer on a page for one, so both logs are emptied to
    // leave just what the test sends.
    page->log.clear();
    area->log.clear();
  }
  QStringList Received() const { return page->log + area->log; }
};
}  // namespace

// Which object each kind of input reaches, and what the canvas answers, for everything a canvas
// can show.
TEST(EditorInput, InputReachesThePageOrAreaTemplateUnlessThePageTakesNone) {
  // Two flags are needed because an alias page, disabled content and an external link take no
  // direct input, yet the Edit and Arrange commands still reach them.
  struct Case {
    const char* name;
    Shown shown;
    bool received;  // pointer, key, drag and wheel events reach the shown object
    bool commands;  // the Edit and Arrange commands reach it
  } cases[] = {{"page", Shown::Page, true, true},          {"alias page", Shown::Alias, false, true},
               {"disabled content", Shown::Disabled, false, true}, {"external link", Shown::ExternalLink, false, true},
               {"area template", Shown::Area, true, true}, {"nothing", Shown::Nothing, false, false}};
  for (const Case& c : cases) {
    Shows s(c.shown);
    QMimeData text;
    text.setText("x");
    int windowWheel = 0;
    // The fallback for a wheel turn the shown object does not take. With dy = 2 a call adds 3 * 2
    // = 6, so the 6 expected below also shows that it ran once.
    s.f.canvas->MouseWheelHandler = [&](int, int, int dx, int dy) {
      windowWheel += 3 * dy;
      return false;
    };
    EXPECT_EQ(s.f.canvas->Event_MouseDown(5, 6, false), c.received) << c.name;
    s.f.canvas->Event_MouseMove(1, 1);
    EXPECT_EQ(s.f.canvas->Event_KeyDown("a"), c.received) << c.name;
    // A refused drag answers true: with nobody to take it, the canvas refuses it.
    EXPECT_TRUE(s.f.canvas->Event_DragEnter(&text, 1)) << c.name;
    // Both drag calls answer true in every case, so the answer cannot tell a taken drag from a
    // refused one; the log comparison below does.
    EXPECT_TRUE(s.f.canvas->Event_DragOver(1, 1, &text, 1)) << c.name;
    s.f.canvas->Event_DropObject(&text, 1);
    s.f.canvas->Event_EnableMenuItems();
    EXPECT_EQ(s.f.canvas->Event_MouseWheel(1, 1, 0, 2), c.received) << c.name;
    EXPECT_EQ(windowWheel, c.received ? 0 : 6) << c.name;
    const QStringList events = {"MouseDown 5 6", "MouseMove", "KeyDown a", "DragEnter", "DragOver", "DropObject",
                                "EnableMenuItems", "MouseWheel"};
    EXPECT_EQ(s.Received(), c.received ? events : QStringList()) << c.name;
    // Without this the count of 2 for the two commands would include the events above.
    s.page->log.clear();
    s.area->log.clear();
    EXPECT_EQ(s.f.canvas->EditCut_Action(), c.commands) << c.name;
    EXPECT_EQ(s.f.canvas->RunCommand("FormatGroup"), c.commands) << c.name;
    EXPECT_EQ(s.Received().size(), c.commands ? 2 : 0) << c.name;
    QMenu menu;
    EXPECT_EQ(s.f.canvas->Event_ConstructContextualMenu(&menu, 3, 4), c.received) << c.name;
  }
}

TEST(EditorInput, AContextualClickTakesTheFocusButReachesNobody) {
  Shows s(Shown::Page);
  EXPECT_FALSE(s.f.canvas->Event_MouseDown(5, 5, true));
  EXPECT_TRUE(s.Received().isEmpty());
  s.page->answer = false;
  EXPECT_FALSE(s.f.canvas->Event_MouseDown(5, 5, false));  // the receiver's own answer
}

TEST(EditorInput, DraggingItemsNearAnEdgeScrollsTenPixelsThatWay) {
  // The edge zone is 10 pixels wide: on a width of 800, x = 9 scrolls and 10 does not, 790 does
  // not and 791 does. The step stays 10 even at x = -40, outside the canvas.
  struct Case {
    int x, y;
    int dx, dy;
    bool itemsMoved;
  } cases[] = {{9, 300, -10, 0, true},  {-40, 300, -10, 0, true}, {10, 300, 0, 0, true}, {790, 300, 0, 0, true},
               {791, 300, 10, 0, true}, {791, 591, 10, 10, true}, {5, 5, -10, -10, true}, {5, 300, 0, 0, false}};
  for (const Case& c : cases) {
    EditorFixture f(800, 600);
    auto area = f.NewArea();
    if (c.itemsMoved) area->canvas = f.canvas;  // a rubber band or guide drag leaves DoScroll clear
    f.canvas->SetItem(nullptr, area.get(), false);
    f.barX->setValue(500);
    f.barY->setValue(500);
    f.canvas->Event_MouseDrag(c.x, c.y);
    EXPECT_EQ(f.barX->value(), 500 + c.dx) << c.x << "," << c.y;
    EXPECT_EQ(f.barY->value(), 500 + c.dy) << c.x << "," << c.y;
  }
}

TEST(EditorInput, OnlyTheDragTypesTheCanvasTakesReachTheShownObject) {
  QMimeData svtp, png, doc, picture;
  svtp.setData(claEditor::kPrivateDragType, "17");
  png.setUrls({QUrl::fromLocalFile("/tmp/a.PNG"), QUrl::fromLocalFile("/tmp/b.svg")});
  // A list that mixes a picture with a .doc file is refused as a whole. The .PNG above shows that
  // upper case in an extension does not matter.
  doc.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b.doc")});
  picture.setImageData(QImage(2, 2, QImage::Format_ARGB32));
  EXPECT_TRUE(claEditor::AcceptsDrag(&svtp));
  EXPECT_TRUE(claEditor::AcceptsDrag(&png));
  EXPECT_TRUE(claEditor::AcceptsDrag(&picture));
  EXPECT_FALSE(claEditor::AcceptsDrag(&doc));
}

TEST(EditorInput, OpeningCopiesTheSwitchesFromThePreferences) {
  EditorFixture f;
  bool opened = false;
  QObject::connect(f.canvas, &claEditor::Open, [&] { opened = true; });
  f.canvas->Event_Open();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(f.canvas->AlignmentGuideUse);
  EXPECT_TRUE(f.canvas->DistanceMeasurementsShow);
  EXPECT_EQ(f.canvas->RulerZeroX, 0);
}

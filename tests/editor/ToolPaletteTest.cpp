// The tool palette in a shown document window, driven with the mouse: every entry dragged onto
// the page or an edited area lands its area or item with the entry's size and keys, one Undo takes
// it back; and the palette's grid, hover and paint on their own.
#include "ShownWindowFixture.h"
#include "claClips.h"
#include "claClipsLoaderRefreshTimer.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claHost.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claTestUserInterface.h"
#include "claToolItem.h"
#include "claToolItemText.h"
#include "claToolPalette.h"
#include "claTools.h"
#include "claUndoManager.h"
#include "claWaitFor.h"
#include "winDocument.h"

#include <QApplication>
#include <QDrag>
#include <QDir>
#include <QDropEvent>
#include <QTemporaryDir>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// SetUp clears this record before each window test, so a test that counts Messages sees only its
// own.
claTestUserInterface& TestUserInterface();

namespace {
// Gives the plain TEST cases, which have no fixture, the same mouse helper. Inside PaletteWindow
// the inherited member of that name is found first.
constexpr auto SendMouse = &ShownWindowTest::SendMouse;
// Pictures of the controls for a person to look at, when SOLVANTO_SCREENSHOTS names a folder.
void Shot(QWidget& widget, const char* name) {
  // With the variable unset or empty it returns before anything is painted or written, so an
  // ordinary run leaves no files. Otherwise the folder is made on demand and a picture of the same
  // name is overwritten.
  const QString folder = qEnvironmentVariable("SOLVANTO_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  widget.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

// The middle of entry `n`'s square (from 1) in a palette without scrolling.
QPoint CellCentre(const claToolPalette& palette, qint64 n) {
  // Cells repeat every 80 across and 82 down from (30, 25), and the square in each is 50 wide,
  // hence the last 25. With 5 columns entry 7 is column 1, row 1 counted from 0: x = 30 + 80 + 25
  // = 135, y = 25 + 82 + 25 = 132. The result knows nothing of a scroll bar, so callers subtract
  // its value themselves.
  const qint64 cols = palette.Columns();
  return QPoint(int(30 + 80 * ((n - 1) % cols) + 25), int(25 + 82 * ((n - 1) / cols) + 25));
}

// A window with one page holding one 980 by 600 area. The palette's drag is replaced by a function
// that delivers the drop within the mouse press, so a test can check the page as soon as SendMouse
// returns. ShowPage or EditArea must come first, because they choose which entries the palette
// offers.
class PaletteWindow : public ShownWindowTest {
 protected:
  void SetUp() override {
    // The base goes first: texts and remembered sizes have to be in place before the window is
    // made.
    ShownWindowTest::SetUp();
    TestUserInterface().Clear();
    window = std::make_unique<winDocument>();
    window->resize(1400, 1000);
    window->show();
    project = window->Project();
    // Pages and areas are counted from 1, so element 0 is kept as a filler and the test's page
    // goes in behind it.
    project->Page.resize(1);
    project->Dyn().Assign(u"IdCounter", qint64(20));  // ids made below stay apart from the page's
    project->Page.push_back(std::make_unique<claPage>(project, std::make_unique<claDynamicVariables>(project), 1, 0,
                                                      QStringLiteral("index")));
    // The vector holds owning pointers, so this address stays good when the vector grows or moves
    // its elements.
    page = project->Page.back().get();
    page->Dyn().Assign(u"Width", qint64(980));
    auto area = std::make_unique<claPageArea>(project, std::make_unique<claDynamicVariables>(project),
                                              project->GetId(), QString());
    area->Dyn().Assign(u"Width", qint64(980));
    area->Dyn().Assign(u"Height", qint64(600));
    // A new page already has its filler element in Area, so this one becomes Area[1] and the size
    // is 2.
    page->Area.push_back(std::move(area));
    // Both widgets belong to the window and are gone once TearDown resets it.
    palette = window->canToolsPalette;
    canvas = window->canEditor;
    // The drag ends where the test drops it: on the canvas, as Qt would deliver it there.
    palette->DragRunner = [this](QDrag* drag) {
      // Counted before the test for a cancelled drag, so `drags` tells how often a drag began, not
      // how often something was dropped.
      ++drags;
      // A copy of the picture, since the drag object is not kept for the checks that follow.
      lastPicture = drag->pixmap().toImage();
      // A null QPoint is (0, 0), so the canvas's own corner cannot serve as a drop point in these
      // tests.
      if (dropAt.isNull()) return;  // a cancelled drag
      // The data stays the property of the drag; the three events only point to it while they are
      // delivered.
      QMimeData* data = drag->mimeData();
      QDragEnterEvent enter(dropAt, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(canvas, &enter);
      QDragMoveEvent move(dropAt, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(canvas, &move);
      QDropEvent drop(QPointF(dropAt), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(canvas, &drop);
    };
  }

  // Selects no area, which gives the palette its area entries. The flags are set before SetItem so
  // that it sees the final state, and the grabs paint at once, without an event loop, before the
  // tests read positions such as DrawX.
  void ShowPage() {
    page->EditSeletedArea = false;
    page->SelectedArea = 0;
    canvas->SetItem(page, nullptr, true);
    canvas->grab();
    palette->grab();
  }
  // Opens the first area for editing, which puts the palette in item mode. The page's flag, its
  // selected number and the area's own Edit flag are set together, ahead of SetItem.
  void EditArea() {
    page->SelectedArea = 1;
    page->EditSeletedArea = true;
    page->Area[1]->Edit = true;
    canvas->SetItem(page, nullptr, true);
    canvas->grab();
    palette->grab();
  }
  // Moves onto entry `n` and presses there; the drag drops at `at` on the canvas.
  void DragEntry(qint64 n, QPoint at) {
    // Has to be set before the press, because the drag runs and reads it inside that event.
    dropAt = at;
    // The move is what selects the entry; the press drags whatever the last move selected, and
    // without one it drags nothing.
    SendMouse(palette, QEvent::MouseMove, CellCentre(*palette, n), Qt::NoButton);
    SendMouse(palette, QEvent::MouseButtonPress, CellCentre(*palette, n), Qt::LeftButton);
    SendMouse(palette, QEvent::MouseButtonRelease, CellCentre(*palette, n), Qt::NoButton);
    canvas->grab();
  }
  // Names of the undo steps with the newest last, so Steps().last() is what the next Undo takes
  // back.
  QStringList Steps() const { return project->UndoManager()->StepNames(); }

  claProject* project = nullptr;
  claPage* page = nullptr;
  claToolPalette* palette = nullptr;
  claEditor* canvas = nullptr;
  // Null, the starting value, means the next drag is cancelled.
  QPoint dropAt;
  int drags = 0;
  QImage lastPicture;
};

}  // namespace

// Each round drags one entry, checks the new area and undoes it, so all five start from the same
// page with one area.
TEST_F(PaletteWindow, EachAreaEntryDraggedOntoThePageInsertsItsAreaAndOneUndoRemovesIt) {
  ShowPage();
  claTools& tools = window->Tools;
  ASSERT_EQ(tools.Tools().size(), 5u);
  Shot(*palette, "palette-page");
  // `keys` lists the switches that must be on. The others of the four checked below must be off,
  // so a plain blog fails if it also has BlogHasNewsletter.
  struct Case {
    const char* caption;
    std::vector<const char16_t*> keys;
  };
  // In the palette's order: cases[n - 1] belongs to entry n.
  const Case cases[] = {{"AreaToolPageArea", {}},
                        {"MultiSpaceToolMultiSpace", {u"MultiSpace"}},
                        {"BlogToolBlog", {u"Blog"}},
                        {"BlogToolNewsletter", {u"Blog", u"BlogHasNewsletter"}},
                        {"GuestbookToolGuestbook", {u"Guestbook"}}};
  for (qint64 n = 1; n <= 5; ++n) {
    const Case& c = cases[n - 1];
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(tools.Tool(n)->HelpTag, Multilingual::GetString(QString::fromLatin1(c.caption)));
    const size_t before = page->Area.size();
    // Fetched again each round, after the Undo and repaint, so its drawn position is the current
    // one.
    const claPageArea& first = *page->Area[1];
    DragEntry(n, QPoint(int(first.DrawX + 100), int(first.DrawY + 20)));
    ASSERT_EQ(page->Area.size(), before + 1);
    const claPageArea* added = nullptr;
    // The new area may land before or after the old one, so it is found by being a different
    // object, not by its index. Counting from 1 skips the filler element.
    for (size_t i = 1; i < page->Area.size(); ++i)
      if (page->Area[i]->Dyn().GetInt(u"Id") > 1 && page->Area[i].get() != &first) added = page->Area[i].get();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Dyn().GetInt(u"Width"), 980);
    EXPECT_EQ(added->Dyn().GetInt(u"Height"), 500);
    for (const char16_t* key : {u"MultiSpace", u"Blog", u"BlogHasNewsletter", u"Guestbook"}) {
      const bool expected = std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end();
      EXPECT_EQ(added->Dyn().GetBool(key), expected) << QString::fromUtf16(key).toStdString();
    }
    // Zero marks an area that follows no template; the template test below expects the template's
    // id here.
    EXPECT_EQ(added->Dyn().GetInt(u"TemplateArea"), 0);
    EXPECT_EQ(lastPicture.size(), QSize(980, 500));  // white, with the kind's marker
    // The dragged object is parked in the host's store during the drag; the drop must take it out
    // again.
    EXPECT_EQ(Host().DragItem().Count(), 0);
    project->UndoManager()->Undo();
    EXPECT_EQ(page->Area.size(), before);
    // Lays out the page again after the Undo, so that the next round's DrawX and DrawY are not
    // those of the longer page.
    ShowPage();
  }
  EXPECT_EQ(drags, 5);
}

// Works through the item entries in one edited area, undoing each insertion, so that the next
// item's size and place do not depend on the one before.
TEST_F(PaletteWindow, EachItemEntryDraggedOntoTheEditedAreaLandsItsItemWithItsSizeAndOneUndoRemovesIt) {
  EditArea();
  claTools& tools = window->Tools;
  ASSERT_EQ(tools.Tools().size(), 21u);
  ASSERT_TRUE(palette->ItemMode());
  claPageArea& area = *page->Area[1];
  SendMouse(palette, QEvent::MouseMove, CellCentre(*palette, 8), Qt::NoButton);
  Shot(*palette, "palette-area-hover");
  Shot(*window->tolMain, "toolbar");
  if (auto* strip = window->findChild<claTabbar*>(QStringLiteral("canResponsive"))) {
    EXPECT_EQ(strip->Tab.size(), 4u);
    // A fixed size, so that the point (300, 10) below falls inside the strip.
    strip->resize(600, 23);
    strip->grab();  // the pointer finds the tabs where a paint put them
    SendMouse(strip, QEvent::MouseMove, QPoint(300, 10), Qt::NoButton);
    Shot(*strip, "tabstrip");
  }
  Shot(*window, "window");
  // `h` is the least height expected: an item whose content needs more may be taller. `w` is
  // exact.
  struct Case {
    qint64 w, h;
    const char* type;
    bool keepAspect;
  };
  // In palette order. A type can occur twice: entries 10 and 11 are both Form, and entries 2 and
  // 21 are both Picture, so further checks below tell them apart.
  const Case cases[] = {{350, 200, "Text", false},   {200, 200, "Picture", true},  {560, 315, "Media", true},
                        {200, 200, "Shape", false},  {200, 360, "Menu", false},    {140, 40, "Button", false},
                        {200, 200, "LinkShape", false}, {424, 30, "SocialMarketing", false},
                        {380, 250, "Gallery", false}, {400, 340, "Form", false},    {400, 260, "Form", false},
                        {81, 27, "Counter", false},  {600, 150, "Path", false},    {200, 200, "Frame", false},
                        {200, 200, "Code", false},   {300, 28, "Search", false},   {100, 100, "Animation", false},
                        {136, 26, "Product", false}, {50, 50, "Cart", false},      {200, 200, "3d", false},
                        {140, 50, "Picture", true}};
  // The palette scrolls: each entry is brought into view first.
  for (qint64 n = 1; n <= 21; ++n) {
    const Case& c = cases[n - 1];
    SCOPED_TRACE(std::to_string(n) + " " + c.type);
    const qint64 cols = palette->Columns();
    // Asks for the entry's row at the top: with 5 columns entry 12 is in row 2 from 0, so the bar
    // is set to 164.
    if (QScrollBar* bar = palette->Bar(); bar && bar->isVisible()) bar->setValue(int(82 * ((n - 1) / cols)));
    // The bar limits what it is given to its maximum, so the last rows may not reach the top.
    // Subtracting the value it really took keeps the pointer on the entry.
    const QPoint cell = CellCentre(*palette, n) - QPoint(0, palette->Bar()->isVisible() ? palette->Bar()->value() : 0);
    // A point 400 right and 300 down inside the area's content; the expected Left below is worked
    // out from this 400.
    dropAt = QPoint(int(area.DrawContentX + 400), int(area.DrawContentY + 300));
    const size_t before = area.Item().size();
    SendMouse(palette, QEvent::MouseMove, cell, Qt::NoButton);
    // Stops here if the pointer missed the entry, as the press would then drag something else or
    // nothing.
    ASSERT_EQ(window->Tools.SelectedTool, n);
    SendMouse(palette, QEvent::MouseButtonPress, cell, Qt::LeftButton);
    EXPECT_EQ(window->Tools.SelectedTool, 0);  // until the next move
    ASSERT_EQ(area.Item().size(), before + 1);
    // A dropped item goes to the end of the list. The reference is good only until the undo below.
    claPageItem& item = *area.Item().back();
    EXPECT_EQ(item.Type(), QString::fromLatin1(c.type));
    EXPECT_EQ(item.Dyn().GetInt(u"Width"), c.w);
    // The entry's height, or what the item's content needs when that is more (a text's lines).
    item.MeasureContent();
    const claDynamicVariables& d = item.Dyn();
    const qint64 needed = item.MinHeight + d.GetInt(u"BorderTopWidth") + d.GetInt(u"PaddingTop") +
                          d.GetInt(u"PaddingBottom") + d.GetInt(u"BorderBottomWidth");
    EXPECT_EQ(item.Dyn().GetInt(u"Height"), std::max(c.h, needed));
    // The item is centred on the drop point, with whole-number division: the counter, 81 wide,
    // gives 400 - 40 = 360.
    EXPECT_EQ(item.Dyn().GetInt(u"Left"), 400 - c.w / 2);
    EXPECT_EQ(item.Dyn().GetBool(u"KeepAspectRatio"), c.keepAspect);
    EXPECT_EQ(lastPicture.size(), n == 21 ? QSize(140, 50) : QSize(int(c.w), int(c.h)));
    // Both forms have the same type name, so only this number shows that entry 11 made the right
    // one.
    if (n == 11) {
      EXPECT_EQ(item.Dyn().GetInt(u"Type"), 2);  // the newsletter form
    }
    if (n == 21) {
      EXPECT_EQ(item.Dyn().GetString(u"Link"), QStringLiteral("3\t1\t") + claToolItemSolvantoBadge::LinkAddress);
      // The badge brings a file with it, and the item's FileId must be an entry of the project's
      // own media after the drop.
      const qint64 media = item.Dyn().GetInt(u"FileId");
      EXPECT_GT(media, 0);
      EXPECT_TRUE(project->Media().HasEntry(media));
    }
    EXPECT_EQ(Host().DragItem().Count(), 0);
    ASSERT_FALSE(Steps().isEmpty());
    EXPECT_EQ(Steps().last(), Multilingual::GetString(QStringLiteral("UndoInsert")));
    // Undone through the window's own command here, where the page tests call the undo manager
    // directly.
    window->_EditUndo_Action();
    EXPECT_EQ(area.Item().size(), before) << Steps().join(',').toStdString();
    // Paints the area without the item, so the next round reads fresh content positions.
    canvas->grab();
  }
}

// A template of the project appears as one more entry behind the five fixed ones, captioned with
// its Name. Dragging it makes a new area that refers to the template by id.
TEST_F(PaletteWindow, AnAreaTemplateEntryDraggedOntoThePageInsertsAnAreaOfThatTemplateAndOneUndoRemovesIt) {
  auto t = std::make_unique<claPageArea>(project, std::make_unique<claDynamicVariables>(project), project->GetId(),
                                         QStringLiteral("Header"));
  t->Dyn().Assign(u"Width", qint64(980));
  t->Dyn().Assign(u"Height", qint64(180));
  t->Dyn().Assign(u"Name", QStringLiteral("Header"));
  // Read now, because `t` is empty once it has been moved into the project.
  const qint64 templateId = t->Dyn().GetInt(u"Id");
  // Templates are counted from 1 as well, so the filler element is added when the list is still
  // empty. That makes the size 2 with this one template.
  if (project->TemplateArea.empty()) project->TemplateArea.resize(1);
  project->TemplateArea.push_back(std::move(t));
  // Comes after the template is added, since the palette's entries are set up for the page at this
  // point.
  ShowPage();
  ASSERT_EQ(window->Tools.Tools().size(), 6u);
  EXPECT_EQ(window->Tools.Tool(6)->HelpTag, QStringLiteral("Header"));
  Shot(*palette, "palette-page-template");

  const size_t before = page->Area.size();
  const claPageArea& first = *page->Area[1];
  DragEntry(6, QPoint(int(first.DrawX + 100), int(first.DrawY + 20)));
  EXPECT_EQ(drags, 1);
  ASSERT_EQ(page->Area.size(), before + 1);
  const claPageArea* added = nullptr;
  // As above, the new area is recognised by not being the first one, wherever it landed.
  for (size_t i = 1; i < page->Area.size(); ++i)
    if (page->Area[i].get() != &first) added = page->Area[i].get();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Dyn().GetInt(u"TemplateArea"), templateId);
  EXPECT_GT(added->Dyn().GetInt(u"Id"), 0) << "the drop binds it to the project";
  EXPECT_EQ(added->Project(), project);
  EXPECT_EQ(lastPicture.width(), 980) << "the template's picture";
  EXPECT_EQ(Host().DragItem().Count(), 0);
  ASSERT_FALSE(Steps().isEmpty());
  project->UndoManager()->Undo();
  EXPECT_EQ(page->Area.size(), before);
  EXPECT_EQ(project->TemplateArea.size(), 2u) << "the template stays";
}

// The clip's thumbnail and its file differ in size on purpose, so the checks show which of them
// the item is made from.
TEST_F(PaletteWindow, AClipDraggedOntoTheEditedAreaLandsAPictureOfItsFileAndOneUndoRemovesIt) {
  QTemporaryDir temp;
  const QString file = temp.filePath(QStringLiteral("Sun.png"));
  QImage picture(120, 80, QImage::Format_ARGB32);
  // A QImage made from a size alone has undefined pixels, so it is filled before it is saved.
  picture.fill(Qt::yellow);
  ASSERT_TRUE(picture.save(file));
  claClips clips;
  // The thumbnail is 60 by 40 and the file 120 by 80; the item must come out at 120 by 80.
  clips.Add(std::make_unique<claClip>(claClip{QStringLiteral("Sun"), picture.scaled(60, 40), file}));
  palette->SetClips(&clips);
  // Puts the shared clips back on every way out, including a failed ASSERT. It is declared after
  // `clips` and so destroyed before it, which means the palette never points to a list that is
  // gone.
  struct Restore {
    claToolPalette* palette;
    ~Restore() { palette->SetClips(&claClips::Shared()); }
  } restore{palette};
  EditArea();
  ASSERT_TRUE(palette->ItemMode());
  claPageArea& area = *page->Area[1];
  const qint64 mediaBefore = project->Media().Count();

  QScrollBar* bar = palette->Bar();
  // Brings the first clip row to about 10 below the top when the palette scrolls. If the clips
  // start at 460 the bar is asked for 450, and the pointer's y becomes 460 + 25 - 450 = 35.
  const int scroll = bar && bar->isVisible() ? int(palette->ClipsStartY() - 10) : 0;
  if (scroll) bar->setValue(scroll);
  const QPoint cell(30 + 25, int(palette->ClipsStartY()) + 25 - (bar && bar->isVisible() ? bar->value() : 0));
  // Clips are numbered from 1, with 0 for none, and the position is the one in the visible
  // palette, after scrolling.
  ASSERT_EQ(palette->GetClipOfPosition(cell.x(), cell.y()), 1);
  dropAt = QPoint(int(area.DrawContentX + 400), int(area.DrawContentY + 300));
  const size_t before = area.Item().size();
  SendMouse(palette, QEvent::MouseMove, cell, Qt::NoButton);
  ASSERT_EQ(window->Tools.SelectedClip, 1);
  // An entry and a clip are not selected together: hovering a clip leaves the entry at 0.
  EXPECT_EQ(window->Tools.SelectedTool, 0);
  SendMouse(palette, QEvent::MouseButtonPress, cell, Qt::LeftButton);
  SendMouse(palette, QEvent::MouseButtonRelease, cell, Qt::NoButton);
  canvas->grab();
  EXPECT_EQ(window->Tools.SelectedClip, 0) << "until the next move";
  EXPECT_EQ(drags, 1);
  ASSERT_EQ(area.Item().size(), before + 1);
  const claPageItem& item = *area.Item().back();
  EXPECT_EQ(item.Type(), QStringLiteral("Picture"));
  EXPECT_EQ(item.Dyn().GetInt(u"Width"), 120);
  EXPECT_EQ(item.Dyn().GetInt(u"Height"), 80);
  // Centred on the drop point by the file's width, half of 120.
  EXPECT_EQ(item.Dyn().GetInt(u"Left"), 400 - 60);
  EXPECT_TRUE(item.Dyn().GetBool(u"KeepAspectRatio"));
  EXPECT_TRUE(item.Dyn().GetBool(u"HasPicture"));
  EXPECT_EQ(item.Dyn().GetInt(u"OrginalWidth"), 120);
  const qint64 media = item.Dyn().GetInt(u"FileId");
  EXPECT_TRUE(project->Media().HasEntry(media)) << "the clip's file went into the project";
  // The project gains exactly one entry, the clip's file.
  EXPECT_EQ(project->Media().Count(), mediaBefore + 1);
  EXPECT_EQ(Host().DragItem().Count(), 0);
  ASSERT_FALSE(Steps().isEmpty());
  EXPECT_EQ(Steps().last(), Multilingual::GetString(QStringLiteral("UndoInsert")));
  window->_EditUndo_Action();
  EXPECT_EQ(area.Item().size(), before) << Steps().join(',').toStdString();
}

// The badge's file is needed to make its object, so with an empty data folder the drag fails
// before it starts. The user gets one message that names the file, and neither the area nor the
// store changes.
TEST_F(PaletteWindow, AMissingBadgeFileFailsTheDragWithAReadableErrorAndAddsNothing) {
  EditArea();
  QTemporaryDir empty;
  // The host outlives this test, so its folder is kept here and put back before the first check,
  // where a failure could otherwise leave later tests without data files.
  const QDir previous = Host().DataFolder();
  Host().SetDataFolder(QDir(empty.path()));
  const qint64 mediaBefore = Host().DragItem().Media().Count();
  DragEntry(21, QPoint(int(page->Area[1]->DrawContentX + 300), int(page->Area[1]->DrawContentY + 100)));
  Host().SetDataFolder(previous);
  EXPECT_EQ(drags, 0);
  // Only the filler element: no item was added.
  EXPECT_EQ(page->Area[1]->Item().size(), 1u);
  EXPECT_EQ(Host().DragItem().Count(), 0);
  EXPECT_EQ(Host().DragItem().Media().Count(), mediaBefore);
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages().first().contains(QStringLiteral("solvantoBadge.svg")));
  // A missing file is told to the user as a message and must not count as an error of the program.
  EXPECT_TRUE(TestUserInterface().ProgramErrors().isEmpty());
}

// The drag begins but is never dropped, so the parked area has to be removed by the palette's side
// and not by the canvas.
TEST_F(PaletteWindow, ACancelledDragLeavesNothingParkedAndAClickOnEmptySpaceDragsNothing) {
  ShowPage();
  dropAt = QPoint();
  DragEntry(1, QPoint());
  EXPECT_EQ(drags, 1);
  // The filler element and the area from SetUp.
  EXPECT_EQ(page->Area.size(), 2u);
  EXPECT_EQ(Host().DragItem().Count(), 0);
  // Past the entries of a page there are no clips: the arrow stays and a press drags nothing.
  const qint64 cols = palette->Columns();
  // The last column of the row after the full rows of entries. Its number is the first multiple of
  // the column count above 5, so it is free at any width: 10 with 5 columns, 6 with 3 or 2.
  const QPoint empty(int(30 + 80 * (cols - 1) + 25), int(25 + 82 * (5 / cols) + 25));
  SendMouse(palette, QEvent::MouseMove, empty, Qt::NoButton);
  EXPECT_EQ(window->Tools.SelectedTool, 0);
  EXPECT_EQ(window->Tools.SelectedClip, 0);
  EXPECT_EQ(palette->cursor().shape(), Qt::ArrowCursor);
  SendMouse(palette, QEvent::MouseButtonPress, empty, Qt::LeftButton);
  EXPECT_EQ(drags, 1);
}

TEST_F(PaletteWindow, ARebuiltPaletteForgetsTheOldHover) {
  EditArea();
  SendMouse(palette, QEvent::MouseMove, CellCentre(*palette, 9), Qt::NoButton);
  ASSERT_EQ(window->Tools.SelectedTool, 9);
  ShowPage();  // five entries now: entry 9 would name nothing
  EXPECT_EQ(window->Tools.SelectedTool, 0);
  // No move comes before this press, on purpose: a selection left over from the 21 entries would
  // show up here as a drag.
  SendMouse(palette, QEvent::MouseButtonPress, CellCentre(*palette, 9), Qt::LeftButton);
  EXPECT_EQ(drags, 0);
}

// ---------------------------------------------------------------------------------------------
// The palette on its own: grid, hover and paint.

namespace {
// An area entry that needs no project or data file. With `makesNothing` it returns an empty
// std::any, which stands for an entry that has no object to drag.
class NamedTool : public claTool {
 public:
  explicit NamedTool(QString caption, bool makesNothing = false) : mMakesNothing(makesNothing) { HelpTag = caption; }
  std::any MakeObject() override {
    if (mMakesNothing) return {};
    // std::any accepts only copyable values, and a unique_ptr is not one; the shared_ptr around it
    // makes the holder copyable while the area keeps a single owner.
    return claParkedArea(std::make_shared<std::unique_ptr<claPageArea>>(
        std::make_unique<claPageArea>(nullptr, nullptr, 0, QString())));
  }

 private:
  bool mMakesNothing;
};

// A palette without a document window, with its own entries and clips. It is a child of `host`, so
// Qt deletes it and nothing here does.
struct LonePalette {
  explicit LonePalette(int width, qint64 entries, bool itemMode = false) {
    host.resize(width + 20, 400);
    palette = new claToolPalette(&host);
    palette->setGeometry(0, 0, width, 300);
    palette->SetClips(&clips);
    // A text item as the first entry puts the palette in item mode. It counts towards `entries`,
    // so the loop starts behind it and 21 means one text and twenty named entries.
    if (itemMode) tools.AddTool(std::make_unique<claToolItemText>());
    for (qint64 i = qint64(tools.Tools().size()); i < entries; ++i)
      tools.AddTool(std::make_unique<NamedTool>(QStringLiteral("Entry %1").arg(i + 1)));
    palette->SetTools(&tools);
  }
  QWidget host;
  claToolPalette* palette;
  claTools tools;
  claClips clips;
};
}  // namespace

// A width of 430 holds 5 columns, as 30 + 5 × 80 = 430.
TEST(ToolPalette, HitTestsFollowTheGridAndNeverHitTheGaps) {
  LonePalette p(430, 7);
  ASSERT_EQ(p.palette->Columns(), 5);
  // The left and top edges do not belong to a cell: x 30 misses and 31 hits. Downwards a cell
  // reaches from 26 to 91, further than its square of 50, and 92 lies in the gap. The point (271,
  // 108) is column 4 of row 2, which would be entry 9, so with 7 entries it gives 0.
  struct Case {
    int x, y;
    qint64 expected;
  } const cases[] = {
      {30, 50, 0}, {31, 50, 1}, {399, 50, 5}, {400, 50, 0}, {-5, 50, 0},            // columns
      {55, 25, 0}, {55, 26, 1}, {55, 91, 1},  {55, 92, 0},  {55, 108, 6}, {55, -3, 0},  // rows
      {111 + 160, 108, 0},                                                          // entry 9 of 7
      {111, 108, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(p.palette->GetToolOfPosition(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(ToolPalette, ANarrowPaletteKeepsOneColumn) {
  // These widths lie on both sides of 110 and 190, where a first and a second whole column fit,
  // and include 0, where none does.
  for (int width : {0, 40, 109, 110, 189, 190}) {
    LonePalette p(width, 3);
    EXPECT_EQ(p.palette->Columns(), width < 190 ? 1 : 2) << width;
    EXPECT_GT(p.palette->ContentHeight(), 0) << width;
    // The first cell of the second row: entry 2 with one column, entry 3 with two.
    EXPECT_EQ(p.palette->GetToolOfPosition(40, 26 + 82), width < 190 ? 2 : 3) << width;
    p.palette->grab();  // paints without dividing by zero
  }
}

// The 21 entries take 5 rows at 5 a row, so the clips start at 25 + 5 × 82 + 25 = 460.
TEST(ToolPalette, ItemModeAddsTheClipsSectionBelowTheEntries) {
  LonePalette p(430, 21, true);
  ASSERT_TRUE(p.palette->ItemMode());
  EXPECT_EQ(p.palette->ClipsStartY(), 460);
  EXPECT_EQ(p.palette->ContentHeight(), 425 + 25 + 25);  // header and the "no clips" line
  // The palette keeps a pointer to this list, so added clips count in its height without another
  // SetClips. Twelve clips at 5 a row make 3 rows.
  for (int i = 0; i < 12; ++i) p.clips.Add(std::make_unique<claClip>(claClip{QStringLiteral("c%1").arg(i), {}, {}}));
  EXPECT_EQ(p.palette->ContentHeight(), 425 + 25 + 3 * 82);
  p.palette->Invalidate();
  ASSERT_TRUE(p.palette->Bar() == nullptr);
  // Clip 1 sits at the clips' first row; a page's palette has no clips.
  EXPECT_EQ(p.palette->GetClipOfPosition(55, 460 + 20), 1);
  EXPECT_EQ(p.palette->GetClipOfPosition(55, 460 - 5), 0);
  // One row down and one column along from clip 1: 5 + 2 = 7.
  EXPECT_EQ(p.palette->GetClipOfPosition(135, 460 + 82 + 20), 7);
  // Holds a clip, so the 0 below comes from the page mode and not from an empty list.
  LonePalette page(430, 5);
  page.clips.Add(std::make_unique<claClip>(claClip{QStringLiteral("c"), {}, {}}));
  EXPECT_EQ(page.palette->GetClipOfPosition(55, page.palette->ClipsStartY() + 20), 0);
  EXPECT_FALSE(page.palette->ItemMode());
}

// PaintedCells only ever grows here, so each step compares it with the count before. The events
// have to be processed each time, since a repaint asked for by a move is carried out later.
TEST(ToolPalette, AMouseMoveRepaintsOnlyTheCellsWhoseHoverChanged) {
  LonePalette p(430, 21, true);
  p.host.show();
  QApplication::processEvents();  // the first paint of the shown palette is whole
  const qint64 full = p.palette->PaintedCells();
  SendMouse(p.palette, QEvent::MouseMove, CellCentre(*p.palette, 7), Qt::NoButton);
  QApplication::processEvents();
  const qint64 first = p.palette->PaintedCells();
  EXPECT_LE(first - full, 3);  // the new hovered cell and the neighbours under its caption
  SendMouse(p.palette, QEvent::MouseMove, CellCentre(*p.palette, 7) + QPoint(3, 3), Qt::NoButton);
  QApplication::processEvents();
  EXPECT_EQ(p.palette->PaintedCells(), first);  // the same cell: nothing to paint
  EXPECT_EQ(p.palette->cursor().shape(), Qt::OpenHandCursor);
  // Left of the first column, so over no cell.
  SendMouse(p.palette, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
  EXPECT_EQ(p.palette->cursor().shape(), Qt::ArrowCursor);
}

// The list has 2000 rows of clips, yet the limit is the 21 entries plus 4 rows of 5, or 41 cells:
// the cost of a paint must not grow with the number of clips.
TEST(ToolPalette, ThePaintDrawsOnlyTheVisibleClipRows) {
  LonePalette p(430, 21, true);
  for (int i = 0; i < 10000; ++i) p.clips.Add(std::make_unique<claClip>(claClip{QStringLiteral("c%1").arg(i), {}, {}}));
  const qint64 before = p.palette->PaintedCells();
  p.palette->grab();
  EXPECT_LE(p.palette->PaintedCells() - before, 21 + 5 * 4);
}

TEST(ToolPalette, WhileClipsLoadThePalettesRepaintEachIntervalAndOnceMoreWhenTheLoaderFinished) {
  // Only the default interval is read; the run below uses 10 ms so that the test does not wait for
  // it.
  EXPECT_EQ(claClipsLoaderRefreshTimer().interval(), 3000);
  // A fake loader that finishes at the third repaint.
  int refreshes = 0;
  claClipsLoaderRefreshTimer refresh(nullptr, 10);
  refresh.Refresh = [&] {
    ++refreshes;
    // Called from inside the third repaint. The timer may not stop there: clips loaded since the
    // last paint need one more, which makes 4.
    if (refreshes == 3) refresh.LoaderFinished();
  };
  EXPECT_TRUE(refresh.isActive());
  EXPECT_EQ(refreshes, 0) << "the first repaint comes with the first tick";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !refresh.isActive(); }, claScaled(kEventTurn)));
  EXPECT_EQ(refreshes, 4) << "three while loading, one after";
  // A stopped timer ticks no more; only a tick already queued could still arrive, and the queue
  // is emptied here.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(refreshes, 4) << "the timer stopped";

  // The program's repaint pass repaints every palette.
  LonePalette p(430, 21, true);
  p.host.show();
  QApplication::processEvents();
  const qint64 before = p.palette->PaintedCells();
  // The loader is reported finished before any tick, so this covers a load that ends early: a last
  // repaint is still owed before the timer stops.
  claClipsLoaderRefreshTimer done;
  done.Refresh = &claToolPalette::UpdateAll;
  done.LoaderFinished();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isActive(); }, claScaled(kEventTurn)));
  QApplication::processEvents();
  EXPECT_GT(p.palette->PaintedCells(), before);
}

TEST(ToolPalette, TheDragRectangleIsCentredOnThePointerAndEveryDragGetsANewKey) {
  claTools tools;
  tools.AddTool(std::make_unique<NamedTool>(QStringLiteral("a")));
  claTool& tool = *tools.Tool(1);
  tool.Width = 25;
  tool.Height = 25;
  claToolDrag first = tool.PrepareDrag(QPoint(10, 10));
  // The rectangle is relative to the pointer's position in the palette: half of 25 is 12.5, and 10
  // - 12.5 = -2.5 becomes -2, where rounding down would give -3.
  EXPECT_EQ(first.rect, QRect(-2, -2, 25, 25));  // 10 − 12.5 cut toward zero
  claToolDrag second = tool.PrepareDrag(QPoint(10, 10));
  ASSERT_TRUE(first.data && second.data);
  EXPECT_NE(first.key, second.key);
  EXPECT_TRUE(first.key.startsWith(QStringLiteral("SolvantoDragItem")));
  EXPECT_TRUE(first.picture.isNull());  // an area entry without a picture of its own
  // Empties the host's store, which is shared with the tests that expect a count of 0.
  Host().DragItem().DragEnded();

  // No object: no drag and nothing parked.
  NamedTool nothing(QStringLiteral("n"), true);
  // Compared with the count before and not with 0, so the check is about this call alone.
  const qsizetype parked = Host().DragItem().Count();
  EXPECT_EQ(nothing.PrepareDrag(QPoint(0, 0)).data, nullptr);
  EXPECT_EQ(Host().DragItem().Count(), parked);
}

// The foreign data carries a key that is still parked here, so only the differing instance mark
// can keep it from being found.
TEST(ToolPalette, KeysFromAnotherProgramRunAreNotLookedUp) {
  NamedTool tool(QStringLiteral("a"));
  claToolDrag drag = tool.PrepareDrag(QPoint());
  ASSERT_EQ(claDragItemStore::Keys(*drag.data), QStringList{drag.key});
  QMimeData foreign;
  foreign.setData(claDragItemStore::MimeType(), drag.key.toUtf8());
  foreign.setData(QStringLiteral("application/x-solvanto-instance"), QByteArrayLiteral("0123456789abcdef"));
  EXPECT_TRUE(claDragItemStore::Keys(foreign).isEmpty());
  Host().DragItem().DragEnded();
}

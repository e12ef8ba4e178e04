// The gallery's model (list storage, settings, copies, media use, search text), its grid metrics,
// thumbnail renderer and hit test, in-place editing with its one undo step, the Edit commands and
// the clipboard, and the picture import job.
#include "GalleryFixture.h"
#include "JobTestSupport.h"
#include "RecordingCanvasView.h"

#include "claBinaryStream.h"
#include "claCanvasView.h"
#include "claClipboard.h"
#include "claContextMenu.h"
#include "claDragItemStore.h"
#include "claGalleryAddFilesThread.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claMediaDialogs.h"
#include "claMediaImportDialog.h"
#include "claPropertySections.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"
#include "claUserInterface.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <set>

using namespace gallery_fixture;

namespace {
// Lets a list of ids stand inside an EXPECT macro. The preprocessor would split a bare braced list
// at its commas, but not one inside a call's parentheses.
std::vector<qint64> Ids(std::initializer_list<qint64> ids) { return ids; }

// Draws a gallery once at (0, 0) of a canvas as the area does, so the hit test knows the boxes.
void Place(claItemGallery& g) {
  QImage canvas(1200, 1200, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  QPainter p(&canvas);
  claGraphics graphics(p, 1.0);
  // With an offset of 0 the drawing position equals the gallery's own position in the page, so a
  // gallery at (100, 50) is hit at those coordinates. The tests also call this after an Undo,
  // because drawing is what brings the list in line with the store again.
  g.Draw(graphics, 0, 0, false);
}
}  // namespace

TEST(GalleryModel, NewGalleryHasTheDefaultsAndAnEmptyList) {
  picture_fixture::LoadEnglish();
  GalleryProject f;
  claItemGallery* g = f.AddGallery({});
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Type(), QStringLiteral("Gallery"));
  EXPECT_EQ(g->Count(), 0);
  // The list counts from 1. Slot 0 holds a 0 that is no picture, so an empty gallery has a vector
  // of size 1 and a Count of 0.
  ASSERT_EQ(g->SourceId.size(), 1u);
  EXPECT_EQ(g->SourceId[0], 0);
  const claDynamicVariables& d = g->Dyn();
  EXPECT_EQ(d.GetString(u"GalleryTitle"), Multilingual::GetString(QStringLiteral("GalleryDefaultTitle")));
  // Without this the comparison above would also pass if the text were missing on both sides.
  EXPECT_FALSE(d.GetString(u"GalleryTitle").isEmpty());
  EXPECT_EQ(d.GetInt(u"IconWidth"), 120);
  EXPECT_EQ(d.GetInt(u"ShowType"), 1);
  EXPECT_EQ(d.GetInt(u"ShowBackgroundOpacity"), 80);
  EXPECT_EQ(d.GetInt(u"IconLimit"), 5);
  EXPECT_TRUE(d.GetBool(u"ShowColorEnabled"));
  EXPECT_TRUE(g->CallIsEditable());
}

TEST(GalleryModel, ListIsStoredAsBlankSeparatedIdsAndReadBack) {
  struct Case {
    const char* name;
    QString stored;
    std::vector<qint64> list;
  };
  // In the last case "x" becomes 0 but keeps its place, so the entries behind it do not move up.
  // 5.9 loses its fraction, and -2 is kept as it stands.
  const Case cases[] = {
      {"three", QStringLiteral("12 7 30"), {12, 7, 30}},
      {"empty", QString(), {}},
      {"junk field reads 0", QStringLiteral("4 x 5.9 -2"), {4, 0, 5, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleryProject f;
    claItemGallery* g = f.AddGallery({});
    // Written past the gallery's own list. The buffer clear after it drops the list in memory, so
    // the next access has to read the store again.
    g->Dyn().Assign(u"SourceMedia", c.stored);
    g->CallClearBuffer();
    EXPECT_EQ(List(*g), c.list);
    EXPECT_EQ(g->SourceId[0], 0);
  }
  GalleryProject f;
  claItemGallery* g = f.AddGallery({12, 7, 30});
  // The opposite direction: a save writes the list without the 0 of slot 0. The ids belong to no
  // picture here, which storing and reading do not mind.
  g->CallSave(false);
  EXPECT_EQ(g->Dyn().GetString(u"SourceMedia"), QStringLiteral("12 7 30"));
  g->CallClearBuffer();
  EXPECT_EQ(List(*g), Ids({12, 7, 30}));
}

TEST(GalleryModel, SettingsAreClampedOnReadAndNeverWrittenBack) {
  GalleryProject f;
  claItemGallery* g = f.AddGallery({});
  claDynamicVariables& d = g->Dyn();
  d.Assign(u"IconWidth", qint64(0));
  d.Assign(u"IconHeight", qint64(-5));
  d.Assign(u"MarginVertical", qint64(-10));
  d.Assign(u"MarginHorizontal", qint64(-3));
  d.Assign(u"ShowBackgroundOpacity", qint64(250));
  d.Assign(u"ShowType", qint64(9));
  d.Assign(u"SlideShowAreaHeight", qint64(-1));
  // Read returns limited copies: sizes are at least 1, margins at least 0, opacity at most 100 and
  // the presentation at most 3.
  const claItemGallery::Settings s = g->Read();
  EXPECT_EQ(s.iconWidth, 1);
  EXPECT_EQ(s.iconHeight, 1);
  EXPECT_EQ(s.marginVertical, 0);
  EXPECT_EQ(s.marginHorizontal, 0);
  EXPECT_EQ(s.showBackgroundOpacity, 100);
  EXPECT_EQ(s.showType, 3);
  EXPECT_EQ(s.slideShowAreaHeight, 1);
  // A draw with these settings divides by nothing and leaves the store as it was.
  Place(*g);
  // The list is empty, so no point can belong to a picture.
  EXPECT_EQ(g->GetIndexFromMousePosition(5, 5, false, false), 0);
  // The raw values are still in the store after reading, drawing and hit testing.
  EXPECT_EQ(d.GetInt(u"IconWidth"), 0);
  EXPECT_EQ(d.GetInt(u"ShowBackgroundOpacity"), 250);
}

TEST(GalleryModel, HitTestBeforeAnyDrawingDividesByNothing) {
  GalleryProject f;
  const qint64 a = f.Photo(40, 30, QStringLiteral("a.jpg"));
  claItemGallery* g = f.AddGallery({a});
  g->Dyn().Assign(u"MarginVertical", qint64(0));
  g->Dyn().Assign(u"MarginHorizontal", qint64(0));
  // A width of 0 shows that nothing has been drawn yet, the state in which the hit test has to
  // take the box from the settings.
  EXPECT_EQ(g->IconDrawWidth, 0);
  // The settings give the box until the first drawing; a content box of no width is one column.
  EXPECT_EQ(g->GetIndexFromMousePosition(10, 10, true, false), 1);
  g->DrawContentWidth = 0;
  EXPECT_EQ(g->GetIndexFromMousePosition(10, 10, false, false), 1);
  g->Dyn().Assign(u"IconWidth", qint64(0));
  // The stored 0 is read as 1, so the single column is one pixel wide and the point at 10 lies
  // beside it.
  EXPECT_EQ(g->GetIndexFromMousePosition(10, 10, false, false), 0);
}

TEST(GalleryModel, DuplicateIntoAnotherProjectMapsEveryPicture) {
  GalleryProject source, target;
  const qint64 a = source.Photo(20, 10, QStringLiteral("a.jpg"));
  const qint64 b = source.Photo(30, 10, QStringLiteral("b.jpg"));
  // With a picture already in the target, a source key that is copied unchanged could name the
  // wrong picture there.
  target.Photo(10, 10, QStringLiteral("other.jpg"));
  // 999 stands for a picture that the source library does not hold. The copy must keep an entry
  // for it, so that the count and the positions stay the same.
  claItemGallery* g = source.AddGallery({a, b, 999});
  g->Dyn().Assign(u"ShowAlignmentEnabled", false);
  auto copy = g->CallDuplicate(&target.project, &source.project.Media(), &target.project.Media(), 0);
  auto* c = dynamic_cast<claItemGallery*>(copy.get());
  // `c` is borrowed from `copy`, which has to stay alive until the end of the test.
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Count(), 3);
  // The two libraries number their entries independently, so the media behind the keys is compared
  // and not the keys.
  for (int i = 1; i <= 2; ++i)
    EXPECT_EQ(target.project.Media().GetMedia(c->SourceId[size_t(i)]), source.project.Media().GetMedia(g->SourceId[size_t(i)]));
  EXPECT_EQ(c->SourceId[3], 0) << "an id the source library does not hold becomes 0";
  // This setting is not carried over: it was switched off in the source and is on in the copy.
  EXPECT_TRUE(c->Dyn().GetBool(u"ShowAlignmentEnabled"));
  // The stored form names the target library's keys: a buffer clear keeps the mapped list.
  const std::vector<qint64> mapped = List(*c);
  c->CallClearBuffer();
  EXPECT_EQ(List(*c), mapped);
}

TEST(GalleryModel, UseMediaCountsEveryEntryAndSearchTextJoinsComments) {
  GalleryProject f;
  const qint64 a = f.Photo(20, 10, QStringLiteral("a.jpg"), QStringLiteral("Sea"));
  const qint64 b = f.Photo(30, 10, QStringLiteral("b.jpg"), QStringLiteral("Sky"));
  claItemGallery* g = f.AddGallery({a, b, a});
  claUsedMedia used;
  g->CallUseMedia(&used);
  // Uses are counted per entry and not per picture. The same key listed twice gives 2, and its
  // comment appears twice in the search text as well.
  EXPECT_EQ(used.GetCounter(a), 2);
  EXPECT_EQ(used.GetCounter(b), 1);
  EXPECT_EQ(g->CallGetSearchIndexContent(), QStringLiteral("Sea Sky Sea"));
}

TEST(GalleryGrid, MinimumSizeFollowsColumnsRowsAndTheSlideShowBand) {
  struct Case {
    const char* name;
    qint64 width, showType, pictures;
    bool limit;
    qint64 iconLimit;
    qint64 minWidth, minHeight;
  };
  // A box is 120 and the gap 10. A width of 400 holds three columns (3 * 120 + 2 * 10 = 380), so
  // seven pictures need three rows: 380 high. The slide show puts its band of 250 and a gap above
  // them: 250 + 10 + 380 = 640. With a limit of 0 just the band remains. A width of 50 still gives
  // one column, so three pictures take three rows, again 380.
  const Case cases[] = {
      {"seven in three columns", 400, 1, 7, false, 5, 120, 380},
      {"slide show band", 400, 3, 7, false, 5, 120, 640},
      {"empty keeps a place", 400, 1, 0, false, 5, 120, 120},
      {"limit 0 in a slide show", 400, 3, 4, true, 0, 120, 250},
      {"narrower than one box", 50, 1, 3, false, 5, 120, 380},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleryProject f;
    std::vector<qint64> ids;
    const qint64 a = f.Photo(40, 30, QStringLiteral("a.jpg"));
    // The grid depends on the number of entries, so one picture listed several times is enough.
    for (qint64 i = 0; i < c.pictures; ++i) ids.push_back(a);
    claItemGallery* g = f.AddGallery(ids, 0, 0, c.width, 100);
    g->Dyn().Assign(u"ShowType", c.showType);
    g->Dyn().Assign(u"HasIconLimit", c.limit);
    g->Dyn().Assign(u"IconLimit", c.iconLimit);
    g->CallCalculateMinMax();
    EXPECT_EQ(g->MinWidth, c.minWidth);
    EXPECT_EQ(g->MinHeight, c.minHeight);
  }
}

TEST(GalleryGrid, DrawIconFitsCutsAndStretches) {
  struct Case {
    const char* name;
    int sw, sh;
    qint64 mode;
    bool retina;
    QString type;
    int w, h;
  };
  // The box is 120 x 120. Fitting cuts fractions off: 123 x 457 gives 123 * 120 / 457 = 32.3, so
  // 32 wide. A picture smaller than the box keeps its size. The SVG of 200 x 100 is taken at half
  // size, 100 x 50, which already fits, while the JPEG of the same size is fitted to 120 x 60.
  // Cutting and stretching both fill the whole box.
  const Case cases[] = {
      {"fit wide", 400, 300, 0, false, QStringLiteral("jpg"), 120, 90},
      {"fit tall", 300, 400, 0, false, QStringLiteral("jpg"), 90, 120},
      {"fit two truncations", 123, 457, 0, false, QStringLiteral("jpg"), 32, 120},
      {"fit never enlarges", 50, 40, 0, false, QStringLiteral("jpg"), 50, 40},
      {"cut", 400, 300, 1, false, QStringLiteral("jpg"), 120, 120},
      {"stretch", 30, 400, 2, false, QStringLiteral("png"), 120, 120},
      {"svg halved", 200, 100, 0, false, QStringLiteral("svg"), 100, 50},
      {"retina keeps pixels", 200, 100, 0, true, QStringLiteral("jpg"), 120, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage out = claItemGallery::DrawIcon(Quarters(c.sw, c.sh), c.type, 0, 0, 120, 120, c.mode, nullptr, c.retina);
    EXPECT_EQ(out.width(), c.w);
    EXPECT_EQ(out.height(), c.h);
  }
  // Cut to fill takes the middle: a wide picture's left and right quarters go.
  const QImage cut = claItemGallery::DrawIcon(Quarters(400, 100), QStringLiteral("jpg"), 0, 0, 100, 100, 1, nullptr, false);
  EXPECT_GT(QColor(cut.pixel(10, 10)).red(), 200);
  EXPECT_GT(QColor(cut.pixel(90, 10)).green(), 200);
  // A picture that did not load gives a null image, which a caller can test for.
  EXPECT_TRUE(claItemGallery::DrawIcon(QImage(), QStringLiteral("jpg"), 0, 0, 10, 10, 0, nullptr, false).isNull());
}

TEST(GalleryGrid, HitTestFindsBoxesGapsAndCloseWidgets) {
  GalleryProject f;
  const qint64 a = f.Photo(40, 30, QStringLiteral("a.jpg"));
  claItemGallery* g = f.AddGallery({a, a, a, a, a, a, a}, 100, 50, 400, 400);
  Place(*g);
  // The cases below use absolute canvas points, so they mean nothing unless the drawing put the
  // content at 100 with a width of 400.
  ASSERT_EQ(g->DrawContentX, 100);
  ASSERT_EQ(g->DrawContentWidth, 400);
  struct Case {
    qint64 x, y;
    bool boxesOnly;
    qint64 index;
  };
  // Columns start at 100, 230 and 360. The outer left edge itself misses, so 100 gives 0 and 101
  // gives 1. The gap after a box counts as part of that box (225 gives 1) unless `boxesOnly` is
  // set. 490 is past the gap of the third column. 190 is 140 below the top and thus in the second
  // row, which begins with picture 4. 40 is above the gallery.
  const Case cases[] = {{100, 60, false, 0}, {101, 60, false, 1}, {220, 60, false, 1}, {225, 60, false, 1},
                        {225, 60, true, 0},  {230, 60, false, 2}, {489, 60, false, 3}, {489, 60, true, 0},
                        {490, 60, false, 0}, {101, 190, false, 4}, {101, 40, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString(QString::number(c.x) + u',' + QString::number(c.y)).toStdString());
    EXPECT_EQ(g->GetIndexFromMousePosition(c.x, c.y, c.boxesOnly, false), c.index);
  }
  // The close widget of a 32 x 32 picture: box-relative 101..117 across, 3..19 down.
  EXPECT_EQ(g->GetIndexFromMousePosition(100 + 101, 50 + 3, false, true), 1);
  EXPECT_EQ(g->GetIndexFromMousePosition(100 + 117, 50 + 19, false, true), 1);
  // Two pixels left of the widget; the next check is six pixels below it. Both points are inside
  // box 1 but must not count as its close widget.
  EXPECT_EQ(g->GetIndexFromMousePosition(100 + 99, 50 + 3, false, true), 0);
  EXPECT_EQ(g->GetIndexFromMousePosition(100 + 110, 50 + 25, false, true), 0);
}

namespace {
// A canvas that records what the gallery asks of it.
class Canvas : public RecordingCanvasView {
 public:
  void SetCursorShape(Qt::CursorShape shape) override { cursor = shape; }
  // Counts the calls, so that a test can also demand that there was none.
  void CallSetSaveChanges() override { ++saveChanges; }
  int saveChanges = 0;
  Qt::CursorShape cursor = Qt::ArrowCursor;
};

// A project with a recording canvas and a gallery of four pictures that is already drawn. It is
// not in editing mode yet: tests call CallEditActivate themselves, because some of them need the
// gallery outside a session.
struct Editing {
  GalleryProject f;
  Canvas canvas;
  qint64 a = 0, b = 0, c = 0, d = 0;
  claItemGallery* g = nullptr;
  Editing() {
    // Set before the pictures and the gallery are made, so that whatever they ask of the canvas is
    // recorded from the start.
    f.project.Editor = &canvas;
    // The widths from 40 to 43 make four different files, so that each of the four entries has
    // content of its own.
    a = f.Photo(40, 30, QStringLiteral("a.jpg"));
    b = f.Photo(41, 30, QStringLiteral("b.jpg"));
    c = f.Photo(42, 30, QStringLiteral("c.jpg"));
    d = f.Photo(43, 30, QStringLiteral("d.jpg"));
    // 600 is wide enough for all four boxes in one row (4 * 120 + 3 * 10 = 510), which Box relies
    // on.
    g = f.AddGallery({a, b, c, d}, 0, 0, 600, 400);
    // The hit test and Box both use the position that the last drawing stored.
    Place(*g);
  }
  // Members are destroyed in reverse order, the canvas before the project. The pointer is cleared
  // first, so that the project does not hold a destroyed canvas while it is taken down.
  ~Editing() { f.project.Editor = nullptr; }
  // The canvas point in the middle of box `index` (1-based) of the first row.
  QPoint Box(qint64 index) const { return QPoint(int(g->DrawContentX + (index - 1) * 130 + 60), int(g->DrawContentY + 60)); }
};
}  // namespace

TEST(GalleryEditing, EverySessionIsOneUndoStepAndReleasesTheLock) {
  // Each way out of editing: a click elsewhere, Escape, and the close path of the window.
  for (const char* way : {"click elsewhere", "escape", "closing"}) {
    SCOPED_TRACE(way);
    Editing e;
    claUndoManager& undo = *e.f.project.UndoManager();
    const QString before = e.g->Dyn().GetString(u"SourceMedia");
    ASSERT_TRUE(e.g->CallEditActivate(5, 5));
    EXPECT_TRUE(undo.UndoLock());
    // Two changes: remove c by its close widget, then duplicate a through the contextual menu.
    const QPoint close(int(e.g->DrawContentX + 2 * 130 + 110), int(e.g->DrawContentY + 8));
    // The point is 110 across and 8 down in the third box, inside the close widget's 101..117 by
    // 3..19. The list is then a, b, d.
    EXPECT_FALSE(e.g->CallMouseDown(close.x(), close.y()));
    claContextMenu menu;
    // Building the menu does more than fill it: the point given here decides which picture the
    // menu commands work on, since the commands themselves take no argument.
    e.g->CallConstructContexualMenu(&menu, e.Box(1).x(), e.Box(1).y());
    e.g->CallMenuEditDuplicate();
    // The duplicate stands next to its original, not at the end.
    EXPECT_EQ(List(*e.g), Ids({e.a, e.a, e.b, e.d}));
    EXPECT_EQ(e.g->Dyn().GetString(u"SourceMedia"), before) << "the store keeps the start while editing";
    if (std::string(way) == "escape") {
      e.g->CallKeyDown(QString(QChar(27)));
    } else if (std::string(way) == "closing") {
      e.g->CallEditDeactivate(0, 0);
    } else {
      // True means that editing goes on. The session ends with the second call, whose point lies
      // outside the gallery.
      EXPECT_TRUE(e.g->CallEditDeactivate(e.Box(2).x(), e.Box(2).y())) << "a click on a picture keeps editing";
      e.g->CallEditDeactivate(2000, 2000);
    }
    EXPECT_FALSE(undo.UndoLock());
    EXPECT_FALSE(e.g->claEditorPart::Edit);
    // %1 appears twice and one arg() call fills both places, which gives a, a, b, d.
    EXPECT_EQ(e.g->Dyn().GetString(u"SourceMedia"),
              QStringLiteral("%1 %1 %2 %3").arg(e.a).arg(e.b).arg(e.d));
    undo.Undo();
    // One Undo takes back the removal and the duplicate together, although they were two separate
    // actions.
    EXPECT_EQ(e.g->Dyn().GetString(u"SourceMedia"), before);
    // The canvas's next drawing shows the list the Undo brought back.
    Place(*e.g);
    EXPECT_EQ(List(*e.g), Ids({e.a, e.b, e.c, e.d}));
    undo.Redo();
    Place(*e.g);
    EXPECT_EQ(List(*e.g), Ids({e.a, e.a, e.b, e.d}));
    EXPECT_EQ(e.canvas.cursor, Qt::ArrowCursor);
  }
}

TEST(GalleryEditing, SessionWithoutChangesLeavesNoStep) {
  Editing e;
  claUndoManager& undo = *e.f.project.UndoManager();
  const QString menuBefore = undo.GetUndoMenuTitle();
  e.g->CallEditActivate(5, 5);
  e.g->CallEditDeactivate(2000, 2000);
  EXPECT_FALSE(undo.UndoLock());
  // The menu title stands for the newest step, so an unchanged title shows that the session added
  // none.
  EXPECT_EQ(undo.GetUndoMenuTitle(), menuBefore);
  EXPECT_EQ(e.canvas.saveChanges, 0);
}

TEST(GalleryEditing, OwnDragReordersTheList) {
  struct Case {
    const char* name;
    qint64 from, space;
    std::vector<int> order;  // as indices into a, b, c, d
  };
  // `from` and `space` count from 1, and `space` refers to the list before the dragged picture is
  // taken out. From 2 to 4 puts b before d: a, c, b, d. 5 is the place after the last of four
  // pictures. Dropping a picture on its own place changes nothing and must not mark the gallery as
  // edited.
  const Case cases[] = {{"b before d", 2, 4, {0, 2, 1, 3}},
                        {"d before a", 4, 1, {3, 0, 1, 2}},
                        {"b at the end", 2, 5, {0, 2, 3, 1}},
                        {"own place", 2, 2, {0, 1, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editing e;
    const qint64 ids[] = {e.a, e.b, e.c, e.d};
    e.g->CallEditActivate(5, 5);
    claDragItemStore& store = Host().DragItem();
    // The drag carries the picture's position as text in the shared store. LastDragItemId is how
    // the gallery recognises the drag as its own and moves the entry instead of importing a
    // picture.
    e.g->LastDragItemId = store.AddItem(QString::number(c.from));
    QMimeData drag;
    claDragItemStore::AddKey(drag, e.g->LastDragItemId);
    // False means accepted, here and in the other drag tests; a refused drag returns true.
    EXPECT_FALSE(e.g->CallDragEnter(&drag, 0));
    EXPECT_EQ(e.g->DragDontDraw, c.from);
    // Set directly in place of a mouse move, so that the test picks the gap without working out a
    // point for it.
    e.g->DragSpace = c.space;
    e.g->CallDropObject(&drag, 0);
    store.DragEnded();
    std::vector<qint64> expected;
    for (int i : c.order) expected.push_back(ids[i]);
    EXPECT_EQ(List(*e.g), expected);
    EXPECT_EQ(e.g->DragSpace, 0);
    EXPECT_EQ(e.g->DragDontDraw, 0);
    EXPECT_EQ(e.g->ActionItemEdited, std::string(c.name) != "own place");
  }
}

TEST(GalleryEditing, DragOfTextAloneIsRefused) {
  Editing e;
  e.g->CallEditActivate(5, 5);
  QMimeData text;
  text.setText(QStringLiteral("words"));
  EXPECT_TRUE(e.g->CallDragEnter(&text, 0));
  EXPECT_TRUE(e.g->CallDragOver(e.Box(1).x(), e.Box(1).y(), &text, 0));
  QMimeData picture;
  picture.setImageData(Quarters(10, 10));
  EXPECT_FALSE(e.g->CallDragEnter(&picture, 0));
  // The point is far outside the grid, but the drag is still accepted. Four pictures make the
  // appending position 4 + 1 = 5.
  EXPECT_FALSE(e.g->CallDragOver(2000, 2000, &picture, 0));
  EXPECT_EQ(e.g->DragSpace, 5) << "beside the boxes a drop appends";
}

TEST(GalleryEditing, ClearCutCopyPasteAcrossProjects) {
  Editing e;
  e.g->CallEditActivate(5, 5);
  claContextMenu menu;
  // Opening the menu over box 2 makes b the picture that the copy takes.
  e.g->CallConstructContexualMenu(&menu, e.Box(2).x(), e.Box(2).y());
  ASSERT_FALSE(menu.IsEmpty());
  EXPECT_TRUE(e.canvas.enabled.contains(QStringLiteral("EditCopy")));
  e.g->CallMenuEditCopy();
  EXPECT_EQ(e.canvas.saveChanges, 0) << "a copy changes nothing";
  EXPECT_TRUE(Host().ClipBoard().Contains(QStringLiteral("GalleryPicture")));
  // Forgets what the contextual menu enabled, so that the next check sees the commands of the Edit
  // menu alone.
  e.canvas.enabled.clear();
  e.g->CallEnableMenuItems();
  EXPECT_EQ(e.canvas.enabled, QStringList{QStringLiteral("EditPaste")});

  // Into a gallery of another project, from the Edit menu: appended as a new entry of that library.
  Editing other;
  // Both projects are alive at once and share the clipboard of the host, which is how the picture
  // gets from one to the other.
  other.g->CallEditActivate(5, 5);
  const qint64 before = other.f.project.Media().Count();
  other.g->CallMenuEditPaste();
  ASSERT_EQ(other.g->Count(), 5);
  const qint64 pasted = other.g->SourceId[5];
  EXPECT_EQ(other.f.project.Media().GetMedia(pasted), e.f.project.Media().GetMedia(e.b));
  // The second project was filled with the same four pictures, so the library may already hold
  // these bytes. The count is therefore allowed to stay as it was.
  EXPECT_GE(other.f.project.Media().Count(), before);

  // A gap between two boxes offers no gallery entries.
  claContextMenu gap;
  // 125 lies in the gap between 120 and 130. The menu needs a point on a box itself, unlike the
  // looser hit test that assigns a gap to the box before it.
  e.g->CallConstructContexualMenu(&gap, int(e.g->DrawContentX + 125), e.Box(1).y());
  EXPECT_TRUE(gap.IsEmpty());

  // Cut on the first of two entries of the same picture removes the last one.
  e.g->SourceId = {0, e.a, e.b, e.a};
  claContextMenu cut;
  e.g->CallConstructContexualMenu(&cut, e.Box(1).x(), e.Box(1).y());
  e.g->CallMenuEditCut();
  EXPECT_EQ(List(*e.g), Ids({e.a, e.b}));
  EXPECT_GT(e.canvas.saveChanges, 0);
}

namespace {
// The import dialog answered without a window: OK for all, or the stop button at file `stopAt`.
class ImportAnswers : public claMediaDialogs {
 public:
  // `asked` counts dialogs and not files. With `forAll` one answer covers the whole run; without
  // it each file asks, and `stopAt` then equals the number of the file. A `stopAt` of 0 does not
  // stop.
  claMediaImportDialog::Button RunImport(claMediaImportDialog& dialog) override {
    ++asked;
    if (stopAt > 0 && asked == stopAt) return claMediaImportDialog::Button::Stop;
    dialog.ForAll = forAll;
    return claMediaImportDialog::Button::OK;
  }
  bool RunMediaList(claMediaListEditor&) override { return false; }
  bool RunComment(QString&) override { return false; }
  int asked = 0;
  int stopAt = 0;
  bool forAll = true;
};

QStringList MakePhotos(const QString& folder, int count) {
  QStringList files;
  for (int i = 0; i < count; ++i) {
    // Three digits with leading zeros make the order by name equal the order by number, which the
    // tests of the insertion order rely on.
    const QString file = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    // The width grows with each file, so that no two files have the same content.
    out.write(Encode(Quarters(60 + i, 40), "jpeg"));
    files << file;
  }
  return files;
}

void RunJob(const std::shared_ptr<claGalleryAddFilesThread>& job) {
  job->Run();
  // An ASSERT leaves this function but not the test that called it. The wait has to let events run
  // on the main thread, as the test with the timer shows.
  ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }, 60000));
}
}  // namespace

TEST(GalleryImport, PicturesGoToTheFrontAndAStopLeavesNothingBehind) {
  auto answers = std::make_unique<ImportAnswers>();
  // Install takes the ownership. The plain pointer is kept to change the answers between the
  // blocks, and it may be used until the Install(nullptr) at the end.
  ImportAnswers* a = answers.get();
  claMediaDialogs::Install(std::move(answers));
  QTemporaryDir folder;
  MakePhotos(folder.path(), 5);
  // Creates an empty file that is no picture, so that PictureFiles has something to leave out.
  QFile(QDir(folder.path()).filePath(QStringLiteral("notes.pdf"))).open(QIODevice::WriteOnly);

  {
    SCOPED_TRACE("whole run");
    Editing e;
    const qint64 mediaBefore = e.f.project.Media().Count();
    auto job = std::make_shared<claGalleryAddFilesThread>(nullptr, e.g, QStringLiteral("Import"), 3);
    job->File = claGalleryAddFilesThread::PictureFiles(folder.path());
    ASSERT_EQ(job->File.size(), 5) << "only the picture files";
    RunJob(job);
    EXPECT_FALSE(job->Stopped());
    EXPECT_EQ(e.g->Count(), 9);
    EXPECT_EQ(e.g->SourceId[6], e.a) << "new pictures go in front, in file order";
    EXPECT_EQ(e.f.project.Media().GetName(e.g->SourceId[1]), QStringLiteral("photo000.jpg"));
    EXPECT_EQ(e.f.project.Media().Count(), mediaBefore + 5);
    // The progress counts from 0, so Maximum is the number of files minus 1 and is reached by the
    // last file.
    EXPECT_EQ(job->Progress.Value.load(), job->Progress.Maximum.load());
    EXPECT_EQ(a->asked, 1) << "apply-to-all imports the rest without the dialog";
    // Outside in-place editing the import is an undo step of its own.
    EXPECT_FALSE(e.g->ActionItemEdited);
    const QString imported = e.g->Dyn().GetString(u"SourceMedia");
    // The new list is already in the store, without a save or an end of editing, because no
    // session is open here.
    EXPECT_TRUE(imported.startsWith(QString::number(e.g->SourceId[1]) + u' '));
    e.f.project.UndoManager()->Undo();
    Place(*e.g);
    EXPECT_EQ(List(*e.g), Ids({e.a, e.b, e.c, e.d}));
  }
  {
    SCOPED_TRACE("stop at the third file");
    a->asked = 0;
    a->stopAt = 3;
    // Each file has to ask, or the dialog would not appear a third time. When the stop comes, two
    // files have already been imported, and they are what the run must take back.
    a->forAll = false;
    Editing e;
    // The keys are compared and not their number, so that one entry exchanged for another would
    // also be noticed.
    const QList<qint64> keysBefore = e.f.project.Media().Keys();
    auto job = std::make_shared<claGalleryAddFilesThread>(nullptr, e.g, QStringLiteral("Import"), 1);
    job->File = claGalleryAddFilesThread::PictureFiles(folder.path());
    RunJob(job);
    EXPECT_TRUE(job->Stopped());
    EXPECT_EQ(List(*e.g), Ids({e.a, e.b, e.c, e.d}));
    EXPECT_EQ(e.f.project.Media().Keys(), keysBefore) << "the run's entries are removed again";
    EXPECT_FALSE(e.g->ActionItemEdited);
    EXPECT_EQ(e.canvas.saveChanges, 0) << "nothing arrived, nothing is marked";
  }
  {
    SCOPED_TRACE("a damaged picture stops the run");
    a->asked = 0;
    a->stopAt = 0;
    a->forAll = false;
    QTemporaryDir damaged;
    MakePhotos(damaged.path(), 2);
    // The name has a picture's ending, so PictureFiles includes it and the failure comes at
    // import. `stopAt` is 0, so it is not the dialog that stops this run.
    QFile bad(QDir(damaged.path()).filePath(QStringLiteral("photo001b.jpg")));
    bad.open(QIODevice::WriteOnly);
    bad.write("not a jpeg at all");
    // Closing writes out the buffered bytes before the job opens the file.
    bad.close();
    Editing e;
    const QList<qint64> keysBefore = e.f.project.Media().Keys();
    auto job = std::make_shared<claGalleryAddFilesThread>(nullptr, e.g, QStringLiteral("Import"), 1);
    job->File = claGalleryAddFilesThread::PictureFiles(damaged.path());
    RunJob(job);
    EXPECT_TRUE(job->Stopped());
    EXPECT_EQ(e.g->Count(), 4);
    EXPECT_EQ(e.f.project.Media().Keys(), keysBefore);
  }
  {
    SCOPED_TRACE("an entry the library held before stays");
    a->asked = 0;
    // `forAll` is still false from the block before, so the second file asks as well and the stop
    // takes effect there.
    a->stopAt = 2;
    Editing e;
    QTemporaryDir same;
    const QStringList files = MakePhotos(same.path(), 2);
    // The library already holds the first file's bytes.
    QFile first(files[0]);
    first.open(QIODevice::ReadOnly);
    // Importing the first file meets bytes that the library already has. The clean-up after the
    // stop may remove what the run added, but not this older entry.
    const qint64 held = e.f.AddMedia(first.readAll(), QStringLiteral("photo000.jpg"));
    auto job = std::make_shared<claGalleryAddFilesThread>(nullptr, e.g, QStringLiteral("Import"), 1);
    job->File = files;
    RunJob(job);
    EXPECT_TRUE(job->Stopped());
    EXPECT_TRUE(e.f.project.Media().HasEntry(held));
  }
  // Later tests must not find these answers installed. `a` must not be used after this line.
  claMediaDialogs::Install(nullptr);
}

TEST(GalleryImport, EmptyFileListChangesNothing) {
  Editing e;
  auto job = std::make_shared<claGalleryAddFilesThread>(nullptr, e.g, QStringLiteral("Import"), 1);
  RunJob(job);
  // The number of files minus 1 for an empty list. No dialog is installed in this test, and none
  // is needed.
  EXPECT_EQ(job->Progress.Maximum.load(), -1);
  EXPECT_EQ(e.g->Count(), 4);
  EXPECT_FALSE(e.g->ActionItemEdited);
}

TEST(GalleryImport, AFolderOf200PhotosKeepsTheMainThreadResponsive) {
  auto answers = std::make_unique<ImportAnswers>();
  ImportAnswers* a = answers.get();
  claMediaDialogs::Install(std::move(answers));
  QTemporaryDir folder;
  for (int i = 0; i < 200; ++i) {
    QFile out(QDir(folder.path()).filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
    out.open(QIODevice::WriteOnly);
    // Large pictures make reading and decoding take long enough for several timer ticks to fall
    // into the run.
    out.write(Encode(Quarters(1600 + i, 1200), "jpeg"));
  }
  for (int stopAt : {0, 50}) {
    SCOPED_TRACE(stopAt);
    a->asked = 0;
    a->stopAt = stopAt;
    // The run that is stopped at 50 needs a dialog for each file; the full run gets by with a
    // single answer.
    a->forAll = stopAt == 0;
    Editing e;
    const QList<qint64> keysBefore = e.f.project.Media().Keys();
    auto job = std::make_shared<claGalleryAddFilesThread>(nullptr, e.g, QStringLiteral("Import"), 1);
    job->File = claGalleryAddFilesThread::PictureFiles(folder.path());
    // A timer of the main thread notes the progress it sees at each tick: ticks at several
    // values show that the window went on answering while the worker read and decoded. How long
    // the main thread may wait is GalleryImportBench's figure, not a test's.
    std::set<qint64> seen;
    QTimer tick;
    tick.setInterval(5);
    // The timer fires on the main thread while the worker counts the progress, which is why the
    // value is read with an atomic load.
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (job->Running()) seen.insert(job->Progress.Value.load());
    });
    tick.start();
    RunJob(job);
    tick.stop();
    EXPECT_GE(seen.size(), 2u) << "the main thread saw the import's progress at " << seen.size() << " value(s) only";
    if (stopAt == 0) {
      EXPECT_EQ(e.g->Count(), 204);
      EXPECT_EQ(a->asked, 1);
      EXPECT_EQ(job->Progress.Value.load(), 199);
      EXPECT_EQ(job->Progress.Maximum.load(), 199);
    } else {
      // 49 pictures had been imported when the fiftieth dialog stopped the run, and all of them
      // have to be gone again.
      EXPECT_EQ(a->asked, 50);
      EXPECT_EQ(e.g->Count(), 4);
      EXPECT_EQ(e.f.project.Media().Keys(), keysBefore) << "a stop at file 50 leaves nothing behind";
    }
  }
  claMediaDialogs::Install(nullptr);
}

namespace {
// The keys (or caption keys for rows without one) of a section's rows, "-" for a line and "part"
// for a part's own rows.
QStringList RowKeys(const claPropertyRows& rows) {
  QStringList out;
  // Lines and part rows are tested first, as they are reported by kind. The other rows use their
  // key, or the caption key where there is none.
  for (const claPropertyRow& r : rows.Rows()) {
    if (r.kind == claPropertyRow::Kind::Line) out << QStringLiteral("-");
    else if (r.kind == claPropertyRow::Kind::PartRows) out << QStringLiteral("part");
    else out << (r.key.isEmpty() ? r.captionKey : r.key);
  }
  return out;
}
}  // namespace

TEST(GalleryPanel, RowsFollowThePresentation) {
  struct Case {
    qint64 type;
    QStringList rows;
  };
  const QString p = QStringLiteral("part");
  // The title is offered for type 0 alone and the area height for type 3 alone. Type 2 has neither
  // icon limit nor speed, and type 3 has no overlay rows. The background opacity belongs to 1 and
  // 2, the description's background colour to 2 and 3.
  const Case cases[] = {
      {0, {"ShowType", "GalleryTitle", "IconLimit", "DiashowSpeed", "-", "ShowDescription", p,
           "GalleryPropertyPageOverlay", p}},
      {1, {"ShowType", "IconLimit", "DiashowSpeed", "-", "ShowDescription", p, "GalleryPropertyPageOverlay", p,
           "ShowBackgroundOpacity"}},
      {2, {"ShowType", "-", "ShowDescription", p, "ShowDescriptionBackgroundColor", "GalleryPropertyPageOverlay", p,
           "ShowBackgroundOpacity"}},
      {3, {"ShowType", "SlideShowAreaHeight", "IconLimit", "DiashowSpeed", "-", "ShowDescription", p,
           "ShowDescriptionBackgroundColor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    GalleryProject f;
    claItemGallery* g = f.AddGallery({});
    // Set before the sections are built, because the rows are chosen during the building.
    g->Dyn().Assign(u"ShowType", c.type);
    claPropertySections sections;
    g->CallBuildPropertiesSelected(&sections);
    // The item's common section first, then the gallery's two.
    ASSERT_GE(sections.Count(), 3);
    // Sections count from 1, so Count() itself is the last one and Count() - 1 the one before it.
    const claPropertyRows* gallery = &sections.Section(sections.Count() - 1)->rows;
    const claPropertyRows* icon = &sections.Section(sections.Count())->rows;
    ASSERT_NE(gallery, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(RowKeys(*gallery), c.rows);
    EXPECT_EQ(RowKeys(*icon), QStringList({"IconWidth", "IconHeight", "IconMode", "MarginHorizontal", "MarginVertical",
                                           "-", "part", "-", "part", "-", "part"}));
  }
}

TEST(GalleryPanel, EditButtonsAddAndRemovePictures) {
  Editing e;
  e.g->CallEditActivate(5, 5);
  claPropertySections sections;
  // During editing the gallery offers one section with its three buttons, in place of the rows
  // that it shows when it is selected.
  e.g->CallBuildProperties(&sections);
  ASSERT_EQ(sections.Count(), 1);
  const claPropertyRows& rows = sections.Section(1)->rows;
  ASSERT_EQ(rows.Count(), 3);
  using Kind = claPropertyRow::Kind;
  const Kind kinds[] = {Kind::GalleryAddButton, Kind::GalleryAddFromFolderButton, Kind::GalleryDeleteButton};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].kind, kinds[i]);
    EXPECT_EQ(rows[i].item, e.g);
    EXPECT_EQ(rows[i].project, &e.f.project);
    EXPECT_EQ(rows[i].store, &e.g->Dyn());
    EXPECT_TRUE(rows[i].checkboxKey.isEmpty());
  }
  EXPECT_EQ(rows[0].fileTypes, QStringLiteral("JPG Image;PNG Image;GIF Image;SVG Image"));
  // Without a file or folder, the add buttons do nothing.
  EXPECT_FALSE(e.g->AddOnePicture(QString()));
  EXPECT_EQ(e.g->AddFromFolder(QString()), nullptr);
  EXPECT_EQ(e.g->Count(), 4);
  EXPECT_FALSE(e.g->ActionItemEdited);
  // Empties the list and marks the gallery as edited, but the store keeps the old ids until the
  // session ends. That end makes the undo step taken back below.
  e.g->DeleteAll();
  EXPECT_EQ(e.g->Count(), 0);
  EXPECT_TRUE(e.g->ActionItemEdited);
  e.g->CallEditDeactivate(2000, 2000);
  e.f.project.UndoManager()->Undo();
  // No drawing has happened since the Undo, so nothing but the Undo itself could have refreshed
  // the list. A list still empty from DeleteAll would be written over the restored ids here.
  e.g->CallSave(false);
  EXPECT_EQ(e.g->Dyn().GetString(u"SourceMedia"), QStringLiteral("%1 %2 %3 %4").arg(e.a).arg(e.b).arg(e.c).arg(e.d))
      << "a save after the Undo keeps what the Undo brought back";
  EXPECT_EQ(e.g->Count(), 4);
}

namespace {
// The import dialog cancelled for the single file.
class ImportCancelled : public claMediaDialogs {
 public:
  claMediaImportDialog::Button RunImport(claMediaImportDialog&) override { return claMediaImportDialog::Button::Cancel; }
  bool RunMediaList(claMediaListEditor&) override { return false; }
  bool RunComment(QString&) override { return false; }
};
}  // namespace

TEST(GalleryPanel, AddAndAddFolderImportIntoTheFront) {
  auto answers = std::make_unique<ImportAnswers>();
  claMediaDialogs::Install(std::move(answers));
  QTemporaryDir folder;
  const QStringList files = MakePhotos(folder.path(), 3);
  Editing e;
  e.g->CallEditActivate(5, 5);
  // The single picture is in the list when the call returns, while the folder import below runs as
  // a job that has to be waited for.
  EXPECT_TRUE(e.g->AddOnePicture(files[2]));
  ASSERT_EQ(e.g->Count(), 5);
  EXPECT_EQ(e.f.project.Media().GetName(e.g->SourceId[1]), QStringLiteral("photo002.jpg"));
  const std::shared_ptr<claGalleryAddFilesThread> job = e.g->AddFromFolder(folder.path());
  ASSERT_NE(job, nullptr);
  // Five pictures at this moment give position 6. The pictures still go to the front, as the name
  // at position 1 shows further down.
  EXPECT_EQ(job->InsertIndex(), 6) << "the position after the last picture";
  ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }, 60000));
  // 5 + 3: photo002 comes in a second time with the folder and gets an entry of its own.
  ASSERT_EQ(e.g->Count(), 8);
  EXPECT_EQ(e.f.project.Media().GetName(e.g->SourceId[1]), QStringLiteral("photo000.jpg"));
  e.g->CallEditDeactivate(2000, 2000);
  e.f.project.UndoManager()->Undo();
  Place(*e.g);
  EXPECT_EQ(List(*e.g), Ids({e.a, e.b, e.c, e.d})) << "the session is one step";
  claMediaDialogs::Install(nullptr);
}

// A single file the library does not take leaves list, flag and the series alone.
TEST(GalleryPanel, AddOnePictureThatIsNotTakenChangesNothing) {
  claMediaDialogs::Install(std::make_unique<ImportCancelled>());
  QTemporaryDir folder;
  const QStringList files = MakePhotos(folder.path(), 1);
  Editing e;
  e.g->CallEditActivate(5, 5);
  // Together with the list, flag and canvas checks below, this shows that the cancelled import
  // left no entry in the library either.
  const qint64 media = e.f.project.Media().Count();
  EXPECT_FALSE(e.g->AddOnePicture(files[0]));
  EXPECT_EQ(List(*e.g), Ids({e.a, e.b, e.c, e.d}));
  EXPECT_FALSE(e.g->ActionItemEdited);
  EXPECT_EQ(e.f.project.Media().Count(), media);
  EXPECT_EQ(e.canvas.saveChanges, 0);
  claMediaDialogs::Install(nullptr);
}

TEST(GalleryEditing, DroppedFilesAndPictureDataLandInFront) {
  auto answers = std::make_unique<ImportAnswers>();
  claMediaDialogs::Install(std::move(answers));
  QTemporaryDir folder;
  const QStringList files = MakePhotos(folder.path(), 3);
  const QString pdf = QDir(folder.path()).filePath(QStringLiteral("notes.pdf"));
  QFile(pdf).open(QIODevice::WriteOnly);
  {
    Editing e;
    e.g->CallEditActivate(5, 5);
    QMimeData drop;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    // Four addresses are dropped, and the wait below expects 4 + 3 pictures: the PDF is passed
    // over without ending the import.
    urls << QUrl::fromLocalFile(pdf);
    drop.setUrls(urls);
    EXPECT_FALSE(e.g->CallDragEnter(&drop, 0));
    e.g->CallDropObject(&drop, 0);
    // The drop returns before the import has finished, so the count is polled.
    ASSERT_TRUE(WaitFor([&] { return e.g->Count() == 7; }, 60000)) << e.g->Count();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(e.f.project.Media().GetName(e.g->SourceId[size_t(i + 1)]), QStringLiteral("photo00%1.jpg").arg(i));
    EXPECT_GT(e.canvas.saveChanges, 0);
  }
  {
    Editing e;
    e.g->CallEditActivate(5, 5);
    QMimeData nothing;
    nothing.setText(QStringLiteral("just words"));
    // Dropped without a drag-enter before it, so the drop itself has to see that there is nothing
    // to take.
    e.g->CallDropObject(&nothing, 0);
    EXPECT_EQ(e.canvas.saveChanges, 0) << "a drop that brings no picture marks nothing";
    QMimeData picture;
    // Picture data without a file behind it. It is written to a temporary PNG first and then takes
    // the same way as dropped files, which is why the new entry's name ends in .png.
    picture.setImageData(Quarters(30, 20));
    e.g->CallDropObject(&picture, 0);
    ASSERT_TRUE(WaitFor([&] { return e.g->Count() == 5; }, 60000));
    EXPECT_TRUE(e.f.project.Media().GetName(e.g->SourceId[1]).endsWith(QLatin1String(".png")));
    // The temporary file goes with the job, which lets go of itself after the pictures are placed.
    const auto temporaryGone = [] {
      return QDir(Host().TempFolder()).entryList({QStringLiteral("pic*.png")}, QDir::Files).isEmpty();
    };
    EXPECT_TRUE(WaitFor(temporaryGone)) << "the temporary picture outlived its import";
  }
  claMediaDialogs::Install(nullptr);
}

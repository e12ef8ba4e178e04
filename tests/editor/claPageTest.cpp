/*
 * Checks a page by itself and on a canvas: its defaults, the bytes it saves and loads,
 * duplication, the layout of areas in rows, and the pointer, key, drag and menu commands that
 * change the areas. PageFixture supplies project, page, canvas and a journal, so tests compare the
 * order of the areas as well as the undo steps. Entry 0 of Area is an unused slot; areas start at
 * index 1, and 0 in SelectedArea or DragArea means none. Positions come from Layout(), which has
 * to run before a test points at an area. Clipboard and drag store belong to the application and
 * outlast a test.
 */
#include "PageFixture.h"

#include "claApplication.h"
#include "claBinaryStream.h"
#include "claClipboard.h"
#include "claCodeSnippets.h"
#include "claDragItemStore.h"
#include "claException.h"
#include "claGraphics.h"
#include "claTools.h"
#include "claUsedMedia.h"

#include <QAction>
#include <QBuffer>
#include <QMenu>
#include "claContextMenu.h"
#include <QMimeData>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Returns the record that Save writes, as bytes in memory. The inner block ends the stream's life
// before the buffer is read, so nothing it might still hold is missing from the result. With
// design set, the page writes its passwords blank.
QByteArray SaveBytes(claPage& page, bool design = false) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    claBinaryStream stream(&buffer);
    page.Save(stream, design);
  }
  return buffer.data();
}

// Reads such bytes back into a page, replacing what it holds. A damaged record makes Load throw a
// claException, which passes through to the caller.
void LoadBytes(claPage& page, const QByteArray& bytes) {
  QBuffer buffer;
  // QBuffer takes no new data while it is open, so the bytes have to be set before open().
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  claBinaryStream stream(&buffer);
  page.Load(stream, false);
}

// An area whose editing answers can be set and whose received events are listed.
class EditableArea : public claPageArea {
 public:
  using claPageArea::claPageArea;
  QStringList log;
  bool keep = false;  // EditDeactivate: keep editing
  // The answer of the mouse, menu and drag handlers. Tests switch it to see that the area's own
  // answer comes back through the page and not a fixed one.
  bool answer = true;

 protected:
  // Refuses blog and guestbook areas. It writes no log entry, so starting to edit leaves the log
  // as it was.
  bool Event_EditActivate(int, int) override { return !Dyn().GetBool(u"Blog") && !Dyn().GetBool(u"Guestbook"); }
  bool Event_EditDeactivate(int x, int y) override {
    log << QString("EditDeactivate %1 %2").arg(x).arg(y);
    return keep;
  }
  bool Event_MouseDown(int x, int y) override {
    log << QString("MouseDown %1 %2").arg(x).arg(y);
    return answer;
  }
  bool Event_KeyDown(const QString& key) override {
    log << "KeyDown";
    // Only "x" counts as handled. Escape is answered with false, which leaves it to the page to
    // decide about the end of editing.
    return key == "x";
  }
  bool Event_MenuEditCopy() override {
    log << "Copy";
    return answer;
  }
  bool Event_MenuFormatGroup() override {
    log << "Group";
    return answer;
  }
  bool Event_MenuAlignObjectsLeft() override {
    log << "AlignLeft";
    return answer;
  }
  bool Event_DragOver(int, int, const QMimeData*, int) override {
    log << "DragOver";
    return answer;
  }
  void Event_BuildTools(claTools*) override { log << "BuildTools"; }
};

// ---------------------------------------------------------------------------------------------
// Settings and construction

TEST(claPageTest, NewPageHoldsDefaultsAndTheStampedIdentity) {
  claProject project;
  // With a null store the page creates its own variables with the defaults; id, parent and name
  // come from the arguments.
  claPage page(&project, nullptr, 7, 3, QString());
  const claDynamicVariables& d = page.Dyn();
  EXPECT_EQ(d.GetInt(u"Id"), 7);
  EXPECT_EQ(d.GetInt(u"Parent"), 3);
  EXPECT_EQ(d.GetString(u"Name"), QString());
  EXPECT_TRUE(d.GetDate(u"ModificationDate").seconds > 0);
  EXPECT_EQ(d.GetInt(u"Width"), 1000);
  EXPECT_EQ(d.GetInt(u"Alignment"), 1);
  EXPECT_EQ(d.GetInt(u"MarginBottom"), 15);
  EXPECT_EQ(d.GetInt(u"PasswordProtectionFontSize"), 18);
  EXPECT_EQ(d.GetInt(u"PasswordProtectionPaddingTop"), 30);
  EXPECT_EQ(d.GetColor(u"PasswordProtectionDisplayErrorColor"), claColor(255, 0, 0));
  EXPECT_EQ(d.GetColor(u"PasswordProtectionBackgroundColor"), claColor(255, 255, 255, 64));
  EXPECT_EQ(d.GetColor(u"BackgroundColor"), claColor(0xe2, 0xe2, 0xe2));
  EXPECT_TRUE(d.GetBool(u"Active"));
  EXPECT_TRUE(d.GetBool(u"UseExternalMenuLink"));
  EXPECT_FALSE(d.GetBool(u"UseAbsolutePaths"));
  // Even a page without areas has one entry, the slot at index 0. Loops and comparisons over areas
  // therefore start at 1.
  EXPECT_EQ(page.Area.size(), 1u);
  EXPECT_EQ(page.SelectedArea, 0);
  EXPECT_EQ(page.GetPageAreaOfPosition(10, 10), 0);
}

TEST(claPageTest, ConstructionOverAStoreKeepsItsValuesButStampsTheIdentity) {
  claProject project;
  auto store = std::make_unique<claDynamicVariables>(&project);
  store->Assign(u"Width", qint64(800));
  store->Assign(u"Id", qint64(5));
  store->Assign(u"Name", QStringLiteral("old"));
  store->Assign(u"PasswordProtectionFontSize", qint64(12));
  // The store moves into the page, which owns it from here on. Id 5 and the name "old" give way to
  // the arguments 9 and "new", while width 800 and font size 12 stay and are not overwritten by
  // the defaults 1000 and 18.
  claPage page(&project, std::move(store), 9, 1, QStringLiteral("new"));
  EXPECT_EQ(page.Dyn().GetInt(u"Width"), 800);
  EXPECT_EQ(page.Dyn().GetInt(u"PasswordProtectionFontSize"), 12);
  EXPECT_EQ(page.Dyn().GetInt(u"Id"), 9);
  EXPECT_EQ(page.Dyn().GetString(u"Name"), QStringLiteral("new"));
}

TEST(claPageTest, CallEditActivateOnAPageAnswersFalse) {
  claProject project;
  claPage page(&project, nullptr, 1, 0, QString());
  EXPECT_FALSE(page.CallEditActivate(1, 1));
  EXPECT_FALSE(page.CallEditDeactivate(1, 1));
  // Answering false is not enough: a refused activation has to leave the editing flag off as well.
  EXPECT_FALSE(page.claEditorPart::Edit);
}

// ---------------------------------------------------------------------------------------------
// Record

TEST(claPageTest, RecordRoundTripsToIdenticalBytesWithAreasInOrder) {
  PageFixture f;
  f.AddArea(400, 100, 21);
  f.AddArea(600, 50, 22);
  f.page->Dyn().Assign(u"Title", QStringLiteral("Über uns"));
  const QByteArray first = SaveBytes(*f.page);

  // The page starts with other values than the record, id 0 and an area 99, so what is found after
  // Load can only come from the bytes.
  claPage loaded(&f.project, nullptr, 0, 0, QString());
  loaded.Area.push_back(std::make_unique<claPageArea>(&f.project, nullptr, 99, QString()));  // replaced by Load
  LoadBytes(loaded, first);
  ASSERT_EQ(loaded.Area.size(), 3u);
  EXPECT_EQ(loaded.Area[1]->Dyn().GetInt(u"Id"), 21);
  EXPECT_EQ(loaded.Area[2]->Dyn().GetInt(u"Id"), 22);
  EXPECT_EQ(loaded.Dyn().GetString(u"Title"), QStringLiteral("Über uns"));
  // Saving the loaded page again and comparing the bytes also covers the fields that have no check
  // of their own above.
  EXPECT_EQ(SaveBytes(loaded), first);
}

TEST(claPageTest, DesignRecordBlanksPasswordsWhileThePageKeepsThem) {
  PageFixture f;
  f.page->Dyn().Assign(u"PasswordProtectionPassword", QStringLiteral("secret-1"));
  f.page->Dyn().Assign(u"PasswordProtectionPasswordList", QStringLiteral("anna\tsecret-2"));
  const QByteArray design = SaveBytes(*f.page, true);
  EXPECT_FALSE(design.contains("secret-1"));
  EXPECT_FALSE(design.contains("secret-2"));
  // The ordinary record has to contain the password as plain bytes. Otherwise the two checks above
  // would pass for any encoding that hides the text, and would say nothing about blanking.
  EXPECT_TRUE(SaveBytes(*f.page, false).contains("secret-1"));
  EXPECT_EQ(f.page->Dyn().GetString(u"PasswordProtectionPassword"), QStringLiteral("secret-1"));
}

TEST(claPageTest, OlderRecordsEndAfterTheirAreasAndTheNextRecordFollows) {
  PageFixture f;
  f.AddArea(400, 100, 21);
  f.page->Snippets();  // a new page has an empty collection
  // A record without the snippets field followed by a marker, as format 7 wrote pages.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    claBinaryStream s(&buffer);
    f.page->Dyn().Save(s, false);
    // The count covers the areas without slot 0, so it is 1 although Area holds two entries.
    s.WriteInt32(1);
    f.page->Area[1]->Save(s, false);
    s.WriteInt32(0x5a5a5a5a);
  }
  // The project's file version tells the page where its record ends. A reader that looked for
  // snippets here would swallow the marker.
  f.project.FileVersion = 7;
  f.project.ReadingFile = true;  // the project reads its own file
  claPage old(&f.project, nullptr, 0, 0, QString());
  // Closing and opening again puts the position back to the start and keeps the bytes, as the new
  // mode is read-only.
  buffer.close();
  buffer.open(QIODevice::ReadOnly);
  claBinaryStream s(&buffer);
  old.Load(s, false);
  EXPECT_EQ(old.Area.size(), 2u);
  // The marker comes out whole only if Load stopped right behind the last area; a byte too many or
  // too few would change the value.
  EXPECT_EQ(s.ReadInt32(), 0x5a5a5a5a);
}

TEST(claPageTest, DamagedAreaCountIsAFormatErrorAndLeavesNoAreas) {
  PageFixture f;
  f.AddArea(400, 100, 21);
  QByteArray bytes = SaveBytes(*f.page);
  // The count follows the store; find it by saving the store alone.
  QBuffer storeOnly;
  storeOnly.open(QIODevice::WriteOnly);
  {
    claBinaryStream s(&storeOnly);
    f.page->Dyn().Save(s, false);
  }
  // The store is the first part of the record, so its length is the offset of the four count
  // bytes.
  const qsizetype at = storeOnly.data().size();
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  QByteArray huge = bytes;
  // Read with the lowest byte first, ff ff ff 7f is 2147483647, and the four ff bytes of the next
  // case are -1. The first must be refused as impossible, not tried as a number of areas to
  // create.
  huge[at] = char(0xff), huge[at + 1] = char(0xff), huge[at + 2] = char(0xff), huge[at + 3] = char(0x7f);
  QByteArray negative = bytes;
  negative[at] = char(0xff), negative[at + 1] = char(0xff), negative[at + 2] = char(0xff), negative[at + 3] = char(0xff);
  // Cutting at at + 6 keeps the four bytes of the count and two of the first area. The count is
  // good here, and the failure comes while an area is being read.
  for (const Case& c : {Case{"huge count", huge}, Case{"negative count", negative}, Case{"truncated", bytes.left(at + 6)}}) {
    SCOPED_TRACE(c.name);
    claPage target(&f.project, nullptr, 0, 0, QString());
    EXPECT_THROW(LoadBytes(target, c.bytes), claException);
    // After the error just slot 0 is left, and no area that was read before the damage stays
    // behind.
    EXPECT_EQ(target.Area.size(), 1u);
  }
}

TEST(claPageTest, FileAliasIsStoredRelativeToTheProjectFile) {
  PageFixture f;
  f.project.File = QStringLiteral("/Users/a/site/project.svp");
  f.page->Dyn().Assign(u"Alias", QStringLiteral("file:///Users/a/docs/x.pdf"));
  const QByteArray first = SaveBytes(*f.page);
  // Saving rewrites the key in the page itself. Seen from /Users/a/site, the folder of the project
  // file, /Users/a/docs/x.pdf is one level up and then in docs. The second save finds a relative
  // path and leaves it alone, hence the equal bytes.
  EXPECT_EQ(f.page->Dyn().GetString(u"Alias"), QStringLiteral("../docs/x.pdf"));
  EXPECT_EQ(SaveBytes(*f.page), first);

  // Without a project file there is no folder to measure from, so the full address stays.
  f.project.File.clear();
  f.page->Dyn().Assign(u"Alias", QStringLiteral("file:///tmp/y.pdf"));
  SaveBytes(*f.page);
  EXPECT_EQ(f.page->Dyn().GetString(u"Alias"), QStringLiteral("file:///tmp/y.pdf"));
}

// ---------------------------------------------------------------------------------------------
// Duplication and media

TEST(claPageTest, DuplicateGivesNewIdsOrKeepsThem) {
  PageFixture f;
  f.AddArea(400, 100, 21);
  f.AddArea(400, 100, 22);
  // The second argument becomes the parent of the copy, and the fifth its id. With 0 the page and
  // its areas get new ids, which also have to differ from one another.
  auto fresh = f.page->Duplicate(&f.project, 1, &f.project.Media(), &f.project.Media(), 0, QStringLiteral("copy"));
  EXPECT_NE(fresh->Dyn().GetInt(u"Id"), 1);
  EXPECT_EQ(fresh->Dyn().GetInt(u"Parent"), 1);
  EXPECT_EQ(fresh->Dyn().GetString(u"Name"), QStringLiteral("copy"));
  ASSERT_EQ(fresh->Area.size(), 3u);
  EXPECT_NE(fresh->Area[1]->Dyn().GetInt(u"Id"), 21);
  EXPECT_NE(fresh->Area[1]->Dyn().GetInt(u"Id"), fresh->Area[2]->Dyn().GetInt(u"Id"));

  // A given id is taken as it is, and then the areas keep their ids too. Source and copy now hold
  // areas with equal ids 21 and 22.
  auto kept = f.page->Duplicate(&f.project, 0, &f.project.Media(), &f.project.Media(), 7, QString());
  EXPECT_EQ(kept->Dyn().GetInt(u"Id"), 7);
  EXPECT_EQ(kept->Area[1]->Dyn().GetInt(u"Id"), 21);
  EXPECT_EQ(kept->Area[2]->Dyn().GetInt(u"Id"), 22);
}

TEST(claPageTest, UseMediaCountsTheMenuPictureAndAMediaLink) {
  PageFixture f;
  f.page->Dyn().Assign(u"MenuPicture", qint64(12));
  // The link is stored as fields parted by tabs, and the third one holds the media id that is
  // counted here.
  f.page->Dyn().Assign(u"ExternalMenuLink", QStringLiteral("2\t0\t13\t"));
  claUsedMedia used;
  f.page->UseMedia(used);
  EXPECT_EQ(used.GetCounter(12), 1);
  EXPECT_EQ(used.GetCounter(13), 1);
}

// ---------------------------------------------------------------------------------------------
// Layout

TEST(claPageTest, AreasFormRowsAndThePageHeightSumsThem) {
  PageFixture f;
  // Two areas of 480 fill the 960 exactly, so the third opens a new row. A row is as high as its
  // highest area, which stretches area 1 from 100 to 150. The page height is the sum of the rows:
  // 150 + 80 = 230.
  f.page->Dyn().Assign(u"Width", qint64(960));
  f.AddArea(480, 100);
  f.AddArea(480, 150);
  f.AddArea(480, 80);
  f.Layout();
  const auto& a = f.page->Area;
  EXPECT_EQ(a[1]->DrawY, a[2]->DrawY);
  EXPECT_EQ(a[1]->DrawHeight, 150);
  EXPECT_EQ(a[2]->DrawHeight, 150);
  EXPECT_EQ(a[2]->DrawX, 480);
  EXPECT_EQ(a[3]->DrawY, a[1]->DrawY + 150);
  EXPECT_EQ(a[3]->DrawHeight, 80);
  EXPECT_EQ(f.page->GetPageHeight(), 230);
}

TEST(claPageTest, RowBuilderOffsetsByAlignment) {
  PageFixture f;
  f.AddArea(901, 10);
  struct Case {
    qint64 alignment, offset;
  };
  // A 901 wide area leaves 960 - 901 = 59 free. Alignment 0 puts nothing in front of it, 1 puts
  // half, which is 29 in whole numbers, and 2 puts all 59. The unknown value 5 acts like 0.
  for (const Case& c : {Case{0, 0}, Case{1, 29}, Case{2, 59}, Case{5, 0}}) {
    // The start values of the results that are checked differ from the expected ones, so a result
    // the method does not write is noticed.
    qint64 offset = -1, height = -1, last = -1;
    bool lastRow = false, stretch = true;
    EXPECT_EQ(f.page->CalculateAreaLine(1, 960, offset, height, c.alignment, lastRow, last, stretch), 901);
    EXPECT_EQ(offset, c.offset) << c.alignment;
    EXPECT_TRUE(lastRow);
    EXPECT_FALSE(stretch);
  }
  f.AddArea(1200, 10);
  qint64 offset = 0, height = 0, last = 0;
  bool lastRow = true, stretch = false;
  // An area wider than the page still gets a row of its own. The free space is 960 - 1200 = -240,
  // and half of it is -120, so the area sticks out by the same amount on both sides.
  EXPECT_EQ(f.page->CalculateAreaLine(2, 960, offset, height, 1, lastRow, last, stretch), 1200);
  EXPECT_EQ(offset, -120);
  EXPECT_FALSE(lastRow);
}

TEST(claPageTest, HitTestIsStrictOnEveryEdge) {
  PageFixture f;
  f.page->Dyn().Assign(u"Width", qint64(960));
  f.AddArea(480, 100);
  f.AddArea(480, 100);
  f.Layout();
  struct Case {
    qint64 x, y, hit;
  };
  // A point on an edge belongs to no area. 480 is both the right edge of area 1 and the left edge
  // of area 2: 479 hits the first, 481 the second and 480 neither. The same holds at the top, the
  // bottom and the page's outer edges.
  for (const Case& c : {Case{1, 1, 1}, Case{479, 99, 1}, Case{0, 50, 0}, Case{480, 50, 0}, Case{481, 50, 2},
                        Case{200, 0, 0}, Case{200, 100, 0}, Case{959, 50, 2}, Case{960, 50, 0}})
    EXPECT_EQ(f.page->GetPageAreaOfPosition(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// ---------------------------------------------------------------------------------------------
// Pointer and keys

TEST(claPageTest, DraggingAreaOneOverAreaThreeIsOneMoveStep) {
  PageFixture f;
  f.AddArea(1000, 100, 11);
  f.AddArea(1000, 100, 12);
  f.AddArea(1000, 100, 13);
  f.Layout();
  EXPECT_TRUE(f.page->CallMouseDown(50, 50));
  EXPECT_EQ(f.page->SelectedArea, 1);
  // A drag event moves the area as soon as the pointer is over another one. The layout runs before
  // the next event, because a moved area gets its new position there.
  f.page->CallMouseDrag(50, 150);  // over area 2
  f.Layout();
  f.page->CallMouseDrag(50, 250);  // over area 3
  f.page->CallMouseUp(50, 250);
  EXPECT_EQ(f.Order(), "12,13,11");
  EXPECT_EQ(f.page->SelectedArea, 3);
  // A move is recorded as a removal and an addition, one pair for each area passed, and all pairs
  // share one step. The numbers are the places at that moment: from 1 to 2, then from 2 to 3.
  EXPECT_EQ(f.journal->log, QStringList({"Step Move", "Remove 11 at 1", "Add 11 at 2", "Remove 11 at 2",
                                         "Add 11 at 3"}));
  // The release has to clear the drag state, so that the next press starts afresh.
  EXPECT_EQ(f.page->PreviousDrag, 0);
  EXPECT_FALSE(f.page->AllowDrag);
  f.journal->log.clear();
  f.page->CallMouseDown(50, 50);  // a gesture without a move opens no step
  f.page->CallMouseUp(50, 50);
  EXPECT_TRUE(f.journal->log.isEmpty());
}

TEST(claPageTest, BackspaceDeletesTheSelectedAreaOtherKeysDoNothing) {
  PageFixture f;
  f.AddArea(1000, 100, 11);
  f.AddArea(1000, 100, 12);
  f.page->ChangeSelection(2);
  // Character 127, delete, is refused; character 8, backspace, is the one that deletes.
  EXPECT_FALSE(f.page->CallKeyDown(QString(QChar(127))));
  EXPECT_TRUE(f.page->CallKeyDown(QString(QChar(8))));
  EXPECT_EQ(f.Order(), "11");
  EXPECT_EQ(f.page->SelectedArea, 0);
  EXPECT_EQ(f.journal->log, QStringList({"Step Delete", "Remove 12 at 2"}));
  EXPECT_FALSE(f.page->CallKeyDown(QString(QChar(8))));  // nothing selected
}

TEST(claPageTest, DoubleClickOpensAreaEditingExceptOnBlogAreas) {
  PageFixture f;
  auto* plain = new EditableArea(&f.project, nullptr, 11, QString());
  auto* blog = new EditableArea(&f.project, nullptr, 12, QString());
  for (auto* a : {plain, blog}) {
    a->Dyn().Assign(u"Width", qint64(500));
    a->Dyn().Assign(u"Height", qint64(100));
    // The page's list takes over ownership. The raw pointers stay usable for setting answers and
    // reading the log as long as the areas are in the list.
    f.page->Area.emplace_back(a);
  }
  blog->Dyn().Assign(u"Blog", true);
  f.Layout();
  // Two areas of 500 share the page's width of 1000, so x = 600 falls into the blog area, number
  // 2, and x = 50 into the plain one.
  f.page->CallMouseDown(600, 50);
  f.page->CallDoubleClick(600, 50);
  EXPECT_FALSE(f.page->EditSeletedArea);
  EXPECT_EQ(f.page->SelectedArea, 2);

  f.page->CallMouseDown(50, 50);
  f.page->CallDoubleClick(50, 50);
  EXPECT_TRUE(f.page->EditSeletedArea);
  EXPECT_TRUE(plain->Edit);
  EXPECT_EQ(f.canvas->cursor().shape(), Qt::ArrowCursor);

  // Inside the content box (edges included) the press goes to the area.
  EXPECT_TRUE(f.page->CallMouseDown(0, 0));
  EXPECT_EQ(plain->log.last(), "MouseDown 0 0");
  // Outside: the area may keep editing...
  plain->keep = true;
  f.page->CallMouseDown(600, 50);
  EXPECT_TRUE(f.page->EditSeletedArea);
  // ...or let it end; the press then does nothing else.
  plain->keep = false;
  EXPECT_TRUE(f.page->CallMouseDown(600, 50));
  EXPECT_FALSE(f.page->EditSeletedArea);
  EXPECT_FALSE(plain->Edit);
  // The press that ended the editing lay on area 2, yet area 1 stays selected: the click is used
  // up by leaving the mode.
  EXPECT_EQ(f.page->SelectedArea, 1);
  EXPECT_EQ(f.canvas->cursor().shape(), Qt::OpenHandCursor);
}

TEST(claPageTest, EscapeEndsEditingOnlyWhenTheAreaLetsIt) {
  PageFixture f;
  auto* a = new EditableArea(&f.project, nullptr, 11, QString());
  f.page->Area.emplace_back(a);
  f.page->ChangeSelection(1);
  f.page->StartEdit(true);
  EXPECT_TRUE(f.page->CallKeyDown("x"));  // handled by the area
  EXPECT_TRUE(f.page->EditSeletedArea);
  a->keep = true;
  // The area wants to keep editing, so the page reports the key as not handled and stays in the
  // mode.
  EXPECT_FALSE(f.page->CallKeyDown(QString(QChar(27))));
  EXPECT_TRUE(f.page->EditSeletedArea);
  a->keep = false;
  EXPECT_TRUE(f.page->CallKeyDown(QString(QChar(27))));
  EXPECT_FALSE(f.page->EditSeletedArea);
  // A key has no pointer position, so the page sends the area a point far outside of it.
  EXPECT_EQ(a->log.last(), "EditDeactivate -9999999 -9999999");
}

TEST(claPageTest, InAreaEditingModeCommandsGoToTheAreaAndItsAnswersComeBack) {
  PageFixture f;
  auto* a = new EditableArea(&f.project, nullptr, 11, QString());
  f.page->Area.emplace_back(a);
  f.page->ChangeSelection(1);
  // The area would answer true, so false shows that the command was not passed on.
  EXPECT_FALSE(f.page->CallMenuFormatGroup());  // outside the mode: nothing
  f.page->StartEdit(false);
  // Both answers are tried, since a page with a fixed answer would pass with one of them.
  for (bool answer : {true, false}) {
    a->answer = answer;
    EXPECT_EQ(f.page->CallMenuEditCopy(), answer);
    EXPECT_EQ(f.page->CallMenuFormatGroup(), answer);
    EXPECT_EQ(f.page->CallMenuAlignObjectsLeft(), answer);
    EXPECT_EQ(f.page->CallDragOver(1, 1, nullptr, 0), answer);
  }
  claTools tools;
  f.page->CallBuildTools(&tools);
  // The test area adds no tools, so an empty list shows that the page added none of its own while
  // the area is being edited.
  EXPECT_TRUE(tools.Tools().empty());
  EXPECT_EQ(a->log.last(), "BuildTools");
  EXPECT_TRUE(f.journal->log.isEmpty());
}

// Undo may take the edited area away; the page then leaves the mode instead of relaying to nothing.
TEST(claPageTest, AreaEditingModeEndsWhenTheEditedAreaIsGone) {
  PageFixture f;
  f.page->Area.emplace_back(new EditableArea(&f.project, nullptr, 11, QString()));
  f.page->ChangeSelection(1);
  f.page->StartEdit(false);
  // Cuts the list down to slot 0 and so destroys the edited area while SelectedArea still says 1.
  // The next command has to compare this number with the size of the list before it uses it.
  f.page->Area.resize(1);
  EXPECT_FALSE(f.page->CallMenuEditCopy());
  EXPECT_FALSE(f.page->EditSeletedArea);
  EXPECT_EQ(f.page->SelectedArea, 0);
}

// ---------------------------------------------------------------------------------------------
// Drops from the palette

std::unique_ptr<QMimeData> AreaDrag(claTool& tool) { return tool.callAction(); }

TEST(claPageTest, DroppingAnAreaToolInsertsBeforeTheAreaUnderThePointer) {
  PageFixture f;
  for (qint64 id : {11, 12, 13}) f.AddArea(1000, 100, id);
  f.Layout();
  claToolPageAreaGuestbook tool;
  tool.Width = 700;
  tool.Height = 90;
  auto drag = AreaDrag(tool);
  // The drag handlers answer true to refuse, so false means that the page accepts the drag.
  EXPECT_FALSE(f.page->CallDragEnter(drag.get(), 0));
  EXPECT_FALSE(f.page->CallDragOver(50, 150, drag.get(), 0));
  // At y = 150 the pointer is exactly in the middle of the second row, which reaches from 100 to
  // 200. The middle still counts as the upper half, so the area goes in before number 2.
  EXPECT_EQ(f.page->DragArea, 2);
  f.page->CallDropObject(drag.get(), 0);
  ASSERT_EQ(f.page->Area.size(), 5u);
  const claPageArea& added = *f.page->Area[2];
  EXPECT_TRUE(added.Dyn().GetBool(u"Guestbook"));
  EXPECT_EQ(added.Dyn().GetInt(u"Width"), 700);
  EXPECT_EQ(added.Dyn().GetInt(u"Height"), 90);
  EXPECT_EQ(added.Project(), &f.project);
  const qint64 id = added.Dyn().GetInt(u"Id");
  // The highest id in use was 13, so a greater one cannot clash with an existing area.
  EXPECT_GT(id, 13);
  EXPECT_EQ(f.page->SelectedArea, 2);
  EXPECT_EQ(f.page->DragArea, 0);
  EXPECT_EQ(f.journal->log, QStringList({"Step Insert", QString("Add %1 at 2").arg(id)}));
  EXPECT_EQ(App().DragItem().Count(), 0);  // the parked area was taken, never inserted twice
}

// A drop goes above the whole row in a row's upper half and below it in the lower half: a
// two-column row is never torn apart, however near its bottom edge or in whichever column the
// pointer is.
TEST(claPageTest, ADropOnARowsLowerHalfInsertsBelowTheRow) {
  PageFixture f;
  f.page->Dyn().Assign(u"Width", qint64(960));
  f.AddArea(480, 100, 11);
  f.AddArea(480, 100, 12);
  f.AddArea(960, 60, 13);
  f.Layout();
  ASSERT_EQ(f.page->Area[1]->DrawY, f.page->Area[2]->DrawY) << "the first two areas share a row";
  // The first row is 100 high with its middle at 50: y = 20 gives place 1, and y = 70 gives place
  // 3, past both columns. The third area is 60 high, so 50 below its top is in the lower half and
  // gives place 4, the end of the list.
  const qint64 bottom = f.page->Area[1]->DrawY + f.page->Area[1]->DrawHeight;
  const qint64 third = f.page->Area[3]->DrawY;
  struct Case {
    const char* name;
    qint64 x, y;
    qint64 index;
    // "new" marks the inserted area; its id is not known beforehand and is filled in at the
    // comparison.
    const char* order;
  } cases[] = {
      {"the left column's upper half", 100, 20, 1, "new,11,12,13"},
      {"the right column's upper half", 700, 20, 1, "new,11,12,13"},
      {"the left column's lower half", 100, 70, 3, "11,12,new,13"},
      {"the right column's lower half", 700, 70, 3, "11,12,new,13"},
      {"3 px above the row's bottom edge", 700, bottom - 3, 3, "11,12,new,13"},
      {"the last row's lower half", 100, third + 50, 4, "11,12,13,new"},
      {"below every area", 100, third + 500, 4, "11,12,13,new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claToolPageAreaBlog tool;
    tool.Width = 960;  // as wide as the page, as the palette makes it
    tool.Height = 90;
    auto drag = AreaDrag(tool);
    EXPECT_FALSE(f.page->CallDragOver(int(c.x), int(c.y), drag.get(), 0));
    EXPECT_EQ(f.page->DragArea, c.index);
    f.page->CallDropObject(drag.get(), 0);
    ASSERT_EQ(f.page->Area.size(), 5u);
    const qint64 added = f.page->Area[size_t(c.index)]->Dyn().GetInt(u"Id");
    EXPECT_TRUE(f.page->Area[size_t(c.index)]->Dyn().GetBool(u"Blog"));
    EXPECT_EQ(f.Order(), QString::fromLatin1(c.order).replace(QStringLiteral("new"), QString::number(added)));
    // Taking the new area out and laying out again gives each case the same three areas to start
    // from.
    f.page->Area.erase(f.page->Area.begin() + c.index);
    f.Layout();
  }
  // The drag store belongs to the application, so it is cleared before the next test uses it.
  App().DragItem().DragEnded();
}

TEST(claPageTest, DropOverNoAreaAppendsAndAnEmptyPageGetsItsFirstArea) {
  PageFixture f;
  claToolPageArea tool(nullptr);
  auto drag = AreaDrag(tool);
  f.page->CallDragOver(5000, 5000, drag.get(), 0);
  // On an empty page the first place is 1, right behind slot 0; a 0 would mean that no insertion
  // is pending.
  EXPECT_EQ(f.page->DragArea, 1);
  f.page->CallDropObject(drag.get(), 0);
  EXPECT_EQ(f.page->Area.size(), 2u);
  App().DragItem().DragEnded();
}

TEST(claPageTest, ForeignDragsAreRefusedAndChangeNothing) {
  PageFixture f;
  f.AddArea(1000, 100, 11);
  QMimeData text;
  text.setText("hello");
  QMimeData unknownKey;
  claDragItemStore::AddKey(unknownKey, "SolvantoDragItem999");
  QMimeData item;
  // This drag has a key that does exist, but the value stored under it is a text. Finding the key
  // is therefore not enough; the type has to be checked too.
  claDragItemStore::AddKey(item, App().DragItem().AddItem(std::any(QStringLiteral("not an area"))));
  for (QMimeData* drag : {&text, &unknownKey, &item}) {
    // True is the refusal here. The drop is sent all the same, since it has to do nothing by
    // itself and may not rely on the earlier answers.
    EXPECT_TRUE(f.page->CallDragEnter(drag, 0));
    EXPECT_TRUE(f.page->CallDragOver(1, 1, drag, 0));
    f.page->CallDropObject(drag, 0);
  }
  EXPECT_EQ(f.page->Area.size(), 2u);
  EXPECT_EQ(f.page->DragArea, 0);
  EXPECT_TRUE(f.journal->log.isEmpty());
  App().DragItem().DragEnded();
}

TEST(claPageTest, DropOnAPageOutsideTheSiteInsertsNothingAndLeavesItUnchanged) {
  PageFixture f;
  f.page->Dyn().Assign(u"Id", qint64(40));  // a template page: not the start page, no parent
  // Read before the drag, to show that a refused drop does not touch the page's date. The signal
  // counter below does the same for the request to save.
  const claDate stamp = f.page->Dyn().GetDate(u"ModificationDate");
  int saveChanges = 0;
  QObject::connect(f.canvas, &claEditor::SetSaveChanges, [&] { ++saveChanges; });
  claToolPageArea tool(nullptr);
  auto drag = AreaDrag(tool);
  f.page->CallDragOver(5, 5, drag.get(), 0);
  f.page->CallDropObject(drag.get(), 0);
  EXPECT_EQ(f.page->Area.size(), 1u);
  EXPECT_EQ(f.page->DragArea, 0);
  EXPECT_TRUE(f.journal->log.isEmpty());
  EXPECT_EQ(saveChanges, 0);
  EXPECT_EQ(f.page->Dyn().GetDate(u"ModificationDate").seconds, stamp.seconds);
  App().DragItem().DragEnded();
}

TEST(claPageTest, DragExitRemovesTheInsertionBar) {
  PageFixture f;
  claToolPageArea tool(nullptr);
  auto drag = AreaDrag(tool);
  f.page->CallDragOver(5, 5, drag.get(), 0);
  EXPECT_EQ(f.page->DragArea, 1);
  // Leaving without a drop has to reset the insertion place just as a drop does, otherwise the bar
  // would stay on the page.
  f.page->CallDragExit(drag.get(), 0);
  EXPECT_EQ(f.page->DragArea, 0);
  App().DragItem().DragEnded();
}

// ---------------------------------------------------------------------------------------------
// Edit commands

TEST(claPageTest, MenuEnablingFollowsSelectionAndClipboard) {
  PageFixture f;
  f.AddArea(1000, 100, 11);
  App().ClipBoard().Clear();
  // Lists the enabled commands and switches them off again, so each call shows what was enabled
  // since the one before. The first call below just brings all of them to this state.
  auto enabled = [&] {
    QStringList names;
    for (const char* n : {"EditPaste", "EditCut", "EditClear", "EditCopy", "EditDuplicate", "EditDeselectAll",
                          "EditSelectAll"}) {
      QAction* a = f.menuBar->HasItem(n) ? f.menuBar->Item(n) : nullptr;
      if (a && a->isEnabled()) names << n;
      if (a) a->setEnabled(false);
    }
    return names.join(',');
  };
  enabled();
  f.page->CallEnableMenuItems();
  EXPECT_EQ(enabled(), "");
  f.page->ChangeSelection(1);
  f.page->CallEnableMenuItems();
  EXPECT_EQ(enabled(), "EditCut,EditClear,EditCopy,EditDuplicate,EditDeselectAll");
  // Copy answers false although it fills the clipboard, which is why paste is enabled below.
  EXPECT_FALSE(f.page->CallMenuEditCopy());
  f.page->ChangeSelection(0);
  f.page->CallEnableMenuItems();
  EXPECT_EQ(enabled(), "EditPaste");
  App().ClipBoard().Clear();
}

TEST(claPageTest, DuplicateInsertsTheCopyBeforeItsSourceAndSelectsIt) {
  PageFixture f;
  for (qint64 id : {11, 12, 13, 14}) f.AddArea(1000, 100, id);
  f.page->ChangeSelection(2);
  EXPECT_FALSE(f.page->CallMenuEditDuplicate());
  ASSERT_EQ(f.page->Area.size(), 6u);
  const qint64 copy = f.page->Area[2]->Dyn().GetInt(u"Id");
  EXPECT_EQ(f.Order(), QString("11,%1,12,13,14").arg(copy));
  // The copy takes place 2 and its source moves on to 3, so the selection keeps its number but now
  // means the copy.
  EXPECT_EQ(f.page->SelectedArea, 2);
  EXPECT_EQ(f.journal->log, QStringList({"Step Duplicate", QString("Add %1 at 2").arg(copy)}));
}

TEST(claPageTest, CutPasteAndClearAreEachOneStep) {
  PageFixture f;
  for (qint64 id : {11, 12, 13}) f.AddArea(1000, 100, id);
  f.page->ChangeSelection(1);
  EXPECT_FALSE(f.page->CallMenuEditCut());
  EXPECT_EQ(f.Order(), "12,13");
  EXPECT_EQ(f.page->SelectedArea, 0);
  ASSERT_TRUE(App().ClipBoard().Contains("PageArea"));

  // Paste with nothing selected appends and selects the new area.
  EXPECT_FALSE(f.page->CallMenuEditPaste());
  // The cut left two areas, so the appended one is at place 3.
  const qint64 first = f.page->Area[3]->Dyn().GetInt(u"Id");
  EXPECT_NE(first, 11);
  EXPECT_EQ(f.page->SelectedArea, 3);
  // Paste with area 2 selected inserts at 2 and selects the last area.
  f.page->ChangeSelection(2);
  // The clipboard keeps its content after a paste, so the same area can be inserted again; it gets
  // another id each time.
  f.page->CallMenuEditPaste();
  const qint64 second = f.page->Area[2]->Dyn().GetInt(u"Id");
  EXPECT_NE(second, first);
  EXPECT_EQ(f.Order(), QString("12,%1,13,%2").arg(second).arg(first));
  EXPECT_EQ(f.page->SelectedArea, 4);

  f.page->ChangeSelection(1);
  EXPECT_FALSE(f.page->CallMenuEditClear());
  // Cut is one step with a single removal in it. Filling the clipboard and changing the selection
  // leave no entry in the journal.
  EXPECT_EQ(f.journal->log,
            QStringList({"Step Cut", "Remove 11 at 1", "Step Paste", QString("Add %1 at 3").arg(first), "Step Paste",
                         QString("Add %1 at 2").arg(second), "Step Delete", "Remove 12 at 1"}));
  App().ClipBoard().Clear();
}

TEST(claPageTest, ContextMenuOffersEditContentExceptForBlogAndGuestbook) {
  PageFixture f;
  auto* plain = new EditableArea(&f.project, nullptr, 11, QString());
  auto* guestbook = new EditableArea(&f.project, nullptr, 12, QString());
  guestbook->Dyn().Assign(u"Guestbook", true);
  f.page->Area.emplace_back(plain);
  f.page->Area.emplace_back(guestbook);
  claContextMenu none;
  f.page->CallConstructContexualMenu(&none, 0, 0);
  EXPECT_TRUE(none.Entries().empty());
  f.page->ChangeSelection(2);
  claContextMenu forGuestbook;
  f.page->CallConstructContexualMenu(&forGuestbook, 0, 0);
  EXPECT_TRUE(forGuestbook.Entries().empty());
  f.page->ChangeSelection(1);
  claContextMenu menu;
  f.page->CallConstructContexualMenu(&menu, 0, 0);
  ASSERT_EQ(menu.Entries().size(), 2u);
  EXPECT_TRUE(menu.Entries()[1].separator);
  // Calling the action takes the place of the user's click and has to start the editing of the
  // selected area, number 1.
  menu.Entries()[0].action();
  EXPECT_TRUE(f.page->EditSeletedArea);
}

// ---------------------------------------------------------------------------------------------
// Area tools

TEST(claPageTest, SitePagesOfferFiveAreaToolsThenOnePerTemplate) {
  PageFixture f;
  claTools tools;
  f.page->CallBuildTools(&tools);
  EXPECT_EQ(tools.Tools().size(), 5u);
  for (int i = 0; i < 3; ++i)
    f.project.TemplateArea.push_back(std::make_unique<claPageArea>(&f.project, nullptr, 100 + i, QString()));
  // Empties the list so that the second count covers a single build: 5 fixed tools and 3 templates
  // give 8.
  tools.ResetTools();
  f.page->CallBuildTools(&tools);
  ASSERT_EQ(tools.Tools().size(), 8u);
  // The fixed tools take places 0 to 4, with the guestbook last. The templates follow in the
  // project's order. Their list has a slot 0 too, so place 5 belongs to TemplateArea[1] and place
  // 6 to TemplateArea[2].
  EXPECT_NE(dynamic_cast<claToolPageAreaGuestbook*>(tools.Tools()[4].get()), nullptr);
  EXPECT_EQ(static_cast<claToolPageArea*>(tools.Tools()[6].get())->TemplateArea(), f.project.TemplateArea[2].get());

  struct Case {
    const char* key;
    claValue value;
  };
  for (const Case& c : {Case{"Alias", QStringLiteral("file:///x")}, Case{"DisableContent", true},
                        Case{"IsExternalMenuLink", true}, Case{"Id", qint64(40)}}) {
    // The page starts as an ordinary start page, so the single key written next is enough by
    // itself to take the tools away. Id 40 without a parent puts the page outside the site.
    claPage other(&f.project, nullptr, 1, 0, QString());
    other.Dyn().Assign(QString::fromLatin1(c.key), c.value);
    claTools none;
    other.CallBuildTools(&none);
    EXPECT_TRUE(none.Tools().empty()) << c.key;
  }
}

// ---------------------------------------------------------------------------------------------
// Overlay

TEST(claPageTest, DistancesAppearOnlyAboveEighteenPixels) {
  PageFixture f;
  f.canvas->DistanceMeasurementsShow = true;
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  // Draws the distance on a white picture and reports whether any pixel changed. This asks just
  // for something visible and does not depend on fonts or on the look of the arrows.
  auto drawn = [&](qint64 gap) {
    image.fill(Qt::white);
    QPainter painter(&image);
    claGraphics g(painter, 1.0);
    f.page->DrawDistance(g, 100, 10, 10 + gap, true);
    // The painter has to finish before the pixels are read from the image.
    painter.end();
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (image.pixelColor(x, y) != QColor(Qt::white)) return true;
    return false;
  };
  EXPECT_FALSE(drawn(18));
  EXPECT_TRUE(drawn(19));
  // With the measurements switched off, even a gap of 50 draws nothing.
  f.canvas->DistanceMeasurementsShow = false;
  EXPECT_FALSE(drawn(50));
}

TEST(claPageTest, OverlaySetsTheRulerOriginToTheBoxTheUserWorksIn) {
  PageFixture f;
  f.page->Dyn().Assign(u"Width", qint64(960));
  f.AddArea(480, 100);
  f.page->Area[1]->Dyn().Assign(u"MarginLeft", qint64(20));
  f.Layout();
  // The page's content starts at 0, so the area's own left margin of 20 is all that can move the
  // origin.
  f.page->DrawContentX = 0;
  f.page->DrawContentY = 0;
  QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  claGraphics g(painter, 1.0);
  // The values -1 are not valid results here, so the first check also shows that UpdateTop writes
  // the origin. It is the page's content box at first, and the area's content box while that area
  // is being edited.
  qint64 ox = -1, oy = -1;
  f.page->UpdateTop(g, ox, oy, false);
  EXPECT_EQ(ox, 0);
  f.page->ChangeSelection(1);
  f.page->StartEdit(false);
  f.page->UpdateTop(g, ox, oy, false);
  EXPECT_EQ(ox, f.page->Area[1]->DrawContentX);
  EXPECT_EQ(ox, 20);
}

}  // namespace

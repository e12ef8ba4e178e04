// The project list in a shown document window: the tree it answers, drags of pages and templates
// with the mouse, renames in its field and files dropped onto it.
#include "ShownWindowFixture.h"
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claProjectList.h"
#include "claProjectPageCommands.h"
#include "claSiteFixtures.h"
#include "claColor.h"
#include "claProperties.h"
#include "claPropertiesEdit.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditTextTitle.h"
#include "claTestUserInterface.h"
#include "claUndoManager.h"
#include "claWindowButton.h"
#include "winDocument.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QHelpEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

claTestUserInterface& TestUserInterface();

namespace {
// The tree below, every branch open:
//   1 index ─ 2 a
//           ├ 3 b ─ 4 b1 ─ 5 b11
//           └ 6 c
//   template pages 7 T1, 8 T2; area template 9 A1
class ProjectListWindow : public ShownWindowTest {
 protected:
  void SetUp() override {
    ShownWindowTest::SetUp();
    TestUserInterface().Clear();
    window = std::make_unique<winDocument>();
    window->show();
    project = window->Project();
    list = window->canProjectList;
    project->Page.resize(1);
    project->TemplatePage.resize(1);
    project->TemplateArea.resize(1);
    project->Dyn().Assign(u"IdCounter", qint64(20));
    AddPage(1, 0, "index", true);
    AddPage(2, 1, "a", false);
    AddPage(3, 1, "b", true);
    AddPage(4, 3, "b1", true);
    AddPage(5, 4, "b11", false);
    AddPage(6, 1, "c", false);
    for (auto [id, name] : {std::pair{7, "T1"}, std::pair{8, "T2"}}) {
      project->TemplatePage.push_back(std::make_unique<claPage>(project, nullptr, id, 0, QString::fromLatin1(name)));
    }
    project->TemplateArea.push_back(std::make_unique<claPageArea>(
        project, std::make_unique<claDynamicVariables>(project), 9, QStringLiteral("A1")));
    list->Show(5, false);
    window->SetContentsChanged(false);
    Paint();
  }

  void AddPage(qint64 id, qint64 parent, const char* name, bool hasSubPages) {
    project->Page.push_back(std::make_unique<claPage>(project, nullptr, id, parent, QString::fromUtf8(name)));
    project->Page.back()->Dyn().Assign(u"HasSubPages", hasSubPages);
  }
  void Paint() { list->grab(); }
  int Top(qint64 id) { return list->RowTop(claListKey::Entry(id)); }
  int GroupTop(const char* key) { return list->RowTop(claListKey::Group(QString::fromLatin1(key))); }

  // Press on `from`'s row, pick it up with a small move, then move to `to` and release there.
  void DragRow(qint64 from, QPoint to) {
    const QPoint start(60, Top(from) + 10);
    SendMouse(list, QEvent::MouseButtonPress, start, Qt::LeftButton);
    SendMouse(list, QEvent::MouseMove, start + QPoint(0, 3), Qt::LeftButton);
    SendMouse(list, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(list, QEvent::MouseButtonRelease, to, Qt::NoButton);
    Paint();
  }
  QPoint Into(qint64 id) { return {60, Top(id) + 18}; }
  // A drag of `data` from another program entering the list at `at` and dropped there.
  void DropOn(QPoint at, QMimeData& data) {
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(list)->event(&enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(list)->event(&move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(list)->event(&drop);
  }

  std::vector<qint64> Order() const {
    std::vector<qint64> ids;
    for (size_t i = 1; i < project->Page.size(); ++i) ids.push_back(project->Page[i]->Dyn().GetInt(u"Id"));
    return ids;
  }
  qint64 ParentOf(qint64 id) const { return project->GetPage(id)->Dyn().GetInt(u"Parent"); }
  QStringList Steps() const { return project->UndoManager()->StepNames(); }

  // The project as a file, with the id counter and modification stamps, which every edit moves on
  // by design, set to 0.
  QByteArray Bytes() const {
    QByteArray bytes;
    {
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      claProjectFile::Write(*project, buffer, false);
    }
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    auto read = claProjectFile::Read(in, false, QStringLiteral("masked.svp"));
    if (!read.project) {
      ADD_FAILURE() << "the project's bytes do not read back: " << read.error.toStdString();
      return {};
    }
    claProject& copy = *read.project;
    for (const char16_t* key : {u"IdCounter", u"ModificationDate"}) copy.Dyn().Assign(key, qint64(0));
    for (size_t i = 1; i < copy.Page.size(); ++i) copy.Page[i]->Dyn().Assign(u"ModificationDate", qint64(0));
    for (size_t i = 1; i < copy.TemplatePage.size(); ++i) copy.TemplatePage[i]->Dyn().Assign(u"ModificationDate", qint64(0));
    for (size_t i = 1; i < copy.TemplateArea.size(); ++i) copy.TemplateArea[i]->Dyn().Assign(u"ModificationDate", qint64(0));
    QByteArray masked;
    QBuffer out(&masked);
    out.open(QIODevice::WriteOnly);
    claProjectFile::Write(copy, out, false);
    return masked;
  }

  claProject* project = nullptr;
  claProjectList* list = nullptr;
};
}  // namespace

TEST_F(ProjectListWindow, TreeQueriesFollowTheParentLinksAndEndOnLoops) {
  EXPECT_EQ(list->GetPageLevel(1), 1);
  EXPECT_EQ(list->GetPageLevel(5), 4);
  EXPECT_EQ(list->GetPageLevel(99), 0);
  EXPECT_EQ(list->GetNextPage(5), 6);  // past the ends of b11's and b1's branches
  EXPECT_EQ(list->GetNextPage(6), 0);
  EXPECT_EQ(list->GetPreviousPage(6), 3);
  EXPECT_EQ(list->GetPreviousPage(2), 1);  // the first sibling: the start page
  // Conversions: one level deeper than the target is its first child; shallower steps up.
  EXPECT_EQ(list->GetParentIdFromPageLevel(5, 5), 5);
  EXPECT_EQ(list->GetDropAfterFromPageLevel(5, 5), 1);
  EXPECT_EQ(list->GetParentIdFromPageLevel(5, 2), 1);
  EXPECT_EQ(list->GetDropAfterFromPageLevel(5, 2), 3);
  // Rows as drawn: the headline, six pages, two groups with their entries; hit tests find them.
  EXPECT_EQ(list->GetHeight(), 3 * 24 + 9 * 36);
  EXPECT_EQ(list->GetIdFromPosition(Top(4) + 5, false, false), claListKey::Entry(4));
  EXPECT_EQ(list->GetIdFromPosition(Top(4) + 5, false, true), claListKey());  // outside the middle half
  EXPECT_EQ(list->GetIdFromPosition(Top(4) + 40, true, false), claListKey::Entry(4));
  EXPECT_EQ(list->GetIdFromPosition(GroupTop("pagetemplate") + 5, false, false), claListKey::Group(QStringLiteral("pagetemplate")));

  // Looping parent links (a damaged file) end every walk.
  project->GetPage(3)->Dyn().Assign(u"Parent", qint64(5));
  EXPECT_GT(list->GetPageLevel(5), 0);
  EXPECT_EQ(list->GetNextPage(5), 0);
  list->DragId = 3;
  EXPECT_FALSE(list->GetDropIntoAllowedPage(claListKey::Entry(4)));
  list->DragId = 0;
  Paint();
  EXPECT_EQ(Top(3), -1);  // out of the tree that starts at the top
}

TEST_F(ProjectListWindow, DragIntoAPageIsOneUndoStepUndoneExactly) {
  const QByteArray before = Bytes();
  DragRow(6, Into(2));
  EXPECT_EQ(ParentOf(6), 2);
  EXPECT_TRUE(project->GetPage(2)->Dyn().GetBool(u"HasSubPages"));
  EXPECT_EQ(Order().back(), 6);
  EXPECT_EQ(list->ListId, 6);
  EXPECT_EQ(Steps(), QStringList{Text("UndoMove")});
  EXPECT_TRUE(window->isWindowModified());
  EXPECT_TRUE(list->IsWidgetOpen(claListKey::Entry(2)));
  EXPECT_EQ(list->DragId, 0);
  EXPECT_EQ(list->DropLevel, -1);

  project->UndoManager()->Undo();
  EXPECT_EQ(Bytes(), before);
}

// Undoing a new page shows the page before it in the list (the sibling it was added after, at
// the end of its level), highlighted and on the canvas alike: never the project's level over an
// empty canvas while another entry stays highlighted. A new page template, undone, shows the
// template before it.
TEST_F(ProjectListWindow, UndoingANewPageShowsThePageBeforeIt) {
  struct Case {
    const char* name;
    qint64 shownFirst;
    claProjectPageCommands::AddKind kind;
    qint64 shownAfter;
  } cases[] = {{"a page beside a, after c", 2, claProjectPageCommands::AddPage, 6},
               {"a page beside b11", 5, claProjectPageCommands::AddPage, 5},
               {"a page below the start page, after c", 1, claProjectPageCommands::AddPage, 6},
               {"a page template after T2", 8, claProjectPageCommands::AddTemplatePage, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list->Show(c.shownFirst, false);
    const QByteArray before = Bytes();
    window->canAddPage_MenuAction(c.kind);
    ASSERT_NE(list->ListId, c.shownFirst) << "the new page is shown";
    project->UndoManager()->Undo();
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(list->ListId, c.shownAfter);
    ASSERT_NE(window->canEditor->Page(), nullptr) << "the canvas shows no page";
    EXPECT_EQ(window->canEditor->Page()->Dyn().GetInt(u"Id"), c.shownAfter);
  }
}

TEST_F(ProjectListWindow, DragAfterAnEntryTakesTheLevelFromThePointer) {
  const QByteArray before = Bytes();
  // After b11, at level 2 (x 49): a becomes b's next sibling below the start page.
  DragRow(2, QPoint(49, Top(5) + 36));
  EXPECT_EQ(ParentOf(2), 1);
  EXPECT_EQ(Order(), (std::vector<qint64>{1, 3, 2, 4, 5, 6}));
  EXPECT_EQ(Steps(), QStringList{Text("UndoMove")});
  // The only child of b1 moved out under b: b1 loses its sub-page mark in the same step.
  DragRow(5, QPoint(59, Top(5) + 36));  // after itself, one level up
  EXPECT_EQ(ParentOf(5), 3);
  EXPECT_FALSE(project->GetPage(4)->Dyn().GetBool(u"HasSubPages"));
  EXPECT_EQ(Steps().size(), 2);
  project->UndoManager()->Undo();
  project->UndoManager()->Undo();
  EXPECT_EQ(Bytes(), before);
}

TEST_F(ProjectListWindow, APageNeverGoesBelowItselfAndAVanishedTargetMovesNothing) {
  const QByteArray before = Bytes();
  DragRow(3, Into(5));                      // into its own grandchild
  DragRow(3, QPoint(79, Top(5) + 36));      // after its grandchild, as deep as that
  DragRow(1, Into(6));                      // the start page never moves
  DragRow(4, QPoint(60, Top(4) + 20));      // onto its own place
  EXPECT_EQ(Bytes(), before);
  EXPECT_TRUE(Steps().isEmpty());
  EXPECT_FALSE(window->isWindowModified());

  // The target goes while the mouse is held: the release checks again and moves nothing.
  const QPoint start(60, Top(6) + 10);
  SendMouse(list, QEvent::MouseButtonPress, start, Qt::LeftButton);
  SendMouse(list, QEvent::MouseMove, start + QPoint(0, 3), Qt::LeftButton);
  SendMouse(list, QEvent::MouseMove, Into(2), Qt::LeftButton);
  ASSERT_TRUE(list->DropInto);
  std::unique_ptr<claPage> gone = std::move(project->Page[2]);
  project->Page.erase(project->Page.begin() + 2);
  SendMouse(list, QEvent::MouseButtonRelease, Into(2), Qt::NoButton);
  EXPECT_EQ(ParentOf(6), 1);
  EXPECT_TRUE(Steps().isEmpty());
  EXPECT_EQ(list->DragId, 0);
}

TEST_F(ProjectListWindow, TemplatesMoveWithinTheirGroup) {
  const QByteArray before = Bytes();
  DragRow(8, QPoint(60, GroupTop("pagetemplate") + 24));  // to the top of the group
  ASSERT_EQ(project->TemplatePage.size(), 3u);
  EXPECT_EQ(project->TemplatePage[1]->Dyn().GetInt(u"Id"), 8);
  EXPECT_EQ(Steps(), QStringList{Text("UndoMove")});
  DragRow(9, QPoint(60, Top(7) + 36));  // an area template is no template page
  EXPECT_EQ(Steps().size(), 1);
  project->UndoManager()->Undo();
  EXPECT_EQ(Bytes(), before);
}

TEST_F(ProjectListWindow, ClicksSelectAndTrianglesToggle) {
  SendMouse(list, QEvent::MouseButtonPress, QPoint(60, Top(6) + 10), Qt::LeftButton);
  SendMouse(list, QEvent::MouseButtonRelease, QPoint(60, Top(6) + 10), Qt::NoButton);
  EXPECT_EQ(list->ListId, 6);
  EXPECT_EQ(window->ListId(), 6);
  EXPECT_TRUE(window->canRemove->isEnabled());
  // b's triangle closes its branch; the selection stays.
  const QPoint triangle(10 * 2 + 12, Top(3) + 18);
  SendMouse(list, QEvent::MouseButtonPress, triangle, Qt::LeftButton);
  SendMouse(list, QEvent::MouseButtonRelease, triangle, Qt::NoButton);
  Paint();
  EXPECT_FALSE(list->IsWidgetOpen(claListKey::Entry(3)));
  EXPECT_EQ(Top(4), -1);
  EXPECT_EQ(list->ListId, 6);
  // The entry drawn above the selection is the closed b now, not b11.
  EXPECT_EQ(window->PreviousEntryDrawOrder(), 3);
  // A click on a headline selects the project entry.
  SendMouse(list, QEvent::MouseButtonPress, QPoint(60, 5), Qt::LeftButton);
  SendMouse(list, QEvent::MouseButtonRelease, QPoint(60, 5), Qt::NoButton);
  EXPECT_EQ(list->ListId, 0);
}

TEST_F(ProjectListWindow, UnsafeAliasNamesAreRefusedAndOnlyRealRenamesAreSteps) {
  claPage& alias = *project->GetPage(6);
  alias.Dyn().Assign(u"Alias", QStringLiteral("files/x.txt"));
  alias.Dyn().Assign(u"Name", QStringLiteral("x.txt"));
  const QByteArray before = Bytes();
  claProjectListField* field = window->ProjectListField;
  auto rename = [&](const QString& text) {
    Paint();
    QTest::mouseDClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(60, Top(6) + 18));
    EXPECT_TRUE(field->isVisible());
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->isVisible());
  };
  const QString unsafe[] = {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"),
                            QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a\nb"),
                            QStringLiteral("a\x01"), QStringLiteral(" x"), QStringLiteral("x "),
                            QStringLiteral("A")};  // the last: a sibling's name, case aside
  for (const QString& name : unsafe) {
    const int beeps = TestUserInterface().Beeps();
    rename(name);
    EXPECT_EQ(TestUserInterface().Beeps(), beeps + 1) << name.toStdString();
    EXPECT_EQ(alias.Dyn().GetString(u"Name"), QStringLiteral("x.txt")) << name.toStdString();
  }
  EXPECT_TRUE(Steps().isEmpty());
  rename(QStringLiteral("x.txt"));  // unchanged
  EXPECT_TRUE(Steps().isEmpty());
  EXPECT_FALSE(window->isWindowModified());

  rename(QStringLiteral("notes v2.txt"));
  EXPECT_EQ(alias.Dyn().GetString(u"Name"), QStringLiteral("notes v2.txt"));
  EXPECT_EQ(Steps(), QStringList{Text("UndoRename")});
  EXPECT_TRUE(window->isWindowModified());
  project->UndoManager()->Undo();
  EXPECT_EQ(Bytes(), before);

  // A plain page shows its suffix, keeps it out of the name, and Escape gives the edit up.
  Paint();
  QTest::mouseDClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(60, Top(2) + 18));
  EXPECT_EQ(field->text(), QStringLiteral("a.") + project->GetPage(2)->GetSuffix());
  EXPECT_EQ(field->selectedText(), QStringLiteral("a"));
  field->setText(QStringLiteral("other.") + project->GetPage(2)->GetSuffix());
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(field->isVisible());
  EXPECT_EQ(project->GetPage(2)->Dyn().GetString(u"Name"), QStringLiteral("a"));
  QTest::mouseDClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(60, Top(2) + 18));
  field->setText(QStringLiteral("other.") + project->GetPage(2)->GetSuffix());
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(project->GetPage(2)->Dyn().GetString(u"Name"), QStringLiteral("other"));
}

TEST_F(ProjectListWindow, DroppedFilesBecomeAliasPagesAndSpecialItemsAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("report.pdf"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
  }
  const QString folder = dir.filePath(QStringLiteral("assets"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString fifo = dir.filePath(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString missing = dir.filePath(QStringLiteral("gone.txt"));
  const QByteArray before = Bytes();
  const size_t pages = project->Page.size();

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(fifo), QUrl::fromLocalFile(folder),
                QUrl::fromLocalFile(missing)});
  DropOn(Into(2), data);

  ASSERT_EQ(project->Page.size(), pages + 2);
  const claPage& first = *project->Page[pages];
  const claPage& second = *project->Page[pages + 1];
  EXPECT_EQ(first.Dyn().GetString(u"Name"), QStringLiteral("report.pdf"));
  EXPECT_EQ(first.Dyn().GetInt(u"Parent"), 2);
  EXPECT_EQ(QUrl(first.Dyn().GetString(u"Alias")).toLocalFile(), file);
  EXPECT_EQ(second.Dyn().GetString(u"Name"), QStringLiteral("assets"));
  EXPECT_TRUE(second.Dyn().GetBool(u"AliasIsFolder"));
  EXPECT_TRUE(project->GetPage(2)->Dyn().GetBool(u"HasSubPages"));
  EXPECT_EQ(TestUserInterface().Beeps(), 2);
  EXPECT_EQ(Steps(), QStringList{Text("UndoInsert")});
  EXPECT_EQ(list->ListId, second.Dyn().GetInt(u"Id"));
  EXPECT_TRUE(window->isWindowModified());

  // The same name again under the same page gets a free variant.
  QMimeData again;
  again.setUrls({QUrl::fromLocalFile(file)});
  Paint();
  DropOn(Into(2), again);
  EXPECT_EQ(project->Page.back()->Dyn().GetString(u"Name"), QStringLiteral("report_1.pdf"));

  project->UndoManager()->Undo();
  project->UndoManager()->Undo();
  EXPECT_EQ(Bytes(), before);
}

// A socket and a file the user may not read are refused one by one with a beep; a drop of only
// such items changes nothing and opens no undo step.
TEST_F(ProjectListWindow, DroppedSocketsAndUnreadableFilesAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString socket = dir.filePath(QStringLiteral("socket"));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(socket);
  ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  struct CloseSocket {
    int fd;
    ~CloseSocket() { ::close(fd); }
  } closeSocket{fd};
  ASSERT_TRUE(QFileInfo(socket).exists() && !QFileInfo(socket).isFile() && !QFileInfo(socket).isDir());
  const QString locked = dir.filePath(QStringLiteral("locked.txt"));
  {
    QFile f(locked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("secret");
  }
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
  struct Unlock {
    QString file;
    ~Unlock() { QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }
  } unlock{locked};
  const QByteArray before = Bytes();
  const size_t pages = project->Page.size();

  struct Case {
    QString item;
    bool skipForRoot;
  };
  const Case cases[] = {{socket, false}, {locked, true}};
  int beeps = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.toStdString());
    // Root reads a file without permissions as any other.
    if (c.skipForRoot && QFileInfo(c.item).isReadable()) continue;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(c.item)});
    Paint();
    DropOn(Into(2), data);
    EXPECT_EQ(project->Page.size(), pages);
    EXPECT_EQ(TestUserInterface().Beeps(), ++beeps);
    EXPECT_TRUE(Steps().isEmpty());
    EXPECT_EQ(Bytes(), before);
  }
}

TEST_F(ProjectListWindow, PaintsRowsAndScrollsALongTree) {
  for (qint64 id = 30; id < 60; ++id) AddPage(id, 1, "p", false);
  Paint();
  EXPECT_TRUE(window->scrProject->isVisible());
  EXPECT_EQ(window->scrProject->maximum(), list->GetHeight() - list->height());
  const QImage shot = list->grab().toImage();
  // The selected row (b11, shown by Show) is filled with the selection colour.
  const QColor selection = shot.pixelColor(list->width() - 10, Top(5) + 2);
  EXPECT_NE(selection, shot.pixelColor(list->width() - 10, Top(6) + 2));
  if (!qEnvironmentVariableIsEmpty("SOLVANTO_PROJECTLIST_SHOT"))
    window->grab().save(QDir::temp().filePath(QStringLiteral("projectlist.png")));
  window->scrProject->setValue(100);
  Paint();
  EXPECT_EQ(Top(1), 24 - 100);
  EXPECT_EQ(list->GetIdFromPosition(Top(3) + 5, false, false), claListKey::Entry(3));
}

// A click on a page in the list shows that page's own settings, whichever area was selected on it
// before: a title typed next goes into the page and changes no area.
TEST_F(ProjectListWindow, AClickedPageShowsItsOwnPanelAndTakesWhatIsTyped) {
  claPage& page = *project->GetPage(6);
  page.Area.push_back(std::make_unique<claPageArea>(project, nullptr, 15, QStringLiteral("Header")));
  const QString areaId = page.Area.back()->Dyn().GetString(u"HtmlId");
  for (const qint64 shownBefore : {qint64(6), qint64(5)}) {
    SCOPED_TRACE(shownBefore == 6 ? "the same page" : "another page");
    list->Show(6, false);
    page.ChangeSelection(1);
    list->Show(shownBefore, false);
    SendMouse(list, QEvent::MouseButtonPress, QPoint(60, Top(6) + 10), Qt::LeftButton);
    SendMouse(list, QEvent::MouseButtonRelease, QPoint(60, Top(6) + 10), Qt::NoButton);
    ASSERT_EQ(list->ListId, 6);
    EXPECT_EQ(page.SelectedArea, 0);

    claProperties& content = window->canProperties->Properties();
    claPropertyEditTextTitle* title = nullptr;
    for (qsizetype s = 1; s <= content.SectionCount() && !title; ++s)
      for (qsizetype r = 1; r <= content.Section(s)->RowCount() && !title; ++r)
        title = dynamic_cast<claPropertyEditTextTitle*>(content.Section(s)->Row(r));
    ASSERT_NE(title, nullptr) << "the panel shows no page title row";
    const QString typed = QStringLiteral("About us %1").arg(shownBefore);
    title->CallSetFocus();
    EXPECT_TRUE(title->CallChangeValue(typed));
    EXPECT_EQ(page.Dyn().GetString(u"Title"), typed);
    EXPECT_EQ(page.Area.back()->Dyn().GetString(u"HtmlId"), areaId);
  }
}

// The list made narrow in German: a label it must shorten ("Mobiler…bereich") shows its whole
// text as the row's tooltip, whatever kind of row it is; one that fits shows none.
TEST_F(ProjectListWindow, AShortenedLabelShowsWholeAsItsTooltip) {
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("02 de"));
  project->GetPage(2)->Dyn().Assign(u"Name", QStringLiteral("Kontaktformular-für-Anfragen"));
  project->GetTemplatePage(8)->Dyn().Assign(u"Name", QStringLiteral("Vorlage für lange Seiten"));
  project->GetTemplateArea(9)->Dyn().Assign(u"Name", QStringLiteral("Mobiler Kopfbereich"));
  window->SetWidthProject(160, false, false);
  list->SetWidgetOpen(claListKey::Group(QStringLiteral("pagetemplate")), true);
  list->SetWidgetOpen(claListKey::Group(QStringLiteral("pagearea")), true);
  Paint();
  const struct {
    const char* name;
    claListKey key;
    QString whole;  // empty: shown whole, no tooltip
  } rows[] = {
      {"a page", claListKey::Entry(2), QStringLiteral("Kontaktformular-für-Anfragen.html")},
      {"a page that fits", claListKey::Entry(6), QString()},
      {"the start page", claListKey::Entry(1), QString()},
      {"a template page", claListKey::Entry(8), QStringLiteral("Vorlage für lange Seiten")},
      {"an area template", claListKey::Entry(9), QStringLiteral("Mobiler Kopfbereich")},
      {"a group's headline that fits", claListKey::Group(QStringLiteral("pagearea")), QString()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int top = list->RowTop(row.key);
    ASSERT_GE(top, 0) << "the row is not in the list";
    const QPoint at(list->width() / 2, top + 10);
    EXPECT_EQ(list->LabelTipAt(at), row.whole);
    // What the list's tooltip event shows there (a tip hidden fades out, so only shown ones are
    // looked at).
    if (row.whole.isEmpty()) continue;
    QHelpEvent help(QEvent::ToolTip, at, list->mapToGlobal(at));
    QCoreApplication::sendEvent(list, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), row.whole);
  }
  QToolTip::hideText();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
}

namespace {
// Whether the canvas shows an object the project holds, or nothing.
bool ShowsLiveObject(const winDocument& window, const claProject& project) {
  const claPage* page = window.canEditor->Page();
  const claPageArea* area = window.canEditor->Area();
  for (const auto* pages : {&project.Page, &project.TemplatePage})
    for (size_t i = 1; i < pages->size(); ++i) {
      if ((*pages)[i].get() == page) return true;
      for (size_t a = 1; a < (*pages)[i]->Area.size(); ++a)
        if (!page && (*pages)[i]->Area[a].get() == area) return true;
    }
  for (size_t i = 1; i < project.TemplateArea.size(); ++i)
    if (!page && project.TemplateArea[i].get() == area) return true;
  return !page && !area;
}
}  // namespace

// Every page command over pages with and without sub-pages, content and templates, taken back
// and brought back three times through the window's Undo and Redo: each replay gives the document
// as it was on that side, and leaves the canvas on an object the project holds (a redo of a
// folder's deletion once left it on a sub-page the step had freed, and the window crashed).
TEST_F(ProjectListWindow, UndoAndRedoOfEveryPageCommandLeaveTheWindowOnALivePage) {
  // c becomes a folder of two sub-pages; c1 holds content and shows the page template T1.
  project->GetPage(6)->Dyn().Assign(u"HasSubPages", true);
  AddPage(10, 6, "c1", false);
  AddPage(11, 6, "c2", false);
  claPage& c1 = *project->GetPage(10);
  c1.Dyn().Assign(u"TemplatePage", qint64(7));
  claPageArea* area = claSiteFixtures::AddArea(*project, c1, 980, 200);
  claSiteFixtures::AddItem(*project, *area, 0, 20, 20, 200, 60, claColor(200, 0, 0));
  claSiteFixtures::AddArea(*project, *project->GetTemplatePage(7), 980, 80);
  Paint();

  struct Case {
    const char* name;
    qint64 shown;  // the entry selected and shown when the command runs
    std::function<void()> command;
  };
  const auto remove = [&] { window->canRemove_Action(); };
  const auto duplicate = [&] { window->canDuplicate_Action(); };
  const Case cases[] = {
      {"a folder page whose sub-pages hold content, deleted", 6, remove},
      {"a folder page deleted while its sub-page is shown", 10, [&] {
         window->SetListId(6);
         window->canRemove_Action();
       }},
      {"a page without sub-pages deleted", 2, remove},
      {"a page template a page shows, deleted", 7, remove},
      {"an area template deleted", 9, remove},
      {"a folder page duplicated with its sub-pages", 6, duplicate},
      {"a page without sub-pages duplicated", 2, duplicate},
      {"a page template duplicated", 7, duplicate},
      {"a folder page moved with its sub-pages", 6, [&] { DragRow(6, QPoint(49, Top(2) + 36)); }},
      {"a page indented into a folder page", 2, [&] { DragRow(2, Into(11)); }},
      {"a page moved out of its folder", 11, [&] { DragRow(11, QPoint(49, Top(5) + 36)); }},
      {"a page inserted", 10, [&] { window->canAddPage_MenuAction(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->ShowListEntry(c.shown);
    Paint();
    const QByteArray before = Bytes();
    const qint64 at = project->UndoManager()->Pos();
    c.command();
    Paint();
    ASSERT_GT(project->UndoManager()->Pos(), at) << "the command made no step";
    const QByteArray after = Bytes();
    ASSERT_NE(after, before);
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(round);
      window->_EditUndo_Action();
      Paint();
      EXPECT_TRUE(ShowsLiveObject(*window, *project)) << "after the undo";
      EXPECT_EQ(Bytes(), before) << "the undo";
      window->_EditRedo_Action();
      Paint();
      EXPECT_TRUE(ShowsLiveObject(*window, *project)) << "after the redo";
      EXPECT_EQ(Bytes(), after) << "the redo";
    }
    // The next command starts from the same tree.
    window->_EditUndo_Action();
    Paint();
    ASSERT_EQ(Bytes(), before);
  }
}

// Project and design files end to end: header, body, older formats, damage and atomic saving.
#include "Multilingual.h"
#include "ProjectFileBytes.h"
#include "claHost.h"
#include "claBinaryStream.h"
#include "claChunkBuffer.h"
#include "claCodeSnippets.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFontTemplates.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claProjectWriter.h"
#include "claRecordSnapshot.h"
#include "claSpace.h"
#include "claTestUserInterface.h"
#include "support/claAddressSpaceRoom.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <limits>
#include <thread>

namespace {
claTestUserInterface& Ui() { return static_cast<claTestUserInterface&>(Host().UserInterface()); }

// An item type of the tests whose save cancels the project's save once.
class CancellingItem : public claPageItem {
 public:
  static inline bool Armed = false;

 protected:
  void Event_Construct() override { SetType(QStringLiteral("Shape")); }
  void Event_Save(bool) override {
    if (Armed) {
      Armed = false;
      Base()->CancelSave = true;
    }
  }
};

claPage& AddPage(claProject& p, std::vector<std::unique_ptr<claPage>>& list, qint64 parent = 0) {
  list.push_back(std::make_unique<claPage>(&p, std::make_unique<claDynamicVariables>(&p), p.GetId(), parent,
                                           QStringLiteral("page%1").arg(list.size())));
  return *list.back();
}
claPageArea& AddArea(claProject& p, std::vector<std::unique_ptr<claPageArea>>& list) {
  list.push_back(std::make_unique<claPageArea>(&p, std::make_unique<claDynamicVariables>(&p), p.GetId(), QString()));
  return *list.back();
}
void AddItem(claProject& p, claPageArea& area, const QString& type) {
  auto item = claItemFactory::Create(type, &p, std::make_unique<claDynamicVariables>(&p));
  item->Dyn().Assign(u"Id", p.GetId());
  area.Space.front()->Item.push_back(std::move(item));
}

// Pages with areas of every kind, a page template, an area template, items of every type the
// factory knows and a placeholder, a snippet and a used media entry.
std::unique_ptr<claProject> Fixture() {
  auto p = std::make_unique<claProject>();
  p->Information = QStringLiteral("A small site");
  p->PreviewPicture = QImage(4, 3, QImage::Format_ARGB32);
  p->PreviewPicture.fill(Qt::red);
  claPage& start = AddPage(*p, p->Page);
  AddPage(*p, p->Page, start.Dyn().GetInt(u"Id"));
  claPage& templatePage = AddPage(*p, p->TemplatePage);
  AddArea(*p, templatePage.Area);
  claPageArea& templateArea = AddArea(*p, p->TemplateArea);
  AddItem(*p, templateArea, QStringLiteral("Text"));
  for (const char* kind : {"", "Blog", "Guestbook", "Newsletter"}) {
    claPageArea& area = AddArea(*p, start.Area);
    if (*kind) area.Dyn().Assign(QString::fromLatin1(kind), true);
  }
  for (const char* type : {"Shape", "Text", "Picture", "Frame", "Menu", "Media", "Code", "Counter", "Gallery", "Form",
                           "Path", "Product", "Cart", "Search", "SocialMarketing", "Animation", "LinkShape", "Button",
                           "3d", "SomethingNew"})
    AddItem(*p, *start.Area[1], QString::fromLatin1(type));
  start.Area[2]->Dyn().Assign(u"TemplateArea", templateArea.Dyn().GetInt(u"Id"));
  // Areas in the form editing keeps them (one empty space after the last that holds items), as
  // every area read from a file is.
  for (auto* list : {&start.Area, &templatePage.Area, &p->TemplateArea})
    for (size_t i = 1; i < list->size(); ++i) (*list)[i]->SkipToSpace(0);
  start.Snippets().Dyn().Assign(u"NotAllocatedCode", QByteArray("<b>later</b>"));
  const qint64 key = p->Media().InsertMedia(QByteArray(1000, 'x'), QStringLiteral("file.bin"), QImage(), QString());
  start.Dyn().Assign(u"MenuPicture", key);
  return p;
}

QByteArray Bytes(claProject& p, bool design = false) { return ProjectFileBytes(p, design); }

claProjectFile::ReadResult Read(const QByteArray& bytes, bool design = false) {
  return ReadProjectFileBytes(bytes, design);
}

QByteArray Header(qint32 version) {
  QByteArray bytes;
  claBinaryStream s(&bytes);
  s.WritePString(claProjectFile::HeaderText());
  s.WriteInt32(version);
  s.Close();
  return bytes;
}

class ProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    Ui().Clear();
  }
};
}  // namespace

TEST_F(ProjectFileTest, SaveLoadSaveGivesIdenticalBytes) {
  // A project as the program holds it after opening a file it wrote: loading gives the master text
  // style its type and each area its empty editing space, and each media entry notes the offset
  // its bytes were read from, so a project built in memory settles after its second reading.
  auto once = Read(Bytes(*Fixture()));
  ASSERT_TRUE(once.project) << once.error.toStdString();
  auto opened = Read(Bytes(*once.project));
  ASSERT_TRUE(opened.project) << opened.error.toStdString();
  const QByteArray first = Bytes(*opened.project);
  auto read = Read(first);
  ASSERT_TRUE(read.project) << read.error.toStdString();
  EXPECT_EQ(read.version, 9);
  const QByteArray second = Bytes(*read.project);
  EXPECT_EQ(second, first);
  claProject& p = *read.project;
  ASSERT_EQ(p.Page.size(), 3u);
  ASSERT_EQ(p.Page[1]->Area.size(), 5u);
  EXPECT_EQ(p.Page[1]->Area[1]->Space.front()->Item.size(), 21u);
  EXPECT_EQ(p.Information, QStringLiteral("A small site"));
  EXPECT_EQ(p.PreviewPicture.size(), QSize(4, 3));
  EXPECT_EQ(p.Page[1]->Snippets().Dyn().GetString(u"NotAllocatedCode"), QStringLiteral("<b>later</b>"));
  EXPECT_EQ(p.Media().Count(), 1);
  EXPECT_EQ(p.Dyn().GetString(u"SolvantoVersion"), Host().ShortVersion());
}

// A project whose records hold keys longer than a record can hold once written (damaged UTF-8
// grows when decoded): a save used to write two such keys as one, so a reopened project lost an
// entry.
TEST_F(ProjectFileTest, AProjectWithKeysTooLongForARecordReadsBackWholeAfterASave) {
  QFile fixture(QStringLiteral(SOLVANTO_TEST_DATA "/project-long-keys.svp"));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  const claProjectFile::ReadResult first = Read(fixture.readAll());
  ASSERT_TRUE(first.project) << first.error.toStdString();
  const QByteArray saved = Bytes(*first.project);
  const claProjectFile::ReadResult second = Read(saved);
  ASSERT_TRUE(second.project) << second.error.toStdString();
  ASSERT_FALSE(second.incomplete);
  EXPECT_EQ(Bytes(*second.project), saved);
  ASSERT_EQ(second.project->Page.size(), first.project->Page.size());
  for (size_t i = 1; i < first.project->Page.size(); ++i)
    EXPECT_EQ(second.project->Page[i]->Dyn().Count(), first.project->Page[i]->Dyn().Count()) << "page " << i;
}

TEST_F(ProjectFileTest, DesignBlanksCriticalValuesAndBecomesANewSite) {
  auto project = Fixture();
  project->Dyn().Assign(u"LastPublishServer", QByteArray("ftp.example.com"));
  project->Dyn().Assign(u"AdminPassword", QByteArray("s3cret-pass"));
  const QByteArray design = Bytes(*project, true);
  EXPECT_FALSE(design.contains("s3cret-pass"));
  EXPECT_FALSE(design.contains("ftp.example.com"));
  auto read = Read(design, true);
  ASSERT_TRUE(read.project) << read.error.toStdString();
  EXPECT_EQ(read.project->Dyn().GetString(u"LastPublishServer"), QString());
  EXPECT_EQ(read.project->Dyn().GetString(u"AdminPassword"), QString());

  auto asProject = Read(Bytes(*project));
  ASSERT_TRUE(asProject.project);
  EXPECT_EQ(asProject.project->Dyn().GetString(u"LastPublishServer"), QStringLiteral("ftp.example.com"));
}

// Older files kept the folder a file was last chosen from, a folder of the machine that wrote
// them: such a file still opens, and what is saved from it no longer carries the folder.
TEST_F(ProjectFileTest, AFolderOfAnOlderFileOpensButIsNotSavedAgain) {
  auto project = Fixture();
  project->Dyn().Assign(u"PathLastComponent", QStringLiteral("/home/someone/Pictures"));
  for (const bool design : {false, true}) {
    SCOPED_TRACE(design);
    const QByteArray old = Bytes(*project, design);
    ASSERT_TRUE(old.contains("/home/someone/Pictures"));
    auto read = Read(old, design);
    ASSERT_TRUE(read.project) << read.error.toStdString();
    EXPECT_EQ(read.project->Page.size(), 3u);
    EXPECT_FALSE(read.project->Dyn().HasKey(u"PathLastComponent"));
    const QByteArray saved = Bytes(*read.project, design);
    EXPECT_FALSE(saved.contains("PathLastComponent"));
    EXPECT_FALSE(saved.contains("/home/someone/Pictures"));
  }
  EXPECT_FALSE(claProject().Dyn().HasKey(u"PathLastComponent"));
}

TEST_F(ProjectFileTest, HeadersThatCannotBeOpenedSayWhy) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* says;
  } cases[] = {
      {"newer format", Header(10), "newer version"},
      {"foreign file", QByteArray("\x05hello\x09\0\0\0", 10), "not a Solvanto"},
      {"empty file", QByteArray(), "damaged"},
  };
  for (const Case& c : cases) {
    auto read = Read(c.bytes);
    EXPECT_FALSE(read.project) << c.name;
    EXPECT_TRUE(read.error.contains(QString::fromLatin1(c.says))) << c.name << ": " << read.error.toStdString();
  }
  // A file of format 1 or lower is converted; one that ends after its header converts to nothing
  // and says so.
  for (qint32 version : {1, 0}) {
    auto read = Read(Header(version));
    EXPECT_TRUE(read.incomplete) << version;
    EXPECT_TRUE(read.error.contains(u"could not be loaded completely")) << version << ": " << read.error.toStdString();
    EXPECT_TRUE(read.error.contains(u"Solvanto 1")) << version << ": " << read.error.toStdString();
  }
}

TEST_F(ProjectFileTest, EveryTruncationIsRefusedAndNoCorruptionCrashes) {
  // Every cut of a small project (a page and a media entry) is refused...
  claProject small;
  AddPage(small, small.Page);
  small.Page[1]->Dyn().Assign(u"MenuPicture",
                              small.Media().InsertMedia(QByteArray(64, 'm'), QStringLiteral("m.bin"), QImage(), QString()));
  const QByteArray whole = Bytes(small);
  ASSERT_TRUE(Read(whole).project);
  for (qsizetype n = 0; n < whole.size(); ++n) {
    auto read = Read(whole.left(n));
    ASSERT_FALSE(read.project) << "a file cut after " << n << " of " << whole.size() << " bytes opened";
    ASSERT_FALSE(read.error.isEmpty());
  }
  // ...and random damage to one with an area and items opens or is refused, never crashes or hangs.
  AddItem(small, AddArea(small, small.Page[1]->Area), QStringLiteral("Shape"));
  AddItem(small, AddArea(small, small.TemplateArea), QStringLiteral("Group"));
  const QByteArray larger = Bytes(small);
  QRandomGenerator random(4711);
  for (int round = 0; round < 300; ++round) {
    QByteArray damaged = larger;
    const int flips = 1 + random.bounded(4);
    for (int f = 0; f < flips; ++f)
      damaged[random.bounded(static_cast<int>(damaged.size()))] = static_cast<char>(random.bounded(256));
    if (round % 3 == 0) damaged.truncate(random.bounded(static_cast<int>(damaged.size())));
    auto read = Read(damaged);
    EXPECT_TRUE(read.project || !read.error.isEmpty()) << "round " << round;
  }
}

TEST_F(ProjectFileTest, StructuralDamageIsRefused) {
  {
    claProject none;
    auto read = Read(Bytes(none));
    EXPECT_FALSE(read.project);
    EXPECT_TRUE(read.error.contains(QStringLiteral("no pages")));
  }
  {
    claProject loop;
    AddPage(loop, loop.Page);
    claPageArea& x = AddArea(loop, loop.TemplateArea);
    x.Dyn().Assign(u"TemplateArea", x.Dyn().GetInt(u"Id"));
    EXPECT_FALSE(Read(Bytes(loop)).project) << "an area template naming itself";
  }
}

// One bad parent link must not cost the user every page of the file.
TEST_F(ProjectFileTest, ParentPagesInALoopMoveToTheTopLevelAndTheUserIsTold) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  struct Case {
    const char* name;
    // Parents by position in the page list (0: none); position 1 is the start page.
    std::vector<int> parents;
    std::vector<int> moved;  // positions whose page moves to the top level
  } cases[] = {
      {"no loop", {0, 1, 2}, {}},
      {"two pages naming each other", {0, 3, 2}, {3}},
      {"a page naming itself", {0, 2, 1}, {2}},
      {"a loop of three beside a sound branch", {0, 1, 4, 5, 3}, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claProject p;
    for (size_t i = 0; i < c.parents.size(); ++i) AddPage(p, p.Page);
    for (size_t i = 0; i < c.parents.size(); ++i)
      p.Page[i + 1]->Dyn().Assign(u"Parent", c.parents[i] ? p.Page[size_t(c.parents[i])]->Dyn().GetInt(u"Id") : qint64(0));
    auto read = Read(Bytes(p));
    ASSERT_TRUE(read.project) << read.error.toStdString();
    const claProject& got = *read.project;
    ASSERT_EQ(got.Page.size(), p.Page.size()) << "every page is kept";
    for (size_t i = 1; i < got.Page.size(); ++i) {
      const bool moved = std::find(c.moved.begin(), c.moved.end(), int(i)) != c.moved.end();
      const qint64 before = p.Page[i]->Dyn().GetInt(u"Parent");
      EXPECT_EQ(got.Page[i]->Dyn().GetInt(u"Parent"), moved ? 0 : before) << "page " << i;
      // Every walk up the tree ends.
      QSet<qint64> seen;
      for (qint64 id = got.Page[i]->Dyn().GetInt(u"Id"); id != 0;) {
        ASSERT_FALSE(seen.contains(id)) << "page " << i << " is still in a loop";
        seen.insert(id);
        qint64 parent = 0;
        for (size_t k = 1; k < got.Page.size(); ++k)
          if (got.Page[k]->Dyn().GetInt(u"Id") == id) parent = got.Page[k]->Dyn().GetInt(u"Parent");
        id = parent;
      }
    }
    EXPECT_EQ(got.ChangedByLoad, !c.moved.empty());
    ASSERT_EQ(got.LoadNotes.size(), c.moved.empty() ? 0 : 1);
    for (int m : c.moved) {
      const QString name = p.Page[size_t(m)]->Dyn().GetString(u"Name");
      EXPECT_TRUE(got.LoadNotes[0].contains(u'"' + name + u'"')) << got.LoadNotes[0].toStdString();
    }
    if (!c.moved.empty()) {
      // The list shows a page as a parent exactly when a page names it.
      for (size_t i = 2; i < got.Page.size(); ++i) {
        bool named = false;
        for (size_t k = 1; k < got.Page.size(); ++k)
          named |= got.Page[k]->Dyn().GetInt(u"Parent") == got.Page[i]->Dyn().GetInt(u"Id");
        EXPECT_EQ(got.Page[i]->Dyn().GetBool(u"HasSubPages"), named) << "page " << i;
      }
      // Saved again, the repaired tree reads without any repair.
      auto again = Read(Bytes(*read.project));
      ASSERT_TRUE(again.project);
      EXPECT_FALSE(again.project->ChangedByLoad);
      EXPECT_TRUE(again.project->LoadNotes.isEmpty());
    }
  }
}

TEST_F(ProjectFileTest, OldDefaultStatisticsPasswordsCountAsNoneWhateverTheVersion) {
  struct Case {
    const char* version;
    const char* password;
    const char* after;
  } cases[] = {{"4.1", "quilp", ""}, {"10.0", "tulmeq407", ""}, {"4.6", "quilp", ""}, {"3.5", "mine", "mine"}};
  for (const Case& c : cases) {
    auto project = Fixture();
    project->Dyn().Assign(u"AdminPassword", QByteArray(c.password));
    QByteArray bytes = Bytes(*project);
    // Save stamps the running version; put the case's version text in its place.
    const QByteArray running = Host().ShortVersion().toUtf8();
    const qsizetype at = bytes.indexOf(QByteArray("SolvantoVersion"));
    ASSERT_GT(at, 0);
    const qsizetype value = bytes.indexOf(running, at);
    bytes.replace(value - 4, 4 + running.size(), [&] {
      QByteArray v;
      claBinaryStream s(&v);
      s.WriteInt32(static_cast<qint32>(qstrlen(c.version)));
      s.WriteBytes(c.version, static_cast<qint64>(qstrlen(c.version)));
      s.Close();
      return v;
    }());
    auto read = Read(bytes);
    ASSERT_TRUE(read.project) << c.version << " " << read.error.toStdString();
    EXPECT_EQ(read.project->Dyn().GetString(u"AdminPassword"), QString::fromLatin1(c.after)) << c.version;
  }
}

namespace {
// A file of format 7 as older programs wrote it: page records without snippet lists, old code
// fields, no id counter.
QByteArray Version7File(bool retina) {
  claProject p;
  p.Dyn().Assign(u"Retina", retina);
  p.Dyn().Assign(u"IdCounter", qint64(0));
  p.Dyn().Assign(u"AdminPassword", QByteArray("quilp"));
  QByteArray bytes = Header(7);
  claBinaryStream s(&bytes);
  s.WriteInt32(0);
  s.WritePString(QByteArray("old"));
  p.Dyn().Save(s, false);
  s.WriteInt32(2);
  for (qint64 id : {5, 9}) {
    claDynamicVariables page;
    page.Assign(u"Id", id);
    page.Assign(u"Parent", qint64(id == 9 ? 5 : 0));
    page.Assign(u"TemplatePage", qint64(0));
    page.Assign(u"DisableContent", false);
    page.Assign(u"HtmlHeaderCode", QByteArray(id == 5 ? "<meta x>" : ""));
    page.Assign(u"HtmlBodyCode", QByteArray());
    page.Assign(u"HtmlCssCode", QByteArray());
    page.Save(s, false);
    s.WriteInt32(0);  // no areas
  }
  s.WriteInt32(0);
  s.WriteInt32(0);
  p.FontTemplates().Save(s);
  p.Media().Save(s);
  s.Close();
  return bytes;
}
}  // namespace

TEST_F(ProjectFileTest, AFileOfFormatSevenLoadsWithItsRepairs) {
  auto read = Read(Version7File(true));
  ASSERT_TRUE(read.project) << read.error.toStdString();
  claProject& p = *read.project;
  EXPECT_EQ(read.version, 7);
  EXPECT_FALSE(p.Dyn().GetBool(u"Retina"));
  EXPECT_EQ(p.Page[1]->Dyn().GetInt(u"Id"), 1);
  EXPECT_EQ(p.Page[2]->Dyn().GetInt(u"Id"), 2);
  EXPECT_EQ(p.Page[2]->Dyn().GetInt(u"Parent"), 1);
  EXPECT_EQ(p.Dyn().GetInt(u"IdCounter"), 2);
  EXPECT_EQ(p.Page[1]->Snippets().Dyn().GetString(u"NotAllocatedCode"), QStringLiteral("<meta x>"));
  EXPECT_EQ(p.Dyn().GetString(u"AdminPassword"), QString());
  EXPECT_FALSE(p.OpenOldFontHack);
  // The repaired project is written as format 9 and reads back as it is.
  auto again = Read(Bytes(p));
  ASSERT_TRUE(again.project);
  EXPECT_EQ(Bytes(*again.project), Bytes(p));
}

TEST_F(ProjectFileTest, AFileOfFormatEightKeepsRetina) {
  auto project = Fixture();
  project->Dyn().Assign(u"Retina", false);
  QByteArray bytes = Bytes(*project);
  auto read7 = Read(bytes);
  ASSERT_TRUE(read7.project);
  EXPECT_FALSE(read7.project->Dyn().GetBool(u"Retina"));
  project->Dyn().Assign(u"Retina", true);
  bytes = Bytes(*project);
  bytes.replace(Header(9), Header(8));
  auto read8 = Read(bytes);
  ASSERT_TRUE(read8.project) << read8.error.toStdString();
  EXPECT_TRUE(read8.project->Dyn().GetBool(u"Retina"));
}

TEST_F(ProjectFileTest, FailedAndCancelledSavesLeaveTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("site.svp"));
  auto project = Fixture();
  ASSERT_EQ(claProjectFile::Save(*project, path, false), claProjectFile::SaveResult::Saved);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();

  auto item = claPageItem::New<CancellingItem>(project.get(), std::make_unique<claDynamicVariables>(project.get()), 999);
  project->Page[1]->Area[1]->Space.front()->Item.push_back(std::move(item));
  CancellingItem::Armed = true;
  EXPECT_EQ(claProjectFile::Save(*project, path, false), claProjectFile::SaveResult::Cancelled);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  file.close();
  EXPECT_TRUE(Ui().Messages().isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("site.svp")}) << "no temporary file left";
  EXPECT_EQ(claProjectFile::Save(*project, path, false), claProjectFile::SaveResult::Saved) << "the next save is whole";

  QString error;
  EXPECT_EQ(claProjectFile::Save(*project, dir.filePath(QStringLiteral("missing/site.svp")), false, true, &error),
            claProjectFile::SaveResult::Failed);
  EXPECT_EQ(Ui().Messages().size(), 1);
  EXPECT_TRUE(error.contains(QStringLiteral("not saved")));
}

TEST_F(ProjectFileTest, AFailedOpenTellsOnceAndLeavesTheFileAsItWas) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("broken.svp"));
  auto project = Fixture();
  project->Dyn().Assign(u"AdminPassword", QByteArray("hunter22"));
  QByteArray bytes = Bytes(*project);
  bytes.chop(10);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  const QDateTime stamp = QFileInfo(path).lastModified();
  EXPECT_EQ(claProjectFile::Open(path, false), nullptr);
  ASSERT_EQ(Ui().Messages().size(), 1);
  EXPECT_TRUE(Ui().Messages().front().contains(QStringLiteral("broken.svp")));
  EXPECT_FALSE(Ui().Messages().front().contains(QStringLiteral("hunter22")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), bytes);
  EXPECT_EQ(QFileInfo(path).lastModified(), stamp);
}

// Bytes after the project's end (a file damaged, or written over) are no reason to lose the project:
// it opens, and the read notes them once; a file without them notes nothing.
TEST_F(ProjectFileTest, BytesAfterTheProjectsEndAreNotedOnceAndTheProjectOpens) {
  const QByteArray whole = Bytes(*Fixture());
  EXPECT_TRUE(Read(whole).project->LoadNotes.isEmpty());
  const claProjectFile::ReadResult read = Read(whole + QByteArray(4096, '\0'));
  ASSERT_TRUE(read.project) << read.error.toStdString();
  ASSERT_EQ(read.project->LoadNotes.size(), 1) << read.project->LoadNotes.join(u'|').toStdString();
  EXPECT_TRUE(read.project->LoadNotes.front().contains(QStringLiteral("4096"))) << read.project->LoadNotes.front().toStdString();
  EXPECT_EQ(Bytes(*read.project), Bytes(*Read(whole).project)) << "the project read is the one without them";
}

// A count of -1 where the writer never writes a "none" (the media library's, the font templates')
// opened the project without its five media and called it whole; a save then wrote it without
// them. Such a count is damage: the file is refused and names it.
TEST_F(ProjectFileTest, ACountOfNoneWhereTheFormatHasNoneIsRefusedAndNamed) {
  auto project = Fixture();
  for (int i = 0; i < 4; ++i)
    project->Media().InsertMedia(QByteArray(100 + i, char('a' + i)), QStringLiteral("m%1.bin").arg(i), QImage(), QString());
  ASSERT_EQ(project->Media().Count(), 5);
  const QByteArray whole = Bytes(*project);
  QByteArray fonts, media;
  {
    claBinaryStream s(&fonts);
    project->FontTemplates().Save(s);
    s.Close();
    claBinaryStream m(&media);
    project->Media().Save(m, false);
    m.Close();
  }
  ASSERT_TRUE(whole.endsWith(QByteArray(fonts + media)));
  const qsizetype mediaAt = whole.size() - media.size();
  const qsizetype fontsAt = mediaAt - fonts.size();
  const auto withCount = [&whole](qsizetype at, qint32 field) {
    QByteArray bytes = whole;
    qToLittleEndian(field, bytes.data() + at);
    return bytes;
  };
  struct Case {
    const char* name;
    QByteArray bytes;
    QString refusal;
  } cases[] = {
      {"media count -1", withCount(mediaAt, -1), QStringLiteral("-1 media files announced at byte %1").arg(mediaAt)},
      {"font template count -1", withCount(fontsAt, -1),
       QStringLiteral("-1 font templates announced at byte %1").arg(fontsAt)},
      {"both -1", QByteArray(withCount(mediaAt, -1).left(fontsAt) + QByteArray("\xff\xff\xff\xff", 4) + fonts.mid(4) +
                      QByteArray("\xff\xff\xff\xff", 4) + media.mid(4)),
       QStringLiteral("-1 font templates announced at byte %1").arg(fontsAt)},
  };
  for (const Case& c : cases) {
    const claProjectFile::ReadResult read = Read(c.bytes);
    EXPECT_FALSE(read.project) << c.name << ": opened with " << (read.project ? read.project->Media().Count() : 0)
                               << " media";
    EXPECT_TRUE(read.error.contains(c.refusal)) << c.name << ": " << read.error.toStdString();
  }
  const claProjectFile::ReadResult sound = Read(whole);
  ASSERT_TRUE(sound.project) << sound.error.toStdString();
  EXPECT_EQ(sound.project->Media().Count(), 5);
}

// A stored preview picture that does not decode (a damaged file) left only libpng's bare line on
// standard error: the project opens without it, and its note names the file and says what libpng
// found; nothing of it goes to standard error.
TEST_F(ProjectFileTest, ADamagedPreviewPictureOpensTheProjectWithANoteNamingTheFile) {
  auto project = Fixture();
  QImage picture(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 255));
  project->PreviewPicture = picture;
  QByteArray bytes = Bytes(*project);
  const qsizetype at = 1 + claProjectFile::HeaderText().size() + 4;  // the preview's length
  const qint32 length = qFromLittleEndian<qint32>(bytes.constData() + at);
  ASSERT_GT(length, 100);
  ASSERT_TRUE(bytes.mid(at + 4, 4) == QByteArray("\x89PNG", 4));
  bytes[at + 4 + length - 20] = char(bytes[at + 4 + length - 20] ^ 0x5a);  // inside the picture's data
  // What the read writes on standard error, caught in a file of the test's.
  QTemporaryFile caught;
  ASSERT_TRUE(caught.open());
  std::fflush(stderr);
  const int saved = ::dup(2);
  ASSERT_GE(saved, 0);
  ::dup2(caught.handle(), 2);
  const claProjectFile::ReadResult read = ReadProjectFileBytes(bytes, false);
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  caught.seek(0);
  const QByteArray printed = caught.readAll();
  EXPECT_FALSE(printed.contains("libpng")) << printed.toStdString();
  ASSERT_TRUE(read.project) << read.error.toStdString();
  EXPECT_TRUE(read.project->PreviewPicture.isNull());
  ASSERT_EQ(read.project->LoadNotes.size(), 1);
  EXPECT_TRUE(read.project->LoadNotes.front().contains(QStringLiteral("preview picture stored in \"test.svp\"")))
      << read.project->LoadNotes.front().toStdString();
  // libpng's words for the damage ("IDAT: incorrect data check") are in the note.
  EXPECT_TRUE(read.project->LoadNotes.front().contains(QStringLiteral("IDAT"))) << read.project->LoadNotes.front().toStdString();
  EXPECT_EQ(read.project->Media().Count(), project->Media().Count());
  EXPECT_TRUE(Read(Bytes(*project)).project->LoadNotes.isEmpty()) << "a sound preview gives no note";
}

// An integer that needs more than 32 bits (an IdCounter of 9.2e18 came back as -1316134912) is
// written whole; one that fits keeps the entry every reader of the format knows.
TEST_F(ProjectFileTest, AnIdCounterBeyond32BitsSurvivesASave) {
  auto project = Fixture();
  constexpr qint64 kCounter = 9200000000000000000LL;
  project->Dyn().Assign(u"IdCounter", kCounter);
  const auto once = Read(Bytes(*project));
  ASSERT_TRUE(once.project) << once.error.toStdString();
  EXPECT_EQ(once.project->Dyn().GetInt(u"IdCounter"), kCounter);
  const auto twice = Read(Bytes(*once.project));
  ASSERT_TRUE(twice.project) << twice.error.toStdString();
  EXPECT_EQ(twice.project->Dyn().GetInt(u"IdCounter"), kCounter);
  const auto thrice = Read(Bytes(*twice.project));
  ASSERT_TRUE(thrice.project) << thrice.error.toStdString();
  EXPECT_EQ(Bytes(*thrice.project), Bytes(*twice.project));
}

// The address sanitizer maps a stack of its own for every thread it sees start (some 11 MB each),
// which counts against any cap of the address space: there the cap leaves room for those too. A
// reader that sizes an allocation from the count still passes it by gigabytes.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOLVANTO_SANITIZER_STACKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOLVANTO_SANITIZER_STACKS 1
#endif

namespace {
#if defined(SOLVANTO_SANITIZER_STACKS)
constexpr qint64 kReadingRoom = qint64(1) << 30;
#else
constexpr qint64 kReadingRoom = qint64(100) << 20;
#endif

// A file of `version` whose body is `body`, after an empty preview and information.
QByteArray FileOf(qint32 version, const std::function<void(claBinaryStream&)>& body) {
  QByteArray bytes = Header(version);
  claBinaryStream s(&bytes);
  s.WriteInt32(0);
  s.WritePString(QByteArray());
  body(s);
  s.Close();
  return bytes;
}

// The smallest page record: an empty store, no areas, an empty snippet store and no snippets.
void EmptyPage(claBinaryStream& s) {
  s.WriteInt32(0);
  s.WriteInt32(0);
  s.WriteInt32(0);
  s.WriteInt32(-1);
}
}  // namespace

// A count no file of its size could hold (a 68-byte file announcing 2^31 - 1 pages made the
// reader allocate 16 GB before it looked at anything) is refused as damage, naming the count and
// its byte, in every way a project is opened, with no more than 100 MB of address space taken.
TEST_F(ProjectFileTest, ACountTheFileCannotHoldIsRefusedBeforeAnythingIsAllocated) {
  constexpr qint32 kHuge = 0x7FFFFFFF;
  const qint32 version = claProjectFile::kFormatVersion;
  struct Case {
    const char* name;
    QByteArray bytes;
    QString refusal;
  } cases[] = {
      {"pages", FileOf(version, [](claBinaryStream& s) {
         s.WriteInt32(0);
         s.WriteInt32(kHuge);
       }),
       QStringLiteral("2147483647 pages announced at byte ")},
      {"page templates", FileOf(version, [](claBinaryStream& s) {
         s.WriteInt32(0);
         s.WriteInt32(1);
         EmptyPage(s);
         s.WriteInt32(200000000);
       }),
       QStringLiteral("200000000 page templates announced at byte ")},
      {"area templates", FileOf(version, [](claBinaryStream& s) {
         s.WriteInt32(0);
         s.WriteInt32(1);
         EmptyPage(s);
         s.WriteInt32(0);
         s.WriteInt32(kHuge);
       }),
       QStringLiteral("2147483647 area templates announced at byte ")},
      {"font templates", FileOf(version, [](claBinaryStream& s) {
         s.WriteInt32(0);
         s.WriteInt32(1);
         EmptyPage(s);
         s.WriteInt32(0);
         s.WriteInt32(0);
         s.WriteInt32(kHuge);
       }),
       QStringLiteral("2147483647 font templates announced at byte ")},
      {"media files", FileOf(version, [](claBinaryStream& s) {
         s.WriteInt32(0);
         s.WriteInt32(1);
         EmptyPage(s);
         s.WriteInt32(0);
         s.WriteInt32(0);
         s.WriteInt32(0);
         s.WriteInt32(kHuge);
       }),
       QStringLiteral("2147483647 media files announced at byte ")},
      {"pages of a file of format 1", FileOf(1, [](claBinaryStream& s) {
         s.WriteInt32(0);
         s.WriteInt32(0);
         s.WriteInt32(kHuge);
       }),
       QStringLiteral("2147483647 pages announced at byte ")},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("small.svp"));
  const auto readFile = [&path](claPageReading reading) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return claProjectFile::ReadResult{};
    return claProjectFile::Read(file, false, QStringLiteral("small.svp"), nullptr, reading);
  };
  for (const Case& c : cases) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(c.bytes);
    out.close();
    // Every way in: the document window's open (on its job thread), the command line's and a
    // design's, and the page reading of each kind.
    struct Way {
      const char* name;
      std::function<QString()> open;
    } ways[] = {
        {"File > Open", [&] { return readFile(claPageReading::Automatic).error; }},
        {"one thread", [&] { return readFile(claPageReading::OneThread).error; }},
        {"threads", [&] { return readFile(claPageReading::Threads).error; }},
        {"the command line", [&] {
           Ui().Clear();
           EXPECT_FALSE(claProjectFile::Open(path, false));
           return Ui().Messages().isEmpty() ? QString() : Ui().Messages().back();
         }},
        {"a design", [&] {
           Ui().Clear();
           EXPECT_FALSE(claProjectFile::Open(path, true));
           return Ui().Messages().isEmpty() ? QString() : Ui().Messages().back();
         }},
    };
    for (const Way& way : ways) {
      QString error;
      {
        const claAddressSpaceRoom room(kReadingRoom);
        ASSERT_TRUE(room.Set());
        error = way.open();
      }
      EXPECT_TRUE(error.contains(c.refusal)) << c.name << ", " << way.name << ": " << error.toStdString();
      EXPECT_TRUE(error.contains(QStringLiteral("bytes follow"))) << c.name << ", " << way.name;
    }
  }
  // The same file with the count it can hold opens.
  const QByteArray sound = FileOf(version, [](claBinaryStream& s) {
    s.WriteInt32(0);
    s.WriteInt32(1);
    EmptyPage(s);
    for (int i = 0; i < 4; ++i) s.WriteInt32(0);
  });
  const auto read = Read(sound);
  EXPECT_TRUE(read.project) << read.error.toStdString();
}

namespace {
// A file that may be read on but not gone back in: as a file was whose seek failed while memory
// ran short, so that a read that goes back to read its pages again the other way fails there.
class NoGoingBack : public QBuffer {
 public:
  explicit NoGoingBack(QByteArray* bytes) : QBuffer(bytes) {}
  bool seek(qint64 position) override { return position >= pos() && QBuffer::seek(position); }
};
}  // namespace

// Memory that runs out while the pages are read says nothing of the file: the read ends as short
// of memory, with what to do, never as a record that did not parse and a damaged file, on the
// reading threads and on one.
TEST_F(ProjectFileTest, AnIntactProjectShortOfMemoryIsNeverCalledDamaged) {
#if defined(SOLVANTO_SANITIZER_STACKS)
  GTEST_SKIP() << "the address sanitizer's own stacks take more address space than the rooms here";
#endif
  QByteArray bytes;
  {
    claProject project;
    for (int n = 0; n < 48; ++n) {
      claPage& page = AddPage(project, project.Page);
      claPageArea& area = AddArea(project, page.Area);
      AddItem(project, area, QStringLiteral("Text"));
      area.Space.front()->Item.back()->Dyn().Assign(u"Text", QByteArray(1 << 20, char('a' + n % 26)));
    }
    bytes = Bytes(project);
  }
  const QString name = QStringLiteral("intact.svp");
  const QString noMemory = Multilingual::GetString(QStringLiteral("ProjectFileNoMemory"), name);
  int short_ = 0;
  // The smallest room first: what a read with more room took, the allocator keeps for the next.
  for (const claPageReading reading : {claPageReading::Threads, claPageReading::OneThread}) {
    for (const int megabytes : {4, 8, 16, 24, 32, 48, 64}) {
      SCOPED_TRACE(megabytes);
      NoGoingBack device(&bytes);
      ASSERT_TRUE(device.open(QIODevice::ReadOnly));
      claProjectFile::ReadResult read;
      {
        const claAddressSpaceRoom room(qint64(megabytes) << 20);
        ASSERT_TRUE(room.Set());
        read = claProjectFile::Read(device, false, name, nullptr, reading);
      }
      if (read.project) continue;
      EXPECT_EQ(read.error, noMemory);
      ++short_;
    }
    NoGoingBack whole(&bytes);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const auto read = claProjectFile::Read(whole, false, name, nullptr, reading);
    EXPECT_TRUE(read.project) << "the file reads whole with room: " << read.error.toStdString();
  }
  EXPECT_GT(short_, 0) << "no room was small enough for the read to run short";
}

// What is no regular file is refused by what it is, before any open: opening a pipe would wait
// for a writer for ever, and "no such file" for a folder or a loop of links would mislead.
TEST_F(ProjectFileTest, WhatIsNoRegularFileIsRefusedByItsKindBeforeAnyOpen) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("site.svp"));
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(Bytes(*Fixture()));
  }
  const QString link = dir.filePath(QStringLiteral("link.svp"));
  ASSERT_TRUE(QFile::link(file, link));
  const QString folder = dir.filePath(QStringLiteral("folder.svp"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString pipe = dir.filePath(QStringLiteral("pipe.svp"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString loop = dir.filePath(QStringLiteral("loop.svp"));
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("back.svp")), loop));
  ASSERT_TRUE(QFile::link(loop, dir.filePath(QStringLiteral("back.svp"))));
  const QString gone = dir.filePath(QStringLiteral("gone.svp"));
  const QString notText = QString::fromLocal8Bit(QFile::encodeName(dir.path()) + "/site\xff.svp");
  const struct {
    const char* name;
    QString path;
    const char* key;  // null: it opens
  } rows[] = {
      {"a project file", file, nullptr},
      {"a link to one", link, nullptr},
      {"a folder", folder, "AppCommandLineFolder"},
      {"a pipe", pipe, "AppCommandLineNotRegularFile"},
      {"a device", QStringLiteral("/dev/null"), "AppCommandLineNotRegularFile"},
      {"links that lead to each other", loop, "AppCommandLineLinkLoop"},
      {"nothing of that name", gone, "AppCommandLineFileMissing"},
      {"a name that is no text", notText, "AppCommandLineNameNotText"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Ui().Clear();
    const QString refusal = claProjectFile::OpenRefusal(row.path);
    const std::unique_ptr<claProject> opened = claProjectFile::Open(row.path, false);
    if (!row.key) {
      EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
      EXPECT_TRUE(opened);
      continue;
    }
    EXPECT_EQ(refusal, Multilingual::GetString(QString::fromLatin1(row.key), row.path));
    EXPECT_FALSE(opened);
    ASSERT_EQ(Ui().Messages().size(), 1);
    EXPECT_TRUE(Ui().Messages().front().contains(refusal)) << Ui().Messages().front().toStdString();
  }
}

TEST_F(ProjectFileTest, IdCountersBeyondTheIdRangeAreReadSoundly) {
  // Such counters come only from damaged files: the repair of the ids cannot give out new ones
  // past the largest id, and a counter of any size must read as a number in range.
  const struct {
    const char* name;
    claValue counter;
    bool read;
  } cases[] = {
      {"largest integer as text", QByteArray("9223372036854775807"), false},
      {"double 1e300", 1e300, false},
      {"NaN date (counter 0: ids renumbered)", claDate{std::numeric_limits<double>::quiet_NaN()}, true},
  };
  for (const auto& c : cases) {
    claProject p;
    AddPage(p, p.Page);
    AddPage(p, p.Page);
    p.Page[1]->Dyn().Assign(u"Id", qint64(5));  // a start page whose id is not 1 asks for the repair
    p.Dyn().Assign(u"IdCounter", c.counter);
    auto read = Read(Bytes(p));
    EXPECT_EQ(bool(read.project), c.read) << c.name << ": " << read.error.toStdString();
    if (read.project) {
      EXPECT_EQ(read.project->Page[1]->Dyn().GetInt(u"Id"), 1) << c.name;
    } else {
      EXPECT_FALSE(read.error.isEmpty()) << c.name;
    }
  }
}

// A damaged file's id counter below the ids it holds (one of them negative, which renumbered the
// pages to -4 ... 0 on every open) is set above them on the first open; from then on the file
// reads and saves as it stands.
TEST_F(ProjectFileTest, AnIdCounterBelowTheIdsHeldIsSetAboveThemOnceAndTheFileSettles) {
  const struct {
    const char* name;
    qint64 counter;
  } cases[] = {{"negative", -5}, {"below the largest id", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Pages, one a child, a page template and an area template: what the repair renumbers.
    claProject project;
    AddPage(project, project.Page);
    AddPage(project, project.Page);
    AddPage(project, project.Page, project.Page[1]->Dyn().GetInt(u"Id"));
    AddPage(project, project.TemplatePage);
    AddArea(project, project.TemplateArea);
    project.Dyn().Assign(u"IdCounter", c.counter);
    const auto once = Read(Bytes(project));
    ASSERT_TRUE(once.project) << once.error.toStdString();
    const QByteArray saved = Bytes(*once.project);
    const auto twice = Read(saved);
    ASSERT_TRUE(twice.project) << twice.error.toStdString();
    const QByteArray again = Bytes(*twice.project);
    qsizetype at = 0;
    while (at < again.size() && at < saved.size() && again[at] == saved[at]) ++at;
    EXPECT_EQ(again, saved) << "the second open changed the file again at byte " << at << ": "
                            << saved.mid(std::max<qsizetype>(0, at - 40), 80).toPercentEncoding().toStdString() << " became "
                            << again.mid(std::max<qsizetype>(0, at - 40), 80).toPercentEncoding().toStdString();
    const claProject& read = *twice.project;
    QSet<qint64> ids;
    qint64 largest = 0;
    for (const auto* list : {&read.Page, &read.TemplatePage})
      for (size_t i = 1; i < list->size(); ++i) {
        const qint64 id = (*list)[i]->Dyn().GetInt(u"Id");
        EXPECT_GT(id, 0) << "page " << i;
        EXPECT_FALSE(ids.contains(id)) << "id " << id << " twice";
        ids.insert(id);
        largest = std::max(largest, id);
      }
    for (size_t i = 1; i < read.TemplateArea.size(); ++i) {
      const qint64 id = read.TemplateArea[i]->Dyn().GetInt(u"Id");
      EXPECT_GT(id, 0) << "area template " << i;
      EXPECT_FALSE(ids.contains(id)) << "id " << id << " twice";
      ids.insert(id);
      largest = std::max(largest, id);
    }
    EXPECT_EQ(read.Page[1]->Dyn().GetInt(u"Id"), 1);
    EXPECT_GE(read.Dyn().GetInt(u"IdCounter"), largest);
  }
}

namespace {
// Every store of two pages (their areas, spaces and items, groups' children included) is the same.
void ExpectSameStores(const claDynamicVariables& read, const claDynamicVariables& alone, const std::string& where) {
  SCOPED_TRACE(where);
  ASSERT_EQ(read.Keys(), alone.Keys());
  for (qsizetype i = 0; i < read.Count(); ++i) EXPECT_TRUE(read.ValueAt(i) == alone.ValueAt(i)) << read.Key(i).toStdString();
  EXPECT_EQ(read.Serialize(true), alone.Serialize(true));
  EXPECT_EQ(read.DesignValueCount(), alone.DesignValueCount());
  QStringList a = read.DesignValueCriticalKeys(), b = alone.DesignValueCriticalKeys();
  a.sort();
  b.sort();
  EXPECT_EQ(a, b);
  for (const QString& key : read.Keys()) EXPECT_EQ(read.HasDesignValue(key), alone.HasDesignValue(key)) << key.toStdString();
}

void ExpectSameItems(const claSpace::ItemList& read, const claSpace::ItemList& alone, const std::string& where) {
  ASSERT_EQ(read.size(), alone.size()) << where;
  for (size_t i = 1; i < read.size(); ++i) {
    const std::string at = where + " item " + std::to_string(i) + " " + read[i]->Type().toStdString();
    ExpectSameStores(read[i]->Dyn(), alone[i]->Dyn(), at);
    const claSpace::ItemList* a = read[i]->GroupItems();
    const claSpace::ItemList* b = alone[i]->GroupItems();
    ASSERT_EQ(a == nullptr, b == nullptr) << at;
    if (a) ExpectSameItems(*a, *b, at);
  }
}

void ExpectSameAreas(const claPageArea& read, const claPageArea& alone, const std::string& where) {
  ExpectSameStores(read.Dyn(), alone.Dyn(), where);
  ASSERT_EQ(read.Space.size(), alone.Space.size()) << where;
  for (size_t s = 0; s < read.Space.size(); ++s)
    ExpectSameItems(read.Space[s]->Item, alone.Space[s]->Item, where + " space " + std::to_string(s));
}
}  // namespace

// A file's reader makes the owners after the first of each kind from what the first one's
// constructor registered: each page, area and item of the file, read as a project or as a design,
// ends as one read on its own does, also where its record lacks keys its constructor registers.
TEST_F(ProjectFileTest, EveryOwnerOfAFileEndsAsOneReadOnItsOwn) {
  for (const bool design : {false, true}) {
    SCOPED_TRACE(design ? "a design" : "a project");
    auto project = Fixture();
    claPage& start = *project->Page[1];
    // A second owner of every kind, and records that lack keys.
    AddArea(*project, start.Area).SkipToSpace(0);
    for (const char* type : {"Shape", "Text", "Picture", "LinkShape", "Button", "Group", "Frame"})
      for (claPageArea* area : {start.Area[3].get(), start.Area[5].get()}) AddItem(*project, *area, QString::fromLatin1(type));
    AddPage(*project, project->TemplatePage);
    AddArea(*project, project->TemplateArea).SkipToSpace(0);
    project->Page[2]->Dyn().Remove(u"MenuTitle");
    project->Page[2]->Dyn().Remove(u"PasswordProtectionCaption");
    start.Area[4]->Dyn().Remove(u"BlogPaddingTop");
    start.Area[4]->Dyn().Remove(u"BlogBlogName");
    start.Area[5]->Space.front()->Item[2]->Dyn().Remove(u"Text");
    start.Area[5]->Space.front()->Item[4]->Dyn().Remove(u"Opacity");

    auto read = Read(Bytes(*project, design), design);
    ASSERT_TRUE(read.project) << read.error.toStdString();
    claProject& p = *read.project;
    using Pages = std::vector<std::unique_ptr<claPage>>;
    for (const std::pair<Pages*, Pages*> lists : {std::pair(&project->Page, &p.Page), std::pair(&project->TemplatePage, &p.TemplatePage)}) {
      ASSERT_EQ(lists.first->size(), lists.second->size());
      for (size_t i = 1; i < lists.first->size(); ++i) {
        QByteArray record;
        claBinaryStream out(&record);
        (*lists.first)[i]->Save(out, design);
        out.Close();
        claPage alone(&p, std::make_unique<claDynamicVariables>(&p), 0, 0, QString());
        claBinaryStream in(record);
        alone.Load(in, design);
        alone.Loaded();
        const claPage& page = *(*lists.second)[i];
        const std::string where = "page " + std::to_string(i);
        ExpectSameStores(page.Dyn(), alone.Dyn(), where);
        ASSERT_EQ(page.Area.size(), alone.Area.size()) << where;
        for (size_t a = 1; a < page.Area.size(); ++a)
          ExpectSameAreas(*page.Area[a], *alone.Area[a], where + " area " + std::to_string(a));
      }
    }
    ASSERT_EQ(project->TemplateArea.size(), p.TemplateArea.size());
    for (size_t i = 1; i < p.TemplateArea.size(); ++i) {
      QByteArray record;
      claBinaryStream out(&record);
      project->TemplateArea[i]->Save(out, design);
      out.Close();
      claPageArea alone(&p, std::make_unique<claDynamicVariables>(&p), 0, QString());
      claBinaryStream in(record);
      alone.Load(in, design);
      alone.Loaded();
      ExpectSameAreas(*p.TemplateArea[i], alone, "area template " + std::to_string(i));
    }
  }
}

// A shape whose record lacks its fill colour draws one of its own as a new shape does, rather than
// taking the colour the file's first shape drew.
TEST_F(ProjectFileTest, ShapesWithoutAStoredFillColourDrawTheirOwn) {
  auto project = Fixture();
  claPageArea& area = *project->Page[1]->Area[3];
  const size_t first = area.Space.front()->Item.size();
  for (int n = 0; n < 40; ++n) {
    AddItem(*project, area, QStringLiteral("Shape"));
    area.Space.front()->Item.back()->Dyn().Remove(u"FillColor");
  }
  auto read = Read(Bytes(*project, false), false);
  ASSERT_TRUE(read.project) << read.error.toStdString();
  const auto& items = read.project->Page[1]->Area[3]->Space.front()->Item;
  ASSERT_EQ(items.size(), first + 40);
  QSet<quint32> colours;
  for (size_t i = first; i < items.size(); ++i) {
    ASSERT_EQ(items[i]->Type(), QStringLiteral("Shape"));
    colours.insert(items[i]->Dyn().GetColor(u"FillColor").packed);
  }
  // Thirteen colours to draw from: forty shapes all alike would be a chance of 13^-39.
  EXPECT_GT(colours.size(), 1);
}

// The file as each part's own record writer lays it out, all in one stream: what a file written
// by the piece writer is to be, byte for byte.
QByteArray PartsInOneStream(claProject& p, bool design) {
  QByteArray bytes;
  claBinaryStream s(&bytes);
  s.WritePString(claProjectFile::HeaderText());
  s.WriteInt32(claProjectFile::kFormatVersion);
  QByteArray preview;
  QBuffer buffer(&preview);
  buffer.open(QIODevice::WriteOnly);
  p.PreviewPicture.save(&buffer, "png");
  s.WriteInt32(qint32(preview.size()));
  s.WriteBytes(preview);
  s.WritePString(p.Information);
  p.Dyn().Save(s, design);
  s.WriteInt32(qint32(p.Page.size() - 1));
  for (size_t i = 1; i < p.Page.size(); ++i) p.Page[i]->Save(s, design);
  s.WriteInt32(qint32(p.TemplatePage.size() - 1));
  for (size_t i = 1; i < p.TemplatePage.size(); ++i) p.TemplatePage[i]->Save(s, design);
  s.WriteInt32(qint32(p.TemplateArea.size() - 1));
  for (size_t i = 1; i < p.TemplateArea.size(); ++i) p.TemplateArea[i]->Save(s, design);
  p.FontTemplates().Save(s);
  p.Media().Save(s, false);
  s.Close();
  return bytes;
}

// The autosave writes a file a piece at a time between events: however the pieces fall, and
// wherever the chunks of its buffer end, the bytes are those of a save in one go, and the parts
// are laid out as their own record writers write them.
TEST_F(ProjectFileTest, AFileWrittenInPiecesIsTheFileWrittenInOneGo) {
  for (const bool design : {false, true}) {
    SCOPED_TRACE(design ? "design" : "project");
    auto p = Fixture();
    AddPage(*p, p->Page);
    AddArea(*p, p->TemplateArea);
    // Larger than a chunk and than a piece, so an entry's bytes cross from one chunk into the next
    // and take several pieces.
    p->Media().InsertMedia(QByteArray(claChunkBuffer::kChunkBytes + claProjectWriter::kMediaPiece + 4321, 'y'),
                           QStringLiteral("big.bin"), QImage(), QString());
    const QByteArray oneGo = Bytes(*p, design);
    EXPECT_TRUE(oneGo == PartsInOneStream(*p, design));

    claChunkBuffer device;
    claBinaryStream stream(&device);
    claProjectWriter writer(*p, stream, design, true);
    while (writer.WriteNext()) stream.Flush();  // as each slice hands its bytes on
    stream.Flush();
    ASSERT_TRUE(writer.Done());
    // At least one piece per page, template page, area template and media entry, and more for
    // the big entry: no list and no large entry is written whole in one piece.
    EXPECT_GT(writer.Pieces(), qint64(p->Page.size() + p->TemplatePage.size() + p->TemplateArea.size() - 3 +
                                      size_t(p->Media().Count())));
    const QList<QByteArray> chunks = device.TakeChunks();
    EXPECT_GT(chunks.size(), 1);
    QByteArray joined;
    for (const QByteArray& chunk : chunks) {
      EXPECT_LE(chunk.size(), claChunkBuffer::kChunkBytes);
      joined += chunk;
    }
    EXPECT_TRUE(joined == oneGo) << joined.size() << " bytes against " << oneGo.size();
    EXPECT_TRUE(Read(joined, design).project);
  }
}

// A list whose count is written must not change length before its elements are: the writer
// refuses to go on rather than write a file whose count and elements disagree.
TEST_F(ProjectFileTest, AListThatChangesLengthBetweenPiecesStopsTheWrite) {
  auto p = Fixture();
  QByteArray bytes;
  claBinaryStream stream(&bytes);
  claProjectWriter writer(*p, stream, false, true);
  ASSERT_TRUE(writer.WriteNext());  // the head, with the page count
  AddPage(*p, p->Page);
  EXPECT_THROW(writer.WriteNext(), claException);
}

// A snapshot written out later, on another thread, is the file a save at the snapshot's moment
// writes, byte for byte, whatever the document does in between: edits of settings the stores
// held, of texts, new keys, pages added and removed, media removed.
TEST_F(ProjectFileTest, ASnapshotWrittenLaterIsTheFileOfItsMoment) {
  struct Edit {
    const char* name;
    std::function<void(claProject&)> apply;
  };
  const Edit edits[] = {
      {"nothing", [](claProject&) {}},
      {"a setting of the project", [](claProject& p) { p.Dyn().Assign(u"Retina", true); }},
      {"a text of a page", [](claProject& p) { p.Page[1]->Dyn().Assign(u"Title", QStringLiteral("changed")); }},
      {"a key new to an area", [](claProject& p) { p.Page[1]->Area[1]->Dyn().Assign(u"NewKey", qint64(7)); }},
      {"an item's setting",
       [](claProject& p) { p.Page[1]->Area[1]->Space[0]->Item[1]->Dyn().Assign(u"Left", qint64(123)); }},
      {"a page added and one removed",
       [](claProject& p) {
         AddPage(p, p.Page);
         p.Page.erase(p.Page.begin() + 2);
       }},
      {"a store cleared", [](claProject& p) { p.Page[1]->Dyn().Clear(); }},
      {"the media removed", [](claProject& p) {
         for (qint64 key : p.Media().Keys()) p.Media().RemoveMedia(key);
       }},
  };
  for (const bool design : {false, true}) {
    for (const Edit& edit : edits) {
      SCOPED_TRACE(std::string(design ? "design, " : "project, ") + edit.name);
      auto p = Fixture();
      p->Media().InsertMedia(QByteArray(claProjectWriter::kMediaPiece + 999, 'y'),
                                                QStringLiteral("big.bin"), QImage(), QString());
      const QByteArray expected = Bytes(*p, design);
      std::unique_ptr<claRecordSnapshot> snapshot = claProjectFile::Snapshot(*p, design);
      edit.apply(*p);
      QByteArray written;
      std::thread writer([&] {
        claBinaryStream stream(&written);
        snapshot->WriteOut(stream);
      });
      writer.join();
      EXPECT_EQ(written.size(), expected.size());
      EXPECT_TRUE(written == expected) << "the snapshot's file differs from the save at its moment";
      EXPECT_EQ(snapshot->Pieces(), 0u) << "the snapshot holds what it wrote";
    }
  }
}

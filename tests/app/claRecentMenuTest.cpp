// Open Recent: captions as the menu shows them, the list kept across runs, and entries whose files
// went.
#include "Multilingual.h"
#include "claRecentMenu.h"
#include "claTestUserInterface.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

// Drives claRecentMenu through its static functions with real files in a temporary folder,
// checking captions, order, the size limit, the stored list and what each menu entry does when
// triggered. The list, its store path and the open callback are reached without an object, so the
// fixture points them at its own folder before each test and resets the store and callback
// afterwards. A restart is played by calling SetStore with the same path and then Load, in that
// order. Messages are collected by the shared test user interface, which is cleared before each
// test.
claTestUserInterface& TestUserInterface();

namespace {

class RecentMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests compare English texts such as "Clear Menu", so the table is loaded anew for each
    // one.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    ASSERT_TRUE(temp.isValid());
    store = temp.filePath(QStringLiteral("recent.json"));
    claRecentMenu::SetStore(store);
    TestUserInterface().Clear();
  }
  void TearDown() override {
    claRecentMenu::SetStore(QString());
    // A test's callback may capture its local variables by reference; left in place, it would
    // refer to variables that no longer exist.
    claRecentMenu::OpenDocument() = nullptr;
  }
  // Creates an empty file, with its parent folders, because entries whose files are missing are
  // dropped on reload.
  QString Make(const QString& name) {
    const QString path = temp.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
  }
  static QString Url(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

  // googletest builds a new fixture for each test, so every test gets an empty folder of its own,
  // removed with the fixture.
  QTemporaryDir temp;
  QString store;
};

TEST_F(RecentMenu, CaptionsHideTheExtensionUnlessTwoEntriesWouldLookAlike) {
  struct Case {
    QStringList urls;
    QStringList captions;
  };
  // Look-alikes are found without regard to letter case: site.svp and Site.svp both keep their
  // extension while Other loses its own. An ampersand is doubled because Qt would take a single
  // one as the mark of a shortcut key.
  const Case cases[] = {
      {{"file:///a/Site.svp"}, {"Site"}},
      {{"file:///a/Site.svp", "file:///a/Site.svd"}, {"Site.svp", "Site.svd"}},
      {{"file:///a/site.svp", "file:///b/Site.svp", "file:///c/Other.svp"}, {"site.svp", "Site.svp", "Other"}},
      {{"file:///a/A&B.svp"}, {"A&&B"}},
      {{"file:///a/Shop%20%26%20Co.svp"}, {"Shop && Co"}},
      {{"file:///a/Package.svp/"}, {"Package"}},
      {{"file:///a/README"}, {"README"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.urls.join(' ').toStdString());
    EXPECT_EQ(claRecentMenu::Captions(c.urls), c.captions);
  }
}

TEST_F(RecentMenu, TheListKeepsItsOrderAcrossARestartAndDropsWhatWasDeleted) {
  const QString a = Make("a.svp"), b = Make("sub/b.svp"), c = Make("c.svp");
  for (const QString& f : {a, b, c, a}) claRecentMenu::AddToRecentMenu(f);
  // A file opened again keeps its place; the newest is on top.
  const QStringList expected{Url(c), Url(b), Url(a)};
  EXPECT_EQ(claRecentMenu::RecentDocumentURLs(), expected);

  claRecentMenu::SetStore(store);  // the next run
  claRecentMenu::Load();
  EXPECT_EQ(claRecentMenu::RecentDocumentURLs(), expected);

  QFile::remove(b);
  // Nothing is added after the deletion, so the store checked below can only have been rewritten
  // by reloading or reading the list.
  claRecentMenu::SetStore(store);
  claRecentMenu::Load();
  EXPECT_EQ(claRecentMenu::RecentDocumentURLs(), (QStringList{Url(c), Url(a)}));
  QFile kept(store);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_FALSE(kept.readAll().contains("b.svp"));  // the dropped entry left the file too
}

TEST_F(RecentMenu, OnlyTheNewestTwentyAreKept) {
  QStringList files;
  for (int i = 0; i < claRecentMenu::kLimit + 5; ++i) {
    files << Make(QStringLiteral("p%1.svp").arg(i));
    claRecentMenu::AddToRecentMenu(files.last());
  }
  const QStringList urls = claRecentMenu::RecentDocumentURLs();
  ASSERT_EQ(urls.size(), claRecentMenu::kLimit);
  EXPECT_EQ(urls.first(), Url(files.last()));
  // With a limit of 20, files p0 to p24 are added; p0 to p4 fall out, leaving p24 first and p5
  // last.
  EXPECT_EQ(urls.last(), Url(files[5]));
}

TEST_F(RecentMenu, ChoosingOpensAnExistingFileAndDropsAGoneOneWithAMessage) {
  const QString kept = Make("Shop & Co.svp"), gone = Make("gone.svp");
  claRecentMenu::AddToRecentMenu(gone);
  claRecentMenu::AddToRecentMenu(kept);
  QStringList opened;
  claRecentMenu::OpenDocument() = [&opened](const QString& file) { opened << file; };
  QMenu menu;
  claRecentMenu::Fill(menu);
  // Taken once: the later triggers use these same actions although the list changes in between.
  // The file added last comes first, so index 0 is the kept file and index 1 the gone one.
  const QList<QAction*> items = menu.actions();
  ASSERT_EQ(items.size(), 4);  // two files, the separator, the clear entry
  EXPECT_EQ(items[0]->text(), QStringLiteral("Shop && Co"));
  EXPECT_TRUE(items[2]->isSeparator());
  EXPECT_EQ(items[3]->text(), QStringLiteral("Clear Menu"));

  items[0]->trigger();
  EXPECT_EQ(opened, QStringList{kept});
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty());

  // Deleted only after the menu was filled, so the check for the file has to happen when the entry
  // is chosen.
  QFile::remove(gone);
  items[1]->trigger();
  EXPECT_EQ(opened.size(), 1);
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(QStringLiteral("Unable to open the file \"gone\".")));
  EXPECT_EQ(claRecentMenu::RecentDocumentURLs(), QStringList{Url(kept)});

  items[3]->trigger();  // Clear Menu
  EXPECT_TRUE(claRecentMenu::RecentDocumentURLs().isEmpty());
  // The kept file still exists on disk, so an empty list after reloading shows that clearing
  // reached the store.
  claRecentMenu::SetStore(store);
  claRecentMenu::Load();
  EXPECT_TRUE(claRecentMenu::RecentDocumentURLs().isEmpty());
}

TEST_F(RecentMenu, ADamagedListFileStartsEmptyAndIsReplacedWhole) {
  {
    // The inner block closes the file, and so flushes the cut-off JSON, before Load reads it.
    QFile f(store);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[\"file:///nowhere.svp\", 17, {\"x\": ");
  }
  claRecentMenu::Load();
  EXPECT_TRUE(claRecentMenu::RecentDocumentURLs().isEmpty());
  const QString a = Make("a.svp");
  claRecentMenu::AddToRecentMenu(a);
  // Reloading proves the store is readable again; an entry merely appended to the broken text
  // would be lost here.
  claRecentMenu::SetStore(store);
  claRecentMenu::Load();
  EXPECT_EQ(claRecentMenu::RecentDocumentURLs(), QStringList{Url(a)});
}

}  // namespace

namespace {
// Names that differ only in letter case are two files here, and two entries, also after a restart.
TEST_F(RecentMenu, NamesThatDifferInLetterCaseAreTwoEntries) {
  const QString upper = Make("Site.svp"), lower = Make("site.svp");
  claRecentMenu::AddToRecentMenu(upper);
  claRecentMenu::AddToRecentMenu(lower);
  claRecentMenu::AddToRecentMenu(upper);  // already there: stays where it is
  EXPECT_EQ(claRecentMenu::RecentDocumentURLs(), (QStringList{Url(lower), Url(upper)}));
  claRecentMenu::SetStore(store);
  claRecentMenu::Load();
  EXPECT_EQ(claRecentMenu::RecentDocumentURLs(), (QStringList{Url(lower), Url(upper)}));
}

// The message for a file that went speaks the interface language.
TEST_F(RecentMenu, TheMessageForAGoneFileComesFromTheLanguageTable) {
  const QString gone = Make("Laden.svp");
  claRecentMenu::AddToRecentMenu(gone);
  // Gone before the menu is filled, yet the entry is still expected there: filling does not drop
  // it, choosing it does the reporting.
  QFile::remove(gone);
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/02 de/strings.txt"));
  QMenu menu;
  claRecentMenu::Fill(menu);
  menu.actions().first()->trigger();
  // English returns before the assertions, since a failing ASSERT leaves the test at once and
  // would keep German loaded.
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(QStringLiteral("Die Datei „Laden“ kann nicht geöffnet werden.")))
      << qPrintable(TestUserInterface().Messages()[0]);
}
}  // namespace

// Opening a project file in a job: a good file fills and shows its window; a damaged one opens
// nothing, says why and leaves the file as it was.
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claFileOpenThread.h"
#include "claPage.h"
#include "claEditor.h"
#include "claProject.h"
#include "claProjectList.h"
#include "claProjectFile.h"
#include "claTestUserInterface.h"
#include "winDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets its own temporary folder and its own windows, but the user interface that
// collects messages is one shared object. It is therefore cleared before and after each test, so a
// count of messages holds only what that test caused. The usual path is SaveProject to make a
// file, OpenAndWait to run the job on it, then checks on the window, the messages and the bytes on
// disk.
class FileOpenThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    // A fatal failure here makes gtest skip the test body, so no test runs with paths into a
    // folder that does not exist.
    ASSERT_TRUE(mDir.isValid());
  }
  void TearDown() override {
    TestUserInterface().Clear();
    // The windows of the test body are locals and gone by now; events still queued are delivered
    // here, while the folder exists, and not in the middle of the next test.
    QCoreApplication::processEvents();
  }

  // A small project with one named page, saved under `name`.
  QString SaveProject(const QString& name, const QString& pageName) {
    claProject project;
    project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                     project.GetId(), 0, pageName));
    const QString path = mDir.filePath(name);
    // EXPECT, because ASSERT cannot be used in a function that returns a value: after a failed
    // save the path is still returned and the test goes on, marked as failed.
    EXPECT_EQ(claProjectFile::Save(project, path, false), claProjectFile::SaveResult::Saved);
    return path;
  }
  // A file that cannot be read gives the same empty array as an empty file, so a caller that needs
  // content has to check the size.
  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Opening with WriteOnly cuts an existing file to nothing first, so tests can damage a file in
  // place. The file is closed when the helper returns, which puts the bytes on disk before a job
  // reads them.
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // True means only that the job came to its end, not that the file opened: damaged and missing
  // files give true as well. What became of the file is read from the window and the messages.
  static bool OpenAndWait(const QString& path, winDocument& window) {
    auto job = claFileOpenThread::Open(path, false, &window);
    return bool(WaitFor([&] { return job->IsFinished(); }));
  }

  QTemporaryDir mDir;
};

TEST_F(FileOpenThreadTest, AGoodFileFillsAndShowsItsWindow) {
  const QString path = SaveProject(QStringLiteral("My.Site.svp"), QStringLiteral("Welcome"));
  winDocument window;
  ASSERT_TRUE(OpenAndWait(path, window));
  ASSERT_NE(window.Project(), nullptr);
  bool found = false;
  for (const auto& page : window.Project()->Page)  // [0] stays empty
    found |= page && page->Dyn().GetString(u"Name") == QStringLiteral("Welcome");
  EXPECT_TRUE(found) << "the saved page arrived";
  EXPECT_EQ(window.Project()->BaseWindow, &window);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.File, path);
  // The suggestion is cut at the first dot, the window title keeps the whole file name:
  // "My.Site.svp" gives "My" here and stays complete in the title.
  EXPECT_EQ(window.SuggestionName, QStringLiteral("My"));
  // Filling the window goes through the project's data, yet must not count as an edit.
  EXPECT_FALSE(window.ContentsChanged());
  EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("My.Site.svp")));
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty());
  EXPECT_TRUE(TestUserInterface().ProgramErrors().isEmpty());
  // The window keeps the finished job.
  EXPECT_NE(window.PerformThread, nullptr);
}

// A reopened site shows its start page on the canvas, with its sub-pages listed below it, as a
// new site does; the project entry alone would leave the canvas empty.
TEST_F(FileOpenThreadTest, AReopenedProjectShowsItsStartPageOpened) {
  const QString path = mDir.filePath(QStringLiteral("Tree.svp"));
  {
    // The inner block destroys this project before the window opens the file, so what the window
    // shows can only have come from disk.
    claProject project;
    auto start = std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project), project.GetId(), 0,
                                           QStringLiteral("Home"));
    start->Dyn().Assign(u"HasSubPages", true);
    project.Page.push_back(std::move(start));
    project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                     project.GetId(), 1, QStringLiteral("About")));
    ASSERT_EQ(claProjectFile::Save(project, path, false), claProjectFile::SaveResult::Saved);
  }
  winDocument window;
  ASSERT_TRUE(OpenAndWait(path, window));
  ASSERT_NE(window.Project(), nullptr);
  // Slot 0 of the page list is empty, so "Home", pushed first, is entry 1 and "About" entry 2. The
  // same 1 is the key of the list entry that has to be open.
  EXPECT_EQ(window.ListId(), 1);
  ASSERT_NE(window.canEditor->Page(), nullptr);
  EXPECT_EQ(window.canEditor->Page()->Dyn().GetString(u"Name"), QStringLiteral("Home"));
  EXPECT_TRUE(window.canProjectList->IsWidgetOpen(claListKey::Entry(1)));
  EXPECT_FALSE(window.ContentsChanged());
}

TEST_F(FileOpenThreadTest, SuggestionNameIsTheFileNameUpToTheFirstDot) {
  const struct {
    const char* path;
    // "/x/plain" has no dot and keeps its whole name; in "/x/.hidden.svp" the first dot is the
    // first character, which leaves an empty name.
    const char* name;
  } cases[] = {{"/x/My.Site.svp", "My"}, {"/x/site.svp", "site"}, {"/x/plain", "plain"}, {"/x/.hidden.svp", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(claFileOpenThread::SuggestionNameOf(QString::fromLatin1(c.path)), QString::fromLatin1(c.name)) << c.path;
}

TEST_F(FileOpenThreadTest, ADamagedFileOpensNothingSaysWhyAndStaysAsItWas) {
  const QByteArray good = Bytes(SaveProject(QStringLiteral("good.svp"), QStringLiteral("Welcome")));
  // Also catches a failed read. With more than 40 bytes a quarter is at least 10, so the first cut
  // is never empty and differs from the "empty" case.
  ASSERT_GT(good.size(), 40);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"cut after the header", good.left(good.size() / 4)},
      {"cut one byte short", good.left(good.size() - 1)},
      {"not a project", QByteArray("GIF89a not a project at all")},
      {"empty", QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the second case would find two messages, its own and that of the case before.
    TestUserInterface().Clear();
    const QString path = mDir.filePath(QStringLiteral("damaged.svp"));
    Write(path, c.bytes);
    winDocument window;
    ASSERT_TRUE(OpenAndWait(path, window));
    EXPECT_EQ(window.Project(), nullptr) << "nothing half-read reaches the window";
    EXPECT_FALSE(window.isVisible());
    // Fatal, since the next check reads entry 0 and must not do so in an empty list.
    ASSERT_EQ(TestUserInterface().Messages().size(), 1);
    EXPECT_TRUE(TestUserInterface().Messages()[0].contains(QStringLiteral("damaged.svp")));
    EXPECT_EQ(Bytes(path), c.bytes) << "the file is left as it was";
  }
}

TEST_F(FileOpenThreadTest, ReopeningADamagedFileKeepsTheOpenProject) {
  const QString good = SaveProject(QStringLiteral("site.svp"), QStringLiteral("Welcome"));
  winDocument window;
  ASSERT_TRUE(OpenAndWait(good, window));
  // Kept only to compare addresses: the same pointer after the second open shows that the project
  // was not replaced.
  claProject* before = window.Project();
  ASSERT_NE(before, nullptr);

  const QByteArray bytes = Bytes(good);
  Write(good, bytes.left(bytes.size() / 2));
  ASSERT_TRUE(OpenAndWait(good, window));
  EXPECT_EQ(window.Project(), before);
  EXPECT_TRUE(window.isVisible());
  // The first open adds no message and nothing is cleared in between, so the one counted belongs
  // to the damaged file.
  EXPECT_EQ(TestUserInterface().Messages().size(), 1);
}

// A save killed before its rename leaves a copy of the project's size beside it; opening the file
// clears those of gone processes, and a file that cannot be read keeps them for the user.
TEST_F(FileOpenThreadTest, OpeningAProjectRemovesWhatKilledSavesOfItLeft) {
  const QString path = SaveProject(QStringLiteral("site.svp"), QStringLiteral("Welcome"));
  const pid_t child = ::fork();
  // _exit ends the child at once, without the exit handlers and buffered output it copied from the
  // test program. Waiting for it afterwards matters too: until it is reaped, its process number
  // would still exist and the leftover would not look like that of a gone process.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const QString dead = QString::number(qint64(child));
  // The parent of the test program stands in for another process that is still running.
  const QString live = QString::number(qint64(::getppid()));
  // A leftover's name is the project's file name, ".saving-", the process number and a suffix:
  // process 4711 would leave "site.svp.saving-4711-a1b2c3". Only the first row matches both the
  // opened file and a gone process.
  const struct {
    QString name;
    bool stays;
  } rows[] = {
      {"site.svp.saving-" + dead + "-a1b2c3", false},  // a killed save of this file
      {"site.svp.saving-" + live + "-d4e5f6", true},   // a save that still goes on
      {"other.svp.saving-" + dead + "-a1b2c3", true},  // another file's
  };
  const QString damaged = mDir.filePath(QStringLiteral("broken.svp"));
  Write(damaged, QByteArray("not a project"));
  const QString damagedLeftover = damaged + ".saving-" + dead + "-g7h8i9";
  // The leftover holds a complete, readable project from a gone process, so only the failure to
  // open the file beside it can be what keeps it.
  Write(damagedLeftover, Bytes(path));
  for (const auto& row : rows) Write(mDir.filePath(row.name), Bytes(path));

  winDocument window;
  ASSERT_TRUE(OpenAndWait(path, window));
  ASSERT_NE(window.Project(), nullptr);
  for (const auto& row : rows)
    EXPECT_EQ(QFileInfo::exists(mDir.filePath(row.name)), row.stays) << row.name.toStdString();

  winDocument other;
  ASSERT_TRUE(OpenAndWait(damaged, other));
  EXPECT_EQ(other.Project(), nullptr);
  EXPECT_TRUE(QFileInfo::exists(damagedLeftover)) << "beside a file that does not open, the copy stays";
}

TEST_F(FileOpenThreadTest, AMissingFileSaysWhy) {
  winDocument window;
  // The job finishes for a path that does not exist too; the failure shows as a message that names
  // the file.
  ASSERT_TRUE(OpenAndWait(mDir.filePath(QStringLiteral("gone.svp")), window));
  EXPECT_EQ(window.Project(), nullptr);
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(QStringLiteral("gone.svp")));
}

}  // namespace

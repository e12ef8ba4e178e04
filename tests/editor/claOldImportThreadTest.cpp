// Opening a file of format version 1 in its job: a whole conversion opens as the file's document on
// its start page; one that stopped part-way opens untitled, says it is incomplete, and the old file
// keeps its bytes.
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claItemGrowth.h"
#include "claOldImportThread.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claTestUserInterface.h"
#include "support/claVersionOneWriter.h"
#include "winDocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class OldImportThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    // The recorded messages are shared by all tests of the program, so they are emptied before and
    // after each one, and the counts below speak for one open alone.
    TestUserInterface().Clear();
    ASSERT_TRUE(mDir.isValid());
  }
  void TearDown() override {
    TestUserInterface().Clear();
    // The test's window and job are gone by now; events still waiting are handled here and not in
    // the next test.
    QCoreApplication::processEvents();
  }
  // The file is closed when the function returns, so its bytes are on disk before a job opens the
  // path.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = mDir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    // A file that cannot be read gives an empty array, which differs from the bytes a test wrote
    // and so fails the comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static std::shared_ptr<claOldImportThread> OpenAndWait(const QString& path, winDocument& window, bool design = false) {
    // The job works on the caller's window, which therefore has to outlive it. The tests declare
    // the window first, so their hold on the job is released before the window is destroyed. If
    // the wait runs out, the failure is recorded and the unfinished job is returned.
    auto job = claOldImportThread::Open(path, design, &window);
    EXPECT_TRUE(WaitFor([&] { return job->IsFinished(); }));
    return job;
  }
  QTemporaryDir mDir;
};
}  // namespace

TEST_F(OldImportThreadTest, AWholeConversionOpensAsTheFilesDocumentOnItsStartPage) {
  const QString path = Write(QStringLiteral("Old.Site.svp"), claVersionOne::Write(claVersionOne::GeneratedSite(3)));
  winDocument window;
  auto job = OpenAndWait(path, window);
  EXPECT_FALSE(job->Incomplete());
  ASSERT_NE(window.Project(), nullptr);
  // Three pages and the unused slot 0.
  EXPECT_EQ(window.Project()->Page.size(), 4u);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.File, path);
  // The suggested name ends at the first dot: "Old.Site.svp" gives "Old", while the window title
  // keeps the full name.
  EXPECT_EQ(window.SuggestionName, QStringLiteral("Old"));
  EXPECT_TRUE(window.OldVersionFileOverwriteWarning) << "the first save asks before overwriting the old file";
  // The conversion's frames as this machine lays their content out: changed exactly when the open
  // had to grow one.
  const std::unique_ptr<claProject> alone = claProjectFile::Open(path, false);
  // A second, direct conversion of the same file serves as the measure. Fitting it leaves the
  // window's project untouched, and whether it grows anything depends on the fonts of the machine,
  // so neither answer is fixed here.
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(window.ContentsChanged(), claItemGrowth::FitAll(*alone) > 0);
  EXPECT_EQ(claItemGrowth::FitAll(*window.Project()), 0) << "the open fitted every frame";
  EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Old.Site.svp"))) << window.windowTitle().toStdString();
  EXPECT_FALSE(window.Project()->OpenOldFontHack);
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty()) << TestUserInterface().Messages().join(u'|').toStdString();
  EXPECT_TRUE(TestUserInterface().ProgramErrors().isEmpty());
}

TEST_F(OldImportThreadTest, ADesignOpensUntitled) {
  const QString path = Write(QStringLiteral("design.svd"), claVersionOne::Write(claVersionOne::GeneratedSite(1)));
  winDocument window;
  auto job = OpenAndWait(path, window, true);
  ASSERT_NE(window.Project(), nullptr);
  // With no file of its own the document cannot be saved over the design, so there is nothing to
  // warn about either.
  EXPECT_TRUE(window.File.isEmpty());
  EXPECT_FALSE(window.OldVersionFileOverwriteWarning);
}

TEST_F(OldImportThreadTest, AnIncompleteConversionOpensUntitledAndTheOldFileKeepsItsBytes) {
  const QByteArray whole = claVersionOne::Write(claVersionOne::GeneratedSite(4));
  // Three quarters keep the start of the file whole, so the conversion begins normally and breaks
  // off on the way.
  const QByteArray cut = whole.left(whole.size() * 3 / 4);
  const QString path = Write(QStringLiteral("damaged.svp"), cut);
  winDocument window;
  auto job = OpenAndWait(path, window);
  EXPECT_TRUE(job->Incomplete());
  ASSERT_NE(window.Project(), nullptr);
  // Slot 0 and at least one converted page.
  EXPECT_GE(window.Project()->Page.size(), 2u) << "what was converted is shown";
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.File.isEmpty()) << "no save can write the partial conversion over the old file";
  EXPECT_FALSE(window.OldVersionFileOverwriteWarning);
  // Fatal on purpose, since the first message is read next.
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  const QString message = TestUserInterface().Messages()[0];
  EXPECT_TRUE(message.contains(u"could not be loaded completely")) << message.toStdString();
  EXPECT_TRUE(message.contains(u"damaged.svp")) << message.toStdString();
  EXPECT_TRUE(message.contains(u"untitled")) << message.toStdString();
  EXPECT_EQ(Bytes(path), cut);
}

TEST_F(OldImportThreadTest, AFileThatIsNoProjectOpensNothing) {
  // The bytes do not start like a project, so in contrast to the cut file nothing can be shown: no
  // project, no window, one message.
  const QString path = Write(QStringLiteral("foreign.svp"), QByteArray("GIF89a no project"));
  winDocument window;
  auto job = OpenAndWait(path, window);
  EXPECT_EQ(window.Project(), nullptr);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(TestUserInterface().Messages().size(), 1);
}

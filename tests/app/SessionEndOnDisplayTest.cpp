// The real program on its own X display, ended by the desktop session (a logout, a shutdown, a
// system tool): SIGTERM or SIGHUP is a quit nobody answers. A save that runs is finished, what is
// not saved comes back at the next start from its recovery copy, and no temporary or lock is left.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the run in.
#include "AutosaveSite.h"
#include "claDocumentOnDisplay.h"
#include "claOnDisplayTest.h"
#include "claProjectFile.h"
#include "claWaitFor.h"
#include "claXvfbSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int kWindowMs = 60000;
// A save or a load of a hundred megabytes on a busy machine, then the quit.
constexpr int kExitMs = 120000;

// A site whose file is large enough that its save and its load take the program a while.
std::unique_ptr<claProject> LargeSite(const QString& marker, int megabytes) {
  std::unique_ptr<claProject> site = MakeAutosaveSite(marker);
  const qint64 big = site->Media().InsertMedia(QByteArray(megabytes << 20, 'm'), QStringLiteral("big.bin"), QImage(), QString());
  // Used, so that the save keeps it.
  site->Page[1]->Dyn().Assign(u"MenuPicture", big);
  return site;
}

class SessionEndOnDisplay : public claOnDisplayTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(claOnDisplayTest::SetUp());
    mAutosaveFolder = WriteSettings();
  }

  // What a run left beside the user's files and in the autosave folder that only a run in
  // progress may leave: temporaries of a save, locks of open files, unfinished copies.
  QStringList LeftOver() const {
    QStringList left;
    const QDir folder(QFileInfo(mSession.FilePath(QStringLiteral("site.svp"))).absolutePath());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
      if (name.contains(QLatin1String(".saving-")) || name.endsWith(QLatin1String(".lock"))) left << name;
    for (const QString& name : QDir(mAutosaveFolder).entryList(QDir::Files | QDir::Hidden))
      if (name.endsWith(QLatin1String(".saving.svp"))) left << QStringLiteral("Autosave/") + name;
    for (const QString& name : QDir(mSession.RuntimeDir()).entryList(QDir::Files | QDir::Hidden | QDir::System))
      if (name.endsWith(QLatin1String(".lock"))) left << QStringLiteral("runtime/") + name;
    return left;
  }

  // The next start opens the document `file` again from its recovery copy; saved, the file holds
  // `marker`. Then the program quits.
  void ReopenedWith(const QString& file, const QString& marker) {
    QProcess* next = nullptr;
    const std::optional<claX11Window> reopened = OpenFocused(next, {}, QFileInfo(file).fileName(), kWindowMs);
    ASSERT_TRUE(reopened) << "the unsaved document was not opened again: " << mSession.InputFailure().toStdString()
                          << "\noutput: " << claXvfbSession::Output(next).toStdString();
    mSession.ScreenshotIfAsked(QStringLiteral("session-end-reopened"));
    ASSERT_TRUE(mSession.Key(*reopened, QStringLiteral("ctrl+s"))) << mSession.InputFailure().toStdString();
    EXPECT_WAIT_FOR(ProjectHoldsCode(file, marker), kWindowMs, "the reopened document saved with the typed edit");
    ASSERT_TRUE(mSession.Key(*reopened, QStringLiteral("ctrl+q"))) << mSession.InputFailure().toStdString();
    EXPECT_EQ(claXvfbSession::WaitForExit(next, kExitMs), 0) << claXvfbSession::Output(next).toStdString();
  }

  QString mAutosaveFolder;
};

}  // namespace

// SIGTERM while Ctrl+S writes a file of 96 MB: the save is finished with the edit it was given, the
// program ends with 0, and no temporary or lock is left.
TEST_F(SessionEndOnDisplay, ASaveThatRunsIsFinishedAndNothingIsLeft) {
  const QString file = mSession.FilePath(QStringLiteral("site.svp"));
  ASSERT_EQ(claProjectFile::Save(*LargeSite(QStringLiteral("site"), 96), file, false), claProjectFile::SaveResult::Saved);
  QProcess* program = nullptr;
  const std::optional<claX11Window> window = OpenFocused(program, {file}, QStringLiteral("site.svp"), kWindowMs);
  ASSERT_TRUE(window) << mSession.InputFailure().toStdString() << "\noutput: " << claXvfbSession::Output(program).toStdString();
  const QString marker = QStringLiteral("typed-before-the-save");
  ASSERT_NO_FATAL_FAILURE(TypeIntoCodeView(mSession, program, *window, marker, kWindowMs));
  ASSERT_TRUE(mSession.Key(*window, QStringLiteral("ctrl+s"))) << mSession.InputFailure().toStdString();

  // The signal comes once the save's temporary holds bytes, while the rest is still being written.
  const QDir folder(QFileInfo(file).absolutePath());
  const bool writing = WaitFor(
      [&] {
        for (const QFileInfo& item : folder.entryInfoList({QStringLiteral("site.svp.saving-*")}, QDir::Files | QDir::Hidden))
          if (item.size() > 0) return true;
        return false;
      },
      kWindowMs, "the save's temporary with its first bytes");
  ASSERT_TRUE(writing) << claXvfbSession::Output(program).toStdString();
  mSession.ScreenshotIfAsked(QStringLiteral("session-end-saving"));
  ASSERT_EQ(::kill(pid_t(program->processId()), SIGTERM), 0);
  EXPECT_EQ(claXvfbSession::WaitForExit(program, kExitMs), 0) << claXvfbSession::Output(program).toStdString();
  EXPECT_TRUE(ProjectHoldsCode(file, marker)) << "the save that ran was not finished";
  EXPECT_EQ(LeftOver(), QStringList());
}

// SIGTERM or SIGHUP while a job runs (the load of a second, large document) and the first window
// holds an edit that no file has: the job ends, the edit goes into the recovery copy, the program
// ends with 0 and leaves nothing behind, and the next start opens the document again with the edit.
TEST_F(SessionEndOnDisplay, UnsavedWorkDuringAJobComesBackAtTheNextStart) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    const QString file = mSession.FilePath(QStringLiteral("site.svp"));
    ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite(QStringLiteral("site")), file, false), claProjectFile::SaveResult::Saved);
    const QString large = mSession.FilePath(QStringLiteral("large.svp"));
    if (!QFileInfo::exists(large))
      ASSERT_EQ(claProjectFile::Save(*LargeSite(QStringLiteral("large"), 160), large, false), claProjectFile::SaveResult::Saved);
    QProcess* program = nullptr;
    const std::optional<claX11Window> window = OpenFocused(program, {file}, QStringLiteral("site.svp"), kWindowMs);
    ASSERT_TRUE(window) << mSession.InputFailure().toStdString() << "\noutput: " << claXvfbSession::Output(program).toStdString();
    const qint64 pid = program->processId();
    const QString marker = QStringLiteral("typed-before-the-session-ended-%1").arg(signal);
    ASSERT_NO_FATAL_FAILURE(TypeIntoCodeView(mSession, program, *window, marker, kWindowMs));

    // A later start hands the large file over; the running program reads it in a load job, whose
    // sheet shows while it reads. The sheet is looked for at once: the later start's own end may
    // come after the job's on a busy machine.
    QProcess* later = mSession.Launch(Program(), {large});
    const std::optional<claX11Window> sheet = mSession.WaitForWindow(
        [&](const claX11Window& w) { return w.pid == pid && w.IsDialog() && w.transientFor != window->id; }, kWindowMs);
    ASSERT_TRUE(sheet) << "no job sheet: " << claXvfbSession::Describe(mSession.Windows()).toStdString()
                       << "\nthe later start: " << claXvfbSession::Output(later).toStdString();
    mSession.ScreenshotIfAsked(QStringLiteral("session-end-job"));
    ASSERT_EQ(::kill(pid_t(pid), signal), 0);
    EXPECT_EQ(claXvfbSession::WaitForExit(later, kWindowMs), 0) << claXvfbSession::Output(later).toStdString();
    EXPECT_EQ(claXvfbSession::WaitForExit(program, kExitMs), 0) << claXvfbSession::Output(program).toStdString();
    EXPECT_EQ(LeftOver(), QStringList());
    EXPECT_FALSE(ProjectHoldsCode(file, marker)) << "nobody saved the file";

    ASSERT_NO_FATAL_FAILURE(ReopenedWith(file, marker));
  }
}

// SIGTERM while the program asks whether to save (the user chose Quit a moment before the logout):
// nobody answers the box; it goes, the edit goes into the recovery copy, and the program ends.
TEST_F(SessionEndOnDisplay, AQuestionOpenAtTheSignalIsNotWaitedFor) {
  const QString file = mSession.FilePath(QStringLiteral("site.svp"));
  ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite(QStringLiteral("site")), file, false), claProjectFile::SaveResult::Saved);
  QProcess* program = nullptr;
  const std::optional<claX11Window> window = OpenFocused(program, {file}, QStringLiteral("site.svp"), kWindowMs);
  ASSERT_TRUE(window) << mSession.InputFailure().toStdString() << "\noutput: " << claXvfbSession::Output(program).toStdString();
  const qint64 pid = program->processId();
  const QString marker = QStringLiteral("typed-before-the-question");
  ASSERT_NO_FATAL_FAILURE(TypeIntoCodeView(mSession, program, *window, marker, kWindowMs));
  ASSERT_TRUE(mSession.Key(*window, QStringLiteral("ctrl+q"))) << mSession.InputFailure().toStdString();
  const std::optional<claX11Window> question =
      mSession.WaitForWindow([&](const claX11Window& w) { return w.pid == pid && w.IsDialog(); }, kWindowMs);
  ASSERT_TRUE(question) << "no question: " << claXvfbSession::Describe(mSession.Windows()).toStdString();
  mSession.ScreenshotIfAsked(QStringLiteral("session-end-question"));
  ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
  EXPECT_EQ(claXvfbSession::WaitForExit(program, kExitMs), 0) << claXvfbSession::Output(program).toStdString();
  EXPECT_EQ(LeftOver(), QStringList());
  EXPECT_FALSE(ProjectHoldsCode(file, marker)) << "nobody said to save";

  ASSERT_NO_FATAL_FAILURE(ReopenedWith(file, marker));
}

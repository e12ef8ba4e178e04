// What a run killed with SIGKILL leaves: its autosave copies open again in the next run, a kill in
// the middle of a copy keeps the copy before it, and a save killed at any moment leaves the old
// or the new file whole, with nothing the next save does not clean.
#include "AutosaveSite.h"
#include "ScopedEnv.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claAutosave.h"
#include "claPreferences.h"
#include "claStartUp.h"
#include "claWindowMenuWindow.h"
#include "claProject.h"
#include "claFileOpenThread.h"
#include "claProjectFile.h"
#include "support/claWaitFor.h"
#include "claTestUserInterface.h"
#include "winDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {
QString Marker(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  auto read = claProjectFile::Read(f, false, path);
  if (!read.project) return QString(QStringLiteral("<damaged: ") + read.error + u'>');
  return read.project->Information;
}

// The helper program, started with `args`; its output lines are read as they come.
class Helper {
 public:
  // `tmp` becomes the helper's temporary folder: what its killed runs leave stays in the test's.
  Helper(const QStringList& args, const QString& tmp) {
    QDir().mkpath(tmp);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    mProcess.setProcessEnvironment(env);
    mProcess.setProcessChannelMode(QProcess::SeparateChannels);
    mProcess.start(QStringLiteral(SOLVANTO_AUTOSAVE_HELPER), args);
  }
  ~Helper() { Kill(); }

  // Waits until the helper printed a line starting with `prefix`; answers the line, or empty on
  // time-out or end.
  QByteArray WaitFor(const QByteArray& prefix, int ms = 30000) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      while (mProcess.canReadLine()) {
        const QByteArray line = mProcess.readLine().trimmed();
        mLines << line;
        if (line.startsWith(prefix)) return line;
      }
      if (timer.elapsed() > ms || mProcess.state() == QProcess::NotRunning) return {};
      mProcess.waitForReadyRead(50);
    }
  }
  // SIGKILL, then waits until the process is gone (and reaped).
  void Kill() {
    if (mProcess.state() == QProcess::NotRunning) return;
    ::kill(pid_t(mProcess.processId()), SIGKILL);
    mProcess.waitForFinished(10000);
  }
  // Every line printed so far, after the kill as well.
  QList<QByteArray> Lines() {
    for (const QByteArray& line : mProcess.readAllStandardOutput().split('\n'))
      if (!line.trimmed().isEmpty()) mLines << line.trimmed();
    return mLines;
  }

 private:
  QProcess mProcess;
  QList<QByteArray> mLines;
};

class AutosaveCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    winDocument::AskSaveChanges = [](winDocument&) { return winDocument::SaveAnswer::DontSave; };
  }
  void TearDown() override {
    const QList<winDocument*> open = winDocument::DocumentWindows();
    for (winDocument* w : open) delete w;
    winDocument::AskSaveChanges = nullptr;
  }
  QTemporaryDir mDir;
};

// The program's own start-up over the test's folders (settings, data), as a user's next start
// runs it; what it opened goes when the case ends, however it ends.
struct ProgramStart {
  explicit ProgramStart(const QTemporaryDir& dir)
      : config("XDG_CONFIG_HOME", dir.filePath("config")),
        data("XDG_DATA_HOME", dir.filePath("data")),
        dataFolder("SOLVANTO_DATA_DIR", QStringLiteral(SOLVANTO_DATA_FOLDER)),
        app(App()) {
    app.SetPreferences(std::make_unique<claPreferences>(app.GetAppName(false), app.LongVersion()));
    prefs = app.Preferences().PrefFolder;
  }
  ~ProgramStart() {
    for (winDocument* w : winDocument::DocumentWindows()) delete w;
    app.SetStarted(false);
    app.SetAutosave(nullptr);
    winDocument::SetAutosave(nullptr);
    app.SetPreferences(nullptr);
  }
  const ScopedEnv config, data, dataFolder;
  claApplication& app;
  QString prefs;
};

}  // namespace

TEST_F(AutosaveCrash, AKilledRunsDocumentsOpenAgainWithTheirFileChangeMarkAndName) {
  const QString prefs = mDir.filePath("prefs");
  const QString file = mDir.filePath("site.svp");
  ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite("on disk"), file, false), claProjectFile::SaveResult::Saved);
  Helper helper({"autosave", prefs, file, "0"}, mDir.filePath("tmp"));
  const QByteArray first = helper.WaitFor("autosaved");
  const QByteArray second = helper.WaitFor("autosaved");
  ASSERT_FALSE(helper.WaitFor("ready").isEmpty()) << helper.Lines().join('\n').toStdString();
  helper.Kill();
  const qint64 savedId = first.split(' ').value(1).toLongLong();
  const qint64 draftId = second.split(' ').value(1).toLongLong();

  claAutosave autosave(prefs);
  winDocument::SetAutosave(&autosave);
  autosave.LoadAutosaveWindows();
  const QList<winDocument*> windows = winDocument::DocumentWindows();
  ASSERT_EQ(windows.size(), 2);
  winDocument& draft = *windows[0];  // listed last, opened first
  winDocument& saved = *windows[1];
  EXPECT_EQ(saved.AutosaveId, savedId);
  EXPECT_EQ(saved.File, file);
  EXPECT_TRUE(saved.ContentsChanged());
  EXPECT_EQ(saved.SuggestionName, "My Site");
  EXPECT_EQ(saved.Project()->Information, "first") << "the copy's content, not the file's";
  EXPECT_EQ(Marker(file), "on disk") << "the user's file is untouched until the user saves";
  EXPECT_EQ(draft.AutosaveId, draftId);
  EXPECT_TRUE(draft.File.isEmpty());
  EXPECT_TRUE(draft.ContentsChanged());
  EXPECT_EQ(draft.SuggestionName, "Draft");
  EXPECT_EQ(draft.Project()->Information, "draft");
}

// The program's own start-up, as a user's next start runs it, finds what the killed run left: its
// documents come back with their file, changed mark and name, and no start window shows.
TEST_F(AutosaveCrash, TheNextStartOfTheProgramReopensAKilledRunsDocuments) {
  const ProgramStart start(mDir);
  claApplication& app = start.app;
  const QString& prefs = start.prefs;
  ASSERT_TRUE(prefs.startsWith(mDir.path()));
  const QString file = mDir.filePath("site.svp");
  ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite("on disk"), file, false), claProjectFile::SaveResult::Saved);
  Helper helper({"autosave", prefs, file, "0"}, mDir.filePath("tmp"));
  const qint64 savedId = helper.WaitFor("autosaved").split(' ').value(1).toLongLong();
  const qint64 draftId = helper.WaitFor("autosaved").split(' ').value(1).toLongLong();
  ASSERT_FALSE(helper.WaitFor("ready").isEmpty()) << helper.Lines().join('\n').toStdString();
  helper.Kill();

  ASSERT_EQ(claStartUp::Run(app), 0);
  EXPECT_TRUE(app.Started());
  winDocument* saved = nullptr;
  winDocument* draft = nullptr;
  for (winDocument* w : winDocument::DocumentWindows()) {
    if (w->AutosaveId == savedId) saved = w;
    if (w->AutosaveId == draftId) draft = w;
  }
  ASSERT_EQ(winDocument::DocumentWindows().size(), 2);
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(saved->File, file);
  EXPECT_TRUE(saved->ContentsChanged());
  EXPECT_EQ(saved->SuggestionName, "My Site");
  EXPECT_EQ(saved->Project()->Information, "first");
  EXPECT_EQ(Marker(file), "on disk");
  EXPECT_TRUE(draft->File.isEmpty());
  EXPECT_TRUE(draft->ContentsChanged());
  EXPECT_EQ(draft->SuggestionName, "Draft");
  EXPECT_EQ(draft->Project()->Information, "draft");
  for (claWindowMenuWindow* w : claWindowMenuWindow::OpenWindows())
    EXPECT_NE(w->objectName(), "winStart") << "the reopened documents stand in for the start window";

}

// A run killed while it wrote a copy leaves the unfinished file, as large as its project; the next
// start of the program, which owns the folder now, removes it and reopens the copy before it.
TEST_F(AutosaveCrash, TheNextStartRemovesTheCopyAKilledWriteLeft) {
  const ProgramStart start(mDir);
  claApplication& app = start.app;
  const QString& prefs = start.prefs;
  ASSERT_TRUE(prefs.startsWith(mDir.path()));
  Helper helper({"autosave", prefs, "-", "1"}, mDir.filePath("tmp"));
  const qint64 id = helper.WaitFor("autosaved").split(' ').value(1).toLongLong();
  ASSERT_FALSE(helper.WaitFor("writing").isEmpty()) << helper.Lines().join('\n').toStdString();
  helper.Kill();
  const QDir folder(prefs + "/Autosave");
  ASSERT_TRUE(QFileInfo::exists(folder.filePath(QString::number(id) + ".saving.svp")));

  ASSERT_EQ(claStartUp::Run(app), 0);
  EXPECT_FALSE(QFileInfo::exists(folder.filePath(QString::number(id) + ".saving.svp")));
  EXPECT_TRUE(folder.entryList({"*.saving.svp"}, QDir::Files | QDir::Hidden).isEmpty());
  bool reopened = false;
  for (winDocument* w : winDocument::DocumentWindows())
    reopened = reopened || (w->AutosaveId == id && w->Project()->Information == "first");
  EXPECT_TRUE(reopened) << "the copy before the killed write opens again";

}

TEST_F(AutosaveCrash, AKillDuringACopysWriteKeepsThePreviousCopy) {
  const QString prefs = mDir.filePath("prefs");
  Helper helper({"autosave", prefs, "-", "1"}, mDir.filePath("tmp"));
  const qint64 id = helper.WaitFor("autosaved").split(' ').value(1).toLongLong();
  ASSERT_FALSE(helper.WaitFor("writing").isEmpty()) << helper.Lines().join('\n').toStdString();
  helper.Kill();
  const QDir folder(prefs + "/Autosave");
  EXPECT_TRUE(QFileInfo::exists(folder.filePath(QString::number(id) + ".saving.svp")));
  EXPECT_EQ(Marker(folder.filePath(QString::number(id) + ".svp")), "first");

  claAutosave autosave(prefs);
  winDocument::SetAutosave(&autosave);
  autosave.LoadAutosaveWindows();
  ASSERT_EQ(winDocument::DocumentWindows().size(), 2);
  EXPECT_EQ(winDocument::DocumentWindows()[1]->Project()->Information, "first");
  autosave.Clean();
  EXPECT_FALSE(QFileInfo::exists(folder.filePath(QString::number(id) + ".saving.svp")));
}

// SOLVANTO_SAVE_KILLS sets the number of kills of each writer (the suite runs 50): the file's own
// save, and the window's, which writes a snapshot of the document from a worker.
TEST_F(AutosaveCrash, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
  for (const char* mode : {"save-loop", "window-save-loop"}) {
    SCOPED_TRACE(mode);
    const QString file = mDir.filePath(QStringLiteral("%1.svp").arg(QString::fromLatin1(mode)));
    const QString name = QFileInfo(file).fileName();
    ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite("save 0"), file, false), claProjectFile::SaveResult::Saved);
    const int kills =
        qEnvironmentVariableIsSet("SOLVANTO_SAVE_KILLS") ? qEnvironmentVariableIntValue("SOLVANTO_SAVE_KILLS") : 50;
    qint64 last = 0;  // the newest save known complete
    int leftovers = 0;
    int midSave = 0;  // rounds whose kill fell inside a save (it left its temporary)
    for (int round = 0; round < kills; ++round) {
      Helper helper({QString::fromLatin1(mode), file}, mDir.filePath("tmp"));
      ASSERT_FALSE(helper.WaitFor("saved").isEmpty()) << helper.Lines().join('\n').toStdString();
      // Every other round the kill falls while a save writes its temporary: as soon as one is
      // seen beside the file. The others end the helper right after a save it told of.
      if (round % 2 == 1)
        ASSERT_TRUE(WaitFor([&] { return !QDir(mDir.path()).entryList({name + ".saving-*"}, QDir::Files).isEmpty(); },
                            kServerStart, "a save's temporary beside the file"));
      helper.Kill();
      for (const QByteArray& line : helper.Lines())
        if (line.startsWith("saved ")) last = std::max(last, line.mid(6).toLongLong());
      // The kill may fall after a rename and before its line: then the file is one save ahead.
      const QString marker = Marker(file);
      ASSERT_TRUE(marker == QStringLiteral("save %1").arg(last) || marker == QStringLiteral("save %1").arg(last + 1))
          << "round " << round << ": " << marker.toStdString() << ", last " << last;
      last = marker.section(u' ', 1).toLongLong();
      const int left = int(QDir(mDir.path()).entryList({name + ".saving-*"}, QDir::Files).size());
      leftovers = std::max(leftovers, left);
      if (left > 0) ++midSave;
    }
    std::printf("%s: %d kills, %d inside a save, last save %lld\n", mode, kills, midSave, static_cast<long long>(last));
    EXPECT_LE(leftovers, 1) << "each save removes what the killed saves before it left";
    ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite("final"), file, false), claProjectFile::SaveResult::Saved);
    EXPECT_EQ(QDir(mDir.path()).entryList({name + "*"}, QDir::Files | QDir::Hidden), QStringList{name});
    EXPECT_EQ(Marker(file), "final");
  }
}

// A library that ends the process while a job of the window works on the document (fontconfig
// short of memory in an export, say) finds the owner's last change on the disk: export, publish,
// print, preview and code view each write the changed document's copy before they start, and the
// next start opens it with the page added since the last periodic copy.
TEST_F(AutosaveCrash, ACrashInAJobsLibraryFindsTheOwnersLastChangeInItsCopy) {
  for (const char* kind : {"export", "publish", "print", "preview", "code"}) {
    SCOPED_TRACE(kind);
    const QString name = QString::fromLatin1(kind);
    const QString prefs = mDir.filePath(QStringLiteral("prefs-") + name);
    const QString target = mDir.filePath(QStringLiteral("export-%1/site").arg(name));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    Helper helper({"job", prefs, name, target}, mDir.filePath(QStringLiteral("tmp-") + name));
    const qint64 id = helper.WaitFor("autosaved").split(' ').value(1).toLongLong();
    ASSERT_GT(id, 0) << helper.Lines().join('\n').toStdString();
    ASSERT_FALSE(helper.WaitFor("crashing").isEmpty()) << helper.Lines().join('\n').toStdString();
    helper.Kill();

    claAutosave autosave(prefs);
    winDocument::SetAutosave(&autosave);
    autosave.LoadAutosaveWindows();
    const QList<winDocument*> windows = winDocument::DocumentWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.front()->AutosaveId, id);
    QStringList pages;
    for (const auto& page : windows.front()->Project()->Page)
      if (page) pages << page->Dyn().GetString(u"Name");
    EXPECT_EQ(pages, QStringList({"index", "unsaved"})) << "the page added before the job is gone";
    for (winDocument* w : windows) delete w;
    winDocument::SetAutosave(nullptr);
  }
}

// Two copies of the program on one project file, as two logins on a shared folder have them:
// the second is told that the first has the file open, and its save is the file's; the first
// copy's save then finds another writer's file and asks before it writes, so the page the
// second deleted does not come back without a word; replaced only when the user says so.
TEST_F(AutosaveCrash, TwoCopiesOnOneFileNeverUndoEachOthersSaveUnasked) {
  ProgramStart start(mDir);
  claTestUserInterface* ui = &TestUserInterface();
  ui->Clear();
  const QString file = mDir.filePath("shared.svp");
  ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite("first"), file, false), claProjectFile::SaveResult::Saved);
  auto* window = new winDocument;
  auto open = claFileOpenThread::Open(file, false, window);
  ASSERT_TRUE(::WaitFor([&] { return open->IsFinished(); }, kPublishRun, "the first copy's open"));
  ASSERT_NE(window->Project(), nullptr);

  Helper second({"open-save", file, "second"}, mDir.filePath("tmp"));
  const QByteArray told = second.WaitFor("asked");
  EXPECT_TRUE(told.contains("is open in another copy")) << second.Lines().join('\n').toStdString();
  ASSERT_FALSE(second.WaitFor("saved").isEmpty()) << second.Lines().join('\n').toStdString();
  ASSERT_EQ(Marker(file), "second");

  // The first copy saves its own change: asked, and cancelled, nothing is written.
  window->Project()->Information = QStringLiteral("first, changed");
  window->SetSaveChanged();
  ui->SetButtonsAnswer(3);
  EXPECT_FALSE(window->Save());
  ASSERT_EQ(ui->Questions().size(), 1);
  EXPECT_TRUE(ui->Questions().first().contains("was changed by another program")) << ui->Questions().first().toStdString();
  EXPECT_EQ(Marker(file), "second") << "the other copy's save was undone";
  EXPECT_TRUE(window->ContentsChanged());
  // Replaced when the user says so.
  ui->SetButtonsAnswer(2);
  window->Save();
  ASSERT_TRUE(::WaitFor([&] { return !window->Saving(); }, kPublishRun, "the replacing save"));
  EXPECT_EQ(Marker(file), "first, changed");
  EXPECT_FALSE(window->ContentsChanged());
  delete window;
  ui->Clear();
}

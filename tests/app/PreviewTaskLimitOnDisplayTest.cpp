// The real program on its own X display under a task limit (RLIMIT_NPROC) set on the running
// program: the preview's web engine ends the whole process when the system refuses it a thread,
// and took the unsaved documents with it. With 0, 8 and 20 tasks to spare, Preview is refused in
// words or shown, and with plenty it shows; the program lives, the document keeps its change, and
// the change is in the autosave copy taken before the preview.
//
// The superuser is not held to a task limit, so a test run as root starts the program as a user
// of its own (setpriv) and gives it the session's folders.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the run in.
#include "AutosaveSite.h"
#include "ScopedEnv.h"
#include "claApplication.h"
#include "claDocumentOnDisplay.h"
#include "claOtherUserFolder.h"
#include "claPreferences.h"
#include "claProjectFile.h"
#include "claTestTools.h"
#include "claWaitFor.h"
#include "claXvfbSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(SOLVANTO_EXECUTABLE);

// The autosave copies in `folder` that hold `marker`.
QStringList CopiesHolding(const QString& folder, const QString& marker) {
  QStringList copies;
  for (const QString& name : QDir(folder).entryList({QStringLiteral("*.svp")}, QDir::Files))
    if (!name.endsWith(QLatin1String(".saving.svp")) && ProjectHoldsCode(QDir(folder).filePath(name), marker)) copies << name;
  return copies;
}

// The threads of every process whose real user is `uid`: what the task limit counts.
qint64 TasksOf(uid_t uid) {
  qint64 tasks = 0;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool pid = false;
    entry.toLongLong(&pid);
    if (!pid) continue;
    QFile status(QStringLiteral("/proc/%1/status").arg(entry));
    if (!status.open(QIODevice::ReadOnly)) continue;
    bool ours = false;
    for (const QByteArray& line : status.readAll().split('\n')) {
      const QList<QByteArray> words = line.simplified().split(' ');
      if (line.startsWith("Uid:")) ours = words.value(1).toLongLong() == qint64(uid);
      if (ours && line.startsWith("Threads:")) tasks += words.value(1).toLongLong();
    }
  }
  return tasks;
}

}  // namespace

TEST(PreviewTaskLimitOnDisplay, PreviewIsRefusedInWordsOrShownAndTheWorkIsKept) {
  QStringList missing = claXvfbSession::MissingTools();
  for (const char* tool : {"prlimit", "setpriv", "chown"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) missing << QString::fromLatin1(tool);
  SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QString(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing")));
  const bool asRoot = ::geteuid() == 0;

  // With 400 to spare there is room: the preview shows.
  for (const int spare : {0, 8, 20, 400}) {
    SCOPED_TRACE(std::to_string(spare) + " tasks to spare");
    // A user of the run's own, with no other task that the limit would count.
    const uid_t uid = asRoot ? uid_t(50000 + (::getpid() % 5000) * 4 + std::min(spare / 8, 3)) : ::getuid();
    // The session's folders where that user reaches them, whatever TMPDIR is.
    const claOtherUserFolder reachable(uid);
    ASSERT_TRUE(reachable.IsValid()) << "no temporary folder that another user may pass through";
    claXvfbSession session(QSize(1600, 1000), reachable.Path());
    QString error;
    ASSERT_TRUE(session.Start(&error)) << error.toStdString();
    // A refusal in words is one of the two ends the test takes: any message is its own.
    session.WatchBoxes();
    session.ExpectBox(QStringLiteral("QMessageBox"));

    // Autosave on, with a period longer than the run: a copy that holds the change is the one
    // taken before the preview.
    QString autosaveFolder;
    {
      const ScopedEnv config("XDG_CONFIG_HOME", session.ConfigHome());
      const ScopedEnv data("XDG_DATA_HOME", session.DataHome());
      const QString name = QFileInfo(kProgram).fileName();
      claPreferences settings(name.left(1).toUpper() + name.mid(1), App().LongVersion());
      settings.AutosaveSeconds = claPreferences::kAutosaveSecondsMax;
      settings.SearchForUpdates = false;
      ASSERT_TRUE(settings.Save());
      autosaveFolder = QDir(settings.PrefFolder).filePath(QStringLiteral("Autosave"));
    }
    const QString file = session.FilePath(QStringLiteral("site.svp"));
    {
      auto site = MakeAutosaveSite(QStringLiteral("site"));
      site->Page[1]->Dyn().Assign(u"Title", QStringLiteral("Previewed"));
      ASSERT_EQ(claProjectFile::Save(*site, file, false), claProjectFile::SaveResult::Saved);
    }
    const QByteArray saved = [&] {
      QFile in(file);
      return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    const QStringList asUser = {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                                QStringLiteral("--clear-groups"), QStringLiteral("--")};
    if (asRoot) {
      const QString root = QFileInfo(session.Home()).absolutePath();  // the session's whole folder
      const claXvfbSession::Ran owned =
          session.Run(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(uid), root});
      ASSERT_TRUE(owned.Succeeded()) << owned.failure.toStdString() << owned.err.toStdString();
    }

    QProcess* program = asRoot ? session.Launch(QStringLiteral("setpriv"), asUser + QStringList{kProgram, file}, true)
                               : session.Launch(kProgram, {file}, true);
    const qint64 pid = program->processId();
    // The end of what the program said (its reports run long).
    const auto state = [&] { return "\noutput: …" + claXvfbSession::Output(program).right(3000).toStdString(); };
    const std::optional<claX11Window> window = session.WaitForFocused(
        [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("site.svp"), pid); },
        claScaled(kWindowShown));
    ASSERT_TRUE(window) << session.InputFailure().toStdString() << state();
    ASSERT_TRUE(session.WaitForFocusIn(program, *window, {}, claScaled(kWindowShown))) << session.InputFailure().toStdString();

    // A change: code typed into the code view, not saved.
    ASSERT_TRUE(session.Key(*window, QStringLiteral("ctrl+k"))) << session.InputFailure().toStdString();
    const auto inCode = [](const QJsonObject& focus) {
      return focus["widget"].toString() == QLatin1String("claCodeTextArea") && focus["characters"].toInt() > 0 &&
             !focus["readOnly"].toBool();
    };
    bool editable = false;
    for (QDeadlineTimer deadline(claScaled(kPublishRun)); !editable && !deadline.hasExpired();) {
      ASSERT_TRUE(session.Click(*window, 500, 400)) << session.InputFailure().toStdString();
      editable = session.WaitForFocusIn(program, *window, inCode, 3000);
    }
    ASSERT_TRUE(editable) << "the code view showed no code to edit: " << session.InputFailure().toStdString();
    const QString marker = QStringLiteral("typed-before-the-preview-%1").arg(spare);
    ASSERT_TRUE(session.Key(*window, QStringLiteral("ctrl+End"))) << session.InputFailure().toStdString();
    ASSERT_TRUE(session.Type(*window, QStringLiteral("<!-- %1 -->").arg(marker))) << session.InputFailure().toStdString();
    ASSERT_TRUE(session.WaitForFocusIn(
        program, *window, [](const QJsonObject& focus) { return focus["widget"].toString() == QLatin1String("claCodeTextArea"); },
        claScaled(kWindowShown)));
    EXPECT_TRUE(CopiesHolding(autosaveFolder, marker).isEmpty()) << "a copy came before the preview was asked for";

    // The limit on the running program: what its user runs now, and `spare` more.
    const qint64 limit = TasksOf(uid) + spare;
    const QStringList prlimit = {QStringLiteral("prlimit"), QStringLiteral("--pid"), QString::number(pid),
                                 QStringLiteral("--nproc=%1:%1").arg(limit)};
    const claXvfbSession::Ran limited = asRoot ? session.Run(QStringLiteral("setpriv"), asUser + prlimit)
                                               : session.Run(prlimit.front(), prlimit.mid(1));
    ASSERT_TRUE(limited.Succeeded()) << limited.failure.toStdString() << limited.err.toStdString();

    // Preview: refused in words (a message box over the window), or shown (the window names the
    // previewed page). The build's progress sheet comes and goes in between.
    ASSERT_TRUE(session.Key(*window, QStringLiteral("ctrl+b"))) << session.InputFailure().toStdString();
    const auto shown = [&](const std::vector<claX11Window>& all) {
      for (const claX11Window& w : all)
        if (IsDocumentWindowOf(w, QStringLiteral("site.svp - Previewed"), pid)) return true;
      return false;
    };
    std::vector<claX11Window> windows;
    QString said;
    bool refused = false, previewed = false;
    for (QDeadlineTimer deadline(claScaled(kPublishRun));
         !refused && !previewed && !deadline.hasExpired() && claXvfbSession::IsRunning(program);) {
      session.WaitForWindows(
          [&](const std::vector<claX11Window>& all) {
            if (shown(all)) return true;
            for (const claX11Window& w : all)
              if (w.pid == pid && w.IsDialog()) return true;
            return false;
          },
          1000, &windows);
      previewed = shown(windows);
      const std::vector<claDisplayBoxWarden::Box> boxes = session.Boxes()->Open();
      for (const claX11Window& w : windows) {
        if (previewed || w.pid != pid || !w.IsDialog()) continue;
        // The message is a box the program says it shows; the build's sheet is none.
        if (std::none_of(boxes.begin(), boxes.end(), [&](const auto& box) { return box.window == w.id; })) continue;
        // It holds the keyboard and says what it says.
        refused = session.WaitForFocused([&](const claX11Window& d) { return d.id == w.id; }) &&
                  session.WaitForFocusIn(program, w, [&](const QJsonObject& focus) {
                    said = focus["message"].toString();
                    return !said.isEmpty();
                  });
        ASSERT_TRUE(refused) << "the refusal took no keyboard: " << session.InputFailure().toStdString() << state();
        ASSERT_TRUE(session.PressUntil(
            w, QStringLiteral("Return"),
            [&](const std::vector<claX11Window>& all) {
              for (const claX11Window& other : all)
                if (other.id == w.id) return false;
              return true;
            },
            claScaled(kWindowShown)))
            << session.InputFailure().toStdString();
        break;
      }
    }
    session.ScreenshotIfAsked(QStringLiteral("preview-task-limit-%1").arg(spare));
    ASSERT_TRUE(claXvfbSession::IsRunning(program)) << "the program ended" << state();
    ASSERT_TRUE(refused || previewed) << "Preview neither showed nor said why not: "
                                      << claXvfbSession::Describe(windows).toStdString() << state();
    if (spare >= 400) EXPECT_TRUE(previewed) << "refused with room to spare: " << said.toStdString();

    // The program lives and takes keys; the change is in the copy taken before the preview, and
    // the file is as it was.
    const std::optional<claX11Window> after = session.WaitForFocused(
        [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("site.svp"), pid); }, claScaled(kWindowShown));
    ASSERT_TRUE(after) << session.InputFailure().toStdString() << state();
    EXPECT_TRUE(session.WaitForFocusIn(program, *after, {}, claScaled(kWindowShown))) << session.InputFailure().toStdString();
    EXPECT_TRUE(claXvfbSession::IsRunning(program)) << "the program ended" << state();
    EXPECT_EQ(CopiesHolding(autosaveFolder, marker).size(), 1) << "no autosave copy in " << autosaveFolder.toStdString()
                                                               << " holds the change";
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), saved) << "the document's file changed";
  }
}

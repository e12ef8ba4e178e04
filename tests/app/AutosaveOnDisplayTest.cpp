// The real program on its own X display: what a user types into the code view is in the crash
// copy, so that a run killed with SIGKILL gives it back at the next start.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the run in.
#include "AutosaveSite.h"
#include "ScopedEnv.h"
#include "claApplication.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claPreferences.h"
#include "claProjectFile.h"
#include "claTestTools.h"
#include "claXvfbSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int kWindowMs = 30000;
constexpr int kExitMs = 20000;
// The copy is written every 10 s at the shortest; a loaded machine is slower still.
constexpr int kCopyMs = 90000;

const QString kProgram = QStringLiteral(SOLVANTO_EXECUTABLE);

// Whether the project file `path` holds a code snippet containing `marker`.
bool HoldsCode(const QString& path, const QString& marker) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const claProjectFile::ReadResult read = claProjectFile::Read(file, false, path);
  if (!read.project) return false;
  for (size_t i = 1; i < read.project->Page.size(); ++i)
    for (const auto& snippet : read.project->Page[i]->Snippets().Snippet)
      if (snippet->Dyn().GetString(u"Code").contains(marker)) return true;
  return false;
}

// The autosave copy in `folder` that holds `marker`, once one does; empty after `ms`.
QString WaitForCopyHolding(const QString& folder, const QString& marker, int ms) {
  QDeadlineTimer deadline(ms);
  do {
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.svp")}, QDir::Files)) {
      if (name.endsWith(QLatin1String(".saving.svp"))) continue;
      if (HoldsCode(QDir(folder).filePath(name), marker)) return QDir(folder).filePath(name);
    }
    QThread::msleep(100);
  } while (!deadline.hasExpired());
  return {};
}

bool IsDocumentWindowOf(const claX11Window& w, const QString& fileName, qint64 pid) {
  return w.pid == pid && !w.IsDialog() && w.name.startsWith(fileName);
}

}  // namespace

TEST(AutosaveOnDisplay, CodeTypedIntoTheCodeViewComesBackAfterTheRunIsKilled) {
  const QStringList missing = claXvfbSession::MissingTools();
  SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QString(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing")));
  claXvfbSession session;
  QString error;
  ASSERT_TRUE(session.Start(&error)) << error.toStdString();

  // The program's settings in the session: a copy every 10 seconds, the shortest period it takes.
  QString autosaveFolder;
  {
    const ScopedEnv config("XDG_CONFIG_HOME", session.ConfigHome());
    const ScopedEnv data("XDG_DATA_HOME", session.DataHome());
    // The program names its settings after its executable.
    const QString name = QFileInfo(kProgram).fileName();
    claPreferences settings(name.left(1).toUpper() + name.mid(1), App().LongVersion());
    settings.AutosaveSeconds = claPreferences::kAutosaveSecondsMin;
    settings.SearchForUpdates = false;
    ASSERT_TRUE(settings.Save());
    autosaveFolder = QDir(settings.PrefFolder).filePath(QStringLiteral("Autosave"));
  }
  const QString file = session.FilePath(QStringLiteral("site.svp"));
  ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite(QStringLiteral("site")), file, false), claProjectFile::SaveResult::Saved);

  QProcess* first = session.Launch(kProgram, {file});
  const qint64 pid = first->processId();
  const std::optional<claX11Window> window = session.WaitForWindow(
      [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("site.svp"), pid); }, kWindowMs);
  ASSERT_TRUE(window) << claXvfbSession::Describe(session.Windows()).toStdString();

  // The code view fills in a build of its own, under a sheet; typing waits until no dialog of the
  // program is mapped. Keys typed before the view stands are lost, so the typing is repeated until
  // a copy holds it; the view is asked for once only, as showing it again would parse the edit
  // and so hide whether the copy takes what was typed.
  ASSERT_TRUE(session.Focus(*window));
  ASSERT_TRUE(session.Key(QStringLiteral("ctrl+k")));
  const QString marker = QStringLiteral("typed-in-the-code-view");
  QString copy;
  for (int attempt = 0; attempt < 3 && copy.isEmpty(); ++attempt) {
    ASSERT_TRUE(session.WaitForWindows(
        [&](const std::vector<claX11Window>& all) {
          for (const claX11Window& w : all)
            if (w.pid == pid && w.IsDialog()) return false;
          return true;
        },
        kWindowMs));
    ASSERT_TRUE(session.Focus(*window));
    ASSERT_TRUE(session.Type(QStringLiteral("<!-- %1 -->").arg(marker)));
    copy = WaitForCopyHolding(autosaveFolder, marker, kCopyMs);
  }
  session.ScreenshotIfAsked(QStringLiteral("autosave-code-typed"));
  ASSERT_FALSE(copy.isEmpty()) << "no autosave copy in " << autosaveFolder.toStdString() << " holds the typed code; "
                               << claXvfbSession::Describe(session.Windows()).toStdString();
  EXPECT_FALSE(HoldsCode(file, marker)) << "the file itself was never saved";

  ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
  claXvfbSession::WaitForExit(first, kExitMs);

  // The next start reopens the document from its copy; saved, the file holds the typed code.
  QProcess* second = session.Launch(kProgram);
  const qint64 secondPid = second->processId();
  const std::optional<claX11Window> reopened = session.WaitForWindow(
      [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("site.svp"), secondPid); }, kWindowMs);
  ASSERT_TRUE(reopened) << claXvfbSession::Describe(session.Windows()).toStdString()
                        << "\noutput: " << claXvfbSession::Output(second).toStdString();
  session.ScreenshotIfAsked(QStringLiteral("autosave-code-reopened"));
  QDeadlineTimer saved(kWindowMs);
  while (!HoldsCode(file, marker) && !saved.hasExpired()) {
    ASSERT_TRUE(session.Focus(*reopened));
    ASSERT_TRUE(session.Key(QStringLiteral("ctrl+s")));
    QDeadlineTimer written(5000);
    while (!HoldsCode(file, marker) && !written.hasExpired()) QThread::msleep(100);
  }
  EXPECT_TRUE(HoldsCode(file, marker)) << "the reopened document saved without the typed code";
  ASSERT_TRUE(session.Focus(*reopened));
  ASSERT_TRUE(session.Key(QStringLiteral("ctrl+q")));
  EXPECT_EQ(claXvfbSession::WaitForExit(second, kExitMs), 0) << claXvfbSession::Output(second).toStdString();
}

// The real program on its own X display: what a user types into the code view is in the crash
// copy, so that a run killed with SIGKILL gives it back at the next start.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the run in.
#include "AutosaveSite.h"
#include "ScopedEnv.h"
#include "claApplication.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claDocumentOnDisplay.h"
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
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int kWindowMs = 30000;
constexpr int kExitMs = 20000;
// The copy is written every 10 s at the shortest; a loaded machine is slower still.
constexpr int kCopyMs = 90000;

const QString kProgram = QStringLiteral(SOLVANTO_EXECUTABLE);

// The autosave copy in `folder` that holds `marker`, once one does; empty after `ms`.
QString WaitForCopyHolding(const QString& folder, const QString& marker, int ms) {
  QString found;
  const auto holding = [&] {
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.svp")}, QDir::Files)) {
      if (name.endsWith(QLatin1String(".saving.svp"))) continue;
      if (ProjectHoldsCode(QDir(folder).filePath(name), marker)) found = QDir(folder).filePath(name);
    }
    return !found.isEmpty();
  };
  return WaitFor(holding, ms, "an autosave copy holding the typed code") ? found : QString();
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

  QProcess* first = session.Launch(kProgram, {file}, true);
  const qint64 pid = first->processId();
  const std::optional<claX11Window> window = session.WaitForFocused(
      [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("site.svp"), pid); }, kWindowMs);
  ASSERT_TRUE(window) << session.InputFailure().toStdString() << "\noutput: " << claXvfbSession::Output(first).toStdString();
  ASSERT_TRUE(session.WaitForFocusIn(first, *window, {}, kWindowMs)) << session.InputFailure().toStdString();

  const QString marker = QStringLiteral("typed-in-the-code-view");
  ASSERT_NO_FATAL_FAILURE(TypeIntoCodeView(session, first, *window, marker, kWindowMs));
  const QString copy = WaitForCopyHolding(autosaveFolder, marker, kCopyMs);
  session.ScreenshotIfAsked(QStringLiteral("autosave-code-typed"));
  ASSERT_FALSE(copy.isEmpty()) << "no autosave copy in " << autosaveFolder.toStdString() << " holds the typed code within "
                               << kCopyMs << " ms; " << claXvfbSession::Describe(session.Windows()).toStdString();
  EXPECT_FALSE(ProjectHoldsCode(file, marker)) << "the file itself was never saved";

  ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
  claXvfbSession::WaitForExit(first, kExitMs);

  // The next start reopens the document from its copy; saved, the file holds the typed code.
  QProcess* second = session.Launch(kProgram, {}, true);
  const qint64 secondPid = second->processId();
  const std::optional<claX11Window> reopened = session.WaitForFocused(
      [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("site.svp"), secondPid); }, kWindowMs);
  ASSERT_TRUE(reopened) << session.InputFailure().toStdString() << "\noutput: " << claXvfbSession::Output(second).toStdString();
  ASSERT_TRUE(session.WaitForFocusIn(second, *reopened, {}, kWindowMs)) << session.InputFailure().toStdString();
  session.ScreenshotIfAsked(QStringLiteral("autosave-code-reopened"));
  ASSERT_TRUE(session.Key(*reopened, QStringLiteral("ctrl+s"))) << session.InputFailure().toStdString();
  EXPECT_WAIT_FOR(ProjectHoldsCode(file, marker), kWindowMs, "the reopened document saved with the typed code");
  ASSERT_TRUE(session.Key(*reopened, QStringLiteral("ctrl+q"))) << session.InputFailure().toStdString();
  EXPECT_EQ(claXvfbSession::WaitForExit(second, kExitMs), 0) << claXvfbSession::Output(second).toStdString();
}

// The real program on its own X display: what a user types into the code view is in the crash
// copy, so that a run killed with SIGKILL gives it back at the next start.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the run in.
#include "claDocumentOnDisplay.h"
#include "claOnDisplayTest.h"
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

class AutosaveOnDisplay : public claOnDisplayTest {};

}  // namespace

TEST_F(AutosaveOnDisplay, CodeTypedIntoTheCodeViewComesBackAfterTheRunIsKilled) {
  // The program's settings in the session: a copy every 10 seconds, the shortest period it takes.
  const QString autosaveFolder =
      WriteSettings([](claPreferences& settings) { settings.AutosaveSeconds = claPreferences::kAutosaveSecondsMin; });
  const QString file = SaveSite(QStringLiteral("site.svp"));

  QProcess* first = nullptr;
  const std::optional<claX11Window> window = OpenFocused(first, {file}, QStringLiteral("site.svp"), kWindowMs);
  ASSERT_TRUE(window) << mSession.InputFailure().toStdString() << "\noutput: " << claXvfbSession::Output(first).toStdString();
  const qint64 pid = first->processId();

  const QString marker = QStringLiteral("typed-in-the-code-view");
  ASSERT_NO_FATAL_FAILURE(TypeIntoCodeView(mSession, first, *window, marker, kWindowMs));
  const QString copy = WaitForCopyHolding(autosaveFolder, marker, kCopyMs);
  mSession.ScreenshotIfAsked(QStringLiteral("autosave-code-typed"));
  ASSERT_FALSE(copy.isEmpty()) << "no autosave copy in " << autosaveFolder.toStdString() << " holds the typed code within "
                               << kCopyMs << " ms; " << claXvfbSession::Describe(mSession.Windows()).toStdString();
  EXPECT_FALSE(ProjectHoldsCode(file, marker)) << "the file itself was never saved";

  ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
  claXvfbSession::WaitForExit(first, kExitMs);

  // The next start reopens the document from its copy; saved, the file holds the typed code.
  QProcess* second = nullptr;
  const std::optional<claX11Window> reopened = OpenFocused(second, {}, QStringLiteral("site.svp"), kWindowMs);
  ASSERT_TRUE(reopened) << mSession.InputFailure().toStdString() << "\noutput: " << claXvfbSession::Output(second).toStdString();
  mSession.ScreenshotIfAsked(QStringLiteral("autosave-code-reopened"));
  ASSERT_TRUE(mSession.Key(*reopened, QStringLiteral("ctrl+s"))) << mSession.InputFailure().toStdString();
  EXPECT_WAIT_FOR(ProjectHoldsCode(file, marker), kWindowMs, "the reopened document saved with the typed code");
  ASSERT_TRUE(mSession.Key(*reopened, QStringLiteral("ctrl+q"))) << mSession.InputFailure().toStdString();
  EXPECT_EQ(claXvfbSession::WaitForExit(second, kExitMs), 0) << claXvfbSession::Output(second).toStdString();
}

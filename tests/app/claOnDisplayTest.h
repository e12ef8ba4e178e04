#pragma once

// The fixture of the tests that start the real program on a display of their own and drive it from
// outside (claXvfbSession): the display up with its private home, the program's boxes watched (a
// box the test does not expect ends every wait at once and fails the test naming it; a test that
// expects one declares it with ExpectBox or finds it with a wait), and what those tests share — the
// program's settings, a small project of the program's own writer, a start on a file that waits
// until its window has the keyboard, and the state of the screen for a failure message.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave the tests' screenshots in.
#include "AutosaveSite.h"
#include "ScopedEnv.h"
#include "claApplication.h"
#include "claDocumentOnDisplay.h"
#include "claPreferences.h"
#include "claProjectFile.h"
#include "claTestTools.h"
#include "claXvfbSession.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

class claOnDisplayTest : public ::testing::Test {
 protected:
  static QString Program() { return QStringLiteral(SOLVANTO_EXECUTABLE); }

  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartWatched(mSession, Tools())); }

  // The tools the fixture's tests need beyond the session's own (xclip ...).
  virtual QStringList Tools() const { return {}; }

  // Starts `session` for the test: the tools at hand, its display up, its boxes watched (a
  // second display of the test starts so too). Use with ASSERT_NO_FATAL_FAILURE.
  static void StartWatched(claXvfbSession& session, const QStringList& tools = {}) {
    const QStringList missing = claXvfbSession::MissingTools(claXvfbSession::RequiredTools() + tools);
    SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QString(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing")));
    QString error;
    ASSERT_TRUE(session.Start(&error)) << error.toStdString();
    session.WatchBoxes();
  }

  // The program's settings in the session before it starts: no search for updates (nothing
  // reaches the network), then what `adjust` changes. Answers the folder of its autosave copies.
  QString WriteSettings(const std::function<void(claPreferences&)>& adjust = {}) {
    const ScopedEnv config("XDG_CONFIG_HOME", mSession.ConfigHome());
    const ScopedEnv data("XDG_DATA_HOME", mSession.DataHome());
    // The program names its settings after its executable.
    const QString name = QFileInfo(Program()).fileName();
    claPreferences settings(name.left(1).toUpper() + name.mid(1), App().LongVersion());
    settings.SearchForUpdates = false;
    if (adjust) adjust(settings);
    EXPECT_TRUE(settings.Save()) << "the program's settings were not written";
    return QDir(settings.PrefFolder).filePath(QStringLiteral("Autosave"));
  }

  // A small project saved by the program's own writer as `name` in the session's folder.
  QString SaveSite(const QString& name, const QString& marker = QStringLiteral("site")) {
    const QString file = mSession.FilePath(name);
    EXPECT_EQ(claProjectFile::Save(*MakeAutosaveSite(marker), file, false), claProjectFile::SaveResult::Saved);
    return file;
  }

  // Starts the program on the display with its layout reports.
  QProcess* Start(const QStringList& arguments = {}, const std::function<void(QProcessEnvironment&)>& adjust = {}) {
    return mSession.Launch(Program(), arguments, true, adjust);
  }

  // Starts the program with `arguments` and waits until its document window titled `title` holds
  // the keyboard; none (with the session's InputFailure set) when it did not within `ms`.
  std::optional<claX11Window> OpenFocused(QProcess*& program, const QStringList& arguments, const QString& title,
                                          int ms) {
    program = Start(arguments);
    const qint64 pid = program->processId();
    std::optional<claX11Window> window =
        mSession.WaitForFocused([&](const claX11Window& w) { return IsDocumentWindowOf(w, title, pid); }, ms);
    if (window && !mSession.WaitForFocusIn(program, *window, {}, ms)) window.reset();
    return window;
  }

  // A screenshot named `name` where SOLVANTO_XVFB_SCREENSHOTS asks for one.
  void Screenshot(const QString& name) { EXPECT_TRUE(mSession.ScreenshotIfAsked(name)); }

  // For a failure message: what is on the screen, whether `program` runs, and what it said.
  std::string State(QProcess* program) const {
    QString state = claXvfbSession::Describe(mSession.Windows());
    if (program) {
      const QString running = claXvfbSession::IsRunning(program)
                                  ? QStringLiteral("running")
                                  : QStringLiteral("ended, status %1%2")
                                        .arg(program->exitCode())
                                        .arg(program->exitStatus() == QProcess::CrashExit ? " (crashed)" : "");
      state += QStringLiteral("\nprogram ") + running + QStringLiteral("\noutput: ") +
               QString::fromLocal8Bit(claXvfbSession::Output(program));
    }
    return state.toStdString();
  }

  claXvfbSession mSession;
};

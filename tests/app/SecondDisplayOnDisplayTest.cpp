// Two displays, each with a program of its own: without a session runtime folder (XDG_RUNTIME_DIR
// unset: a root session, a container, a remote login) a start on another display with another
// HOME opens its own window there and never hands its file to the program on the first display;
// a start with the first one's settings on the other display is refused in words there.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the run in.
#include "AutosaveSite.h"
#include "claDocumentOnDisplay.h"
#include "claOnDisplayTest.h"
#include "claProjectFile.h"
#include "claWaitFor.h"
#include "claXvfbSession.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWindowMs = 60000;
constexpr int kExitMs = 60000;

// Two displays, and a small project on each: "one.svp" in the first one's files, "two.svp" in the
// second's.
class SecondDisplay : public claOnDisplayTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(claOnDisplayTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartWatched(second));
    one = SaveSite(QStringLiteral("one.svp"), QStringLiteral("one"));
    two = second.FilePath(QStringLiteral("two.svp"));
    ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite(QStringLiteral("two")), two, false), claProjectFile::SaveResult::Saved);
  }

  claXvfbSession& first = mSession;
  claXvfbSession second;
  QString one, two;
};

}  // namespace

TEST_F(SecondDisplay, AStartOnAnotherDisplayWithItsOwnHomeOpensItsOwnWindowThere) {
  // One temporary folder for both starts, as on a machine without session folders.
  QTemporaryDir shared;
  ASSERT_TRUE(shared.isValid());
  const auto noRuntime = [&](QProcessEnvironment& env) {
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), shared.path());
  };


  QProcess* a = first.Launch(Program(), {one}, true, noRuntime);
  const std::optional<claX11Window> windowA = first.WaitForFocused(
      [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("one.svp"), a->processId()); }, kWindowMs);
  ASSERT_TRUE(windowA) << first.InputFailure().toStdString() << "\noutput: " << claXvfbSession::Output(a).toStdString();

  // The second display's start, with its own HOME: its own program, its window on its display.
  QProcess* b = second.Launch(Program(), {two}, true, noRuntime);
  const std::optional<claX11Window> windowB = second.WaitForFocused(
      [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("two.svp"), b->processId()); }, kWindowMs);
  second.ScreenshotIfAsked(QStringLiteral("second-display-own-window"));
  ASSERT_TRUE(windowB) << "no window of its own on the second display: " << second.InputFailure().toStdString()
                       << "\nits output: " << claXvfbSession::Output(b).toStdString()
                       << "\nthe first display: " << claXvfbSession::Describe(first.Windows()).toStdString();
  EXPECT_TRUE(claXvfbSession::IsRunning(b));
  for (const claX11Window& w : first.Windows())
    EXPECT_FALSE(w.name.startsWith(QLatin1String("two.svp"))) << "the file opened on the first display";

  // The folder the two programs meet in is this user's alone.
  struct stat st {};
  const QByteArray folder = QFile::encodeName(QDir(shared.path()).filePath(QStringLiteral("solvanto-%1").arg(::geteuid())));
  ASSERT_EQ(::lstat(folder.constData(), &st), 0) << folder.constData();
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());

  // A start on the second display with the first one's settings would share its autosave copies,
  // and its windows are not here: it is refused in words, and nothing opens on the first display.
  QProcess* sharing = second.Launch(Program(), {two}, false, [&](QProcessEnvironment& env) {
    noRuntime(env);
    const QProcessEnvironment firstEnv = first.Environment();
    for (const char* key : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      env.insert(QString::fromLatin1(key), firstEnv.value(QString::fromLatin1(key)));
  });
  // Its message shows on its own display; Return dismisses it.
  const std::optional<claX11Window> refusal = second.WaitForFocused(
      [&](const claX11Window& w) { return w.pid == sharing->processId() && w.IsDialog(); }, kWindowMs);
  ASSERT_TRUE(refusal) << "no message on the second display: " << second.InputFailure().toStdString()
                       << "\noutput: " << claXvfbSession::Output(sharing).toStdString();
  second.ScreenshotIfAsked(QStringLiteral("second-display-same-settings-refused"));
  second.PressUntil(*refusal, QStringLiteral("Return"),
                    [&](const std::vector<claX11Window>&) { return !claXvfbSession::IsRunning(sharing); }, kWindowMs);
  EXPECT_EQ(claXvfbSession::WaitForExit(sharing, kExitMs), 4) << claXvfbSession::Output(sharing).toStdString();
  EXPECT_TRUE(claXvfbSession::Output(sharing).contains("already running")) << claXvfbSession::Output(sharing).toStdString();
  for (const claX11Window& w : first.Windows())
    EXPECT_FALSE(w.name.startsWith(QLatin1String("two.svp"))) << "the file opened on the first display";

  ASSERT_TRUE(first.Key(*windowA, QStringLiteral("ctrl+q"))) << first.InputFailure().toStdString();
  ASSERT_TRUE(second.Key(*windowB, QStringLiteral("ctrl+q"))) << second.InputFailure().toStdString();
  EXPECT_EQ(claXvfbSession::WaitForExit(a, kExitMs), 0) << claXvfbSession::Output(a).toStdString();
  EXPECT_EQ(claXvfbSession::WaitForExit(b, kExitMs), 0) << claXvfbSession::Output(b).toStdString();
}

// One user's session on two displays (a remote desktop beside the local one): one runtime folder
// and one settings folder. A start on the second display does not hand its file to the program
// on the first, whose windows are not there; sharing its settings, it is refused in words.
TEST_F(SecondDisplay, ASessionOnTwoDisplaysNeverOpensAFileOnTheOther) {

  QProcess* a = first.Launch(Program(), {one}, true);
  const std::optional<claX11Window> windowA = first.WaitForFocused(
      [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("one.svp"), a->processId()); }, kWindowMs);
  ASSERT_TRUE(windowA) << first.InputFailure().toStdString() << "\noutput: " << claXvfbSession::Output(a).toStdString();

  // The first session's user: its home, settings and runtime folder, on the second display.
  QProcess* b = second.Launch(Program(), {two}, false, [&](QProcessEnvironment& env) {
    const QProcessEnvironment firstEnv = first.Environment();
    for (const char* key : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
      env.insert(QString::fromLatin1(key), firstEnv.value(QString::fromLatin1(key)));
  });
  const std::optional<claX11Window> refusal = second.WaitForFocused(
      [&](const claX11Window& w) { return w.pid == b->processId() && w.IsDialog(); }, kWindowMs);
  ASSERT_TRUE(refusal) << "no message on the second display: " << second.InputFailure().toStdString()
                       << "\noutput: " << claXvfbSession::Output(b).toStdString()
                       << "\nthe first display: " << claXvfbSession::Describe(first.Windows()).toStdString();
  second.PressUntil(*refusal, QStringLiteral("Return"),
                    [&](const std::vector<claX11Window>&) { return !claXvfbSession::IsRunning(b); }, kWindowMs);
  EXPECT_EQ(claXvfbSession::WaitForExit(b, kExitMs), 4) << claXvfbSession::Output(b).toStdString();
  for (const claX11Window& w : first.Windows())
    EXPECT_FALSE(w.name.startsWith(QLatin1String("two.svp"))) << "the file opened on the first display";

  // On its own display the same start still hands over.
  QProcess* again = first.Launch(Program(), {two});
  EXPECT_EQ(claXvfbSession::WaitForExit(again, kExitMs), 0) << claXvfbSession::Output(again).toStdString();
  EXPECT_TRUE(first.WaitForWindow(
      [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("two.svp"), a->processId()); }, kWindowMs));
  ASSERT_TRUE(first.Key(*windowA, QStringLiteral("ctrl+q"))) << first.InputFailure().toStdString();
  EXPECT_EQ(claXvfbSession::WaitForExit(a, kExitMs), 0) << claXvfbSession::Output(a).toStdString();
}

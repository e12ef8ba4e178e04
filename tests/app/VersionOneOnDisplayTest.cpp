// Files of format version 1 in the real program on a display of its own: File > Open converts one
// and shows its start page; a damaged one shows its message and an untitled window, and the file
// keeps its bytes.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the runs in.
#include "claOnDisplayTest.h"
#include "claVersionOneWriter.h"
#include "claXvfbSession.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

namespace {
constexpr int kWindowMs = 30000;
class VersionOneOnDisplay : public claOnDisplayTest {
 protected:
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = mSession.FilePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};
}  // namespace

TEST_F(VersionOneOnDisplay, FileOpenConvertsTheFileAndShowsItsStartPage) {
  const QByteArray bytes = claVersionOne::Write(claVersionOne::GeneratedSite(5));
  const QString file = Write(QStringLiteral("old.svp"), bytes);
  QProcess* program = Start();
  const qint64 pid = program->processId();
  const auto start = mSession.WaitForFocused(
      [&](const claX11Window& w) { return w.pid == pid && !w.IsDialog() && w.name == QStringLiteral("Solvanto"); },
      kWindowMs);
  ASSERT_TRUE(start) << mSession.InputFailure().toStdString() << State(program);
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *start, {}, kWindowMs)) << mSession.InputFailure().toStdString();
  // File > Open by its shortcut, then the file's path into the dialog's name field.
  ASSERT_TRUE(mSession.Key(*start, QStringLiteral("ctrl+o"))) << mSession.InputFailure().toStdString();
  const auto chooser = mSession.WaitForFocused([&](const claX11Window& w) { return w.pid == pid && w.IsDialog(); }, kWindowMs);
  ASSERT_TRUE(chooser) << mSession.InputFailure().toStdString() << State(program);
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *chooser, [](const QJsonObject& focus) {
    return focus["widget"].toString().contains(QLatin1String("LineEdit"));
  }, kWindowMs)) << "the chooser's name field took no keys: " << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.Type(*chooser, file)) << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.Key(*chooser, QStringLiteral("Return"))) << mSession.InputFailure().toStdString();
  const auto window = mSession.WaitForWindow(
      [&](const claX11Window& w) { return w.pid == pid && !w.IsDialog() && w.name.startsWith(QStringLiteral("old.svp")); },
      kWindowMs);
  ASSERT_TRUE(window) << State(program);
  // A message would take the keyboard: once the program says no other of its windows has it, none came.
  EXPECT_TRUE(mSession.WaitForNoOtherFocus(program, *window, kWindowMs)) << mSession.InputFailure().toStdString();
  Screenshot(QStringLiteral("version-one-opened"));
  // A whole conversion says nothing: no message box stands over the document.
  for (const claX11Window& w : mSession.Windows())
    EXPECT_FALSE(w.pid == pid && w.IsDialog()) << State(program);
  EXPECT_TRUE(claXvfbSession::IsRunning(program)) << State(program);
  EXPECT_EQ(Bytes(file), bytes);
}

TEST_F(VersionOneOnDisplay, ADamagedFileShowsItsMessageAndAnUntitledWindowAndKeepsItsBytes) {
  const QByteArray whole = claVersionOne::Write(claVersionOne::GeneratedSite(5));
  const QByteArray cut = whole.left(whole.size() * 2 / 3);
  const QString file = Write(QStringLiteral("damaged.svp"), cut);
  // Its message names the file.
  mSession.ExpectBox(QStringLiteral("damaged.svp"));
  QProcess* program = mSession.Launch(Program(), {file});
  const qint64 pid = program->processId();
  std::vector<claX11Window> seen;
  const bool shown = mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        // The message is the box the program says it shows (its progress sheet is a dialog too).
        bool message = false, document = false;
        const std::vector<claDisplayBoxWarden::Box> boxes = mSession.Boxes()->Open();
        for (const claX11Window& w : all) {
          if (w.pid != pid) continue;
          for (const claDisplayBoxWarden::Box& box : boxes) message |= box.window == w.id;
          document |= !w.IsDialog() && w.name != QStringLiteral("Solvanto");
        }
        return message && document;
      },
      kWindowMs, &seen);
  ASSERT_TRUE(shown) << State(program);
  Screenshot(QStringLiteral("version-one-damaged"));
  for (const claX11Window& w : seen)
    if (w.pid == pid && !w.IsDialog())
      EXPECT_FALSE(w.name.startsWith(QStringLiteral("damaged.svp"))) << "the partial conversion is untitled: " << State(program);
  EXPECT_TRUE(claXvfbSession::IsRunning(program)) << State(program);
  EXPECT_EQ(Bytes(file), cut);
}

// The warden's judgement of a box log, without a display: which box stands in a test's way, from
// the lines the programs append (whole lines only), the test's declarations and what it found.
#include "claDisplayBoxWarden.h"
#include "claWaitFor.h"
#include "claX11Window.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QByteArray Opened(qint64 pid, quint64 window, const char* kind, const char* title, const char* text) {
  return QStringLiteral("{\"pid\":%1,\"window\":\"%2\",\"open\":true,\"kind\":\"%3\",\"title\":\"%4\",\"texts\":[\"%4\",\"%5\"]}\n")
      .arg(pid)
      .arg(window)
      .arg(QString::fromLatin1(kind), QString::fromLatin1(title), QString::fromLatin1(text))
      .toUtf8();
}

QByteArray Closed(qint64 pid, quint64 window) {
  return QStringLiteral("{\"pid\":%1,\"window\":\"%2\",\"open\":false}\n").arg(pid).arg(window).toUtf8();
}

// A pid no program has any more.
qint64 EndedPid() {
  QProcess ended;
  ended.start(QStringLiteral("true"), {});
  ended.waitForFinished(30000);
  return ended.processId() > 0 ? ended.processId() : 999999;
}

struct Case {
  const char* name;
  QByteArray log;
  QStringList expected;    // ExpectBox declarations
  quint64 accepted = 0;    // a window a wait found
  bool listedOnly = false;  // judged by a wait over the windows that lists only window 7
  quint64 standing = 0;    // the window of the box that stands, 0 for none
};

}  // namespace

TEST(DisplayBoxWarden, JudgesTheBoxesOfTheLogByWhatTheTestExpects) {
  const qint64 me = ::getpid();
  const qint64 gone = EndedPid();
  const QByteArray message = Opened(me, 5, "QMessageBox", "Solvanto", "The file \\\"a.svp\\\" is damaged.");
  const Case cases[] = {
      {"AnOpenBoxStands", message, {}, 0, false, 5},
      {"AClosedBoxIsGone", message + Closed(me, 5), {}, 0, false, 0},
      {"ALineNotYetWholeIsNotRead", message.left(message.size() - 1), {}, 0, false, 0},
      {"ABoxExpectedByAText", message, {QStringLiteral("\"a.svp\"")}, 0, false, 0},
      {"ABoxExpectedByItsTitle", message, {QStringLiteral("Solvanto")}, 0, false, 0},
      {"ABoxExpectedByItsClass", message, {QStringLiteral("QMessageBox")}, 0, false, 0},
      {"ATextOfAnotherBoxDoesNotExpectIt", message, {QStringLiteral("b.svp")}, 0, false, 5},
      {"ABoxAWaitFound", message, {}, 5, false, 0},
      {"AnotherWindowAWaitFound", message, {}, 6, false, 5},
      {"ABoxOfAnEndedProgramIsGone", Opened(gone, 5, "QMessageBox", "Solvanto", "x"), {}, 0, false, 0},
      {"AWaitOverWindowsJudgesOnlyWhatItLists", message, {}, 0, true, 0},
      {"AWaitOverWindowsJudgesWhatItLists", Opened(me, 7, "QFileDialog", "Open", "Look in:"), {}, 0, true, 7},
      {"AGarbledLineIsPassedOver", QByteArray("not json\n") + message, {}, 0, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logFile = dir.filePath(QStringLiteral("boxes.log"));
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(c.log);
    log.close();
    claDisplayBoxWarden warden(logFile);
    for (const QString& text : c.expected) warden.Expect(text);
    warden.Accept(c.accepted);
    std::vector<claX11Window> listed(1);
    listed[0].id = 7;
    std::optional<claDisplayBoxWarden::Box> box;
    ::testing::TestPartResultArray failures;
    {
      const ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      box = warden.Unexpected(c.listedOnly ? &listed : nullptr);
      // Asked again, the same box stands, and the test fails once for it.
      if (box) EXPECT_TRUE(warden.Unexpected(c.listedOnly ? &listed : nullptr));
    }
    EXPECT_EQ(box ? box->window : 0, c.standing);
    EXPECT_EQ(failures.size(), c.standing ? 1 : 0);
  }
}

// A line appended after the warden read a part of it is read whole the next time.
TEST(DisplayBoxWarden, ALineWrittenInTwoPartsIsReadOnceWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString logFile = dir.filePath(QStringLiteral("boxes.log"));
  const QByteArray line = Opened(::getpid(), 9, "QMessageBox", "Solvanto", "half");
  QFile log(logFile);
  ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  log.write(line.left(20));
  claDisplayBoxWarden warden(logFile);
  EXPECT_TRUE(warden.Open().empty());
  log.write(line.mid(20));
  // The warden reads the log on a beat of its own.
  ASSERT_TRUE(WaitFor([&] { return !warden.Open().empty(); }, kEventTurn, "the whole line read"));
  ASSERT_EQ(warden.Reported().size(), 1u);
  EXPECT_EQ(warden.Reported()[0].texts, (QStringList{"Solvanto", "half"}));
}

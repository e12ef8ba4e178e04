// The program error report: its text, the upload's form body, and the dialog's answers carried out
// on the main thread for whichever thread reported.
#include "Multilingual.h"
#include "claException.h"
#include "claHost.h"
#include "claProgramError.h"
#include "claTestUserInterface.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <system_error>

namespace {
// The cast is not checked at run time, so these tests need a host whose installed interface is a
// claTestUserInterface; none of them installs one.
claTestUserInterface& Ui() { return static_cast<claTestUserInterface&>(Host().UserInterface()); }

// Decodes a form body as a server does (application/x-www-form-urlencoded): "+" is a blank.
QList<QPair<QString, QString>> DecodeForm(const QByteArray& body) {
  QByteArray text = body;
  // Blanks have to be put back before the percent codes are decoded: QUrlQuery leaves "+" as it
  // is, and once decoded a real plus could not be told from a blank. Sent as "a%2Bb", "a+b" keeps
  // its plus here.
  text.replace('+', ' ');
  return QUrlQuery(QString::fromLatin1(text)).queryItems(QUrl::FullyDecoded);
}

class ProgramErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    // The interface belongs to the host and outlives the fixture; clearing it before and after
    // keeps one test's dialogs out of the next one's count.
    Ui().Clear();
  }
  void TearDown() override { Ui().Clear(); }
};

TEST_F(ProgramErrorTest, ReportTextHasTypeMessageNumberAndStackLines) {
  struct Case {
    const char* name;
    claProgramErrorReport report;
    QString text;
  };
  const Case cases[] = {
      {"no stack: three lines, no line end after the number", {"claIOException", "disk full", 28, {}},
       "claIOException\ndisk full\n28"},
      {"no message: an empty second line", {"claException", "", 0, {}}, "claException\n\n0"},
      {"negative number and two frames", {"E", "m", -5, {"f1", "f2"}}, "E\nm\n-5\nf1\nf2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.report.Text(), c.text);
  }
}

TEST_F(ProgramErrorTest, FromExceptionNamesTypeMessageAndNumber) {
  // FromException takes no argument and works on the exception being handled, so it has to be
  // called inside the catch block. Throwing the named parameter throws a copy with its own type,
  // and catch (...) leaves that type for the report to find.
  const auto reportOf = [](auto&& thrown) {
    try {
      throw thrown;
    } catch (...) {
      return claProgramErrorReport::FromException();
    }
  };
  const claProgramErrorReport io = reportOf(claIOException(QStringLiteral("disk gone")));
  EXPECT_EQ(io.TypeName, QStringLiteral("claIOException"));
  EXPECT_EQ(io.Message, QStringLiteral("disk gone"));
  EXPECT_EQ(io.Number, 0);
  EXPECT_FALSE(io.Stack.isEmpty()) << "the catching thread's stack";

  const claProgramErrorReport system = reportOf(std::system_error(std::make_error_code(std::errc::permission_denied)));
  EXPECT_EQ(system.TypeName, QStringLiteral("std::system_error"));
  // The number is the error code's value, where the exception made from a message alone gave 0
  // above.
  EXPECT_EQ(system.Number, int(std::errc::permission_denied));

  const claProgramErrorReport other = reportOf(42);
  EXPECT_EQ(other.TypeName, QStringLiteral("int"));
}

TEST_F(ProgramErrorTest, UploadBodyHasFourFieldsInOrderThatDecodeExactly) {
  // The message holds what form encoding can spoil. Its literal "%20" has to come back as three
  // characters and not as a blank, so the percent sign itself has to be encoded, as "%2520".
  const claProgramErrorReport report{QStringLiteral("claFormatException"), QStringLiteral("a+b & c=d %20 \"ü\" /x"), -3,
                                     {QStringLiteral("0 lib.so(f+0x1) [0x2]")}};
  const QString version = QStringLiteral("Solvanto 1.0.0 (64-Bit)");
  const QString system = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
  const QByteArray body = claProgramError::UploadBody(report, version, system);
  EXPECT_TRUE(body.startsWith("stack=")) << body.constData();
  EXPECT_FALSE(body.endsWith('&'));
  // Only the three separators are literal "&"; no value carries one unencoded.
  EXPECT_EQ(body.count('&'), 3);
  const auto fields = DecodeForm(body);
  ASSERT_EQ(fields.size(), 4);
  EXPECT_EQ(fields[0], qMakePair(QStringLiteral("stack"), report.Text()));
  EXPECT_EQ(fields[1], qMakePair(QStringLiteral("version"), version));
  EXPECT_EQ(fields[2], qMakePair(QStringLiteral("system"), system));
  EXPECT_EQ(fields[3], qMakePair(QStringLiteral("error"), QStringLiteral("claFormatException")));
}

TEST_F(ProgramErrorTest, VersionTextHasNameVersionAndBits) {
  EXPECT_EQ(claProgramError::GetAppVersion(),
            QCoreApplication::applicationName() + QLatin1Char(' ') + Host().LongVersion() + QStringLiteral(" (64-Bit)"));
}

TEST_F(ProgramErrorTest, AWorkerWaitsForTheAnswerAndCopyPutsExactlyTheReportOnTheClipboard) {
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  Ui().SetProgramErrorAnswer(claUserInterface::ProgramErrorAnswer::Copy);
  const claProgramErrorReport report{QStringLiteral("claException"), QStringLiteral("broken"), 7, {}};
  // A plain bool is enough: the worker writes it, and this thread reads it only after wait() has
  // seen the worker end.
  bool returned = false;
  QThread* worker = QThread::create([&] {
    Host().ProgramError(report, QStringLiteral("Saving failed."));
    returned = true;
  });
  // A wait() without a time limit would deadlock with the worker. wait(5) gives up after 5 ms with
  // false, and the loop then handles the events that let the dialog be answered.
  worker->start();
  // The dialog can only be answered by the main thread's loop: the worker waits until then.
  while (!worker->wait(5)) QCoreApplication::processEvents();
  delete worker;
  EXPECT_TRUE(returned);
  const auto dialogs = Ui().ProgramErrors();
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_EQ(dialogs[0].Message, QStringLiteral("Saving failed."));
  EXPECT_EQ(dialogs[0].Report, report.Text()) << "the dialog shows what would be sent";
  EXPECT_EQ(dialogs[0].SendCaption, Multilingual::GetString(QStringLiteral("ButtonSend")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), report.Text());
}

TEST_F(ProgramErrorTest, AnEmptyMessageShowsTheDefaultAndIgnoreLeavesTheClipboard) {
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  // Reported from the main thread itself, the call returns with the dialog already answered; no
  // event loop has to be turned as for the worker.
  Host().ProgramError(claProgramErrorReport{QStringLiteral("claException"), QString(), 0, {}});
  const auto dialogs = Ui().ProgramErrors();
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_EQ(dialogs[0].Message, QStringLiteral("An internal error has occurred."));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

}  // namespace

// The program error dialog's answers end to end: Send posts exactly the report's form body to the
// report address and tells the server's answer; Copy and Ignore send nothing. A small HTTP server
// on this computer stands in for the report service.
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claErrorReportUpload.h"
#include "claException.h"
#include "claOwnListener.h"
#include "claPreferences.h"
#include "claProgramError.h"
#include "claTestUserInterface.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Answers every request with one status and body, and keeps what it was sent.
class ReportServer : public QObject {
 public:
  // Filled once the whole request has arrived, so an entry in requests is never partial. The head
  // leaves out the blank line that ends the headers.
  struct Request {
    QByteArray head;  // request line and header lines
    QByteArray body;
  };
  ReportServer(int status, QByteArray answer) : mStatus(status), mAnswer(std::move(answer)) {
    // No port is named, so the system picks a free one; Address() has to ask the server which it
    // got.
    mServer.listen(QHostAddress::LocalHost);
    connect(&mServer, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied. Each is
      // counted before a byte is read, which lets a test notice a connection that sends no
      // request.
      while (QTcpSocket* socket = mServer.nextPendingConnection()) {
        ++connections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        // Deletion is put off to the event loop because the signal can come from within Read(),
        // which is still using the socket.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString Address() const { return QStringLiteral("http://127.0.0.1:%1/feedback/").arg(mServer.serverPort()); }
  QList<Request> requests;
  int connections = 0;

 private:
  // Runs for each piece that arrives and answers once head and body are complete; until then the
  // bytes stay in the socket's buffer. With the blank line found at 100 and a content length of 7,
  // it waits for 111 bytes.
  void Read(QTcpSocket* socket) {
    QByteArray& data = mBuffers[socket];
    data += socket->readAll();
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QByteArray head = data.left(end);
    // Stays 0 without a Content-Length header, so such a request counts as complete at the blank
    // line.
    qsizetype length = 0;
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes:
    // "Content-Length: 7\r" gives " 7\r" after its 15 leading characters, then 7.
    for (const QByteArray& line : head.split('\n'))
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    if (data.size() < end + 4 + length) return;
    requests << Request{head, data.mid(end + 4, length)};
    // Ends the life of the reference `data`, so the body has to be copied out before this.
    mBuffers.remove(socket);
    socket->write("HTTP/1.1 " + QByteArray::number(mStatus) + " X\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(mAnswer.size()) + "\r\nConnection: close\r\n\r\n" + mAnswer);
    // Closes only after the bytes just written have gone out, so the answer is not cut short.
    socket->disconnectFromHost();
  }
  claOwnListener mServer;
  int mStatus;
  QByteArray mAnswer;
  QHash<QTcpSocket*, QByteArray> mBuffers;
};

// The application's preferences and the test user interface outlive a single test, so the report
// address is put back and the recorded messages are cleared around each one.
class ErrorReportUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected texts are looked up in the same strings as the program's messages, so they must
    // be loaded before a test builds its table of cases.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    mAddressBefore = App().Preferences().InternalErrorReportAddress;
  }
  void TearDown() override {
    App().Preferences().InternalErrorReportAddress = mAddressBefore;
    TestUserInterface().Clear();
  }
  // The message holds blanks, slashes and an ampersand, characters that a form body has to escape.
  static claProgramErrorReport Report() {
    return {QStringLiteral("claIOException"), QStringLiteral("Could not write /home/me/site & more"), 5,
            {QStringLiteral("frame one"), QStringLiteral("frame two")}};
  }
  QString mAddressBefore;
};

TEST_F(ErrorReportUploadTest, SendPostsExactlyTheFormBodyAndTellsTheAnswer) {
  const struct {
    const char* name;
    int status;
    QByteArray answer;
    QString told;  // empty: nothing told
  } cases[] = {
      {"accepted", 200, "success", {}},
      {"accepted, any letter case", 200, "SUCCESS", {}},
      {"refused by the server", 500, "failed",
       Multilingual::GetString(QStringLiteral("AppInternalErrorServerError"), QStringLiteral("500"))},
      {"an answer other than success", 200, "maintenance",
       Multilingual::GetString(QStringLiteral("AppInternalErrorServerError"), QStringLiteral("200"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestUserInterface().Clear();
    // A new server for each case starts with no requests, so requests[0] and the final count
    // belong to this case alone.
    ReportServer server(c.status, c.answer);
    App().Preferences().InternalErrorReportAddress = server.Address();
    TestUserInterface().SetProgramErrorAnswer(claUserInterface::ProgramErrorAnswer::Send);
    App().ProgramError(Report(), QStringLiteral("The project could not be saved."));

    ASSERT_TRUE(WaitFor([&] { return !server.requests.isEmpty(); }));
    const auto& request = server.requests[0];
    EXPECT_TRUE(request.head.startsWith("POST /feedback/ HTTP/1.1\r\n")) << request.head.constData();
    // The line end is found only because another header follows: the stored head stops before the
    // last header's own line end.
    EXPECT_TRUE(request.head.toLower().contains("content-type: application/x-www-form-urlencoded\r\n"));
    EXPECT_EQ(request.body, claProgramError::UploadBody(Report(), claProgramError::GetAppVersion(),
                                                        claProgramError::GetOsVersion()));
    // The comparison above takes its expectation from UploadBody itself; this one pins the
    // escaping in plain text. A line feed becomes %0A, a blank %20, a slash %2F, and the ampersand
    // %26, as a bare one would end the field.
    EXPECT_TRUE(request.body.startsWith("stack=claIOException%0ACould%20not%20write%20%2Fhome%2Fme%2Fsite%20%26%20more"))
        << request.body.constData();

    // The answer arrives and is handled: the upload, its reply and its network manager are gone,
    // and its end is told (or, for success, nothing is).
    ASSERT_TRUE(WaitFor([] { return App().ErrorReportUploads() == 0; })) << "the upload did not end";
    if (c.told.isEmpty()) {
      // Delivers anything still queued, so a message posted late would be seen before the list is
      // found empty.
      QCoreApplication::sendPostedEvents();
      EXPECT_TRUE(TestUserInterface().Messages().isEmpty()) << TestUserInterface().Messages().join(u'|').toStdString();
    } else {
      ASSERT_TRUE(WaitFor([] { return !TestUserInterface().Messages().isEmpty(); }));
      EXPECT_TRUE(TestUserInterface().Messages()[0].endsWith(c.told)) << TestUserInterface().Messages()[0].toStdString();
    }
    EXPECT_EQ(server.requests.size(), 1);
  }
}

// An answer that comes after the program gave up on it, or never: the upload still under way when
// the application goes is cut off, its reply and network manager with it, and tells nothing.
TEST_F(ErrorReportUploadTest, AnUploadStillUnderWayEndsWithItsRequest) {
  // A server that takes the request and never answers.
  claOwnListener silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  // Keeps the accepted sockets open and unanswered, so the upload cannot finish by itself.
  QList<QTcpSocket*> held;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = silent.nextPendingConnection()) held << socket;
  });
  const QString address = QStringLiteral("http://127.0.0.1:%1/feedback/").arg(silent.serverPort());
  int told = 0;
  // Guarded pointers turn null when their object is deleted, which is how the test observes the
  // end of the upload, manager and reply.
  QPointer<claErrorReportUpload> upload = claErrorReportUpload::Start(
      QUrl(address), "stack=x", [&told](const claErrorReportUpload::Answer&) { ++told; }, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !held.isEmpty(); })) << "the request never came";
  QPointer<QNetworkAccessManager> network = upload->findChild<QNetworkAccessManager*>();
  QPointer<QNetworkReply> reply = network ? network->findChild<QNetworkReply*>() : nullptr;
  ASSERT_TRUE(network);
  ASSERT_TRUE(reply);
  // Deleting the upload takes its child manager and the manager's child reply along at once, so
  // the checks need no event loop.
  delete upload.data();
  EXPECT_TRUE(network.isNull());
  EXPECT_TRUE(reply.isNull());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(told, 0);

  // An upload that did end goes with its reply and manager.
  ReportServer server(200, "success");
  bool ended = false;
  upload = claErrorReportUpload::Start(
      QUrl(server.Address()), "stack=x", [&ended](const claErrorReportUpload::Answer& answer) { ended = answer.status == 200; },
      nullptr);
  // Fetched before events run again, while the upload surely still exists; afterwards it deletes
  // itself.
  network = upload->findChild<QNetworkAccessManager*>();
  ASSERT_TRUE(WaitFor([&] { return ended && upload.isNull() && network.isNull(); }))
      << "the upload or its manager outlived the answer";
  qDeleteAll(held);
}

TEST_F(ErrorReportUploadTest, AFailedConnectionIsTold) {
  // The port is read while the server listens and used after the block has destroyed it, so the
  // connection finds no listener.
  quint16 port = 0;
  {
    ReportServer gone(200, "success");
    port = QUrl(gone.Address()).port();
  }
  App().Preferences().InternalErrorReportAddress = QStringLiteral("http://127.0.0.1:%1/feedback/").arg(port);
  TestUserInterface().SetProgramErrorAnswer(claUserInterface::ProgramErrorAnswer::Send);
  App().ProgramError(Report(), QString());
  ASSERT_TRUE(WaitFor([] { return !TestUserInterface().Messages().isEmpty(); }));
  // An empty argument leaves only the fixed words of the text; trimming drops a blank left beside
  // the gap.
  const QString prefix = Multilingual::GetString(QStringLiteral("AppInternalErrorConnectionError"), QString());
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(prefix.trimmed())) << TestUserInterface().Messages()[0].toStdString();
}

TEST_F(ErrorReportUploadTest, NothingLeavesWithoutSend) {
  struct Case {
    const char* name;
    claUserInterface::ProgramErrorAnswer answer;
    QString address;
  };
  // Shared by both cases, so its connection count covers them together and must stay 0 throughout.
  ReportServer server(200, "success");
  const Case cases[] = {
      {"copy", claUserInterface::ProgramErrorAnswer::Copy, server.Address()},
      {"ignore", claUserInterface::ProgramErrorAnswer::Ignore, server.Address()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestUserInterface().Clear();
    // A known text shows both outcomes: Copy replaces it with the report, Ignore leaves it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    App().Preferences().InternalErrorReportAddress = c.address;
    TestUserInterface().SetProgramErrorAnswer(c.answer);
    App().ProgramError(Report(), QString());
    // The condition never holds, so this spends the full 300 ms, giving an unwanted upload time to
    // connect.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(server.connections, 0);
    EXPECT_EQ(TestUserInterface().ProgramErrors().size(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              c.answer == claUserInterface::ProgramErrorAnswer::Copy ? Report().Text() : QStringLiteral("before"));
  }
}

TEST_F(ErrorReportUploadTest, AReportGoesOnlyEncryptedOrToThisComputer) {
  // A plain HTTP address elsewhere would carry the user's paths in the clear: refused and told.
  App().Preferences().InternalErrorReportAddress = QStringLiteral("http://example.invalid/feedback/");
  TestUserInterface().SetProgramErrorAnswer(claUserInterface::ProgramErrorAnswer::Send);
  App().ProgramError(Report(), QString());
  // Checked without waiting: the refusal is told before ProgramError returns.
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(QStringLiteral("HTTPS")));
  // A newly made preferences object shows the default, as the application's own was changed above.
  EXPECT_EQ(claPreferences(QStringLiteral("Solvanto"), QStringLiteral("1")).InternalErrorReportAddress,
            QStringLiteral("https://www.solvanto.com/feedback/"));
}

TEST_F(ErrorReportUploadTest, AnExceptionEscapingAnEventHandlerReachesTheDialog) {
  class Throwing : public QObject {
   protected:
    bool event(QEvent* e) override {
      if (e->type() == QEvent::User) throw claFormatException(QStringLiteral("bad record"));
      return QObject::event(e);
    }
  };
  Throwing target;
  // Posted rather than called, so the exception is thrown while the event loop delivers the event.
  // The queue owns the event and deletes it.
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  ASSERT_TRUE(WaitFor([] { return !TestUserInterface().ProgramErrors().isEmpty(); }));
  const auto errors = TestUserInterface().ProgramErrors();
  ASSERT_EQ(errors.size(), 1);
  // The dialog's message is the general one; the exception's class and text appear in the report
  // below.
  EXPECT_EQ(errors[0].Message, Multilingual::GetString(QStringLiteral("AppInternalErrorDefaultMessage")));
  EXPECT_TRUE(errors[0].Report.startsWith(QStringLiteral("claFormatException\nbad record\n0\n")));
}

}  // namespace

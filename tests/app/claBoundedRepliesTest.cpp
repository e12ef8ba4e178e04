// The replies of the web services the program asks on its own are bounded: a server that answers
// without end, or too slowly to finish, neither fills the memory nor keeps the request open, and
// what failed is said.
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claClipsPackages.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claItemFactory.h"
#include "claItemMedia.h"
#include "claNews.h"
#include "claOwnListener.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPreferences.h"
#include "claProject.h"
#include "claReplyReader.h"
#include "claServerPorts.h"
#include "claSearchForUpdates.h"
#include "claServiceRequest.h"
#include "claSpace.h"
#include "claTestUserInterface.h"
#include "claUpdateClipsPackages.h"
#include "claVideoPreviewLoader.h"
#include "winProtocol.h"
#include "support/claNetworkTestEnd.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The resident memory of this process in kilobytes, as the kernel counts it.
qint64 ResidentKb() {
  // Gives -1 when the file can't be opened or has no VmRSS line, so callers must check for a
  // positive value before they compute a difference.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  // The file is read whole before it is split, because files under /proc report a size of 0. A
  // line such as "VmRSS:   51234 kB" loses its 6 leading characters, is trimmed to "51234 kB" and
  // yields 51234.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// A web server on a free port of 127.0.0.1 that answers every request with a body that does not
// end: chunks of 64 KB as fast as the client takes them (up to 2 GB, then it closes), or one byte
// every 20 ms (up to two minutes), optionally announcing a length of 10 GB first.
class EndlessServer {
 public:
  enum class Mode { Flood, Drip, AnnouncedFlood };
  explicit EndlessServer(Mode mode) : mMode(mode) {
    // Port 0 lets the system pick a free port, so the address is only known once this call has
    // succeeded.
    EXPECT_TRUE(mServer.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&mServer, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = mServer.nextPendingConnection()) Serve(socket);
    });
  }
  QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(mServer.serverPort()); }
  int Requests() const { return mRequests; }
  // Counts body bytes handed to the socket, without chunk framing: 65536 for a piece, 1 for a
  // drip. The client may have received less.
  qint64 Sent() const { return mSent; }

 private:
  // 2,147,483,648 bytes. The cast comes before the shift because the value doesn't fit a 32-bit
  // int. The limit applies to the server as a whole, as mSent is shared by its connections.
  static constexpr qint64 kFloodLimit = qint64(2) << 30;
  // 6000 ticks of 20 ms make 120 seconds.
  static constexpr int kDripTicks = 6000;

  void Serve(QTcpSocket* socket) {
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      const QByteArray request = socket->readAll();
      // The mark sits on the socket, so a connection is answered and counted once, and whatever
      // arrives on it later is read and dropped.
      if (!request.contains("\r\n\r\n") || socket->property("answered").toBool()) return;
      socket->setProperty("answered", true);
      ++mRequests;
      QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
      // With a Content-Length the body is sent raw, and the 10 GB announced are more than the 2 GB
      // the server is willing to send. The other two modes use chunks, so the client can't learn
      // the size beforehand.
      head += mMode == Mode::AnnouncedFlood ? "Content-Length: 10737418240\r\n\r\n" : "Transfer-Encoding: chunked\r\n\r\n";
      socket->write(head);
      if (mMode == Mode::Drip) {
        // The timer is a child of the socket and goes with it when the client disconnects, which
        // ends the drip.
        auto* timer = new QTimer(socket);
        // The count is on the heap because the lambda outlives this call and can't change a value
        // it captured by copy.
        auto ticks = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, ticks, this] {
          // Counting comes before the comparison: ticks 1 to 6000 each send a byte, and tick 6001
          // closes the connection without the zero-length chunk that would end the body properly.
          if (++*ticks > kDripTicks) {
            timer->stop();
            socket->disconnectFromHost();
            return;
          }
          // A complete chunk: size 1 in hexadecimal, then the single byte x.
          socket->write("1\r\nx\r\n");
          ++mSent;
        });
        timer->start(20);
        return;
      }
      const auto pump = [this, socket] {
        static const QByteArray piece(64 * 1024, 'a');
        // The size line is hexadecimal, so 65536 is written as "10000" and a framed chunk takes
        // 65545 bytes.
        static const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        const QByteArray& out = mMode == Mode::AnnouncedFlood ? piece : chunk;
        // Client and server share one process, so bytes queued here would count in the memory
        // being measured. Topping up only below 512 KB keeps the queue under about 576 KB, however
        // slowly the client reads.
        while (socket->bytesToWrite() < 512 * 1024 && socket->state() == QAbstractSocket::ConnectedState) {
          if (mSent >= kFloodLimit) {
            socket->disconnectFromHost();
            return;
          }
          socket->write(out);
          mSent += piece.size();
        }
      };
      // Each time the socket has passed bytes on, the queue is topped up again. The direct call
      // below fills it for the first time without waiting for that signal.
      QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
      pump();
    });
  }

  Mode mMode;
  claOwnListener mServer;
  int mRequests = 0;
  qint64 mSent = 0;
};

// The protocol window's text, which the program's own requests write their failures into.
QString Protocol() { return winProtocol::Instance(false) ? winProtocol::Instance(false)->Text() : QString(); }

// Saves the two preferences the tests change and puts them back afterwards, since App() is shared
// with other tests. TearDown also runs when an ASSERT has left the test early.
class BoundedReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    mAddress = App().Preferences().ServicesAddress;
    mDebug = App().Preferences().DebugMode;
    App().Preferences().DebugMode = true;
  }
  void TearDown() override {
    App().Preferences().ServicesAddress = mAddress;
    App().Preferences().DebugMode = mDebug;
    // The video case points these at a server that is gone by now.
    Host().SetVideoAddresses({}, {});
    if (winProtocol* w = winProtocol::Instance(false)) w->close();
    EXPECT_TRUE(NoNetworkRequestLeft(App().Network()));
    TestUserInterface().Clear();
  }
  QString mAddress;
  bool mDebug = false;
};

}  // namespace

// Each of the four requests against a server whose answer never ends: the memory stays far below
// what the server sends, and the failure names the limit.
TEST_F(BoundedReplies, EachServiceRequestStopsAnEndlessAnswerAndSaysWhy) {
  struct Case {
    const char* name;
    qint64 limit;
    // Starts the request and answers where its failure shows once it came.
    std::function<std::function<QString()>(EndlessServer&)> start;
  };
  auto project = std::make_shared<claProject>();
  QNetworkAccessManager network;
  // Declared after the network manager it uses, so it is destroyed before it.
  auto clips = std::make_shared<claUpdateClipsPackages>(&network);
  auto clipErrors = std::make_shared<QStringList>();
  QObject::connect(clips.get(), &claUpdateClipsPackages::JsonError, [clipErrors](const QString& why) { *clipErrors << why; });
  QTemporaryDir pref;
  ASSERT_TRUE(pref.isValid());
  const Case cases[] = {
      {"the news check", claServiceRequest::kMaxReplyBytes,
       [](EndlessServer& server) -> std::function<QString()> {
         App().Preferences().ServicesAddress = server.Address();
         new claNews(false, &App());
         return [] { return Protocol(); };
       }},
      {"the update check the user asked for", claServiceRequest::kMaxReplyBytes,
       [](EndlessServer& server) -> std::function<QString()> {
         App().Preferences().ServicesAddress = server.Address();
         // Unlike the news check, this failure is looked for among the messages to the user, not
         // in the protocol.
         new claSearchForUpdates(true, &App());
         return [] { return TestUserInterface().Messages().join(u'\n'); };
       }},
      {"a video still", claVideoPreviewLoader::kMaxStillBytes,
       [project](EndlessServer& server) -> std::function<QString()> {
         Host().SetVideoAddresses({}, {server.Address() + QStringLiteral("/vi/")});
         project->Page.push_back(std::make_unique<claPage>(project.get(), nullptr, project->GetId(), 0, QStringLiteral("index")));
         auto area = std::make_unique<claPageArea>(project.get(), nullptr, project->GetId(), QString());
         auto made = claItemFactory::Create(QStringLiteral("Media"), project.get(), std::make_unique<claDynamicVariables>(project.get()));
         // The plain pointer is taken before the item moves into the area. Moving the unique_ptr
         // changes the owner, not the object, so it stays valid for the calls below.
         auto* item = dynamic_cast<claItemMedia*>(made.get());
         item->Dyn().Assign(u"Id", project->GetId());
         item->Dyn().Assign(u"Type", qint64(claItemMedia::Embed));
         item->Dyn().Assign(u"VideoId", QStringLiteral("abc123"));
         area->Space[0]->Item.push_back(std::move(made));
         project->Page.back()->Area.push_back(std::move(area));
         item->StartPreviewLoad();
         return [] { return Protocol(); };
       }},
      {"the clip package list", claClipsPackages::kMaxListBytes,
       [clips, clipErrors, &pref](EndlessServer& server) -> std::function<QString()> {
         // The list's file lies in the temporary folder, which outlives the cases that refer to
         // it.
         clips->Refresh(server.Address(), pref.filePath(QStringLiteral("clipsPackages.json")));
         return [clipErrors] { return clipErrors->join(u'\n'); };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case starts both counters at zero.
    EndlessServer server(EndlessServer::Mode::Flood);
    const qint64 before = ResidentKb();
    ASSERT_GT(before, 0);
    const auto shown = c.start(server);
    const QString expected = claReplyReader::TooLargeError(c.limit);
    const bool told = bool(WaitFor([&] { return shown().contains(expected); }, 60000));
    // Measured as soon as the wait ends, before any check can leave the loop.
    const qint64 after = ResidentKb();
    ASSERT_TRUE(told) << "waited for \"" << expected.toStdString() << "\"; shown: " << shown().toStdString()
                      << "; the server sent " << server.Sent() << " bytes";
    EXPECT_EQ(server.Requests(), 1);
    // The bound is 204,800 KB, about 200 MB, while a client that kept the whole flood would grow
    // by some 2 GB.
    EXPECT_LT(after - before, 200 * 1024) << "kilobytes more after the request";
    EXPECT_LT(server.Sent(), qint64(1) << 30) << "the request stopped reading long before the server's end";
  }
  // The list gathers errors over the whole run, so a failure reported twice would show here.
  EXPECT_TRUE(clipErrors->size() == 1) << clipErrors->join(u'\n').toStdString();
}

// The reader's own bounds, for every kind of endless or slow answer.
TEST_F(BoundedReplies, TheReaderStopsAtItsLimitOrItsDeadlineAndPassesWholeRepliesOn) {
  struct Case {
    const char* name;
    EndlessServer::Mode mode;
    qint64 maxBytes;
    int timeoutMs;
    claReplyReader::Failure failure;
  };
  // The floods get 120 seconds, longer than the 60 the test waits, so only the size can end them
  // in time. The trickle brings about 15 bytes in its 300 ms, far below 256 KB, so only the
  // deadline can. As a byte comes every 20 ms, a timeout that restarted with each byte would not
  // pass.
  const Case cases[] = {
      {"a chunked flood", EndlessServer::Mode::Flood, 256 * 1024, 120000, claReplyReader::Failure::TooLarge},
      {"a flood announcing its length", EndlessServer::Mode::AnnouncedFlood, 256 * 1024, 120000,
       claReplyReader::Failure::TooLarge},
      {"a trickle that never ends", EndlessServer::Mode::Drip, 256 * 1024, 300, claReplyReader::Failure::TimedOut},
  };
  QNetworkAccessManager network;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndlessServer server(c.mode);
    // Stays empty until the callback has run, which tells "no answer yet" from a result with
    // default values.
    std::optional<claReplyReader::Result> result;
    claReplyReader::Read(network.get(QNetworkRequest(QUrl(server.Address() + QStringLiteral("/x")))), c.maxBytes,
                         c.timeoutMs, [&](const claReplyReader::Result& r) { result = r; });
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 60000)) << "waited for the reader's answer";
    EXPECT_EQ(result->failure, c.failure);
    EXPECT_EQ(result->error, c.failure == claReplyReader::Failure::TooLarge ? claReplyReader::TooLargeError(c.maxBytes)
                                                                           : claReplyReader::TimeoutError(c.timeoutMs));
    // What was read before the stop is not passed on as a partial body.
    EXPECT_TRUE(result->body.isEmpty());
  }
  // No server at all, and a whole answer of any status.
  {
    const claClosedPort closed;
    const quint16 port = closed.Port();
    std::optional<claReplyReader::Result> result;
    claReplyReader::Read(network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)))), 1024,
                         60000, [&](const claReplyReader::Result& r) { result = r; });
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 60000)) << "waited for the refused connection";
    EXPECT_EQ(result->failure, claReplyReader::Failure::NoAnswer);
    // Only the presence of a text is checked here, not its wording.
    EXPECT_FALSE(result->error.isEmpty());
  }
  {
    claOwnListener server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
      QTcpSocket* socket = server.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        socket->readAll();
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone");
        // Qt sends what is still queued before it closes, so the answer written above arrives
        // whole.
        socket->disconnectFromHost();
      });
    });
    std::optional<claReplyReader::Result> result;
    // The limit of 4 is exactly the length of "gone": a body that just fills the limit must still
    // count as whole.
    claReplyReader::Read(network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())))),
                         4, 60000, [&](const claReplyReader::Result& r) { result = r; });
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 60000)) << "waited for the 404 answer";
    // QNetworkReply reports a 404 as an error of its own, but the reader has to treat it as a
    // complete answer and leave the status to its caller.
    EXPECT_EQ(result->failure, claReplyReader::Failure::None);
    EXPECT_EQ(result->status, 404);
    EXPECT_EQ(result->body, QByteArray("gone"));
    EXPECT_TRUE(result->error.isEmpty());
  }
}

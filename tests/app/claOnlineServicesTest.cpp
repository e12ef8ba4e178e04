// The program's online side against stand-ins of the maker's services on this computer: the news
// check and its window, the update check, the update dialog's verified download, and the lock of
// the publish dialogs. The HTTPS stand-in has a certificate this test process alone trusts.
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "canSslStatus.h"
#include "claDialogButton.h"
#include "claApplication.h"
#include "claNews.h"
#include "claPreferences.h"
#include "claSearchForUpdates.h"
#include "claStartUp.h"
#include "claSystemServices.h"
#include "claMenuBar.h"
#include "claOwnListener.h"
#include "claTestUserInterface.h"
#include "winNews.h"
#include "winUpdate.h"
#include "support/claNetworkTestEnd.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProgressBar>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#ifdef SOLVANTO_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

namespace {

// A file that cannot be opened reads as empty bytes, so a missing file shows up in the caller's
// comparison rather than here.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion returns from this helper alone: a failed open is recorded as a failure, yet the
// calling test goes on to its next line.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// One answer of the stand-in: status and body, the body sent in pieces; `stall` keeps the
// connection open after the first piece until the client goes.
struct Answer {
  // The order of the fields matters, since the tests fill them by position: Answer{200, file,
  // true} is status, body, stall.
  int status = 200;
  QByteArray body;
  bool stall = false;
};

// An HTTP or HTTPS server on 127.0.0.1 answering by the whole request target, else by its path; it
// keeps the targets it was asked for.
class ServiceStub : public QObject {
 public:
  explicit ServiceStub(bool tls) {
    if (tls) {
      mTls = std::make_unique<QSslServer>();
      mTls->setSslConfiguration(ServerConfiguration());
      Listen(*mTls);
    } else {
      mPlain = std::make_unique<claOwnListener>();
      Listen(*mPlain);
    }
  }
  // There is no slash at the end, so callers append a path that begins with one, as in
  // stub.Address() + "/slow".
  QString Address() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(mTls ? QStringLiteral("https") : QStringLiteral("http")).arg(mPort);
  }
  // The keys are either a whole target with its query or a bare path. The table is read when a
  // request arrives, so a test can replace an answer between two requests.
  QHash<QString, Answer> answers;
  // Targets are kept with their query, in the order of arrival, and also when the answer is the
  // 404 for an unknown path. An unchanged size therefore proves that nothing was asked.
  QStringList targets;

  // The test's own certificate authority: a self-signed certificate for 127.0.0.1, trusted by the
  // default configuration of this process.
  static QSslConfiguration ServerConfiguration() {
    static QSslConfiguration config = [] {
      static QTemporaryDir dir;
      const QString key = dir.filePath(QStringLiteral("key.pem"));
      const QString cert = dir.filePath(QStringLiteral("cert.pem"));
      QProcess p;
      // "-nodes" leaves the key without a passphrase, which lets QSslKey read it below with none
      // given. The clients connect to a bare address, so the certificate carries it as an IP entry
      // in subjectAltName beside the common name.
      p.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                                          "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                          "subjectAltName=IP:127.0.0.1"});
      // An EXPECT and not an ASSERT, because the lambda returns a configuration and a fatal
      // assertion can only leave a void function. If openssl cannot be started, the wait answers
      // false and the exit code is not looked at.
      EXPECT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0)
          << "openssl (scripts/install.sh installs it): " << p.readAllStandardError().toStdString();
      QSslConfiguration server = QSslConfiguration::defaultConfiguration();
      const QList<QSslCertificate> certificates = QSslCertificate::fromPath(cert);
      EXPECT_FALSE(certificates.isEmpty());
      // With an empty list value(0) gives a null certificate, where indexing would be out of
      // range; the expectation above has then already failed the test.
      server.setLocalCertificate(certificates.value(0));
      server.setPrivateKey(QSslKey(ReadAll(key), QSsl::Rsa));
      // The server asks its clients for no certificate. The clients' own check of the server is
      // untouched, and the authority added below is what lets it pass.
      server.setPeerVerifyMode(QSslSocket::VerifyNone);
      // The default configuration is copied, extended and set again, so the authorities it already
      // had stay. The server's copy was taken earlier and does not contain the added one.
      QSslConfiguration client = QSslConfiguration::defaultConfiguration();
      QList<QSslCertificate> cas = client.caCertificates();
      cas << certificates;
      client.setCaCertificates(cas);
      QSslConfiguration::setDefaultConfiguration(client);
      return server;
    }();
    return config;
  }

 private:
  template <typename Server>
  void Listen(Server& server) {
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    mPort = server.serverPort();
    // With TLS this signal comes once the handshake is done and the socket is queued, whereas
    // newConnection may come before that. The loop empties the queue, as more than one connection
    // can be waiting, and each socket deletes itself after it disconnects.
    connect(&server, &QTcpServer::pendingConnectionAvailable, this, [this, &server] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  // A request may arrive in pieces, so the bytes are gathered per socket until the blank line that
  // ends the headers; before that the method returns and waits for the next readyRead. A request
  // body is not read, which is enough for requests that carry none.
  void Read(QTcpSocket* socket) {
    QByteArray& data = mBuffers[socket];
    data += socket->readAll();
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) return;
    // The second word of the request line: "GET /update/?name=x HTTP/1.1" gives "/update/?name=x".
    // It is a copy, and has to be taken before the next line, which removes the buffer that `data`
    // refers to.
    const QByteArray target = data.left(data.indexOf("\r\n")).split(' ').value(1);
    mBuffers.remove(socket);
    targets << QString::fromLatin1(target);
    // The path is the target up to the question mark, or all of it when there is none.
    const QString path = QString::fromLatin1(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
    // The whole target wins over the path. With answers for "/news/" and
    // "/news/?language=en&system=linux&check=1", the check gets its own reply, while
    // "/news/?language=en&system=linux" falls back to the page under "/news/". A target found
    // neither way gets 404.
    const Answer answer = answers.value(QString::fromLatin1(target), answers.value(path, Answer{404, "missing"}));
    // The body's first characters choose the type, so a page for the news window must begin with
    // exactly this lower-case doctype to be shown as HTML.
    const QByteArray type = answer.body.startsWith("<!doctype html>") ? "text/html" : "text/plain";
    // Content-Length names the full size also for a stalled answer, so the client knows that more
    // is to come and does not take the first piece for the whole.
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: " + type + "\r\nContent-Length: " +
                  QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n");
    // A quarter of the body goes out and the connection stays open: of 400000 bytes the client
    // gets 100000 and then waits. This holds a download halfway for as long as a test needs it.
    if (answer.stall) {
      socket->write(answer.body.left(answer.body.size() / 4));
      socket->flush();
      return;
    }
    socket->write(answer.body);
    // The socket closes only after the bytes still waiting have been written, so the body is not
    // cut short.
    socket->disconnectFromHost();
  }
  std::unique_ptr<QSslServer> mTls;
  std::unique_ptr<claOwnListener> mPlain;
  quint16 mPort = 0;
  QHash<QTcpSocket*, QByteArray> mBuffers;
};

// Keeps the sounds the program plays instead of playing them.
struct RecordingOutput : claSoundOutput {
  void Play(const claSoundFile& sound) override { played << sound.File; }
  QStringList played;
};

// App() is one object for the whole process, so SetUp keeps the preferences it is about to expose
// to change and TearDown puts them back. A test that changes another preference, such as
// ApplicationStartCount, has to restore it itself. Each test gets a new fixture and with it a new,
// empty home folder.
class OnlineServices : public ::testing::Test {
 protected:
  void SetUp() override {
    mOutput = std::make_shared<RecordingOutput>();
    App().SetSoundOutput(mOutput);
    // The tests look up the texts they expect with Multilingual::GetString, so a table has to be
    // loaded before they run, and it has to be the English one, as the expected requests say
    // language=en.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    mAddress = App().Preferences().ServicesAddress;
    mUpdates = App().Preferences().SearchForUpdates;
    mNewsDate = App().Preferences().LastNewsDate;
    // The old value is read before HOME is pointed at the temporary folder; from then on the
    // Downloads folder of the tests lies inside that folder.
    mHome = qEnvironmentVariable("HOME");
    qputenv("HOME", mHomeDir.path().toUtf8());
    // Both hooks write into members of this fixture, so they must not outlive it: TearDown clears
    // them. They stand in for a message to the user and for the desktop's browser.
    App().ShowInformation = [this](const QString& text) { told << text; };
    App().OpenAddress = [this](const QUrl& url) { opened << url.toString(); };
  }
  void TearDown() override {
    // A window a test left open is closed before the next line checks that no network request
    // remains.
    if (winUpdate* w = FindUpdate()) w->close();
    EXPECT_TRUE(NoNetworkRequestLeft(App().Network()));
    App().Preferences().ServicesAddress = mAddress;
    App().Preferences().SearchForUpdates = mUpdates;
    App().Preferences().LastNewsDate = mNewsDate;
    App().ShowInformation = nullptr;
    App().OpenAddress = nullptr;
    qputenv("HOME", mHome.toUtf8());
    TestUserInterface().Clear();
    App().SetSoundOutput(nullptr);
  }
  // The tests get no window back from claSearchForUpdates::Offer, so it is searched among the
  // top-level widgets. Only a visible one counts: a window that is closed but not yet deleted is
  // passed over.
  static winUpdate* FindUpdate() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* u = qobject_cast<winUpdate*>(w); u && u->isVisible()) return u;
    return nullptr;
  }
  // Only the path; a test that downloads creates the folder first.
  QString Downloads() const { return mHomeDir.filePath(QStringLiteral("Downloads")); }

  QTemporaryDir mHomeDir;
  QStringList told, opened;
  QString mAddress, mHome;
  bool mUpdates = true;
  claDate mNewsDate;
  std::shared_ptr<RecordingOutput> mOutput;
};

QDateTime Local(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime); }

// After the marker the service writes second, minute, hour, day, month and year, the reverse of
// Local's arguments: "5:6:7:8:9:2021" is 8 September 2021, 07:06:05. The marker counts in any case
// of letters but only at the very start of the body, so a page that merely contains it gives no
// date.
TEST(NewsReply, TheMarkerAndTheDateAreReadAsTheServiceWritesThem) {
  const struct {
    const char* body;
    std::optional<QDateTime> date;
  } cases[] = {
      {"lastNewsDate 0:30:14:2:11:2020", Local(2020, 11, 2, 14, 30, 0)},
      {"LASTNEWSDATE 5:6:7:8:9:2021 and more words", Local(2021, 9, 8, 7, 6, 5)},
      {"lastNewsDate 0:30:14:2:11:2020\r\n", Local(2020, 11, 2, 14, 30, 0)},
      {"lastNewsDate 0:0:0:0:3:2021", Local(2021, 2, 28, 0, 0, 0)},       // day 0: the month's eve
      {"lastNewsDate 0:0:0:1:13:2021", Local(2022, 1, 1, 0, 0, 0)},       // month 13 carries over
      {"lastNewsDate 0:0:12.9:1:1:2021", Local(2021, 1, 1, 12, 0, 0)},    // the fraction is cut
      {"lastNewsDate x:0:0:1:1:2021", Local(2021, 1, 1, 0, 0, 0)},        // no number: 0
      {"<html>lastNewsDate 0:0:0:1:1:2021", std::nullopt},
      {"", std::nullopt},
      {"lastNewsDate", std::nullopt},
      {"lastNewsDate 0:0:0:1:1:999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(claNews::ReplyNewsDate(QByteArray(c.body)), c.date);
  }
}

// Opening takes the last opening, the date of the news and the present time. It answers the date
// to remember when the window is to open, and nothing when it is not.
TEST(NewsReply, NewerNewsOpensTheWindowOnceAndAFutureDateDoesNotNag) {
  const QDateTime now = Local(2026, 6, 1, 12, 0, 0);
  const QDateTime last = Local(2026, 5, 1, 12, 0, 0);
  EXPECT_FALSE(claNews::Opening(last, last, now)) << "equal is not newer";
  EXPECT_FALSE(claNews::Opening(last, last.addSecs(-1), now));
  EXPECT_EQ(claNews::Opening(last, last.addSecs(1), now), now);
  // The first check of an installation: the year 0 is earlier than any news.
  const QDateTime never = QDateTime::fromMSecsSinceEpoch(qint64(claPreferences::EarliestNewsDate().seconds * 1000));
  EXPECT_EQ(claNews::Opening(never, Local(2001, 1, 1, 0, 0, 0), now), now);
  // News dated next year opens the window now; the next starts find it already shown.
  const QDateTime future = Local(2027, 1, 1, 0, 0, 0);
  // If this answered `now`, 1 June 2026, the news of 1 January 2027 would still be newer at the
  // next start and open the window again. The date remembered must therefore be no earlier than
  // the news, while news two days later still opens it.
  const std::optional<QDateTime> opened = claNews::Opening(last, future, now);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(claNews::Opening(*opened, future, now.addDays(1)));
  EXPECT_FALSE(claNews::Opening(*opened, future, future.addDays(1)));
  EXPECT_TRUE(claNews::Opening(*opened, future.addDays(2), future.addDays(3)));
}

TEST(NewsWindow, OnlyTheNewsSiteStaysInTheWindow) {
  const QUrl prefix(QStringLiteral("https://www.solvanto.com/news"));
  const struct {
    const char* address;
    bool inside;
  } cases[] = {
      {"https://www.solvanto.com/news/?language=en&system=linux", true},
      {"HTTPS://WWW.SOLVANTO.COM/NEWS/2026/post", true},
      {"https://www.solvanto.com/newsletter", true},  // a prefix of the path, as the site links it
      {"https://www.solvanto.com:443/news/", true},
      {"https://www.solvanto.com.evil.tld/news/", false},
      {"https://www.solvanto.com@evil.tld/news/", false},
      {"https://user@www.solvanto.com/news/", false},
      {"https://www.solvanto.com:8443/news/", false},
      {"http://www.solvanto.com/news/", false},
      {"https://www.solvanto.com/new", false},
      {"https://www.solvanto.com/shop/news", false},
      {"mailto:news@solvanto.com", false},
      {"file:///etc/passwd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(winNews::IsNewsAddress(QUrl(QString::fromLatin1(c.address)), prefix), c.inside);
  }
}

TEST_F(OnlineServices, LinksAwayFromTheNewsSiteGoOutOnlyAsWebOrMailAddresses) {
  for (const char* out : {"https://example.org/a", "http://example.org/", "mailto:me@example.org"})
    EXPECT_TRUE(winNews::HandOver(QUrl(QString::fromLatin1(out)))) << out;
  for (const char* none : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "steam://run/1", "data:,x"})
    EXPECT_FALSE(winNews::HandOver(QUrl(QString::fromLatin1(none)))) << none;
  // Compared after both loops, so the one list proves that the three addresses were passed on in
  // order and that none of the refused ones reached the hook.
  EXPECT_EQ(opened, (QStringList{"https://example.org/a", "http://example.org/", "mailto:me@example.org"}));
}

TEST(UpdateCheck, TheRequestNamesTheProgramWithEveryValueEncoded) {
  const QUrl url = claSearchForUpdates::RequestAddress(QStringLiteral("https://services.example"),
                                                       QStringLiteral("Solvanto & Co Pro"), QStringLiteral("2.4"),
                                                       QStringLiteral("de=x#y"));
  // Fully encoded, because the default form of toString may show encoded characters decoded.
  // Unencoded, the & in the name would start a new parameter and the # would cut off the rest as a
  // fragment.
  EXPECT_EQ(url.toString(QUrl::FullyEncoded),
            QStringLiteral("https://services.example/update/?name=Solvanto%20%26%20Co%20Pro&version=2.4&language=de%3Dx%23y"
                           "&system=linux"));
}

TEST(UpdateCheck, RepliesAreReadByStatusAndLines) {
  using Kind = claSearchForUpdates::Reply::Kind;
  const struct {
    const char* name;
    int status;
    QByteArray body;
    Kind kind;
  } cases[] = {
      {"no new version", 200, "false", Kind::NoNewVersion},
      {"no new version in capitals", 200, "FALSE", Kind::NoNewVersion},
      {"false and a line end", 200, "false\n", Kind::ServerError},
      {"empty body", 200, "", Kind::ServerError},
      {"server error page", 500, "false", Kind::ServerError},
      {"update", 200, "Solvanto 3\nUpdate\nhttps://x/f\nf.deb\nhttps://x/", Kind::NewVersion},
      {"upgrade in lower case, CR LF", 200, "Solvanto 3\r\nupgrade\r\nhttps://x/f", Kind::NewVersion},
      {"two lines only, CR", 200, "Solvanto 3\rUpdate", Kind::NewVersion},
      {"another kind", 200, "Solvanto 3\nDowngrade\n", Kind::ServerError},
      {"a new version, but not 200", 404, "Solvanto 3\nUpdate\n", Kind::ServerError},
  };
  // "false" is compared with the whole body, so "false" with a line end is not that answer; it is
  // then read as lines, and its second line is neither Update nor Upgrade. A new version needs
  // status 200 and one of these two words, in any case, on line two.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = claSearchForUpdates::ReadReply(c.status, c.body);
    EXPECT_EQ(reply.kind, c.kind);
    if (c.kind == Kind::NewVersion) {
      // The reply always has seven lines for a new version: "Solvanto 3" and "Update" alone are
      // filled up to seven, so later code can index them without asking. The check below shows the
      // other end, where an eighth line is dropped.
      ASSERT_EQ(reply.lines.size(), 7);
      EXPECT_EQ(reply.lines[0], u"Solvanto 3");
    }
  }
  const auto lines = claSearchForUpdates::ReadReply(200, "T\nUpdate\nhttps://a/b\nb.deb\nhttps://a/\n12\nabc\nignored").lines;
  EXPECT_EQ(lines, (QStringList{"T", "Update", "https://a/b", "b.deb", "https://a/", "12", "abc"}));
}

TEST(UpdateDialog, TheDownloadIsNamedFetchedAndCountedSafely) {
  const struct {
    const char* name;
    const char* safe;
  } names[] = {
      {"solvanto_3.0_amd64.deb", "solvanto_3.0_amd64.deb"},
      {"../x", "x"},
      {"/etc/cron.d/job", "job"},
      {"..\\..\\x.exe", "x.exe"},
      {"..", "Solvanto Update"},
      {".", "Solvanto Update"},
      {"", "Solvanto Update"},
      {".bashrc", "Solvanto Update"},
      {"a\nb", "Solvanto Update"},
      {"a/", "Solvanto Update"},
  };
  // The part after the last slash or backslash is taken first and judged afterwards:
  // "/etc/cron.d/job" becomes "job", while "a/" leaves nothing and gets the fixed name. That name
  // also replaces "." and "..", names that begin with a dot and names with a line break.
  for (const auto& n : names)
    EXPECT_EQ(winUpdate::SafeFileName(QString::fromLatin1(n.name)), QString::fromLatin1(n.safe)) << n.name;

  EXPECT_EQ(winUpdate::DownloadAddress(QStringLiteral("https://dl.example/f.deb")), QUrl("https://dl.example/f.deb"));
  for (const char* refused : {"http://dl.example/f.deb", "ftp://dl.example/f", "file:///tmp/f", "https:///nohost", "f.deb"})
    EXPECT_TRUE(winUpdate::DownloadAddress(QString::fromLatin1(refused)).isEmpty()) << refused;

  EXPECT_EQ(winUpdate::Percent(1000000, 1000000, 100000), 90);
  EXPECT_EQ(winUpdate::Percent(50, 100, 0), 50);
  // Nothing received of nothing must give 0 without dividing by zero. The next case has more bytes
  // than the total allows and gives -1, a value outside 0 to 100 that cannot be mistaken for
  // progress.
  EXPECT_EQ(winUpdate::Percent(0, 0, 0), 0);
  EXPECT_EQ(winUpdate::Percent(300, 100, 50), -1);
}

// The Help menu's check: no new version is told; failures are told; the quiet check of a start
// tells nothing, also when the service is not there.
TEST_F(OnlineServices, TheCheckTellsOnlyWhatTheUserAskedFor) {
  ServiceStub stub(true);
  App().Preferences().ServicesAddress = stub.Address();
  App().AddMenuHandlers();
  claMenuBar bar;
  stub.answers[QStringLiteral("/update/")] = Answer{200, "FALSE"};
  // The route runs the handler that AddMenuHandlers registered, so that call has to come first.
  // The request is only started here, and the wait below turns the event loop until the answer has
  // been told.
  ASSERT_TRUE(bar.Route(QStringLiteral("HelpSearchForUpdates")));
  ASSERT_TRUE(WaitFor([&] { return !told.isEmpty(); }));
  EXPECT_EQ(told, QStringList{Multilingual::GetString(QStringLiteral("SearchForUpdatesNoNewVersion"))});
  ASSERT_EQ(stub.targets.size(), 1);
  EXPECT_TRUE(stub.targets[0].startsWith(u"/update/?name=Solvanto&version=")) << stub.targets[0].toStdString();
  EXPECT_TRUE(stub.targets[0].endsWith(u"&language=en&system=linux")) << stub.targets[0].toStdString();

  stub.answers[QStringLiteral("/update/")] = Answer{500, "oops"};
  // Not kept and not deleted here: the check removes itself when it is done, which the QPointers
  // further down use as the sign of its end.
  new claSearchForUpdates(true, &App());
  ASSERT_TRUE(WaitFor([] { return !TestUserInterface().Messages().isEmpty(); }));
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(Multilingual::GetString(QStringLiteral("SearchForUpdatesServerError"))));

  TestUserInterface().Clear();
  told.clear();
  // This first quiet check still meets the status 500 set above, so a server error is covered as
  // well as the missing service after it.
  QPointer<claSearchForUpdates> quiet = new claSearchForUpdates(false, &App());
  ASSERT_TRUE(WaitFor([&] { return quiet.isNull(); }));
  App().Preferences().ServicesAddress = QStringLiteral("https://127.0.0.1:9");
  quiet = new claSearchForUpdates(false, &App());
  // The wait for the object to vanish comes before the checks for silence; without it they would
  // pass simply because the request was still under way.
  ASSERT_TRUE(WaitFor([&] { return quiet.isNull(); }, 15000));
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty());
  EXPECT_TRUE(told.isEmpty());
  EXPECT_EQ(FindUpdate(), nullptr);

  QPointer<claSearchForUpdates> asked = new claSearchForUpdates(true, &App());
  ASSERT_TRUE(WaitFor([&] { return asked.isNull(); }, 15000));
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  // Only the words before the first colon of the table's text are looked for, so what the message
  // says after them is left open.
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(
      Multilingual::GetString(QStringLiteral("SearchForUpdatesConnectionError")).section(u':', 0, 0)));
}

// The file is kept only when it is the one the service named, under a free name inside the
// Downloads folder, and it is never opened: only its folder is shown.
TEST_F(OnlineServices, TheDownloadKeepsOnlyTheNamedFileAndNeverRunsIt) {
  ServiceStub stub(true);
  App().Preferences().ServicesAddress = stub.Address();
  ASSERT_TRUE(QDir().mkpath(Downloads()));
  // A script that leaves a mark if anything ever runs it.
  const QString marker = mHomeDir.filePath(QStringLiteral("ran"));
  // The padding makes the body more than 200000 bytes long, so it has to be received and counted
  // over more than a tiny first read, and the digest covers all of it.
  const QByteArray file = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n" + QByteArray(200000, '#') + "\n";
  const QByteArray digest = QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex();
  stub.answers[QStringLiteral("/files/setup.sh")] = Answer{200, file};
  stub.answers[QStringLiteral("/files/gone")] = Answer{404, "missing"};
  // Builds the seven lines of a reply and hands them straight to Offer, without an update request:
  // title, kind, file address, file name, download page, size and SHA-256 digest. An empty `sha`
  // stands for a service that named no digest.
  const auto offer = [&](const QString& name, const QString& path, const QByteArray& sha, qint64 size) {
    claSearchForUpdates::Offer({QStringLiteral("Solvanto 3.0"), QStringLiteral("upgrade"), stub.Address() + path, name,
                                QStringLiteral("https://download.example/"), QString::number(size),
                                QString::fromLatin1(sha)});
    winUpdate* w = FindUpdate();
    EXPECT_NE(w, nullptr);
    return w;
  };
  // The wait ends in one of two ways: the window reaches Finished, or it is gone because the
  // download was refused. The returned pointer tells them apart, being null in the second case.
  // `alive` is tested first so that a deleted window is not asked for its state.
  const auto download = [&](winUpdate* w) {
    w->pusDownload()->click();
    QPointer<winUpdate> alive = w;
    EXPECT_TRUE(WaitFor([&] { return !alive || alive->CurrentState() == winUpdate::State::Finished; }, 15000));
    return alive;
  };

  {
    SCOPED_TRACE("the named file, its name and the next one taken");
    WriteAll(Downloads() + "/setup.sh", "mine");
    WriteAll(Downloads() + "/setup 1.sh", "mine too");
    winUpdate* w = offer(QStringLiteral("setup.sh"), QStringLiteral("/files/setup.sh"), digest, file.size());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), u"Solvanto 3.0");
    EXPECT_TRUE(mOutput->played.join(u' ').contains(u"sndNewVersion")) << mOutput->played.join(u' ').toStdString();
    EXPECT_TRUE(w->txtMessage()->toPlainText().contains(Multilingual::GetString(QStringLiteral("SearchForUpdatesUpgrade"))));
    EXPECT_TRUE(w->txtMessage()->toPlainText().contains(u"\"setup.sh\""));
    QPointer<winUpdate> done = download(w);
    ASSERT_TRUE(done);
    // Both "setup.sh" and "setup 1.sh" exist, so the next number is used, placed before the
    // extension. The three files counted below, hidden ones included, show that no partial file
    // remains.
    EXPECT_EQ(done->DownloadFile, Downloads() + "/setup 2.sh");
    EXPECT_EQ(ReadAll(Downloads() + "/setup 2.sh"), file);
    EXPECT_EQ(ReadAll(Downloads() + "/setup.sh"), "mine");
    EXPECT_EQ(QDir(Downloads()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    EXPECT_EQ(TestUserInterface().OpenedUrls(), QList<QUrl>{QUrl::fromLocalFile(Downloads())});
    EXPECT_FALSE(QFileInfo(Downloads() + "/setup 2.sh").isExecutable());
    done->pusCancel()->click();  // now OK: the file stays
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(Downloads() + "/setup 2.sh"));
  }
  // The baseline for the refused downloads: after each of them the folder must hold exactly these
  // names, with no new file and no remainder of one.
  const QStringList before = QDir(Downloads()).entryList(QDir::Files | QDir::Hidden);
  const struct {
    const char* name;
    QString file;
    QString path;
    QByteArray sha;
    qint64 size;
  } refused[] = {
      {"a wrong digest", "setup.sh", "/files/setup.sh", QByteArray(64, 'a'), file.size()},
      {"a wrong size", "setup.sh", "/files/setup.sh", digest, file.size() - 1},
      {"not found", "setup.sh", "/files/gone", digest, file.size()},
  };
  // Each entry spoils one thing only. The wrong digest has the right length of 64 digits, the
  // wrong size is one byte short with the right digest, and the last has both right but gets a
  // 404. Clearing the messages first makes the count of one belong to this case.
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    TestUserInterface().Clear();
    winUpdate* w = offer(r.file, r.path, r.sha, r.size);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(download(w));
    EXPECT_EQ(TestUserInterface().Messages().size(), 1);
    EXPECT_EQ(QDir(Downloads()).entryList(QDir::Files | QDir::Hidden), before);
  }
  {
    SCOPED_TRACE("a name that climbs out of the folder");
    TestUserInterface().Clear();
    winUpdate* w = offer(QStringLiteral("../x"), QStringLiteral("/files/setup.sh"), digest, file.size());
    QPointer<winUpdate> done = download(w);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->DownloadFile, Downloads() + "/x");
    EXPECT_FALSE(QFile::exists(mHomeDir.filePath(QStringLiteral("x"))));
    done->close();
  }
  {
    SCOPED_TRACE("no digest named: the download page, nothing fetched");
    // The count before the click; equal afterwards, it proves that the window did not ask for the
    // file at all. The page goes through App().OpenAddress, while the folder of a finished
    // download is found in TestUserInterface().OpenedUrls().
    const qsizetype asked = stub.targets.size();
    winUpdate* w = offer(QStringLiteral("setup.sh"), QStringLiteral("/files/setup.sh"), {}, file.size());
    w->pusDownload()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(FindUpdate(), nullptr);
    EXPECT_EQ(opened, QStringList{"https://download.example/"});
    EXPECT_EQ(stub.targets.size(), asked);
  }
  // Checked last, when every download of the test is over.
  EXPECT_FALSE(QFile::exists(marker)) << "the download ran";
}

TEST_F(OnlineServices, CancelDuringTheDownloadLeavesNothingAndTheBoxSwitchesTheStartCheck) {
  ServiceStub stub(true);
  const QByteArray file(400000, 'z');
  // The stalled answer cannot complete, so the cancel is certain to come in the middle. Size and
  // digest in the offer are the true ones, which leaves the cancel as the only reason for the
  // folder to stay empty.
  stub.answers[QStringLiteral("/slow")] = Answer{200, file, true};
  ASSERT_TRUE(QDir().mkpath(Downloads()));
  App().Preferences().SearchForUpdates = true;
  claSearchForUpdates::Offer({"T", "Update", stub.Address() + "/slow", "big.bin", "https://download.example/",
                              QString::number(file.size()),
                              QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex())});
  QPointer<winUpdate> w = FindUpdate();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->cheCheckAtStartup()->isChecked());
  // The box writes the preference at once, without waiting for the window to close; TearDown
  // restores it.
  w->cheCheckAtStartup()->setChecked(false);
  EXPECT_FALSE(App().Preferences().SearchForUpdates);
  w->pusDownload()->click();
  EXPECT_FALSE(w->pusDownload()->isVisible());
  EXPECT_EQ(w->pusCancel()->x(), 377);
  // Cancelling before any byte has arrived would not show that a begun file is removed, so the
  // test waits for the first progress.
  ASSERT_TRUE(WaitFor([&] { return w->proDownload()->value() > 0; }, kEventTurn, "the download's first piece"))
      << stub.targets.join(u' ').toStdString();
  w->pusCancel()->click();
  // The cancel lets go of the download's reply before it returns, not on a later turn of the loop.
  EXPECT_TRUE(App().Network().findChildren<QNetworkReply*>().isEmpty()) << "the cancelled reply is still alive";
  QCoreApplication::processEvents();
  // The window may be deleted already or only hidden; both count as closed.
  EXPECT_FALSE(w && w->isVisible());
  EXPECT_TRUE(QDir(Downloads()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty());
}

#ifdef SOLVANTO_WEBENGINE
// Like FindUpdate, this passes over a window that is closed but not yet deleted, so null means
// that none is on the screen.
winNews* OpenNewsWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* n = qobject_cast<winNews*>(w); n && n->isVisible()) return n;
  return nullptr;
}

// The background check asks the news service; news newer than the last opening opens the window on
// the news page, whose links to other sites leave it.
TEST_F(OnlineServices, TheBackgroundCheckOpensTheNewsWindowForNewerNews) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  // The web engine's own code, which the sanitizer build does not instrument, frees a page's
  // contents with a size the sanitizer's new/delete check does not expect; the ordinary build runs
  // this check whole.
  GTEST_SKIP() << "the web engine's page teardown trips the sanitizer's new/delete size check";
#endif
#endif
  ServiceStub stub(false);
  App().Preferences().ServicesAddress = stub.Address();
  App().Preferences().LastNewsDate = claPreferences::EarliestNewsDate();
  stub.answers[QStringLiteral("/news/?language=en&system=linux&check=1")] = Answer{200, "lastNewsDate 0:0:12:1:6:2021"};
  stub.answers[QStringLiteral("/news/")] =
      Answer{200, "<!doctype html><title>n</title><style>a{display:block;height:40px}</style>"
                  "<a id=out href='https://example.org/x'>x</a><a id=file href='file:///etc/passwd'>f</a>"
                  "<a id=mail href='mailto:a@example.org'>m</a>"};
  // Returns when the check has removed itself; by then a window it had reason to open is there to
  // be found.
  const auto check = [&] {
    QPointer<claNews> news = new claNews(false, &App());
    EXPECT_TRUE(WaitFor([&] { return news.isNull(); }, kEventTurn, "the news check to end"));
  };
  const QDateTime checked = QDateTime::currentDateTime();
  check();
  ASSERT_FALSE(stub.targets.isEmpty());
  EXPECT_EQ(stub.targets[0], u"/news/?language=en&system=linux&check=1");
  QPointer<winNews> window = OpenNewsWindow();
  const QDateTime shown = QDateTime::currentDateTime();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->LastLoaded(), stub.Address() + "/news/?language=en&system=linux");
  EXPECT_EQ(window->size(), QSize(830, 600));
  EXPECT_EQ(window->windowTitle(), Multilingual::GetString(QStringLiteral("NewsTitle")));
  const QDateTime first = QDateTime::fromMSecsSinceEpoch(qint64(App().Preferences().LastNewsDate.seconds * 1000));
  // Dated when the window opened on the news: between the check's start and the window, however
  // long a busy machine took.
  EXPECT_LE(first.secsTo(checked), 1) << first.toString(Qt::ISODate).toStdString();
  // secsTo is negative when its argument is the earlier time, so -1 lets the remembered date lie
  // up to a second after `shown`; the line before gives the same second of tolerance at the start.
  EXPECT_GE(first.secsTo(shown), -1) << first.toString(Qt::ISODate).toStdString();

  // The page's links: another site and mail go to the desktop, a file nowhere; the page stays.
  // Asked again once each answer came, until the page has its links.
  bool ready = false, asking = false;
  ASSERT_TRUE(WaitFor([&] {
    if (!asking) {
      asking = true;
      // The mail link is the last of the three in the page, so once it is found the other two are
      // there as well.
      window->htmNews()->page()->runJavaScript(QStringLiteral("document.getElementById('mail') !== null"),
                                               [&](const QVariant& v) { ready = v.toBool(); asking = false; });
    }
    return ready;
  }, kPageLoad, "the news page's links")) << stub.targets.join(u' ').toStdString() << " " << window->htmNews()->url().toString().toStdString();
  // Clicked as a user does: the engine hands a mail link out only for a user's gesture. A fresh
  // view under load can drop input that comes before it is ready for it, as a user's first click
  // would be: a link that should open something is clicked until it has, each further click only
  // once the page has answered a script since the last one, and an address opened twice is still
  // one link. The file link's click opens nothing: the mail link's, after it, proves the page
  // went past it.
  QWidget* target = window->htmNews()->focusProxy() ? window->htmNews()->focusProxy() : window->htmNews();
  // Answers the centre of a link in page coordinates. The script's result arrives through the
  // event loop, hence the wait, and a result without two numbers gives the point 0,0.
  const auto place = [&](const char* id) {
    QVariantList box;
    window->htmNews()->page()->runJavaScript(
        QStringLiteral("var r = document.getElementById('%1').getBoundingClientRect(); [r.left + r.width / 2, r.top + r.height / 2]")
            .arg(QLatin1String(id)),
        [&](const QVariant& v) { box = v.toList(); });
    EXPECT_TRUE(WaitFor([&] { return box.size() == 2; }, kPageLoad, "the link's place")) << id;
    return box.size() == 2 ? QPoint(box[0].toInt(), box[1].toInt()) : QPoint();
  };
  const auto clickUntilOpened = [&](QPoint at, const QString& address) {
    bool answered = true;
    return WaitFor([&] {
      // Looked at before clicking, so no further click follows once the address has been opened.
      if (opened.contains(address)) return true;
      if (answered) {
        answered = false;
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        window->htmNews()->page()->runJavaScript(QStringLiteral("0"), [&](const QVariant&) { answered = true; });
      }
      return false;
    }, kPageLoad, "the link's opening");
  };
  const QPoint out = place("out"), file = place("file"), mail = place("mail");
  // A failed expectation inside `place` does not stop the test, so it is stopped here, before it
  // clicks at a point that is not a link.
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(clickUntilOpened(out, QStringLiteral("https://example.org/x"))) << opened.join(u' ').toStdString();
  QTest::mouseClick(target, Qt::LeftButton, {}, file);
  ASSERT_TRUE(clickUntilOpened(mail, QStringLiteral("mailto:a@example.org"))) << opened.join(u' ').toStdString();
  opened.removeDuplicates();
  EXPECT_EQ(opened, (QStringList{"https://example.org/x", "mailto:a@example.org"}));
  EXPECT_EQ(window->htmNews()->url().path(), u"/news/");
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty()) << TestUserInterface().Messages().join(u'|').toStdString();

  // The same news again: nothing opens.
  window->close();
  QCoreApplication::processEvents();
  check();
  EXPECT_EQ(OpenNewsWindow(), nullptr);
  // Asked for, the window opens whatever the date, and the date stays.
  const claDate remembered = App().Preferences().LastNewsDate;
  App().TrevaluxNews();
  ASSERT_NE(OpenNewsWindow(), nullptr);
  EXPECT_EQ(App().Preferences().LastNewsDate, remembered);
  // Closed once the page is there: the engine is not torn down in the middle of a load.
  ready = false;
  // `ready` was set back to false just before; left true from the first page, it would let this
  // wait pass with the new page still loading.
  EXPECT_TRUE(WaitFor([&] {
    OpenNewsWindow()->htmNews()->page()->runJavaScript(QStringLiteral("document.getElementById('mail') !== null"),
                                                       [&](const QVariant& v) { ready = v.toBool(); });
    // A condition that is never true makes this a pause of 100 ms that keeps the event loop
    // turning, so the script's answer can arrive before the next one is asked.
    WaitFor([] { return false; }, 100);
    return ready;
  }, 30000));
  OpenNewsWindow()->close();
  QCoreApplication::processEvents();
}
#endif

// A start asks the update service when the preference allows it, and the news service from the
// third counted start on.
TEST_F(OnlineServices, AStartAsksTheServicesItsPreferencesAllow) {
  ServiceStub stub(true);
  App().Preferences().ServicesAddress = stub.Address();
  stub.answers[QStringLiteral("/update/")] = Answer{200, "false"};
  stub.answers[QStringLiteral("/news/")] = Answer{200, "no news"};
  // The clip package list is asked by the clip packages step, earlier in the start, not here.
  stub.answers[QStringLiteral("/clipsStore/")] = Answer{200, "no list"};
  // The fixture does not keep this count, so the test saves it here and restores it in its last
  // line.
  const qint64 countBefore = App().Preferences().ApplicationStartCount;
  const claStartUp::Sequence steps = claStartUp::Steps(App());
  // The step is found by its name and run alone, without the rest of the start. `online` points
  // into `steps`, which must therefore stay alive through the loop.
  const auto online = std::find_if(steps.afterStarted.begin(), steps.afterStarted.end(),
                                   [](const claStartUp::Step& s) { return s.name == u"online services"; });
  ASSERT_NE(online, steps.afterStarted.end());
  const struct {
    qint64 count;
    bool updates;
    QStringList paths;
  } cases[] = {
      {0, true, {"/update/"}},
      {2, true, {"/update/"}},
      {3, true, {"/news/", "/update/"}},
      {40, false, {"/news/"}},
      {2, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    stub.targets.clear();
    App().Preferences().ApplicationStartCount = c.count;
    App().Preferences().SearchForUpdates = c.updates;
    online->run();
    // Waits until neither check is left. With nothing allowed, as for count 2 without updates,
    // both pointers are null from the start and it returns at once. A timeout is not tested here;
    // the paths below show what was asked.
    WaitFor([&] { return App().SearchForUpdates.isNull() && App().News.isNull(); }, 10000);
    QStringList paths;
    for (const QString& t : stub.targets) paths << t.section(u'?', 0, 0);
    // The two requests are independent and may arrive in either order; sorted, "/news/" comes
    // before "/update/", as in the table.
    paths.sort();
    EXPECT_EQ(paths, c.paths);
  }
  EXPECT_TRUE(told.isEmpty());
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty());
  App().Preferences().ApplicationStartCount = countBefore;
}

TEST(PublishLock, EachStatusShowsItsPictureAndTooltip) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  canSslStatus lock;
  const struct {
    qint64 status;
    const char* picture;
    const char* tip;
  } cases[] = {
      {1, "picPublishSsl", "PublishSslStatusUnprotected"},
      {2, "picPublishSslUnlocked", "PublishSslStatusUnprotectedNotSupported"},
      {3, "picPublishSslLocked", "PublishSslStatusProtected"},
      {0, "picPublishSsl", nullptr},
      {4, "picPublishSsl", nullptr},
      {-1, "picPublishSsl", nullptr},
  };
  // One control goes through all the statuses, so the order checks something too: status 0 follows
  // 3 and must clear its tooltip, not just leave it unset. Values outside 1 to 3 show the first
  // picture and no tooltip.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    lock.SetStatus(c.status);
    EXPECT_STREQ(canSslStatus::PictureName(c.status), c.picture);
    EXPECT_EQ(lock.toolTip(), c.tip ? Multilingual::GetString(QString::fromLatin1(c.tip)) : QString());
    // The picture fills the control, stretched.
    const QImage drawn = lock.grab().toImage();
    // The grabbed image is measured in device pixels: at a ratio of 2 the control of 15 by 20
    // gives 30 by 40. The point looked at next, 7,15 at a ratio of 1, is in the lower half, where
    // a picture that was not stretched to the control could leave nothing drawn.
    EXPECT_EQ(drawn.size(), QSize(15, 20) * lock.devicePixelRatio());
    EXPECT_NE(drawn.pixelColor(drawn.width() / 2, drawn.height() * 3 / 4).alpha(), 0);
  }
}

}  // namespace

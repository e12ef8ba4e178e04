// A server that ends the control connection at one step of every file: right after an upload's
// 226, at its SIZE check, at its mode's SITE CHMOD, at the PASV of its data connection, at the MKD
// of a folder, or right after every login or its PWD. However many connections the run has, it ends
// soon, having logged in a few times per connection, says what the server did, and leaves the
// server's "updating" manifest: the next run, against a server that behaves, publishes the whole
// site. A server that closes a connection once between two commands costs the run a login, and
// one whose reply never ends costs it the run, at once.
#include <QElapsedTimer>
#include <algorithm>
#include <QRegularExpression>
#include <QTimer>
#include <sys/stat.h>

#include "Multilingual.h"
#include "claPublishRun.h"
#include "claPublishTestSupport.h"
#include "claServerFileNames.h"
#include "claSftpTransport.h"

using claServerFileNames::kManifest;

namespace {
// A window whose probe check takes its time (a real one fetches the probe over HTTP): the check
// goes on only once `checkWaitsFor` holds, the run's connection meanwhile waiting with nothing
// to send.
class SlowCheckClient : public claPublishWindowServer {
 public:
  std::function<bool()> checkWaitsFor;

 protected:
  void Event_CheckServer() override {
    if (!checkWaitsFor) {
      claPublishWindowServer::Event_CheckServer();
      return;
    }
    QTimer::singleShot(5, this, [this] {
      if (QuitConnection()) return;
      if (checkWaitsFor()) claPublishWindowServer::Event_CheckServer();
      else Event_CheckServer();
    });
  }
};

class FtpClosingServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    site.folder = mTemp.filePath(QStringLiteral("build"));
    QDir().mkpath(site.folder);
    site.Write(QStringLiteral("index.html"), "<html>home</html>");
    site.Write(QStringLiteral("about.html"), "<html>about</html>");
    for (int n = 1; n <= 8; ++n)
      site.Write(QStringLiteral("media/picture%1.png").arg(n), QByteArray(20000 + n, char('a' + n)));
    site.Write(QStringLiteral("support/style.css"), "body{}");
    site.Finish();
  }

  struct Run {
    bool connected = false;  // the folder was listed
    bool ended = false;
    bool ok = false;
    QString error;
    QStringList log;  // the server's
    QStringList warnings;  // the run's, as the end tells them
    qint64 ms = 0;
  };

  // One run as the window drives it (connect, list, publish) over `connections`, against a
  // server with `faults`, into `remote`, waiting at most `ms` for its end. The run is stopped
  // when it has not ended by then.
  Run PublishOnce(const QString& remote, const QStringList& faults, int connections, int ms) {
    Run run;
    const QString log = mTemp.filePath(QStringLiteral("server.log"));
    QFile::remove(log);
    claPyFtpd server(remote, log, {}, nullptr, faults);
    claRecordingWindow window;
    SlowCheckClient client;
    // The check waits until the server's close after the probe's SIZE is in its log and the
    // client has seen it, when a row asks for that.
    if (checkAfterClose)
      client.checkWaitsFor = [&] {
        return !client.IsConnected() && QString::fromUtf8(ReadAll(log)).contains(QStringLiteral("CLOSE AFTER SIZE"));
      };
    client.Parent = &window;
    client.Initalize();
    client.SetReplyTimeout(1500);
    client.Address = QStringLiteral("127.0.0.1");
    client.Port = server.Port;
    client.User = claPyFtpd::User();
    client.Password = claPyFtpd::Password();
    client.Connections = connections;
    client.OpenLanesAtLogin = lanesAhead;
    client.SolvantoInfoFile = &site.manifest;
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, mTemp.path());
    claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
    QElapsedTimer clock;
    clock.start();
    client.ConnectAccount();
    // A login the server never lets through ends the client before any listing.
    const auto over = [&] { return window.finished || client.CurrentPhase() == claFtpSocket::Phase::Ended; };
    WaitFor([&] { return window.fileLists > 0 || over(); }, ms, "the listing or the end");
    run.connected = window.fileLists > 0 && !over();
    if (run.connected) {
      if (client.RemoteSolvantoInfoFile && client.RemoteSolvantoInfoFile->WebsiteId == site.manifest.WebsiteId)
        claPublishUploadList::SyncWebsite(site.manifest, *client.RemoteSolvantoInfoFile, QStringLiteral("media"), false,
                                          false, site.version);
      client.PublishWebsite();
      WaitFor([&] { return over(); }, std::max(1, ms - int(clock.elapsed())), "the end of the run");
    }
    run.ms = clock.elapsed();
    run.ended = over();
    run.ok = window.finishedOk && run.ended;
    run.error = client.LastError();
    run.warnings = client.Warnings();
    if (!run.ended) {
      client.Cancel();
      WaitFor([&] { return over(); }, 10000, "the end after the stop");
    }
    run.log = QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts);
    if (!window.protocol.isEmpty()) run.error += QStringLiteral("\n--- protocol (end):\n") + window.protocol.mid(std::max<qsizetype>(0, window.protocol.size() - 40)).join(u'\n');
    return run;
  }

  // The server's tree equals the build, the final manifest included (the updating one stays local).
  void ExpectTheBuild(const QString& remote, const std::string& told) {
    QMap<QString, QByteArray> expected = Tree(site.folder);
    expected.remove(QString(claServerFileNames::kUpdatingManifest));
    const QMap<QString, QByteArray> actual = Tree(remote);
    EXPECT_EQ(actual.keys(), expected.keys()) << told;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString() << "; " << told;
  }

  static std::string Told(const Run& run) {
    return QString(run.error + QStringLiteral("\n--- the server's log (end):\n") +
                   run.log.mid(std::max<qsizetype>(0, run.log.size() - 40)).join(u'\n'))
        .toStdString();
  }

  QTemporaryDir mTemp;
  claTestSite site;
  bool lanesAhead = false;  // the extra connections log in with the run's own, as the command line's
  bool checkAfterClose = false;  // the probe's check waits for the server's close (SlowCheckClient)
};
}  // namespace

// Every close point, over one connection and four (the extra ones logging in with the run's own
// too, as the command line's run has them): the run ends within 30 s having logged in at
// most 16 times once the closes began, as failed, with the server's doing in words; the server
// keeps no final manifest (the updating one when it went up), and the next run against a server
// that behaves sends none of the files that manifest confirms and leaves the whole build there.
TEST_F(FtpClosingServer, AServerClosingAtOneStepOfEveryFileEndsTheRunSoonWithFewLogins) {
  const struct {
    const char* name;
    QStringList faults;
    const char* words;  // what the run says the server did
    bool before = false;  // files are stored and confirmed before the server's closes begin
  } rows[] = {
      {"after every upload's 226", {QStringLiteral("--close-at"), QStringLiteral("226")}, "before its check"},
      {"at every SIZE", {QStringLiteral("--close-at"), QStringLiteral("SIZE")}, "before its check"},
      {"at setting a mode", {QStringLiteral("--close-at"), QStringLiteral("CHMOD")}, "setting the mode of"},
      // The listing's data connection goes; every one after it does not.
      {"at every PASV after the listing",
       {QStringLiteral("--close-at"), QStringLiteral("PASV"), QStringLiteral("--close-from"), QStringLiteral("2")},
       "data connection"},
      {"at every MKD", {QStringLiteral("--close-at"), QStringLiteral("MKD")}, "making the folder"},
      {"after every login", {QStringLiteral("--close-at"), QStringLiteral("LOGIN")}, "after the login"},
      // Closed between two commands, right after the login: made again each time, each time
      // closed before the folder is entered.
      {"after every PWD's reply", {QStringLiteral("--close-after"), QStringLiteral("PWD")}, "closed the connection"},
      // The twin and the probe go up whole; then every file the lanes take.
      {"after every upload's 226 from the lanes' files on",
       {QStringLiteral("--close-at"), QStringLiteral("226"), QStringLiteral("--close-from"), QStringLiteral("3")},
       "before its check"},
      {"at every SIZE from the lanes' files on",
       {QStringLiteral("--close-at"), QStringLiteral("SIZE"), QStringLiteral("--close-from"), QStringLiteral("3")},
       "before its check"},
      {"at every PASV from the lanes' files on",
       {QStringLiteral("--close-at"), QStringLiteral("PASV"), QStringLiteral("--close-from"), QStringLiteral("4")},
       "data connection"},
      // A few files stored, checked and confirmed first.
      {"after every upload's 226 from the 8th on",
       {QStringLiteral("--close-at"), QStringLiteral("226"), QStringLiteral("--close-from"), QStringLiteral("8")},
       "before its check", true},
  };
  bool anyConfirmed = false;
  const struct {
    int connections;
    bool ahead;
  } ways[] = {{1, false}, {4, false}, {4, true}};
  for (const auto& row : rows)
    for (const auto& way : ways) {
      const int connections = way.connections;
      lanesAhead = way.ahead;
      SCOPED_TRACE(std::string(row.name) + ", connections: " + std::to_string(connections) +
                   (way.ahead ? ", logged in ahead" : ""));
      const QString remote =
          mTemp.filePath(QStringLiteral("remote-%1-%2-%3").arg(&row - rows).arg(connections).arg(int(way.ahead)));
      QDir().mkpath(remote);
      const Run run = PublishOnce(remote, row.faults, connections, claScaled(60000));
      const std::string told = QString(run.error + QStringLiteral("\n--- the server's log (end):\n") +
                                       run.log.mid(std::max<qsizetype>(0, run.log.size() - 30)).join(u'\n'))
                                   .toStdString();
      if (!run.ended) {
        ADD_FAILURE() << "the run did not end within a minute: " << run.log.count(QStringLiteral("PASS ****")) << " logins; "
                      << told;
        continue;
      }
      EXPECT_FALSE(run.ok) << told;
      EXPECT_LE(run.ms, qint64(30000 * claTestTimeScale())) << told;
      // "CLOSE AT " or "CLOSE AFTER ".
      EXPECT_FALSE(run.log.filter(QStringLiteral("CLOSE A")).isEmpty()) << "the server's fault was never met; " << told;
      // At most 16 logins once the server closes at every turn, whatever came before.
      const qsizetype firstClose = run.log.indexOf(run.log.filter(QStringLiteral("CLOSE A")).value(0));
      const qsizetype logins = run.log.mid(row.before ? firstClose : 0).count(QStringLiteral("PASS ****"));
      EXPECT_GE(run.log.count(QStringLiteral("PASS ****")), 1) << told;
      EXPECT_LE(logins, 16) << told;
      // A close after a 226 may follow the manifest's own append, which has no check: the run's
      // own connection then ends idle, and the run says so.
      const bool afterAnAppend = row.faults.value(1) == u"226" && run.error.contains(u"The connection ended: the server closed");
      EXPECT_TRUE(run.error.contains(QString::fromLatin1(row.words)) || afterAnAppend) << told;
      // No final manifest: the one there, if any, is the updating one, naming what is to come
      // and confirming what is up.
      claSolvantoInfoFile left;
      if (QFile::exists(remote + u'/' + kManifest)) {
        left.SetData(QString::fromUtf8(ReadAll(remote + u'/' + kManifest)));
        EXPECT_TRUE(left.Updating) << told;
        anyConfirmed = anyConfirmed || !left.Confirmed().isEmpty();
      }
      // The next run, against a server that behaves, sends the rest: the whole build is there,
      // and no file the manifest confirmed went again.
      const Run next = PublishOnce(remote, {}, connections, claScaled(kPublishRun));
      EXPECT_TRUE(next.ok) << next.error.toStdString();
      for (const QString& line : next.log)
        if (line.startsWith(QStringLiteral("STOR ")))
          EXPECT_FALSE(left.Confirmed().contains(line.mid(5))) << line.toStdString() << " was confirmed already";
      QMap<QString, QByteArray> expected = Tree(site.folder);
      expected.remove(QString(claServerFileNames::kUpdatingManifest));
      QMap<QString, QByteArray> actual = Tree(remote);
      // A probe the closing server kept is no part of the site (the next window removes it).
      actual.remove(QString(claServerFileNames::kServerCheck));
      EXPECT_EQ(actual.keys(), expected.keys());
      for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString();
    }
  EXPECT_TRUE(anyConfirmed) << "no run confirmed a file before the server's closes began";
}

// A server that ends every connection right after each upload's 226, met with the largest count:
// however many connections end at once, the logins come at the run's pace, a few at first and then
// one after another, never dozens within half a second; and the run still ends.
TEST_F(FtpClosingServer, LoginsComeAtAPaceHoweverManyConnectionsTheServerEnds) {
  for (int n = 0; n < 60; ++n) site.Write(QStringLiteral("media/more%1.png").arg(n), QByteArray(3000 + n, char('a' + n % 26)));
  site.Finish();
  const QString remote = mTemp.filePath(QStringLiteral("remote-paced"));
  QDir().mkpath(remote);
  const Run run = PublishOnce(remote,
                              {QStringLiteral("--close-at"), QStringLiteral("226"), QStringLiteral("--close-from"),
                               QStringLiteral("3"), QStringLiteral("--log-login-times")},
                              claFtpSocket::kMaxConnections, claScaled(kPublishRun));
  ASSERT_TRUE(run.ended) << Told(run);
  QList<qint64> logins;
  for (const QString& line : run.log)
    if (line.startsWith(QStringLiteral("LOGIN AT "))) logins.append(line.mid(9).toLongLong());
  ASSERT_GE(logins.size(), 2 * claPublishRun::kLoginBurst) << "too few logins to show their pace; " << Told(run);
  std::sort(logins.begin(), logins.end());
  // The burst, and what the pace lets through in half a second, with room for a busy machine
  // that runs two turns' timers at once.
  const qsizetype most = claPublishRun::kLoginBurst + 2 * (500 / claPublishRun::kLoginGapMs);
  for (qsizetype i = 0; i < logins.size(); ++i) {
    const qsizetype within = std::upper_bound(logins.cbegin() + i, logins.cend(), logins[i] + 499) - (logins.cbegin() + i);
    EXPECT_LE(within, most) << within << " logins within half a second from the " << i + 1 << "th on; " << Told(run);
    if (within > most) break;
  }
}

namespace {
// An extra SFTP session of a server that stops answering: it logs in and enters the folder at
// once, and its first store waits the reply time-out for an answer that never comes, as the
// session's watchdog then tells it (its connection cut, the run told of the time-out).
class SilentSession : public claLaneStandIn {
 public:
  SilentSession(Owner& owner, int replyMs, std::function<void()> silence)
      : claLaneStandIn(owner), mReplyMs(replyMs), mSilence(std::move(silence)) {}
  void Connect(const Account&, std::function<void(LoginResult)> done) override {
    mActive = true;
    LoginResult result;
    result.Ok = result.Connected = result.Reached = true;
    result.Home = QStringLiteral("/");
    Post([done = std::move(done), result] { done(result); });
  }
  void SendEntry(const Send&, std::function<void(Stored)> done) override {
    if (mSilence) mSilence();
    QTimer::singleShot(mReplyMs, &mEvents, [this, generation = mGeneration, done = std::move(done)] {
      if (generation != mGeneration || !mActive) return;
      mGone = true;
      mOwner.TransportTimedOut();
      Stored result;
      result.TimedOut = true;
      result.Error = QStringLiteral("The upload failed: the server did not answer in %1 s").arg(mReplyMs / 1000.0);
      done(result);
    });
  }
  void End(const QString&, int, std::function<void(bool)> done) override {
    Drop();
    done(false);
  }

 private:
  const int mReplyMs;
  std::function<void()> mSilence;
};
}  // namespace

// An SFTP server that stops answering (sshd and its sessions stopped, every connection left
// open) while its extra sessions store and the run's own session waits for them: the first
// time-out ends the run, as failed, saying the server did not answer, without a session made
// anew to wait again and without asking the silent server to remove the server check file.
TEST(SftpFrozenServer, TheRunEndsWithinOneReplyTimeOut) {
  // A key agent of the developer's session must not log the tests in.
  qunsetenv("SSH_AUTH_SOCK");
  constexpr int kReplyMs = 3000;
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString home = temp.filePath(QStringLiteral("home"));
  const QString remote = home + QStringLiteral("/www");
  const QString ssh = temp.filePath(QStringLiteral("ssh"));
  QDir().mkpath(remote);
  QDir().mkpath(ssh);
  claSshd server(home, ssh);
  ASSERT_NE(server.Port, 0);
  claTestSite site;
  site.folder = temp.filePath(QStringLiteral("build"));
  QDir().mkpath(site.folder);
  site.Write(QStringLiteral("index.html"), "<html>home</html>");
  for (int n = 0; n < 8; ++n) site.Write(QStringLiteral("media/p%1.png").arg(n), QByteArray(1000 + n, char('a' + n)));
  site.Finish();

  claRecordingWindow window;
  window.hostKeyAnswer = claFtpSocket::CertificateAnswer::AcceptOnce;
  claPublishWindowServer client;
  client.Parent = &window;
  client.Initalize();
  client.UseSftp = true;
  bool own = true;
  QElapsedTimer sinceStop;
  client.SetSftpTransport([&](claPublishTransport::Owner& owner) -> std::unique_ptr<claPublishTransport> {
    // The run's own session is a real one; its extra sessions go silent with the server.
    if (std::exchange(own, false)) return std::make_unique<claSftpTransport>(owner);
    return std::make_unique<SilentSession>(owner, kReplyMs, [&] {
      if (sinceStop.isValid()) return;
      server.Signal(SIGSTOP);
      sinceStop.start();
    });
  });
  client.Address = QStringLiteral("127.0.0.1");
  client.Port = server.Port;
  client.User = QStringLiteral("site");
  client.KnownHostsFile = temp.filePath(QStringLiteral("known_hosts"));
  client.KeyFolder = ssh + QStringLiteral("/keys");
  client.WorkingDirectoryPath = QStringLiteral("/www/");
  client.Connections = 2;
  client.SetReplyTimeout(kReplyMs);
  client.SolvantoInfoFile = &site.manifest;
  claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder,
                                         claPublishUploadList::CreateSolvantoServerCheck(client, temp.path()));
  client.Connect();
  ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn, "the listing"))
      << client.LastError().toStdString();
  ASSERT_FALSE(window.finished) << client.LastError().toStdString();
  client.PublishWebsite();
  const bool ended = WaitFor([&] { return window.finished; }, kPublishRun, "the end of the run");
  const qint64 took = sinceStop.isValid() ? sinceStop.elapsed() : -1;
  server.Signal(SIGCONT);
  const std::string told = client.LastError().toStdString() + "\n" +
                           window.protocol.mid(std::max<qsizetype>(0, window.protocol.size() - 30)).join(u'\n').toStdString();
  ASSERT_TRUE(ended) << told;
  ASSERT_GE(took, 0) << "no extra session took a file; " << told;
  EXPECT_FALSE(window.finishedOk);
  EXPECT_TRUE(client.LastError().contains(QStringLiteral("did not answer"))) << told;
  // One reply time-out from the stop, and what ends the run after it; a second time-out waited
  // for (a session made anew, the probe's removal asked of the silent server) takes twice as long.
  EXPECT_LT(took, qint64(1.5 * kReplyMs * claTestTimeScale())) << "the run took " << took << " ms after the stop; " << told;
  // The server check file stays for the next connection to remove, and the run says so.
  EXPECT_TRUE(client.ProbeOnServer()) << told;
}

// A server that closes the run's own connection once between two of its commands, right after
// the final reply to a MKD, to the SITE CHMOD of a manifest, to the manifest's APPE, to the
// probe's SIZE (the probe's check follows, nothing asked of the server meanwhile), to the
// folder's listing or to the login's PWD: the connection is made again for the next command, and
// the run publishes the whole build, over one connection and four (the extra ones logging in
// with the run's own too, as the command line's run has them).
TEST_F(FtpClosingServer, AConnectionClosedBetweenTwoCommandsIsMadeAgainAndTheRunPublishes) {
  const auto once = [](const char* point, int from = 1) {
    return QStringList{QStringLiteral("--close-after"), QString::fromLatin1(point), QStringLiteral("--close-from"),
                       QString::number(from), QStringLiteral("--close-times"), QStringLiteral("1")};
  };
  const struct {
    const char* name;
    QStringList faults;
    bool checkAfterClose = false;
  } rows[] = {
      {"after the first MKD", once("MKD")},
      {"after the second MKD", once("MKD", 2)},
      {"after the twin's mode", once("CHMOD")},
      {"after the final manifest's mode", once("CHMOD", 2)},
      {"after the first append to the manifest", once("APPE")},
      {"after the second append to the manifest", once("APPE", 2)},
      // The probe's check: the run's connection waits for it with nothing to send, and the
      // check goes on once the connection is seen gone.
      {"after the probe's SIZE", once("SIZE", 2), true},
      {"after the listing", once("LIST")},
      {"after the login's PWD", once("PWD")},
  };
  const struct {
    int connections;
    bool ahead;
  } ways[] = {{1, false}, {4, false}, {4, true}};
  for (const auto& row : rows)
    for (const auto& way : ways) {
      lanesAhead = way.ahead;
      checkAfterClose = row.checkAfterClose;
      SCOPED_TRACE(std::string(row.name) + ", connections: " + std::to_string(way.connections) +
                   (way.ahead ? ", logged in ahead" : ""));
      const QString remote =
          mTemp.filePath(QStringLiteral("between-%1-%2-%3").arg(&row - rows).arg(way.connections).arg(int(way.ahead)));
      QDir().mkpath(remote);
      const Run run = PublishOnce(remote, row.faults, way.connections, claScaled(kPublishRun));
      const std::string told = Told(run);
      EXPECT_EQ(run.log.count(QStringLiteral("CLOSE AFTER ") + row.faults.value(1)), 1) << "the server's close was not met; " << told;
      ASSERT_TRUE(run.ended) << told;
      EXPECT_TRUE(run.ok) << told;
      ExpectTheBuild(remote, told);
    }
}

// A reply of many lines that never ends, sent as fast as the client reads it (to the login's PWD,
// to a folder's MKD, to the manifest's SITE CHMOD): the run ends once the reply has passed its
// bound of lines, with that reason, and its connection is cut: no QUIT goes to wait behind the
// reply.
TEST_F(FtpClosingServer, AReplyThatNeverEndsEndsTheRunAtItsBound) {
  for (const char* command : {"PWD", "MKD", "SITE"})
    for (const int connections : {1, 4}) {
      SCOPED_TRACE(std::string(command) + ", connections: " + std::to_string(connections));
      const QString remote = mTemp.filePath(QStringLiteral("endless-%1-%2").arg(QString::fromLatin1(command)).arg(connections));
      QDir().mkpath(remote);
      const Run run = PublishOnce(remote, {QStringLiteral("--endless-reply-to"), QString::fromLatin1(command)}, connections,
                                  claScaled(kPublishRun));
      const std::string told = Told(run);
      ASSERT_EQ(run.log.count(QStringLiteral("ENDLESS REPLY")), 1) << told;
      ASSERT_TRUE(run.ended) << told;
      EXPECT_FALSE(run.ok) << told;
      EXPECT_TRUE(run.error.contains(QStringLiteral("reply of more than %1 lines").arg(claFtpReplyReader::kMaxContinuationLines)))
          << told;
      EXPECT_TRUE(run.log.filter(QStringLiteral("DURING ENDLESS REPLY QUIT")).isEmpty()) << told;
      // Nothing of the site went up past the reply: the server keeps no final manifest.
      if (QFile::exists(remote + u'/' + kManifest)) {
        claSolvantoInfoFile left;
        left.SetData(QString::fromUtf8(ReadAll(remote + u'/' + kManifest)));
        EXPECT_TRUE(left.Updating) << told;
      }
    }
}

// A folder that MKD finds there already gets its mode all the same: the scripts' data folder,
// which the build gives 777, is 777 on the server after a publish onto a server that held it at
// 755 (an earlier program's publish), and after a publish whose connection dropped at its SITE
// CHMOD (then again after the next publish). A server that keeps its own mode for it is told at
// the run's end: the run publishes, and warns.
TEST_F(FtpClosingServer, AFolderThatIsThereAlreadyGetsItsMode) {
  const QString saved = QStringLiteral("support/saved");
  site.Write(saved + QStringLiteral("/entries.txt"), "");
  site.Finish();
  site.manifest.GetFileInfo(saved + u'/')->Permissions = 0777;
  site.WriteManifests();
  const auto modeOf = [](const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  };
  const auto setMode = [](const QString& path, int mode) { return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0; };
  const QString dropSwitch = mTemp.filePath(QStringLiteral("drop"));
  enum class Start { Empty, At755 };
  const struct {
    const char* name;
    Start start;
    QStringList faults;
    bool kept = false;  // the server keeps its own mode
  } rows[] = {
      {"there at 755 before", Start::At755, {}},
      {"its SITE CHMOD's connection dropped", Start::Empty, {QStringLiteral("--drop-once"), dropSwitch}},
      {"there at 755 and its mode refused", Start::At755, {QStringLiteral("--refuse-chmod"), saved}, true},
  };
  for (const auto& row : rows)
    for (const int connections : {1, 4}) {
      SCOPED_TRACE(std::string(row.name) + ", connections: " + std::to_string(connections));
      const QString remote = mTemp.filePath(QStringLiteral("modes-%1-%2").arg(&row - rows).arg(connections));
      const QString folder = remote + u'/' + saved;
      QDir().mkpath(row.start == Start::At755 ? folder : remote);
      if (row.start == Start::At755) ASSERT_TRUE(setMode(folder, 0755));
      WriteAll(dropSwitch, ("SITE chmod 777 " + saved).toUtf8());
      const Run run = PublishOnce(remote, row.faults, connections, claScaled(kPublishRun));
      const std::string told = Told(run) + "\n--- warnings: " + run.warnings.join(u'|').toStdString();
      EXPECT_TRUE(run.ok) << told;
      ExpectTheBuild(remote, told);
      if (row.kept) {
        EXPECT_EQ(modeOf(folder), 0755) << told;
        EXPECT_EQ(run.warnings.filter(QStringLiteral("kept its own mode for %1").arg(saved)).size(), 1) << told;
        continue;
      }
      EXPECT_EQ(modeOf(folder), 0777) << told;
      EXPECT_TRUE(run.warnings.isEmpty()) << told;
      // The next publish finds the folder again, at whatever mode it is now: it is 777 after it.
      QFile::remove(dropSwitch);
      ASSERT_TRUE(setMode(folder, 0755));
      const Run next = PublishOnce(remote, {}, connections, claScaled(kPublishRun));
      EXPECT_TRUE(next.ok) << Told(next);
      EXPECT_EQ(modeOf(folder), 0777) << Told(next);
    }
}

// A server that closes the connection at one point of every file once a few files are stored,
// checked and confirmed, with many files still to come: every close point costs a login, one
// right after a confirmation (the manifest's addition, a file's check) included, so the run ends
// within its bound of logins however many files are left.
TEST_F(FtpClosingServer, ClosesOfALargeSiteFromItsEighthFileOnEndWithinTheBoundOfLogins) {
  for (int n = 1; n <= 60; ++n)
    site.Write(QStringLiteral("media/more%1.png").arg(n), QByteArray(3000 + n, char('A' + n % 26)));
  site.Finish();
  const struct {
    const char* name;
    const char* point;
  } rows[] = {
      {"after every upload's 226", "226"},
      {"at every SIZE", "SIZE"},
  };
  const struct {
    int connections;
    bool ahead;
  } ways[] = {{1, false}, {4, false}, {4, true}};
  for (const auto& row : rows)
    for (const auto& way : ways) {
      lanesAhead = way.ahead;
      SCOPED_TRACE(std::string(row.name) + ", connections: " + std::to_string(way.connections) +
                   (way.ahead ? ", logged in ahead" : ""));
      const QString remote =
          mTemp.filePath(QStringLiteral("large-%1-%2-%3").arg(&row - rows).arg(way.connections).arg(int(way.ahead)));
      QDir().mkpath(remote);
      const Run run = PublishOnce(remote,
                                  {QStringLiteral("--close-at"), QString::fromLatin1(row.point), QStringLiteral("--close-from"),
                                   QStringLiteral("8")},
                                  way.connections, claScaled(60000));
      const std::string told = Told(run);
      ASSERT_TRUE(run.ended) << told;
      EXPECT_FALSE(run.ok) << told;
      const qsizetype firstClose = run.log.indexOf(run.log.filter(QStringLiteral("CLOSE AT")).value(0));
      ASSERT_GE(firstClose, 0) << "the server's fault was never met; " << told;
      // The run's allowance, and the login that removes the probe as the run ends.
      const qsizetype logins = run.log.mid(firstClose).count(QStringLiteral("PASS ****"));
      EXPECT_LE(logins, claPublishRun::kLoginsPerConnection * (way.connections + 1) + 1) << told;
    }
}

// In a German window the run's end over a server that closes at one step of every file is German:
// none of the run's own English sentences is in it, and where the server ended the last
// connection is said as a German sentence of its own.
TEST_F(FtpClosingServer, AServerClosingAtEveryFileEndsTheRunInTheWindowsLanguage) {
  const struct {
    const char* name;
    QStringList faults;
    const char* german;  // where the server ended the last connection, as the German table says it
  } rows[] = {
      {"at every SIZE", {QStringLiteral("--close-at"), QStringLiteral("SIZE")}, "noch vor dessen Prüfung"},
      {"at every MKD", {QStringLiteral("--close-at"), QStringLiteral("MKD")}, "beim Anlegen des Ordners"},
      {"after every login", {QStringLiteral("--close-at"), QStringLiteral("LOGIN")}, "gleich nach der Anmeldung"},
  };
  const QStringList english = {QStringLiteral("The server ended"),   QStringLiteral("closed the connection"),
                               QStringLiteral("No file was confirmed"), QStringLiteral("logins in a row"),
                               QStringLiteral("before its check"),   QStringLiteral("the last one"),
                               QStringLiteral("The connection ended"), QStringLiteral("was cut off on")};
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/02 de/strings.txt"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString remote = mTemp.filePath(QStringLiteral("remote-de-%1").arg(&row - rows));
    QDir().mkpath(remote);
    const Run run = PublishOnce(remote, row.faults, 1, claScaled(60000));
    const std::string told = Told(run);
    ASSERT_TRUE(run.ended) << told;
    EXPECT_FALSE(run.ok) << told;
    const QString end = run.error.section(QStringLiteral("\n--- protocol"), 0, 0);
    EXPECT_TRUE(end.contains(QString::fromUtf8(row.german))) << told;
    for (const QString& sentence : english) EXPECT_FALSE(end.contains(sentence)) << sentence.toStdString() << "; " << told;
  }
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
}

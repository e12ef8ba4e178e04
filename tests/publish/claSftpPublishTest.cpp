// The publish client over SFTP against a real OpenSSH server: the host key question and the
// known hosts, a changed host key, key and password logins, and what a first publish and a
// re-publish leave on the server.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <sys/stat.h>

#include "claOwnListener.h"
#include "claPublishDialogRules.h"
#include "claPublishEvents.h"
#include "claPublishRun.h"
#include "claPublishTestSupport.h"
#include "claServerFileNames.h"
#include "claSftpClient.h"
#include "claSftpUploadBatch.h"

#include <QScopeGuard>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <atomic>
#include <stdexcept>
#include <utility>
#include <thread>

using claServerFileNames::kManifest;
using claServerFileNames::kServerCheck;
using claServerFileNames::kUpdatingManifest;

namespace {
class SftpPublish : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    // A key agent of the developer's session must not log the tests in.
    qunsetenv("SSH_AUTH_SOCK");
    site.folder = mTemp.filePath(QStringLiteral("build"));
    home = mTemp.filePath(QStringLiteral("home"));
    remote = home + QStringLiteral("/www");
    QDir().mkpath(site.folder);
    QDir().mkpath(remote);
    ssh = mTemp.filePath(QStringLiteral("ssh"));
    QDir().mkpath(ssh);
    knownHosts = mTemp.filePath(QStringLiteral("known_hosts"));
    server = std::make_unique<claSshd>(home, ssh);
    ASSERT_NE(server->Port, 0);
  }

  void MakeSite() {
    site.Write(QStringLiteral("index.html"), "<html>home</html>");
    site.Write(QStringLiteral("about us.html"), "<html>about</html>");
    site.Write(QStringLiteral("media/logo.png"), QByteArray(150000, 'p'));
    site.Write(QStringLiteral("media/empty.txt"), QByteArray());
    site.Write(QStringLiteral("support/style.css"), "body{}");
    site.Finish();
  }

  struct Login {
    bool key = true;
    QString password;
    QString keyFolder;  // empty: the fixture's keys (key) or none
  };

  // An empty site folder on the server and a server log from here on, for a case of a table.
  void FreshServer() {
    QDir(remote).removeRecursively();
    QDir().mkpath(remote);
    site.Finish();
    server->ReadLog();
    server->Log.clear();
  }

  // One run as the quick re-publish window drives it: connect, wait for the folder's listing,
  // mark what the server holds unchanged, publish, wait for the end.
  bool Publish(claRecordingWindow& window, const Login& login = Login{true, {}, {}}) {
    claPublishWindowServer client;
    Prepare(client, window, login);
    client.Connect();
    EXPECT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn)) << Protocol(window);
    lastError = client.LastError();
    if (window.finished) return false;
    EXPECT_EQ(window.lastFolder, QStringLiteral("www"));
    if (client.RemoteSolvantoInfoFile && client.RemoteSolvantoInfoFile->WebsiteId == site.manifest.WebsiteId)
      claPublishUploadList::SyncWebsite(site.manifest, *client.RemoteSolvantoInfoFile, QStringLiteral("media"), false,
                                        false, site.version);
    if (beforePublish) beforePublish();
    client.PublishWebsite();
    EXPECT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun)) << Protocol(window);
    lastError = client.LastError();
    return window.finishedOk;
  }

  // A session of the test's own, at the server (or `port`), with the fixture's keys (or `keys`).
  void Aim(claSftpClient& client, quint16 port = 0, const QString& keys = {}) {
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = port ? port : server->Port;
    client.User = QStringLiteral("site");
    client.KnownHostsFile = knownHosts;
    client.KeyFolder = keys.isEmpty() ? ssh + QStringLiteral("/keys") : keys;
  }

  // The window's settings of a client before it connects: the server, the login, the site.
  void Prepare(claPublishWindowServer& client, claRecordingWindow& window, const Login& login) {
    client.Parent = &window;
    client.Initalize();
    client.UseSftp = true;
    client.Address = QStringLiteral("127.0.0.1");
    client.Port = viaPort ? viaPort : server->Port;
    client.User = QStringLiteral("site");
    client.Password = login.password;
    client.KnownHostsFile = knownHosts;
    client.KeyFolder = !login.keyFolder.isEmpty() ? login.keyFolder
                       : login.key              ? ssh + QStringLiteral("/keys")
                                                : mTemp.filePath(QStringLiteral("no-keys"));
    client.WorkingDirectoryPath = QStringLiteral("/www/");
    client.Connections = connections;
    client.OpenLanesAtLogin = lanesAtLogin;
    client.TakenConnections = taken;
    client.SolvantoInfoFile = &site.manifest;
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, mTemp.path());
    claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
  }

  // A run of one session (the window hears of each file's start, which an extra session tells
  // nobody) with a 4 MB file, whose server stops answering (SIGSTOP, the connection left open)
  // as the client turns to that file, before it hands the upload to its session.
  void StallAtTheBigFile(claPublishWindowServer& client, claRecordingWindow& window, int replyTimeoutMs) {
    site.Write(QStringLiteral("media/big.bin"), QByteArray(4 * 1024 * 1024, 'b'));
    MakeSite();
    Prepare(client, window, Login{true, {}, {}});
    client.Connections = 1;
    client.SetReplyTimeout(replyTimeoutMs);
    window.onStatus = [this](claFtpSocket::ConnectionStatus status, const QString& text, qint64 percent) {
      if (status == claFtpSocket::ConnectionStatus::Uploading && text == u"big.bin" && percent == 0 && !mStalled) {
        server->Signal(SIGSTOP);
        mStalled = true;
      }
    };
    client.Connect();
    ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn)) << Protocol(window);
    ASSERT_FALSE(window.finished) << client.LastError().toStdString();
    client.PublishWebsite();
    ASSERT_TRUE(WaitFor([&] { return mStalled || window.finished; }, kEventTurn)) << Protocol(window);
    ASSERT_TRUE(mStalled) << Protocol(window);
  }
  bool mStalled = false;

  // A server of the same folders and keys after a cut killed the last one.
  void RestartServer() {
    server->mProcess.Stop();
    server = std::make_unique<claSshd>(home, ssh);
    ASSERT_NE(server->Port, 0);
  }

  // sshd logged the end of every connection it logged the start of, but for `unlogged` ones it
  // ends without a word (a login past its grace time).
  bool AllConnectionsEnded(int unlogged = 0) {
    qsizetype started = 0;
    qsizetype ended = 0;
    for (const QString& line : server->ReadLog().split(u'\n')) {
      if (line.startsWith(QStringLiteral("Connection from "))) ++started;
      // A client that lets its socket go without a goodbye (a busy machine's run ending, a login
      // cut as its session is let go) is told by sshd as a read error, a reset or a broken pipe:
      // that connection has ended as well.
      if (line.startsWith(QStringLiteral("Connection closed by ")) || line.startsWith(QStringLiteral("Disconnected from ")) ||
          line.startsWith(QStringLiteral("Read error from remote host ")) || line.startsWith(QStringLiteral("Connection reset by ")) ||
          line.startsWith(QStringLiteral("ssh_dispatch_run_fatal: Connection from ")) ||
          line.startsWith(QStringLiteral("ssh_packet_send_debug: send DEBUG: Broken pipe")))
        ++ended;
    }
    return started > 0 && ended + unlogged >= started;
  }

  static std::string Protocol(const claRecordingWindow& w) { return w.protocol.join(u'\n').right(4000).toStdString(); }

  void ExpectRemoteIsTheBuild() {
    QMap<QString, QByteArray> expected = Tree(site.folder);
    expected.remove(QString(kUpdatingManifest));
    const QMap<QString, QByteArray> actual = Tree(remote);
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString();
  }

  // Dates every remote file back, so that a later write shows in its date.
  void AgeRemote() {
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
    QDirIterator it(remote, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
    }
  }
  QStringList WrittenSinceAged() const {
    QStringList out;
    QDirIterator it(remote, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      if (it.fileInfo().lastModified().toSecsSinceEpoch() != 1000000000) out.append(QDir(remote).relativeFilePath(it.filePath()));
    }
    out.sort();
    return out;
  }

  QTemporaryDir mTemp;
  claTestSite site;
  QString home;
  QString remote;
  QString ssh;
  QString knownHosts;
  std::unique_ptr<claSshd> server;
  QString lastError;
  quint16 viaPort = 0;  // a relay the client goes through instead of straight to the server
  std::function<void()> beforePublish;  // once the client is in the folder, before it publishes
  int connections = claFtpSocket::kDefaultConnections;  // SFTP sessions at once
  bool lanesAtLogin = false;  // the client's OpenLanesAtLogin
  QStringList* taken = nullptr;  // the client's TakenConnections

  // A site of many files of all sizes, enough for every session of a run to store several.
  void MakeLargerSite() {
    MakeSite();
    for (int i = 0; i < 24; ++i) {
      QByteArray bytes(1000 + i * 9973, char('a' + i));
      for (qsizetype k = 0; k < bytes.size(); k += 97) bytes[k] = char(k * 31 + i);
      site.Write(QStringLiteral("media/photo %1.jpg").arg(i), bytes);
    }
    site.Write(QStringLiteral("support/menu.js"), "let menu;");
    site.Write(QStringLiteral("blog/post.html"), "<html>post</html>");
    site.Finish();
  }

  // The client's connections to `port` that the server has closed and the client not yet
  // (CLOSE_WAIT in the kernel's tables).
  static int ConnectionsClosedByServer(quint16 port) {
    int closed = 0;
    const QString remote = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"})
      for (const QByteArray& line : ReadAll(QString::fromLatin1(table)).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && QString::fromLatin1(fields[2]).endsWith(remote) && fields[3] == "08") ++closed;
      }
    return closed;
  }

  // Logins sshd accepted since the server's log was last cleared.
  int Logins() { return int(server->ReadLog().count(QStringLiteral("Accepted publickey for site"))); }
};

claRecordingWindow Accepting(claFtpSocket::CertificateAnswer answer) {
  claRecordingWindow w;
  w.hostKeyAnswer = answer;
  return w;
}
}  // namespace

// A client asked to publish into a folder the server lacks sends nothing, whoever asks it: not
// into the home folder it lists instead, and the run ends as failed, naming the folder.
TEST_F(SftpPublish, AFolderTheServerLacksGetsNothingWhoeverAsks) {
  MakeSite();
  claRecordingWindow window;
  window.hostKeyAnswer = claFtpSocket::CertificateAnswer::AcceptOnce;
  claPublishWindowServer client;
  Prepare(client, window, Login{true, {}, {}});
  client.WorkingDirectoryPath = QStringLiteral("/gone/");
  client.Connect();
  ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn, "the home folder's listing"))
      << Protocol(window);
  client.PublishWebsite();
  ASSERT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun, "the run's end")) << Protocol(window);
  EXPECT_FALSE(window.finishedOk);
  EXPECT_TRUE(client.LastError().contains(QStringLiteral("/gone/"))) << client.LastError().toStdString();
  QMap<QString, QByteArray> left = Tree(home);
  EXPECT_TRUE(left.isEmpty() || left.keys() == QStringList{QStringLiteral("www/")}) << left.keys().join(u' ').toStdString();
}

TEST_F(SftpPublish, AFirstSeenKeyIsShownByItsFingerprintAndAcceptedAlwaysOnlyOnce) {
  MakeSite();
  claRecordingWindow first = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
  ASSERT_TRUE(Publish(first)) << lastError.toStdString() << Protocol(first);
  EXPECT_EQ(first.hostKeyQuestions, 1);
  EXPECT_EQ(first.hostKeyFingerprint, SshFingerprint(server->HostKey + QStringLiteral(".pub")));
  ExpectRemoteIsTheBuild();
  EXPECT_TRUE(ReadAll(knownHosts).contains(QByteArray("[127.0.0.1]:").append(QByteArray::number(server->Port))));

  // The known hosts hold it now: the next run asks nothing, even with every question refused.
  claRecordingWindow second;
  ASSERT_TRUE(Publish(second)) << lastError.toStdString();
  EXPECT_EQ(second.hostKeyQuestions, 0);
}

TEST_F(SftpPublish, AKeyAcceptedOnceOrRefusedIsNotRemembered) {
  MakeSite();
  claRecordingWindow once = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
  ASSERT_TRUE(Publish(once)) << lastError.toStdString();
  EXPECT_EQ(once.hostKeyQuestions, 1);
  EXPECT_FALSE(QFile::exists(knownHosts) && !ReadAll(knownHosts).isEmpty());
  ASSERT_TRUE(WaitFor([&] { return AllConnectionsEnded(); }, kEventTurn)) << server->Log.toStdString();
  const qsizetype logins = server->Log.count(QStringLiteral("Accepted publickey"));
  EXPECT_GE(logins, 1);

  claRecordingWindow refused;
  EXPECT_FALSE(Publish(refused));
  EXPECT_EQ(refused.hostKeyQuestions, 1);
  EXPECT_TRUE(lastError.contains(QStringLiteral("not accepted"))) << lastError.toStdString();
  // No login was tried with a key the user did not accept.
  ASSERT_TRUE(WaitFor([&] { return AllConnectionsEnded(); }, kEventTurn)) << server->Log.toStdString();
  EXPECT_EQ(server->Log.count(QStringLiteral("Accepted publickey")), logins) << server->Log.toStdString();
}

TEST_F(SftpPublish, AChangedHostKeyIsRefusedBeforeAnythingIsSent) {
  MakeSite();
  // The known hosts hold another key for this server, as after a key change or an interception.
  const QString other = mTemp.filePath(QStringLiteral("other_key"));
  MakeSshKey(other);
  const QList<QByteArray> fields = ReadAll(other + QStringLiteral(".pub")).split(' ');
  WriteAll(knownHosts, "[127.0.0.1]:" + QByteArray::number(server->Port) + ' ' + fields.value(0) + ' ' + fields.value(1) + '\n');
  const QByteArray before = ReadAll(knownHosts);

  claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
  EXPECT_FALSE(Publish(window, {true, claSshd::Password(), {}}));
  EXPECT_EQ(window.hostKeyQuestions, 0);
  EXPECT_TRUE(lastError.contains(QStringLiteral("not the one on record"))) << lastError.toStdString();
  EXPECT_TRUE(lastError.contains(SshFingerprint(server->HostKey + QStringLiteral(".pub")))) << lastError.toStdString();
  EXPECT_TRUE(Tree(remote).isEmpty());
  EXPECT_EQ(ReadAll(knownHosts), before);
  EXPECT_TRUE(WaitFor([&] { return AllConnectionsEnded(); }, kEventTurn)) << server->Log.toStdString();
  const QString log = server->Log;
  EXPECT_FALSE(log.contains(QStringLiteral("Accepted"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("password"))) << log.toStdString();
}

// A server that takes the login but serves no SFTP is told as that, whichever login it took: not
// as a refused user name or password, which would send the user to retype a good one.
TEST_F(SftpPublish, AServerWithoutSftpIsToldAsThatAndNotAsARefusedLogin) {
  MakeSite();
  WriteAll(knownHosts, QByteArray());
  server.reset();
  server = std::make_unique<claSshd>(home, ssh, 0, QStringLiteral("/bin/false"));
  ASSERT_NE(server->Port, 0);
  struct Case {
    const char* name;
    Login login;
  };
  const Case cases[] = {
      {"taken by the key", {true, {}, {}}},
      {"taken by the key, a password given too", {true, claSshd::Password(), {}}},
      {"taken by the password", {false, claSshd::Password(), {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshServer();
    claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
    EXPECT_FALSE(Publish(window, c.login));
    EXPECT_TRUE(lastError.contains(QStringLiteral("offers no SFTP"))) << lastError.toStdString() << Protocol(window);
    EXPECT_FALSE(window.ftpErrors.contains(claFtpSocket::FtpError::LoginRefused)) << lastError.toStdString();
    EXPECT_FALSE(server->ReadLog().contains(QStringLiteral("Failed password"))) << "a password followed the accepted login";
    EXPECT_TRUE(Tree(remote).isEmpty());
  }
}

// A server killed under a login or a listing is told as the connection's end: never as a key
// the server refused, nor as a status code the server never sent.
TEST_F(SftpPublish, AServerKilledUnderALoginOrAListingIsToldAsTheConnectionsEnd) {
  WriteAll(knownHosts, QByteArray());
  for (const bool loggedIn : {false, true}) {
    SCOPED_TRACE(loggedIn ? "the listing" : "the login");
    ASSERT_NO_FATAL_FAILURE(RestartServer());
    claSftpClient client;
    Aim(client);
    ASSERT_EQ(client.Connect(), claSftpClient::HostKey::FirstSeen) << client.LastError().toStdString();
    ASSERT_TRUE(client.AcceptHostKey(false));
    if (loggedIn) ASSERT_EQ(client.LoginKey(), claSftpClient::KeyLogin::LoggedIn) << client.LastError().toStdString();
    server->Signal(SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return ConnectionsClosedByServer(server->Port) > 0; }, kEventTurn, "the killed server's close"));
    if (loggedIn) {
      QList<claSftpClient::Entry> entries;
      EXPECT_FALSE(client.List(QStringLiteral("/www"), &entries));
    } else {
      EXPECT_EQ(client.LoginKey(), claSftpClient::KeyLogin::Broken);
    }
    const QString said = client.LastError();
    EXPECT_FALSE(said.isEmpty());
    EXPECT_FALSE(said.contains(QStringLiteral("refused"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("SFTP error"))) << said.toStdString();
    EXPECT_FALSE(said.endsWith(QStringLiteral(": "))) << said.toStdString();
    EXPECT_FALSE(client.Connected());
  }
}

// A file is read with many requests on their way at once, and the size its listing gave is the
// check of what came: a server that answers every read short (half of it, in the middle of the
// file too) gives the whole file all the same, and a file that is not the listed size any more
// (grown or cut since the listing) is read again to its end: what comes is the file as it is,
// never a part of it taken for the whole.
TEST_F(SftpPublish, AFileIsReadWithManyRequestsOnTheirWayAndItsListedSizeChecksWhatCame) {
  const QString sftpServer = QStandardPaths::findExecutable(QStringLiteral("sftp-server"), {QStringLiteral("/usr/lib/openssh")});
  ASSERT_FALSE(sftpServer.isEmpty()) << "OpenSSH's sftp-server is not installed";
  const QString readLog = mTemp.filePath(QStringLiteral("reads.log"));
  server.reset();
  server = std::make_unique<claSshd>(home, ssh, 0,
                                     QStringLiteral("/usr/bin/python3 '%1' '%2' '%3'")
                                         .arg(QStringLiteral(SOLVANTO_PUBLISH_TESTS "/sftp_short_reads.py"), sftpServer, readLog));
  ASSERT_NE(server->Port, 0);
  QByteArray whole(3 * 1024 * 1024 + 123, 'm');
  for (qsizetype k = 0; k < whole.size(); k += 61) whole[k] = char(k * 13);
  const QString file = remote + QStringLiteral("/list.txt");
  WriteAll(file, whole);
  WriteAll(remote + QStringLiteral("/empty.txt"), QByteArray());
  claSftpClient client;
  Aim(client);
  ASSERT_EQ(client.Connect(), claSftpClient::HostKey::FirstSeen) << client.LastError().toStdString();
  ASSERT_TRUE(client.AcceptHostKey(false));
  ASSERT_EQ(client.LoginKey(), claSftpClient::KeyLogin::LoggedIn) << client.LastError().toStdString();
  const qint64 size = whole.size();
  // How often the file is read from its start: once, unless what came was not the listed size.
  const struct {
    const char* name;
    const char* file;
    qint64 listed;
    int readings;
  } rows[] = {
      {"as listed", "list.txt", size, 1},
      {"grown since the listing", "list.txt", size - 1000, 2},
      {"cut since the listing", "list.txt", size + 5000, 2},
      {"a size that is not within the last request", "list.txt", size - 40000, 2},
      {"no size", "list.txt", -1, 1},
      {"empty", "empty.txt", 0, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriteAll(readLog, QByteArray());
    QByteArray got;
    const bool empty = qstrcmp(row.file, "empty.txt") == 0;
    EXPECT_TRUE(client.Download(remote + u'/' + QString::fromLatin1(row.file), &got, 16 * 1024 * 1024, row.listed))
        << client.LastError().toStdString();
    EXPECT_TRUE(got == (empty ? QByteArray() : whole)) << got.size() << " bytes of " << (empty ? 0 : size);
    const QStringList told = QString::fromUtf8(ReadAll(readLog)).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(told.count(QStringLiteral("READ FROM THE START")), row.readings) << told.join(u'\n').toStdString();
    int most = 0;
    for (const QString& line : told.filter(QStringLiteral("READS ON THEIR WAY"))) most = std::max(most, line.section(u' ', -1).toInt());
    // The relay holds the answers until eight are asked for, in this session's first reading.
    if (&row == rows) EXPECT_GE(most, 8) << told.join(u'\n').toStdString();
  }
  QByteArray got;
  EXPECT_FALSE(client.Download(file, &got, size - 1, size)) << "more than the most a read may bring";
  EXPECT_TRUE(got.isEmpty());
  client.Disconnect();
}

// A session killed right after its login, before the site's folder is entered, ends nothing
// that another login can mend: the connection made again goes into the site's folder, and the
// run publishes there, never into the login folder it stood in meanwhile. With no server left to
// log in to, the end names no folder the site is not in.
TEST_F(SftpPublish, ASessionKilledBeforeTheSitesFolderIsEnteredGoesBackIntoIt) {
  MakeSite();
  struct Case {
    const char* name;
    bool listenerToo;  // the whole server, not only the session's processes
    bool lanesAtLogin;  // the extra sessions log in with the run's own, as a publish from the command line
  };
  for (const Case c : {Case{"the session", false, false}, Case{"the session, the extra ones logging in", false, true},
                       Case{"the server", true, false}}) {
    SCOPED_TRACE(c.name);
    lanesAtLogin = c.lanesAtLogin;
    ASSERT_NO_FATAL_FAILURE(RestartServer());
    FreshServer();
    claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
    const QString loginFolder = home + u'/';
    bool killed = false;
    window.onStatus = [&](claFtpSocket::ConnectionStatus status, const QString& text, qint64) {
      if (killed || status != claFtpSocket::ConnectionStatus::Connected || text != loginFolder) return;
      killed = true;
      // The sessions' processes outlive a killed listener: the whole server is the listener and
      // every session it forked.
      const QList<qint64> tree = server->Tree();
      for (qsizetype i = 1; i < tree.size(); ++i) ::kill(pid_t(tree[i]), SIGKILL);
      if (c.listenerToo) server->Signal(SIGKILL);
      // The client's next request meets a connection the server has closed: the killed processes
      // are gone, and the system closed their ends. (A client thread that reads the close at once
      // leaves no half-closed connection to look for.)
      const auto gone = [](qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return true;
        const QByteArray fields = stat.readAll();
        const qsizetype name = fields.lastIndexOf(')');
        return name > 0 && fields.mid(name + 2, 1) == "Z";
      };
      EXPECT_TRUE(WaitFor([&] { return std::all_of(tree.begin() + 1, tree.end(), gone); }, kEventTurn, "the killed sessions' end"));
    };
    const bool published = Publish(window);
    ASSERT_TRUE(killed) << Protocol(window);
    EXPECT_FALSE(lastError.contains(loginFolder)) << lastError.toStdString();
    EXPECT_TRUE(window.protocol.filter(QStringLiteral("is not there")).isEmpty()) << Protocol(window);
    if (c.listenerToo) {
      EXPECT_FALSE(published) << Protocol(window);
      EXPECT_FALSE(lastError.isEmpty());
    } else {
      EXPECT_TRUE(published) << lastError.toStdString() << Protocol(window);
      EXPECT_FALSE(window.protocol.filter(QStringLiteral("reconnected")).isEmpty()) << Protocol(window);
      ExpectRemoteIsTheBuild();
    }
    const QStringList left = Tree(home).keys().filter(QRegularExpression(QStringLiteral("^(?!www/)")));
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
  }
}

TEST_F(SftpPublish, LoginsByKeyAndByPasswordAndARefusedOne) {
  MakeSite();
  WriteAll(knownHosts, QByteArray());
  struct Case {
    const char* name;
    Login login;
    bool published;
    const char* logged;
  };
  const Case cases[] = {
      {"key", {true, {}, {}}, true, "Accepted publickey for site"},
      {"password, no key", {false, claSshd::Password(), {}}, true, "Accepted password for site"},
      {"key first, then the password is not needed", {true, claSshd::Password(), {}}, true, "Accepted publickey for site"},
      {"wrong password", {false, QStringLiteral("wrong"), {}}, false, "Failed password for site"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshServer();
    claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
    EXPECT_EQ(Publish(window, c.login), c.published) << lastError.toStdString() << Protocol(window);
    EXPECT_TRUE(WaitFor([&] { return server->ReadLog().contains(QString::fromLatin1(c.logged)); }, kEventTurn))
        << server->Log.toStdString();
    if (c.published) {
      ExpectRemoteIsTheBuild();
    } else {
      EXPECT_EQ(window.ftpErrors, QList<claFtpSocket::FtpError>{claFtpSocket::FtpError::LoginRefused});
      EXPECT_TRUE(lastError.contains(QStringLiteral("refused the login"))) << lastError.toStdString();
      EXPECT_TRUE(Tree(remote).isEmpty());
    }
  }
}

TEST_F(SftpPublish, ARepublishSendsOnlyTheChangeAndRemovesOnlyWhatItHadPut) {
  MakeSite();
  claRecordingWindow first = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
  ASSERT_TRUE(Publish(first)) << lastError.toStdString();
  WriteAll(remote + QStringLiteral("/foreign.txt"), "not ours");
  AgeRemote();

  site.Write(QStringLiteral("about us.html"), "<html>about, changed</html>");
  QFile::remove(site.folder + QStringLiteral("/support/style.css"));
  // Dates in the manifest are to the second: the change must not fall into the first one's.
  QFile changed(site.folder + QStringLiteral("/about us.html"));
  ASSERT_TRUE(changed.open(QIODevice::ReadWrite) &&
              changed.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
  changed.close();
  site.Finish();

  claRecordingWindow second;
  ASSERT_TRUE(Publish(second)) << lastError.toStdString() << Protocol(second);
  // The page, the manifest (twice: updating, then final); the probe came and went.
  EXPECT_EQ(WrittenSinceAged().join(u'|').toStdString(), "about us.html|solvanto_info.txt");
  EXPECT_FALSE(QFile::exists(remote + u'/' + kServerCheck));
  EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/support/style.css")));
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/foreign.txt")), QByteArray("not ours"));
  QFile::remove(remote + QStringLiteral("/foreign.txt"));
  ExpectRemoteIsTheBuild();
  // The protocol names each file the run stored or removed, in its order, and nothing else.
  QStringList logged;
  for (const QString& line : std::as_const(second.protocol))
    if (line.startsWith(QStringLiteral("SFTP: stored ")) || line.startsWith(QStringLiteral("SFTP: removed ")))
      logged.append(line.mid(6));
  EXPECT_EQ(logged.join(u'|').toStdString(),
            "stored solvanto_info.txt|stored solvantoServerCheck.php|stored about us.html|removed support/style.css|"
            "stored solvanto_info.txt|removed solvantoServerCheck.php");
}

// The scripts' data folder, which the build gives 777, is 777 on the server after a publish onto
// one that held it at 755, and after a republish that finds the folder unchanged while its mode
// was lost meanwhile: over SFTP as over FTP, a folder that is there gets its mode every time.
TEST_F(SftpPublish, AFolderThatIsThereAlreadyGetsItsModeEveryTime) {
  MakeSite();
  const QString saved = QStringLiteral("support/saved");
  site.Write(saved + QStringLiteral("/entries.txt"), "");
  site.Finish();
  site.manifest.GetFileInfo(saved + u'/')->Permissions = 0777;
  const QString folder = remote + u'/' + saved;
  const auto modeOf = [&] {
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  };
  QDir().mkpath(folder);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  claRecordingWindow first = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
  ASSERT_TRUE(Publish(first)) << lastError.toStdString();
  EXPECT_EQ(modeOf(), 0777) << Protocol(first);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  claRecordingWindow second;
  ASSERT_TRUE(Publish(second)) << lastError.toStdString() << Protocol(second);
  EXPECT_EQ(modeOf(), 0777) << Protocol(second);
}

// A key locked by a passphrase: the window is asked for it (again after a wrong one) and the
// login goes on with the key it opens; no answer, or too many wrong ones, end the login before
// anything is sent. A locked key the server would not take is never asked for. No passphrase
// reaches the protocol or the server's log.
TEST_F(SftpPublish, AKeyLockedByAPassphraseIsAskedForUntilItOpens) {
  MakeSite();
  WriteAll(knownHosts, QByteArray());
  const QString phrase = QStringLiteral("open sesame ä");
  const QString authorized = ssh + QStringLiteral("/authorized_keys");
  struct Case {
    const char* name;
    // The key files of the user's folder: name, type, passphrase, PEM form, authorized.
    struct Key {
      const char* file;
      const char* type;
      QString passphrase;
      bool pem;
      bool authorized;
    };
    QList<Key> keys;
    QStringList answers;
    QList<bool> asked;  // each question's "the last one was wrong"
    const char* askedFor;  // the key file asked for
    bool published;
    const char* says;  // in the run's error when not published
  };
  const Case cases[] = {
      {"the right passphrase at once", {{"id_ed25519", "ed25519", phrase, false, true}}, {phrase}, {false},
       "id_ed25519", true, ""},
      {"a wrong one, then the right one", {{"id_ed25519", "ed25519", phrase, false, true}}, {QStringLiteral("not-it-0"), phrase},
       {false, true}, "id_ed25519", true, ""},
      {"cancelled", {{"id_ed25519", "ed25519", phrase, false, true}}, {QString()}, {false}, "id_ed25519", false,
       "none was given"},
      {"wrong three times", {{"id_ed25519", "ed25519", phrase, false, true}},
       {QStringLiteral("not-it-1"), QStringLiteral("not-it-2"), QStringLiteral("not-it-3"), phrase}, {false, true, true}, "id_ed25519", false,
       "did not open it 3 times"},
      {"a PEM key, its public key not beside it", {{"id_rsa", "rsa", phrase, true, true}}, {phrase}, {false}, "id_rsa",
       true, ""},
      {"a locked key the server does not take is passed over",
       {{"id_ed25519", "ed25519", phrase, false, false}, {"id_ecdsa", "ecdsa", QString(), false, true}}, {}, {}, "", true,
       ""},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString keys = mTemp.filePath(QStringLiteral("user-keys-%1").arg(++row));
    QDir().mkpath(keys);
    QByteArray allowed;
    for (const Case::Key& k : c.keys) {
      const QString file = keys + u'/' + QString::fromLatin1(k.file);
      MakeSshKey(file, k.passphrase, QString::fromLatin1(k.type), k.pem);
      if (k.authorized) allowed += ReadAll(file + QStringLiteral(".pub"));
      if (k.pem) QFile::remove(file + QStringLiteral(".pub"));
    }
    WriteAll(authorized, allowed);
    FreshServer();

    claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
    window.passphrases = c.answers;
    EXPECT_EQ(Publish(window, {true, {}, keys}), c.published) << lastError.toStdString() << Protocol(window);
    QList<bool> asked;
    for (const auto& [file, wrong] : std::as_const(window.passphraseQuestions)) {
      EXPECT_EQ(file, keys + u'/' + QString::fromLatin1(c.askedFor));
      asked.append(wrong);
    }
    EXPECT_EQ(asked, c.asked);
    if (c.published) {
      ExpectRemoteIsTheBuild();
      // The run's extra sessions open the key with what the user gave once, asking nobody.
      EXPECT_FALSE(window.protocol.join(u'\n').contains(QStringLiteral("refused one more session"))) << Protocol(window);
    } else {
      EXPECT_TRUE(lastError.contains(QString::fromLatin1(c.says))) << lastError.toStdString();
      EXPECT_TRUE(lastError.contains(keys + u'/' + QString::fromLatin1(c.askedFor))) << lastError.toStdString();
      EXPECT_TRUE(Tree(remote).isEmpty());
    }
    EXPECT_TRUE(WaitFor([&] { return AllConnectionsEnded(); }, kEventTurn)) << server->Log.toStdString();
    EXPECT_EQ(server->Log.contains(QStringLiteral("Accepted publickey for site")), c.published) << server->Log.toStdString();
    const QString seen = window.protocol.join(u'\n') + server->Log + lastError;
    for (const QString& answer : c.answers)
      if (!answer.isEmpty()) {
        EXPECT_FALSE(seen.contains(answer)) << answer.toStdString() << " was logged";
      }
  }
}

// A person may read a fingerprint or type a passphrase for longer than sshd's login grace time,
// and the server ends the login meanwhile. The answer given then is kept: the login goes again on
// a new connection, asking nothing twice, and the site is published.
TEST_F(SftpPublish, AQuestionAnsweredAfterTheServersLoginGraceLogsInAgain) {
  MakeSite();
  server.reset();
  server = std::make_unique<claSshd>(home, ssh, 0, QStringLiteral("internal-sftp -l INFO"), QStringLiteral("LoginGraceTime 2\n"));
  ASSERT_NE(server->Port, 0);
  const QString phrase = QStringLiteral("slow typist ä");
  const QString authorized = ssh + QStringLiteral("/authorized_keys");
  const QByteArray fixtureKey = ReadAll(authorized);
  const QList<QByteArray> hostKey = ReadAll(server->HostKey + QStringLiteral(".pub")).split(' ');
  const QByteArray known = "[127.0.0.1]:" + QByteArray::number(server->Port) + ' ' + hostKey.value(0) + ' ' + hostKey.value(1) + '\n';

  // Every question is held until sshd has ended the login it came on.
  class LateAnswers : public claRecordingWindow {
   public:
    std::function<void()> pending;
    int hostKeyAsked = 0;
    int passphraseAsked = 0;
    QString passphrase;
    void tcpServer_HostKeyAsked(const QString&, quint16, const QString&,
                                std::function<void(claFtpSocket::CertificateAnswer)> answered) override {
      ++hostKeyAsked;
      pending = [answered] { answered(claFtpSocket::CertificateAnswer::AcceptOnce); };
    }
    void tcpServer_KeyPassphraseAsked(const QString&, bool, std::function<void(claFtpSocket::PassphraseAnswer)> answered) override {
      ++passphraseAsked;
      pending = [this, answered] { answered({true, passphrase, {}}); };
    }
  };
  struct Case {
    const char* name;
    bool hostKeyAsked;
    bool keyLocked;
  };
  const Case cases[] = {
      {"the first-seen host key", true, false},
      {"the key's passphrase", false, true},
      {"both, one after the other", true, true},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(knownHosts, c.hostKeyAsked ? QByteArray() : known);
    QString keys = ssh + QStringLiteral("/keys");
    WriteAll(authorized, fixtureKey);
    if (c.keyLocked) {
      keys = mTemp.filePath(QStringLiteral("locked-keys-%1").arg(++row));
      QDir().mkpath(keys);
      MakeSshKey(keys + QStringLiteral("/id_ed25519"), phrase);
      WriteAll(authorized, ReadAll(keys + QStringLiteral("/id_ed25519.pub")));
    }
    FreshServer();
    LateAnswers window;
    window.passphrase = phrase;
    claPublishWindowServer client;
    Prepare(client, window, Login{true, {}, keys});
    client.Connect();
    int answered = 0;
    while (WaitFor([&] { return window.pending || window.fileLists > 0 || window.finished; }, kPublishRun, "a question or the listing") &&
           window.pending) {
      // sshd logs nothing when the grace ends: its end shows as the client's side of the
      // connection left half closed.
      ASSERT_TRUE(WaitFor([&] { return ConnectionsClosedByServer(server->Port) > 0; }, kPublishRun, "sshd's end of the login"))
          << server->ReadLog().toStdString();
      ++answered;
      std::exchange(window.pending, nullptr)();
    }
    ASSERT_FALSE(window.finished) << client.LastError().toStdString() << Protocol(window);
    ASSERT_GT(window.fileLists, 0) << Protocol(window);
    client.PublishWebsite();
    ASSERT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun, "the run's end")) << Protocol(window);
    EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString() << Protocol(window);
    ExpectRemoteIsTheBuild();
    // Each question once, each answered after sshd ended the login it was asked on.
    EXPECT_EQ(window.hostKeyAsked, c.hostKeyAsked ? 1 : 0);
    EXPECT_EQ(window.passphraseAsked, c.keyLocked ? 1 : 0);
    EXPECT_EQ(answered, int(c.hostKeyAsked) + int(c.keyLocked));
    EXPECT_FALSE(QString(window.protocol.join(u'\n') + client.LastError()).contains(phrase)) << "the passphrase was logged";
    EXPECT_TRUE(WaitFor([&] { return AllConnectionsEnded(answered); }, kPublishRun, "sshd's end of every connection"))
        << server->Log.toStdString();
  }
}

// A server that stops answering in the middle of an upload (its processes stopped, the
// connection left open) holds up neither the window's thread, whose timers keep running while the
// upload waits, nor a Cancel, which ends the run while the server is still stopped: long before
// libssh's own time-out of the call could have.
TEST_F(SftpPublish, AServerThatStopsAnsweringHoldsUpNeitherTheWindowNorItsCancel) {
  claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
  claPublishWindowServer client;
  // The grace the probe's removal gets once Cancel was pressed, and the session's own wait for
  // each answer: long enough for the window's ticks below to come first on a busy machine.
  ASSERT_NO_FATAL_FAILURE(StallAtTheBigFile(client, window, 3000));
  ASSERT_TRUE(client.ProbeOnServer());

  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 20; }, kEventTurn)) << ticks;
  EXPECT_FALSE(window.finished);
  EXPECT_TRUE(client.IsConnected());

  const int disconnects = window.disconnects;
  client.Cancel();
  EXPECT_TRUE(WaitFor([&] { return window.disconnects > disconnects; }, kEventTurn)) << Protocol(window);
  EXPECT_TRUE(client.Canceled());
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(window.finishedOk);
  // The probe could not be removed from a server that does not answer, and the client says so
  // (the window keeps it to be removed by the next run).
  EXPECT_TRUE(client.ProbeOnServer());
  server->Signal(SIGCONT);
}

// A server that stops answering in the middle of an upload ends the run at the reply time-out,
// as an FTP server does, with the reason; libssh's own time-out of a call is far longer.
TEST_F(SftpPublish, AServerThatStopsAnsweringEndsTheRunAtTheReplyTimeOut) {
  claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
  claPublishWindowServer client;
  ASSERT_NO_FATAL_FAILURE(StallAtTheBigFile(client, window, 1000));
  EXPECT_TRUE(WaitFor([&] { return window.finished; }, 20 * client.ReplyTimeout())) << Protocol(window);
  EXPECT_FALSE(window.finishedOk);
  EXPECT_FALSE(client.Canceled());
  EXPECT_TRUE(client.LastError().contains(QStringLiteral("did not answer"))) << client.LastError().toStdString();
  server->Signal(SIGCONT);
}

// A server that accepts the connection and then says nothing (stopped before its greeting):
// the window's thread goes on while the client waits for it, and a Cancel ends the connection
// at once, there being no probe on the server to remove.
TEST_F(SftpPublish, ACancelWhileTheServerNeverGreetsEndsTheConnection) {
  claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
  claPublishWindowServer client;
  Prepare(client, window, Login{true, {}, {}});
  server->Signal(SIGSTOP);
  client.Connect();
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 20; }, kEventTurn)) << ticks;
  EXPECT_EQ(window.disconnects, 0);
  EXPECT_EQ(window.hostKeyQuestions, 0);

  client.Cancel();
  EXPECT_TRUE(WaitFor([&] { return window.disconnects > 0; }, kEventTurn)) << Protocol(window);
  EXPECT_TRUE(client.Canceled());
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(client.ProbeOnServer());
  server->Signal(SIGCONT);
  // The control socket the Cancel let go of is deleted at the event loop's next turn, as in the
  // program; the test ends before that turn would come.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A first publish cut off (the server and its sessions killed) once half its files are stored,
// the next run cut off again, then a whole run: the server's updating manifest keeps its heading
// and confirms what each broken run stored, the batch in flight of each session and the last
// addition's files aside, and no later run writes a file a confirmation names. The end is the
// build. The cuts come over one session and over several, whose batches are told through one
// by one while an addition is on its way.
TEST_F(SftpPublish, ABrokenPublishResendsNothingItConfirmed) {
  site.Write(QStringLiteral("index.html"), "<html>home</html>");
  QStringList files;
  for (int i = 0; i < 300; ++i) {
    files << QStringLiteral("d%1/f%2.jpg").arg(i % 5).arg(i);
    site.Write(files.last(), QByteArray(2000 + 10 * i, char('a' + i % 26)));
  }
  site.Finish();
  QSet<QString> confirmed;
  const auto resent = [&] {
    QStringList again;
    for (const QString& path : WrittenSinceAged())
      if (confirmed.contains(path)) again << path;
    return again;
  };
  struct Cut {
    int after;
    int sessions;
  };
  for (const Cut cut : {Cut{150, claFtpSocket::kDefaultConnections}, Cut{60, 1}}) {
    SCOPED_TRACE("cut after " + std::to_string(cut.after) + " files over " + std::to_string(cut.sessions));
    connections = cut.sessions;
    AgeRemote();
    claRecordingWindow broken = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
    int stored = 0;
    broken.onStatus = [&](claFtpSocket::ConnectionStatus status, const QString&, qint64 percent) {
      if (status == claFtpSocket::ConnectionStatus::Uploading && percent == 100 && ++stored == cut.after)
        server->Signal(SIGKILL);
    };
    EXPECT_FALSE(Publish(broken));
    ASSERT_GE(stored, cut.after) << "the run reached the point";
    EXPECT_EQ(resent(), QStringList());
    claSolvantoInfoFile left;
    left.SetData(QString::fromUtf8(ReadAll(remote + u'/' + kManifest)));
    ASSERT_TRUE(left.Updating);
    EXPECT_EQ(left.WebsiteId, site.manifest.WebsiteId) << "the manifest's heading survived the addition";
    const qsizetype before = confirmed.size();
    for (const QString& path : std::as_const(files))
      if (left.OnServer(path)) confirmed.insert(path);
    // Of the files this run stored, the probe, the twin, at most 1 % of the run's bytes (a few
    // files here) and what the extra sessions' batches stored while a hold waited for an
    // addition wait for the next addition.
    const int batches = cut.sessions > 1 ? cut.sessions * claSftpUploadBatch::kFilesInFlight : 0;
    EXPECT_GE(confirmed.size() - before, cut.after - 10 - batches) << Protocol(broken);
    RestartServer();
  }
  connections = claFtpSocket::kDefaultConnections;
  AgeRemote();
  claRecordingWindow last = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
  ASSERT_TRUE(Publish(last)) << lastError.toStdString() << Protocol(last);
  EXPECT_EQ(resent(), QStringList());
  // What the broken runs confirmed is not written again; the rest and the manifests are.
  EXPECT_LE(WrittenSinceAged().size(), 300 - confirmed.size() + 20);
  ExpectRemoteIsTheBuild();
}

// A run keeps its updating manifest open for its additions: the first asks for the manifest's
// size by name and opens it, every later one writes its rows at the end the last one left, the
// size they grew it to asked right behind them. The manifest it is left with confirms every file.
TEST_F(SftpPublish, TheAdditionsAskForTheManifestsSizeByNameOnce) {
  const QString requests = mTemp.filePath(QStringLiteral("sftp-requests.log"));
  const QString sftpServer = QStandardPaths::findExecutable(QStringLiteral("sftp-server"), {QStringLiteral("/usr/lib/openssh")});
  ASSERT_FALSE(sftpServer.isEmpty()) << "OpenSSH's sftp-server is not installed";
  server.reset();
  server = std::make_unique<claSshd>(home, ssh, 0, QStringLiteral("%1 -e -l VERBOSE 2>>'%2'").arg(sftpServer, requests));
  site.Write(QStringLiteral("index.html"), "<html>home</html>");
  for (int i = 0; i < 20; ++i) site.Write(QStringLiteral("d/f%1.jpg").arg(i), QByteArray(3000 + i, char('a' + i)));
  site.Finish();
  // Over the run's own session alone, each file reaches the budget and is confirmed by itself.
  connections = 1;
  claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
  ASSERT_TRUE(Publish(window)) << lastError.toStdString() << Protocol(window);
  ExpectRemoteIsTheBuild();
  const qsizetype additions = window.protocol.filter(QStringLiteral("SFTP: appended ")).size();
  ASSERT_GE(additions, 10) << Protocol(window);
  ASSERT_TRUE(WaitFor([&] { return AllConnectionsEnded(); }, kEventTurn)) << server->Log.toStdString();
  const QString log = QString::fromUtf8(ReadAll(requests));
  const QString manifest = QStringLiteral("\"%1/%2\"").arg(remote, kManifest);
  EXPECT_EQ(log.count(QStringLiteral("stat name ") + manifest), 1) << log.toStdString();
  // Opened for the additions; the twin and the final manifest are written aside and renamed over it.
  EXPECT_EQ(log.count(QStringLiteral("open ") + manifest), 1) << log.toStdString();
  // And closed once, whichever request it goes with.
  EXPECT_EQ(log.count(QStringLiteral("close ") + manifest), 1) << log.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("open \"%1/%2\"").arg(remote, claServerFileNames::kManifestAside)), 2) << log.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("rename old \"%1/%2\" new %3").arg(remote, claServerFileNames::kManifestAside, manifest)), 2)
      << log.toStdString();
  claSolvantoInfoFile left;
  left.SetData(QString::fromUtf8(ReadAll(remote + u'/' + kManifest)));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(left.OnServer(QStringLiteral("d/f%1.jpg").arg(i))) << i;
}

// A batch whose sends fail from some moment on (the session's own end refuses every write after
// it) ends, whatever that moment: before the first request, between a file's writes, or once
// every answer is in and only the mode of a folder just made or of a file just closed is still
// to go, with nothing awaited that would show the failure. Only what the server confirmed whole
// counts as stored.
TEST_F(SftpPublish, ABatchEndsWhenASendFailsAtAnyMoment) {
  site.Write(QStringLiteral("a.html"), "<html>a</html>");
  const struct {
    const char* name;
    claSftpUploadBatch::File file;
  } rows[] = {
      {"a folder and its mode", {QString(), remote + QStringLiteral("/made"), 0644, 0700, true}},
      {"a file and its mode", {site.folder + QStringLiteral("/a.html"), remote + QStringLiteral("/a.html"), 0644, 0600, false}},
  };
  for (const auto& row : rows) {
    for (int endAt = 1; endAt <= 8; ++endAt) {
      SCOPED_TRACE(testing::Message() << row.name << ", the session ends at ask " << endAt);
      ssh_session session = ssh_new();
      ASSERT_NE(session, nullptr);
      const auto endSession = qScopeGuard([&] {
        ssh_disconnect(session);
        ssh_free(session);
      });
      const unsigned int port = server->Port;
      const long timeout = 20;
      ssh_options_set(session, SSH_OPTIONS_HOST, "127.0.0.1");
      ssh_options_set(session, SSH_OPTIONS_PORT, &port);
      ssh_options_set(session, SSH_OPTIONS_USER, "site");
      ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout);
      ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
      ASSERT_EQ(ssh_connect(session), SSH_OK) << ssh_get_error(session);
      ssh_key key = nullptr;
      ASSERT_EQ(ssh_pki_import_privkey_file(server->UserKey.toUtf8().constData(), nullptr, nullptr, nullptr, &key), SSH_OK);
      const int auth = ssh_userauth_publickey(session, nullptr, key);
      ssh_key_free(key);
      ASSERT_EQ(auth, SSH_AUTH_SUCCESS) << ssh_get_error(session);
      sftp_session sftp = sftp_new(session);
      ASSERT_NE(sftp, nullptr);
      const auto endSftp = qScopeGuard([&] { sftp_free(sftp); });
      ASSERT_EQ(sftp_init(sftp), SSH_OK);

      claSftpUploadBatch batch(sftp, 10000);
      // Asked on each round of the batch and before each open and write. A batch that asks on
      // and on with nothing to read and nothing it may send would never end by itself.
      int asked = 0;
      const auto stopped = [&] {
        if (++asked == endAt) ssh_channel_send_eof(sftp->channel);
        if (asked > 10000) throw std::runtime_error("the batch goes round without end");
        return false;
      };
      QList<claSftpUploadBatch::Result> told;
      bool connected = true;
      try {
        connected = batch.Run({row.file}, stopped, [&](qsizetype, const claSftpUploadBatch::Result& r) { told.append(r); });
      } catch (const std::runtime_error& looping) {
        ADD_FAILURE() << looping.what();
        continue;
      }
      ASSERT_EQ(told.size(), 1);
      if (connected) {
        EXPECT_EQ(told[0].How, claSftpUploadBatch::End::Stored) << told[0].Error.toStdString();
        EXPECT_TRUE(told[0].PermissionsError.isEmpty()) << told[0].PermissionsError.toStdString();
      } else if (told[0].How == claSftpUploadBatch::End::Stored) {
        // Whole, and only its mode could not be asked for: said so.
        EXPECT_FALSE(told[0].PermissionsError.isEmpty());
      } else {
        EXPECT_FALSE(batch.ConnectionError().isEmpty());
        EXPECT_EQ(told[0].How, claSftpUploadBatch::End::NotConfirmed) << told[0].Error.toStdString();
      }
    }
  }
}

// A batch keeps as many files open at once as the server says it keeps handles (OpenSSH tells
// it, from the files its process may open), less the session's own: a server that keeps many
// gets many more than a server that says nothing, and a narrow one is never asked past its
// limit (each open past it would be refused, and its file fail). Every file arrives whole.
TEST_F(SftpPublish, ABatchKeepsAsManyFilesOpenAsTheServerSaysItKeeps) {
  const QString sftpServer = QStandardPaths::findExecutable(QStringLiteral("sftp-server"), {QStringLiteral("/usr/lib/openssh")});
  ASSERT_FALSE(sftpServer.isEmpty()) << "OpenSSH's sftp-server is not installed";
  // sftp-server says it keeps the files its process may open, less 5 (its own).
  constexpr int kNarrowFiles = 24;
  constexpr int kNarrowHandles = kNarrowFiles - 5;
  const struct {
    const char* name;
    const char* before;  // run by the shell before the server
    const char* options;
    int fewestOpen;      // at the busiest moment of the batch
    int mostOpen;
  } rows[] = {
      {"a server that keeps many handles", "", "", claSftpUploadBatch::kFilesInFlight + 1,
       claSftpUploadBatch::kMostFilesInFlight},
      {"a server that keeps few", "ulimit -n 24;", "", 2, kNarrowHandles - claSftpUploadBatch::kHandlesKept},
      {"a server that refuses to tell", "", "-P limits", 2, claSftpUploadBatch::kFilesInFlight},
  };
  static_assert(kNarrowFiles == 24, "the row's ulimit");
  constexpr int kFiles = 300;
  QList<claSftpUploadBatch::File> files;
  for (int i = 0; i < kFiles; ++i) {
    const QString name = QStringLiteral("f%1.bin").arg(i);
    site.Write(name, QByteArray(100 + 37 * i, char('a' + i % 26)));
    files.append({site.folder + u'/' + name, remote + u'/' + name, 0644, 0, false});
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QDir(remote).removeRecursively();
    QDir().mkpath(remote);
    const QString requests = mTemp.filePath(QStringLiteral("requests-%1.log").arg(&row - rows));
    server.reset();
    server = std::make_unique<claSshd>(
        home, ssh, 0, QStringLiteral("%1 exec %2 %3 -e -l VERBOSE 2>>'%4'").arg(row.before, sftpServer, row.options, requests));
    ASSERT_NE(server->Port, 0);
    claSftpClient client;
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = server->Port;
    client.User = QStringLiteral("site");
    client.KnownHostsFile = knownHosts;
    client.TimeoutMs = 20000;
    ASSERT_EQ(client.Connect(), claSftpClient::HostKey::FirstSeen);
    ASSERT_TRUE(client.AcceptHostKey(false));
    ASSERT_EQ(client.LoginKey(server->UserKey), claSftpClient::KeyLogin::LoggedIn) << client.LastError().toStdString();
    QList<claSftpUploadBatch::Result> told(kFiles);
    ASSERT_TRUE(client.UploadBatch(files, [&](qsizetype i, const claSftpUploadBatch::Result& r) { told[i] = r; }))
        << client.LastError().toStdString();
    client.Disconnect();
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(told[i].How, claSftpUploadBatch::End::Stored) << i << ": " << told[i].Error.toStdString();
      EXPECT_EQ(ReadAll(files[i].Remote), ReadAll(files[i].Local)) << i;
    }
    ASSERT_TRUE(WaitFor([&] { return ReadAll(requests).contains("session closed"); }, kEventTurn)) << ReadAll(requests).toStdString();
    int open = 0;
    int most = 0;
    for (const QByteArray& line : ReadAll(requests).split('\n')) {
      if (line.startsWith("open \"")) most = std::max(most, ++open);
      else if (line.startsWith("close \"")) --open;
    }
    EXPECT_GE(most, row.fewestOpen);
    EXPECT_LE(most, row.mostOpen);
  }
}

// A folder's look and its listing go in flight together: every entry arrives with its kind, size
// and date, whatever the folder's length (past the reads sent ahead of the close, it is read
// again to its end), and a file or a missing folder is no folder.
TEST_F(SftpPublish, AFolderIsLookedAtAndListedWholeAtAnyLength) {
  const struct {
    const char* name;
    int files;
    bool folder;  // made
  } rows[] = {
      {"an empty folder", 0, true},
      {"a few files", 3, true},
      {"more than the reads sent ahead hold", 1500, true},
      {"a missing folder", 0, false},
  };
  claSftpClient client;
  client.Host = QStringLiteral("127.0.0.1");
  client.Port = server->Port;
  client.User = QStringLiteral("site");
  client.KnownHostsFile = knownHosts;
  ASSERT_EQ(client.Connect(), claSftpClient::HostKey::FirstSeen);
  ASSERT_TRUE(client.AcceptHostKey(false));
  ASSERT_EQ(client.LoginKey(server->UserKey), claSftpClient::KeyLogin::LoggedIn) << client.LastError().toStdString();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString folder = remote + QStringLiteral("/") + QString::fromLatin1(row.name).replace(u' ', u'_');
    QMap<QString, std::pair<bool, qint64>> expected;
    if (row.folder) {
      QDir().mkpath(folder + QStringLiteral("/sub"));
      expected.insert(QStringLiteral("sub"), {true, -1});
      for (int i = 0; i < row.files; ++i) {
        const QString name = QStringLiteral("a file with a long name to fill the listing %1.html").arg(i);
        WriteAll(folder + u'/' + name, QByteArray(i % 97, 'x'));
        expected.insert(name, {false, i % 97});
      }
    }
    bool isFolder = true;
    QList<claSftpClient::Entry> entries;
    const bool listed = client.LookAndList(folder, &isFolder, &entries);
    EXPECT_EQ(isFolder, row.folder);
    EXPECT_EQ(listed, row.folder) << client.LastError().toStdString();
    ASSERT_TRUE(client.Connected());
    QMap<QString, std::pair<bool, qint64>> actual;
    for (const claSftpClient::Entry& entry : std::as_const(entries)) {
      actual.insert(entry.Name, {entry.Folder, entry.Folder ? -1 : entry.Size});
      if (!entry.Folder)
        EXPECT_EQ(entry.Modified, QFileInfo(folder + u'/' + entry.Name).lastModified().toUTC().addMSecs(
                                      -QFileInfo(folder + u'/' + entry.Name).lastModified().time().msec()))
            << entry.Name.toStdString();
    }
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected);
    // The session goes on after it, as after any listing.
    EXPECT_TRUE(client.IsFolder(remote));
  }
  // A file is no folder either.
  WriteAll(remote + QStringLiteral("/plain.html"), "<html></html>");
  bool isFolder = true;
  QList<claSftpClient::Entry> entries;
  EXPECT_FALSE(client.LookAndList(remote + QStringLiteral("/plain.html"), &isFolder, &entries));
  EXPECT_FALSE(isFolder);
  EXPECT_TRUE(client.Connected());
}

// Over one session the walk's next folders and files go together, many in flight: every file
// the server lets in arrives with its bytes and is confirmed, and a file the server refuses (a
// folder it may not write into) fails only itself.
TEST_F(SftpPublish, OneSessionSendsTheWalkInBatchesAndARefusedFileFailsOnlyItself) {
  const QString requests = mTemp.filePath(QStringLiteral("sftp-requests.log"));
  const QString sftpServer = QStandardPaths::findExecutable(QStringLiteral("sftp-server"), {QStringLiteral("/usr/lib/openssh")});
  ASSERT_FALSE(sftpServer.isEmpty()) << "OpenSSH's sftp-server is not installed";
  server.reset();
  // A server that does not override file permissions, as a hosting account's does not.
  server = std::make_unique<claSshd>(
      home, ssh, 0,
      QStringLiteral("setpriv --bounding-set -dac_override,-dac_read_search,-fowner %1 -e -l VERBOSE 2>>'%2'")
          .arg(sftpServer, requests));
  MakeSite();
  QStringList files;
  for (int i = 0; i < 80; ++i) {
    files << QStringLiteral("d%1/f%2.jpg").arg(i % 4).arg(i);
    site.Write(files.last(), QByteArray(500 + 97 * i, char('a' + i % 26)));
  }
  site.Write(QStringLiteral("locked/refused.jpg"), "not let in");
  // A budget of several small files: they go several at a time between two additions.
  site.Write(QStringLiteral("media/large.bin"), QByteArray(3 * 1024 * 1024, 'L'));
  site.Finish();
  QDir().mkpath(remote + QStringLiteral("/locked"));
  QFile::setPermissions(remote + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  connections = 1;
  claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
  // Asked about the refused file, the owner lets the run go on.
  window.ftpErrorStop = false;
  EXPECT_FALSE(Publish(window)) << Protocol(window);
  QFile::setPermissions(remote + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(lastError.contains(QStringLiteral("locked/refused.jpg"))) << lastError.toStdString();
  const QStringList failed = window.protocol.filter(QStringLiteral("SFTP: The server refused"));
  ASSERT_EQ(failed.size(), 1) << Protocol(window);
  EXPECT_TRUE(failed.first().contains(QStringLiteral("locked/refused.jpg")));
  QMap<QString, QByteArray> expected = Tree(site.folder);
  expected.remove(QString(kUpdatingManifest));
  expected.remove(QString(kManifest));
  expected.remove(QStringLiteral("locked/refused.jpg"));
  QMap<QString, QByteArray> actual = Tree(remote);
  // The final manifest is withheld: the updating one stays, confirming what is there.
  claSolvantoInfoFile left;
  left.SetData(QString::fromUtf8(actual.take(QString(kManifest))));
  EXPECT_TRUE(left.Updating);
  EXPECT_EQ(actual.keys().join(u' ').toStdString(), expected.keys().join(u' ').toStdString()) << Protocol(window);
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString();
  for (const QString& path : files + QStringList{"index.html", "support/style.css", "media/large.bin", "media/logo.png"})
    EXPECT_TRUE(left.OnServer(path)) << path.toStdString();
  EXPECT_FALSE(left.OnServer(QStringLiteral("locked/refused.jpg")));
  // Several files were open at once: an open follows another before the first one's close.
  ASSERT_TRUE(WaitFor([&] { return AllConnectionsEnded(); }, kEventTurn)) << server->Log.toStdString();
  int opensInARow = 0;
  bool open = false;
  for (const QString& line : QString::fromUtf8(ReadAll(requests)).split(u'\n')) {
    if (line.contains(QStringLiteral("open \""))) {
      if (open) ++opensInARow;
      open = true;
    } else if (line.contains(QStringLiteral("close \""))) {
      open = false;
    }
  }
  EXPECT_GT(opensInARow, 10);
  // The probe goes together with the twin, and nothing goes after it before its check.
  const QStringList lines = QString::fromUtf8(ReadAll(requests)).split(u'\n');
  const auto first = [&](const QString& what) {
    for (qsizetype i = 0; i < lines.size(); ++i)
      if (lines[i].contains(what)) return i;
    return qsizetype(-1);
  };
  const QString probe = QStringLiteral("%1/%2\"").arg(remote, QString(claServerFileNames::kServerCheck));
  const qsizetype probeOpened = first(QStringLiteral("open \"") + probe);
  const qsizetype twinClosed = first(QStringLiteral("close \"%1/%2\"").arg(remote, kManifest));
  const qsizetype probeClosed = first(QStringLiteral("close \"") + probe);
  const qsizetype firstFolder = first(QStringLiteral("mkdir "));
  ASSERT_GE(probeOpened, 0);
  EXPECT_LT(probeOpened, twinClosed);
  EXPECT_LT(probeClosed, firstFolder);
}

// A remembered folder the server lacks is listed as the login folder's; made on the owner's
// word, it is entered, and the run publishes into it and nowhere else.
TEST_F(SftpPublish, AMissingFolderIsMadeOnRequestAndPublishedInto) {
  MakeSite();
  claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
  claPublishWindowServer client;
  Prepare(client, window, Login{true, {}, {}});
  // Stored without its leading "/": below the login folder, which SFTP names from the server's root.
  client.WorkingDirectoryPath = QStringLiteral("www/made");
  client.Connect();
  ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn)) << Protocol(window);
  const QString login = claFtpSocket::RemoteFolder(home);
  EXPECT_EQ(client.WorkingDirectoryPath, login) << "the login folder's listing";
  ASSERT_TRUE(client.CreateWorkingFolder(login + QStringLiteral("www/made")));
  ASSERT_TRUE(WaitFor([&] { return window.fileLists > 1 || window.finished; }, kEventTurn)) << Protocol(window);
  EXPECT_EQ(client.WorkingDirectoryPath, login + QStringLiteral("www/made/"));
  client.PublishWebsite();
  ASSERT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun)) << Protocol(window);
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString();
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/made/index.html")), QByteArray("<html>home</html>"));
  for (const QString& name : Tree(home).keys())
    EXPECT_TRUE(name.startsWith(QStringLiteral("www/"))) << name.toStdString() << " is outside the folder";
  EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/index.html")));
}

namespace {
// A loopback relay between the client and sshd that can hold the server's answers back while
// it goes on passing the client's bytes, counting those: what a client sends with no answer
// coming is what it keeps in flight, whatever the kernel's buffers.
class AnswerHoldingRelay {
 public:
  explicit AnswerHoldingRelay(quint16 target) {
    EXPECT_TRUE(mListener.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&mListener, &QTcpServer::newConnection, [this, target] {
      QTcpSocket* client = mListener.nextPendingConnection();
      auto* server = new QTcpSocket(client);
      server->connectToHost(QHostAddress::LocalHost, target);
      QObject::connect(client, &QTcpSocket::readyRead, server, [this, client, server] {
        const QByteArray bytes = client->readAll();
        if (Holding) SentWhileHeld += bytes.size();
        server->write(bytes);
      });
      QObject::connect(server, &QTcpSocket::readyRead, client, [this, client, server] {
        const QByteArray bytes = server->readAll();
        if (!Holding) client->write(bytes);
        // These answers are the last through once HoldAfter says so.
        if (HoldAfter && HoldAfter()) Holding = true;
      });
      QObject::connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
      QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    });
  }
  quint16 Port() const { return mListener.serverPort(); }
  std::function<bool()> HoldAfter;
  bool Holding = false;
  qint64 SentWhileHeld = 0;

 private:
  claOwnListener mListener;
};
}  // namespace

// A large file goes with many writes in flight: with the server's answers held back from the
// moment it has opened the file, the client sends more than the one request of a
// write-and-wait client (64 KB). The file arrives byte for byte, and a run cut while it is
// on its way costs that file and nothing confirmed before it: the next run sends it whole.
TEST_F(SftpPublish, ALargeFileGoesWithManyWritesInFlightAndACutCostsOnlyIt) {
  site.Write(QStringLiteral("index.html"), "<html>home</html>");
  QStringList before;
  for (int i = 0; i < 40; ++i) {
    before << QStringLiteral("a/f%1.jpg").arg(i);
    site.Write(before.last(), QByteArray(30000 + i, char('a' + i % 26)));
  }
  QByteArray big(20 * 1024 * 1024, Qt::Uninitialized);
  quint32 seed = 12345;
  for (char& c : big) c = char((seed = seed * 1103515245u + 12345u) >> 24);
  site.Write(QStringLiteral("m/big.bin"), big);
  site.Finish();
  const QString bigRemote = remote + QStringLiteral("/m/big.bin");

  AgeRemote();
  AnswerHoldingRelay relay(server->Port);
  viaPort = relay.Port();
  claRecordingWindow broken = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
  // The writes in flight of one session are what the relay counts: the run goes over one.
  connections = 1;
  bool cut = false;
  QTimer watch;
  // The server makes the file before it answers the open, and the client asks for the open
  // only after every earlier answer: the first answers to arrive once the file is there hold
  // the open's, and they go through.
  relay.HoldAfter = [&] { return QFileInfo::exists(bigRemote); };
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (relay.SentWhileHeld > 4 * 32 * 1024 && !cut) {
      cut = true;
      server->Signal(SIGKILL);
    }
  });
  broken.onStatus = [&](claFtpSocket::ConnectionStatus status, const QString& text, qint64 percent) {
    if (status == claFtpSocket::ConnectionStatus::Uploading && text == u"big.bin" && percent == 0) watch.start(0);
  };
  EXPECT_FALSE(Publish(broken));
  viaPort = 0;
  EXPECT_TRUE(cut) << relay.SentWhileHeld << " bytes sent while no answer came\n" << Protocol(broken);
  EXPECT_LT(QFileInfo(bigRemote).size(), big.size()) << "the run was cut in the middle of the file";

  claSolvantoInfoFile left;
  left.SetData(QString::fromUtf8(ReadAll(remote + u'/' + kManifest)));
  ASSERT_TRUE(left.Updating);
  EXPECT_FALSE(left.OnServer(QStringLiteral("m/big.bin")));
  QSet<QString> confirmed;
  for (const QString& path : std::as_const(before))
    if (left.OnServer(path)) confirmed.insert(path);
  // The last confirmations of small files may wait for the next addition (1 % of the run).
  EXPECT_GE(confirmed.size(), before.size() - 10) << Protocol(broken);

  RestartServer();
  AgeRemote();
  // The rest goes over every session, and none of them sends a file confirmed before.
  connections = claFtpSocket::kDefaultConnections;
  claRecordingWindow last = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
  ASSERT_TRUE(Publish(last)) << lastError.toStdString() << Protocol(last);
  const QStringList written = WrittenSinceAged();
  EXPECT_TRUE(written.contains(QStringLiteral("m/big.bin")));
  for (const QString& path : written) EXPECT_FALSE(confirmed.contains(path)) << path.toStdString();
  EXPECT_TRUE(ReadAll(bigRemote) == big);
  ExpectRemoteIsTheBuild();
}

TEST_F(SftpPublish, ASiteGoesOverFourSessionsAtOnceByteIdenticalAndAsksOnce) {
  MakeLargerSite();
  server->ReadLog();
  server->Log.clear();
  // Every session in before the upload: the run's own one would store a site this small alone
  // while the others still log in.
  lanesAtLogin = true;
  beforePublish = [&] {
    EXPECT_TRUE(WaitFor([&] { return Logins() >= 1 + claFtpSocket::kDefaultConnections; }, kServerStart, "every login"));
  };
  // Accepted for this connection only: the extra sessions take the key the user saw, unasked.
  claRecordingWindow w = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
  ASSERT_TRUE(Publish(w)) << Protocol(w) << lastError.toStdString();
  ExpectRemoteIsTheBuild();
  EXPECT_EQ(w.hostKeyQuestions, 1);
  EXPECT_EQ(Logins(), 1 + claFtpSocket::kDefaultConnections) << server->Log.toStdString();
  EXPECT_FALSE(w.protocol.join(u'\n').contains(QStringLiteral("refused one more session")));
  EXPECT_TRUE(WaitFor([&] { return AllConnectionsEnded(); }, kEventTurn, "sshd to see every session end"));
}

// An owner that publishes as soon as the folder is read (the quick re-publish, the command line):
// the run's extra sessions log in while its own one reads the folder, so that every session is in
// before the upload is even asked for, and none logs in again. A run that then does not publish
// (the user's No to the question that comes with the listing, a folder the server lacks) ends
// every session and sends nothing.
TEST_F(SftpPublish, ExtraSessionsLogInWhileTheFolderIsReadAndEndWhenNothingIsPublished) {
  enum class Then { Publish, Cancel, FolderMissing };
  const struct {
    const char* name;
    Then then;
  } rows[] = {{"published", Then::Publish}, {"cancelled", Then::Cancel}, {"the folder is not there", Then::FolderMissing}};
  MakeLargerSite();
  const int sessions = 1 + claFtpSocket::kDefaultConnections;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FreshServer();
    claRecordingWindow w = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
    {
      claPublishWindowServer client;
      Prepare(client, w, Login{true, {}, {}});
      client.OpenLanesAtLogin = true;
      if (row.then == Then::FolderMissing) client.WorkingDirectoryPath = QStringLiteral("/gone/");
      client.Connect();
      ASSERT_TRUE(WaitFor([&] { return w.fileLists > 0 || w.finished; }, kServerStart, "the folder's listing")) << Protocol(w);
      ASSERT_FALSE(w.finished) << Protocol(w);
      EXPECT_TRUE(WaitFor([&] { return Logins() >= sessions; }, kServerStart, "every session's login"))
          << "logins before the upload was asked for: " << Logins() << "\n" << server->Log.toStdString();
      // Each extra session is in on the client's side too, waiting for the run's folder.
      EXPECT_TRUE(WaitFor([&] { return w.protocol.filter(QStringLiteral("waits for the run's folder")).size() >= sessions - 1; },
                          kServerStart, "the sessions' logins told"))
          << Protocol(w);
      if (row.then == Then::Cancel) {
        client.Cancel();
        EXPECT_TRUE(WaitFor([&] { return client.Closed(); }, kServerStart, "the session's end")) << Protocol(w);
      } else {
        client.PublishWebsite();
        EXPECT_TRUE(WaitFor([&] { return w.finished; }, kServerStart, "the run's end")) << Protocol(w);
        EXPECT_EQ(w.finishedOk, row.then == Then::Publish) << Protocol(w);
      }
      EXPECT_TRUE(WaitFor([&] { return AllConnectionsEnded(); }, kServerStart, "sshd to see every session end"))
          << server->Log.toStdString();
    }
    EXPECT_EQ(Logins(), sessions) << server->Log.toStdString();
    if (row.then == Then::Publish) ExpectRemoteIsTheBuild();
    else EXPECT_TRUE(Tree(remote).isEmpty()) << "nothing is sent";
  }
}

// sshd takes no new connection while one that has not logged in is pending (MaxStartups 1:100:1
// with a connection held unauthenticated): the run's extra sessions are all refused, and the
// whole site goes over the first, said once.
TEST_F(SftpPublish, AServerThatAdmitsOneSessionGetsTheWholeSiteOverItAndSaysSoOnce) {
  server.reset();
  server = std::make_unique<claSshd>(home, ssh, 0, QStringLiteral("internal-sftp -l INFO"),
                                     QStringLiteral("MaxStartups 1:100:1\n"));
  ASSERT_NE(server->Port, 0);
  MakeLargerSite();
  // The server is known to be up from its own word, not from a connection that would count as one
  // not logged in until sshd saw it go.
  server->Log.clear();
  QTcpSocket held;
  beforePublish = [&] {
    held.connectToHost(QHostAddress::LocalHost, server->Port);
    // sshd greets it: it is accepted and counts among the logins to come.
    EXPECT_TRUE(WaitFor([&] { return held.bytesAvailable() > 0 || held.waitForReadyRead(10); }, kEventTurn, "sshd's greeting"));
  };
  claRecordingWindow w = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
  ASSERT_TRUE(Publish(w)) << Protocol(w) << lastError.toStdString();
  ExpectRemoteIsTheBuild();
  EXPECT_EQ(w.protocol.filter(QStringLiteral("refused one more session")).size(), 1) << Protocol(w);
  EXPECT_TRUE(server->ReadLog().contains(QStringLiteral("past MaxStartups"))) << server->Log.toStdString();
  EXPECT_EQ(Logins(), 1);
}

namespace {
// A loopback relay in front of sshd that notes when each connection comes, in ms from its start:
// the moments the client's sessions dial, whatever sshd then makes of them.
class ArrivalRelay {
 public:
  explicit ArrivalRelay(quint16 target) {
    mClock.start();
    EXPECT_TRUE(mListener.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&mListener, &QTcpServer::newConnection, [this, target] {
      while (QTcpSocket* client = mListener.nextPendingConnection()) {
        Arrivals.append(mClock.elapsed());
        auto* server = new QTcpSocket(client);
        server->connectToHost(QHostAddress::LocalHost, target);
        QObject::connect(client, &QTcpSocket::readyRead, server, [client, server] { server->write(client->readAll()); });
        QObject::connect(server, &QTcpSocket::readyRead, client, [client, server] { client->write(server->readAll()); });
        QObject::connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
      }
    });
  }
  quint16 Port() const { return mListener.serverPort(); }
  QList<qint64> Arrivals;

 private:
  QElapsedTimer mClock;
  claOwnListener mListener;
};
}  // namespace

// A run of the largest count opens its sessions at the run's pace of logins, the one FTP's
// connections keep: a burst, then one after another, never dozens within half a second (which
// sshd's MaxStartups and login guards take for an attack); the site arrives all the same.
TEST_F(SftpPublish, SessionsLogInAtTheRunsPaceHoweverManyItOpens) {
  server.reset();
  server = std::make_unique<claSshd>(home, ssh, 0, QStringLiteral("internal-sftp -l INFO"), QStringLiteral("MaxStartups 100:30:200\n"));
  ASSERT_NE(server->Port, 0);
  for (int n = 0; n < 40; ++n) site.Write(QStringLiteral("media/more%1.png").arg(n), QByteArray(3000 + n, char('a' + n % 26)));
  MakeLargerSite();
  ArrivalRelay relay(server->Port);
  viaPort = relay.Port();
  connections = claFtpSocket::kMaxConnections;
  // The sessions log in while the folder is read, every one before the upload begins.
  lanesAtLogin = true;
  beforePublish = [&] {
    EXPECT_TRUE(WaitFor([&] { return relay.Arrivals.size() > connections; }, kServerStart, "every session's connection"));
  };
  claRecordingWindow w = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
  ASSERT_TRUE(Publish(w)) << Protocol(w) << lastError.toStdString();
  ExpectRemoteIsTheBuild();
  QList<qint64> logins = relay.Arrivals;
  ASSERT_GE(logins.size(), 2 * claPublishRun::kLoginBurst) << "too few sessions to show their pace; " << Protocol(w);
  std::sort(logins.begin(), logins.end());
  // The burst, and what the pace lets through in half a second, with room for a busy machine
  // that runs two turns' timers at once.
  const qsizetype most = claPublishRun::kLoginBurst + 2 * (500 / claPublishRun::kLoginGapMs);
  for (qsizetype i = 0; i < logins.size(); ++i) {
    const qsizetype within = std::upper_bound(logins.cbegin() + i, logins.cend(), logins[i] + 499) - (logins.cbegin() + i);
    EXPECT_LE(within, most) << within << " sessions within half a second from the " << i + 1 << "th on";
    if (within > most) break;
  }
  viaPort = 0;
}

namespace {
// A loopback relay that takes the client's first connection to one port of sshd and every later
// one to another, whose Match block refuses them in its way; or, with no second port, cuts each
// later one right after sshd's greeting, in the middle of the key exchange. With `holdFirst`, what
// the server sends on the first connection waits from the second connection's arrival until that
// one has ended: the run cannot end over its first session before a later one was refused, however
// fast the first goes and however slowly the later one comes up.
class SecondSessionsElsewhere {
 public:
  SecondSessionsElsewhere(quint16 first, quint16 later, bool holdFirst) {
    EXPECT_TRUE(mListener.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&mListener, &QTcpServer::newConnection, [this, first, later, holdFirst] {
      while (QTcpSocket* client = mListener.nextPendingConnection()) {
        const int number = ++mConnections;
        const bool cut = number > 1 && later == 0;
        auto* server = new QTcpSocket(client);
        server->connectToHost(QHostAddress::LocalHost, number == 1 || cut ? first : later);
        if (number == 1) mFirstClient = client;
        if (number == 2 && holdFirst) {
          mHolding = true;
          QObject::connect(client, &QTcpSocket::disconnected, &mListener, [this] { Release(); });
        }
        QObject::connect(client, &QTcpSocket::readyRead, server, [client, server] { server->write(client->readAll()); });
        QObject::connect(server, &QTcpSocket::readyRead, client, [this, client, server, cut, number] {
          if (number == 1 && mHolding) {
            mHeld += server->readAll();
            return;
          }
          client->write(server->readAll());
          if (cut) {
            server->abort();
            client->disconnectFromHost();
          }
        });
        QObject::connect(server, &QTcpSocket::disconnected, client, [this, client, number] {
          if (number == 1) Release();
          client->disconnectFromHost();
        });
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
      }
    });
  }
  quint16 Port() const { return mListener.serverPort(); }

 private:
  void Release() {
    if (!std::exchange(mHolding, false)) return;
    if (mFirstClient) mFirstClient->write(std::exchange(mHeld, QByteArray()));
  }

  claOwnListener mListener;
  int mConnections = 0;
  bool mHolding = false;
  QByteArray mHeld;
  QPointer<QTcpSocket> mFirstClient;
};
}  // namespace

// Every way a server refuses one more session, past the first, means one session fewer: cut in
// the key exchange, refused at the login, its channel refused, its SFTP ended before it came up,
// dropped past sshd's MaxStartups (three not yet logged in, the largest count asked). The files go
// over the sessions there are, the site arrives whole, the run says so once, and the count the host
// took is kept for the next publish there.
TEST_F(SftpPublish, EveryWayAServerRefusesOneMoreSessionMeansOneFewer) {
  enum class Later { CutInTheKeyExchange, ToTheMatchBlock, ToTheSamePort };
  const struct {
    const char* name;
    Later later;
    const char* config;  // the Match block's lines for the later sessions, or the server's own
    int connections;
    int took;  // the count kept; 0: any below what was asked
  } rows[] = {
      {"cut in the key exchange", Later::CutInTheKeyExchange, "", claFtpSocket::kDefaultConnections, 1},
      {"refused at the login", Later::ToTheMatchBlock, "PubkeyAuthentication no\nPasswordAuthentication no\n",
       claFtpSocket::kDefaultConnections, 1},
      {"its channel refused", Later::ToTheMatchBlock, "MaxSessions 0\n", claFtpSocket::kDefaultConnections, 1},
      {"its SFTP ended before it came up", Later::ToTheMatchBlock, "ForceCommand /bin/false\n", claFtpSocket::kDefaultConnections, 1},
      {"dropped past MaxStartups", Later::ToTheSamePort, "MaxStartups 3:100:3\n", claFtpSocket::kMaxConnections, 0},
  };
  MakeLargerSite();
  for (int n = 0; n < 40; ++n) site.Write(QStringLiteral("media/more%1.png").arg(n), QByteArray(3000 + n, char('a' + n % 26)));
  site.Finish();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const quint16 second = row.later == Later::ToTheMatchBlock ? claPickedPort() : 0;
    const QString config = QString::fromLatin1(row.config);
    server.reset();
    server = std::make_unique<claSshd>(
        home, ssh, 0, QStringLiteral("internal-sftp -l INFO"),
        second ? QStringLiteral("ListenAddress 127.0.0.1:%1\nMatch LocalPort %1\n%2").arg(second).arg(config) : config);
    ASSERT_NE(server->Port, 0);
    if (second)
      ASSERT_TRUE(WaitFor([&] { return server->ReadLog().contains(QStringLiteral("Server listening on 127.0.0.1 port %1").arg(second)); },
                          kServerStart, "sshd on its second port"))
          << server->Log.toStdString();
    FreshServer();
    // Sessions past MaxStartups that do come up stay until the run's end: nothing is held there.
    SecondSessionsElsewhere relay(server->Port, row.later == Later::ToTheSamePort ? server->Port : second,
                                  row.later != Later::ToTheSamePort);
    viaPort = relay.Port();
    connections = row.connections;
    QStringList took;
    taken = &took;
    claRecordingWindow w = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
    EXPECT_TRUE(Publish(w)) << Protocol(w) << lastError.toStdString();
    ExpectRemoteIsTheBuild();
    EXPECT_EQ(w.protocol.filter(QStringLiteral("refused one more session")).size(), 1) << Protocol(w);
    const int kept = claPublishDialogRules::ConnectionsTaken(took, QStringLiteral("127.0.0.1"), viaPort, QStringLiteral("site"));
    if (row.took > 0) EXPECT_EQ(kept, row.took) << took.join(u' ').toStdString();
    else EXPECT_TRUE(kept >= 1 && kept <= row.connections) << kept;
    taken = nullptr;
    viaPort = 0;
    connections = claFtpSocket::kDefaultConnections;
  }
}

// A program that publishes over SFTP and returns from main, as a script's own program does, with
// nothing to call before it goes: the sessions let go at the run's end (extra ones still saying
// goodbye, or still logging in) end before the process's library clean-up. Fifty runs on one CPU,
// where a session's thread is the last to be given time; every one ends with its status.
TEST_F(SftpPublish, AProgramThatPublishesAndReturnsFromMainEndsWithItsStatus) {
  MakeSite();
  const QList<QByteArray> key = ReadAll(server->HostKey + QStringLiteral(".pub")).split(' ');
  WriteAll(knownHosts, "[127.0.0.1]:" + QByteArray::number(server->Port) + ' ' + key.value(0) + ' ' + key.value(1) + '\n');
  const QString taskset = RequireProgram(QStringLiteral("taskset"));
  constexpr int kRuns = 50;
  // With the password given as well (a user who saved one), the key the server takes is all
  // that goes: no password follows an accepted key, and no session of the run's end is left in
  // a call the exit would have to wait out (the program says so when one is).
  struct Case {
    const char* name;
    QStringList extra;
  };
  const Case cases[] = {{"the keys", {}}, {"the keys and the password", {claSshd::Password()}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList ends;
    for (int run = 0; run < kRuns; ++run) {
      FreshServer();
      QProcess program;
      program.setProcessChannelMode(QProcess::MergedChannels);
      program.start(taskset, QStringList{QStringLiteral("-c"), QStringLiteral("0"), QStringLiteral(SOLVANTO_SFTP_EXIT_HELPER),
                                         QString::number(server->Port), ssh + QStringLiteral("/keys"), knownHosts, site.folder,
                                         QStringLiteral("/www/"), QString::number(claFtpSocket::kDefaultConnections)} +
                                 c.extra);
      ASSERT_TRUE(program.waitForStarted(claScaled(kServerStart)));
      // On the event loop, which reads what sshd logs meanwhile: a full pipe would stop it.
      if (!WaitFor([&] { return program.state() == QProcess::NotRunning; }, kProgramExit, "the program's end")) {
        program.kill();
        program.waitForFinished();
        ends.append(QStringLiteral("run %1 did not end: %2").arg(run).arg(QString::fromLocal8Bit(program.readAll())));
        continue;
      }
      const QString said = QString::fromLocal8Bit(program.readAll()).trimmed();
      if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0 || said != u"published")
        ends.append(QStringLiteral("run %1: %2 %3, said %4")
                        .arg(run)
                        .arg(program.exitStatus() == QProcess::NormalExit ? QStringLiteral("status") : QStringLiteral("crashed, signal"))
                        .arg(program.exitCode())
                        .arg(said.right(300)));
    }
    EXPECT_TRUE(ends.isEmpty()) << ends.size() << " of " << kRuns << " runs did not end as published:\n"
                                << ends.join(u'\n').toStdString() << "\n" << server->ReadLog().right(2000).toStdString();
    ExpectRemoteIsTheBuild();
  }
}

// Large files over a link of 30 ms round trip go over every session the run has, its own one
// among them, whether they lie in one folder or several and whether the extra sessions logged in
// while the folder was read or log in as the upload begins: none of them sits out the run behind
// another that took every file. What each session stored is read from the run's protocol.
TEST_F(SftpPublish, LargeFilesThroughASlowLinkGoOverEverySession) {
  const struct {
    const char* name;
    int folders;
    bool lanesAhead;
  } rows[] = {{"one folder, the sessions in ahead", 1, true}, {"four folders, the sessions in as the upload begins", 4, false}};
  const QString python = RequireProgram(QStringLiteral("python3"));
  const QString portFile = mTemp.filePath(QStringLiteral("relay.port"));
  claTestProcess relay;
  relay.Start(python, {QStringLiteral(SOLVANTO_PUBLISH_TESTS "/delay_proxy.py"), QString::number(server->Port), portFile,
                       QStringLiteral("--delay-ms"), QStringLiteral("15")});
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(portFile); }, kServerStart, "the relay's port file")) << relay.Output().toStdString();
  viaPort = quint16(ReadAll(portFile).toInt());
  constexpr int kFiles = 20;
  constexpr qsizetype kFileBytes = 5 * 1024 * 1024;
  // Five sessions in all: each one's share is four of the files.
  connections = 4;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QDir(site.folder).removeRecursively();
    QDir().mkpath(site.folder);
    for (int i = 0; i < kFiles; ++i) {
      QByteArray bytes(kFileBytes, char('a' + i));
      for (qsizetype k = 0; k < bytes.size(); k += 4093) bytes[k] = char(k * 7 + i);
      site.Write(QStringLiteral("large%1/file%2.bin").arg(i % row.folders).arg(i, 2, 10, QChar(u'0')), bytes);
    }
    FreshServer();
    lanesAtLogin = row.lanesAhead;
    claRecordingWindow w = Accepting(claFtpSocket::CertificateAnswer::AcceptOnce);
    ASSERT_TRUE(Publish(w)) << Protocol(w) << lastError.toStdString();
    ExpectRemoteIsTheBuild();
    // "SFTP: stored ..." of the run's own session, "[n] SFTP: stored ..." of the extra one n.
    QMap<QString, int> bySession;
    for (const QString& line : std::as_const(w.protocol)) {
      const qsizetype at = line.indexOf(QStringLiteral("SFTP: stored "));
      if (at < 0 || !line.endsWith(QStringLiteral(".bin"))) continue;
      ++bySession[at == 0 ? QStringLiteral("own") : line.left(at).trimmed()];
    }
    int stored = 0;
    for (const int files : std::as_const(bySession)) stored += files;
    EXPECT_EQ(stored, kFiles) << Protocol(w);
    EXPECT_EQ(bySession.size(), 1 + connections)
        << "files by session: " << QStringList(bySession.keys()).join(u' ').toStdString() << "\n"
        << Protocol(w);
  }
  viaPort = 0;
}



// A session cut while it logs in ends its login at once, whatever it does at that moment: a cut
// that comes while the client is outside libssh's wait (here between the key's offer, which the
// server took, and its signed login, as when the client reads or signs the key) must leave
// libssh something to read the end on, or its login sits out the whole reply time-out; a cut
// while it waits for the server's answer (held back by a relay) ends that wait.
TEST_F(SftpPublish, ASessionCutWhileItLogsInEndsItsLoginAtOnce) {
  WriteAll(knownHosts, QByteArray());
  const QString phrase = QStringLiteral("open sesame");
  const QString keys = mTemp.filePath(QStringLiteral("locked-keys"));
  QDir().mkpath(keys);
  MakeSshKey(keys + QStringLiteral("/id_ed25519"), phrase);
  WriteAll(ssh + QStringLiteral("/authorized_keys"), ReadAll(keys + QStringLiteral("/id_ed25519.pub")));
  constexpr int kTimeoutMs = 20000;
  enum class Cut { None, BeforeTheLogin, WhileTheAnswerIsHeld };
  const struct {
    const char* name;
    Cut cut;
  } rows[] = {{"not cut", Cut::None},
              {"cut between the offer and the signed login", Cut::BeforeTheLogin},
              {"cut while the server's answer is held back", Cut::WhileTheAnswerIsHeld}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    AnswerHoldingRelay relay(server->Port);
    claSftpClient client;
    Aim(client, relay.Port(), keys);
    client.TimeoutMs = kTimeoutMs;
    // The client's calls block; the relay needs this thread's event loop meanwhile.
    std::atomic<bool> over = false;
    claSftpClient::KeyLogin login = claSftpClient::KeyLogin::Refused;
    const auto inTheBackground = [&](const std::function<void()>& work) {
      over = false;
      std::thread worker([&] {
        work();
        over = true;
      });
      const bool ended = WaitFor([&] { return bool(over); }, kEventTurn, "the client's call");
      if (!ended) client.Abort();
      worker.join();
      return ended;
    };
    ASSERT_TRUE(inTheBackground([&] {
      if (client.Connect() != claSftpClient::HostKey::FirstSeen || !client.AcceptHostKey(false)) return;
      // The server took the key's public half: the client waits for the passphrase to sign with it.
      login = client.LoginKey();
    }));
    ASSERT_EQ(login, claSftpClient::KeyLogin::Locked) << client.LastError().toStdString();
    if (row.cut == Cut::BeforeTheLogin) client.Abort();
    if (row.cut == Cut::WhileTheAnswerIsHeld) relay.Holding = true;
    QElapsedTimer clock;
    over = false;
    std::thread worker([&] {
      login = client.Unlock(phrase);
      over = true;
    });
    if (row.cut == Cut::WhileTheAnswerIsHeld) {
      EXPECT_TRUE(WaitFor([&] { return relay.SentWhileHeld > 0 || over; }, kEventTurn, "the signed login to go out"));
      // The login's request is on its way to the server, whose answer is held: the client waits.
      client.Abort();
    }
    clock.start();
    const bool ended = WaitFor([&] { return bool(over); }, kEventTurn, "the login's end");
    const qint64 tookMs = clock.elapsed();
    if (!ended) client.Abort();
    worker.join();
    if (row.cut == Cut::None) {
      EXPECT_EQ(login, claSftpClient::KeyLogin::LoggedIn) << client.LastError().toStdString();
      continue;
    }
    EXPECT_EQ(login, claSftpClient::KeyLogin::Broken);
    EXPECT_FALSE(client.Connected());
    // The fault is the whole time-out; a machine four times slower signs within a fraction of it.
    EXPECT_LT(tookMs, kTimeoutMs / 4) << "the cut login waited " << tookMs << " ms";
  }
}

// A server that stops answering, or whose sessions die, as the server check file's upload
// begins: the file may be on the server whole or in part, whatever the run learnt of its store,
// and the run's end says so (the window names the file and that the next connection removes it).
TEST_F(SftpPublish, TheCheckFileCutOnItsWayIsNamedAsMaybeLeft) {
  const struct {
    const char* name;
    int signal;
  } rows[] = {
      {"the server frozen", SIGSTOP},
      {"the sessions killed", SIGKILL},
  };
  MakeSite();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (&row != rows) RestartServer();
    FreshServer();
    claRecordingWindow window = Accepting(claFtpSocket::CertificateAnswer::AcceptAlways);
    claPublishWindowServer client;
    Prepare(client, window, Login{true, {}, {}});
    client.Connections = 1;
    client.SetReplyTimeout(1000);
    bool cut = false;
    window.onStatus = [&](claFtpSocket::ConnectionStatus status, const QString& text, qint64) {
      if (status == claFtpSocket::ConnectionStatus::Uploading && !cut &&
          text.startsWith(QString(claServerFileNames::kServerCheckStem))) {
        server->Signal(row.signal);
        cut = true;
      }
    };
    client.Connect();
    ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn)) << Protocol(window);
    ASSERT_FALSE(window.finished) << client.LastError().toStdString();
    client.PublishWebsite();
    EXPECT_TRUE(WaitFor([&] { return window.finished; }, 20 * client.ReplyTimeout())) << Protocol(window);
    if (row.signal == SIGSTOP) server->Signal(SIGCONT);
    ASSERT_TRUE(cut) << "the check file's upload never began; " << Protocol(window);
    EXPECT_FALSE(window.finishedOk);
    EXPECT_TRUE(client.ProbeOnServer()) << Protocol(window);
    EXPECT_TRUE(claPublishEvents::ProbeMayBeLeft(client)) << "the end does not name the check file; " << Protocol(window);
  }
}

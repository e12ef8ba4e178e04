// A publish to vsftpd over FTPS that requires every data connection to resume the control
// connection's TLS session (TLS 1.3 tickets are good for one resumption each).
#include <QRandomGenerator>
#include <QTcpServer>

#include "claPublishDialogRules.h"
#include "claPublishTestSupport.h"
#include "claServerFileNames.h"

using claServerFileNames::kManifest;
using claServerFileNames::kUpdatingManifest;

namespace {
// The client logged in to the test's vsftpd as its guest, with the site's manifest and folder
// and a probe in `temp`, once the server's folder listing has come (or the run has ended).
::testing::AssertionResult ConnectAsGuest(claPublishWindowServer& client, claRecordingWindow& window,
                                          const claVsftpd& server, claTestSite& site, const QString& temp, bool tls) {
  window.certificateAnswer = claFtpSocket::CertificateAnswer::AcceptOnce;
  PrepareClient(client, window, server.Port, QStringLiteral("anonymous"), QStringLiteral("guest-secret"), tls);
  client.SolvantoInfoFile = &site.manifest;
  claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder,
                                         claPublishUploadList::CreateSolvantoServerCheck(client, temp));
  client.Connect();
  if (WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << window.protocol.join('\n').right(3000).toStdString();
}
}  // namespace

// One row a connection count: over one connection many data connections resume one login's
// session; over several each connection's data connections resume its own; and a server that
// takes two sessions per address ("max_per_ip") refuses the rest, which the run says once and
// goes on over what it has. (One session per address would race with the start-up check's own
// connection, which vsftpd counts until that session's process has gone.)
TEST(Vsftpd, AnFtpsPublishResumesTheSessionOnEveryDataConnection) {
  const struct Row {
    const char* name;
    int connections;
    QByteArray config;
    int fewestLogins;  // of the first run
    int mostLogins;
  } rows[] = {
      {"one connection", 1, {}, 1, 1},
      // The lanes, and the run's own connection's second one for the manifest's additions.
      {"several connections", claFtpSocket::kDefaultConnections, {}, 1 + claFtpSocket::kDefaultConnections,
       2 + claFtpSocket::kDefaultConnections},
      {"two sessions per address", claFtpSocket::kDefaultConnections, "max_per_ip=2\n", 1, 2},
      // FTP's default count (0: the protocol's), against a host that takes five.
      {"five sessions per address at FTP's default count", 0, "max_per_ip=5\n", 2, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir temp;
    const QString remote = temp.filePath(QStringLiteral("remote"));
    QDir().mkpath(remote);
    claTestSite site;
    site.folder = temp.filePath(QStringLiteral("build"));
    for (int i = 0; i < 8; ++i) site.Write(QStringLiteral("page%1.html").arg(i), QByteArray(3000 * (i + 1), char('a' + i)));
    site.Write(QStringLiteral("media/photo.jpg"), QByteArray(300000, 'j'));
    site.Finish();
    claVsftpd server(remote, temp.path(), 0, row.config);

    const auto publish = [&](claRecordingWindow& window) {
      claPublishWindowServer client;
      PrepareClient(client, window, server.Port, QStringLiteral("anonymous"), QStringLiteral("guest-secret"), true);
      client.Connections = row.connections;
      client.SolvantoInfoFile = &site.manifest;
      const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, temp.path());
      claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
      client.Connect();
      EXPECT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn))
          << window.protocol.join('\n').right(3000).toStdString();
      if (window.finished) return QString(client.LastError());
      if (client.RemoteSolvantoInfoFile)
        claPublishUploadList::SyncWebsite(site.manifest, *client.RemoteSolvantoInfoFile, QStringLiteral("media"), false,
                                          false, site.version);
      client.PublishWebsite();
      EXPECT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun)) << window.protocol.join('\n').right(3000).toStdString();
      return QString(client.LastError());
    };

    claRecordingWindow first;
    first.certificateAnswer = claFtpSocket::CertificateAnswer::AcceptOnce;
    const QString error = publish(first);
    ASSERT_TRUE(first.finishedOk) << error.toStdString() << "\n" << server.Protocol().right(3000).toStdString() << "\n"
                                  << first.protocol.join('\n').right(3000).toStdString();
    QMap<QString, QByteArray> expected = Tree(site.folder);
    expected.remove(QString(kUpdatingManifest));
    EXPECT_EQ(Tree(remote), expected);
    const QString log = server.Protocol();
    if (row.connections == 1) EXPECT_GE(log.count(QStringLiteral("OK UPLOAD")), 6) << "more than six data connections on one login";
    EXPECT_GE(log.count(QStringLiteral("OK LOGIN")), row.fewestLogins);
    EXPECT_LE(log.count(QStringLiteral("OK LOGIN")), row.mostLogins);
    EXPECT_EQ(first.protocol.filter(QStringLiteral("the upload goes over fewer")).size(), row.config.isEmpty() ? 0 : 1)
        << first.protocol.join('\n').right(3000).toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("reuse"))) << "no data connection was refused for a fresh session";
    EXPECT_TRUE(log.contains(QStringLiteral("NLST"))) << "vsftpd has no MLSD: the listing falls back";
    EXPECT_FALSE(log.contains(QStringLiteral("guest-secret")));
    EXPECT_FALSE(first.protocol.join('\n').contains(QStringLiteral("guest-secret")));
    // Each file went up once: none was sent again over another connection.
    QStringList stored = server.Stored();
    stored.removeIf([](const QString& path) {
      return path.endsWith(u'/' + kManifest) || path.endsWith(u'/' + claServerFileNames::kManifestAside);
    });
    EXPECT_EQ(QSet<QString>(stored.cbegin(), stored.cend()).size(), stored.size()) << stored.join(u',').toStdString();
    EXPECT_EQ(stored.size(), 8 + 1 + 1) << "the pages, the photo and the probe";

    // Unchanged: only the manifests and the probe go again.
    claRecordingWindow second;
    second.certificateAnswer = claFtpSocket::CertificateAnswer::AcceptOnce;
    const qsizetype before = server.Protocol().count(QStringLiteral("OK UPLOAD"));
    ASSERT_TRUE(publish(second).isEmpty() || second.finishedOk);
    EXPECT_TRUE(second.finishedOk);
    EXPECT_EQ(server.Protocol().count(QStringLiteral("OK UPLOAD")) - before, 3);
    EXPECT_EQ(Tree(remote), expected);
  }
}

// The lanes send each file's size check together with the PASV of their next file; vsftpd, plain
// and over TLS (each data connection resuming the session), takes that form and the server's tree
// is the build's, every file sent once.
TEST(Vsftpd, ASizeCheckSentWithTheNextPassiveLeavesTheBuildOnTheServer) {
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    QTemporaryDir temp;
    const QString remote = temp.filePath(QStringLiteral("remote"));
    QDir().mkpath(remote);
    claTestSite site;
    site.folder = temp.filePath(QStringLiteral("build"));
    // Most bytes in one file: the confirmations' budget leaves the lanes unheld between the others.
    site.Write(QStringLiteral("media/big.bin"), QByteArray(500000, 'b'));
    for (int i = 0; i < 32; ++i) site.Write(QStringLiteral("media/p%1.jpg").arg(i), QByteArray(30 + 7 * i, char('a' + i % 26)));
    site.Write(QStringLiteral("index.html"), "<html>home</html>");
    site.Finish();
    claVsftpd server(remote, temp.path(), 0,
                     tls ? QByteArray() : QByteArray("ssl_enable=NO\nforce_anon_data_ssl=NO\nforce_anon_logins_ssl=NO\n"));
    claRecordingWindow window;
    claPublishWindowServer client;
    ASSERT_TRUE(ConnectAsGuest(client, window, server, site, temp.path(), tls));
    client.PublishWebsite();
    ASSERT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun)) << window.protocol.join('\n').right(3000).toStdString();
    ASSERT_TRUE(window.finishedOk) << client.LastError().toStdString() << "\n" << server.Protocol().right(3000).toStdString();
    QMap<QString, QByteArray> expected = Tree(site.folder);
    expected.remove(QStringLiteral("solvanto_info_updating.txt"));
    EXPECT_EQ(Tree(remote), expected);
    QStringList stored = server.Stored();
    stored.removeIf([](const QString& path) {
      return path.endsWith(u'/' + claServerFileNames::kManifest) || path.endsWith(u'/' + claServerFileNames::kManifestAside);
    });
    EXPECT_EQ(QSet<QString>(stored.cbegin(), stored.cend()).size(), stored.size()) << stored.join(u',').toStdString();
    // The form was used: a lane's SIZE followed by its PASV with no reply between.
    QHash<QString, QString> lastOfLane;
    int ahead = 0;
    for (const QString& line : std::as_const(window.protocol)) {
      QString lane;
      const QString bare = UnmarkedLine(line, &lane);
      if (lane.isEmpty() || (!bare.startsWith(QStringLiteral("-> ")) && !bare.startsWith(QStringLiteral("<- ")))) continue;
      if (bare == u"-> PASV" && lastOfLane.value(lane).startsWith(QStringLiteral("-> SIZE "))) ++ahead;
      lastOfLane[lane] = bare;
    }
    // How often depends on the machine: a lane whose size reply is read before its next file is
    // handed out sends the PASV after it. A quiet machine sends ten and more of 33; under load six
    // were seen; a lane that never sends the form sends none.
    EXPECT_GE(ahead, 1) << window.protocol.join('\n').right(3000).toStdString();
  }
}

// An account whose root holds one folder: vsftpd's one-line name listing shows it whole, and the
// site goes into it. The line end after the only name once cost every name its first letter.
TEST(Vsftpd, ARootWithOneFolderListsItWholeAndPublishesIntoIt) {
  QTemporaryDir temp;
  const QString remote = temp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/upload"));
  claTestSite site;
  site.folder = temp.filePath(QStringLiteral("build"));
  site.Write(QStringLiteral("index.html"), "<html>home</html>");
  site.Write(QStringLiteral("support/saved/.htaccess"), "Options -Indexes\n");
  site.Finish();
  claVsftpd server(remote, temp.path());
  claRecordingWindow window;
  claPublishWindowServer client;
  ASSERT_TRUE(ConnectAsGuest(client, window, server, site, temp.path(), true));
  ASSERT_EQ(window.fileLists, 1) << client.LastError().toStdString();
  const QList<claPublishDialogRules::FolderRow> rows =
      claPublishDialogRules::ParseFolderListing(QString(), window.lastNames, QString(), nullptr, {});
  ASSERT_EQ(rows.size(), 1) << window.lastNames.toStdString();
  EXPECT_EQ(rows[0].Name, QStringLiteral("upload"));
  client.WorkingDirectoryChange(rows[0].Name);
  ASSERT_TRUE(WaitFor([&] { return window.fileLists == 2 || window.finished; }, kEventTurn));
  EXPECT_EQ(client.WorkingDirectoryPath, QStringLiteral("/upload/"));
  client.PublishWebsite();
  ASSERT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun)) << window.protocol.join('\n').right(3000).toStdString();
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString();
  QMap<QString, QByteArray> expected = Tree(site.folder);
  expected.remove(QString(kUpdatingManifest));
  EXPECT_EQ(Tree(remote + QStringLiteral("/upload")), expected);
}

// A vsftpd that ends every session quiet for a second ("idle_session_timeout") while large files
// go up slowly over FTPS on four connections: the connections that wait (the run's own among
// them) are closed and made again as the run needs them, none that stores is cut, and the whole
// site arrives.
TEST(Vsftpd, AServerEndingQuietSessionsGetsTheWholeSiteOverFtps) {
  QTemporaryDir temp;
  const QString remote = temp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote);
  claTestSite site;
  site.folder = temp.filePath(QStringLiteral("build"));
  for (int i = 0; i < 10; ++i) site.Write(QStringLiteral("media/s%1.jpg").arg(i), QByteArray(2000 + 100 * i, 's'));
  // Seconds each at the server's rate, while the other connections have nothing of their tier.
  site.Write(QStringLiteral("media/large1.bin"), QByteArray(2000000, 'x'));
  site.Write(QStringLiteral("media/large2.bin"), QByteArray(1500000, 'y'));
  site.Write(QStringLiteral("index.html"), "<html>home</html>");
  site.Write(QStringLiteral("about.html"), "<html>about</html>");
  site.Finish();
  claVsftpd server(remote, temp.path(), 400000, "idle_session_timeout=1\n");
  claRecordingWindow window;
  claPublishWindowServer client;
  ASSERT_TRUE(ConnectAsGuest(client, window, server, site, temp.path(), true));
  client.PublishWebsite();
  ASSERT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun, "the run's end"))
      << window.protocol.join('\n').right(3000).toStdString();
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString() << "\n" << window.protocol.join('\n').right(4000).toStdString();
  EXPECT_TRUE(client.FailedEntries().isEmpty()) << client.FailedEntries().join(u' ').toStdString();
  EXPECT_FALSE(window.protocol.filter(QStringLiteral("the connection is made again")).isEmpty())
      << "no quiet session was ended; " << window.protocol.join('\n').right(3000).toStdString();
  QMap<QString, QByteArray> expected = Tree(site.folder);
  expected.remove(QString(kUpdatingManifest));
  const QMap<QString, QByteArray> actual = Tree(remote);
  EXPECT_EQ(actual.keys(), expected.keys());
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    if (it.key() != QString(kManifest)) EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString();
}

// A port that another server took between its pick and the start (here a listener of this test
// that never greets): the start goes on to another port, where the greeting is this test's own
// server's.
TEST(Vsftpd, AStartOnATakenPortEndsWithOurServerGreeting) {
  QTemporaryDir temp;
  const QString remote = temp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote);
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  claVsftpd server(remote, temp.path(), 0, {}, holder.serverPort());
  ASSERT_NE(server.Port, 0);
  EXPECT_NE(server.Port, holder.serverPort());
  QTcpSocket greeting;
  greeting.connectToHost(QHostAddress::LocalHost, server.Port);
  ASSERT_TRUE(greeting.waitForConnected(5000));
  ASSERT_TRUE(WaitFor([&] { return greeting.canReadLine(); }, kServerStart, "the server's greeting"));
  EXPECT_TRUE(greeting.readLine().startsWith("220 solvanto test server "));
}

namespace {
// The first of `count` ports in a row of 127.0.0.1 that were free a moment ago, below the
// ephemeral range the system hands out to outgoing connections; 0 when none was found.
quint16 FreePortsInARow(int count) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    const quint16 first = quint16(20000 + QRandomGenerator::global()->bounded(10000));
    bool free = true;
    for (int i = 0; i < count && free; ++i) {
      QTcpServer probe;
      free = probe.listen(QHostAddress::LocalHost, quint16(first + i));
    }
    if (free) return first;
  }
  return 0;
}
}  // namespace

// A vsftpd whose passive range holds a few ports answers a PASV it has no port for with
// "500 OOPS: vsf_sysutil_bind" and closes the session: each such answer costs the run one
// connection and its file goes over another one. At the default count and at the largest, with
// 2, 4, 9 and 12 passive ports, the run ends well and the server holds the build; the count it
// keeps for the account is never below the two a two-port host takes at once (the run's own
// connection and one lane, whose transfer, not connection, was refused).
TEST(Vsftpd, ANarrowPassiveRangeLowersTheCountAndTheSiteArrives) {
  for (const int ports : {2, 4, 9, 12})
    for (const int connections : {claFtpSocket::kDefaultConnections, claFtpSocket::kMaxConnections}) {
      SCOPED_TRACE(QStringLiteral("%1 passive ports, %2 connections").arg(ports).arg(connections).toStdString());
      QTemporaryDir temp;
      const QString remote = temp.filePath(QStringLiteral("remote"));
      QDir().mkpath(remote);
      claTestSite site;
      site.folder = temp.filePath(QStringLiteral("build"));
      for (int i = 0; i < 160; ++i)
        site.Write(QStringLiteral("media/pic%1.png").arg(i), QByteArray(200 + 37 * i, char('a' + i % 26)));
      for (int i = 0; i < 12; ++i) site.Write(QStringLiteral("page%1.html").arg(i), QByteArray(900 + i, 'h'));
      site.Write(QStringLiteral("index.html"), "<html>home</html>");
      site.Finish();
      const quint16 first = FreePortsInARow(ports);
      ASSERT_NE(first, 0);
      claVsftpd server(remote, temp.path(), 0,
                       QStringLiteral("ssl_enable=NO\npasv_min_port=%1\npasv_max_port=%2\n").arg(first).arg(first + ports - 1).toUtf8());
      claRecordingWindow window;
      const claPrintOnFailure met([&] { return RunTimeline(window, {}, server.Log); });
      claPublishWindowServer client;
      PrepareClient(client, window, server.Port, QStringLiteral("anonymous"), QStringLiteral("guest-secret"), false);
      client.Connections = connections;
      QStringList taken;
      client.TakenConnections = &taken;
      client.SolvantoInfoFile = &site.manifest;
      claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder,
                                             claPublishUploadList::CreateSolvantoServerCheck(client, temp.path()));
      client.Connect();
      ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn));
      ASSERT_FALSE(window.finished) << client.LastError().toStdString();
      client.PublishWebsite();
      ASSERT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun, "the run's end"))
          << window.protocol.join('\n').right(3000).toStdString();
      EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString() << "\n"
                                     << window.protocol.join('\n').right(4000).toStdString();
      EXPECT_TRUE(client.FailedEntries().isEmpty()) << client.FailedEntries().join(u' ').toStdString();
      const int kept = claPublishDialogRules::ConnectionsTaken(taken, client.Address, client.Port, client.User);
      if (ports == 2) EXPECT_GE(kept, 2) << taken.join(u' ').toStdString();
      else if (kept != 0) EXPECT_GE(kept, 2) << taken.join(u' ').toStdString();
      QMap<QString, QByteArray> expected = Tree(site.folder);
      expected.remove(QString(kUpdatingManifest));
      const QMap<QString, QByteArray> actual = Tree(remote);
      EXPECT_EQ(actual.keys(), expected.keys());
      for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString() << " differs";
    }
}

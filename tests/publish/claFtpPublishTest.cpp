// The FTP client against a real FTP/FTPS server (pyftpdlib): what a publish leaves on the server's
// tree and in its command log, for a first publish, an unchanged one, a changed page, a deleted
// file and a hostile remote manifest.
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <random>
#include <ctime>
#include <utime.h>

#include "claPublishDialogRules.h"
#include "claPublishEvents.h"
#include "claPublishTestSupport.h"
#include "claServerFileNames.h"

using claServerFileNames::kManifest;
using claServerFileNames::kManifestAside;
using claServerFileNames::kServerCheck;
using claServerFileNames::kUpdatingManifest;

// The steps by which the lanes double from FTP's first count to its default.
constexpr qsizetype kDoublings = [] {
  qsizetype steps = 0;
  for (int lanes = claFtpSocket::kFirstFtpConnections; lanes < claFtpSocket::kDefaultFtpConnections; lanes *= 2) ++steps;
  return steps;
}();

namespace {
class FtpPublish : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    site.folder = mTemp.filePath(QStringLiteral("build"));
    remote = mTemp.filePath(QStringLiteral("remote"));
    QDir().mkpath(site.folder);
    QDir().mkpath(remote);
    log = mTemp.filePath(QStringLiteral("server.log"));
    if (Tls()) pem = MakeCertificate(mTemp.path());
    server = std::make_unique<claPyFtpd>(remote, log, pem);
    ASSERT_NE(server->Port, 0);
  }
  bool Tls() const { return GetParam(); }

  // A server that sends every reply 20 ms late and logs which commands came only after every
  // reply before them had left: answers the path of that log.
  QString StartLateServer() {
    const QString rounds = mTemp.filePath(QStringLiteral("rounds.log"));
    server.reset();
    server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, QStringList{"--delay-ms", "20", "--rounds", rounds});
    return rounds;
  }

  void MakeSite() {
    site.Write(QStringLiteral("index.html"), "<html>home</html>");
    site.Write(QStringLiteral("about us.html"), "<html>about</html>");
    site.Write(QStringLiteral("media/logo.png"), QByteArray(150000, 'p'));
    site.Write(QStringLiteral("media/big.bin"), QByteArray(1000000, 'b'));
    site.Write(QStringLiteral("media/empty.txt"), QByteArray());
    site.Write(QStringLiteral("support/style.css"), "body{}");
    site.Finish();
  }

  // One publish run as the window drives it: connect, wait for the folder's listing, mark what
  // the server holds unchanged, publish, wait for the end.
  // A client for `window` with the site and this run's probe, connecting; `leftProbes` stands
  // for the preferences' probes left on servers.
  // `remembered`: the folder the client is made for (the login folder when empty).
  std::unique_ptr<claPublishWindowServer> Connect(claRecordingWindow& window, QStringList* leftProbes = nullptr,
                                                  const QString& remembered = {}) {
    auto client = std::make_unique<claPublishWindowServer>();
    client->Parent = &window;
    client->Initalize();
    client->Address = QStringLiteral("127.0.0.1");
    client->Port = server->Port;
    client->User = claPyFtpd::User();
    client->Password = claPyFtpd::Password();
    client->UseSsl = Tls();
    client->Connections = connections;
    client->OpenLanesAtLogin = lanesAtLogin;
    client->SolvantoInfoFile = &site.manifest;
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(*client, mTemp.path());
    claPublishUploadList::SetPublishFolder(*client, site.folder, nullptr, site.folder, probe);
    client->LeftProbes = leftProbes;
    if (!remembered.isEmpty()) client->WorkingDirectoryPath = remembered;
    if (replyTimeoutMs > 0) client->SetReplyTimeout(replyTimeoutMs);
    client->ConnectAccount();
    return client;
  }

  bool Publish(claRecordingWindow& window, std::unique_ptr<claPublishWindowServer>* keep = nullptr, claTimeout ms = kPublishRun) {
    auto client = Connect(window);
    EXPECT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn)) << Protocol(window);
    if (window.finished) return false;
    if (!folder.isEmpty()) {
      const int lists = window.fileLists;
      client->WorkingDirectoryChange(folder);
      EXPECT_TRUE(WaitFor([&] { return window.fileLists > lists || window.finished; }, kEventTurn)) << Protocol(window);
      if (window.finished) return false;
    }
    if (client->RemoteSolvantoInfoFile && client->RemoteSolvantoInfoFile->WebsiteId == site.manifest.WebsiteId)
      claPublishUploadList::SyncWebsite(site.manifest, *client->RemoteSolvantoInfoFile, QStringLiteral("media"), false, false,
                                        site.version);
    loginLog = QString::fromUtf8(ReadAll(log));
    window.protocol.clear();
    QFile::resize(log, 0);
    client->PublishWebsite();
    EXPECT_TRUE(WaitFor([&] { return window.finished; }, ms)) << "the end of the run; " << Protocol(window);
    lastError = client->LastError();
    failed = client->FailedEntries();
    if (keep) *keep = std::move(client);
    return window.finishedOk;
  }

  // A run as Publish makes it, in the login folder, the counts servers took kept in `taken` (the
  // preferences' list); it ends before the upload when the login or the listing fails.
  std::unique_ptr<claPublishWindowServer> PublishTaking(claRecordingWindow& window, QStringList& taken) {
    auto client = Connect(window);
    client->TakenConnections = &taken;
    EXPECT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn)) << Protocol(window);
    EXPECT_FALSE(window.finished) << "before the upload; " << Protocol(window);
    if (window.finished) return client;
    window.protocol.clear();
    client->PublishWebsite();
    EXPECT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun, "the run's end")) << Protocol(window);
    return client;
  }

  static std::string Protocol(const claRecordingWindow& w) { return w.protocol.join(u'\n').right(4000).toStdString(); }

  QStringList Stored() const { return StoredInServerLog(log); }
  QStringList Commands(const QString& verb) const {
    QStringList out;
    for (const QString& line : QString::fromUtf8(ReadAll(log)).split(u'\n'))
      if (line.startsWith(verb + u' ')) out.append(line.mid(verb.size() + 1));
    return out;
  }

  // The server's tree is the build's, but for the updating twin, which goes only under the
  // manifest's name and is replaced by the final one.
  void ExpectRemoteIsTheBuild(const QString& at = {}) {
    QMap<QString, QByteArray> expected;
    const QMap<QString, QByteArray> built = Tree(site.folder);
    for (auto it = built.cbegin(); it != built.cend(); ++it)
      if (Published(it.key())) expected.insert(it.key(), it.value());
    expected.remove(QString(kUpdatingManifest));
    QMap<QString, QByteArray> actual = Tree(at.isEmpty() ? remote : at);
    actual.remove(QStringLiteral("foreign.txt"));
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString() << ": " << actual.value(it.key()).size() << " bytes of " << it.value().size();
  }

  QTemporaryDir mTemp;
  claTestSite site;
  QString remote;
  QString log;
  QString pem;
  std::unique_ptr<claPyFtpd> server;
  QString lastError;
  QStringList failed;
  QString loginLog;
  QString folder;          // entered after the login when set
  int connections = claFtpSocket::kDefaultConnections;
  bool lanesAtLogin = false;  // the client's OpenLanesAtLogin
  // The reply time-out of every connection of the run (0: the client's own): a server that holds
  // a store for what it waits for answers late on a busy machine.
  int replyTimeoutMs = 0;
};

claRecordingWindow TrustingWindow() {
  claRecordingWindow w;
  w.certificateAnswer = claFtpSocket::CertificateAnswer::AcceptOnce;
  return w;
}
}  // namespace

TEST_P(FtpPublish, FirstPublishLeavesTheBuildOnTheServerAndNoPasswordAnywhere) {
  MakeSite();
  WriteAll(remote + QStringLiteral("/foreign.txt"), "not ours");
  claRecordingWindow window = TrustingWindow();
  ASSERT_TRUE(Publish(window)) << lastError.toStdString() << Protocol(window);
  ExpectRemoteIsTheBuild();
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/foreign.txt")), "not ours");
  EXPECT_FALSE(QFile::exists(remote + u'/' + kServerCheck)) << "the probe is deleted at the end";
  EXPECT_EQ(window.checkServer, 1);
  // The manifest goes first as the updating twin and last as the final one, each restricted.
  const QStringList stored = Stored();
  ASSERT_GE(stored.size(), 3);
  EXPECT_EQ(stored.first(), kManifest);
  EXPECT_EQ(stored[1], kServerCheck);
  EXPECT_EQ(stored.last(), kManifest);
  EXPECT_TRUE(stored.contains("about us.html")) << "paths go decoded, not in the manifest's URL form";
  // Each is restricted where it is written, aside, and keeps its mode as it takes the live one's place.
  EXPECT_EQ(Commands(QStringLiteral("SITE")).count(QStringLiteral("chmod 700 ") + kManifestAside), 2);
  EXPECT_EQ(Commands(QStringLiteral("RNTO")).count(QString(kManifest)), 2);
  EXPECT_EQ(Commands(QStringLiteral("STOR")).count(QString(kManifest)), 0) << "the live manifest is never written over";
  const QString all = window.protocol.join(u'\n');
  EXPECT_FALSE(all.contains(claPyFtpd::Password())) << "the password never reaches the protocol";
  EXPECT_FALSE(QString::fromUtf8(ReadAll(log)).contains(claPyFtpd::Password()));
  if (Tls()) {
    EXPECT_EQ(window.certificateQuestions, 1) << "one question for the run, data connections included";
    // TLS came before the login, and the data connections are protected.
    EXPECT_LT(loginLog.indexOf(QStringLiteral("AUTH TLS")), loginLog.indexOf(QStringLiteral("USER")));
    EXPECT_TRUE(loginLog.contains(QStringLiteral("PROT P"))) << loginLog.toStdString();
  }
}

TEST_P(FtpPublish, UnchangedRepublishStoresOnlyTheManifestsAndTheProbe) {
  MakeSite();
  claRecordingWindow first = TrustingWindow();
  ASSERT_TRUE(Publish(first)) << lastError.toStdString();
  claRecordingWindow second = TrustingWindow();
  ASSERT_TRUE(Publish(second)) << lastError.toStdString();
  EXPECT_EQ(Stored(), (QStringList{kManifest, kServerCheck, kManifest}));
  EXPECT_TRUE(Commands(QStringLiteral("DELE")) == QStringList{kServerCheck}) << Commands("DELE").join(',').toStdString();
  ExpectRemoteIsTheBuild();
}

TEST_P(FtpPublish, AChangedPageStoresOnlyItsFileAndADeletedFileGoesOnlyWhenListed) {
  MakeSite();
  WriteAll(remote + QStringLiteral("/foreign.txt"), "not ours");
  claRecordingWindow first = TrustingWindow();
  ASSERT_TRUE(Publish(first)) << lastError.toStdString();
  // The next build: one page changed a second later, one file gone.
  site.Write(QStringLiteral("index.html"), "<html>home, new</html>");
  QFile::remove(site.folder + QStringLiteral("/support/style.css"));
  site.Finish();
  claRecordingWindow second = TrustingWindow();
  ASSERT_TRUE(Publish(second)) << lastError.toStdString();
  EXPECT_EQ(Stored(), (QStringList{kManifest, kServerCheck, "index.html", kManifest}));
  EXPECT_TRUE(Commands(QStringLiteral("DELE")).contains(QStringLiteral("support/style.css")));
  EXPECT_FALSE(Commands(QStringLiteral("DELE")).contains(QStringLiteral("foreign.txt")));
  ExpectRemoteIsTheBuild();
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/foreign.txt")), "not ours");
}

// Folders the server's final manifest lists are there: a new build whose folders carry new dates
// sends no MKD for them (each was answered "exists" before).
TEST_P(FtpPublish, FoldersTheServersManifestShowsGetNoMkdAgain) {
  MakeSite();
  claRecordingWindow first = TrustingWindow();
  ASSERT_TRUE(Publish(first)) << lastError.toStdString();
  EXPECT_EQ(Commands(QStringLiteral("MKD")), (QStringList{"media", "support"}));
  for (const char* folder : {"media", "support"}) {
    const QByteArray path = QFile::encodeName(site.folder + u'/' + QString::fromLatin1(folder));
    const struct utimbuf later{std::time(nullptr) + 5, std::time(nullptr) + 5};
    ASSERT_EQ(::utime(path.constData(), &later), 0);
  }
  site.Write(QStringLiteral("media/new.txt"), "new");
  site.Finish();
  claRecordingWindow second = TrustingWindow();
  ASSERT_TRUE(Publish(second)) << lastError.toStdString();
  EXPECT_TRUE(Commands(QStringLiteral("MKD")).isEmpty()) << Commands(QStringLiteral("MKD")).join(',').toStdString();
  EXPECT_TRUE(Stored().contains(QStringLiteral("media/new.txt")));
  ExpectRemoteIsTheBuild();
}

// The remote manifest is the server's text: entries that point out of the folder (a drive letter
// included), or carry a line end that would make a second command, are never sent.
TEST_P(FtpPublish, AHostileRemoteManifestDeletesNothingOutsideAndInjectsNothing) {
  MakeSite();
  WriteAll(remote + QStringLiteral("/keep.txt"), "keep");
  WriteAll(remote + QStringLiteral("/sub/keep.txt"), "keep");
  const QString d = QStringLiteral("\t2020-01-01 00:00:00\t644\r");
  const QString text = QStringLiteral("Solvanto 2.5\r4711\rTest site\r2020-01-01 00:00:00\r") +
                       QStringLiteral("File\t../keep.txt") + d + QStringLiteral("File\t/keep.txt") + d +
                       QStringLiteral("File\tsub/../keep.txt") + d + QStringLiteral("File\tsub/%2E%2E/keep.txt") + d +
                       QStringLiteral("File\tsub\\..\\keep.txt") + d + QStringLiteral("File\tx\nDELE keep.txt") + d +
                       QStringLiteral("File\tx%0ADELE%20keep.txt") + d + QStringLiteral("File\tC:/boot.ini") + d +
                       QStringLiteral("File\tc:boot.ini") + d + QStringLiteral("File\tC%3A/boot.ini") + d +
                       QStringLiteral("Folder\tD:/") + d + QStringLiteral("Folder\t../") + d +
                       QStringLiteral("Folder\tsub/./") + d;
  WriteAll(remote + u'/' + kManifest, text.toUtf8());
  claRecordingWindow window = TrustingWindow();
  ASSERT_TRUE(Publish(window)) << lastError.toStdString() << Protocol(window);
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/keep.txt")), "keep");
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/sub/keep.txt")), "keep");
  EXPECT_EQ(Commands(QStringLiteral("DELE")), QStringList{kServerCheck});
  EXPECT_TRUE(Commands(QStringLiteral("RMD")).isEmpty());
}

// A row of the server's manifest that no server could take in a command, and a removal the
// server refuses: the run warns of both, leaves them out of its manifest and succeeds; the next
// run meets neither.
TEST_P(FtpPublish, AManifestRowNoServerTakesIsWarnedOfOnceAndFailsNoRun) {
  const QString refuse = mTemp.filePath(QStringLiteral("refuse"));
  WriteAll(refuse, "on");
  server.reset();
  server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, QStringList{QStringLiteral("--refuse-dele"), QStringLiteral("old.html"), refuse});
  MakeSite();
  WriteAll(remote + QStringLiteral("/old.html"), "old");
  const QString d = QStringLiteral("\t2020-01-01 00:00:00\t644\r");
  const QString longName = QString(4096, u'a') + QStringLiteral(".html");
  WriteAll(remote + u'/' + kManifest,
           (QStringLiteral("Solvanto 2.5\r4711\rTest site\r2020-01-01 00:00:00\r") + QStringLiteral("File\t") + longName + d +
            QStringLiteral("File\told.html") + d)
               .toUtf8());
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the run that meets the rows" : "the next run");
    claRecordingWindow window = TrustingWindow();
    std::unique_ptr<claPublishWindowServer> client;
    ASSERT_TRUE(Publish(window, &client)) << lastError.toStdString() << Protocol(window);
    const QStringList warnings = client->Warnings();
    if (run == 0) {
      ASSERT_EQ(warnings.size(), 2) << warnings.join(u'\n').toStdString();
      EXPECT_TRUE(warnings.filter(QStringLiteral("aaaa")).size() == 1) << warnings.join(u'\n').toStdString();
      EXPECT_TRUE(warnings.filter(QStringLiteral("old.html")).size() == 1) << warnings.join(u'\n').toStdString();
      EXPECT_LT(warnings.join(QString()).size(), 1000) << "a warning names the row, shortened";
    } else {
      EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }
    for (const QString& line : Commands(QStringLiteral("DELE")))
      EXPECT_LT(line.size(), 1000) << "the long row is never sent";
    const QByteArray manifest = ReadAll(remote + u'/' + kManifest);
    EXPECT_FALSE(manifest.contains("aaaa"));
    EXPECT_FALSE(manifest.contains("old.html"));
    EXPECT_FALSE(manifest.left(200).contains("*updating*"));
  }
}

// A refused upload is no success: the entry is named, the server keeps the "updating" manifest.
TEST_P(FtpPublish, ARefusedStoreFailsTheRunAndKeepsTheUpdatingManifest) {
  MakeSite();
  QDir().mkpath(remote + QStringLiteral("/index.html/inside"));  // a folder where the page goes
  claRecordingWindow window = TrustingWindow();
  EXPECT_FALSE(Publish(window));
  EXPECT_TRUE(window.finished);
  EXPECT_TRUE(failed.contains(QStringLiteral("index.html"))) << failed.join(',').toStdString();
  EXPECT_TRUE(lastError.contains(QStringLiteral("550"))) << lastError.toStdString();
  claSolvantoInfoFile onServer;
  onServer.SetData(QString::fromUtf8(ReadAll(remote + u'/' + kManifest)));
  EXPECT_TRUE(onServer.Updating) << "the final manifest is not sent after a failed entry";
  EXPECT_FALSE(QFile::exists(remote + u'/' + kServerCheck));
  // The next run, the obstacle gone, converges.
  QDir(remote + QStringLiteral("/index.html")).removeRecursively();
  claRecordingWindow again = TrustingWindow();
  ASSERT_TRUE(Publish(again)) << lastError.toStdString();
  ExpectRemoteIsTheBuild();
}

// The server gone at any point of a run, then a new run: the server's folder is the build again.
TEST_P(FtpPublish, AServerStoppedAnywhereConvergesOnTheNextPublish) {
  struct Row {
    const char* name;
    const char* line;  // the protocol line at which the server dies
    int occurrence;
  } rows[] = {
      {"in the deletion walk", "-> DELE ", 1},
      {"after the twin", "-> SITE chmod 700 solvanto_info_writing.txt", 1},
      {"mid-file", ", 128000 total", 1},
      {"before the final manifest", "-> STOR solvanto_info_writing.txt", 2},
      {"at the final manifest's rename", "-> RNTO solvanto_info.txt", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QDir(remote).removeRecursively();
    QDir().mkpath(remote);
    QDir(site.folder).removeRecursively();
    MakeSite();
    claRecordingWindow v1 = TrustingWindow();
    ASSERT_TRUE(Publish(v1)) << lastError.toStdString();
    // The next build: a page changed, a file gone, a file new.
    site.Write(QStringLiteral("index.html"), "<html>home v2</html>");
    QFile::remove(site.folder + QStringLiteral("/support/style.css"));
    site.Write(QStringLiteral("media/new.bin"), QByteArray(300000, 'n'));
    site.Finish();
    claRecordingWindow broken = TrustingWindow();
    int seen = 0;
    broken.onProtocol = [&](const QString& line) {
      if ((line.startsWith(QLatin1String(r.line)) || (r.line[0] == ',' && line.endsWith(QLatin1String(r.line)))) &&
          ++seen == r.occurrence) server->mProcess.Process()->kill();
    };
    EXPECT_FALSE(Publish(broken));
    EXPECT_TRUE(broken.finished);
    EXPECT_GE(seen, r.occurrence) << "the run reached the point";
    server->mProcess.Stop();
    server = std::make_unique<claPyFtpd>(remote, log, pem);
    site.Finish();  // the same build, its marks of the broken run gone
    claRecordingWindow again = TrustingWindow();
    ASSERT_TRUE(Publish(again)) << lastError.toStdString();
    ExpectRemoteIsTheBuild();
  }
}

// Chunks: at least 16000 bytes, a quarter of the file up to 64000 on plain connections, 16000 on TLS.
TEST_P(FtpPublish, UploadsGoInTheChunksOfTheirConnection) {
  site.Write(QStringLiteral("a.bin"), QByteArray(63999, 'a'));
  site.Write(QStringLiteral("b.bin"), QByteArray(100001, 'b'));
  site.Finish();
  claRecordingWindow window = TrustingWindow();
  ASSERT_TRUE(Publish(window)) << lastError.toStdString();
  ExpectRemoteIsTheBuild();
  const auto chunks = [&](const QString& file) {
    QStringList sizes;
    QHash<QString, bool> in;  // by connection
    for (const QString& marked : window.protocol) {
      QString lane;
      const QString line = UnmarkedLine(marked, &lane);
      // A transfer of another file, or the manifest line confirming this one, ends its chunks.
      if (line.startsWith(QStringLiteral("-> STOR ")) || line.startsWith(QStringLiteral("-> APPE ")))
        in[lane] = line == QStringLiteral("-> STOR ") + file;
      if (in.value(lane) && line.startsWith(QStringLiteral("Data: send bytes "))) sizes << line.section(u' ', 3, 3).chopped(1);
    }
    return sizes.join(u' ');
  };
  if (Tls()) {
    EXPECT_EQ(chunks("a.bin"), "16000 16000 16000 15999");
    EXPECT_EQ(chunks("b.bin"), "16000 16000 16000 16000 16000 16000 4001");
  } else {
    EXPECT_EQ(chunks("a.bin"), "16000 16000 16000 15999");
    EXPECT_EQ(chunks("b.bin"), "25000 25000 25000 25000 1");
  }
}

// A server that cuts a file and still confirms it: the run fails, names the file and keeps the
// "updating" manifest, and the next publish sends the file again.
TEST_P(FtpPublish, ATruncatedUploadFailsTheRunAndGoesAgainNextTime) {
  MakeSite();
  server.reset();
  server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, QStringList{"--truncate-once", "media/big.bin"});
  claRecordingWindow first = TrustingWindow();
  EXPECT_FALSE(Publish(first));
  EXPECT_TRUE(failed.contains(QStringLiteral("media/big.bin"))) << failed.join(',').toStdString();
  EXPECT_TRUE(lastError.contains(QStringLiteral("media/big.bin"))) << lastError.toStdString();
  claSolvantoInfoFile onServer;
  onServer.SetData(QString::fromUtf8(ReadAll(remote + u'/' + kManifest)));
  EXPECT_TRUE(onServer.Updating);
  claRecordingWindow second = TrustingWindow();
  ASSERT_TRUE(Publish(second)) << lastError.toStdString();
  EXPECT_TRUE(Stored().contains(QStringLiteral("media/big.bin")));
  ExpectRemoteIsTheBuild();
}

// A server that sends a 226 nobody asked for right after the login: the client skips it and
// stays in step (over TLS it once ended at the login with no message).
TEST_P(FtpPublish, AStray226AfterTheLoginIsSkipped) {
  MakeSite();
  server.reset();
  server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, QStringList{"--stray-226"});
  claRecordingWindow window = TrustingWindow();
  ASSERT_TRUE(Publish(window)) << lastError.toStdString() << Protocol(window);
  ExpectRemoteIsTheBuild();
}

// A failed attempt into one folder, then another folder with the same build: the marks of the
// first (files its manifest held unchanged) do not keep the second from getting every file.
TEST_P(FtpPublish, AFailedAttemptLeavesNoMarksForTheNextFolder) {
  MakeSite();
  claRecordingWindow v1 = TrustingWindow();
  ASSERT_TRUE(Publish(v1)) << lastError.toStdString();
  site.Write(QStringLiteral("index.html"), "<html>home v2</html>");
  site.Finish();
  QDir(remote + QStringLiteral("/index.html")).removeRecursively();
  QFile::remove(remote + QStringLiteral("/index.html"));
  QDir().mkpath(remote + QStringLiteral("/index.html/inside"));  // the changed page is refused
  claRecordingWindow broken = TrustingWindow();
  EXPECT_FALSE(Publish(broken));
  QDir().mkpath(remote + QStringLiteral("/other"));
  folder = QStringLiteral("other");
  claRecordingWindow again = TrustingWindow();
  ASSERT_TRUE(Publish(again)) << lastError.toStdString();
  ExpectRemoteIsTheBuild(remote + QStringLiteral("/other"));
}

// Dot-files of the site reach the server (".htaccess" keeps the saved data unlisted); what
// version control and editors leave in the folder does not.
TEST_P(FtpPublish, DotFilesOfTheSiteArePublishedButNotToolFiles) {
  MakeSite();
  site.Write(QStringLiteral("support/saved/.htaccess"), "Options -Indexes\nphp_flag engine off\n");
  site.Write(QStringLiteral(".htaccess"), "ErrorDocument 404 /404.html\n");
  site.Write(QStringLiteral(".git/config"), "[remote \"origin\"]\n");
  site.Write(QStringLiteral("index.html~"), "an editor's backup");
  site.Finish();
  claRecordingWindow window = TrustingWindow();
  ASSERT_TRUE(Publish(window)) << lastError.toStdString();
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/support/saved/.htaccess")), "Options -Indexes\nphp_flag engine off\n");
  EXPECT_TRUE(QFile::exists(remote + QStringLiteral("/.htaccess")));
  EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("/.git")));
  EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("/index.html~")));
  ExpectRemoteIsTheBuild();
  // Listed in the manifest, so an unchanged republish sends them no more.
  claRecordingWindow second = TrustingWindow();
  ASSERT_TRUE(Publish(second)) << lastError.toStdString();
  EXPECT_EQ(Stored(), (QStringList{kManifest, kServerCheck, kManifest}));
}

// While a new version goes up the server never lacks a file that the old or the new site needs:
// a changed file is replaced by its upload, and what the build no longer has goes only once
// every file is up, while the server's manifest still names it.
TEST_P(FtpPublish, ARepublishRemovesNothingBeforeEveryFileIsUp) {
  MakeSite();
  claRecordingWindow v1 = TrustingWindow();
  ASSERT_TRUE(Publish(v1)) << lastError.toStdString();
  site.Write(QStringLiteral("index.html"), "<html>home v2</html>");
  site.Write(QStringLiteral("media/logo.png"), QByteArray(150000, 'q'));
  QFile::remove(site.folder + QStringLiteral("/support/style.css"));
  QDir(site.folder + QStringLiteral("/support")).removeRecursively();
  site.Write(QStringLiteral("media/new.bin"), QByteArray(300000, 'n'));
  site.Finish();
  claRecordingWindow v2 = TrustingWindow();
  ASSERT_TRUE(Publish(v2)) << lastError.toStdString();
  const QStringList lines = QString::fromUtf8(ReadAll(log)).split(u'\n');
  qsizetype lastSiteStore = -1;
  qsizetype finalManifest = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // The manifests go aside, then take the live one's place.
    const QString manifestStore = QStringLiteral("STOR ") + kManifestAside;
    if (lines[i].startsWith(QStringLiteral("STOR ")) && lines[i] != manifestStore && lines[i] != u"STOR solvantoServerCheck.php")
      lastSiteStore = i;
    if (lines[i] == manifestStore) finalManifest = i;
  }
  QStringList removals;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!lines[i].startsWith(QStringLiteral("DELE ")) && !lines[i].startsWith(QStringLiteral("RMD "))) continue;
    if (lines[i] == u"DELE solvantoServerCheck.php") continue;
    removals << lines[i];
    EXPECT_GT(i, lastSiteStore) << lines[i].toStdString() << " before every file was up";
    EXPECT_LT(i, finalManifest) << lines[i].toStdString() << " after the final manifest";
  }
  EXPECT_EQ(removals, (QStringList{"DELE support/style.css", "RMD support"}));
  ExpectRemoteIsTheBuild();
}

namespace {
// The site's own files that a page or style names by src, href or url(), as paths below the top
// folder; addresses elsewhere and links to other pages are no part of the page.
QStringList NamedParts(const QString& relative, const QByteArray& text) {
  static const QRegularExpression named(QStringLiteral(R"re((?:src|href)\s*=\s*"([^"]*)"|url\(\s*['"]?([^'")]*))re"));
  QStringList parts;
  const QString folder = relative.contains(u'/') ? relative.section(u'/', 0, -2) + u'/' : QString();
  for (auto it = named.globalMatch(QString::fromUtf8(text)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    QString target = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    target = target.section(u'#', 0, 0).section(u'?', 0, 0);
    if (target.isEmpty() || target.contains(QStringLiteral("://")) || target.startsWith(u'/') || target.contains(u':'))
      continue;
    const QString path = QDir::cleanPath(folder + QUrl::fromPercentEncoding(target.toUtf8()));
    if (!claPublishUploadList::IsPage(path)) parts.append(path);
  }
  return parts;
}

// What a crawler finds on the server now: every page or style there, each with a file it names
// that is missing.
QStringList BrokenPages(const QString& root) {
  QStringList broken;
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString relative = QDir(root).relativeFilePath(it.next());
    if (!claPublishUploadList::IsPage(relative) && !relative.endsWith(QStringLiteral(".css"))) continue;
    for (const QString& part : NamedParts(relative, ReadAll(it.filePath())))
      if (!QFileInfo(root + u'/' + part).isFile()) broken << relative + QStringLiteral(" lacks ") + part;
  }
  return broken;
}
}  // namespace

// A visitor never meets a page without its parts, while a site goes up or is replaced: every
// page goes up after what it names, and what the new build no longer has goes pages first. The
// crawler looks at the server before every command of the upload.
TEST_P(FtpPublish, NoPageGoesUpBeforeAFileItNamesAndNoneLacksOneMeanwhile) {
  const auto build = [&](const QByteArray& v) {
    site.Write(QStringLiteral("index.html"), "<link href=\"support/style.css\" rel=\"stylesheet\"><script src=\"support/menu.js\">"
                                             "</script><img src=\"media/logo-" + v + ".png\"><a href=\"about%20us.html\">");
    site.Write(QStringLiteral("about us.html"), "<img src=\"media/team.jpg?" + v + "\"><a href=\"index.html\">");
    site.Write(QStringLiteral("blog/post.php"), "<?php ?><link href=\"../support/style.css\"><video src=\"../media/film.mp4\">");
    site.Write(QStringLiteral("support/style.css"), "body{background:url(../media/bg-" + v + ".png)}"
                                                    "@font-face{src:url('fonts/a.woff2')}");
    site.Write(QStringLiteral("support/fonts/a.woff2"), "font " + v);
    site.Write(QStringLiteral("support/menu.js"), "menu " + v);
    site.Write(QStringLiteral("media/logo-%1.png").arg(QLatin1String(v)), QByteArray(40000, 'l') + v);
    site.Write(QStringLiteral("media/bg-%1.png").arg(QLatin1String(v)), QByteArray(30000, 'b') + v);
    site.Write(QStringLiteral("media/team.jpg"), QByteArray(20000, 't') + v);
    site.Write(QStringLiteral("media/film.mp4"), QByteArray(200000, 'f') + v);
  };
  build("1");
  site.Write(QStringLiteral("old/page.html"), "<img src=\"../media/old.png\">");
  site.Write(QStringLiteral("media/old.png"), "old");
  site.Finish();
  QStringList broken;
  const auto crawl = [&](const QString& marked) {
    const QString line = UnmarkedLine(marked);
    for (const char* command : {"-> STOR ", "-> APPE ", "-> DELE ", "-> RMD ", "-> SITE "})
      if (line.startsWith(QLatin1String(command))) broken << BrokenPages(remote);
  };
  const auto expectPartsFirst = [&] {
    QStringList stored = Stored();
    for (qsizetype i = 0; i < stored.size(); ++i)
      for (const QString& part : NamedParts(stored[i], ReadAll(site.folder + u'/' + stored[i])))
        if (QFileInfo(site.folder + u'/' + part).isFile() && stored.contains(part)) {
          EXPECT_LT(stored.indexOf(part), i) << stored[i].toStdString() << " went up before " << part.toStdString();
        }
  };
  claRecordingWindow first = TrustingWindow();
  first.onProtocol = crawl;
  ASSERT_TRUE(Publish(first)) << lastError.toStdString();
  expectPartsFirst();
  EXPECT_EQ(broken, QStringList());
  EXPECT_EQ(Stored().value(Stored().size() - 2), QStringLiteral("index.html")) << "the start page last";
  // Every picture and style changes, pictures under new names; a page and its picture go.
  for (const char* gone : {"media/logo-1.png", "media/bg-1.png", "old/page.html", "media/old.png"})
    QFile::remove(site.folder + u'/' + QLatin1String(gone));
  QDir(site.folder + QStringLiteral("/old")).removeRecursively();
  build("2");
  site.Finish();
  claRecordingWindow second = TrustingWindow();
  second.onProtocol = crawl;
  ASSERT_TRUE(Publish(second)) << lastError.toStdString();
  expectPartsFirst();
  EXPECT_EQ(broken, QStringList());
  EXPECT_TRUE(Commands(QStringLiteral("DELE")).contains(QStringLiteral("media/old.png")));
  EXPECT_LT(Commands(QStringLiteral("DELE")).indexOf(QStringLiteral("old/page.html")),
            Commands(QStringLiteral("DELE")).indexOf(QStringLiteral("media/old.png")));
  ExpectRemoteIsTheBuild();
}

// Cancel or close once the probe is up: the probe's DELE and the QUIT are answered before the
// client goes, and no probe is left on the server.
TEST_P(FtpPublish, CancelAfterTheProbeUploadLeavesNoProbe) {
  MakeSite();
  claRecordingWindow window = TrustingWindow();
  auto client = Connect(window);
  ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0; }, kEventTurn)) << Protocol(window);
  client->PublishWebsite();
  ASSERT_TRUE(WaitFor([&] { return window.checkServer > 0; }, kEventTurn)) << Protocol(window);
  ASSERT_TRUE(QFile::exists(remote + u'/' + kServerCheck));
  EXPECT_TRUE(client->CancelAndWait(10000)) << Protocol(window);
  client.reset();  // the window goes at once
  EXPECT_FALSE(QFile::exists(remote + u'/' + kServerCheck));
  const QStringList after = QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(after.contains(QStringLiteral("QUIT")));
}

// A probe the cancel could not remove is kept for the account; its next login deletes it before
// any other command, and keeps it named while the server still refuses.
TEST_P(FtpPublish, AProbeLeftOnTheServerIsDeletedFirstAtTheNextLogin) {
  MakeSite();
  QDir().mkpath(remote + QStringLiteral("/web"));
  const QString refuse = mTemp.filePath(QStringLiteral("refuse-dele"));
  QFile(refuse).open(QIODevice::WriteOnly);
  server.reset();
  server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr,
                                       QStringList{"--refuse-dele", "web/solvantoServerCheck.php", refuse});
  const QString probe = remote + QStringLiteral("/web/") + kServerCheck;
  QStringList leftProbes;
  {
    claRecordingWindow window = TrustingWindow();
    auto client = Connect(window, &leftProbes);
    ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0; }, kEventTurn)) << Protocol(window);
    client->WorkingDirectoryChange(QStringLiteral("web"));
    ASSERT_TRUE(WaitFor([&] { return window.fileLists > 1; }, kEventTurn)) << Protocol(window);
    client->PublishWebsite();
    ASSERT_TRUE(WaitFor([&] { return window.checkServer > 0; }, kEventTurn)) << Protocol(window);
    EXPECT_FALSE(client->CancelAndWait(10000)) << "the server refused the probe's DELE";
  }
  ASSERT_TRUE(QFile::exists(probe));
  ASSERT_EQ(leftProbes.size(), 1);

  struct Case {
    bool refused;
    bool probeLeft;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.refused ? "refused again" : "allowed");
    if (!c.refused) QFile::remove(refuse);
    QFile::resize(log, 0);
    claRecordingWindow window = TrustingWindow();
    auto client = Connect(window, &leftProbes);
    ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0; }, kEventTurn)) << Protocol(window);
    const QStringList commands = QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts);
    qsizetype next = commands.indexOf(QStringLiteral("PASS ****")) + 1;
    // The login's own commands go first (TLS, the transfer type, the login folder's name); the
    // DELE before anything of the run, named from the login folder it is in.
    const QStringList login{QStringLiteral("PBSZ"), QStringLiteral("PROT"), QStringLiteral("TYPE"), QStringLiteral("PWD")};
    while (next > 0 && next < commands.size() &&
           std::any_of(login.cbegin(), login.cend(), [&](const QString& c) { return commands[next].startsWith(c); }))
      ++next;
    ASSERT_GT(next, 0) << commands.join(u'\n').toStdString();
    EXPECT_EQ(commands.value(next), QStringLiteral("DELE web/solvantoServerCheck.php")) << commands.join(u'\n').toStdString();
    EXPECT_EQ(QFile::exists(probe), c.probeLeft);
    EXPECT_EQ(leftProbes.size(), c.probeLeft ? 1 : 0);
    client->Cancel();
  }
}

namespace {
// The tiers of the upload order: files a page names, styles and scripts, pages, the start page.
int Tier(const QString& path) {
  if (path == u"index.html") return 3;
  if (claPublishUploadList::IsPage(path)) return 2;
  return path.endsWith(QStringLiteral(".css")) || path.endsWith(QStringLiteral(".js")) ? 1 : 0;
}
}  // namespace

// Several connections at once, and still the upload order: the server's log shows no file of a
// tier stored before every file of the tiers before it was stored and checked (its SIZE asked,
// which follows the server's confirmation), and more than one file under way at a time.
TEST_P(FtpPublish, FilesGoOverSeveralConnectionsAndNoTierBeforeTheLastIsChecked) {
  for (int i = 0; i < 30; ++i) site.Write(QStringLiteral("media/p%1.jpg").arg(i), QByteArray(2000 + 3000 * i, char('a' + i % 26)));
  for (int i = 0; i < 4; ++i) site.Write(QStringLiteral("support/s%1.css").arg(i), QByteArray(5000 * (i + 1), 's'));
  site.Write(QStringLiteral("support/menu.js"), QByteArray(7000, 'j'));
  for (int i = 0; i < 12; ++i) site.Write(QStringLiteral("page%1.html").arg(i), QByteArray(1000 * (i + 1), 'h'));
  site.Write(QStringLiteral("blog/post.php"), "<?php ?>");
  site.Write(QStringLiteral("index.html"), "<html>home</html>");
  site.Finish();
  claRecordingWindow window = TrustingWindow();
  ASSERT_TRUE(Publish(window)) << lastError.toStdString() << Protocol(window);
  ExpectRemoteIsTheBuild();

  const QStringList lines = QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts);
  QHash<QString, qsizetype> checkedAt;
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith(QStringLiteral("SIZE "))) checkedAt.insert(lines[i].mid(5), i);
  int stores = 0;
  int mostUnderWay = 0;
  QSet<QString> underWay;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].startsWith(QStringLiteral("SIZE "))) underWay.remove(lines[i].mid(5));
    if (!lines[i].startsWith(QStringLiteral("STOR ")) || lines[i].startsWith(QStringLiteral("STOR solvanto"))) continue;
    const QString path = lines[i].mid(5);
    ++stores;
    underWay.insert(path);
    mostUnderWay = std::max(mostUnderWay, int(underWay.size()));
    for (auto it = checkedAt.cbegin(); it != checkedAt.cend(); ++it)
      if (!it.key().startsWith(QStringLiteral("solvanto")) && Tier(it.key()) < Tier(path))
        EXPECT_LT(it.value(), i) << path.toStdString() << " went up before " << it.key().toStdString() << " was checked";
  }
  EXPECT_EQ(stores, 30 + 5 + 14);
  EXPECT_GE(mostUnderWay, 2) << "one file at a time";
  QSet<QString> lanes;
  for (const QString& line : std::as_const(window.protocol)) {
    QString lane;
    if (UnmarkedLine(line, &lane).startsWith(QStringLiteral("-> STOR ")) && !lane.isEmpty()) lanes.insert(lane);
  }
  EXPECT_EQ(lanes.size(), claFtpSocket::kDefaultConnections);
}

// A file a lane stores costs it two waits for the server on its control connection: the SIZE
// check of the file before goes with this file's PASV once the 226 has come, then the STOR (the
// data connection's handshake comes on top, as with every client). The run's connection makes
// the folders in one wait. The server sends every reply late, so that a command sent ahead
// reaches it before the reply to the one before it has left, and it logs which commands came only
// after every reply before them had left.
TEST_P(FtpPublish, ALaneAsksForItsNextDataConnectionWithTheCheckOfTheFileBefore) {
  // Most of the run's bytes in one file: the confirmations' budget leaves the small ones unheld.
  site.Write(QStringLiteral("media/big.bin"), QByteArray(600000, 'b'));
  for (int i = 0; i < 48; ++i)
    site.Write(QStringLiteral("media/d%1/p%2.jpg").arg(i % 12).arg(i), QByteArray(40 + i, char('a' + i % 26)));
  site.Write(QStringLiteral("index.html"), "<html>home</html>");
  site.Finish();
  const QString rounds = StartLateServer();
  claRecordingWindow window = TrustingWindow();
  ASSERT_TRUE(Publish(window)) << lastError.toStdString() << Protocol(window);
  ExpectRemoteIsTheBuild();

  // The waits of each lane from one STOR to its next stand for the file of that STOR. The run's
  // own connection (the first) makes the folders and the confirmations in between.
  QHash<QString, int> waits;
  QSet<QString> storing;
  QList<int> perFile;
  int folders = 0;
  int folderWaits = 0;
  for (const QString& line : QString::fromUtf8(ReadAll(rounds)).split(u'\n', Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(u' ');
    ASSERT_EQ(fields.size(), 3) << line.toStdString();
    const QString& connection = fields[0];
    if (connection == u"1") {
      if (fields[2] == u"MKD") {
        ++folders;
        folderWaits += fields[1] == u"1";
      }
      continue;
    }
    const bool store = fields[2] == u"STOR";
    if (!storing.contains(connection)) {
      if (store) storing.insert(connection);
      continue;
    }
    waits[connection] += fields[1] == u"1";
    if (store) perFile.append(std::exchange(waits[connection], 0));
  }
  ASSERT_GE(perFile.size(), 40) << "files stored by lanes after their first";
  std::sort(perFile.begin(), perFile.end());
  QStringList counts;
  for (const int n : std::as_const(perFile)) counts << QString::number(n);
  EXPECT_EQ(perFile[perFile.size() / 2], 2) << "waits per file: " << counts.join(u' ').toStdString();
  // Nothing goes before the 226 of the transfer before, nor the STOR before its PASV's reply.
  EXPECT_GE(perFile.first(), 2) << counts.join(u' ').toStdString();
  EXPECT_EQ(folders, 13);
  EXPECT_EQ(folderWaits, 1);
}

// Commands of the run's own connection that need no answer between them go together, so that
// none costs a wait of its own: the mode of a checked file with its SIZE check, the RNTO with its
// RNFR, the goodbye with the probe's removal. The server sends every reply late and logs which
// commands came only after every reply before them had left.
TEST_P(FtpPublish, StepsThatNeedNoAnswerBetweenThemCostTheRunsConnectionNoWaitOfTheirOwn) {
  MakeSite();
  const QString rounds = StartLateServer();
  claRecordingWindow window = TrustingWindow();
  ASSERT_TRUE(Publish(window)) << lastError.toStdString() << Protocol(window);
  ExpectRemoteIsTheBuild();

  struct Row {
    const char* name;
    const char* command;  // as the server names it
  } rows[] = {
      {"the mode of a file set after its check", "SITE"},
      {"the rename of the final manifest into place", "RNTO"},
      {"the goodbye after the probe's removal", "QUIT"},
  };
  const QStringList lines = QString::fromUtf8(ReadAll(rounds)).split(u'\n', Qt::SkipEmptyParts);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int sent = 0;
    int waited = 0;
    for (const QString& line : lines) {
      // "CONNECTION WAITED CMD"; the run's own connection is the first.
      if (line.section(u' ', 0, 0) != u"1" || line.section(u' ', 2) != QLatin1String(row.command)) continue;
      ++sent;
      waited += line.section(u' ', 1, 1) == u"1";
    }
    EXPECT_GE(sent, 1) << lines.join(u'|').toStdString();
    EXPECT_EQ(waited, 0) << lines.join(u'|').toStdString();
  }
}

// A host that allows one connection per address refuses the others at their greeting: the whole
// site goes over the one connection, each file once, and the run says so once; so too when the
// others were refused while the run's own connection still read the folder (they log in at its
// login) and the run hears of it only as its walk takes them.
TEST_P(FtpPublish, AServerTakingOneConnectionGetsTheWholeSiteOverItAndSaysSoOnce) {
  MakeSite();
  for (int i = 0; i < 12; ++i) site.Write(QStringLiteral("media/p%1.jpg").arg(i), QByteArray(4000 * (i + 1), 'p'));
  site.Finish();
  for (const bool atLogin : {false, true}) {
    SCOPED_TRACE(atLogin ? "extra connections at the login" : "extra connections as the walk begins");
    lanesAtLogin = atLogin;
    server.reset();
    QDir(remote).removeRecursively();
    QDir().mkpath(remote);
    QFile::resize(log, 0);
    server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, QStringList{"--max-cons-per-ip", "1"});
    claRecordingWindow window = TrustingWindow();
    ASSERT_TRUE(Publish(window)) << lastError.toStdString() << Protocol(window);
    ExpectRemoteIsTheBuild();
    EXPECT_EQ(window.protocol.filter(QStringLiteral("the upload goes over fewer")).size(), 1) << Protocol(window);
    QStringList stored = Stored();
    stored.removeAll(QString(kManifest));
    EXPECT_EQ(QSet<QString>(stored.cbegin(), stored.cend()).size(), stored.size()) << "a file went twice";
    EXPECT_EQ(stored.size(), 1 + 18) << stored.join(u',').toStdString();
  }
}

// As many connections as the run's bound, or as many as a host allows one address (the others
// refused at their greeting with 421, pyftpdlib's own "too many connections"), or one fewer
// where the host has no more data connections for a lane that stored already (425, at its PASV
// or at its STOR): the run ends well over what it has, says so once where it got fewer, and
// leaves the server byte for byte the build. Each file costs the commands the protocol needs and no more: one PASV, one STOR and
// its one SIZE check, and every PASV serves a transfer, but for the one a connection may have
// asked for a next file that went elsewhere.
TEST_P(FtpPublish, AHostsRefusalOfOneMoreConnectionLowersTheCountAndEveryFileCostsItsCommands) {
  MakeSite();
  for (int i = 0; i < 40; ++i) site.Write(QStringLiteral("media/m%1/p%2.jpg").arg(i % 4).arg(i), QByteArray(500 + 700 * i, char('a' + i % 26)));
  for (int i = 0; i < 6; ++i) site.Write(QStringLiteral("page%1.html").arg(i), QByteArray(800 * (i + 1), 'h'));
  site.Write(QStringLiteral("index.html"), "<html>home</html>");
  site.Finish();
  struct Case {
    const char* name;
    int perAddress;  // 0: no limit
    int lanes;       // the extra connections that store files
    int asked = claFtpSocket::kDefaultConnections;
    QStringList noData;  // --no-data-for: the connection, from which of its commands, which
  };
  // The run's own connection and as many more as its bound; at the largest bound the lanes past
  // the first open one at a time until the host refuses one. The second connection is the first
  // lane.
  const int all = claFtpSocket::kDefaultConnections;
  for (const Case& c : {Case{"every connection taken", 0, all},
                        Case{"the fourth refused", 3, 2},
                        Case{"the largest bound, twelve taken", 12, 10, claFtpSocket::kMaxConnections},
                        Case{"a lane's second PASV refused 425", 0, all, all, {"2", "2", "PASV"}},
                        Case{"a lane's second STOR refused 425", 0, all, all, {"2", "2", "STOR"}}}) {
    SCOPED_TRACE(c.name);
    connections = c.asked;
    server.reset();
    QDir(remote).removeRecursively();
    QDir().mkpath(remote);
    QFile::resize(log, 0);
    QStringList faults;
    if (c.perAddress) faults << QStringLiteral("--max-cons-per-ip") << QString::number(c.perAddress);
    if (!c.noData.isEmpty()) faults << QStringLiteral("--no-data-for") << c.noData;
    server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, faults);
    claRecordingWindow window = TrustingWindow();
    ASSERT_TRUE(Publish(window)) << lastError.toStdString() << Protocol(window);
    ExpectRemoteIsTheBuild();
    const bool fewer = c.perAddress || !c.noData.isEmpty();
    // Past the first lanes more open one at a time: the site may be up before the host's limit
    // is reached (MoreConnectionsOpenOneAtATimeUntilTheHostRefusesOne reaches it).
    const bool ramps = c.asked > claFtpSocket::kFirstFtpConnections && c.perAddress;
    const qsizetype saidFewer = window.protocol.filter(QStringLiteral("the upload goes over fewer")).size();
    if (ramps) EXPECT_LE(saidFewer, 1) << Protocol(window);
    else EXPECT_EQ(saidFewer, fewer ? 1 : 0) << Protocol(window);

    QSet<QString> lanes;
    for (const QString& line : std::as_const(window.protocol)) {
      QString lane;
      if (UnmarkedLine(line, &lane).startsWith(QStringLiteral("-> STOR ")) && !lane.isEmpty()) lanes.insert(lane);
    }
    // The manifest's second connection may log in before the host's limit or be the one it
    // refuses; at most the limit is reached.
    if (ramps) {
      EXPECT_GE(lanes.size(), claFtpSocket::kFirstFtpConnections);
      EXPECT_LE(lanes.size(), c.lanes + 1);
    } else {
      EXPECT_EQ(lanes.size(), c.lanes);
    }

    QHash<QString, int> stores, sizes;
    int passive = 0, transfers = 0, noData = 0;
    for (const QString& line : QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts)) {
      const QString verb = line.section(u' ', 0, 0);
      if (verb == u"PASV") ++passive;
      if (verb == u"STOR" || verb == u"APPE" || verb == u"RETR" || verb == u"MLSD" || verb == u"NLST" || verb == u"LIST")
        ++transfers;
      if (verb == u"STOR") ++stores[line.mid(5)];
      if (verb == u"SIZE") ++sizes[line.mid(5)];
      if (line.startsWith(QStringLiteral("NO DATA "))) {
        // Refused its data connection, the command moved nothing.
        ++noData;
        const QString refused = line.mid(8);
        if (refused.startsWith(QStringLiteral("STOR "))) {
          --stores[refused.mid(5)];
          --transfers;
        } else {
          --passive;
        }
      }
    }
    // The lane refused stops at the first refusal: its file goes over another connection.
    EXPECT_EQ(noData, c.noData.isEmpty() ? 0 : 1);
    for (auto it = stores.cbegin(); it != stores.cend(); ++it) {
      // The manifest goes twice (the updating twin, then the final one), and so does its copy aside.
      if (it.key() == QLatin1String(kManifest) || QFileInfo(it.key()).fileName() == claServerFileNames::kManifestAside) continue;
      EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " stored more than once";
      EXPECT_EQ(sizes.value(it.key()), 1) << it.key().toStdString() << " checked other than once";
    }
    EXPECT_GE(stores.size(), 40 + 7);
    EXPECT_GE(passive, transfers);
    // The run's own connection and its second one for the manifest may each have asked for one
    // that the lanes' end left unused, and each lane one for a file that went elsewhere.
    EXPECT_LE(passive, transfers + 2 + c.lanes) << "a PASV that served no transfer";
  }
}

// A host whose limits answer store after store, or PASV after PASV, in a row (20 of them, over
// every connection): a 421, or vsftpd's "500 OOPS" followed by the close, makes each connection
// that meets it one fewer, and its file goes over another connection; no file counts as refused
// or cut, the run ends well with the build on the server, says once that it goes over fewer, and
// remembers for the server the connections it took. Only a refusal of the file with the
// connection kept (550) is the file refused, with the count left as it was.
TEST_P(FtpPublish, AnswersThatEndALaneInARowLowerTheCountAndTheSiteArrives) {
  MakeSite();
  for (int i = 0; i < 40; ++i) site.Write(QStringLiteral("media/pic%1.png").arg(i), QByteArray(400 + 300 * i, char('a' + i % 26)));
  site.Finish();
  struct Case {
    const char* name;
    const char* point;
    const char* kind;
    int count;
    bool fileRefused;
    const char* from = "4";  // past the listing's and the twin's and the probe's: the lanes' files
    bool lanes = true;       // met by the lanes, whose count it lowers
  };
  for (const int asked : {claFtpSocket::kDefaultConnections, claFtpSocket::kMaxConnections})
    for (const Case& c : {Case{"421 to the store", "STOR", "421", 20, false}, Case{"500 and a close to the store", "STOR", "500", 20, false},
                          Case{"421 to the PASV", "PASV", "421", 20, false}, Case{"500 and a close to the PASV", "PASV", "500", 20, false},
                          // The run's own listing meets the host's limit too (its lanes hold the ports).
                          Case{"500 and a close to the listing's PASV", "PASV", "500", 2, false, "1", false},
                          Case{"421 to the listing's PASV", "PASV", "421", 2, false, "1", false},
                          Case{"425 and a close to the listing", "MLSD", "425", 2, false, "1", false},
                          Case{"426 and a close to the listing", "MLSD", "426", 2, false, "1", false},
                          Case{"421 to the listing", "MLSD", "421", 2, false, "1", false},
                          // The run's own connection, idle, meets it at the port it asks ahead
                          // for its next addition; the journal's, refused too, hands that back.
                          Case{"500 and a close to the run's own port asked ahead", "AHEAD", "500", 1, false, "3", false},
                          Case{"550 to the store, the connection kept", "STOR", "550", 1, true}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(asked) + " connections");
      connections = asked;
      server.reset();
      QDir(remote).removeRecursively();
      QDir().mkpath(remote);
      QFile::resize(log, 0);
      server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr,
                                           QStringList{"--refuse-in-a-row", c.point, c.from, QString::number(c.count), c.kind});
      QStringList taken;
      claRecordingWindow window = TrustingWindow();
      const claPrintOnFailure met([&] { return RunTimeline(window, *server); });
      const auto client = PublishTaking(window, taken);
      ASSERT_TRUE(window.finished) << Protocol(window);
      const QStringList served = QString::fromUtf8(ReadAll(log)).split(u'\n');
      EXPECT_EQ(served.filter(QStringLiteral("REFUSED IN A ROW")).size(), c.count) << "the server's refusals were not all met";
      if (QByteArray(c.point) == "AHEAD") EXPECT_EQ(served.filter(QStringLiteral("HANDED BACK APPE")).size(), 1) << Protocol(window);
      const int remembered = claPublishDialogRules::ConnectionsTaken(taken, client->Address, client->Port, client->User);
      const QString said = window.protocol.join(u'\n');
      if (c.fileRefused) {
        EXPECT_FALSE(window.finishedOk);
        EXPECT_EQ(client->FailedEntries().size(), 1) << client->FailedEntries().join(u' ').toStdString();
        EXPECT_EQ(remembered, 0);
        EXPECT_FALSE(said.contains(QStringLiteral("the upload goes over fewer"))) << Protocol(window);
        continue;
      }
      EXPECT_TRUE(window.finishedOk) << client->LastError().toStdString() << "\n" << Protocol(window);
      EXPECT_TRUE(client->FailedEntries().isEmpty()) << client->FailedEntries().join(u' ').toStdString();
      ExpectRemoteIsTheBuild();
      EXPECT_FALSE(said.contains(QStringLiteral("was cut off"))) << Protocol(window);
      if (!c.lanes) continue;
      EXPECT_EQ(window.protocol.filter(QStringLiteral("the upload goes over fewer")).size(), 1) << Protocol(window);
      EXPECT_GE(remembered, 1);
      EXPECT_LT(remembered, asked);
      // The next run to the server starts with what it took: the run's own connection and the
      // lanes beside it.
      claPublishWindowServer next;
      next.Address = client->Address;
      next.Port = client->Port;
      next.User = client->User;
      next.Connections = asked;
      next.TakenConnections = &taken;
      // (A host that took the run's own connection alone is offered one lane, the next step.)
      EXPECT_EQ(next.FirstLanes(), std::max(1, remembered - 1));
      EXPECT_EQ(next.ConnectionsToOpen(), asked);
    }
}

// A server that takes a store (its 150) and then drops the data connection without a word, or
// never takes it (its TLS handshake unanswered), as pyftpdlib does when a data connection's TLS
// layer fails, or drops it before its 150 comes: the store's final reply never comes, and the
// wait for it ends within the reply time-out like any other. The file goes again over a new
// connection and the site arrives.
TEST_P(FtpPublish, AStoreWhoseDataConnectionIsDroppedSilentlyEndsWithinTheReplyTime) {
  MakeSite();
  connections = 1;
  // Short, so that each case's wait is seconds; long beside a server that answers at once.
  replyTimeoutMs = 2000;
  for (const char* kind : {"close", "hold", "close-first"}) {
    SCOPED_TRACE(kind);
    server.reset();
    QDir(remote).removeRecursively();
    QDir().mkpath(remote);
    QFile::resize(log, 0);
    // The third store: past the updating twin and the probe, the site's first file.
    server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, QStringList{"--silent-data-at", "3", kind});
    claRecordingWindow window = TrustingWindow();
    const claPrintOnFailure met([&] { return RunTimeline(window, *server); });
    ASSERT_TRUE(Publish(window)) << lastError.toStdString() << Protocol(window);
    EXPECT_EQ(QString::fromUtf8(ReadAll(log)).count(QStringLiteral("SILENT DATA ") + QLatin1String(kind)), 1)
        << "the server's silence was not met";
    EXPECT_TRUE(failed.isEmpty()) << failed.join(u' ').toStdString();
    ExpectRemoteIsTheBuild();
  }
}

// A run that ends before the server check file's STOR went (every data connection refused from
// the probe's on, over the run's only connection) left no check file: its end does not name one
// as perhaps still on the server.
TEST_P(FtpPublish, ACheckFileNeverSentIsNotNamedAsLeft) {
  MakeSite();
  connections = 1;
  server.reset();
  // The listing's PASV, the twin's, then the probe's and every one after it: 425, kept.
  server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, QStringList{"--no-data-for", "1", "3", "PASV"});
  claRecordingWindow window = TrustingWindow();
  std::unique_ptr<claPublishWindowServer> client;
  EXPECT_FALSE(Publish(window, &client));
  ASSERT_TRUE(client);
  EXPECT_FALSE(StoredInServerLog(log).contains(QString(kServerCheck))) << "the probe went after all";
  EXPECT_FALSE(QString::fromUtf8(ReadAll(log)).contains(QStringLiteral("STOR ") + kServerCheck));
  EXPECT_FALSE(client->ProbeOnServer());
  EXPECT_FALSE(claPublishEvents::Read(*client, claPublishEvents::Owner::Window, false, true).probeLeft);
}

// At FTP's default count the run opens the first lanes, then doubles them while every lane is
// busy with the server, each step once the one before has logged in, until a host that caps
// connections per address refuses: every connection up to the cap is taken, the refusals are
// those of the one step that crossed it (none after it), the run goes on over what the server
// took, says so once, remembers it for the account, and the server is byte for byte the build,
// each file stored once. With no cap below the count it reaches the count in two steps.
TEST_P(FtpPublish, MoreConnectionsOpenByDoublingUntilTheHostRefuses) {
  MakeSite();
  // Enough files that the lanes are still busy when the host's limit is reached, also where the
  // logins are paced and the machine is fast; the server holds each lane's first transfer until
  // the run's own connection and every lane of the count are in, or the host has refused one, so
  // that each step sees its lanes busy with the server however busy the machine is.
  replyTimeoutMs = kEventTurn.ms;
  for (int i = 0; i < 2000; ++i)
    site.Write(QStringLiteral("media/m%1/p%2.jpg").arg(i % 5).arg(i), QByteArray(300 + 17 * (i % 400), char('a' + i % 26)));
  site.Finish();
  connections = 0;  // the protocol's default
  // The connections up before each step (the run's own, its manifest's second one, the lanes).
  const int first = 2 + claFtpSocket::kFirstFtpConnections;
  struct Row {
    int cap;         // connections from one address; 0: none
    int mostRefused; // the step that crosses the cap
  };
  for (const Row row : {Row{2, first - 2}, Row{5, first - 5}, Row{12, first + claFtpSocket::kFirstFtpConnections - 12},
                        Row{20, 2 + claFtpSocket::kDefaultFtpConnections - 20}, Row{0, 0}}) {
    SCOPED_TRACE(row.cap);
    server.reset();
    QDir(remote).removeRecursively();
    QDir().mkpath(remote);
    QFile::resize(log, 0);
    QStringList faults{"--log-sessions", "--hold-lane-pasv-until-logins", QString::number(1 + claFtpSocket::kDefaultFtpConnections)};
    if (row.cap) faults << QStringLiteral("--max-cons-per-ip") << QString::number(row.cap);
    server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, faults);
    QStringList taken;
    claRecordingWindow window = TrustingWindow();
    const auto client = PublishTaking(window, taken);
    ASSERT_TRUE(window.finished) << Protocol(window);
    ASSERT_TRUE(window.finishedOk) << client->LastError().toStdString() << Protocol(window);
    ExpectRemoteIsTheBuild();
    EXPECT_EQ(window.protocol.filter(QStringLiteral("the upload goes over fewer")).size(), row.cap ? 1 : 0) << Protocol(window);

    QSet<QString> lanes;
    for (const QString& line : std::as_const(window.protocol)) {
      QString lane;
      if (UnmarkedLine(line, &lane).startsWith(QStringLiteral("-> STOR ")) && !lane.isEmpty()) lanes.insert(lane);
    }
    const QStringList served = QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts);
    qsizetype opened = 0;
    for (const QString& line : served)
      if (line.startsWith(QStringLiteral("OPENED "))) opened = std::max<qsizetype>(opened, line.mid(7).toInt());
    const qsizetype refused = served.filter(QRegularExpression(QStringLiteral("^REFUSED$"))).size();
    const std::string sessions =
        served.filter(QRegularExpression(QStringLiteral("^(OPENED|REFUSED|LOGGED)"))).join(u' ').toStdString();
    const QStringList steps = window.protocol.filter(QStringLiteral("every connection waits for the server"));
    if (row.cap) {
      // Every connection up to the cap was taken, the run's own and its second one among them (and
      // one more where a lane that left for want of work freed its place).
      EXPECT_GE(opened, row.cap) << sessions;
      EXPECT_GE(refused, 1) << sessions;
      EXPECT_LE(refused, row.mostRefused) << sessions;
      const int remembered = claPublishDialogRules::ConnectionsTaken(taken, client->Address, client->Port, client->User);
      EXPECT_GE(remembered, row.cap - 1);
      EXPECT_LE(remembered, row.cap);
    } else {
      EXPECT_EQ(refused, 0) << sessions;
      // Past the second step; a lane that went for want of work at a tier's end is not doubled.
      EXPECT_GT(lanes.size(), 2 * claFtpSocket::kFirstFtpConnections) << sessions;
      EXPECT_LE(lanes.size(), claFtpSocket::kDefaultFtpConnections) << sessions;
      EXPECT_TRUE(taken.isEmpty());
    }
    // Each lane taken stored files, but one of the last step that came in after the work ran out.
    EXPECT_GE(lanes.size(), std::max<qsizetype>(1, opened - 4)) << sessions;
    // Doubling: eight, sixteen, thirty-two, sixty-four; no step after a refusal.
    EXPECT_LE(steps.size(), kDoublings) << Protocol(window);
    if (row.cap && row.cap <= first) EXPECT_EQ(steps.size(), 0) << Protocol(window);
    if (!row.cap) EXPECT_EQ(steps.size(), kDoublings) << Protocol(window);

    QHash<QString, int> stores;
    for (const QString& line : served)
      if (line.startsWith(QStringLiteral("STOR "))) ++stores[line.mid(5)];
    for (auto it = stores.cbegin(); it != stores.cend(); ++it) {
      if (it.key() == QLatin1String(kManifest) || QFileInfo(it.key()).fileName() == claServerFileNames::kManifestAside) continue;
      EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " stored more than once";
    }
  }
}

// A count a host took is where the account's next run starts, never its ceiling: met once at a
// cap of four, the host is asked next time for the count it took, and once it caps no more, the
// run that meets no refusal and has files waiting steps up past it as a first run does, and the
// count kept for the account rises with it.
TEST_P(FtpPublish, ARememberedCountIsWhereTheNextRunStartsAndItRisesWhenTheHostTakesMore) {
  MakeSite();
  for (int i = 0; i < 800; ++i)
    site.Write(QStringLiteral("media/r%1/p%2.jpg").arg(i % 4).arg(i), QByteArray(300 + 13 * (i % 300), char('a' + i % 26)));
  site.Finish();
  connections = 0;
  replyTimeoutMs = kEventTurn.ms;
  QStringList taken;
  // The same host and port for both runs, held between their servers.
  const claHeldPort held;
  quint16 port = 0;
  int capped = 0;
  for (const int cap : {4, 0}) {
    SCOPED_TRACE(cap ? "a cap of four" : "no cap");
    server.reset();
    QDir(remote).removeRecursively();
    QDir().mkpath(remote);
    QFile::resize(log, 0);
    QStringList faults{"--log-sessions", "--hold-lane-pasv-until-logins", QString::number(1 + claFtpSocket::kDefaultFtpConnections)};
    if (cap) faults << QStringLiteral("--max-cons-per-ip") << QString::number(cap);
    // The same host and port: the count is kept for the account there.
    server = std::make_unique<claPyFtpd>(remote, log, pem, &held, faults);
    ASSERT_NE(server->Port, 0);
    port = server->Port;
    claRecordingWindow window = TrustingWindow();
    const auto client = PublishTaking(window, taken);
    ASSERT_TRUE(window.finishedOk) << client->LastError().toStdString() << Protocol(window);
    ExpectRemoteIsTheBuild();
    const int remembered = claPublishDialogRules::ConnectionsTaken(taken, client->Address, client->Port, client->User);
    const QStringList served = QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts);
    const qsizetype refused = served.filter(QRegularExpression(QStringLiteral("^REFUSED$"))).size();
    QSet<QString> lanes;
    for (const QString& line : std::as_const(window.protocol)) {
      QString lane;
      if (UnmarkedLine(line, &lane).startsWith(QStringLiteral("-> STOR ")) && !lane.isEmpty()) lanes.insert(lane);
    }
    if (cap) {
      EXPECT_GE(refused, 1);
      EXPECT_GE(remembered, cap - 1);
      EXPECT_LE(remembered, cap);
      capped = remembered;
      continue;
    }
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(window.protocol.filter(QStringLiteral("the upload goes over fewer")).isEmpty()) << Protocol(window);
    // It began where the host stopped it last time and stepped up from there.
    EXPECT_FALSE(window.protocol.filter(QStringLiteral("every connection waits for the server")).isEmpty()) << Protocol(window);
    EXPECT_GT(lanes.size(), capped - 1) << Protocol(window);
    EXPECT_GT(remembered, capped) << taken.join(u' ').toStdString();
  }
}

// A far server (30 ms each way): at FTP's default count the run reaches all of it, none refused,
// and the far link takes the site whole.
TEST_P(FtpPublish, AFarServerGetsTheDefaultCountOfConnections) {
  MakeSite();
  // Enough files that the last step's lanes, which log in last, still find work.
  for (int i = 0; i < 1500; ++i)
    site.Write(QStringLiteral("media/f%1/p%2.jpg").arg(i % 5).arg(i), QByteArray(2000 + 7 * (i % 300), char('a' + i % 26)));
  site.Finish();
  connections = 0;
  server.reset();
  server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, QStringList{"--delay-ms", "30", "--log-sessions"});
  claRecordingWindow window = TrustingWindow();
  ASSERT_TRUE(Publish(window, nullptr, 120000)) << lastError.toStdString() << Protocol(window);
  ExpectRemoteIsTheBuild();
  QSet<QString> lanes;
  for (const QString& line : std::as_const(window.protocol)) {
    QString lane;
    if (UnmarkedLine(line, &lane).startsWith(QStringLiteral("-> STOR ")) && !lane.isEmpty()) lanes.insert(lane);
  }
  EXPECT_EQ(lanes.size(), claFtpSocket::kDefaultFtpConnections) << Protocol(window);
  EXPECT_EQ(window.protocol.filter(QStringLiteral("every connection waits for the server")).size(), kDoublings) << Protocol(window);
  EXPECT_TRUE(window.protocol.filter(QStringLiteral("the upload goes over fewer")).isEmpty()) << Protocol(window);
}

// A connection whose every transfer the server cuts (426) hands its file to the others, which
// store it, and the run publishes the whole site.
TEST_P(FtpPublish, AConnectionWhoseEveryTransferIsCutHandsItsFileOn) {
  MakeSite();
  for (int i = 0; i < 12; ++i) site.Write(QStringLiteral("media/p%1.jpg").arg(i), QByteArray(3000 * (i + 1), 'p'));
  site.Finish();
  server.reset();
  // The run's own connection is the first; the second is its first extra one.
  server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, QStringList{"--cut-stor-of", "2"});
  claRecordingWindow window = TrustingWindow();
  std::unique_ptr<claPublishWindowServer> client;
  ASSERT_TRUE(Publish(window, &client)) << lastError.toStdString() << Protocol(window);
  EXPECT_TRUE(failed.isEmpty()) << failed.join(u' ').toStdString();
  ExpectRemoteIsTheBuild();
  const QStringList cut = QString::fromUtf8(ReadAll(log)).split(u'\n').filter(QRegularExpression(QStringLiteral("^CUT ")));
  ASSERT_FALSE(cut.isEmpty()) << "the second connection stored nothing";
  EXPECT_TRUE(Stored().contains(cut.first().mid(4))) << cut.first().toStdString() << " went over another connection";
}

// The manifest's additions go in turns over the run's own connection and the journal's second
// one. Whatever ends either in the middle of an addition (a 421 to the APPE, the rows cut half-way
// with no 226, a close right after the 226, the journal refused its data connection), the run ends complete, no error told, the server
// byte for byte the build; and a run killed at the next addition after it leaves a manifest that
// names no file the server lacks, from which the next publish ends complete.
TEST_P(FtpPublish, AnAdditionCutOnEitherConnectionLeavesTheManifestTrue) {
  MakeSite();
  for (int i = 0; i < 240; ++i) site.Write(QStringLiteral("media/m%1/p%2.jpg").arg(i % 6).arg(i), QByteArray(900 + 37 * i, char('a' + i % 26)));
  site.Finish();
  struct Case {
    const char* who;   // whose APPE: the run's own connection's, or the journal's
    const char* nth;
    const char* kind;  // ftp_server.py --fault-appe
  };
  const Case cases[] = {{"journal", "2", "421"}, {"journal", "2", "cut"}, {"journal", "2", "close-226"},
                        {"journal", "2", "425"}, {"run", "3", "421"},     {"run", "3", "cut"},
                        {"run", "3", "close-226"}};
  for (const Case& c : cases) {
    for (const bool killedAfter : {false, true}) {
      SCOPED_TRACE(std::string(c.who) + " " + c.kind + (killedAfter ? ", killed at the next addition" : ""));
      server.reset();
      QDir(remote).removeRecursively();
      QDir().mkpath(remote);
      QFile::resize(log, 0);
      for (const QString& key : site.manifest.Entries().keys()) site.manifest.GetFileInfo(key)->DoNotOverwrite = false;
      server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr,
                                           QStringList{"--fault-appe", c.who, c.nth, c.kind});
      claRecordingWindow window = TrustingWindow();
      bool killed = false;
      if (killedAfter)
        window.onProtocol = [&](const QString& line) {
          if (killed || !UnmarkedLine(line).startsWith(QLatin1String("-> APPE "))) return;
          if (!ReadAll(log).contains("APPE FAULT")) return;
          killed = true;
          server->mProcess.Process()->kill();
        };
      const bool ok = Publish(window);
      ASSERT_TRUE(QString::fromUtf8(ReadAll(log)).contains(QStringLiteral("APPE FAULT %1 %2").arg(c.kind, c.who)))
          << "the fault was not met; " << Protocol(window);
      if (!killedAfter) {
        ASSERT_TRUE(ok) << lastError.toStdString() << Protocol(window);
        EXPECT_TRUE(failed.isEmpty()) << failed.join(u' ').toStdString();
        ExpectRemoteIsTheBuild();
        continue;
      }
      ASSERT_TRUE(killed) << "no addition after the fault; " << Protocol(window);
      EXPECT_FALSE(ok);
      claSolvantoInfoFile left;
      left.SetData(QString::fromUtf8(ReadAll(remote + u'/' + kManifest)));
      ASSERT_TRUE(left.Updating);
      const QMap<QString, QByteArray> built = Tree(site.folder);
      int confirmed = 0;
      for (auto it = built.cbegin(); it != built.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("media/")) || !left.OnServer(it.key())) continue;
        ++confirmed;
        EXPECT_TRUE(ReadAll(remote + u'/' + it.key()) == it.value()) << it.key().toStdString() << " is confirmed but not whole";
      }
      EXPECT_GT(confirmed, 0);
      server->mProcess.Stop();
      server = std::make_unique<claPyFtpd>(remote, log, pem);
      claRecordingWindow next = TrustingWindow();
      ASSERT_TRUE(Publish(next)) << lastError.toStdString() << Protocol(next);
      ExpectRemoteIsTheBuild();
    }
  }
}

// A client asked to publish into a folder the server lacks sends nothing, whoever asks it: not
// into the login folder it lists instead, and the run ends as failed, naming the folder.
TEST_P(FtpPublish, AFolderTheServerLacksGetsNothingWhoeverAsks) {
  MakeSite();
  claRecordingWindow window = TrustingWindow();
  auto client = Connect(window, nullptr, QStringLiteral("/gone/"));
  ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn, "the login folder's listing"));
  client->PublishWebsite();
  ASSERT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun, "the run's end")) << Protocol(window);
  EXPECT_FALSE(window.finishedOk);
  EXPECT_TRUE(client->LastError().contains(QStringLiteral("/gone/"))) << client->LastError().toStdString();
  EXPECT_TRUE(Stored().isEmpty()) << Stored().join(u' ').toStdString();
  EXPECT_TRUE(Tree(remote).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Plain, FtpPublish, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, FtpPublish, ::testing::Values(true));

namespace {
// The large-site runs: over plain FTP only, where the client's work per file is the same.
class FtpResume : public FtpPublish {
 protected:
  void ResumesAfterCuts(int connectionsOfTheRun);
};
}  // namespace

// A 2,000-file publish cut off again and again at random points (the server killed at a STOR,
// while the manifest goes up, in the middle of a file, at a SIZE check, at a confirmation) and
// published once more each time: every run sends again only the file that was in flight (plus at
// most 1 % of the site's bytes), and the last leaves the build on the server. The first cut
// breaks a first publish, before any final manifest is on the server. SOLVANTO_TEST_SEED
// replays the points of a failed run. Over several connections each may have a file in flight.
void FtpResume::ResumesAfterCuts(int connectionsOfTheRun) {
  connections = connectionsOfTheRun;
  qint64 total = 0;
  QHash<QString, qint64> sizes;
  for (int i = 0; i < 2000; ++i) {
    const QString name = QStringLiteral("d%1/f%2.%3").arg(i % 20, 2, 10, QLatin1Char('0')).arg(i).arg(i % 7 ? "jpg" : "html");
    const qint64 size = i % 250 == 3 ? 400000 : 200 + (i * 7919) % 9000;
    site.Write(name, QByteArray(size, char('a' + i % 26)));
    sizes.insert(name, size);
    total += size;
  }
  site.Finish();
  const QByteArray seedText = qgetenv("SOLVANTO_TEST_SEED");
  const quint32 seed = seedText.isEmpty() ? quint32(QDateTime::currentMSecsSinceEpoch()) : seedText.toUInt();
  RecordProperty("SOLVANTO_TEST_SEED", std::to_string(seed));
  SCOPED_TRACE("SOLVANTO_TEST_SEED=" + std::to_string(seed));
  QRandomGenerator random(seed);
  // Each kind of line once, the rest drawn, in a drawn order.
  const QList<const char*> kinds{"-> STOR ", "Data: send bytes ", "-> SIZE ", "-> APPE "};
  QList<const char*> lines = kinds;
  while (lines.size() < 10) lines.append(kinds[random.bounded(int(kinds.size()))]);
  std::shuffle(lines.begin(), lines.end(), std::mt19937(seed));
  QSet<QString> sentBefore;  // stored by an earlier run and not the file in flight
  for (qsizetype c = 0; c < lines.size(); ++c) {
    // Every run sends at least the files no earlier run stored, each with a STOR, its bytes and a
    // SIZE check, and confirms them in additions of 1 % of its bytes each (fewer than a hundred
    // where a large file overshoots, one a file at most): a point drawn from an even share of
    // what is left is reached, and the cuts to come have files to cut.
    const int left = int(2000 - sentBefore.size());
    const int share = std::max(1, (lines[c] == kinds[3] ? std::min(40, left) : left) / int(lines.size() - c));
    const int occurrence = 1 + int(random.bounded(share));
    const char* line = lines[c];
    SCOPED_TRACE(std::string("cut ") + std::to_string(c + 1) + " at " + line + std::to_string(occurrence));
    claRecordingWindow broken = TrustingWindow();
    int seen = 0;
    QHash<QString, QString> lastStored;  // by connection: its file in flight, if any
    broken.onProtocol = [&](const QString& marked) {
      QString lane;
      const QString text = UnmarkedLine(marked, &lane);
      if (text.startsWith(QLatin1String("-> STOR ")) && !text.startsWith(QLatin1String("-> STOR solvanto")))
        lastStored.insert(lane, text.mid(8));
      if (text.startsWith(QLatin1String(line)) && ++seen == occurrence) server->mProcess.Process()->kill();
    };
    EXPECT_FALSE(Publish(broken, nullptr, 600000));
    ASSERT_GE(seen, occurrence) << "the run reached the point";
    QStringList stored = Stored();
    stored.removeAll(QString(kManifest));
    stored.removeAll(QString(kServerCheck));
    qint64 resent = 0;
    for (const QString& path : std::as_const(stored))
      if (sentBefore.contains(path)) resent += sizes.value(path);
    EXPECT_LE(resent, total / 100) << "bytes sent again beyond the files in flight";
    // The last file each connection stored may have been in flight; all others were confirmed.
    if (connections == 1 && !stored.isEmpty()) stored.removeLast();
    for (const QString& path : std::as_const(stored))
      if (!lastStored.values().contains(path)) sentBefore.insert(path);
    server->mProcess.Stop();
    server = std::make_unique<claPyFtpd>(remote, log, pem);
  }
  claRecordingWindow last = TrustingWindow();
  ASSERT_TRUE(Publish(last, nullptr, 600000)) << lastError.toStdString();
  QStringList stored = Stored();
  qint64 resent = 0;
  for (const QString& path : std::as_const(stored))
    if (sentBefore.contains(path)) resent += sizes.value(path);
  EXPECT_LE(resent, total / 100);
  ExpectRemoteIsTheBuild();
}

TEST_P(FtpResume, ABrokenPublishResumesWithTheFileInFlight) { ResumesAfterCuts(1); }

TEST_P(FtpResume, ABrokenPublishOverSeveralConnectionsResumesWithTheFilesInFlight) {
  ResumesAfterCuts(claFtpSocket::kDefaultConnections);
}

// A publish of many small files confirms them in additions to the server's manifest, not one
// per file: each addition names files of at least 1 % of the run's bytes, the last one aside
// (over several connections half of that, as the lanes go on storing meanwhile).
// A cut at an addition leaves a manifest that names only files the server holds, and lacks of
// those at most an addition's worth and, over several connections, the file in flight on each.
// (Over several connections the count of additions varies from run to run with the lanes'
// timing: the cut comes at one late addition that every run reaches, not at the last.)
TEST_P(FtpResume, ManySmallFilesAreConfirmedInAdditionsOfTheBudget) {
  for (int i = 0; i < 1000; ++i) site.Write(QStringLiteral("d%1/f%2.jpg").arg(i % 10).arg(i), QByteArray(300 + i % 7, 'x'));
  site.Finish();
  // Over several connections the cut comes at an addition of the run's own connection, or at
  // one of its second connection's for the manifest.
  const struct Row {
    int connections;
    const char* cutAt;
  } rows[] = {{1, "-> APPE "}, {claFtpSocket::kDefaultConnections, "-> APPE "},
              {claFtpSocket::kDefaultConnections, "[journal] -> APPE "}};
  for (const Row& row : rows) {
    const int runConnections = row.connections;
    SCOPED_TRACE(std::to_string(runConnections) + " connections, cut at " + row.cutAt);
    connections = runConnections;
    QDir(remote).removeRecursively();
    QDir().mkpath(remote);
    for (const QString& key : site.manifest.Entries().keys()) site.manifest.GetFileInfo(key)->DoNotOverwrite = false;
    claRecordingWindow whole = TrustingWindow();
    ASSERT_TRUE(Publish(whole, nullptr, 300000)) << lastError.toStdString();
    const auto additions = [](const claRecordingWindow& w, const char* cutAt) {
      return int(std::count_if(w.protocol.cbegin(), w.protocol.cend(), [&](const QString& line) { return line.startsWith(QLatin1String(cutAt)); }));
    };
    EXPECT_LE(additions(whole, "-> APPE ") + additions(whole, "[journal] -> APPE "), runConnections == 1 ? 101 : 201);
    ExpectRemoteIsTheBuild();

    // Again from an empty server, cut while a late addition goes up (the last one over a single
    // connection): the broken run's manifest names no file the server lacks, and every file the
    // server holds but those stored since the addition before it.
    QDir(remote).removeRecursively();
    QDir().mkpath(remote);
    for (const QString& key : site.manifest.Entries().keys()) site.manifest.GetFileInfo(key)->DoNotOverwrite = false;
    const int over = additions(whole, row.cutAt);
    ASSERT_GT(over, 0) << "no addition went where the cut is";
    const int cutAt = runConnections == 1 ? over : std::max(1, over * 3 / 4);
    claRecordingWindow broken = TrustingWindow();
    int seen = 0;
    broken.onProtocol = [&](const QString& line) {
      if (line.startsWith(QLatin1String(row.cutAt)) && ++seen == cutAt) server->mProcess.Process()->kill();
    };
    EXPECT_FALSE(Publish(broken, nullptr, 300000));
    ASSERT_GE(seen, cutAt) << "the run reached the addition it is cut at";
    claSolvantoInfoFile left;
    left.SetData(QString::fromUtf8(ReadAll(remote + u'/' + kManifest)));
    ASSERT_TRUE(left.Updating);
    int confirmed = 0, stored = 0;
    for (int i = 0; i < 1000; ++i) {
      const QString name = QStringLiteral("d%1/f%2.jpg").arg(i % 10).arg(i);
      const bool complete = QFileInfo(remote + u'/' + name).size() == 300 + i % 7;
      stored += complete;
      if (!left.OnServer(name)) continue;
      ++confirmed;
      EXPECT_TRUE(complete) << name.toStdString() << " is confirmed but not on the server whole";
    }
    EXPECT_GE(confirmed, stored - 1000 / 100 - connections) << "lost beyond the last addition's files";
    if (runConnections == 1) EXPECT_GE(confirmed, 1000 - 1000 / 100 - connections);
    server->mProcess.Stop();
    server = std::make_unique<claPyFtpd>(remote, log, pem);
  }
}

INSTANTIATE_TEST_SUITE_P(Plain, FtpResume, ::testing::Values(false));

namespace {
// Over plain FTP only: the throttling stand-in server reads its data connections without TLS.
class FtpQuietSessions : public FtpPublish {};
}  // namespace

// A server that closes every quiet session (as hosts and routers do) while two large files go
// up slowly over their connections: a connection with nothing left goes, one closed while idle
// is just gone, the run's own is made again where it waited, and the whole site arrives, its
// large files whole.
TEST_P(FtpQuietSessions, AServerClosingQuietSessionsGetsTheWholeSiteOverSeveralConnections) {
  MakeSite();
  for (int i = 0; i < 10; ++i) site.Write(QStringLiteral("media/s%1.jpg").arg(i), QByteArray(2000 + 100 * i, 's'));
  site.Write(QStringLiteral("media/large1.bin"), QByteArray(1500000, 'x'));
  site.Write(QStringLiteral("media/large2.bin"), QByteArray(1200000, 'y'));
  site.Finish();
  server.reset();
  server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr,
                                       QStringList{"--idle-close", "2", "--throttle", "300000", "--rcvbuf", "65536"});
  claRecordingWindow window = TrustingWindow();
  ASSERT_TRUE(Publish(window, nullptr, kPublishRun.ms)) << lastError.toStdString() << Protocol(window);
  EXPECT_TRUE(failed.isEmpty()) << failed.join(u' ').toStdString();
  ExpectRemoteIsTheBuild();
  EXPECT_TRUE(QString::fromUtf8(ReadAll(log)).contains(QStringLiteral("QUIT"))) << "a connection with nothing left goes";
}

INSTANTIATE_TEST_SUITE_P(Plain, FtpQuietSessions, ::testing::Values(false));


// A certificate that does not verify is refused unless the user accepts it: no login goes out.
TEST(FtpsCertificate, AnUnverifiedCertificateIsRefusedByDefault) {
  QTemporaryDir temp;
  QDir().mkpath(temp.filePath("remote"));
  const QString pem = MakeCertificate(temp.path());
  claPyFtpd server(temp.filePath("remote"), temp.filePath("log"), pem);
  claRecordingWindow window;  // refuses
  claPublishWindowServer client;
  PrepareClient(client, window, server.Port, claPyFtpd::User(), claPyFtpd::Password(), true);
  client.Connect();
  ASSERT_TRUE(WaitFor([&] { return window.finished; }, kEventTurn)) << window.protocol.join('\n').toStdString();
  EXPECT_FALSE(window.finishedOk);
  EXPECT_EQ(window.certificateQuestions, 1);
  EXPECT_TRUE(client.LastError().contains(QStringLiteral("certificate"))) << client.LastError().toStdString();
  const QString log = QString::fromUtf8(ReadAll(temp.filePath("log")));
  EXPECT_FALSE(log.contains(QStringLiteral("USER"))) << log.toStdString();
}

// "Always" keeps the certificate by host, port and fingerprint; another certificate on the same
// address asks again.
TEST(FtpsCertificate, AcceptedAlwaysIsKeptAndAChangedFingerprintAsksAgain) {
  QTemporaryDir temp;
  QDir().mkpath(temp.filePath("remote"));
  QDir().mkpath(temp.filePath("one"));
  QDir().mkpath(temp.filePath("two"));
  QSet<QString> trusted;
  const QString first = MakeCertificate(temp.filePath("one"));
  const QString second = MakeCertificate(temp.filePath("two"));
  // Both servers on one address, held between them.
  const claHeldPort held;
  auto server = std::make_unique<claPyFtpd>(temp.filePath("remote"), temp.filePath("log"), first, &held);
  const quint16 port = server->Port;
  const auto login = [&](claRecordingWindow& window) {
    window.trusted = &trusted;
    window.certificateAnswer = claFtpSocket::CertificateAnswer::AcceptAlways;
    claPublishWindowServer client;
    PrepareClient(client, window, port, claPyFtpd::User(), claPyFtpd::Password(), true);
    client.Connect();
    EXPECT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn));
    return client.IsSecure();
  };
  claRecordingWindow a;
  EXPECT_TRUE(login(a));
  EXPECT_EQ(a.certificateQuestions, 1);
  EXPECT_EQ(trusted.size(), 1);
  claRecordingWindow b;
  EXPECT_TRUE(login(b));
  EXPECT_EQ(b.certificateQuestions, 0) << "kept";
  server.reset();
  server = std::make_unique<claPyFtpd>(temp.filePath("remote"), temp.filePath("log"), second, &held);
  claRecordingWindow c;
  EXPECT_TRUE(login(c));
  EXPECT_EQ(c.certificateQuestions, 1) << "another fingerprint on the same address";
}

// A large file over a slow link: the client's bytes wait in the kernel for seconds after the last
// one left the program, and the server's reply follows only once they are all in. It once timed
// out at 97 % again and again and the run failed.
TEST(FtpSlowLink, ALargeFileOverAThrottledDataConnectionPublishes) {
  QTemporaryDir temp;
  claTestSite site;
  site.folder = temp.filePath(QStringLiteral("build"));
  const QString remote = temp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote);
  QByteArray film(12 * 1024 * 1024, Qt::Uninitialized);
  for (qsizetype i = 0; i < film.size(); ++i) film[i] = char((i * 7) % 253);
  site.Write(QStringLiteral("index.html"), "home");
  site.Write(QStringLiteral("media/film.mp4"), film);
  site.Finish();
  claPyFtpd server(remote, temp.filePath(QStringLiteral("log")), {}, nullptr,
                   {QStringLiteral("--throttle"), QStringLiteral("300000"), QStringLiteral("--rcvbuf"), QStringLiteral("16384")});
  claRecordingWindow window;
  claPublishWindowServer client;
  PrepareClient(client, window, server.Port, claPyFtpd::User(), claPyFtpd::Password(), false);
  client.SetReplyTimeout(2000);
  client.SolvantoInfoFile = &site.manifest;
  claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, QString());
  client.Connect();
  ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn));
  client.PublishWebsite();
  ASSERT_TRUE(WaitFor([&] { return window.finished; }, 240000)) << window.protocol.join(u'\n').right(2000).toStdString();
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString();
  EXPECT_TRUE(ReadAll(remote + QStringLiteral("/media/film.mp4")) == film);
}

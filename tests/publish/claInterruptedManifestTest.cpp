// A publish cut off while it writes a manifest (its updating twin at the first store, the final
// one at the end), over FTP and SFTP, over one connection and four: the next publish takes what
// the cut left for this website's interrupted publish and goes on from it, and leaves the build on
// the server with nothing beside it. And a stop tells "nothing was sent" only when no request
// that writes left for the server.
#include <QTimer>
#include <csignal>

#include "Multilingual.h"
#include "claPublishDialogRules.h"
#include "claPublishEvents.h"
#include "claPublishTestSupport.h"
#include "claServerFileNames.h"

using claServerFileNames::kManifest;
using claServerFileNames::kManifestAside;
using claServerFileNames::kServerCheck;
using claServerFileNames::kUpdatingManifest;

namespace {
enum class Over { Ftp, Sftp };

class InterruptedPublish : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    qunsetenv("SSH_AUTH_SOCK");
    site.folder = mTemp.filePath(QStringLiteral("build"));
    QDir().mkpath(site.folder);
    cutConfig = mTemp.filePath(QStringLiteral("cut.conf"));
    cutLog = mTemp.filePath(QStringLiteral("cut.log"));
    ftpLog = mTemp.filePath(QStringLiteral("ftp.log"));
    sftpServer = QStandardPaths::findExecutable(QStringLiteral("sftp-server"), {QStringLiteral("/usr/lib/openssh")});
    ASSERT_FALSE(sftpServer.isEmpty()) << "OpenSSH's sftp-server is not installed";
  }

  // A site of a dozen files in a few folders: enough for four connections to share.
  void MakeSite() {
    site.Write(QStringLiteral("index.html"), "<html>home</html>");
    site.Write(QStringLiteral("about.html"), "<html>about</html>");
    site.Write(QStringLiteral("support/style.css"), "body{}");
    site.Write(QStringLiteral("support/menu.js"), "let menu;");
    for (int i = 0; i < 8; ++i) site.Write(QStringLiteral("media/p%1.jpg").arg(i), QByteArray(5000 + 700 * i, char('a' + i)));
    site.Finish();
  }
  // The next build: a page changed, a file gone, a file new.
  void ChangeSite() {
    site.Write(QStringLiteral("index.html"), "<html>home v2</html>");
    QFile::remove(site.folder + QStringLiteral("/support/menu.js"));
    site.Write(QStringLiteral("media/new.bin"), QByteArray(30000, 'n'));
    site.Finish();
  }

  // The server for the next run: FTP with `faults` (ftp_server.py's), SFTP through the cutter,
  // cutting where `cut` says ("open 2"; empty: nowhere), its sftp-server given `sftpOptions`.
  void Serve(Over over, const QStringList& faults = {}, const QString& cut = {}, const QString& sftpOptions = {}) {
    QFile::remove(cutConfig);
    QFile::remove(cutConfig + QStringLiteral(".count"));
    if (!cut.isEmpty()) WriteAll(cutConfig, cut.toUtf8());
    if (over == Over::Ftp) {
      ftp.reset();
      remote = mTemp.filePath(QStringLiteral("ftp-root"));
      QDir().mkpath(remote);
      ftp = std::make_unique<claPyFtpd>(remote, ftpLog, QString(), nullptr, faults);
      ASSERT_NE(ftp->Port, 0);
      return;
    }
    remote = mTemp.filePath(QStringLiteral("home/www"));
    QDir().mkpath(remote);
    if (sshd && sshdOptions == sftpOptions) return;
    sshd.reset();
    sshdOptions = sftpOptions;
    const QString ssh = mTemp.filePath(QStringLiteral("ssh"));
    QDir().mkpath(ssh);
    const QString command = QStringLiteral("/usr/bin/python3 '%1' '%2 %3' '%4' '%5'")
                                .arg(QStringLiteral(SOLVANTO_PUBLISH_TESTS "/sftp_cutter.py"), sftpServer, sftpOptions, cutConfig, cutLog);
    sshd = std::make_unique<claSshd>(mTemp.filePath(QStringLiteral("home")), ssh, 0, command);
    ASSERT_NE(sshd->Port, 0);
  }

  // One run as the quick re-publish drives it: connect, read the folder, take the server's
  // manifest for this website's when the rule says so (else the user would be asked), publish.
  bool Publish(Over over, int connections, claRecordingWindow& window, bool* sameWebsite = nullptr) {
    claPublishWindowServer client;
    Prepare(client, over, connections, window);
    if (over == Over::Ftp) client.ConnectAccount();
    else client.Connect();
    EXPECT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, 20000)) << Protocol(window);
    if (window.finished) return false;
    const bool same = claPublishDialogRules::SameWebsite(client.RemoteSolvantoInfoFile.get(), &site.manifest);
    if (sameWebsite) *sameWebsite = same;
    if (same)
      claPublishUploadList::SyncWebsite(site.manifest, *client.RemoteSolvantoInfoFile, QStringLiteral("media"), false, false,
                                        site.version);
    client.PublishWebsite();
    EXPECT_TRUE(WaitFor([&] { return window.finished; }, 60000)) << Protocol(window);
    lastError = client.LastError();
    lastEnd = claPublishEvents::NotFinished(claPublishEvents::Read(client, claPublishEvents::Owner::Quick, false, true));
    return window.finishedOk;
  }

  void Prepare(claPublishWindowServer& client, Over over, int connections, claRecordingWindow& window) {
    client.Parent = &window;
    client.Initalize();
    client.Address = QStringLiteral("127.0.0.1");
    if (over == Over::Ftp) {
      client.Port = ftp->Port;
      client.User = claPyFtpd::User();
      client.Password = claPyFtpd::Password();
    } else {
      client.UseSftp = true;
      client.Port = sshd->Port;
      client.User = QStringLiteral("site");
      client.KnownHostsFile = mTemp.filePath(QStringLiteral("known_hosts"));
      client.KeyFolder = mTemp.filePath(QStringLiteral("ssh/keys"));
      client.WorkingDirectoryPath = QStringLiteral("/www/");
    }
    client.Connections = connections;
    client.SolvantoInfoFile = &site.manifest;
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, mTemp.path());
    claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
  }

  static claRecordingWindow Window() {
    claRecordingWindow w;
    w.hostKeyAnswer = claFtpSocket::CertificateAnswer::AcceptOnce;
    return w;
  }
  static std::string Protocol(const claRecordingWindow& w) { return w.protocol.join(u'\n').right(3000).toStdString(); }

  // The server's folder is the build (its updating twin goes only under the manifest's name):
  // no copy written aside, no probe, nothing else.
  void ExpectRemoteIsTheBuild() {
    QMap<QString, QByteArray> expected = Tree(site.folder);
    expected.remove(QString(kUpdatingManifest));
    const QMap<QString, QByteArray> actual = Tree(remote);
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString();
    EXPECT_FALSE(actual.contains(QString(kManifestAside)));
  }

  QTemporaryDir mTemp;
  claTestSite site;
  QString remote;
  QString cutConfig, cutLog, ftpLog, sftpServer, sshdOptions;
  std::unique_ptr<claPyFtpd> ftp;
  std::unique_ptr<claSshd> sshd;
  QString lastError;
  QString lastEnd;  // what the last run's end tells its user
};
}  // namespace

// Every point at which a manifest is written, cut there (the server closes the connection, or its
// SFTP session dies): the first store of the run (the updating twin, at once the first publish's
// first store) and the final manifest's store and rename, on servers that rename over a file and
// on ones that rename over none (the live manifest removed first). Before, such a cut left an
// empty manifest that the next run took for another website's, so that the command line and the
// quick re-publish refused the user's own site.
TEST_F(InterruptedPublish, TheNextPublishGoesOnFromACutAtEveryWriteOfAManifest) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  const QString manifestLeft = Multilingual::GetString(QStringLiteral("PublishErrorManifestLeftForNextPublish"), QString(kManifest));
  ASSERT_TRUE(manifestLeft.contains(QString(kManifest)));
  const struct Row {
    const char* name;
    Over over;
    bool republish;  // the broken run publishes a changed site over a published one
    QStringList ftpFaults;
    const char* sftpCut;
    const char* sftpOptions;
  } rows[] = {
      {"FTP: the first store of a first publish", Over::Ftp, false, {"--cut-manifest", "STOR", "1"}, "", ""},
      {"FTP: the first store of a republish", Over::Ftp, true, {"--cut-manifest", "STOR", "1"}, "", ""},
      {"FTP: the final manifest's store", Over::Ftp, false, {"--cut-manifest", "STOR", "2"}, "", ""},
      {"FTP: the final manifest's RNFR", Over::Ftp, true, {"--cut-manifest", "RNFR", "2"}, "", ""},
      {"FTP: the final manifest's RNTO", Over::Ftp, true, {"--cut-manifest", "RNTO", "2"}, "", ""},
      // The twin's RNTO refused, its DELE and its RNTO again; then the final's first RNTO
      // refused, the live manifest removed, and the cut at its second.
      {"FTP: the RNTO after the removal, on a server that renames over nothing", Over::Ftp, true,
       {"--no-rename-over", "--cut-manifest", "RNTO", "4"}, "", ""},
      // A server that renames nothing: each manifest goes aside (1, 3), then over the live one
      // (2, 4), cut at the final's: the live manifest is empty, its whole copy aside.
      {"FTP: the final manifest's store over the live one, on a server that renames nothing", Over::Ftp, true,
       {"--no-rename", "--cut-manifest", "STOR", "4"}, "", ""},
      {"SFTP: the first store of a first publish", Over::Sftp, false, {}, "open 1", ""},
      {"SFTP: the first store of a republish", Over::Sftp, true, {}, "open 1", ""},
      {"SFTP: the final manifest's store", Over::Sftp, false, {}, "open 2", ""},
      {"SFTP: the final manifest's rename", Over::Sftp, true, {}, "rename 2", ""},
      // A server without posix-rename: the twin's rename refused over the live manifest, its
      // removal and the rename again (2); the same for the final manifest, cut at its second.
      {"SFTP: the rename after the removal, without posix-rename", Over::Sftp, true, {}, "rename 4", "-P posix-rename"},
  };
  for (const Row& row : rows) {
    for (const int connections : {1, claFtpSocket::kDefaultConnections}) {
      SCOPED_TRACE(testing::Message() << row.name << ", " << connections << " connection(s)");
      QDir(mTemp.filePath(QStringLiteral("ftp-root"))).removeRecursively();
      QDir(mTemp.filePath(QStringLiteral("home/www"))).removeRecursively();
      QDir(site.folder).removeRecursively();
      QFile::remove(cutLog);
      MakeSite();
      if (row.republish) {
        ASSERT_NO_FATAL_FAILURE(Serve(row.over, {}, {}, QString::fromLatin1(row.sftpOptions)));
        claRecordingWindow first = Window();
        ASSERT_TRUE(Publish(row.over, connections, first)) << lastError.toStdString() << Protocol(first);
        ChangeSite();
      }
      ASSERT_NO_FATAL_FAILURE(Serve(row.over, row.ftpFaults, QString::fromLatin1(row.sftpCut), QString::fromLatin1(row.sftpOptions)));
      claRecordingWindow broken = Window();
      EXPECT_FALSE(Publish(row.over, connections, broken)) << "the cut ends the run";
      // A cut of the final manifest alone leaves every file up: its end names the manifest as
      // what is left, and says that the next publish sends it.
      if (QString::fromLatin1(row.name).contains(QStringLiteral("final manifest")) ||
          QString::fromLatin1(row.name).contains(QStringLiteral("after the removal"))) {
        EXPECT_TRUE(lastEnd.contains(manifestLeft)) << lastEnd.toStdString();
      }
      const QString cuts = QString::fromUtf8(ReadAll(row.over == Over::Ftp ? ftpLog : cutLog));
      EXPECT_TRUE(cuts.contains(QStringLiteral("CUT MANIFEST"))) << "the run reached the point; " << Protocol(broken);
      ASSERT_NO_FATAL_FAILURE(Serve(row.over, {}, {}, QString::fromLatin1(row.sftpOptions)));
      site.Finish();  // the same build, its marks of the broken run gone
      claRecordingWindow next = Window();
      bool same = false;
      EXPECT_TRUE(Publish(row.over, connections, next, &same)) << lastError.toStdString() << Protocol(next);
      EXPECT_TRUE(same) << "the manifest the cut left is taken for another website's";
      ExpectRemoteIsTheBuild();
      QFile::resize(ftpLog, 0);
    }
  }
}

// "Nothing was sent" is what a stop says only when no request that writes went to the server:
// a stop while the folder is read, not one while the first store waits for the server's answer
// (before, only a confirmed store counted, and a stop there said nothing was sent while the
// server's manifest was emptied).
TEST_F(InterruptedPublish, AStopSaysNothingWasSentOnlyWhenNoWritingRequestLeft) {
  MakeSite();
  const struct Row {
    const char* name;
    Over over;
    bool inTheFirstStore;
  } rows[] = {
      {"FTP: a stop while the folder is read", Over::Ftp, false},
      {"FTP: a stop during the first store", Over::Ftp, true},
      {"SFTP: a stop while the folder is read", Over::Sftp, false},
      {"SFTP: a stop during the first store", Over::Sftp, true},
  };
  for (const Row& row : rows) {
    for (const int connections : {1, claFtpSocket::kDefaultConnections}) {
      SCOPED_TRACE(testing::Message() << row.name << ", " << connections << " connection(s)");
      QFile::resize(ftpLog, 0);
      // A server that takes the first store and answers nothing more of it.
      ASSERT_NO_FATAL_FAILURE(Serve(row.over, row.inTheFirstStore ? QStringList{"--stall-stor"} : QStringList{}));
      claRecordingWindow window = Window();
      bool stopped = false;
      window.onStatus = [&](claFtpSocket::ConnectionStatus status, const QString& text, qint64 percent) {
        if (row.over != Over::Sftp || stopped || status != claFtpSocket::ConnectionStatus::Uploading || percent != 0 ||
            text != kUpdatingManifest)
          return;
        // The session's server stops before the store's request reaches it: it goes out, and is
        // never answered.
        sshd->Signal(SIGSTOP);
        stopped = true;
      };
      claPublishWindowServer client;
      Prepare(client, row.over, connections, window);
      client.SetReplyTimeout(1500);
      if (row.over == Over::Ftp) client.ConnectAccount();
      else client.Connect();
      ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, 20000)) << Protocol(window);
      ASSERT_FALSE(window.finished) << Protocol(window);
      if (row.inTheFirstStore) {
        client.PublishWebsite();
        const auto inTheStore = [&] {
          return row.over == Over::Ftp ? ReadAll(ftpLog).contains("STALLED") : stopped;
        };
        ASSERT_TRUE(WaitFor(inTheStore, 20000, "the first store under way")) << Protocol(window);
      }
      EXPECT_FALSE(client.StoredAny()) << "nothing was confirmed";
      client.Cancel();
      EXPECT_TRUE(WaitFor([&] { return !client.IsConnected(); }, 20000)) << Protocol(window);
      EXPECT_EQ(client.WriteSent(), row.inTheFirstStore) << Protocol(window);
      if (sshd && sshd->mPaused) sshd->Signal(SIGCONT);
    }
  }
}

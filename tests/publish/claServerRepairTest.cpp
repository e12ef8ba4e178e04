// "Check the server" against real servers (pyftpdlib over FTP and FTPS, vsftpd over FTPS, OpenSSH's
// sshd over SFTP): a published site of a few hundred files, dot-files among them, some of them
// deleted or truncated on the server, is checked; what the check reports, what it sends on a yes
// and on a no, and what the server holds afterwards. vsftpd leaves dot-files out of its listings,
// as many servers do. The listings' comparison on its own goes without a server.
#include <QRegularExpression>
#include <QFileInfo>
#include <QRandomGenerator>
#include <random>

#include "claPublishTestSupport.h"
#include "Multilingual.h"
#include "claServerFileNames.h"
#include "claServerRepair.h"

using claServerFileNames::kManifest;
using claServerFileNames::kServerCheck;
using claServerFileNames::kUpdatingManifest;

namespace {

enum class Transport { Ftp, Ftps, Sftp, Vsftpd };

std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
  switch (info.param) {
    case Transport::Ftp: return "Ftp";
    case Transport::Ftps: return "Ftps";
    case Transport::Sftp: return "Sftp";
    case Transport::Vsftpd: return "Vsftpd";
  }
  return {};
}

// The window's part: the check's findings recorded, its question answered as set.
class claCheckingWindow : public claRecordingWindow {
 public:
  bool answer = false;
  int checks = 0;
  claServerRepair::Findings findings;
  // Runs while the question is shown, as a modal question's event loop lets the client run.
  std::function<void()> whileAsked;
  bool tcpServer_ServerChecked(const claServerRepair::Findings& found) override {
    ++checks;
    findings = found;
    if (whileAsked && !found.Damaged().isEmpty()) whileAsked();
    return answer;
  }
};

constexpr int kDamaged = 20;
const QDateTime kAged = QDateTime::fromSecsSinceEpoch(1000000000);

class ServerRepair : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    // The check's message is read in English.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    qunsetenv("SSH_AUTH_SOCK");
    site.folder = mTemp.filePath(QStringLiteral("build"));
    QDir().mkpath(site.folder);
    if (GetParam() == Transport::Sftp) {
      const QString home = mTemp.filePath(QStringLiteral("home"));
      remote = home + QStringLiteral("/www");
      ssh = mTemp.filePath(QStringLiteral("ssh"));
      QDir().mkpath(ssh);
      QDir().mkpath(remote);
      sshd = std::make_unique<claSshd>(home, ssh);
      ASSERT_NE(sshd->Port, 0);
    } else if (GetParam() == Transport::Vsftpd) {
      const QString root = mTemp.filePath(QStringLiteral("ftproot"));
      remote = root + QStringLiteral("/www");
      QDir().mkpath(remote);
      vsftpd = std::make_unique<claVsftpd>(root, mTemp.path());
      ASSERT_NE(vsftpd->Port, 0);
    } else {
      const QString root = mTemp.filePath(QStringLiteral("ftproot"));
      remote = root + QStringLiteral("/www");
      QDir().mkpath(remote);
      const QString pem = GetParam() == Transport::Ftps ? MakeCertificate(mTemp.path()) : QString();
      ftpd = std::make_unique<claPyFtpd>(root, mTemp.filePath(QStringLiteral("ftp.log")), pem, nullptr, faults);
      ASSERT_NE(ftpd->Port, 0);
    }
    MakeSite();
  }

  // About three hundred files in nested folders, each of its own size; a page name with a blank;
  // dot-files, one in a dot-folder.
  void MakeSite() {
    QRandomGenerator sizes(7);
    const auto bytes = [&](char fill) { return QByteArray(40 + int(sizes.bounded(3000)), fill); };
    site.Write(QStringLiteral("index.html"), "<html>home</html>" + bytes('i'));
    site.Write(QStringLiteral("about us.html"), "<html>about</html>" + bytes('a'));
    for (int i = 0; i < 80; ++i) site.Write(QStringLiteral("page%1.html").arg(i), bytes('h'));
    for (int i = 0; i < 120; ++i) site.Write(QStringLiteral("media/pic%1.png").arg(i), bytes('p'));
    for (int i = 0; i < 60; ++i) site.Write(QStringLiteral("media/gallery/big %1.jpg").arg(i), bytes('j'));
    for (int i = 0; i < 30; ++i) site.Write(QStringLiteral("support/s%1.css").arg(i), bytes('c'));
    for (int i = 0; i < 10; ++i) site.Write(QStringLiteral("support/js/s%1.js").arg(i), bytes('s'));
    site.Write(QString::fromLatin1(kHtaccess), "Options -Indexes\n" + bytes('o'));
    site.Write(QString::fromLatin1(kSecurityTxt), "Contact: mailto:site@example.org\n" + bytes('t'));
    site.Finish();
  }

  void Prepare(claPublishWindowServer& client, claRecordingWindow& window) {
    client.Parent = &window;
    client.Initalize();
    client.Address = QStringLiteral("127.0.0.1");
    client.WorkingDirectoryPath = QStringLiteral("/www/");
    if (GetParam() == Transport::Sftp) {
      client.UseSftp = true;
      client.Port = sshd->Port;
      client.User = QStringLiteral("site");
      client.KnownHostsFile = mTemp.filePath(QStringLiteral("known_hosts"));
      client.KeyFolder = ssh + QStringLiteral("/keys");
      window.hostKeyAnswer = claFtpSocket::CertificateAnswer::AcceptAlways;
    } else if (GetParam() == Transport::Vsftpd) {
      client.Port = vsftpd->Port;
      client.User = QStringLiteral("anonymous");
      client.Password = QStringLiteral("guest-secret");
      client.UseSsl = true;
      window.certificateAnswer = claFtpSocket::CertificateAnswer::AcceptOnce;
    } else {
      client.Port = ftpd->Port;
      client.User = claPyFtpd::User();
      client.Password = claPyFtpd::Password();
      client.UseSsl = GetParam() == Transport::Ftps;
      window.certificateAnswer = claFtpSocket::CertificateAnswer::AcceptOnce;
    }
    client.SolvantoInfoFile = &site.manifest;
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, mTemp.path());
    claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
  }

  // The port of the row's server, whichever kind it is.
  quint16 ServerPort() const {
    switch (GetParam()) {
      case Transport::Sftp: return sshd->Port;
      case Transport::Vsftpd: return vsftpd->Port;
      case Transport::Ftp:
      case Transport::Ftps: break;
    }
    return ftpd->Port;
  }

  bool Connect(claPublishWindowServer& client, claRecordingWindow& window) {
    Prepare(client, window);
    client.Connect();
    EXPECT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, 30000)) << Protocol(window);
    return !window.finished && window.lastFolder == QStringLiteral("www");
  }

  void Publish() {
    claRecordingWindow window;
    claPublishWindowServer client;
    ASSERT_TRUE(Connect(client, window)) << Protocol(window);
    client.PublishWebsite();
    ASSERT_TRUE(WaitFor([&] { return window.finished; }, 120000)) << Protocol(window);
    ASSERT_TRUE(window.finishedOk) << client.LastError().toStdString() << Protocol(window);
    client.Disconnect();
  }

  // One check as the window runs it: connect, list the site's folder, check, answer.
  void Check(claCheckingWindow& window, claPublishWindowServer& client) {
    ASSERT_TRUE(Connect(client, window)) << Protocol(window);
    const int listings = window.fileLists;
    ASSERT_TRUE(client.CheckServerFiles(QStringLiteral("media"), site.version));
    ASSERT_TRUE(WaitFor([&] { return window.checks > 0 || window.finished; }, 60000)) << Protocol(window);
    ASSERT_EQ(window.checks, 1) << Protocol(window);
    // The walk's listings stay the check's: the window sees the site's folder again, once.
    EXPECT_EQ(window.fileLists, listings + 1) << Protocol(window);
    EXPECT_EQ(window.lastFolder, QStringLiteral("www"));
    if (window.answer && !window.findings.Damaged().isEmpty()) {
      ASSERT_TRUE(WaitFor([&] { return window.finished; }, 120000)) << Protocol(window);
      EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString() << Protocol(window);
    }
  }

  // Deletes or truncates `count` files of the site on the server, chosen by `seed`; answers their
  // relative paths.
  QStringList Damage(unsigned seed, int count) {
    QStringList files;
    for (auto it = site.manifest.Entries().cbegin(); it != site.manifest.Entries().cend(); ++it)
      if (!it->IsFolder && it.key() != QString(kManifest)) files.append(claFtpSocket::SafeRemotePath(it.key()));
    std::mt19937 random(seed);
    std::shuffle(files.begin(), files.end(), random);
    files = files.mid(0, count);
    for (const QString& file : std::as_const(files)) {
      const QString path = remote + u'/' + file;
      if (random() % 2) {
        EXPECT_TRUE(QFile::remove(path)) << file.toStdString();
      } else {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(f.size() / 2)) << file.toStdString();
      }
    }
    files.sort();
    return files;
  }

  static unsigned Seed() {
    const QByteArray given = qgetenv("SOLVANTO_REPAIR_SEED");
    const unsigned seed = given.isEmpty() ? QRandomGenerator::global()->generate() : given.toUInt();
    std::cout << "damage seed " << seed << " (SOLVANTO_REPAIR_SEED repeats it)" << std::endl;
    return seed;
  }

  // Dates every remote file back, so that whatever is written later shows in its date.
  void AgeRemote() {
    QDirIterator it(remote, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(kAged, QFileDevice::FileModificationTime));
    }
  }
  QStringList WrittenSinceAged() const {
    QStringList out;
    QDirIterator it(remote, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      if (it.fileInfo().lastModified() != kAged) out.append(QDir(remote).relativeFilePath(it.filePath()));
    }
    out.sort();
    return out;
  }

  // The files the run stored by the client's protocol (FTP's STOR lines, SFTP's "stored" lines),
  // the manifest and the probe left out.
  static QStringList Stored(const claRecordingWindow& window) {
    QStringList stored;
    for (const QString& marked : window.protocol)
      for (const QString line = UnmarkedLine(marked);
           const QLatin1StringView start : {QLatin1StringView("-> STOR "), QLatin1StringView("SFTP: stored ")})
        if (line.startsWith(start)) stored.append(line.mid(start.size()));
    stored.removeAll(QString(kManifest));
    stored.removeAll(QString(claServerFileNames::kManifestAside));
    stored.removeAll(QString(kServerCheck));
    stored.sort();
    return stored;
  }

  // The files the client asked the server about with SIZE.
  static QStringList AskedSizes(const claRecordingWindow& window) {
    QStringList asked;
    for (const QString& line : window.protocol)
      if (line.startsWith(QStringLiteral("-> SIZE "))) asked.append(line.mid(8));
    asked.sort();
    return asked;
  }

  void ExpectRemoteIsTheBuild() {
    QMap<QString, QByteArray> expected = Tree(site.folder);
    expected.remove(QString(kUpdatingManifest));
    QMap<QString, QByteArray> actual = Tree(remote);
    EXPECT_EQ(actual.take(QStringLiteral("foreign.txt")), QByteArray("not the program's"));
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString();
  }

  static QStringList Decoded(const QStringList& keys) {
    QStringList out;
    for (const QString& key : keys) out.append(claFtpSocket::SafeRemotePath(key));
    out.sort();
    return out;
  }

  static std::string Joined(const QStringList& list) { return list.join(QStringLiteral(" | ")).toStdString(); }

  static std::string Protocol(const claRecordingWindow& w) { return w.protocol.join(u'\n').right(4000).toStdString(); }

  QStringList faults;  // ftp_server.py's, set before SetUp
  QTemporaryDir mTemp;
  claTestSite site;
  QString remote;
  // The site's folder as the client names it: FTP below the login folder, SFTP from the root.
  QString ShownFolder() const { return GetParam() == Transport::Sftp ? remote + u'/' : QStringLiteral("/www/"); }
  QString ssh;
  std::unique_ptr<claPyFtpd> ftpd;
  std::unique_ptr<claSshd> sshd;
  std::unique_ptr<claVsftpd> vsftpd;
  static constexpr const char* kHtaccess = "support/saved/.htaccess";
  static constexpr const char* kSecurityTxt = ".well-known/security.txt";
};

}  // namespace

TEST_P(ServerRepair, DamagedFilesAreAllFoundAndOnlyTheyAreSentAgain) {
  ASSERT_GE(site.manifest.Count(), 300);
  ASSERT_NO_FATAL_FAILURE(Publish());
  const unsigned seed = Seed();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  WriteAll(remote + QStringLiteral("/foreign.txt"), "not the program's");
  const QStringList damaged = Damage(seed, kDamaged);
  ASSERT_EQ(damaged.size(), kDamaged);
  ASSERT_NO_FATAL_FAILURE(AgeRemote());

  claCheckingWindow window;
  window.answer = true;
  claPublishWindowServer client;
  ASSERT_NO_FATAL_FAILURE(Check(window, client));
  ASSERT_TRUE(window.findings.Error.isEmpty()) << window.findings.Error.toStdString();
  EXPECT_EQ(Joined(Decoded(window.findings.Damaged())), Joined(damaged)) << Protocol(window);
  EXPECT_GE(window.findings.Checked, site.manifest.Count() - 1);
  EXPECT_EQ(window.findings.AlsoChanged, 0);
  // The message names the counts; its explanation the first names.
  const qsizetype deleted = window.findings.Missing.size();
  EXPECT_TRUE(claServerRepair::Message(window.findings).contains(QString::number(deleted)));
  EXPECT_TRUE(claServerRepair::Explanation(window.findings).contains(claFtpSocket::SafeRemotePath(window.findings.Damaged().first())));

  EXPECT_EQ(Joined(Stored(window)), Joined(damaged)) << Protocol(window);
  QStringList written = damaged;
  written.append(QString(kManifest));
  written.sort();
  EXPECT_EQ(Joined(WrittenSinceAged()), Joined(written)) << Protocol(window);
  ExpectRemoteIsTheBuild();
}

TEST_P(ServerRepair, AnIntactServerIsReportedSoAndNothingIsSent) {
  ASSERT_NO_FATAL_FAILURE(Publish());
  WriteAll(remote + QStringLiteral("/foreign.txt"), "not the program's");
  ASSERT_NO_FATAL_FAILURE(AgeRemote());

  claCheckingWindow window;
  window.answer = true;
  claPublishWindowServer client;
  ASSERT_NO_FATAL_FAILURE(Check(window, client));
  EXPECT_TRUE(window.findings.Error.isEmpty()) << window.findings.Error.toStdString();
  EXPECT_TRUE(window.findings.Damaged().isEmpty()) << window.findings.Damaged().join(u' ').toStdString();
  EXPECT_GE(window.findings.Checked, site.manifest.Count() - 1);
  EXPECT_FALSE(window.finished);
  EXPECT_TRUE(Stored(window).isEmpty());
  EXPECT_TRUE(WrittenSinceAged().isEmpty()) << WrittenSinceAged().join(u' ').toStdString();
  ExpectRemoteIsTheBuild();
  // Only the files a listing leaves out are asked for: vsftpd's hide the dot-files (the hidden
  // dot-folder is entered and listed all the same), the others show everything.
  const QStringList hidden{QString::fromLatin1(kHtaccess)};
  EXPECT_EQ(Joined(AskedSizes(window)), Joined(GetParam() == Transport::Vsftpd ? hidden : QStringList()));
}

TEST_P(ServerRepair, ANoSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(Publish());
  const unsigned seed = Seed();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  const QStringList damaged = Damage(seed, 5);
  ASSERT_NO_FATAL_FAILURE(AgeRemote());
  const QMap<QString, QByteArray> before = Tree(remote);

  claCheckingWindow window;
  window.answer = false;
  claPublishWindowServer client;
  ASSERT_NO_FATAL_FAILURE(Check(window, client));
  EXPECT_EQ(Joined(Decoded(window.findings.Damaged())), Joined(damaged));
  // Nothing more comes: the connection stays in the site's folder, idle.
  ASSERT_TRUE(client.IsConnected());
  EXPECT_FALSE(window.finished);
  EXPECT_TRUE(Stored(window).isEmpty());
  EXPECT_TRUE(WrittenSinceAged().isEmpty());
  EXPECT_EQ(Tree(remote), before);
}

// The dot-files on their own: deleted, cut short, found and put back; the rest left alone.
TEST_P(ServerRepair, DotFilesAreFoundWhenDamagedAndOnlyThen) {
  ASSERT_NO_FATAL_FAILURE(Publish());
  const QString htaccess = QString::fromLatin1(kHtaccess);
  const QString security = QString::fromLatin1(kSecurityTxt);
  WriteAll(remote + QStringLiteral("/foreign.txt"), "not the program's");
  ASSERT_TRUE(QFile::remove(remote + u'/' + htaccess));
  {
    QFile f(remote + u'/' + security);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(f.size() / 2));
  }
  ASSERT_NO_FATAL_FAILURE(AgeRemote());

  claCheckingWindow window;
  window.answer = true;
  claPublishWindowServer client;
  ASSERT_NO_FATAL_FAILURE(Check(window, client));
  ASSERT_TRUE(window.findings.Error.isEmpty()) << window.findings.Error.toStdString();
  EXPECT_EQ(Joined(Decoded(window.findings.Missing)), Joined({htaccess}));
  EXPECT_EQ(Joined(Decoded(window.findings.Differing)), Joined({security}));
  EXPECT_EQ(Joined(Stored(window)), Joined({security, htaccess}));
  EXPECT_EQ(Joined(WrittenSinceAged()), Joined({security, QString(kManifest), htaccess}));
  ExpectRemoteIsTheBuild();
}

// A site of many folders on a far server (every packet of the control connection delayed): the
// walk lists them over connections of its own beside the client's, and finds exactly what the
// walk over the client alone finds, one folder at a time. The relay delays the control connection
// only; through it pyftpdlib's FTPS data connections end before the first listing arrives, so FTPS
// stands here by vsftpd's.
class ServerRepairFarListing : public ServerRepair {};

TEST_P(ServerRepairFarListing, ManyFoldersAreListedOverSeveralConnectionsAndDecideTheSame) {
  QRandomGenerator sizes(11);
  for (int f = 0; f < 40; ++f)
    for (int i = 0; i < 3; ++i)
      site.Write(QStringLiteral("parts/p%1/sub/x%2.html").arg(f).arg(i), QByteArray(40 + int(sizes.bounded(900)), 'x'));
  site.Finish();
  ASSERT_NO_FATAL_FAILURE(Publish());
  const QStringList damaged = Damage(Seed(), kDamaged);
  const QString python = RequireProgram(QStringLiteral("python3"));
  const QString portFile = mTemp.filePath(QStringLiteral("relay.port"));
  claTestProcess relay;
  relay.Start(python, {QStringLiteral(SOLVANTO_PUBLISH_TESTS "/delay_proxy.py"),
                       QString::number(ServerPort()), portFile,
                       QStringLiteral("--delay-ms"), QStringLiteral("15")});
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(portFile); }, kServerStart, "the relay's port file")) << relay.Output().toStdString();
  const quint16 far = quint16(ReadAll(portFile).toInt());
  const struct {
    const char* name;
    int connections;
    bool beside;
  } cases[] = {{"over the client alone", 1, false}, {"over several", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    claCheckingWindow window;
    claPublishWindowServer client;
    Prepare(client, window);
    client.Port = far;
    client.Connections = c.connections;
    client.Connect();
    ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, 30000)) << Protocol(window);
    ASSERT_TRUE(!window.finished && window.lastFolder == QStringLiteral("www")) << Protocol(window);
    ASSERT_TRUE(client.CheckServerFiles(QStringLiteral("media"), site.version));
    ASSERT_TRUE(WaitFor([&] { return window.checks > 0 || window.finished; }, 120000)) << Protocol(window);
    ASSERT_EQ(window.checks, 1) << Protocol(window);
    EXPECT_TRUE(window.findings.Error.isEmpty()) << window.findings.Error.toStdString();
    EXPECT_EQ(Joined(Decoded(window.findings.Damaged())), Joined(damaged));
    QSet<QString> listers;
    for (const QString& line : std::as_const(window.protocol))
      if (line.startsWith(QStringLiteral("[list "))) listers.insert(line.section(u']', 0, 0));
    const QStringList told = window.protocol.filter(
        QRegularExpression(QStringLiteral("^Check: \\d+ of the \\d+ folders listed over (\\d+) more connections$")));
    if (c.beside) {
      EXPECT_GT(listers.size(), 1) << Protocol(window);
      ASSERT_EQ(told.size(), 1) << Protocol(window);
      EXPECT_GT(told.first().section(u' ', -3, -3).toInt(), 1) << told.first().toStdString();
    } else {
      EXPECT_TRUE(listers.isEmpty()) << Protocol(window);
      EXPECT_TRUE(told.isEmpty()) << Protocol(window);
    }
    EXPECT_EQ(Joined(Stored(window)), "");
    client.Disconnect();
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerRepair,
                         ::testing::Values(Transport::Ftp, Transport::Ftps, Transport::Sftp, Transport::Vsftpd),
                         TransportName);
INSTANTIATE_TEST_SUITE_P(Transports, ServerRepairFarListing,
                         ::testing::Values(Transport::Ftp, Transport::Sftp, Transport::Vsftpd), TransportName);

// A server that hides dot-files and does not answer SIZE: nothing can tell a hidden file from a
// missing one, so the listings' word stands for files, and the check still ends. The hidden
// folder is entered and found.
class ServerRepairHiddenWithoutSize : public ServerRepair {
 protected:
  void SetUp() override {
    faults = QStringList{QStringLiteral("--hide-dot-files"), QStringLiteral("--no-size")};
    ServerRepair::SetUp();
  }
};

TEST_P(ServerRepairHiddenWithoutSize, TheListingsWordStands) {
  ASSERT_NO_FATAL_FAILURE(Publish());
  ASSERT_NO_FATAL_FAILURE(AgeRemote());
  claCheckingWindow window;
  window.answer = false;
  claPublishWindowServer client;
  ASSERT_NO_FATAL_FAILURE(Check(window, client));
  ASSERT_TRUE(window.findings.Error.isEmpty()) << window.findings.Error.toStdString();
  EXPECT_EQ(Joined(Decoded(window.findings.Missing)), Joined({QString::fromLatin1(kHtaccess)}));
  EXPECT_TRUE(window.findings.Differing.isEmpty());
  EXPECT_FALSE(window.finished);
  EXPECT_TRUE(WrittenSinceAged().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerRepairHiddenWithoutSize, ::testing::Values(Transport::Ftp), TransportName);

// A folder of the site the server does not let the client enter nor list: the check says so and sends
// nothing, even with the yes given beforehand, and the client is back in the site's folder.
class ServerRepairRefused : public ServerRepair {
 protected:
  void SetUp() override {
    faults = QStringList{QStringLiteral("--refuse-cwd"), QStringLiteral("www/media/gallery")};
    ServerRepair::SetUp();
  }
};

TEST_P(ServerRepairRefused, AFolderThatCannotBeEnteredFailsTheCheckAndSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(Publish());
  Damage(11, 5);
  ASSERT_NO_FATAL_FAILURE(AgeRemote());
  const QMap<QString, QByteArray> before = Tree(remote);
  claCheckingWindow window;
  window.answer = true;
  claPublishWindowServer client;
  ASSERT_NO_FATAL_FAILURE(Check(window, client));
  EXPECT_TRUE(window.findings.Error.contains(QStringLiteral("media/gallery"))) << window.findings.Error.toStdString();
  EXPECT_TRUE(window.findings.Damaged().isEmpty());
  EXPECT_FALSE(claServerRepair::Explanation(window.findings).isEmpty());
  EXPECT_EQ(client.WorkingDirectoryPath, ShownFolder());
  EXPECT_TRUE(client.IsConnected());
  EXPECT_FALSE(window.finished);
  EXPECT_TRUE(Stored(window).isEmpty());
  EXPECT_TRUE(WrittenSinceAged().isEmpty());
  EXPECT_EQ(Tree(remote), before);
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerRepairRefused, ::testing::Values(Transport::Ftp), TransportName);

// A connection lost in the middle of a check, in a client that published the site before: the
// server drops the control connection at a chosen command (the switch file names it), or goes
// away altogether. The check resumes its own step or ends with its reason; nothing of the earlier
// run is sent again, nothing goes up without the yes, and the client is left fit for a publish.
class ServerRepairLost : public ServerRepair {
 protected:
  void SetUp() override {
    dropSwitch = mTemp.filePath(QStringLiteral("drop"));
    faults = QStringList{QStringLiteral("--hide-dot-files"), QStringLiteral("--drop-once"), dropSwitch};
    ServerRepair::SetUp();
  }

  // Publishes the site with `client`, damages the server, then connects the same client again as
  // the window does and starts the check; `mark` is where the check's protocol begins.
  void PublishedThenChecking(claPublishWindowServer& client, claCheckingWindow& window, unsigned seed) {
    ASSERT_TRUE(Connect(client, window)) << Protocol(window);
    client.PublishWebsite();
    ASSERT_TRUE(WaitFor([&] { return window.finished && !client.IsConnected(); }, 120000)) << Protocol(window);
    ASSERT_TRUE(window.finishedOk) << client.LastError().toStdString() << Protocol(window);
    damaged = Damage(seed, 5);
    ASSERT_NO_FATAL_FAILURE(AgeRemote());
    before = Tree(remote);
    window.finished = window.finishedOk = false;
    window.fileLists = 0;
    ASSERT_TRUE(Connect(client, window)) << Protocol(window);
    mark = window.protocol.size();
    ASSERT_TRUE(client.CheckServerFiles(QStringLiteral("media"), site.version));
  }

  // Every command since the check began that writes to the server, as the protocol names it.
  QStringList Writes(const claRecordingWindow& window) const {
    QStringList writes;
    for (const QString& marked : window.protocol.mid(mark))
      for (const QString line = UnmarkedLine(marked); const char* start : {"-> STOR ", "-> APPE ", "-> MKD ", "-> DELE ", "-> RMD ", "-> SITE ", "SFTP: stored ",
                                "SFTP: made folder ", "SFTP: appended ", "SFTP: removed "})
        if (line.startsWith(QLatin1String(start))) writes.append(line);
    return writes;
  }
  QStringList StoredSinceMark(const claRecordingWindow& window) const {
    claRecordingWindow since;
    since.protocol = window.protocol.mid(mark);
    return Stored(since);
  }

  QString dropSwitch;
  QStringList damaged;
  QMap<QString, QByteArray> before;
  qsizetype mark = 0;
};

// The connection goes in the walk (listing a folder) or in the questions about hidden files (a
// SIZE): after the reconnection the check goes on from that step and finds just the damage.
TEST_P(ServerRepairLost, ALostConnectionResumesTheCheckNeverTheEarlierRun) {
  const struct {
    const char* dropAt;
    bool answer;
  } cases[] = {{"MLSD /www/media", false}, {"SIZE support/saved/.htaccess", false}, {"MLSD /www/support", true}};
  unsigned seed = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dropAt);
    claCheckingWindow window;
    window.answer = c.answer;
    claPublishWindowServer client;
    ASSERT_NO_FATAL_FAILURE(PublishedThenChecking(client, window, seed++));
    WriteAll(dropSwitch, c.dropAt);
    ASSERT_TRUE(WaitFor([&] { return window.checks > 0 || window.finished; }, 60000)) << Protocol(window);
    EXPECT_FALSE(QFile::exists(dropSwitch)) << "the server never dropped the connection";
    EXPECT_TRUE(window.protocol.mid(mark).contains(QStringLiteral("FTP: reconnected"))) << Protocol(window);
    ASSERT_EQ(window.checks, 1) << Protocol(window);
    EXPECT_TRUE(window.findings.Error.isEmpty()) << window.findings.Error.toStdString();
    EXPECT_EQ(Joined(Decoded(window.findings.Damaged())), Joined(damaged));
    if (!c.answer) {
      EXPECT_EQ(Joined(Writes(window)), "") << Protocol(window);
      EXPECT_EQ(Tree(remote), before);
      EXPECT_FALSE(window.finished);
      ASSERT_TRUE(client.IsConnected());
      EXPECT_EQ(client.WorkingDirectoryPath, ShownFolder());
      // A publish from here still works.
      client.PublishWebsite();
    }
    ASSERT_TRUE(WaitFor([&] { return window.finished; }, 120000)) << Protocol(window);
    EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString() << Protocol(window);
    if (c.answer) {
      EXPECT_EQ(Joined(StoredSinceMark(window)), Joined(damaged));
      continue;
    }
    // That publish leaves the damage found as it is, as one after a No does: the next case
    // starts from an intact server.
    EXPECT_EQ(Joined(StoredSinceMark(window)), "");
    for (const QString& file : std::as_const(damaged)) {
      QFile::remove(remote + u'/' + file);
      ASSERT_TRUE(QFile::copy(site.folder + u'/' + file, remote + u'/' + file)) << file.toStdString();
    }
  }
}

// The connection goes while the question is shown. On the yes the run makes it again, as any
// publish does, and sends just the damage; a server that closed the session (its idle 421) ends
// it, and the window hears that the run it switched to is over.
TEST_P(ServerRepairLost, AConnectionLostWhileAskedIsMadeAgainForTheYes) {
  unsigned seed = 7;
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed by a 421" : "dropped");
    claCheckingWindow window;
    window.answer = true;
    claPublishWindowServer client;
    window.whileAsked = [&] {
      WriteAll(dropSwitch, closed ? "NOOP\n421 Control connection timed out." : "NOOP");
      client.SendRawCommand(QStringLiteral("NOOP"));
      EXPECT_TRUE(WaitFor([&] { return !client.IsConnected(); }, 20000));
    };
    ASSERT_NO_FATAL_FAILURE(PublishedThenChecking(client, window, seed++));
    ASSERT_TRUE(WaitFor([&] { return window.checks > 0 && window.finished; }, 60000)) << Protocol(window);
    EXPECT_EQ(window.checks, 1);
    if (closed) {
      EXPECT_TRUE(window.protocol.contains(QStringLiteral("Check: the connection ended before the answer; nothing was sent")))
          << Protocol(window);
      EXPECT_FALSE(window.finishedOk);
      EXPECT_EQ(Joined(Writes(window)), "") << Protocol(window);
      EXPECT_EQ(Tree(remote), before);
    } else {
      EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString() << Protocol(window);
      EXPECT_EQ(Joined(StoredSinceMark(window)), Joined(damaged));
    }
  }
}

// A listing connection lost under a folder's listing: the folder is listed again, on another
// connection, and the check finds just the damage.
TEST_P(ServerRepairLost, AFolderWhoseListingIsLostIsListedAgain) {
  for (int f = 0; f < 40; ++f) site.Write(QStringLiteral("parts/p%1/x.html").arg(f), QByteArray(100 + f, 'x'));
  site.Finish();
  claCheckingWindow window;
  claPublishWindowServer client;
  ASSERT_NO_FATAL_FAILURE(PublishedThenChecking(client, window, 5));
  WriteAll(dropSwitch, "MLSD /www/parts/p17");
  ASSERT_TRUE(WaitFor([&] { return window.checks > 0 || window.finished; }, 60000)) << Protocol(window);
  EXPECT_FALSE(QFile::exists(dropSwitch)) << "the server never dropped the connection";
  ASSERT_EQ(window.checks, 1) << Protocol(window);
  EXPECT_TRUE(window.findings.Error.isEmpty()) << window.findings.Error.toStdString();
  EXPECT_EQ(Joined(Decoded(window.findings.Damaged())), Joined(damaged));
  EXPECT_EQ(Joined(Writes(window)), "") << Protocol(window);
  EXPECT_EQ(window.protocol.mid(mark).filter(QRegularExpression(QStringLiteral("-> MLSD /www/parts/p17/?$"))).size(), 2)
      << Protocol(window);
  EXPECT_FALSE(window.protocol.mid(mark).filter(QStringLiteral("more connections list the")).isEmpty()) << Protocol(window);
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerRepairLost, ::testing::Values(Transport::Ftp), TransportName);

// The server goes away altogether, every session of it (SFTP sessions never reconnect; FTP tries
// a few times and gives up).
class ServerRepairGone : public ServerRepairLost {
 protected:
  void ServerGone() {
    if (sshd) sshd->Signal(SIGKILL);
    if (ftpd) ftpd->mProcess.Stop();
  }
  // Whatever the server holds when the check began stays so; the window heard why it ended.
  void ExpectEndedSendingNothing(claPublishWindowServer& client, claCheckingWindow& window) {
    ASSERT_TRUE(WaitFor([&] { return window.checks > 0 && window.finished; }, 60000)) << Protocol(window);
    EXPECT_EQ(window.checks, 1);
    EXPECT_FALSE(window.finishedOk);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(Joined(Writes(window)), "") << Protocol(window);
    EXPECT_EQ(Joined(StoredSinceMark(window)), "") << Protocol(window);
    EXPECT_EQ(Tree(remote), before);
  }
};

// In the walk: the check ends failed with the client's reason, and nothing is sent.
TEST_P(ServerRepairGone, AServerGoneInTheWalkEndsTheCheckWithItsReason) {
  claCheckingWindow window;
  window.answer = true;
  claPublishWindowServer client;
  const QString at = GetParam() == Transport::Sftp ? QStringLiteral("Check: listing") : QStringLiteral("-> MLSD /www/media");
  window.onProtocol = [&](const QString& line) {
    if (line.startsWith(at)) ServerGone();
  };
  ASSERT_NO_FATAL_FAILURE(PublishedThenChecking(client, window, 5));
  ASSERT_NO_FATAL_FAILURE(ExpectEndedSendingNothing(client, window));
  EXPECT_FALSE(window.findings.Error.isEmpty());
  EXPECT_NE(window.findings.Error, QStringLiteral("The connection ended"));
  EXPECT_EQ(window.findings.Error, client.LastError());
}

// While the question is shown: the yes finds no server, and the run it starts ends failed.
TEST_P(ServerRepairGone, AServerGoneWhileAskedSendsNothingOnTheYes) {
  claCheckingWindow window;
  window.answer = true;
  claPublishWindowServer client;
  window.whileAsked = [&] {
    ServerGone();
    // An FTP client notices at once; an SFTP session at its next call, the run's.
    if (GetParam() != Transport::Sftp) {
      EXPECT_TRUE(WaitFor([&] { return !client.IsConnected(); }, 20000));
    }
  };
  ASSERT_NO_FATAL_FAILURE(PublishedThenChecking(client, window, 9));
  ASSERT_NO_FATAL_FAILURE(ExpectEndedSendingNothing(client, window));
  EXPECT_FALSE(window.findings.Damaged().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerRepairGone, ::testing::Values(Transport::Ftp, Transport::Sftp), TransportName);


// The listing forms the walk reads, and the comparison's rules, without a server.
TEST(ServerRepairCompare, ListingsOfEveryFormGiveKindsAndSizes) {
  struct Case {
    const char* label;
    QString names;
    QString details;
  };
  const QList<Case> cases{
      {"MLSD", "type=cdir;modify=20240101000000; .\r\ntype=pdir; ..\r\ntype=file;size=12;modify=20240101120000; a b.html\r\n"
               "type=dir;modify=20240101120000; media\r\nType=File;Size=0; empty.txt\r\n",
       ""},
      {"NLST and LIST", "a b.html\r\nmedia\r\nempty.txt\r\n",
       "-rw-r--r--   1 u g   12 Jan  1 12:00 a b.html\r\ndrwxr-xr-x   2 u g 4096 Jan  1 12:00 media\r\n"
       "-rw-r--r--   1 u g    0 Jan  1 12:00 empty.txt\r\n"},
      {"LIST only", "",
       "-rw-r--r-- 1 u g 12 Jan 1 12:00 a b.html\ndrwxr-xr-x 2 u g 4096 Jan 1 12:00 media\n"
       "-rw-r--r-- 1 u g 0 Jan 1 12:00 empty.txt\n"},
  };
  for (const Case& c : cases) {
    const claServerRepair::Tree tree = claServerRepair::ParseListing(c.names, c.details);
    EXPECT_EQ(tree.keys(), (QStringList{"a b.html", "empty.txt", "media"})) << c.label;
    EXPECT_EQ(tree.value("a b.html").Size, 12) << c.label;
    EXPECT_EQ(tree.value("empty.txt").Size, 0) << c.label;
    EXPECT_FALSE(tree.value("a b.html").Folder) << c.label;
    EXPECT_TRUE(tree.value("media").Folder) << c.label;
  }
  // Names that could not go back to the server are never entered or compared.
  const claServerRepair::Tree hostile =
      claServerRepair::ParseListing(QStringLiteral("type=dir; ..\r\ntype=file;size=1; a\\b\r\ntype=dir; x\x01y\r\n"), {});
  EXPECT_TRUE(hostile.isEmpty());
}

TEST(ServerRepairCompare, OnlyWhatTheServerShouldHoldUnchangedIsCompared) {
  QTemporaryDir temp;
  claTestSite site;
  site.folder = temp.path();
  site.Write(QStringLiteral("index.html"), "home");
  site.Write(QStringLiteral("new.html"), "not yet published");
  site.Write(QStringLiteral("media/a.png"), "aaaa");
  site.Write(QStringLiteral("media/b.png"), "bbbb");
  site.Write(QStringLiteral("sitemap.xml"), "<urlset>__PAGE_URL__</urlset>");
  site.Finish();
  claPublishWindowServer client;
  claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, QString());
  for (const char* key : {"index.html", "media/", "media/a.png", "media/b.png", "sitemap.xml"})
    site.manifest.GetFileInfo(QString::fromLatin1(key))->DoNotOverwrite = true;
  claServerRepair::Tree tree;
  tree.insert(QStringLiteral("index.html"), {4, false, {}});
  tree.insert(QStringLiteral("media"), {-1, true, {}});
  tree.insert(QStringLiteral("media/a.png"), {3, false, {}});  // cut short
  // media/b.png missing; the sitemap is rewritten on its way up: only its presence counts.
  tree.insert(QStringLiteral("sitemap.xml"), {40, false, {}});
  tree.insert(QStringLiteral("foreign.txt"), {1, false, {}});
  const claServerRepair::Findings found = claServerRepair::Compare(
      site.manifest, client.Uploads, tree, {site.folder + QStringLiteral("/sitemap.xml")});
  EXPECT_EQ(found.Missing, QStringList{QStringLiteral("media/b.png")});
  EXPECT_EQ(found.Differing, QStringList{QStringLiteral("media/a.png")});
  EXPECT_EQ(found.Checked, 5);
  EXPECT_EQ(found.AlsoChanged, 1);  // new.html goes with a publish anyway

  claServerRepair::MarkForRepair(site.manifest, found);
  EXPECT_FALSE(site.manifest.GetFileInfo(QStringLiteral("media/a.png"))->DoNotOverwrite);
  EXPECT_FALSE(site.manifest.GetFileInfo(QStringLiteral("media/b.png"))->DoNotOverwrite);
  EXPECT_TRUE(site.manifest.GetFileInfo(QStringLiteral("index.html"))->DoNotOverwrite);
  EXPECT_TRUE(site.manifest.GetFileInfo(QStringLiteral("media/"))->DoNotOverwrite);
}

// A file is another writer's when its date is later than the manifest's in the same listing, at
// the resolution the listing gives (a second of MLSD or SFTP, a minute or a day of LIST); a date
// that cannot be read, or that could be the same, never counts.
TEST(ServerRepairCompare, AFileWrittenAfterTheManifestIsAnotherWritersAtTheListingsResolution) {
  struct Case {
    const char* label;
    const char* file;
    const char* manifest;
    bool after;
  };
  const Case cases[] = {
      {"MLSD, a second later", "20270104101501", "20270104101500", true},
      {"MLSD, the same second", "20270104101500", "20270104101500", false},
      {"MLSD, earlier", "20270104101459", "20270104101500", false},
      {"MLSD with fractions, a second later", "20270104101501.250", "20270104101500.900", true},
      {"LIST, the same minute", "Jan 04 10:15", "Jan 04 10:15", false},
      {"LIST, a minute later", "Jan 04 10:16", "Jan 04 10:15", true},
      {"LIST of a year, the same day", "Jan 04 2026", "Jan 04 2026", false},
      {"LIST of a year, a day later", "Jan 05 2026", "Jan 04 2026", true},
      {"the file undated", "", "20270104101500", false},
      {"the manifest undated", "20270104101501", "", false},
      {"a date of another form", "gestern 10:15", "20270104101500", false},
      {"MLSD with a broken tail", "20270104101501x", "20270104101500", false},
  };
  for (const Case& c : cases) {
    claServerRepair::RemoteItem file;
    file.Modified = QString::fromLatin1(c.file);
    claServerRepair::RemoteItem manifest;
    manifest.Modified = QString::fromLatin1(c.manifest);
    EXPECT_EQ(claServerRepair::WrittenAfter(file, manifest), c.after) << c.label;
  }
  EXPECT_TRUE(claServerRepair::Dated(QStringLiteral("Jan 04 10:15")).Known());
  EXPECT_EQ(claServerRepair::Dated(QStringLiteral("Jan 04 10:15")).To - claServerRepair::Dated(QStringLiteral("Jan 04 10:15")).From, 59);
  EXPECT_FALSE(claServerRepair::Dated(QStringLiteral("Feb 30 10:15")).Known());

  // The comparison marks such a file damaged although its size is the build's.
  QTemporaryDir temp;
  claTestSite site;
  site.folder = temp.path();
  site.Write(QStringLiteral("index.html"), "home");
  site.Write(QStringLiteral("about.html"), "about");
  site.Finish();
  claPublishWindowServer client;
  claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, QString());
  for (const char* key : {"index.html", "about.html"}) site.manifest.GetFileInfo(QString::fromLatin1(key))->DoNotOverwrite = true;
  claServerRepair::Tree tree;
  tree.insert(QStringLiteral("index.html"), {4, false, QStringLiteral("20270104101600")});
  tree.insert(QStringLiteral("about.html"), {5, false, QStringLiteral("20270104101400")});
  tree.insert(QString(kManifest), {100, false, QStringLiteral("20270104101500")});
  const claServerRepair::Findings found = claServerRepair::Compare(site.manifest, client.Uploads, tree);
  EXPECT_EQ(found.Differing, QStringList{QStringLiteral("index.html")});
  EXPECT_TRUE(found.Missing.isEmpty());
}

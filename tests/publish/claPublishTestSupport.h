#pragma once

#include <QMultiHash>

// Real servers for the publish tests, each started by the test on a free 127.0.0.1 port and
// stopped with it, and a publish window stand-in that records what the FTP client tells it.
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "JobTestSupport.h"
#include "claCreateWebsite.h"
#include "claFtpSocket.h"
#include "claHost.h"
#include "claPublishUploadList.h"
#include "claPublishWindowServer.h"
#include "claServerFileNames.h"
#include "claServerPorts.h"
#include "claSolvantoInfoFile.h"

// A program the test needs; missing means the test fails (never skips).
inline QString RequireProgram(const QString& name) {
  const QString path = QStandardPaths::findExecutable(name);
  EXPECT_FALSE(path.isEmpty()) << name.toStdString() << " is not installed (scripts/install.sh installs it)";
  return path;
}

// A stand-in server or helper the test runs beside the program. What it prints goes into a file
// of its own, never a pipe: a test that waits on the program alone reads no pipe meanwhile, and a
// server whose log filled the pipe's 64 KB would stop in its write, answering nobody.
class claTestProcess {
 public:
  ~claTestProcess() { Stop(); }
  // `environment`: more variables for the program, beside the test's own.
  void Start(const QString& program, const QStringList& args, const QStringList& environment = {}) {
    Stop();
    mPrinted = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("stand-in-XXXXXX.out")));
    EXPECT_TRUE(mPrinted->open()) << mPrinted->errorString().toStdString();
    mPrinted->close();
    mRead = 0;
    mProcess = std::make_unique<QProcess>();
    mProcess->setProcessChannelMode(QProcess::MergedChannels);
    mProcess->setStandardOutputFile(mPrinted->fileName());
    if (!environment.isEmpty()) {
      QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
      for (const QString& variable : environment) all.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
      mProcess->setProcessEnvironment(all);
    }
    if (InheritedDescriptor >= 0) {
      // The socket is closed on exec in the test's other children; this one keeps it.
      const int kept = InheritedDescriptor;
      mProcess->setChildProcessModifier([kept] { ::fcntl(kept, F_SETFD, 0); });
    }
    mProcess->start(program, args);
    EXPECT_TRUE(mProcess->waitForStarted(5000)) << program.toStdString();
  }
  // A descriptor of the test's (a claHeldPort's socket) that the next started program keeps open
  // under its number; -1: none.
  int InheritedDescriptor = -1;
  void Stop() {
    if (mProcess && mProcess->state() != QProcess::NotRunning) {
      mProcess->terminate();
      if (!mProcess->waitForFinished(3000)) {
        mProcess->kill();
        mProcess->waitForFinished(3000);
      }
    }
  }
  // What it printed since the last call.
  QString Output() {
    if (!mPrinted) return {};
    QFile printed(mPrinted->fileName());
    if (!printed.open(QIODevice::ReadOnly) || !printed.seek(mRead)) return {};
    QByteArray bytes = printed.readAll();
    // A character cut by the end of what is written so far waits for the next call.
    qsizetype lead = bytes.size();
    while (lead > 0 && bytes.size() - lead < 4 && (uchar(bytes[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0 && uchar(bytes[lead - 1]) >= 0xC0) {
      const uchar first = uchar(bytes[lead - 1]);
      const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
      if (bytes.size() - (lead - 1) < length) bytes.truncate(lead - 1);
    }
    mRead += bytes.size();
    return QString::fromUtf8(bytes);
  }
  QProcess* Process() { return mProcess.get(); }

 private:
  std::unique_ptr<QProcess> mProcess;
  std::unique_ptr<QTemporaryFile> mPrinted;
  qint64 mRead = 0;
};

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// A self-signed certificate for 127.0.0.1 and its key, in one PEM file.
inline QString MakeCertificate(const QString& folder) {
  const QString openssl = RequireProgram(QStringLiteral("openssl"));
  const QString key = folder + QStringLiteral("/key.pem");
  const QString cert = folder + QStringLiteral("/cert.pem");
  QProcess p;
  p.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  EXPECT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
  const QString both = folder + QStringLiteral("/both.pem");
  WriteAll(both, ReadAll(key) + ReadAll(cert));
  return both;
}

// pyftpdlib serving `root` to user "site" with password "pw&secret", its command log in `log`;
// `faults` are ftp_server.py's options of a careless or slow server ("--throttle", "300000", ...).
// The names the test FTP server (ftp_server.py) logged as stored, in the order they came. A
// manifest is written aside and renamed over the live one: once its RNTO came it counts as
// stored under the live name, where its STOR stood.
inline QStringList StoredInServerLog(const QString& log) {
  QStringList stored;
  qsizetype aside = -1;  // the STOR of the copy aside that a rename may follow
  bool renaming = false;
  for (const QString& line : QString::fromUtf8(ReadAll(log)).split(u'\n')) {
    if (line.startsWith(QStringLiteral("STOR "))) {
      stored.append(line.mid(5));
      if (QFileInfo(stored.last()).fileName() == claServerFileNames::kManifestAside) aside = stored.size() - 1;
    } else if (line.startsWith(QStringLiteral("RNFR "))) {
      renaming = aside >= 0 && QFileInfo(line.mid(5)).fileName() == claServerFileNames::kManifestAside;
    } else if (line.startsWith(QStringLiteral("RNTO ")) && renaming && QFileInfo(line.mid(5)).fileName() == claServerFileNames::kManifest) {
      stored[aside] = line.mid(5);
      aside = -1;
      renaming = false;
    }
  }
  return stored;
}

// A client protocol line without the mark of the connection it came from ("[2] -> STOR x" is
// "-> STOR x"); `lane` gets the mark's number, empty for the run's own connection.
inline QString UnmarkedLine(const QString& line, QString* lane = nullptr) {
  // A lane's number, or the run's own connection's second one for the manifest ("journal").
  static const QRegularExpression mark(QStringLiteral("^\\[(\\d+|journal)\\] "));
  const QRegularExpressionMatch m = mark.match(line);
  if (lane) *lane = m.hasMatch() ? m.captured(1) : QString();
  return m.hasMatch() ? line.mid(m.capturedLength()) : line;
}

// The monotonic clock in milliseconds: the one ftp_server.py's timed log reads, so that the
// client's lines and the server's fall into one order.
inline qint64 claMonotonicMs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class claPyFtpd {
 public:
  // With `held`, the server listens on the test's socket rather than a port of its own choosing.
  claPyFtpd(const QString& root, const QString& log, const QString& tlsPem = {}, const claHeldPort* held = nullptr,
            const QStringList& faults = {}) {
    // Debian's Python, which has the packaged pyftpdlib, whatever else is first on the PATH.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    EXPECT_FALSE(python.isEmpty()) << "/usr/bin/python3 is missing";
    const QString portFile = QDir(QDir::tempPath()).filePath(QStringLiteral("pyftpd-%1-%2.port").arg(QCoreApplication::applicationPid()).arg(qintptr(this)));
    QFile::remove(portFile);
    QStringList args{QStringLiteral(SOLVANTO_PUBLISH_TESTS "/ftp_server.py"), root, portFile, User(), Password(),
                     QStringLiteral("--log"), log};
    if (!tlsPem.isEmpty()) args << QStringLiteral("--tls") << tlsPem;
    if (held) args << QStringLiteral("--listen-fd") << QString::number(held->Descriptor());
    if (!log.isEmpty()) {
      TimedLog = log + QStringLiteral(".timed");
      QFile::remove(TimedLog);
      args << QStringLiteral("--timed-log") << TimedLog;
    }
    args << faults;
    mProcess.InheritedDescriptor = held ? held->Descriptor() : -1;
    mProcess.Start(python, args);
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(portFile); }, kServerStart, "the stand-in server's port file")) << mProcess.Output().toStdString();
    Port = quint16(ReadAll(portFile).toInt());
    QFile::remove(portFile);
  }
  static QString User() { return QStringLiteral("site"); }
  static QString Password() { return QStringLiteral("pw&secret=ä"); }
  quint16 Port = 0;
  // Every connection's commands and replies and the command log's lines, each led by the
  // monotonic time in milliseconds and the connection's number (ftp_server.py --timed-log).
  QString TimedLog;
  claTestProcess mProcess;
};

// What every stand-in for an extra connection's transport shares: a lane only logs in, enters
// the run's folder (at once, here) and stores; every result comes in an event of its own, as a
// real transport's, never once the transport was dropped or began to end.
class claLaneStandIn : public claPublishTransport {
 public:
  explicit claLaneStandIn(Owner& owner) : mOwner(owner) {}
  ~claLaneStandIn() override { claLaneStandIn::Drop(); }
  void EnterFolder(const QString&, const QString&, const QString&, std::function<void(Listing)> done) override {
    Listing result;
    result.Ok = result.Connected = result.Exists = true;
    Post([done = std::move(done), result] { done(result); });
  }
  void MakeFolder(const QString&, std::function<void(Status)>) override { ADD_FAILURE() << "a lane made a folder"; }
  void Remove(const QList<Removal>&, std::function<void(Removals)>) override { ADD_FAILURE() << "a lane removed"; }
  void Confirm(const QString&, const QByteArray&, std::function<void(Status)>) override { ADD_FAILURE() << "a lane confirmed"; }
  void Later(std::function<void()> step) override { Post(std::move(step)); }
  void Drop(int = 0) override {
    ++mGeneration;
    mActive = mEnding = false;
  }
  bool Active() const override { return mActive; }
  bool Connected() const override { return mActive && !mGone; }
  bool Ending() const override { return mEnding; }

 protected:
  // After `turns` events of their own.
  void Post(std::function<void()> step, int turns = 1) {
    QTimer::singleShot(0, &mEvents, [this, generation = mGeneration, step = std::move(step), turns]() mutable {
      if (generation != mGeneration || !mActive || mEnding) return;
      if (turns > 1) Post(std::move(step), turns - 1);
      else step();
    });
  }

  Owner& mOwner;
  QObject mEvents;
  int mGeneration = 0;
  bool mActive = false;
  bool mEnding = false;
  bool mGone = false;  // the connection ended on its own
};

// The publish window as the tests see it: every event recorded, the questions answered as set.
class claRecordingWindow : public claPublishWindowServerParent {
 public:
  claFtpSocket::CertificateAnswer certificateAnswer = claFtpSocket::CertificateAnswer::Refuse;
  claFtpSocket::CertificateAnswer hostKeyAnswer = claFtpSocket::CertificateAnswer::Refuse;
  int hostKeyQuestions = 0;
  QString hostKeyFingerprint;
  int disconnects = 0;
  bool sslStop = true;
  bool ftpErrorStop = true;
  claCreateWebsite* build = nullptr;
  QHash<QString, QString> aliases;

  QStringList protocol;
  QList<claFtpSocket::FtpError> ftpErrors;
  QList<claFtpSocket::ConnectionStatus> statuses;
  int fileLists = 0;
  QString lastFolder;
  QString lastNames;
  QString lastDetails;
  bool finished = false;
  bool finishedOk = false;
  int certificateQuestions = 0;
  int checkServer = 0;
  int sslQuestions = 0;

  // Certificates accepted always, by host, port and fingerprint (the preferences' part).
  QSet<QString>* trusted = nullptr;

  claCreateWebsite* PublishBuild() override { return build; }
  QHash<QString, QString> PublishAliasNames() const override { return aliases; }
  bool tcpServer_CertificateTrusted(const QString& host, quint16 port, const QByteArray& sha256) override {
    return trusted && trusted->contains(host + u' ' + QString::number(port) + u' ' + QString::fromLatin1(sha256.toHex()));
  }
  void tcpServer_TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256) override {
    if (trusted) trusted->insert(host + u' ' + QString::number(port) + u' ' + QString::fromLatin1(sha256.toHex()));
  }
  bool tcpServer_SslNotSupportedStop() override {
    ++sslQuestions;
    return sslStop;
  }
  claFtpSocket::CertificateAnswer tcpServer_CertificateQuestion(const QString&, quint16, const QByteArray& sha256,
                                                                const QStringList& errors) override {
    ++certificateQuestions;
    EXPECT_EQ(sha256.size(), 32);
    EXPECT_FALSE(errors.isEmpty());
    return certificateAnswer;
  }
  claFtpSocket::CertificateAnswer tcpServer_HostKeyQuestion(const QString&, quint16, const QString& fingerprint) override {
    ++hostKeyQuestions;
    hostKeyFingerprint = fingerprint;
    return hostKeyAnswer;
  }
  // The answers to the passphrase questions, in turn; a null string answers Cancel, as does a
  // question after the last. Each question asked: the key file, and whether the last one was wrong.
  QStringList passphrases;
  QList<std::pair<QString, bool>> passphraseQuestions;
  claFtpSocket::PassphraseAnswer tcpServer_KeyPassphrase(const QString& keyFile, bool wrongBefore) override {
    passphraseQuestions.append({keyFile, wrongBefore});
    const QString answer = passphrases.isEmpty() ? QString() : passphrases.takeFirst();
    if (answer.isNull()) return {};
    return {true, answer, {}};
  }
  void tcpServer_Disconnected() override { ++disconnects; }
  void tcpServer_PublishFinished(bool ok) override {
    finished = true;
    finishedOk = ok;
  }
  std::function<void(const QString&)> onProtocol;
  // Every protocol line of the window's life, led by the monotonic time in milliseconds (the
  // protocol itself is cleared by tests between steps).
  QStringList timedProtocol;
  void tcpServer_ProtocolMessage(const QString& line) override {
    protocol.append(line);
    timedProtocol.append(QString::number(claMonotonicMs()) + u' ' + line);
    if (onProtocol) onProtocol(line);
  }
  // Called as the client reports it, before the client goes on.
  std::function<void(claFtpSocket::ConnectionStatus status, const QString& text, qint64 percent)> onStatus;
  void tcpServer_StatusChanged(claFtpSocket::ConnectionStatus status, qint64, qint64, const QString& text,
                               qint64 percent) override {
    statuses.append(status);
    if (onStatus) onStatus(status, text, percent);
  }
  void tcpServer_FileListReceived(const QString& folder, const QString& names, const QString& details) override {
    ++fileLists;
    lastFolder = folder;
    lastNames = names;
    lastDetails = details;
  }
  bool tcpServer_FtpError(claFtpSocket::FtpError code) override {
    ftpErrors.append(code);
    return ftpErrorStop;
  }
  // A refused file: with ftpErrorStop nobody is asked and the run stops; else Continue is the
  // answer, given after the event has returned, as a window's question gives it.
  int refusals = 0;
  bool tcpServer_FileRefused(claPublishWindowServer& client) override {
    ++refusals;
    if (ftpErrorStop) return false;
    QTimer::singleShot(0, &client, [&client] { client.AnswerRefusal(true); });
    return true;
  }
  void tcpServer_CheckServer() override { ++checkServer; }
  int errors = 0;  // connection errors the window would show
  void tcpServer_Error() override { ++errors; }
};

// The client's protocol and the server's timed log of one run in one order, times in seconds from
// the first line: on a failure, what waited on what ("client" lines carry the lane's mark, "server"
// lines the connection's number).
// `untimed`: a server log of its own form (vsftpd's stamps its lines itself), printed after.
inline std::string RunTimeline(const claRecordingWindow& window, const QString& timedLog, const QString& untimed = {}) {
  struct Line {
    qint64 ms;
    QString text;
  };
  std::vector<Line> all;
  for (const QString& line : window.timedProtocol) all.push_back({line.section(u' ', 0, 0).toLongLong(), "client " + line.section(u' ', 1)});
  for (const QString& line : QString::fromUtf8(ReadAll(timedLog)).split(u'\n', Qt::SkipEmptyParts))
    all.push_back({line.section(u' ', 0, 0).toLongLong(), "server " + line.section(u' ', 1)});
  std::stable_sort(all.begin(), all.end(), [](const Line& a, const Line& b) { return a.ms < b.ms; });
  std::string out;
  const qint64 first = all.empty() ? 0 : all.front().ms;
  for (const Line& line : all) {
    char at[32];
    std::snprintf(at, sizeof at, "%9.3f ", double(line.ms - first) / 1000.0);
    out += at;
    out += line.text.toStdString();
    out += '\n';
  }
  if (!untimed.isEmpty()) out += "---- the server's log ----\n" + ReadAll(untimed).toStdString();
  return out;
}
inline std::string RunTimeline(const claRecordingWindow& window, const claPyFtpd& server) { return RunTimeline(window, server.TimedLog); }

// Prints `what` once it goes out of scope if the running test failed meanwhile (an ASSERT's
// return included): a failed row says what it met, a passing one prints nothing.
class claPrintOnFailure {
 public:
  explicit claPrintOnFailure(std::function<std::string()> what) : mWhat(std::move(what)), mFailedBefore(Failures()) {}
  ~claPrintOnFailure() {
    if (Failures() > mFailedBefore) std::fprintf(stderr, "---- what the failed run met ----\n%s---- end ----\n", mWhat().c_str());
  }
  claPrintOnFailure(const claPrintOnFailure&) = delete;
  claPrintOnFailure& operator=(const claPrintOnFailure&) = delete;

 private:
  static int Failures() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return 0;
    int failures = 0;
    for (int i = 0; i < test->result()->total_part_count(); ++i) failures += test->result()->GetTestPartResult(i).failed() ? 1 : 0;
    return failures;
  }
  std::function<std::string()> mWhat;
  int mFailedBefore;
};

// The window's steps before a connection: Initalize, then the server, the login and the TLS wish.
inline void PrepareClient(claPublishWindowServer& client, claRecordingWindow& window, quint16 port, const QString& user,
                          const QString& password, bool tls) {
  client.Parent = &window;
  client.Initalize();
  client.Address = QStringLiteral("127.0.0.1");
  client.Port = port;
  client.User = user;
  client.Password = password;
  client.UseSsl = tls;
}

// Connects the prepared `client` for a publish of `website`'s folder as the publish window does:
// the server probe made in `probeFolder`, the folder's listing awaited, and the server's manifest
// taken for the change detection when it is this website's.
inline void ConnectForWebsite(claPublishWindowServer& client, claRecordingWindow& window, claCreateWebsite& website,
                              const QString& probeFolder) {
  claSolvantoInfoFile& manifest = *website.SolvantoInfoFile;
  client.SolvantoInfoFile = &manifest;
  const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, probeFolder);
  claPublishUploadList::SetPublishFolder(client, website.GetProjectFolder(), &website, website.GetProjectFolder(), probe);
  client.Connect();
  EXPECT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, 20000)) << "no listing of the server";
  if (client.RemoteSolvantoInfoFile && client.RemoteSolvantoInfoFile->WebsiteId == manifest.WebsiteId)
    claPublishUploadList::SyncWebsite(manifest, *client.RemoteSolvantoInfoFile, website.GetMediaFolder(), false, false,
                                      Host().LongVersion());
}

// Whether every name of a relative path is one that a publish sends.
inline bool Published(const QString& relative) {
  for (const QString& name : relative.split(u'/', Qt::SkipEmptyParts))
    if (!claSolvantoInfoFile::IsPublishedName(name)) return false;
  return true;
}

// A built site as the publish build leaves it: the files, then both manifests in the top folder.
struct claTestSite {
  QString folder;
  claSolvantoInfoFile manifest;
  QString version = QStringLiteral("2.5");

  // A file written again carries a date at least a second past its last one, as the manifest
  // tells dates to the second: the change is seen without waiting for the clock.
  void Write(const QString& relative, const QByteArray& bytes) {
    const QString path = folder + u'/' + relative;
    const QDateTime before = QFileInfo(path).lastModified();
    WriteAll(path, bytes);
    if (!before.isValid()) return;
    QFile f(path);
    if (QFileInfo(path).lastModified().toSecsSinceEpoch() <= before.toSecsSinceEpoch() && f.open(QIODevice::ReadWrite))
      f.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime);
  }
  // Fills the manifest from the folder (as the build's walk does) and writes both copies.
  void Finish(qint64 id = 4711) {
    QFile::remove(folder + u'/' + claServerFileNames::kManifest);
    QFile::remove(folder + u'/' + claServerFileNames::kUpdatingManifest);
    manifest = claSolvantoInfoFile();
    manifest.WebsiteId = id;
    manifest.WebsiteName = QStringLiteral("Test site");
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (!Published(QDir(folder).relativeFilePath(path))) continue;
      manifest.AddFile(path, claPublishUploadList::RelativePath(folder, path, it.fileInfo().isDir()));
    }
    manifest.AddFile(folder + u'/' + claServerFileNames::kManifest, QString(claServerFileNames::kManifest));
    manifest.GetFileInfo(QString(claServerFileNames::kManifest))->Permissions = 0700;
    WriteManifests();
  }
  // Both copies of the manifest written again, after a case changed what it holds.
  void WriteManifests() {
    WriteAll(folder + u'/' + claServerFileNames::kManifest, manifest.GetData(version).toUtf8());
    manifest.Updating = true;
    WriteAll(folder + u'/' + claServerFileNames::kUpdatingManifest, manifest.GetData(version).toUtf8());
    manifest.Updating = false;
  }
};

// Every file below `root` by relative path with its bytes; folders as "name/".
inline QMap<QString, QByteArray> Tree(const QString& root) {
  QMap<QString, QByteArray> tree;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(root).relativeFilePath(path);
    tree.insert(it.fileInfo().isDir() ? rel + u'/' : rel, it.fileInfo().isDir() ? QByteArray() : ReadAll(path));
  }
  return tree;
}

// `php -S` serving `root` (the FTP server's folder) as the site's address; `workers` > 1 answers
// that many requests at once, as a real web server does.
class claPhpServer {
 public:
  explicit claPhpServer(const QString& root, int workers = 1) {
    mProcess.Start(RequireProgram(QStringLiteral("php")), {QStringLiteral("-S"), QStringLiteral("127.0.0.1:0"), QStringLiteral("-t"), root},
                   workers > 1 ? QStringList{QStringLiteral("PHP_CLI_SERVER_WORKERS=%1").arg(workers)} : QStringList());
    QString why;
    Port = claWaitForPhpPort(*mProcess.Process(), [&] { return mPrinted += mProcess.Output(); }, &why);
    EXPECT_NE(Port, 0) << why.toStdString();
  }
  // The workers outlive a stopped master: each is stopped first.
  ~claPhpServer() {
    QProcess* master = mProcess.Process();
    if (!master || master->state() == QProcess::NotRunning) return;
    const QString pid = QString::number(master->processId());
    for (const QByteArray& child : ReadAll(QStringLiteral("/proc/%1/task/%1/children").arg(pid)).split(' '))
      if (const int worker = child.trimmed().toInt(); worker > 0) ::kill(worker, SIGTERM);
    mProcess.Stop();
  }
  QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port); }
  quint16 Port = 0;
  claTestProcess mProcess;

 private:
  QString mPrinted;
};

// vsftpd as the test's own user, anonymous with a writable root, TLS forced on logins and data,
// and every data connection required to resume the control connection's TLS session. With
// `maxRate` (bytes a second) the server itself throttles every data connection, as a slow link would.
class claVsftpd {
 public:
  // `extra`: more configuration lines ("max_per_ip=1\n").
  // `firstPort`: the port of the first start (0: one picked free), for a test of a taken port.
  claVsftpd(const QString& root, const QString& folder, qint64 maxRate = 0, const QByteArray& extra = {},
            quint16 firstPort = 0) {
    const QString vsftpd = QStandardPaths::findExecutable(QStringLiteral("vsftpd"), {QStringLiteral("/usr/sbin")});
    EXPECT_FALSE(vsftpd.isEmpty()) << "vsftpd is not installed (scripts/install.sh installs it)";
    QProcess openssl;
    openssl.start(RequireProgram(QStringLiteral("openssl")),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", folder + "/vs-key.pem", "-out",
                   folder + "/vs-cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1"});
    EXPECT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    Log = folder + QStringLiteral("/vsftpd.log");
    Transfers = folder + QStringLiteral("/xfer.log");
    const QString config = folder + QStringLiteral("/vsftpd.conf");
    // Its own greeting tells this server from any other that took the port meanwhile.
    const QByteArray banner = "solvanto test server " + QByteArray::number(quint64(QDateTime::currentMSecsSinceEpoch())) + '-' +
                              QByteArray::number(qint64(::getpid()));
    claPortStart start;
    start.first = firstPort;
    start.start = [&](quint16 port) -> QProcess* {
    const QByteArray text = QStringLiteral(
        "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
        "run_as_launching_user=YES\nanonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\n"
        "anon_root=%2\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
        "anon_other_write_enable=YES\nanon_umask=022\nssl_enable=YES\nallow_anon_ssl=YES\n"
        "force_anon_data_ssl=YES\nforce_anon_logins_ssl=YES\nrequire_ssl_reuse=YES\n"
        "rsa_cert_file=%3/vs-cert.pem\nrsa_private_key_file=%3/vs-key.pem\npasv_enable=YES\n"
        "pasv_address=127.0.0.1\nseccomp_sandbox=NO\nlog_ftp_protocol=YES\nvsftpd_log_file=%4\n"
        "xferlog_enable=YES\ndual_log_enable=YES\nxferlog_file=%3/xfer.log\n")
                                .arg(port)
                                .arg(root, folder, Log)
                                .toUtf8() +
                            "ftpd_banner=" + banner + '\n' +
                            (maxRate > 0 ? QByteArray("anon_max_rate=") + QByteArray::number(maxRate) + '\n' : QByteArray()) +
                            extra;
    WriteAll(config, text);
    mProcess.Start(vsftpd, {config});
    return mProcess.Process();
    };
    start.listens = [&](quint16 port) {
      QTcpSocket greeting;
      greeting.connectToHost(QHostAddress::LocalHost, port);
      if (!greeting.waitForConnected(500)) return false;
      QByteArray line;
      for (int i = 0; i < 10 && !line.contains('\n') && greeting.waitForReadyRead(200);) line += greeting.readAll(), ++i;
      return line.startsWith(QByteArray(QByteArray("220 ") + banner));
    };
    start.said = [&] { return mSaid += mProcess.Output(); };
    // vsftpd ends without a reason when its port is taken.
    start.taken = [](const QString&) { return true; };
    start.stop = [&] {
      mProcess.Stop();
      mSaid.clear();
    };
    QString why;
    Port = claStartOnFreePort(start, &why);
    EXPECT_NE(Port, 0) << "vsftpd did not start: " << why.toStdString();
  }
  // The server's protocol log.
  QString Protocol() const { return QString::fromUtf8(ReadAll(Log)); }
  // The uploads the transfer log records as complete, in their order, by their paths on this
  // machine (the server runs unconfined); the log's names hold no blanks here.
  QStringList Stored() const {
    QStringList stored;
    for (const QString& line : QString::fromUtf8(ReadAll(Transfers)).split(u'\n', Qt::SkipEmptyParts)) {
      // Day, month, date, time, year, seconds, host, bytes, name, type, action, direction, ...,
      // and the completion last.
      const QStringList fields = line.simplified().split(u' ');
      if (fields.size() >= 14 && fields[11] == u"i" && fields.last() == u"c") stored << fields[8];
    }
    return stored;
  }
  quint16 Port = 0;
  QString Log;
  QString Transfers;
  claTestProcess mProcess;

 private:
  QString mSaid;
};

// Runs `program` and answers its standard output; it must end with status 0.
inline QByteArray RunProgram(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  p.start(program, args);
  if (!input.isEmpty()) p.write(input);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
      << program.toStdString() << ": " << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

// A key pair made by ssh-keygen: `path` and `path`.pub, the private key locked by `passphrase`
// when one is given; `pem`: in the older PEM form, whose encrypted file holds no public key.
inline void MakeSshKey(const QString& path, const QString& passphrase = {}, const QString& type = QStringLiteral("ed25519"),
                       bool pem = false) {
  QStringList args{"-q", "-t", type, "-N", passphrase, "-C", "test", "-f", path};
  if (type == u"rsa") args << QStringLiteral("-b") << QStringLiteral("2048");
  if (pem) args << QStringLiteral("-m") << QStringLiteral("PEM");
  RunProgram(RequireProgram(QStringLiteral("ssh-keygen")), args);
}

// The "SHA256:..." fingerprint of a public key file, as ssh-keygen prints it.
inline QString SshFingerprint(const QString& publicKey) {
  const QByteArray line = RunProgram(RequireProgram(QStringLiteral("ssh-keygen")), {"-l", "-E", "sha256", "-f", publicKey});
  return QString::fromLatin1(line.split(' ').value(1));
}

// OpenSSH's sshd on a free 127.0.0.1 port with its own host key, configuration and authorized
// key, serving SFTP only to the user "site" (password Password()), whose login folder is `home`.
// The user exists only for this server: sshd runs in a mount namespace of its own, where a copy
// of /etc/passwd with "site" added and a shadow file holding only "site" lie over /etc/passwd and
// /etc/shadow (and a private /run holds its privilege separation folder), so the machine's
// accounts stay untouched. Needs root (sshd, and the namespace).
class claSshd {
 public:
  // `sftp`: the command that serves the SFTP sessions, run by the user's shell (OpenSSH's own
  // in-process server unless a test needs another, such as sftp-server logging to a file).
  // `extra`: more lines of configuration, for a test's limits.
  claSshd(const QString& home, const QString& folder, quint16 port = 0,
          const QString& sftp = QStringLiteral("internal-sftp -l INFO"), const QString& extra = {})
      : Folder(folder) {
    const QString sshd = QStandardPaths::findExecutable(QStringLiteral("sshd"), {QStringLiteral("/usr/sbin")});
    EXPECT_FALSE(sshd.isEmpty()) << "sshd is not installed (scripts/install.sh installs openssh-server)";
    HostKey = folder + QStringLiteral("/host_key");
    if (!QFile::exists(HostKey)) MakeSshKey(HostKey);
    UserKey = folder + QStringLiteral("/keys/id_ed25519");
    if (!QFile::exists(UserKey)) {
      QDir().mkpath(folder + QStringLiteral("/keys"));
      MakeSshKey(UserKey);
    }
    WriteAll(folder + QStringLiteral("/authorized_keys"), ReadAll(UserKey + QStringLiteral(".pub")));
    const QByteArray hash =
        RunProgram(RequireProgram(QStringLiteral("openssl")), {"passwd", "-6", "-stdin"}, Password().toUtf8() + '\n').trimmed();
    WriteAll(folder + QStringLiteral("/passwd"),
             ReadAll(QStringLiteral("/etc/passwd")) + "site:x:0:0:site:" + home.toUtf8() + ":/bin/sh\n");
    // Only the test user's entry: nobody's real password hash is copied anywhere.
    WriteAll(folder + QStringLiteral("/shadow"), "site:" + hash + ":19000:0:99999:7:::\n");
    QFile::setPermissions(folder + QStringLiteral("/shadow"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The server says it listens on the port; one that ends because the port was taken meanwhile
    // starts again on another, unless the test named the port.
    claPortStart start;
    start.first = port;
    if (port) start.attempts = 1;
    start.start = [&](quint16 at) -> QProcess* {
      const QString config = folder + QStringLiteral("/sshd_config");
      WriteAll(config, QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nPidFile none\nUsePAM no\n"
                                      "StrictModes no\nPermitRootLogin yes\nPasswordAuthentication yes\n"
                                      "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                                      "AuthorizedKeysFile %3/authorized_keys\nAllowUsers site\n"
                                      "Subsystem sftp %4\nForceCommand %4\n"
                                      "LogLevel VERBOSE\n%5")
                           .arg(at)
                           .arg(HostKey, folder, sftp, extra)
                           .toUtf8());
      mProcess.Start(RequireProgram(QStringLiteral("unshare")),
                     {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                      "mount -t tmpfs -o mode=0755 tmpfs /run && mkdir -m 0755 /run/sshd && "
                      "mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/shadow && exec \"$3\" -D -e -f \"$4\"",
                      "sh", folder + QStringLiteral("/passwd"), folder + QStringLiteral("/shadow"), sshd, config});
      return mProcess.Process();
    };
    start.listens = [&](quint16 at) {
      Log += mProcess.Output();
      return Log.contains(QStringLiteral("Server listening on 127.0.0.1 port %1").arg(at));
    };
    start.said = [&] { return Log += mProcess.Output(); };
    start.stop = [&] {
      mProcess.Stop();
      Log.clear();
    };
    QString why;
    Port = claStartOnFreePort(start, &why);
    if (Port == 0) {
      Port = port;
      ADD_FAILURE() << "sshd does not listen: " << why.toStdString();
    }
  }
  // The environment of a client whose home `user` holds the server's user key and knows its host
  // key, with no agent to ask (`noAgent` names a socket that does not exist).
  QProcessEnvironment ClientUser(const QString& user, const QString& noAgent) const {
    WriteAll(user + QStringLiteral("/.ssh/id_ed25519"), ReadAll(UserKey));
    QFile::setPermissions(user + QStringLiteral("/.ssh/id_ed25519"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    WriteAll(user + QStringLiteral("/.ssh/id_ed25519.pub"), ReadAll(UserKey + QStringLiteral(".pub")));
    const QList<QByteArray> key = ReadAll(HostKey + QStringLiteral(".pub")).split(' ');
    WriteAll(user + QStringLiteral("/.ssh/known_hosts"),
             "[127.0.0.1]:" + QByteArray::number(Port) + ' ' + key.value(0) + ' ' + key.value(1) + '\n');
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), user);
    env.insert(QStringLiteral("SSH_AUTH_SOCK"), noAgent);
    return env;
  }

  ~claSshd() {
    if (mPaused) Signal(SIGCONT);
  }
  static QString Password() { return QStringLiteral("pw&secret=ä"); }
  // A server that stops answering without closing anything: sshd and every session process it
  // started are stopped (SIGSTOP) or go on again (SIGCONT). A stop or a kill (SIGKILL) reaches
  // them all, also one that a session or the listener forks meanwhile: a child forked after a look
  // at the tree would go on serving (a login on its way as the server stops would get in and
  // answer), or outlive its killed parent, and the connection with it. So the tree is stopped
  // look by look, until every process of it is stopped and none is new; a kill follows then.
  void Signal(int signal) {
    if (signal != SIGKILL && signal != SIGSTOP) {
      for (const qint64 pid : Tree()) ::kill(pid_t(pid), signal);
      mPaused = false;
      return;
    }
    QList<qint64> stopped;
    for (bool settled = false; !settled;) {
      settled = true;
      for (const qint64 pid : Tree()) {
        if (!stopped.contains(pid)) {
          ::kill(pid_t(pid), SIGSTOP);
          stopped.append(pid);
          settled = false;
        } else if (const char state = State(pid); state != 'T' && state != 'Z' && state != 0) {
          settled = false;  // its stop is still on its way: it may fork until then
        }
      }
    }
    if (signal == SIGSTOP) {
      mPaused = true;
      return;
    }
    for (const qint64 pid : std::as_const(stopped)) ::kill(pid_t(pid), SIGKILL);
    mPaused = false;
  }
  // sshd and every process below it, from one pass over /proc.
  QList<qint64> Tree() {
    QMultiHash<qint64, qint64> children;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : processes) {
      bool number = false;
      const qint64 pid = entry.toLongLong(&number);
      if (!number) continue;
      // "pid (name) state ppid ...": the name may hold spaces and parentheses.
      const QByteArray stat = ReadAll(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
      const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
      children.insert(fields.value(1).toLongLong(), pid);
    }
    QList<qint64> tree{mProcess.Process()->processId()};
    for (qsizetype i = 0; i < tree.size(); ++i)
      for (const qint64 child : children.values(tree[i]))
        if (!tree.contains(child)) tree.append(child);
    return tree;
  }
  // A process's state letter ('T' stopped, 'Z' ended), 0 when it is gone.
  static char State(qint64 pid) {
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype at = stat.lastIndexOf(')');
    return at < 0 || at + 2 >= stat.size() ? 0 : stat[at + 2];
  }
  // What sshd logged so far (logins, refusals).
  QString ReadLog() {
    Log += mProcess.Output();
    return Log;
  }
  QString Folder;
  QString HostKey;
  QString UserKey;
  QString Log;
  quint16 Port = 0;
  claTestProcess mProcess;
  bool mPaused = false;
};

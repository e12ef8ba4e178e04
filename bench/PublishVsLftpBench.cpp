// The FTP upload of a publish against lftp uploading the same folder to the same server in the
// same run:
//
//   - a generated site of 1,000 files in 50 folders, mixed sizes (1 KB to 120 KB, 20 MB in all),
//     with both manifests as a publish build leaves them, to pyftpdlib on 127.0.0.1 (plain FTP);
//   - ours: login, the folder's manifest and listings, the upload in list order with the probe's
//     pause (no build: the check goes on at once), the probe's deletion and QUIT, into an emptied
//     folder every run;
//   - the baseline: `lftp -e "mirror -R --parallel=1"` of the same folder into an emptied folder.
//
// Prints the ratio to lftp's throughput (goal at least 0.8), t(10,000 files)/t(1,000) (at most
// 11), and an unchanged re-publish of the 1,000 files (login to QUIT, the probe checked against
// php -S): at most 2 s plus sending the manifests.
#include "BenchRatio.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claProject.h"
#include "claPublishUploadList.h"
#include "claPublishWindowServer.h"
#include "claServerCheck.h"
#include "claSolvantoInfoFile.h"

namespace {
QTemporaryDir& Temp() {
  static QTemporaryDir dir;
  return dir;
}
QString TempPath(const QString& name) { return Temp().path() + u'/' + name; }

bool WaitFor(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

quint16 FreePort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

bool PortAnswers(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  return s.waitForConnected(200);
}

// pyftpdlib on a root of its own, for the whole run.
struct FtpServer {
  QString root = TempPath(QStringLiteral("remote"));
  quint16 port = 0;
  QProcess process;
  FtpServer() {
    QDir().mkpath(root);
    const QString portFile = TempPath(QStringLiteral("ftp.port"));
    process.start(QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}),
                  {QStringLiteral(SOLVANTO_PUBLISH_TESTS "/ftp_server.py"), root, portFile, QStringLiteral("site"),
                   QStringLiteral("pw"), QStringLiteral("--log"), TempPath(QStringLiteral("ftp.log"))});
    process.waitForStarted();
    WaitFor([&] { return QFile::exists(portFile); }, 15000);
    QFile f(portFile);
    f.open(QIODevice::ReadOnly);
    port = quint16(f.readAll().toInt());
  }
  ~FtpServer() {
    process.terminate();
    process.waitForFinished(3000);
  }
};

FtpServer& Server() {
  static FtpServer server;
  return server;
}

// A built site of `files` files, 20 KB on average, and its manifests.
struct Site {
  QString folder;
  claSolvantoInfoFile manifest;
  qint64 bytes = 0;
  explicit Site(int files) : folder(TempPath(QStringLiteral("site%1").arg(files))) {
    QDir().mkpath(folder);
    static const int kSizes[] = {1024, 4096, 12000, 20000, 36000, 2500, 8000, 120000, 16000, 480};
    for (int i = 0; i < files; ++i) {
      const QString path = folder + QStringLiteral("/folder%1/file%2.bin").arg(i % 50).arg(i);
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      const int size = kSizes[i % 10];
      f.write(QByteArray(size, char('a' + i % 26)));
      bytes += size;
    }
    manifest.WebsiteId = 1;
    manifest.WebsiteName = QStringLiteral("Bench");
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      manifest.AddFile(path, claPublishUploadList::RelativePath(folder, path, it.fileInfo().isDir()));
    }
    manifest.AddFile(folder + QStringLiteral("/solvanto_info.txt"), QStringLiteral("solvanto_info.txt"));
    manifest.GetFileInfo(QStringLiteral("solvanto_info.txt"))->Permissions = 0700;
    const auto write = [&](const QString& name) {
      QFile f(folder + u'/' + name);
      f.open(QIODevice::WriteOnly);
      f.write(manifest.GetData(Host().LongVersion()).toUtf8());
    };
    write(QStringLiteral("solvanto_info.txt"));
    manifest.Updating = true;
    write(QStringLiteral("solvanto_info_updating.txt"));
    manifest.Updating = false;
  }
};

Site& SiteOf(int files) {
  static std::map<int, std::unique_ptr<Site>> sites;
  auto& s = sites[files];
  if (!s) s = std::make_unique<Site>(files);
  return *s;
}

class Window : public claPublishWindowServerParent {
 public:
  claCreateWebsite* build = nullptr;
  bool finished = false;
  bool ok = false;
  int lists = 0;
  claCreateWebsite* PublishBuild() override { return build; }
  void tcpServer_PublishFinished(bool f) override {
    finished = true;
    ok = f;
  }
  void tcpServer_FileListReceived(const QString&, const QString&, const QString&) override { ++lists; }
};

void EmptyRemote() {
  QDir(Server().root).removeRecursively();
  QDir().mkpath(Server().root);
}

// One publish run of `site` into the server's root; false when it failed.
bool PublishOnce(Site& site, claCreateWebsite* build = nullptr) {
  Window window;
  window.build = build;
  claPublishWindowServer client;
  client.Parent = &window;
  client.Initalize();
  client.Address = QStringLiteral("127.0.0.1");
  client.Port = Server().port;
  client.User = QStringLiteral("site");
  client.Password = QStringLiteral("pw");
  client.SolvantoInfoFile = &site.manifest;
  for (auto it = site.manifest.Entries().cbegin(); it != site.manifest.Entries().cend(); ++it)
    site.manifest.GetFileInfo(it.key())->DoNotOverwrite = false;
  const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, Temp().path());
  claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
  client.Connect();
  if (!WaitFor([&] { return window.lists > 0 || window.finished; }, 30000) || window.finished) return false;
  if (client.RemoteSolvantoInfoFile)
    claPublishUploadList::SyncWebsite(site.manifest, *client.RemoteSolvantoInfoFile, QStringLiteral("media"), false,
                                      false, Host().LongVersion());
  client.PublishWebsite();
  if (!WaitFor([&] { return window.finished; }, 600000) || !window.ok) return false;
  // With a build the probe must have been confirmed by the server, not given up on.
  return !build || (client.ServerCheck() && client.ServerCheck()->Result() == claServerCheck::Outcome::Confirmed);
}

bool LftpOnce(Site& site) {
  QProcess lftp;
  lftp.start(QStandardPaths::findExecutable(QStringLiteral("lftp")),
             {QStringLiteral("-u"), QStringLiteral("site,pw"), QStringLiteral("-e"),
              QStringLiteral("set ftp:ssl-allow no; set net:max-retries 1; mirror -R --parallel=1 %1 lftp; bye").arg(site.folder),
              QStringLiteral("ftp://127.0.0.1:%1").arg(Server().port)});
  return lftp.waitForFinished(600000) && lftp.exitStatus() == QProcess::NormalExit && lftp.exitCode() == 0;
}

std::map<int, double> gOurs;

void Upload(benchmark::State& state, int files) {
  Site& site = SiteOf(files);
  for (auto _ : state) {
    state.PauseTiming();
    EmptyRemote();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    if (!PublishOnce(site)) state.SkipWithError("the publish failed");
    gOurs[files] = double(clock.nsecsElapsed()) / 1e9;
  }
  state.SetBytesProcessed(state.iterations() * site.bytes);
  state.counters["files"] = files;
}

void BM_Publish1000(benchmark::State& state) { Upload(state, 1000); }
void BM_Publish1000_Baseline(benchmark::State& state) {
  Site& site = SiteOf(1000);
  for (auto _ : state) {
    state.PauseTiming();
    EmptyRemote();
    state.ResumeTiming();
    if (!LftpOnce(site)) state.SkipWithError("lftp failed");
  }
  state.SetBytesProcessed(state.iterations() * site.bytes);
}
void BM_Publish10000(benchmark::State& state) { Upload(state, 10000); }

// An unchanged re-publish: everything on the server already, the probe checked under php -S.
void BM_UnchangedRepublish1000(benchmark::State& state) {
  Site& site = SiteOf(1000);
  EmptyRemote();
  if (!PublishOnce(site)) {
    state.SkipWithError("the first publish failed");
    return;
  }
  QProcess php;
  const quint16 port = FreePort();
  php.start(QStandardPaths::findExecutable(QStringLiteral("php")),
            {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-t"), Server().root});
  WaitFor([&] { return PortAnswers(port); }, 10000);
  claProject project;
  project.Dyn().Assign(u"PageUrl", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
  claCreateWebsite build(&project, TempPath(QStringLiteral("buildcontext")), BuildKind::Publish);
  const qint64 manifestBytes = 2 * QFileInfo(site.folder + QStringLiteral("/solvanto_info.txt")).size();
  for (auto _ : state)
    if (!PublishOnce(site, &build)) state.SkipWithError("the re-publish failed");
  state.counters["manifest_bytes"] = double(manifestBytes);
  php.terminate();
  php.waitForFinished(3000);
}

BENCHMARK(BM_Publish1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Publish1000_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Publish10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_UnchangedRepublish1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
  SolvantoSteadyAllocator();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  app.setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  Host().SetDataFolder(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../data")));
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (gOurs.count(1000) && gOurs.count(10000))
    std::printf("SCALING 10,000 files took %.2fx the time of 1,000 (goal at most 11)\n", gOurs[10000] / gOurs[1000]);
  return 0;
}

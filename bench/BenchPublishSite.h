#pragma once

// What the upload benchmarks share: a temporary folder for the run, waits on the event loop,
// loopback ports, and generated sites with the manifests a publish build leaves beside them.
#include "BenchDataFolder.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>

#include "BenchRatio.h"
#include "claHost.h"
#include "claPublishUploadList.h"
#include "claPublishWindowServer.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"

inline QTemporaryDir& BenchTemp() {
  static QTemporaryDir dir;
  return dir;
}
inline QString BenchTempPath(const QString& name) { return BenchTemp().path() + u'/' + name; }

// Sleeps until an event comes (the tick wakes it to look at the deadline): processEvents with a
// time only runs what is there and returns, and a loop of it spins a core against the run it
// waits for.
inline bool BenchWaitFor(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  QTimer tick;
  tick.start(20);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

inline quint16 BenchFreePort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

inline bool BenchPortAnswers(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  return s.waitForConnected(200);
}

// A built site: `files` files in 50 folders of the sizes `sizeOf` gives, and its manifests.
struct BenchSite {
  QString folder;
  claSolvantoInfoFile manifest;
  qint64 bytes = 0;
  BenchSite(const QString& name, int files, const std::function<int(int)>& sizeOf) : folder(BenchTempPath(name)) {
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
      const QString path = folder + QStringLiteral("/folder%1/file%2.bin").arg(i % 50).arg(i);
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      const int size = sizeOf(i);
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
    manifest.AddFile(folder + u'/' + claServerFileNames::kManifest, QString(claServerFileNames::kManifest));
    manifest.GetFileInfo(QString(claServerFileNames::kManifest))->Permissions = 0700;
    const auto write = [&](const QString& name) {
      QFile f(folder + u'/' + name);
      f.open(QIODevice::WriteOnly);
      f.write(manifest.GetData(Host().LongVersion()).toUtf8());
    };
    write(QString(claServerFileNames::kManifest));
    manifest.Updating = true;
    write(QString(claServerFileNames::kUpdatingManifest));
    manifest.Updating = false;
  }
  // Small files of 1 KB to 120 KB, 20 KB on average.
  static int SmallFile(int i) {
    static const int kSizes[] = {1024, 4096, 12000, 20000, 36000, 2500, 8000, 120000, 16000, 480};
    return kSizes[i % 10];
  }
};

// The site of `files` small files, or of 20 files of 5 MB; made once in a run.
inline BenchSite& BenchSiteOf(int files) {
  static std::map<int, std::unique_ptr<BenchSite>> sites;
  auto& s = sites[files];
  if (!s) {
    if (files == 20) s = std::make_unique<BenchSite>(QStringLiteral("large"), 20, [](int) { return 5 * 1024 * 1024; });
    else s = std::make_unique<BenchSite>(QStringLiteral("site%1").arg(files), files, BenchSite::SmallFile);
  }
  return *s;
}

// The window of a benchmark's publish run: it only notes the listing and the end.
class BenchPublishWindow : public claPublishWindowServerParent {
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

// With SOLVANTO_BENCH_TRACE set, our runs print their protocol log to stderr, each line with
// the milliseconds since the connect and since the line before: where the time of a run goes.
struct BenchTraceWindow : BenchPublishWindow {
  QElapsedTimer clock;
  qint64 lastUs = 0;
  BenchTraceWindow() { clock.start(); }
  void tcpServer_ProtocolMessage(const QString& line) override {
    static const bool trace = !qEnvironmentVariableIsEmpty("SOLVANTO_BENCH_TRACE");
    if (!trace) return;
    const qint64 nowUs = clock.nsecsElapsed() / 1000;
    std::fprintf(stderr, "%9.1f ms %+8.1f  %s\n", nowUs / 1000.0, (nowUs - lastUs) / 1000.0, qPrintable(line));
    lastUs = nowUs;
  }
};

// The main of an upload benchmark: an offscreen application that finds the program's data
// folder beside the build; `afterRuns` prints what the ratios do not say.
inline int BenchPublishMain(int argc, char** argv, const std::function<void()>& afterRuns = {}) {
  SolvantoSteadyAllocator();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A key agent of the developer's session must not log the SFTP runs in.
  qunsetenv("SSH_AUTH_SOCK");
  QGuiApplication app(argc, argv);
  app.setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  Host().SetDataFolder(BenchDataFolder());
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (afterRuns) afterRuns();
  return 0;
}

// --- A saved project of `pages` pages for the program's own --publish (the upload benchmarks link
// the tests' fixtures): the start page and folders of five pages below it, each page with an area
// and a shape, the site's address and the target `aim` gives. Made once per file.
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claShapeFixture.h"
#include "claSiteFixtures.h"

inline bool BenchSaveProject(const QString& file, int pages, const std::function<void(claProject&)>& aim) {
  claProject project;
  project.Dyn().Assign(u"WebsiteId", qint64(4242));
  claPage* start = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), pages > 1);
  const qint64 startId = start->Dyn().GetInt(u"Id");
  qint64 folder = 0;
  for (int n = 0; n < pages; ++n) {
    claPage* page = start;
    if (n > 0 && n % 5 == 1) {
      page = claSiteFixtures::AddPage(project, startId, QStringLiteral("folder_%1").arg(n), QStringLiteral("Folder %1").arg(n), true);
      folder = page->Dyn().GetInt(u"Id");
    } else if (n > 0) {
      page = claSiteFixtures::AddPage(project, folder, QStringLiteral("page_%1").arg(n), QStringLiteral("Page %1").arg(n));
    }
    claPageArea* area = claSiteFixtures::AddArea(project, *page, 1000, 400);
    claShapeFixture::Add(project, *area, QStringLiteral("Shape"), 20, 20 + n % 300, 300, 60);
  }
  aim(project);
  return claProjectFile::Save(project, file, false, false) == claProjectFile::SaveResult::Saved;
}

// How long one step of a benchmark (a run of the program, a peer's run, an upload in the
// benchmark's process) may take before it counts as hung: SOLVANTO_BENCH_STEP_BOUND_S seconds,
// else ten minutes, a multiple of the slowest step's figure on a busy machine.
inline int BenchStepBoundMs() {
  const int seconds = qEnvironmentVariableIntValue("SOLVANTO_BENCH_STEP_BOUND_S");
  return (seconds > 0 ? seconds : 600) * 1000;
}

// Tells that the step `what` did not end within its bound: the benchmark says which one, and goes
// on to its next step or ends with the step's error.
inline void BenchStepOverBound(const QString& what) {
  std::fprintf(stderr, "bench step did not end within %d s: %s\n", BenchStepBoundMs() / 1000, qPrintable(what));
}

// Waits for `process`, the step `what`, within BenchStepBoundMs: one that does not end is named,
// killed and waited for, so a peer hung in its own loop ends its step and never the whole run.
// True when it ended by itself with exit code 0.
inline bool BenchProcessEnded(QProcess& process, const QString& what, int boundMs = 0) {
  if (process.waitForFinished(boundMs > 0 ? boundMs : BenchStepBoundMs()))
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  BenchStepOverBound(what);
  process.kill();
  process.waitForFinished(10000);
  return false;
}

// The program beside the benchmarks, or SOLVANTO_BENCH_PROGRAM (another build of it, for a figure
// of before a change in the same run).
inline QString BenchProgram() {
  const QString other = qEnvironmentVariable("SOLVANTO_BENCH_PROGRAM");
  return other.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../solvanto") : other;
}

// The program's run of `arguments` as a script runs it: its own settings and cache below the
// benchmark's folder (kept over the runs, as a user's are), no display, `env` over that. The
// seconds it took, -1 when it failed; one that has not ended within `boundMs` (0: the step bound)
// is ended, said so.
// With SOLVANTO_BENCH_TRACE set, each line it prints goes to stderr with the milliseconds since its
// start: where the time of a run goes (the build's steps, the connection, the upload).
inline double BenchRunProgram(const QStringList& arguments, const QProcessEnvironment& env = {}, int boundMs = 0) {
  QProcess program;
  QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"config", "cache", "runtime"}) QDir().mkpath(BenchTempPath(QStringLiteral("program-") + QLatin1String(name)));
  all.insert(QStringLiteral("XDG_CONFIG_HOME"), BenchTempPath(QStringLiteral("program-config")));
  all.insert(QStringLiteral("XDG_CACHE_HOME"), BenchTempPath(QStringLiteral("program-cache")));
  all.insert(QStringLiteral("XDG_RUNTIME_DIR"), BenchTempPath(QStringLiteral("program-runtime")));
  QFile::setPermissions(BenchTempPath(QStringLiteral("program-runtime")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  all.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  for (const QString& key : env.keys()) all.insert(key, env.value(key));
  program.setProcessEnvironment(all);
  QElapsedTimer clock;
  clock.start();
  static const bool trace = !qEnvironmentVariableIsEmpty("SOLVANTO_BENCH_TRACE");
  QByteArray told;
  if (trace)
    QObject::connect(&program, &QProcess::readyReadStandardError, &program, [&] {
      told += program.readAllStandardError();
      for (qsizetype end; (end = told.indexOf('\n')) >= 0; told.remove(0, end + 1))
        std::fprintf(stderr, "%9.1f ms  %s\n", double(clock.nsecsElapsed()) / 1e6, told.left(end).constData());
    });
  program.start(BenchProgram(), arguments);
  const bool ok = BenchProcessEnded(program, BenchProgram() + u' ' + arguments.join(u' '), boundMs);
  const double seconds = double(clock.nsecsElapsed()) / 1e9;
  if (!ok) std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(BenchProgram()), qPrintable(arguments.join(u' ')),
                        program.readAllStandardError().constData());
  return ok ? seconds : -1;
}

// With SOLVANTO_BENCH_WITHOUT_RECORD set, the records of the program's last publishes go before a
// run: it builds and sends as a publish did before it kept them (the figures before the change).
inline void BenchForgetPublishRecords() {
  if (!qEnvironmentVariableIsSet("SOLVANTO_BENCH_WITHOUT_RECORD")) return;
  QDirIterator it(BenchTempPath(QStringLiteral("program-cache")), {QStringLiteral("publish-records.txt")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) QFile::remove(it.next());
}

// `php -S` on a free loopback port serving `root`, for the server check of a first publish.
struct BenchPhpServer {
  quint16 port = BenchFreePort();
  QProcess process;
  explicit BenchPhpServer(const QString& root) {
    process.start(QStandardPaths::findExecutable(QStringLiteral("php"), {QStringLiteral("/usr/bin")}),
                  {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-t"), root});
    BenchWaitFor([&] { return BenchPortAnswers(port); }, 10000);
  }
  ~BenchPhpServer() {
    process.terminate();
    process.waitForFinished(3000);
  }
  QString Address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port); }
};

// The FTP upload of a publish against lftp uploading the same folder to the same server in the
// same run:
//
//   - generated sites of 1,000 and 10,000 files in 50 folders, mixed sizes (1 KB to 120 KB, 20 MB
//     per 1,000 files), and one of 20 files of 5 MB, with both manifests as a publish build
//     leaves them, to pyftpdlib on 127.0.0.1 (plain FTP), and the same to vsftpd (the "_Vsftpd"
//     cases, anonymous with a writable root, plain FTP);
//   - ours: login, the folder's manifest and listings, the upload in list order with the probe's
//     pause (no build: the check goes on at once), the probe's deletion and QUIT, into an emptied
//     folder every run;
//   - the baseline: lftp's best of `mirror -R --parallel=N` for N of 1, 2, 4, 8, 16 and 32 (far:
//     8, 16 and 32, where fewer only wait longer), each into an emptied folder;
//   - the "_Far" cases against a server that answers every command and reads every data
//     connection 30 ms late (ftp_server.py --delay-ms), as a link of 30 ms round trip would; it
//     logs which commands came only after every reply before them had left, and each far run of
//     ours prints, as WAITS, how often each connection waited for the server per file it stored;
//   - the "_Proxy" cases through tests/publish/delay_proxy.py, which holds every packet of every
//     connection, data ones too, 30 ms each way (lftp at --parallel 16, 32, 64 and 128),
//     BM_Publish1000_VsftpdProxy the same with vsftpd behind the relay, and
//     BM_FirstPublish1000Pages_Proxy, the program's whole --publish of a 1,000-page project
//     against lftp's mirror of its --build.
//
// Ours goes over the program's default count of connections; SOLVANTO_BENCH_FTP_CONNECTIONS=N sets
// another (N of 1 to claFtpSocket::kMaxFtpConnections), to compare with lftp at the same count.
//
// Prints the ratio to lftp's best throughput, t(10,000 files)/t(1,000) (at most 11), and an
// unchanged re-publish of the 1,000 files (login to QUIT, the probe checked against php -S): at
// most 2 s plus sending the manifests.
#include "BenchPublishSite.h"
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
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claProject.h"
#include "claPublishUploadList.h"
#include "claPublishWindowServer.h"
#include "claServerCheck.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"

using claServerFileNames::kManifest;

namespace {
// Where a run goes: pyftpdlib, the far pyftpdlib that answers 30 ms late, vsftpd, or pyftpdlib
// behind delay_proxy.py, which holds every packet of every connection (data ones too) 30 ms each
// way.
enum class Peer { Py, Far, Vsftpd, Proxy, VsftpdProxy };

// A server on a root of its own, for the whole run, with the account both clients log in with.
struct FtpServer {
  QString root;
  QString host = QStringLiteral("127.0.0.1");
  quint16 port = 0;
  QString user = QStringLiteral("site");
  QString password = QStringLiteral("pw");
  QProcess process;
  QProcess relay;
  explicit FtpServer(Peer peer) {
    const QString name = peer == Peer::Py ? QStringLiteral("remote") : peer == Peer::Far ? QStringLiteral("remote-far")
                         : peer == Peer::Proxy                                           ? QStringLiteral("remote-proxy")
                         : peer == Peer::VsftpdProxy ? QStringLiteral("remote-vsftpd-proxy")
                                                     : QStringLiteral("remote-vsftpd");
    root = BenchTempPath(name);
    QDir().mkpath(root);
    // The proxied server's data ports, below the ephemeral range, one span a process and server;
    // the relay listens on them on 127.0.0.2, which the server names in its PASV replies.
    const int firstData = 20000 + int(QCoreApplication::applicationPid() % 40) * 600 + (peer == Peer::VsftpdProxy ? 300 : 0);
    const QString dataPorts = QStringLiteral("%1-%2").arg(firstData).arg(firstData + 299);
    if (peer == Peer::Vsftpd || peer == Peer::VsftpdProxy) {
      StartVsftpd(peer == Peer::VsftpdProxy ? firstData : 0);
      if (peer == Peer::VsftpdProxy) StartRelay(dataPorts);
      return;
    }
    const QString portFile = BenchTempPath(peer == Peer::Far     ? QStringLiteral("ftp-far.port")
                                           : peer == Peer::Proxy ? QStringLiteral("ftp-proxy.port")
                                                                 : QStringLiteral("ftp.port"));
    QStringList args{QStringLiteral(SOLVANTO_PUBLISH_TESTS "/ftp_server.py"), root, portFile, user, password,
                     QStringLiteral("--log"), BenchTempPath(QStringLiteral("ftp.log"))};
    if (peer == Peer::Far)
      args << QStringLiteral("--delay-ms") << QStringLiteral("30") << QStringLiteral("--rounds")
           << BenchTempPath(QStringLiteral("rounds.log"));
    if (peer == Peer::Proxy)
      args << QStringLiteral("--passive-ports") << dataPorts << QStringLiteral("--masquerade") << QStringLiteral("127.0.0.2");
    process.start(QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}), args);
    process.waitForStarted();
    BenchWaitFor([&] { return QFile::exists(portFile); }, 15000);
    QFile f(portFile);
    f.open(QIODevice::ReadOnly);
    port = quint16(f.readAll().toInt());
    if (peer == Peer::Proxy) StartRelay(dataPorts);
  }
  ~FtpServer() {
    for (QProcess* p : {&relay, &process}) {
      p->terminate();
      p->waitForFinished(3000);
    }
  }

 private:
  // delay_proxy.py in front of the server's control port and its passive ports `dataPorts`,
  // holding every packet 30 ms each way; the clients go to the relay from then on.
  void StartRelay(const QString& dataPorts) {
    const QString relayPort = BenchTempPath(QStringLiteral("relay-%1.port").arg(port));
    relay.start(QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}),
                {QStringLiteral(SOLVANTO_PUBLISH_TESTS "/delay_proxy.py"), QString::number(port), relayPort,
                 QStringLiteral("--delay-ms"), QStringLiteral("30"), QStringLiteral("--listen"), QStringLiteral("127.0.0.2"),
                 QStringLiteral("--also-ports"), dataPorts});
    relay.waitForStarted();
    BenchWaitFor([&] { return QFile::exists(relayPort); }, 15000);
    QFile r(relayPort);
    r.open(QIODevice::ReadOnly);
    port = quint16(r.readAll().toInt());
    host = QStringLiteral("127.0.0.2");
  }

  // Plain FTP, as lftp goes here too: anonymous with a writable root, no limit on sessions, the
  // passive ports on loopback; behind the relay (`firstData` > 0) the passive ports are the
  // relay's span and the address named in PASV replies is the relay's.
  void StartVsftpd(int firstData) {
    const QString vsftpd = QStandardPaths::findExecutable(QStringLiteral("vsftpd"), {QStringLiteral("/usr/sbin")});
    port = BenchFreePort();
    user = QStringLiteral("anonymous");
    password = QStringLiteral("guest");
    const QString config = BenchTempPath(QStringLiteral("vsftpd.conf"));
    QFile out(config);
    out.open(QIODevice::WriteOnly);
    out.write(QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
                             "run_as_launching_user=YES\nanonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\n"
                             "anon_root=%2\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
                             "anon_other_write_enable=YES\nanon_umask=022\npasv_enable=YES\npasv_address=%3\n"
                             "seccomp_sandbox=NO\nmax_clients=0\nmax_per_ip=0\n")
                  .arg(port)
                  .arg(root)
                  .arg(firstData > 0 ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.1"))
                  .toUtf8());
    if (firstData > 0)
      out.write(QStringLiteral("pasv_min_port=%1\npasv_max_port=%2\n").arg(firstData).arg(firstData + 299).toUtf8());
    out.close();
    process.start(vsftpd, {config});
    process.waitForStarted();
    BenchWaitFor([&] { return BenchPortAnswers(port); }, 15000);
  }
};

FtpServer& Server(Peer peer = Peer::Py) {
  static FtpServer near(Peer::Py);
  if (peer == Peer::Py) return near;
  if (peer == Peer::Far) {
    static FtpServer distant(Peer::Far);
    return distant;
  }
  if (peer == Peer::Proxy) {
    static FtpServer relayed(Peer::Proxy);
    return relayed;
  }
  if (peer == Peer::VsftpdProxy) {
    static FtpServer relayedVsftpd(Peer::VsftpdProxy);
    return relayedVsftpd;
  }
  static FtpServer vsftpd(Peer::Vsftpd);
  return vsftpd;
}

void EmptyRemote(Peer peer = Peer::Py) {
  QDir(Server(peer).root).removeRecursively();
  QDir().mkpath(Server(peer).root);
}

// One publish run of `site` into the server's root; false when it failed.
bool PublishOnce(BenchSite& site, claCreateWebsite* build = nullptr, Peer peer = Peer::Py) {
  BenchTraceWindow window;
  window.build = build;
  claPublishWindowServer client;
  client.Parent = &window;
  client.Initalize();
  if (const int n = qEnvironmentVariableIntValue("SOLVANTO_BENCH_FTP_CONNECTIONS");
      n >= 1 && n <= claFtpSocket::kMaxFtpConnections)
    client.Connections = n;
  client.Address = Server(peer).host;
  client.Port = Server(peer).port;
  client.User = Server(peer).user;
  client.Password = Server(peer).password;
  client.SolvantoInfoFile = &site.manifest;
  for (auto it = site.manifest.Entries().cbegin(); it != site.manifest.Entries().cend(); ++it)
    site.manifest.GetFileInfo(it.key())->DoNotOverwrite = false;
  const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, BenchTemp().path());
  claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
  const auto failed = [&] {
    std::fprintf(stderr, "the publish failed: %s\n", qPrintable(client.LastError()));
    return false;
  };
  client.Connect();
  if (!BenchWaitFor([&] { return window.lists > 0 || window.finished; }, BenchStepBoundMs())) {
    BenchStepOverBound(QStringLiteral("our login and listing"));
    return failed();
  }
  if (window.finished) return failed();
  if (client.RemoteSolvantoInfoFile)
    claPublishUploadList::SyncWebsite(site.manifest, *client.RemoteSolvantoInfoFile, QStringLiteral("media"), false,
                                      false, Host().LongVersion());
  client.PublishWebsite();
  if (!BenchWaitFor([&] { return window.finished; }, BenchStepBoundMs())) {
    BenchStepOverBound(QStringLiteral("our publish of %1 files").arg(site.manifest.Count()));
    return failed();
  }
  if (!window.ok) return failed();
  // With a build the probe must have been confirmed by the server, not given up on.
  return !build || (client.ServerCheck() && client.ServerCheck()->Result() == claServerCheck::Outcome::Confirmed);
}

// lftp's mirror of `folder` into the server's folder `into`, with `options` (--only-newer); one
// that has not ended within `boundMs` is ended, said so, and fails.
bool LftpMirror(const QString& folder, const QString& into, int parallel, Peer peer, const QString& options = {},
                int boundMs = 0) {
  QProcess lftp;
  lftp.start(QStandardPaths::findExecutable(QStringLiteral("lftp")),
             {QStringLiteral("-u"), Server(peer).user + u',' + Server(peer).password, QStringLiteral("-e"),
              QStringLiteral("set ftp:ssl-allow no; set net:max-retries 1; mirror -R %1 --parallel=%2 %3 %4; bye")
                  .arg(options)
                  .arg(parallel)
                  .arg(folder, into),
              QStringLiteral("ftp://%1:%2").arg(Server(peer).host).arg(Server(peer).port)});
  return BenchProcessEnded(lftp, QStringLiteral("lftp mirror -R %1 --parallel=%2 of %3 into %4").arg(options).arg(parallel).arg(folder, into),
                           boundMs);
}

bool LftpOnce(BenchSite& site, int parallel, Peer peer) { return LftpMirror(site.folder, QStringLiteral("lftp"), parallel, peer); }

std::map<int, double> gOurs;

double MainThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// From the far server's rounds log of one run: the waits of the run's own connection (its first)
// by command, and those of the connections that store the files, per file they stored.
void PrintWaits(int files) {
  QFile log(BenchTempPath(QStringLiteral("rounds.log")));
  if (!log.open(QIODevice::ReadOnly)) return;
  std::map<QString, int> run;
  int laneWaits = 0;
  int laneStores = 0;
  std::map<QString, int> lane;
  const QList<QByteArray> lines = log.readAll().split('\n');
  // The server numbers its connections from its start: the run's own is the first of this run.
  const QByteArray first = lines.value(0).split(' ').value(0);
  for (const QByteArray& line : lines) {
    const QList<QByteArray> f = line.split(' ');
    if (f.size() != 3 || f[1] != "1") {
      if (f.size() == 3 && f[0] != first && f[2] == "STOR") ++laneStores;
      continue;
    }
    if (f[0] == first) {
      ++run[QString::fromLatin1(f[2])];
      continue;
    }
    ++laneWaits;
    ++lane[QString::fromLatin1(f[2])];
    if (f[2] == "STOR") ++laneStores;
  }
  QString runText;
  for (const auto& [command, n] : run) runText += QStringLiteral(" %1 %2").arg(command).arg(n);
  QString laneText;
  for (const auto& [command, n] : lane) laneText += QStringLiteral(" %1 %2").arg(command).arg(n);
  std::printf("WAITS %d files: the file connections waited %.2f times per file stored (%d files;%s); the run's "
              "connection waited:%s\n",
              files, laneStores ? double(laneWaits) / laneStores : 0.0, laneStores, qPrintable(laneText),
              qPrintable(runText));
  log.close();
  log.resize(0);  // the server appends to the file it has open
}

// The benchmark's name without its suffixes, as the TIME lines give it.
QString CaseName(int files, Peer peer) {
  const char* where = peer == Peer::Far           ? "_Far"
                      : peer == Peer::Vsftpd      ? "_Vsftpd"
                      : peer == Peer::Proxy       ? "_Proxy"
                      : peer == Peer::VsftpdProxy ? "_VsftpdProxy"
                                                  : "";
  return (files == 20 ? QStringLiteral("BM_PublishLarge20") : QStringLiteral("BM_Publish%1").arg(files)) + QLatin1String(where);
}

void Upload(benchmark::State& state, int files, Peer peer = Peer::Py) {
  const bool far = peer == Peer::Far;
  BenchSite& site = BenchSiteOf(files);
  double mainCpu = 0;
  double wall = 0;
  for (auto _ : state) {
    EmptyRemote(peer);
    QFile::resize(BenchTempPath(QStringLiteral("rounds.log")), 0);
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = MainThreadCpuSeconds();
    if (!PublishOnce(site, nullptr, peer)) state.SkipWithError("the publish failed");
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    mainCpu += MainThreadCpuSeconds() - cpuBefore;
    wall += seconds;
    if (peer == Peer::Py) gOurs[files] = seconds;
    if (far) PrintWaits(files);
    // Each run's time, for scripts/far-ftp-bench.sh's medians.
    std::printf("TIME %s ours %.3f\n", qPrintable(CaseName(files, peer)), seconds);
  }
  state.SetBytesProcessed(state.iterations() * site.bytes);
  state.counters["files"] = files;
  // The share of the run the window's thread was busy: near 1, the client itself is the limit.
  state.counters["main_busy"] = wall > 0 ? mainCpu / wall : 0;
}

// lftp's best setting: each of its parallel counts once per iteration, the fastest counts.
void LftpBest(benchmark::State& state, int files, Peer peer = Peer::Py) {
  BenchSite& site = BenchSiteOf(files);
  int best = 0;
  for (auto _ : state) {
    double fastest = 0;
    const std::vector<int> counts = peer == Peer::Far     ? std::vector<int>{8, 16, 32}
                                    : peer == Peer::Proxy || peer == Peer::VsftpdProxy ? std::vector<int>{16, 32, 64, 128}
                                                          : std::vector<int>{1, 2, 4, 8, 16, 32};
    for (const int parallel : counts) {
      EmptyRemote(peer);
      QFile::resize(BenchTempPath(QStringLiteral("rounds.log")), 0);
      QElapsedTimer clock;
      clock.start();
      if (!LftpOnce(site, parallel, peer)) state.SkipWithError("lftp failed");
      const double seconds = double(clock.nsecsElapsed()) / 1e9;
      std::printf("TIME %s lftp-%d %.3f\n", qPrintable(CaseName(files, peer)), parallel, seconds);
      if (fastest == 0 || seconds < fastest) {
        fastest = seconds;
        best = parallel;
      }
    }
    state.SetIterationTime(fastest);
  }
  state.SetBytesProcessed(state.iterations() * site.bytes);
  state.counters["best_parallel"] = best;
}

void BM_Publish1000(benchmark::State& state) { Upload(state, 1000); }
void BM_Publish1000_Baseline(benchmark::State& state) { LftpBest(state, 1000); }
void BM_Publish10000(benchmark::State& state) { Upload(state, 10000); }
void BM_Publish10000_Baseline(benchmark::State& state) { LftpBest(state, 10000); }
void BM_PublishLarge20(benchmark::State& state) { Upload(state, 20); }
void BM_PublishLarge20_Baseline(benchmark::State& state) { LftpBest(state, 20); }
void BM_Publish1000_Vsftpd(benchmark::State& state) { Upload(state, 1000, Peer::Vsftpd); }
void BM_Publish1000_Vsftpd_Baseline(benchmark::State& state) { LftpBest(state, 1000, Peer::Vsftpd); }
void BM_Publish10000_Vsftpd(benchmark::State& state) { Upload(state, 10000, Peer::Vsftpd); }
void BM_Publish10000_Vsftpd_Baseline(benchmark::State& state) { LftpBest(state, 10000, Peer::Vsftpd); }
void BM_PublishLarge20_Vsftpd(benchmark::State& state) { Upload(state, 20, Peer::Vsftpd); }
void BM_PublishLarge20_Vsftpd_Baseline(benchmark::State& state) { LftpBest(state, 20, Peer::Vsftpd); }
void BM_Publish1000_Far(benchmark::State& state) { Upload(state, 1000, Peer::Far); }
void BM_Publish1000_Far_Baseline(benchmark::State& state) { LftpBest(state, 1000, Peer::Far); }
void BM_PublishLarge20_Far(benchmark::State& state) { Upload(state, 20, Peer::Far); }
void BM_PublishLarge20_Far_Baseline(benchmark::State& state) { LftpBest(state, 20, Peer::Far); }

// An unchanged re-publish: everything on the server already, the probe checked under php -S.
void BM_UnchangedRepublish1000(benchmark::State& state) {
  BenchSite& site = BenchSiteOf(1000);
  EmptyRemote();
  if (!PublishOnce(site)) {
    state.SkipWithError("the first publish failed");
    return;
  }
  const BenchPhpServer php(Server().root);
  claProject project;
  project.Dyn().Assign(u"PageUrl", php.Address().chopped(1).toUtf8());
  claCreateWebsite build(&project, BenchTempPath(QStringLiteral("buildcontext")), BuildKind::Publish);
  const qint64 manifestBytes = 2 * QFileInfo(site.folder + u'/' + kManifest).size();
  for (auto _ : state)
    if (!PublishOnce(site, &build)) state.SkipWithError("the re-publish failed");
  state.counters["manifest_bytes"] = double(manifestBytes);
}

// The unchanged re-publish of a project of `pages` pages: the program's --publish of a project
// whose last --publish left the server whole (the first one, untimed, into a folder of its own),
// against lftp's `mirror -R --only-newer` of the program's --build of the same project onto a
// folder of the same server that lftp's own mirror filled before, its best parallel count. Each
// iteration times ours, then lftp at each count; the benchmark's time is ours, the counters the
// medians of both and their ratio (above 1: ours is faster).
void RepublishUnchanged(benchmark::State& state, int pages, Peer peer) {
  FtpServer& server = Server(peer);
  const QString name = QStringLiteral("republish%1-%2").arg(pages).arg(int(peer));
  const QString project = BenchTempPath(name + QStringLiteral(".svp"));
  const QString ours = server.root + QStringLiteral("/ours");
  QDir(ours).removeRecursively();
  QDir(server.root + QStringLiteral("/lftp")).removeRecursively();
  QDir().mkpath(ours);
  // The first publish's server check asks the probe of the site's address.
  const BenchPhpServer web(ours);
  if (!QFileInfo::exists(project) &&
      !BenchSaveProject(project, pages, [&](claProject& p) {
        p.Dyn().Assign(u"LastPublishServer", QStringLiteral("%1:%2").arg(server.host).arg(server.port));
        p.Dyn().Assign(u"LastPublishUser", server.user);
        p.Dyn().Assign(u"LastPublishPath", QStringLiteral("/ours/"));
        p.Dyn().SetValue(u"PageUrl", web.Address().toUtf8());
      })) {
    state.SkipWithError("the project could not be saved");
    return;
  }
  QProcessEnvironment env;
  env.insert(QStringLiteral("SOLVANTO_PUBLISH_PASSWORD"), server.password);
  const QString built = BenchTempPath(name + QStringLiteral("-built"));
  if (BenchRunProgram({QStringLiteral("--publish"), project}, env) < 0 ||
      BenchRunProgram({QStringLiteral("--build"), project, built}) < 0 || !LftpMirror(built, QStringLiteral("lftp"), 8, peer)) {
    state.SkipWithError("the first publish or mirror failed");
    return;
  }
  std::vector<double> ourTimes;
  std::vector<double> theirs;
  int best = 0;
  const bool far = peer == Peer::Far || peer == Peer::Proxy;
  const std::vector<int> counts = far ? std::vector<int>{8, 16, 32} : std::vector<int>{1, 4, 8, 16};
  for (auto _ : state) {
    BenchForgetPublishRecords();
    const double seconds = BenchRunProgram({QStringLiteral("--publish"), project}, env);
    if (seconds < 0) {
      state.SkipWithError("the re-publish failed");
      return;
    }
    state.SetIterationTime(seconds);
    ourTimes.push_back(seconds);
    double fastest = 0;
    for (const int parallel : counts) {
      QElapsedTimer clock;
      clock.start();
      if (!LftpMirror(built, QStringLiteral("lftp"), parallel, peer, QStringLiteral("--only-newer"))) {
        state.SkipWithError("lftp failed");
        return;
      }
      const double t = double(clock.nsecsElapsed()) / 1e9;
      if (fastest == 0 || t < fastest) {
        fastest = t;
        best = parallel;
      }
    }
    theirs.push_back(fastest);
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["pages"] = pages;
  state.counters["ours_s"] = median(ourTimes);
  state.counters["lftp_s"] = median(theirs);
  state.counters["lftp_parallel"] = best;
  state.counters["ratio"] = median(theirs) / median(ourTimes);
  std::printf("REPUBLISH %d pages %s: ours %.2f s, lftp mirror -R --only-newer %.2f s (--parallel=%d): %.2fx its speed\n", pages,
              peer == Peer::Proxy ? "through the relay" : peer == Peer::Far ? "far" : "near", median(ourTimes), median(theirs), best, median(theirs) / median(ourTimes));
}

// The first publish of a project of `pages` pages as a user runs it, through the relay that holds
// every packet 30 ms each way: the program's whole `--publish` (its start, the build, the login,
// the upload, the probe's removal) into an emptied folder, against lftp's `mirror -R` of the
// program's `--build` of the same project into an emptied folder of the same server at
// `--parallel` 16, 32 and 64, interleaved in each iteration. SOLVANTO_BENCH_BEFORE names another
// build of the program, timed in the same iteration (the figure before a change). Every step has
// a bound of 300 s and says so when it did not end within it. The benchmark's time is ours.
void FirstPublish(benchmark::State& state, int pages) {
  const Peer peer = Peer::Proxy;
  FtpServer& server = Server(peer);
  const QString project = BenchTempPath(QStringLiteral("first%1.svp").arg(pages));
  const QString ours = server.root + QStringLiteral("/ours");
  QDir().mkpath(ours);
  const BenchPhpServer web(ours);
  if (!QFileInfo::exists(project) &&
      !BenchSaveProject(project, pages, [&](claProject& p) {
        p.Dyn().Assign(u"LastPublishServer", QStringLiteral("%1:%2").arg(server.host).arg(server.port));
        p.Dyn().Assign(u"LastPublishUser", server.user);
        p.Dyn().Assign(u"LastPublishPath", QStringLiteral("/ours/"));
        p.Dyn().SetValue(u"PageUrl", web.Address().toUtf8());
      })) {
    state.SkipWithError("the project could not be saved");
    return;
  }
  constexpr int kBoundMs = 300000;
  QProcessEnvironment env;
  env.insert(QStringLiteral("SOLVANTO_PUBLISH_PASSWORD"), server.password);
  const QString built = BenchTempPath(QStringLiteral("first%1-built").arg(pages));
  QDir(built).removeRecursively();
  const double buildSeconds = BenchRunProgram({QStringLiteral("--build"), project, built}, {}, kBoundMs);
  if (buildSeconds < 0) {
    state.SkipWithError("the --build failed");
    return;
  }
  const QString before = qEnvironmentVariable("SOLVANTO_BENCH_BEFORE");
  const QString program = qEnvironmentVariable("SOLVANTO_BENCH_PROGRAM");
  // A first publish each time: an emptied folder, and no record of a publish before.
  const auto publish = [&](const QString& other) {
    QDir(ours).removeRecursively();
    QDir().mkpath(ours);
    QDirIterator it(BenchTempPath(QStringLiteral("program-cache")), {QStringLiteral("publish-records.txt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) QFile::remove(it.next());
    if (!other.isEmpty()) qputenv("SOLVANTO_BENCH_PROGRAM", other.toLocal8Bit());
    const double seconds = BenchRunProgram({QStringLiteral("--publish"), project}, env, kBoundMs);
    qputenv("SOLVANTO_BENCH_PROGRAM", program.toLocal8Bit());
    return seconds;
  };
  std::vector<double> ourTimes, beforeTimes, theirs;
  std::map<int, std::vector<double>> byParallel;
  for (auto _ : state) {
    const double seconds = publish(QString());
    if (seconds < 0) {
      state.SkipWithError("the --publish failed");
      return;
    }
    state.SetIterationTime(seconds);
    ourTimes.push_back(seconds);
    if (!before.isEmpty()) {
      const double then = publish(before);
      if (then > 0) beforeTimes.push_back(then);
    }
    double fastest = 0;
    for (const int parallel : {16, 32, 64}) {
      QDir(server.root + QStringLiteral("/lftp")).removeRecursively();
      QElapsedTimer clock;
      clock.start();
      if (!LftpMirror(built, QStringLiteral("lftp"), parallel, peer, {}, kBoundMs)) {
        state.SkipWithError("lftp failed");
        return;
      }
      const double t = double(clock.nsecsElapsed()) / 1e9;
      byParallel[parallel].push_back(t);
      if (fastest == 0 || t < fastest) fastest = t;
    }
    theirs.push_back(fastest);
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  qsizetype files = 0;
  for (QDirIterator it(built, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++files;
  QString lftpText;
  for (const auto& [parallel, times] : byParallel) lftpText += QStringLiteral(" %1: %2 s").arg(parallel).arg(median(times), 0, 'f', 2);
  state.counters["files"] = double(files);
  state.counters["ours_s"] = median(ourTimes);
  state.counters["lftp_s"] = median(theirs);
  state.counters["ratio"] = median(ourTimes) / median(theirs);
  std::printf("FIRST PUBLISH %d pages (%lld files) through 30 ms each way: ours %.2f s%s, --build alone %.2f s; "
              "lftp mirror -R of the build, best %.2f s (%s): %.2fx its time\n",
              pages, qlonglong(files), median(ourTimes),
              beforeTimes.empty() ? "" : qPrintable(QStringLiteral(" (before: %1 s)").arg(median(beforeTimes), 0, 'f', 2)),
              buildSeconds, median(theirs), qPrintable(lftpText.trimmed()), median(ourTimes) / median(theirs));
}

void BM_FirstPublish1000Pages_Proxy(benchmark::State& state) { FirstPublish(state, 1000); }
void BM_Publish1000_Proxy(benchmark::State& state) { Upload(state, 1000, Peer::Proxy); }
void BM_Publish1000_Proxy_Baseline(benchmark::State& state) { LftpBest(state, 1000, Peer::Proxy); }
void BM_PublishLarge20_Proxy(benchmark::State& state) { Upload(state, 20, Peer::Proxy); }
void BM_PublishLarge20_Proxy_Baseline(benchmark::State& state) { LftpBest(state, 20, Peer::Proxy); }
void BM_Publish1000_VsftpdProxy(benchmark::State& state) { Upload(state, 1000, Peer::VsftpdProxy); }
void BM_Publish1000_VsftpdProxy_Baseline(benchmark::State& state) { LftpBest(state, 1000, Peer::VsftpdProxy); }

void BM_UnchangedRepublish10000Pages(benchmark::State& state) { RepublishUnchanged(state, 10000, Peer::Py); }
void BM_UnchangedRepublish10000Pages_Far(benchmark::State& state) { RepublishUnchanged(state, 10000, Peer::Far); }
// A small site through the relay that holds every packet 30 ms each way: what an unchanged
// re-publish costs in round trips (the login, one listing for each folder, the manifest once).
void BM_UnchangedRepublish5Pages_Proxy(benchmark::State& state) { RepublishUnchanged(state, 5, Peer::Proxy); }

#define PUBLISH_PAIR(name, iterations)                                                                      \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseManualTime();                  \
  BENCHMARK(name##_Baseline)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseManualTime();
PUBLISH_PAIR(BM_Publish1000, 3)
PUBLISH_PAIR(BM_Publish10000, 1)
PUBLISH_PAIR(BM_PublishLarge20, 3)
PUBLISH_PAIR(BM_Publish1000_Vsftpd, 3)
PUBLISH_PAIR(BM_Publish10000_Vsftpd, 1)
PUBLISH_PAIR(BM_PublishLarge20_Vsftpd, 3)
PUBLISH_PAIR(BM_Publish1000_Far, 1)
PUBLISH_PAIR(BM_PublishLarge20_Far, 1)
PUBLISH_PAIR(BM_Publish1000_Proxy, 3)
PUBLISH_PAIR(BM_PublishLarge20_Proxy, 3)
PUBLISH_PAIR(BM_Publish1000_VsftpdProxy, 3)
BENCHMARK(BM_FirstPublish1000Pages_Proxy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_UnchangedRepublish1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UnchangedRepublish10000Pages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_UnchangedRepublish10000Pages_Far)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_UnchangedRepublish5Pages_Proxy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
}  // namespace

int main(int argc, char** argv) {
  return BenchPublishMain(argc, argv, [] {
    if (gOurs.count(1000) && gOurs.count(10000))
      std::printf("SCALING 10,000 files took %.2fx the time of 1,000 (goal at most 11)\n", gOurs[10000] / gOurs[1000]);
  });
}

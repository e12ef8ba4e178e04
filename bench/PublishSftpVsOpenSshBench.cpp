// The SFTP upload of a publish against OpenSSH's own client and rsync over ssh uploading the
// same folder to the same private sshd, in the same run:
//
//   - sites: 1,000 and 10,000 small files (1 KB to 120 KB, as the FTP benchmark's) and 20 files
//     of 5 MB, each with both manifests as a publish build leaves them;
//   - ours: key login, the folder's listing, the upload in list order and the probe's removal,
//     into an emptied folder every run, over one SFTP session ("_S1") and over the program's
//     default number of them ("_S4");
//   - the baselines: `sftp -b` putting the folder recursively, and `rsync -a -e ssh`;
//   - each on loopback and through a relay that holds every segment 30 ms each way (60 ms round
//     trip), the names ending in "_Far"; and on loopback through a relay that holds the server's
//     first bytes of every connection 0.4 s (a server whose every login takes that long: extra
//     sessions pay it too, unless they log in while the run's own does its first steps), the
//     names ending in "_SlowLogin".
//
// Prints RATIO lines: ours ÷ the peer's throughput (above 1: ours is faster), from the medians of
// rounds that take ours and the peer by turns, so that both meet the same load of a busy machine.
// A round counts only when the server then holds every file of the site with its bytes. Each of
// our rounds also reads its protocol: how many of the site's files each session stored (the
// fewest is a counter: a session that stored none sat the run out) and how long the extra
// sessions took from their login to their first store (the longest is a counter). SESSIONS lines
// then put the four-session runs of a site and link beside its one-session runs.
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
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "claDynamicVariables.h"
#include "claHost.h"
#include "claPublishUploadList.h"
#include "claPublishWindowServer.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"

namespace {
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

bool Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  const bool ok = BenchProcessEnded(p, program + u' ' + args.join(u' '));
  if (!ok) std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
  return ok;
}

QString Program(const QString& name) {
  return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

// A private sshd for a user "site" whose home is the server folder: sftp, and a shell for rsync.
// It runs in a mount namespace of its own, where only that user's entry is in the password files.
struct Sshd {
  QString home = BenchTempPath(QStringLiteral("home"));
  QString remote = home + QStringLiteral("/www");
  QString keys = BenchTempPath(QStringLiteral("keys"));
  QString key = keys + QStringLiteral("/id_ed25519");
  QString knownHosts = BenchTempPath(QStringLiteral("known_hosts"));
  quint16 port = 0;
  QProcess process;
  Sshd() {
    QDir().mkpath(remote);
    QDir().mkpath(keys);
    const QString folder = BenchTempPath(QStringLiteral("sshd"));
    QDir().mkpath(folder);
    Run(Program(QStringLiteral("ssh-keygen")), {"-q", "-t", "ed25519", "-N", "", "-f", folder + "/host_key"});
    Run(Program(QStringLiteral("ssh-keygen")), {"-q", "-t", "ed25519", "-N", "", "-f", key});
    WriteAll(folder + QStringLiteral("/authorized_keys"), ReadAll(key + QStringLiteral(".pub")));
    WriteAll(folder + QStringLiteral("/passwd"),
             ReadAll(QStringLiteral("/etc/passwd")) + "site:x:0:0:site:" + home.toUtf8() + ":/bin/sh\n");
    WriteAll(folder + QStringLiteral("/shadow"), "site:*:19000:0:99999:7:::\n");
    port = BenchFreePort();
    const QString config = folder + QStringLiteral("/sshd_config");
    WriteAll(config, QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host_key\nPidFile none\nUsePAM no\n"
                                    "StrictModes no\nPermitRootLogin yes\nPasswordAuthentication no\n"
                                    "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                                    "AuthorizedKeysFile %2/authorized_keys\nAllowUsers site\n"
                                    "Subsystem sftp internal-sftp\nLogLevel ERROR\n")
                         .arg(port)
                         .arg(folder)
                         .toUtf8());
    process.start(Program(QStringLiteral("unshare")),
                  {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                   "mount -t tmpfs -o mode=0755 tmpfs /run && mkdir -m 0755 /run/sshd && "
                   "mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/shadow && exec \"$3\" -D -e -f \"$4\"",
                   "sh", folder + "/passwd", folder + "/shadow", Program(QStringLiteral("sshd")), config});
    BenchWaitFor([&] { return BenchPortAnswers(port); }, 10000);
    hostKey = ReadAll(folder + "/host_key.pub");
    KnowAt(port);
  }
  // The host key is on record for a port the clients reach the server by.
  void KnowAt(quint16 at) {
    QFile f(knownHosts);
    f.open(QIODevice::Append);
    f.write("[127.0.0.1]:" + QByteArray::number(at) + ' ' + hostKey);
  }
  QByteArray hostKey;
  ~Sshd() {
    process.terminate();
    process.waitForFinished(3000);
  }
};

Sshd& Server() {
  static Sshd server;
  return server;
}

// The relay of tests/publish/delay_proxy.py in front of the sshd, for the far and slow-login cases.
struct Relay {
  quint16 port = 0;
  QProcess process;
  Relay(quint16 target, const QStringList& options) {
    const QString portFile = BenchTempPath(QStringLiteral("relay%1-%2.port").arg(target).arg(options.join(QString())));
    process.start(Program(QStringLiteral("python3")),
                  QStringList{QStringLiteral(SOLVANTO_PUBLISH_TESTS "/delay_proxy.py"), QString::number(target), portFile} + options);
    BenchWaitFor([&] { return QFile::exists(portFile); }, 15000);
    port = quint16(ReadAll(portFile).toInt());
  }
  ~Relay() {
    process.terminate();
    process.waitForFinished(3000);
  }
};

// Where the server is reached.
enum class Link { Loopback, Far, SlowLogin };

quint16 PortOf(Link link) {
  if (link == Link::Loopback) return Server().port;
  if (link == Link::Far) {
    static Relay relay(Server().port, {QStringLiteral("--delay-ms"), QStringLiteral("30")});
    static const bool known = (Server().KnowAt(relay.port), true);
    Q_UNUSED(known);
    return relay.port;
  }
  static Relay slow(Server().port, {QStringLiteral("--delay-ms"), QStringLiteral("0"), QStringLiteral("--login-delay-ms"),
                                    QStringLiteral("400")});
  static const bool known = (Server().KnowAt(slow.port), true);
  Q_UNUSED(known);
  return slow.port;
}


void EmptyRemote() {
  QDir(Server().remote).removeRecursively();
  QDir().mkpath(Server().remote);
}

// The sessions our runs of the current case go over.
int gSessions = claFtpSocket::kDefaultConnections;

// What the protocol of our last run tells of its sessions.
struct SessionUse {
  int fewestFiles = 0;      // the site's files stored by the session that stored fewest
  double longestWaitMs = 0;  // of the extra sessions, from the login to the first store
};
SessionUse gLastUse;

// The protocol's lines with the time each came, for SessionUse.
struct UseWindow : BenchTraceWindow {
  QList<std::pair<double, QString>> lines;
  void tcpServer_ProtocolMessage(const QString& line) override {
    lines.append({double(clock.nsecsElapsed()) / 1e6, line});
    BenchTraceWindow::tcpServer_ProtocolMessage(line);
  }
  // "SFTP: ..." is the run's own session, "[n] SFTP: ..." the extra one n.
  SessionUse Use(int sessions) const {
    std::map<QString, int> files;
    std::map<QString, double> loggedIn;
    std::map<QString, double> firstStore;
    for (const auto& [ms, line] : lines) {
      const qsizetype at = line.indexOf(QStringLiteral("SFTP: "));
      if (at < 0) continue;
      const QString who = at == 0 ? QStringLiteral("own") : line.left(at).trimmed();
      const QString what = line.mid(at + 6);
      if (what == u"logged in" && !loggedIn.count(who)) loggedIn[who] = ms;
      if (!what.startsWith(QStringLiteral("stored ")) || !what.endsWith(QStringLiteral(".bin"))) continue;
      ++files[who];
      if (!firstStore.count(who)) firstStore[who] = ms;
    }
    SessionUse use;
    use.fewestFiles = int(files.size()) < sessions ? 0 : std::numeric_limits<int>::max();
    for (const auto& [who, n] : files) use.fewestFiles = std::min(use.fewestFiles, n);
    for (const auto& [who, ms] : loggedIn) {
      if (who == u"own") continue;
      // One that never stored waited for the whole rest of the run.
      const double until = firstStore.count(who) ? firstStore.at(who) : lines.isEmpty() ? ms : lines.last().first;
      use.longestWaitMs = std::max(use.longestWaitMs, until - ms);
    }
    return use;
  }
};

bool OursOnce(BenchSite& site, Link far) {
  UseWindow window;
  window.clock.start();
  claPublishWindowServer client;
  client.Parent = &window;
  client.Initalize();
  client.UseSftp = true;
  client.Connections = gSessions;
  // As the command line's run and the quick re-publish: the upload follows the listing at once.
  client.OpenLanesAtLogin = true;
  client.Address = QStringLiteral("127.0.0.1");
  client.Port = PortOf(far);
  client.User = QStringLiteral("site");
  client.KnownHostsFile = Server().knownHosts;
  client.KeyFolder = Server().keys;
  client.WorkingDirectoryPath = QStringLiteral("/www/");
  client.SolvantoInfoFile = &site.manifest;
  for (auto it = site.manifest.Entries().cbegin(); it != site.manifest.Entries().cend(); ++it)
    site.manifest.GetFileInfo(it.key())->DoNotOverwrite = false;
  const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, BenchTemp().path());
  claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
  client.Connect();
  if (!BenchWaitFor([&] { return window.lists > 0 || window.finished; }, BenchStepBoundMs())) {
    BenchStepOverBound(QStringLiteral("our SFTP login and listing"));
    return false;
  }
  if (window.finished) return false;
  client.PublishWebsite();
  const bool ended = BenchWaitFor([&] { return window.finished; }, BenchStepBoundMs());
  if (!ended) BenchStepOverBound(QStringLiteral("our SFTP publish of %1 files").arg(site.manifest.Count()));
  const bool ok = ended && window.ok;
  gLastUse = window.Use(gSessions > 1 ? 1 + gSessions : 1);
  return ok;
}

QStringList SshOptions(Link far) {
  return {"-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + Server().knownHosts, "-o", "BatchMode=yes",
          "-o", "IdentitiesOnly=yes", "-i", Server().key, "-o", "Port=" + QString::number(PortOf(far))};
}

bool SftpOnce(BenchSite& site, Link far) {
  const QString batch = BenchTempPath(QStringLiteral("batch"));
  WriteAll(batch, ("cd www\nput -r " + site.folder + "/*\n").toUtf8());
  return Run(Program(QStringLiteral("sftp")), SshOptions(far) + QStringList{"-q", "-b", batch, "site@127.0.0.1"});
}

bool RsyncOnce(BenchSite& site, Link far) {
  // Its best for a first upload: whole files (no checksums of blocks), no compression.
  return Run(Program(QStringLiteral("rsync")), {"-a", "--whole-file", "--no-compress", "-e", Program(QStringLiteral("ssh")) + u' ' + SshOptions(far).join(u' '),
                                                site.folder + u'/', QStringLiteral("site@127.0.0.1:www/")});
}

// What a run must leave on the server for its time to count: every file of the site with its
// bytes (the final manifest as the run writes it, so only there) and no probe.
bool RemoteHoldsSite(const BenchSite& site) {
  QDirIterator it(site.folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = QDir(site.folder).relativeFilePath(path);
    const QString there = Server().remote + u'/' + relative;
    // A publish ends with the final manifest in place of the updating one.
    if (relative == QString(claServerFileNames::kUpdatingManifest)) continue;
    if (relative == QString(claServerFileNames::kManifest) ? !QFileInfo::exists(there) : ReadAll(there) != ReadAll(path)) {
      std::fprintf(stderr, "the server does not hold %s as sent\n", qPrintable(relative));
      return false;
    }
  }
  if (QFileInfo::exists(Server().remote + u'/' + QString(claServerFileNames::kServerCheck))) {
    std::fprintf(stderr, "the probe was left on the server\n");
    return false;
  }
  return true;
}

using Once = bool (*)(BenchSite&, Link);

// The rounds of one case, in seconds, and the load around them.
struct Rounds {
  std::vector<double> ours;
  std::vector<double> peer;
  std::vector<double> fewestFiles;
  std::vector<double> longestWaitMs;
  QByteArray loadBefore;
  QByteArray loadAfter;
  std::string site;  // the files and the link, without the sessions: "20_Far"
  int sessions = 0;
};
std::map<std::string, Rounds> gRounds;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QByteArray Load() {
  return ReadAll(QStringLiteral("/proc/loadavg")).split(' ').mid(0, 3).join(' ');
}

// One timed upload into an emptied folder, its result checked on the server; -1 when it failed.
double Timed(Once once, BenchSite& site, Link far) {
  EmptyRemote();
  QElapsedTimer clock;
  clock.start();
  const bool ok = once(site, far);
  const double seconds = double(clock.nsecsElapsed()) / 1e9;
  return ok && RemoteHoldsSite(site) ? seconds : -1;
}

// Ours and the peer by turns, `rounds` times each, so that both meet the same load; the time
// of the benchmark is our median, the peer's and the ratio are its counters.
void Pair(benchmark::State& state, const std::string& name, const std::string& siteName, int files, Link far, int sessions,
          Once peer, int rounds) {
  gSessions = sessions;
  BenchSite& site = BenchSiteOf(files);
  Rounds& r = gRounds[name];
  r = Rounds{};
  r.site = siteName;
  r.sessions = sessions;
  r.loadBefore = Load();
  for (auto _ : state) {
    for (int i = 0; i < rounds; ++i) {
      const double ours = Timed(OursOnce, site, far);
      const double theirs = Timed(peer, site, far);
      if (ours < 0 || theirs < 0) {
        state.SkipWithError(ours < 0 ? "our upload failed" : "the peer's upload failed");
        return;
      }
      r.ours.push_back(ours);
      r.peer.push_back(theirs);
      r.fewestFiles.push_back(gLastUse.fewestFiles);
      r.longestWaitMs.push_back(gLastUse.longestWaitMs);
    }
    state.SetIterationTime(Median(r.ours));
  }
  r.loadAfter = Load();
  state.SetBytesProcessed(qint64(site.bytes));
  state.counters["files"] = files;
  state.counters["sessions"] = sessions;
  state.counters["ours_s"] = Median(r.ours);
  state.counters["peer_s"] = Median(r.peer);
  state.counters["ratio"] = Median(r.peer) / Median(r.ours);
  state.counters["fewest_files"] = Median(r.fewestFiles);
  state.counters["lane_wait_ms"] = Median(r.longestWaitMs);
}

void PrintRatios() {
  for (const auto& [name, r] : gRounds) {
    if (r.ours.empty()) continue;
    QString each;
    for (size_t i = 0; i < r.ours.size(); ++i) each += QStringLiteral(" %1/%2").arg(r.ours[i], 0, 'f', 2).arg(r.peer[i], 0, 'f', 2);
    std::printf("RATIO %-18s %.2fx the peer's throughput: ours %.2f s, peer %.2f s (medians of %zu pairs; "
                "ours/peer:%s; load %s to %s)\n",
                name.c_str(), Median(r.peer) / Median(r.ours), Median(r.ours), Median(r.peer), r.ours.size(),
                qPrintable(each), r.loadBefore.constData(), r.loadAfter.constData());
    if (r.sessions > 1)
      std::printf("      %-18s fewest files of one session %.0f, longest wait of an extra session from its login to its "
                  "first store %.0f ms (medians)\n",
                  "", Median(r.fewestFiles), Median(r.longestWaitMs));
  }
  // Our rounds of a site and link over both peers' cases, by the sessions they went over.
  std::map<std::string, std::map<int, std::vector<double>>> bySite;
  for (const auto& [name, r] : gRounds)
    for (const double s : r.ours) bySite[r.site][r.sessions].push_back(s);
  for (const auto& [site, sessions] : bySite) {
    if (!sessions.count(1)) continue;
    for (const auto& [n, times] : sessions) {
      if (n == 1) continue;
      const double one = Median(sessions.at(1));
      std::printf("SESSIONS %-12s %d sessions %.2fx as fast as 1: %.2f s against %.2f s (medians of %zu and %zu runs)\n",
                  site.c_str(), n, one / Median(times), Median(times), one, times.size(), sessions.at(1).size());
    }
  }
}

// The unchanged re-publish of a project of `pages` pages over SFTP: the program's --publish of a
// project whose last --publish left the server whole (the first, untimed, into a folder of its
// own), against rsync -a over ssh of the program's --build of the same project into a folder
// that rsync filled before. Ours and rsync by turns; RATIO as for the uploads.
void RepublishUnchanged(benchmark::State& state, const std::string& name, int pages, Link far, int rounds) {
  const QString tag = QStringLiteral("republish%1-%2").arg(pages).arg(int(far));
  const QString project = BenchTempPath(tag + QStringLiteral(".svp"));
  const QString ours = Server().remote + QStringLiteral("/ours");
  const QString theirs = Server().remote + QStringLiteral("/rsync");
  QDir(ours).removeRecursively();
  QDir(theirs).removeRecursively();
  QDir().mkpath(ours);
  // The client's home: the user's key and the server's host key at the port it is reached by,
  // as ~/.ssh holds them.
  const quint16 port = PortOf(far);
  const QString home = BenchTempPath(QStringLiteral("client-home"));
  QDir().mkpath(home + QStringLiteral("/.ssh"));
  WriteAll(home + QStringLiteral("/.ssh/id_ed25519"), ReadAll(Server().key));
  QFile::setPermissions(home + QStringLiteral("/.ssh/id_ed25519"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  WriteAll(home + QStringLiteral("/.ssh/id_ed25519.pub"), ReadAll(Server().key + QStringLiteral(".pub")));
  WriteAll(home + QStringLiteral("/.ssh/known_hosts"), ReadAll(Server().knownHosts));
  QProcessEnvironment env;
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("SSH_AUTH_SOCK"), BenchTempPath(QStringLiteral("no-agent")));
  const BenchPhpServer web(ours);
  if (!QFileInfo::exists(project) &&
      !BenchSaveProject(project, pages, [&](claProject& p) {
        p.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(port));
        p.Dyn().Assign(u"LastPublishUser", QStringLiteral("site"));
        p.Dyn().Assign(u"LastPublishPath", QStringLiteral("/www/ours/"));
        p.Dyn().Assign(u"LastPublishProtocol", QStringLiteral("sftp"));
        p.Dyn().SetValue(u"PageUrl", web.Address().toUtf8());
      })) {
    state.SkipWithError("the project could not be saved");
    return;
  }
  const QString built = BenchTempPath(tag + QStringLiteral("-built"));
  const auto rsync = [&] {
    QElapsedTimer clock;
    clock.start();
    const bool ok = Run(Program(QStringLiteral("rsync")), {"-a", "-e", Program(QStringLiteral("ssh")) + u' ' + SshOptions(far).join(u' '),
                                                           built + u'/', QStringLiteral("site@127.0.0.1:www/rsync/")});
    return ok ? double(clock.nsecsElapsed()) / 1e9 : -1.0;
  };
  if (BenchRunProgram({QStringLiteral("--publish"), project}, env) < 0 ||
      BenchRunProgram({QStringLiteral("--build"), project, built}) < 0 || rsync() < 0) {
    state.SkipWithError("the first publish or rsync failed");
    return;
  }
  Rounds& r = gRounds[name];
  r = Rounds{};
  r.site = std::to_string(pages) + "pages";
  r.loadBefore = Load();
  for (auto _ : state) {
    for (int i = 0; i < rounds; ++i) {
      BenchForgetPublishRecords();
      const double mine = BenchRunProgram({QStringLiteral("--publish"), project}, env);
      const double peer = rsync();
      if (mine < 0 || peer < 0) {
        state.SkipWithError(mine < 0 ? "our re-publish failed" : "rsync failed");
        return;
      }
      r.ours.push_back(mine);
      r.peer.push_back(peer);
    }
    state.SetIterationTime(Median(r.ours));
  }
  r.loadAfter = Load();
  state.counters["pages"] = pages;
  state.counters["ours_s"] = Median(r.ours);
  state.counters["peer_s"] = Median(r.peer);
  state.counters["ratio"] = Median(r.peer) / Median(r.ours);
}

void BM_SftpUnchanged10000Pages(benchmark::State& s) { RepublishUnchanged(s, "Unchanged10000Pages", 10000, Link::Loopback, 3); }
void BM_SftpUnchanged10000Pages_Far(benchmark::State& s) { RepublishUnchanged(s, "Unchanged10000Pages_Far", 10000, Link::Far, 3); }
BENCHMARK(BM_SftpUnchanged10000Pages)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_SftpUnchanged10000Pages_Far)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

#define SFTP_PAIR(files, far, sessions, suffix, rounds)                                                           \
  void BM_Sftp##files##suffix(benchmark::State& s) {                                                           \
    Pair(s, "Sftp" #files #suffix, SiteName(#files, #suffix), files, far, sessions, SftpOnce, rounds);         \
  }                                                                                                             \
  void BM_Rsync##files##suffix(benchmark::State& s) {                                                          \
    Pair(s, "Rsync" #files #suffix, SiteName(#files, #suffix), files, far, sessions, RsyncOnce, rounds);       \
  }                                                                                                             \
  BENCHMARK(BM_Sftp##files##suffix)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();            \
  BENCHMARK(BM_Rsync##files##suffix)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// "20_Far" of 20 and "_S4_Far": the case without its sessions.
std::string SiteName(const char* files, const char* suffix) {
  std::string name = std::string(files) + suffix;
  if (const size_t at = name.find("_S"); at != std::string::npos) {
    const size_t end = name.find('_', at + 1);
    name.erase(at, end == std::string::npos ? std::string::npos : end - at);
  }
  return name;
}

// 20 stands for the 20 files of 5 MB.
SFTP_PAIR(20, Link::Loopback, 1, _S1, 5)
SFTP_PAIR(20, Link::Loopback, 4, _S4, 5)
SFTP_PAIR(1000, Link::Loopback, 1, _S1, 5)
SFTP_PAIR(1000, Link::Loopback, 4, _S4, 5)
SFTP_PAIR(10000, Link::Loopback, 4, _S4, 1)
SFTP_PAIR(1000, Link::SlowLogin, 1, _S1_SlowLogin, 3)
SFTP_PAIR(1000, Link::SlowLogin, 4, _S4_SlowLogin, 3)
SFTP_PAIR(20, Link::Far, 1, _S1_Far, 3)
SFTP_PAIR(20, Link::Far, 4, _S4_Far, 3)
SFTP_PAIR(1000, Link::Far, 1, _S1_Far, 3)
SFTP_PAIR(1000, Link::Far, 4, _S4_Far, 3)
// The sessions a run opens when the user asks for no count.
SFTP_PAIR(1000, Link::Far, claFtpSocket::kDefaultConnections, _SDefault_Far, 3)
}  // namespace

int main(int argc, char** argv) { return BenchPublishMain(argc, argv, PrintRatios); }

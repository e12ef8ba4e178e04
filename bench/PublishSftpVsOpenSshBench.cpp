// The SFTP upload of a publish against OpenSSH's own client and rsync over ssh uploading the
// same folder to the same private sshd, in the same run:
//
//   - sites: 1,000 and 10,000 small files (1 KB to 120 KB, as the FTP benchmark's) and 20 files
//     of 5 MB, each with both manifests as a publish build leaves them;
//   - ours: key login, the folder's listing, the upload in list order and the probe's removal,
//     into an emptied folder every run;
//   - the baselines: `sftp -b` putting the folder recursively, and `rsync -a -e ssh`;
//   - each on loopback and through a relay that holds every segment 15 ms each way (30 ms round
//     trip), the names ending in "_Far".
//
// Prints RATIO lines: ours ÷ the baseline's throughput (above 1: ours is faster). Each of ours
// runs beside the baseline it is compared with, so the pairs share the machine's load.
#include "BenchPublishSite.h"
#include "BenchRatio.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "claDynamicVariables.h"
#include "claHost.h"
#include "claPublishUploadList.h"
#include "claPublishWindowServer.h"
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

bool Run(const QString& program, const QStringList& args, int ms = 600000) {
  QProcess p;
  p.start(program, args);
  const bool ok = p.waitForFinished(ms) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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

// The relay of bench/delay_proxy.py in front of the sshd, for the far cases.
struct Relay {
  quint16 port = 0;
  QProcess process;
  explicit Relay(quint16 target) {
    const QString portFile = BenchTempPath(QStringLiteral("relay%1.port").arg(target));
    process.start(Program(QStringLiteral("python3")),
                  {QStringLiteral(SOLVANTO_BENCH_DIR "/delay_proxy.py"), QString::number(target), portFile});
    BenchWaitFor([&] { return QFile::exists(portFile); }, 15000);
    port = quint16(ReadAll(portFile).toInt());
  }
  ~Relay() {
    process.terminate();
    process.waitForFinished(3000);
  }
};

quint16 PortOf(bool far) {
  if (!far) return Server().port;
  static Relay relay(Server().port);
  static const bool known = (Server().KnowAt(relay.port), true);
  Q_UNUSED(known);
  return relay.port;
}


void EmptyRemote() {
  QDir(Server().remote).removeRecursively();
  QDir().mkpath(Server().remote);
}

bool OursOnce(BenchSite& site, bool far) {
  BenchPublishWindow window;
  claPublishWindowServer client;
  client.Parent = &window;
  client.Initalize();
  client.UseSftp = true;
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
  if (!BenchWaitFor([&] { return window.lists > 0 || window.finished; }, 60000) || window.finished) return false;
  client.PublishWebsite();
  return BenchWaitFor([&] { return window.finished; }, 1800000) && window.ok;
}

QStringList SshOptions(bool far) {
  return {"-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + Server().knownHosts, "-o", "BatchMode=yes",
          "-o", "IdentitiesOnly=yes", "-i", Server().key, "-o", "Port=" + QString::number(PortOf(far))};
}

bool SftpOnce(BenchSite& site, bool far) {
  const QString batch = BenchTempPath(QStringLiteral("batch"));
  WriteAll(batch, ("cd www\nput -r " + site.folder + "/*\n").toUtf8());
  return Run(Program(QStringLiteral("sftp")), SshOptions(far) + QStringList{"-q", "-b", batch, "site@127.0.0.1"});
}

bool RsyncOnce(BenchSite& site, bool far) {
  return Run(Program(QStringLiteral("rsync")), {"-a", "-e", Program(QStringLiteral("ssh")) + u' ' + SshOptions(far).join(u' '),
                                                site.folder + u'/', QStringLiteral("site@127.0.0.1:www/")});
}

void Measure(benchmark::State& state, int files, bool far, bool (*once)(BenchSite&, bool)) {
  BenchSite& site = BenchSiteOf(files);
  for (auto _ : state) {
    state.PauseTiming();
    EmptyRemote();
    state.ResumeTiming();
    if (!once(site, far)) state.SkipWithError("the upload failed");
  }
  state.SetBytesProcessed(state.iterations() * site.bytes);
  state.counters["files"] = files;
}

#define SFTP_PAIR(files, far, suffix, iterations)                                                                  \
  void BM_Sftp##files##suffix(benchmark::State& s) { Measure(s, files, far, OursOnce); }                        \
  void BM_Sftp##files##suffix##_Baseline(benchmark::State& s) { Measure(s, files, far, SftpOnce); }             \
  void BM_Rsync##files##suffix(benchmark::State& s) { Measure(s, files, far, OursOnce); }                       \
  void BM_Rsync##files##suffix##_Baseline(benchmark::State& s) { Measure(s, files, far, RsyncOnce); }           \
  BENCHMARK(BM_Sftp##files##suffix)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseRealTime();      \
  BENCHMARK(BM_Sftp##files##suffix##_Baseline)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseRealTime(); \
  BENCHMARK(BM_Rsync##files##suffix)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseRealTime();     \
  BENCHMARK(BM_Rsync##files##suffix##_Baseline)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseRealTime();

// 20 stands for the 20 files of 5 MB.
SFTP_PAIR(20, false, , 3)
SFTP_PAIR(1000, false, , 3)
SFTP_PAIR(10000, false, , 1)
SFTP_PAIR(20, true, _Far, 1)
SFTP_PAIR(1000, true, _Far, 1)
}  // namespace

int main(int argc, char** argv) { return BenchPublishMain(argc, argv); }

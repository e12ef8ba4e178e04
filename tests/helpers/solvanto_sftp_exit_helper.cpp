// A program that publishes a built folder over SFTP, as a script's own program would, and then
// returns from main at once, with nothing else to end first: the test runs it many times and
// looks at how it ends.
//
//   solvanto_sftp_exit_helper <port> <key folder> <known hosts> <site folder> <server folder> <sessions> [<password>]
//
// Logs in as "site" on 127.0.0.1 with the keys of <key folder>, publishes <site folder> (the
// manifests a build leaves beside it) into <server folder> over <sessions> sessions, the extra ones
// logging in while the folder is read; prints "published" or "failed: <reason>" (and how many
// calls of its sessions were still under way when they were ended before the exit, when any) and
// returns 0 or 2.
// With <password> the account's password is given as well, as a user who saved one does.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "claPublishUploadList.h"
#include "claPublishWindowServer.h"
#include "claServerFileNames.h"
#include "claSftpWorker.h"
#include "claSolvantoInfoFile.h"

namespace {
class Window : public claPublishWindowServerParent {
 public:
  bool listed = false;
  bool finished = false;
  bool ok = false;
  void tcpServer_FileListReceived(const QString&, const QString&, const QString&) override { listed = true; }
  void tcpServer_PublishFinished(bool f) override {
    finished = true;
    ok = f;
  }
};

// Turns the event loop until `done` holds or `ms` have passed.
template <typename Done>
bool Await(Done done, int ms) {
  const QDeadlineTimer deadline(ms);
  QTimer beat;
  beat.start(20);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fprintf(stderr, "usage: %s <port> <key folder> <known hosts> <site folder> <server folder> <sessions> [<password>]\n",
                 argv[0]);
    return 1;
  }
  // A key agent of the caller's session must not log the run in.
  qunsetenv("SSH_AUTH_SOCK");
  QCoreApplication app(argc, argv);
  const QString site = QString::fromLocal8Bit(argv[4]);
  claSolvantoInfoFile manifest;
  QFile built(site + u'/' + claServerFileNames::kManifest);
  if (!built.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "failed: no manifest in %s\n", argv[4]);
    return 1;
  }
  manifest.SetData(QString::fromUtf8(built.readAll()));
  Window window;
  bool ok = false;
  QString reason;
  {
    claPublishWindowServer client;
    client.Parent = &window;
    client.Initalize();
    client.UseSftp = true;
    client.Connections = QString::fromLocal8Bit(argv[6]).toInt();
    client.OpenLanesAtLogin = true;
    client.Address = QStringLiteral("127.0.0.1");
    client.Port = quint16(QString::fromLocal8Bit(argv[1]).toUInt());
    client.User = QStringLiteral("site");
    if (argc == 8) client.Password = QString::fromLocal8Bit(argv[7]);
    client.KeyFolder = QString::fromLocal8Bit(argv[2]);
    client.KnownHostsFile = QString::fromLocal8Bit(argv[3]);
    client.WorkingDirectoryPath = QString::fromLocal8Bit(argv[5]);
    client.SolvantoInfoFile = &manifest;
    claPublishUploadList::SetPublishFolder(client, site, nullptr, site, QString());
    client.Connect();
    if (Await([&] { return window.listed || window.finished; }, 60000) && !window.finished) {
      client.PublishWebsite();
      Await([&] { return window.finished; }, 120000);
    }
    ok = window.finished && window.ok;
    reason = client.LastError();
  }
  if (ok) std::printf("published\n");
  else std::printf("failed: %s\n", qPrintable(reason));
  // As the program's main does: the sessions let go end before the process does. A call still
  // under way then is one the exit has to wait out.
  claSftpWorker::EndReleased();
  if (claSftpWorker::CallsCutAtEnd() > 0) std::printf("calls cut at the end: %d\n", claSftpWorker::CallsCutAtEnd());
  std::fflush(stdout);
  return ok ? 0 : 2;
}

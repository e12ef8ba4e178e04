// The test servers' listener hears the test and the programs it starts, and no other process that
// happens to connect to its port.
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "claOwnListener.h"
#include "claPublishTestSupport.h"

namespace {
// A shell that connects to `port` and keeps the connection until the other end closes it; with
// `orphaned`, from a process the shell leaves behind when it ends (its parent is then no process
// of this test's), and only once something is written into the pipe `go`.
QStringList ConnectingShell(quint16 port, bool orphaned, const QString& go) {
  const QString connect = QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; read -r _ <&3").arg(port);
  if (!orphaned) return {QStringLiteral("-c"), connect};
  return {QStringLiteral("-c"),
          QStringLiteral("( read -r _ < '%1'; %2 ) </dev/null >/dev/null 2>&1 &").arg(go, connect)};
}
}  // namespace

// Each row's connection arrives while the test's own is made after it: what the listener yields
// first is the row's only when it is the test's, and a stranger's is counted and gone.
TEST(OwnListener, AConnectionIsHeardOnlyWhenThisTestOrAProgramItStartedMadeIt) {
  const QString bash = RequireProgram(QStringLiteral("bash"));
  enum class From { ThisProcess, AProgramItStarted, AnotherProcess };
  const struct {
    const char* name;
    From from;
  } rows[] = {
      {"this process", From::ThisProcess},
      {"a program it started", From::AProgramItStarted},
      {"a process that is none of its own", From::AnotherProcess},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    claOwnListener listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    QTcpSocket first;
    QProcess shell;
    const QString go = dir.filePath(QStringLiteral("go"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(go).constData(), 0600), 0);
    switch (row.from) {
      case From::ThisProcess:
        first.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        break;
      case From::AProgramItStarted:
        shell.start(bash, ConnectingShell(listener.serverPort(), false, go));
        break;
      case From::AnotherProcess: {
        shell.start(bash, ConnectingShell(listener.serverPort(), true, go));
        ASSERT_TRUE(shell.waitForFinished(claScaled(kServerStart)));
        // The shell has ended: the process it left connects now, as nobody of this test's.
        QFile pipe(go);
        ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
        pipe.write("\n");
        break;
      }
    }
    const bool ours = row.from != From::AnotherProcess;
    ASSERT_TRUE(WaitFor([&] { return listener.hasPendingConnections() || listener.Strangers() > 0; }, kServerStart,
                        "the row's connection"));
    QTcpSocket own;
    own.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(own.waitForConnected(claScaled(kEventTurn)));
    ASSERT_TRUE(WaitFor([&] { return listener.hasPendingConnections(); }, kEventTurn, "the test's own connection"));
    QTcpSocket* heard = listener.nextPendingConnection();
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->peerPort() != own.localPort(), ours) << "the first connection heard came from port " << heard->peerPort();
    EXPECT_EQ(listener.Strangers(), ours ? 0 : 1);
    // A program's connection ends with what the listener heard of it; the stranger's, closed unheard.
    delete heard;
    if (row.from == From::AProgramItStarted) {
      ASSERT_TRUE(shell.waitForFinished(claScaled(kProgramExit)));
    }
  }
}

// The test servers' listener hears the test and the programs it starts, and no other process that
// happens to connect to its port.
#include <QProcess>
#include <QRegularExpression>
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

// The stand-in FTP server's passive port takes its data connection from the client alone: a
// connection of another process that reaches the port first is closed unheard, and the client's
// file arrives whole.
TEST(OwnListener, TheFtpServersPassivePortWaitsForTheClientPastAStranger) {
  const QString bash = RequireProgram(QStringLiteral("bash"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.filePath(QStringLiteral("remote"));
  QDir().mkpath(root);
  const QString log = dir.filePath(QStringLiteral("log"));
  claPyFtpd server(root, log);
  ASSERT_NE(server.Port, 0);
  QTcpSocket control;
  control.connectToHost(QHostAddress::LocalHost, server.Port);
  ASSERT_TRUE(control.waitForConnected(claScaled(kEventTurn)));
  QByteArray replies;
  // The next whole reply line that starts with `code`, past the preliminary ones.
  const auto reply = [&](const QByteArray& code) {
    QByteArray line;
    WaitFor(
        [&] {
          replies += control.readAll();
          for (qsizetype end; (end = replies.indexOf("\r\n")) >= 0;) {
            line = replies.left(end);
            replies.remove(0, end + 2);
            if (line.startsWith(code)) return true;
          }
          return false;
        },
        kServerStart, "the server's reply");
    return line;
  };
  const auto send = [&](const QByteArray& command) { control.write(command + "\r\n"); };
  ASSERT_TRUE(reply("220").startsWith("220"));
  send("USER " + claPyFtpd::User().toUtf8());
  reply("331");
  send("PASS " + claPyFtpd::Password().toUtf8());
  ASSERT_TRUE(reply("230").startsWith("230"));
  send("TYPE I");
  reply("200");
  send("PASV");
  const QByteArray passive = reply("227");
  static const QRegularExpression numbers(QStringLiteral("\\((\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)\\)"));
  const QRegularExpressionMatch m = numbers.match(QString::fromLatin1(passive));
  ASSERT_TRUE(m.hasMatch()) << passive.toStdString();
  const quint16 port = quint16(m.captured(5).toUInt() * 256 + m.captured(6).toUInt());
  // A process that is none of the test's, left behind by a shell that has ended, connects first.
  const QString go = dir.filePath(QStringLiteral("go"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(go).constData(), 0600), 0);
  QProcess shell;
  shell.start(bash, {QStringLiteral("-c"), QStringLiteral("( read -r _ < '%1'; exec 3<>/dev/tcp/127.0.0.1/%2; read -r _ <&3 ) "
                                                          "</dev/null >/dev/null 2>&1 &")
                                               .arg(go)
                                               .arg(port)});
  ASSERT_TRUE(shell.waitForFinished(claScaled(kServerStart)));
  {
    QFile pipe(go);
    ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
    pipe.write("\n");
  }
  ASSERT_TRUE(WaitFor([&] { return ReadAll(log).contains("STRANGER DATA CONNECTION"); }, kServerStart, "the stranger's connection"))
      << ReadAll(log).toStdString();
  QTcpSocket data;
  data.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(data.waitForConnected(claScaled(kEventTurn))) << data.errorString().toStdString();
  send("STOR file.txt");
  reply("1");
  data.write("the client's bytes");
  data.disconnectFromHost();
  if (data.state() != QAbstractSocket::UnconnectedState) data.waitForDisconnected(claScaled(kEventTurn));
  EXPECT_TRUE(reply("226").startsWith("226")) << ReadAll(log).toStdString();
  EXPECT_EQ(ReadAll(root + QStringLiteral("/file.txt")), QByteArray("the client's bytes"));
}

#pragma once

// The ports of the servers tests start. Tests in other processes start servers too, so a port
// found free is free only until someone takes it, and something answering on a port is no proof
// that it is the test's own server: a start counts only once the server itself says it listens.
// - A server that can bind port 0 does (php -S), and its port is read from what it prints.
// - A server that takes its port from its configuration (Apache, nginx, vsftpd, sshd) starts
//   through claStartOnFreePort: on a port picked free, counted as started once it gives its own
//   sign (its pid file, written after binding; its own banner), and started again on a newly
//   picked port when it ends because the port was taken meanwhile.

#include "claWaitFor.h"

#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTcpServer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A port of 127.0.0.1 that was free a moment ago.
inline quint16 claPickedPort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// A socket bound to a port of 127.0.0.1 that the kernel picks, held for as long as this lives,
// without SO_REUSEADDR: no other process can take the port meanwhile.
class claBoundPort {
 public:
  ~claBoundPort() {
    if (mDescriptor >= 0) ::close(mDescriptor);
  }
  claBoundPort(const claBoundPort&) = delete;
  claBoundPort& operator=(const claBoundPort&) = delete;
  quint16 Port() const { return mPort; }

 protected:
  explicit claBoundPort(bool listening) {
    mDescriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (mDescriptor < 0 || ::bind(mDescriptor, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        (listening && ::listen(mDescriptor, 128) != 0) ||
        ::getsockname(mDescriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no port of 127.0.0.1 to hold: " << std::strerror(errno);
      return;
    }
    mPort = ntohs(address.sin_port);
  }
  int mDescriptor = -1;

 private:
  quint16 mPort = 0;
};

// A port of 127.0.0.1 where nobody answers for as long as this lives: bound by the test and never
// listened on, so that a connection there is refused, and no other process's server can take it
// (a port picked free and given back may be another test's server a moment later, and the
// connection meant to find nobody would reach it).
class claClosedPort : public claBoundPort {
 public:
  claClosedPort() : claBoundPort(false) {}
};

// A listening socket on 127.0.0.1 that the test holds, for a server made again on the same address
// (a run that goes on from what the last one left at that address): each server process is handed
// the socket (claTestProcess's InheritedDescriptor) instead of a port number, so that the port is
// never free between one server and the next for another process to take. Connections that come
// while no server runs wait in its queue.
class claHeldPort : public claBoundPort {
 public:
  claHeldPort() : claBoundPort(true) {}
  int Descriptor() const { return mDescriptor; }
};

// The port PHP's built-in server bound, from what it printed when it started ("Development Server
// (http://127.0.0.1:N) started"); 0 before it printed that.
inline quint16 claPhpServerPort(const QString& printed) {
  static const QRegularExpression started(QStringLiteral("Development Server \\(http://[^)]*:(\\d+)\\) started"));
  return quint16(started.match(printed).captured(1).toUInt());
}

// Waits until PHP's built-in server, started as `process` with "-S 127.0.0.1:0", prints the port
// it bound (`printed` answers what it printed so far); 0, with the reason in `why`, when it ended
// or did not start in time.
inline quint16 claWaitForPhpPort(QProcess& process, const std::function<QString()>& printed, QString* why) {
  quint16 port = 0;
  const bool settled = WaitFor(
      [&] {
        port = claPhpServerPort(printed());
        return port != 0 || process.state() == QProcess::NotRunning;
      },
      kServerStart, "php -S to print its port or to end");
  if (port == 0 && why) *why = (settled ? QStringLiteral("php -S ended: ") : QStringLiteral("php -S printed no port: ")) + printed();
  return port;
}

// Whether a server's words say that its port was taken.
inline bool claPortTaken(const QString& said) {
  return said.contains(QStringLiteral("Address already in use")) || said.contains(QStringLiteral("could not bind")) ||
         said.contains(QStringLiteral("Bind to port"));
}

// How a server that takes its port from its configuration is started and known to listen.
struct claPortStart {
  // Starts the server on `port` (configuration written, process started); answers its process,
  // which the caller owns, or null when the program could not be started at all.
  std::function<QProcess*(quint16 port)> start;
  // The server's own sign that it listens on `port`.
  std::function<bool(quint16 port)> listens;
  // What the server said so far (its output, its log), to tell a taken port and for the reason.
  std::function<QString()> said;
  // Whether an ended start is worth another port; by default, when the server says its port was
  // taken. A server that ends without a reason on a taken port says so here.
  std::function<bool(const QString& said)> taken = claPortTaken;
  // Ends what a failed start left before the next one begins (its other processes, files).
  std::function<void()> stop;
  // The port of the first start; 0 picks one (a test holds a port to see the next one taken).
  quint16 first = 0;
  int attempts = 5;
};

// Starts the server; answers the port it listens on, or 0 with the reason in `why`.
inline quint16 claStartOnFreePort(const claPortStart& server, QString* why) {
  QString reason = QStringLiteral("no port was free");
  for (int attempt = 1; attempt <= server.attempts; ++attempt) {
    const quint16 port = attempt == 1 && server.first ? server.first : claPickedPort();
    if (port == 0) break;
    QProcess* process = server.start(port);
    if (!process) {
      reason = QStringLiteral("the server could not be started: ") + server.said();
      break;
    }
    // The process's end is seen in the event loop the wait turns.
    bool listening = false;
    const bool settled = WaitFor(
        [&] {
          listening = server.listens(port);
          return listening || process->state() == QProcess::NotRunning;
        },
        kServerStart, "the server to listen or to end");
    if (listening) return port;
    const QString said = server.said();
    if (server.stop) server.stop();
    if (!settled) {
      reason = QStringLiteral("the server neither listened nor ended on port %1: ").arg(port) + said;
      break;
    }
    reason = QStringLiteral("the server ended on port %1: ").arg(port) + said;
    if (!server.taken(said)) break;
  }
  if (why) *why = reason;
  return 0;
}

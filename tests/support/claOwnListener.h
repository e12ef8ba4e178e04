#pragma once

// A test's own loopback server, hearing only from the test. Tests in other processes connect to
// ports they picked as free and expect nobody there (a refused connection, a server that never
// came up); a port this server was given a moment later is such a port, and their connection
// arrives here among the client's. A server that tells the client's sessions apart by their order
// of arrival, counts them or expects none would then judge the stranger's. A connection is known
// by its other end instead: the socket the kernel names as that end must be held by this
// process or one it started (a program the test runs), or by none any more; one another process
// holds is closed unheard and counted.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTcpServer>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace claOwnConnections {

// The inode of the socket at the other end of the accepted IPv4 connection `fd`; 0 when the
// kernel holds no such end (it was closed meanwhile) or `fd` is no IPv4 connection. The kernel is
// asked for that one socket: its whole table (/proc/net/tcp) runs to a hundred thousand lines on
// a machine where many tests came and went, and takes seconds to read.
inline quint64 PeerInode(int fd) {
  sockaddr_in here{}, there{};
  socklen_t hereSize = sizeof here, thereSize = sizeof there;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&here), &hereSize) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&there), &thereSize) != 0 || here.sin_family != AF_INET ||
      there.sin_family != AF_INET)
    return 0;
  const int diag = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diag < 0) return 0;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST;
  ask.request.sdiag_family = AF_INET;
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = ~0u;
  // The other end has that end as its source and this one as its destination.
  ask.request.id.idiag_sport = there.sin_port;
  ask.request.id.idiag_dport = here.sin_port;
  ask.request.id.idiag_src[0] = there.sin_addr.s_addr;
  ask.request.id.idiag_dst[0] = here.sin_addr.s_addr;
  ask.request.id.idiag_cookie[0] = ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  quint64 inode = 0;
  if (::sendto(diag, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) == ssize_t(sizeof ask)) {
    alignas(nlmsghdr) char answer[8192];
    const ssize_t size = ::recv(diag, answer, sizeof answer, 0);
    const auto* reply = reinterpret_cast<const nlmsghdr*>(answer);
    if (size > 0 && NLMSG_OK(reply, quint32(size)) && reply->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
        reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
      inode = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply))->idiag_inode;
  }
  ::close(diag);
  return inode;
}

// This process and every process below it, by their parents as /proc gives them now.
inline QList<int> ThisProcessAndItsDescendants() {
  QHash<int, QList<int>> children;
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const int pid = name.toInt(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ')' ends it.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    if (rest.size() > 1) children[rest[1].toInt()].append(pid);
  }
  QList<int> found{int(::getpid())};
  for (qsizetype i = 0; i < found.size(); ++i) found += children.value(found[i]);
  return found;
}

// Whether a process of `pids` holds the socket `inode`.
inline bool HeldBy(const QList<int>& pids, quint64 inode) {
  const QByteArray socket = "socket:[" + QByteArray::number(inode) + ']';
  for (const int pid : pids) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
      // The link's own text: Qt's reading of it would make "socket:[N]" a path.
      char target[64];
      const ssize_t size = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target);
      if (size > 0 && QByteArray(target, size) == socket) return true;
    }
  }
  return false;
}

// Every process /proc shows now.
inline QList<int> EveryProcess() {
  QList<int> all;
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const int pid = name.toInt(&number);
    if (number) all.append(pid);
  }
  return all;
}

// Whether the connection accepted as `fd` came from another process than this test's. An end
// that no process holds any more (a client that sent a little and let go before the connection
// was taken) is the test's as before: only an end another process holds is a stranger's.
inline bool FromStranger(int fd) {
  const quint64 inode = PeerInode(fd);
  return inode != 0 && !HeldBy(ThisProcessAndItsDescendants(), inode) && HeldBy(EveryProcess(), inode);
}

}  // namespace claOwnConnections

class claOwnListener : public QTcpServer {
 public:
  // Connections closed unheard since the server began to listen.
  int Strangers() const { return mStrangers; }

 protected:
  void incomingConnection(qintptr descriptor) override {
    if (claOwnConnections::FromStranger(int(descriptor))) {
      ++mStrangers;
      ::close(int(descriptor));
      return;
    }
    QTcpServer::incomingConnection(descriptor);
  }

 private:
  int mStrangers = 0;
};

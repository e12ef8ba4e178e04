#pragma once

// A small site in a temporary folder, served by PHP's built-in web server on a free port of
// 127.0.0.1, and plain HTTP/1.0 requests to it over a socket. PHP's warnings and notices go to a
// log of the folder (the built-in server would otherwise hide them), so a test can demand none.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <functional>
#include <signal.h>
#include <unistd.h>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include "claServerPorts.h"
#include "claTestTools.h"
#include "claWaitFor.h"

class PhpTestSite {
 public:
  using Headers = QList<QPair<QByteArray, QByteArray>>;

  struct Response {
    int status = 0;
    Headers headers;
    QByteArray body;
    bool abandoned = false;  // the request's `giveUp` answered true while the answer was awaited

    // The first header of that name (case-blind), or an empty text.
    QByteArray Header(const QByteArray& name) const {
      for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
      return {};
    }
    bool HasHeader(const QByteArray& name) const {
      for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
      return false;
    }
    // The value of the cookie `name` that the response sets, without its attributes.
    QByteArray Cookie(const QByteArray& name) const { return CookieLine(name).split(';').value(0).mid(name.size() + 1); }
    // The whole Set-Cookie line of the cookie `name`, or an empty text.
    QByteArray CookieLine(const QByteArray& name) const {
      for (const auto& h : headers)
        if (h.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0 && h.second.startsWith(QByteArray(name + '=')))
          return h.second;
      return {};
    }
  };

  static QString Php() { return QStandardPaths::findExecutable(QStringLiteral("php")); }

  PhpTestSite() { QDir(mTemp.path()).mkpath(QStringLiteral("site/support")); }
  ~PhpTestSite() { Stop(); }
  PhpTestSite(const PhpTestSite&) = delete;
  PhpTestSite& operator=(const PhpTestSite&) = delete;

  QString Root() const { return mTemp.path() + QStringLiteral("/site"); }
  QString Temp() const { return mTemp.path(); }
  // The server's "host:port", once started.
  QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(mPort); }

  void Write(const QString& relative, const QByteArray& bytes) const {
    const QString path = Root() + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
  }

  // Sets the limits of the site in `root` to `own` ("<?php return array(...);") over the table the
  // build wrote, which keeps what the build derived (the forms' file limits): the build's table
  // goes beside it as built_limits.php, and limits.php answers both, `own` winning.
  static void WriteLimitsOver(const QString& root, QByteArray own) {
    const QString kit = root + QStringLiteral("/support/serverKit/");
    QFile built(kit + QStringLiteral("limits.php"));
    const bool read = built.open(QIODevice::ReadOnly);
    ASSERT_TRUE(read) << built.fileName().toStdString();
    const QByteArray table = built.readAll();
    built.close();
    QFile copy(kit + QStringLiteral("built_limits.php"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(table);
    copy.close();
    const qsizetype start = own.indexOf("return ");
    const qsizetype end = own.lastIndexOf(';');
    ASSERT_TRUE(start >= 0 && end > start) << own.toStdString();
    own = "<?php return array_merge(include __DIR__ . '/built_limits.php', " + own.mid(start + 7, end - start - 7) + ");";
    QFile limits(kit + QStringLiteral("limits.php"));
    ASSERT_TRUE(limits.open(QIODevice::WriteOnly));
    limits.write(own);
  }
  void WriteLimits(const QByteArray& own) const { WriteLimitsOver(Root(), own); }

  // A file of the site, whole; empty when it cannot be read.
  QByteArray ReadFile(const QString& relative) const {
    QFile f(Root() + u'/' + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Copies the data folder's support folder `name` into the site's "support" folder, as a build does.
  void CopySupportFolder(const QString& name) const {
    const QDir from(QStringLiteral(SOLVANTO_DATA_FOLDER) + u'/' + name);
    ASSERT_TRUE(from.exists()) << from.path().toStdString();
    const QString to = Root() + QStringLiteral("/support/") + name;
    QDir().mkpath(to);
    for (const QFileInfo& file : from.entryInfoList(QDir::Files)) {
      ASSERT_TRUE(QFile::copy(file.absoluteFilePath(), to + u'/' + file.fileName())) << file.fileName().toStdString();
    }
  }

  // Runs `php -l` on a file of the site; answers php's output when it finds a fault, else empty.
  QString LintErrors(const QString& relative) const {
    QProcess p;
    p.start(Php(), {QStringLiteral("-l"), Root() + u'/' + relative});
    if (!p.waitForFinished(30000)) return QStringLiteral("php -l did not finish");
    if (p.exitCode() == 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  }

  // Further arguments of the server, such as "-d" and "name=value", set before Start.
  QStringList ExtraArguments;
  // Variables added to the server's environment, set before Start.
  QList<QPair<QString, QString>> Environment;

  // The most memory the server's process has held so far, in KiB (its high-water mark); -1 when
  // the system does not tell.
  qint64 PeakMemoryKiB() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(mServer.processId()));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
  }

  // Starts the server on a port it binds itself; false (with a reason in `why`) when it does not
  // say which within the deadline.
  bool Start(QString* why) {
    mPort = 0;
    QDir(mTemp.path()).mkpath(QStringLiteral("sessions"));
    mServer.setProcessChannelMode(QProcess::MergedChannels);
    const QString log = mTemp.path() + QStringLiteral("/server.log");
    QFile::remove(log);
    mServer.setStandardOutputFile(log);
    // Its own process group: with PHP_CLI_SERVER_WORKERS the server forks workers that outlive a
    // signal to the parent alone, and Stop ends the whole group.
    mServer.setChildProcessModifier([] { ::setpgid(0, 0); });
    QStringList arguments{QStringLiteral("-n"),  // no php.ini of the machine: the test sets what it needs
                          QStringLiteral("-d"), QStringLiteral("error_reporting=-1"),
                          QStringLiteral("-d"), QStringLiteral("display_errors=0"),
                          QStringLiteral("-d"), QStringLiteral("log_errors=1"),
                          QStringLiteral("-d"), QStringLiteral("error_log=") + ErrorLogPath(),
                          QStringLiteral("-d"), QStringLiteral("session.save_path=") + mTemp.path() + "/sessions"};
    arguments << ExtraArguments;
    if (!Environment.isEmpty()) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      for (const auto& [name, value] : Environment) environment.insert(name, value);
      mServer.setProcessEnvironment(environment);
    }
    arguments << QStringLiteral("-S") << QStringLiteral("127.0.0.1:0") << QStringLiteral("-t") << Root();
    mServer.start(Php(), arguments);
    if (!mServer.waitForStarted(10000)) {
      *why = QStringLiteral("php did not start");
      return false;
    }
    mPort = claWaitForPhpPort(mServer, [&log] {
      QFile f(log);
      return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }, why);
    return mPort != 0;
  }

  void Stop() {
    if (mServer.state() == QProcess::NotRunning) return;
    const pid_t group = pid_t(mServer.processId());
    ::kill(-group, SIGTERM);
    if (!mServer.waitForFinished(5000)) ::kill(-group, SIGKILL);
    mServer.waitForFinished(5000);
    // Workers may still be ending after the parent: nothing of the group is left behind.
    ::kill(-group, SIGKILL);
  }

  // One request; `body`, when given, is sent as a form. Headers like "User-Agent" come in `headers`.
  Response Request(const QByteArray& method, const QByteArray& path, const Headers& headers = {},
                   const QByteArray& body = {}) const {
    return RequestFrom(QHostAddress(), method, path, headers, body);
  }

  // The n-th of many visitors' addresses, each its own IPv4 address of the loopback network
  // (127.0.0.0/8 is this machine's whole), which PHP reports as REMOTE_ADDR.
  static QHostAddress Visitor(int n) {
    return QHostAddress(quint32((127u << 24) | (1u << 16) | quint32(n + 1)));
  }

  // Lets the test say which address a request comes from where the machine has no such address
  // (the many IPv6 addresses of one /64): a file that only this server's command line loads
  // takes REMOTE_ADDR from the request's "X-Test-Peer". A published site has no such file. Set
  // before Start.
  void AcceptTestPeerHeader() {
    const QString prepend = mTemp.path() + QStringLiteral("/test-peer.php");
    QFile f(prepend);
    if (f.open(QIODevice::WriteOnly))
      f.write("<?php if (isset($_SERVER['HTTP_X_TEST_PEER']) && is_string($_SERVER['HTTP_X_TEST_PEER'])) "
              "$_SERVER['REMOTE_ADDR'] = $_SERVER['HTTP_X_TEST_PEER'];\n");
    ExtraArguments << QStringLiteral("-d") << QStringLiteral("auto_prepend_file=") + prepend;
  }

  // One request from the local address `from` (any address of this machine; a null address lets
  // the system choose).
  Response RequestFrom(const QHostAddress& from, const QByteArray& method, const QByteArray& path,
                       const Headers& headers = {}, const QByteArray& body = {},
                       const std::function<bool()>& giveUp = {}) const {
    return RequestTo(mPort, from, method, path, headers, body, giveUp);
  }

  // One plain HTTP/1.0 request to any web server on `port` of 127.0.0.1. `giveUp`, when given, is
  // asked while the answer is awaited: once it answers true the request is abandoned (the answer
  // says so), and the wait is not cut at the deadline of a reply (kEventTurn): a script that
  // prunes thousands of files on a busy machine takes seconds.
  static Response RequestTo(quint16 port, const QHostAddress& from, const QByteArray& method, const QByteArray& path,
                            const Headers& headers = {}, const QByteArray& body = {},
                            const std::function<bool()>& giveUp = {}) {
    Response r;
    QTcpSocket socket;
    if (!from.isNull() && !socket.bind(from, 0)) return r;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(claScaled(kEventTurn))) return r;
    QByteArray request = method + ' ' + path + " HTTP/1.0\r\n";
    bool host = false, type = false;
    for (const auto& h : headers) {
      request += h.first + ": " + h.second + "\r\n";
      host = host || h.first.compare("Host", Qt::CaseInsensitive) == 0;
      type = type || h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (!host) request += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    if (method == "POST") {
      if (!type) request += "Content-Type: application/x-www-form-urlencoded\r\n";
      request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    request += "\r\n" + body;
    socket.write(request);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    const int deadline = claScaled(kEventTurn);
    // An answer is whole once its Content-Length is there, as a browser shows it: a script may go
    // on with work of its own after its answer, the connection still open.
    const auto whole = [&answer] {
      const qsizetype end = answer.indexOf("\r\n\r\n");
      if (end < 0) return false;
      static const QRegularExpression length(QStringLiteral("(?:^|\r\n)Content-Length:[ \t]*([0-9]{1,12})\r\n"),
                                             QRegularExpression::CaseInsensitiveOption);
      const QRegularExpressionMatch m = length.match(QString::fromLatin1(answer.left(end + 2)));
      return m.hasMatch() && answer.size() - (end + 4) >= m.captured(1).toLongLong();
    };
    while (socket.state() != QAbstractSocket::UnconnectedState && (giveUp || timer.elapsed() < deadline) && !whole()) {
      socket.waitForReadyRead(giveUp ? 100 : 1000);
      answer += socket.readAll();
      // An answer that came whole with the read is no abandoned one, whatever happened meanwhile.
      if (giveUp && socket.state() != QAbstractSocket::UnconnectedState && !whole() && giveUp()) {
        r.abandoned = true;
        return r;
      }
    }
    answer += socket.readAll();
    const qsizetype end = answer.indexOf("\r\n\r\n");
    if (end < 0) return r;
    const QList<QByteArray> lines = answer.left(end).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    r.status = status.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon > 0) r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    r.body = answer.mid(end + 4);
    return r;
  }

  // What PHP logged while serving: warnings, notices, deprecations and errors.
  QString ErrorLog() const {
    QFile f(ErrorLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  // A mark a hostile value would create if it ran as code.
  QString Marker() const { return mTemp.path() + QStringLiteral("/executed"); }

 private:
  QString ErrorLogPath() const { return mTemp.path() + QStringLiteral("/php-errors.log"); }

  QTemporaryDir mTemp;
  QProcess mServer;
  quint16 mPort = 0;
};

// One part of a multipart form: a field, or a file when `fileName` is not null.
struct PhpFormPart {
  QByteArray name, value, fileName;
};
// A multipart/form-data body of `parts`, as a browser sends a form with files; `type` gets the
// request's Content-Type.
inline QByteArray PhpMultipart(const QList<PhpFormPart>& parts, QByteArray* type) {
  const QByteArray boundary = "----svboundary7d1";
  *type = "multipart/form-data; boundary=" + boundary;
  QByteArray body;
  for (const PhpFormPart& p : parts) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + p.name + '"';
    if (!p.fileName.isNull()) body += "; filename=\"" + p.fileName + "\"\r\nContent-Type: application/octet-stream";
    body += "\r\n\r\n" + p.value + "\r\n";
  }
  return body + "--" + boundary + "--\r\n";
}

// PHP literals as the page export writes them into a page's prologue.
inline QByteArray PhpSingleQuoted(const QString& text) {
  QByteArray out = "'";
  for (const char c : text.toUtf8()) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + '\'';
}
inline QByteArray PhpDoubleQuoted(const QString& text) {
  QByteArray out = "\"";
  for (const char c : text.toUtf8()) {
    if (c == '\\' || c == '"' || c == '$') out += '\\';
    out += c;
  }
  return out + '"';
}

// What PHP's htmlspecialchars (ENT_QUOTES) makes of a text.
inline QByteArray HtmlEscaped(const QByteArray& text) {
  QByteArray out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#039;"; break;
      default: out += c;
    }
  }
  return out;
}

// Ends a test that serves pages through PHP when PHP is not installed (see SOLVANTO_REQUIRE_TOOL).
#define SOLVANTO_REQUIRE_PHP() \
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"))

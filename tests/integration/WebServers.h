#pragma once

// The web servers hosts run PHP on, each started by a test on a loopback port with a configuration
// of its own: Debian's Apache with mod_php or with PHP-FPM, nginx with PHP-FPM (four workers
// unless a test sets its own number, which take one request each at a time, as a host's do),
// lighttpd with php-cgi over FastCGI (as many workers) and as plain CGI (a process a request),
// and PHP's built-in server with the machine's php.ini or none. PHP reads Debian's php.ini of its
// kind (mod_php, FPM, CGI, the command line), with the settings a test adds over it.

#include "PhpTestSite.h"
#include "claServerPorts.h"
#include "claWaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

enum class Server { ApacheModPhp, ApacheFpm, Nginx, PhpBuiltIn, LighttpdFastCgi, LighttpdCgi };

struct HostSetup {
  const char* name;
  Server server;
  const char* allowOverride;  // Apache only
};

inline void PrintTo(const HostSetup& s, std::ostream* out) { *out << s.name; }

inline constexpr const char* kApacheModules = "/usr/lib/apache2/modules";

inline QString PhpVersion() {
  QProcess p;
  p.start(PhpTestSite::Php(), {QStringLiteral("-r"), QStringLiteral("echo PHP_MAJOR_VERSION . '.' . PHP_MINOR_VERSION;")});
  return p.waitForFinished(10000) ? QString::fromLatin1(p.readAllStandardOutput()).trimmed() : QString();
}
inline QString Fpm() { return QStandardPaths::findExecutable(QStringLiteral("php-fpm") + PhpVersion(), {QStringLiteral("/usr/sbin")}); }
inline QString Apache() { return QStandardPaths::findExecutable(QStringLiteral("apache2"), {QStringLiteral("/usr/sbin")}); }
inline QString Nginx() { return QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")}); }
inline QString Lighttpd() { return QStandardPaths::findExecutable(QStringLiteral("lighttpd"), {QStringLiteral("/usr/sbin")}); }
inline QString PhpCgi() {
  const QString versioned = QStandardPaths::findExecutable(QStringLiteral("php-cgi") + PhpVersion());
  return versioned.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("php-cgi")) : versioned;
}
inline bool IsLighttpd(Server s) { return s == Server::LighttpdFastCgi || s == Server::LighttpdCgi; }

// What a setup needs that the machine may lack; empty when it has everything.
inline QString Missing(const HostSetup& s) {
  if (PhpTestSite::Php().isEmpty()) return QStringLiteral("php is not installed");
  if (s.server == Server::PhpBuiltIn) return {};
  if (IsLighttpd(s.server)) {
    if (Lighttpd().isEmpty()) return QStringLiteral("lighttpd is not installed");
    if (PhpCgi().isEmpty()) return QStringLiteral("php-cgi is not installed");
    return {};
  }
  if (s.server != Server::Nginx && Apache().isEmpty()) return QStringLiteral("apache2 is not installed");
  if (s.server == Server::ApacheModPhp && !QFileInfo::exists(QStringLiteral("%1/libphp%2.so").arg(kApacheModules, PhpVersion())))
    return QStringLiteral("libapache2-mod-php is not installed");
  if (s.server != Server::ApacheModPhp && Fpm().isEmpty()) return QStringLiteral("php-fpm is not installed");
  if (s.server == Server::Nginx && Nginx().isEmpty()) return QStringLiteral("nginx is not installed");
  return {};
}

// As root, the servers' workers run as the web server's user, as on a host; otherwise as ours.
inline bool AsRoot() { return ::geteuid() == 0 && ::getpwnam("www-data") != nullptr; }

// Whether the workers' user may pass through every folder down to `folder` (its own groups
// beyond the first are not asked: a folder it passes only through those counts as closed).
inline bool WorkersPass(const QString& folder) {
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  if (AsRoot()) {
    const passwd* user = ::getpwnam("www-data");
    uid = user->pw_uid;
    gid = user->pw_gid;
  }
  for (QString at = QFileInfo(folder).canonicalFilePath(); !at.isEmpty(); at = QFileInfo(at).path()) {
    struct stat s;
    if (::stat(QFile::encodeName(at).constData(), &s) != 0) return false;
    const bool passes = s.st_uid == uid ? (s.st_mode & S_IXUSR) : s.st_gid == gid ? (s.st_mode & S_IXGRP) : (s.st_mode & S_IXOTH);
    if (uid != 0 && !passes) return false;
    if (at == u"/") break;
  }
  return true;
}

// A temporary folder the servers serve from and write to, which their workers can reach: in
// TMPDIR when they may pass through every folder above it, else (a private TMPDIR, 0700, shuts
// out the web server's user) in the system's shared temporary folder, which everyone passes.
// Temporary folders are private to their maker: this one is opened to the workers.
class ServedFolder : public QTemporaryDir {
 public:
  ServedFolder() : QTemporaryDir(Base() + QStringLiteral("/solvanto-served-XXXXXX")) {
    ::chmod(QFile::encodeName(path()).constData(), 0755);
  }

 private:
  static QString Base() {
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")})
      if (WorkersPass(base)) return base;
    return QDir::tempPath();
  }
};

inline void OpenUp(const QString& root) {
  ::chmod(QFile::encodeName(root).constData(), 0755);
  for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    const QFileInfo f(it.next());
    ::chmod(QFile::encodeName(f.filePath()).constData(), f.isDir() ? 0755 : 0644);
  }
}
// Gives the folder to the workers' user, as the host gives the web server's own files to it.
inline void GiveToWorkers(const QString& folder, bool give) {
  if (!AsRoot()) {
    ::chmod(QFile::encodeName(folder).constData(), give ? 0755 : 0555);
    return;
  }
  const passwd* user = ::getpwnam("www-data");
  const uid_t owner = give ? user->pw_uid : 0;
  const QByteArray path = QFile::encodeName(folder);
  if (::chown(path.constData(), owner, give ? user->pw_gid : 0) != 0) ADD_FAILURE() << "chown " << path.constData();
  for (QDirIterator it(folder, QDir::Files | QDir::Hidden); it.hasNext();)
    if (::chown(QFile::encodeName(it.next()).constData(), owner, give ? user->pw_gid : 0) != 0) ADD_FAILURE() << "chown";
}

// One web server with PHP, in its own folder, serving `root` on a loopback port.
class WebServer {
 public:
  WebServer(const HostSetup& setup, const QString& root) : mSetup(setup), mRoot(root) {
    QDir(mTemp.path()).mkpath(QStringLiteral("shared"));
    // The workers write PHP's log and the caught mails here.
    ::chmod(QFile::encodeName(Shared()).constData(), 01777);
    // Each server in a process group of its own: Apache ends by signalling its whole group.
    for (QProcess* p : {&mServer, &mFpm}) p->setChildProcessModifier([] { ::setpgid(0, 0); });
  }
  ~WebServer() {
    for (QProcess* p : {&mServer, &mFpm}) StopProcess(*p);
  }

  QString Shared() const { return mTemp.path() + QStringLiteral("/shared"); }
  QString PhpLog() const { return Read(Shared() + QStringLiteral("/php-errors.log")); }
  QString Mails() const { return Read(Shared() + QStringLiteral("/mails.txt")); }
  QString ServerLog() const { return Read(mTemp.path() + QStringLiteral("/server.log")) + Read(mTemp.path() + QStringLiteral("/fpm.log")); }

  // Starts the server on a free port: counted as started once it wrote its pid file, which both
  // servers write after binding their port, and started again on another port when the port was
  // taken meanwhile (`FirstPort`, when set, is the port of the first start).
  bool Start(QString* why) {
    if (mSetup.server == Server::PhpBuiltIn) return StartBuiltIn(why);
    if (IsLighttpd(mSetup.server)) return StartLighttpd(why);
    const QString t = mTemp.path();
    const QString sendmail = QStringLiteral("/bin/sh -c '/bin/cat >> %1/mails.txt; echo ===END=== >> %1/mails.txt'").arg(Shared());
    const QString socket = t + QStringLiteral("/fpm.sock");
    if (mSetup.server != Server::ApacheModPhp) {
      Write(t + QStringLiteral("/fpm.conf"),
            QStringLiteral("[global]\npid = %1/fpm.pid\nerror_log = %1/fpm.log\ndaemonize = no\n"
                           "[site]\n%2listen = %3\nlisten.mode = 0666\npm = static\npm.max_children = %6\n"
                           "catch_workers_output = yes\nphp_admin_flag[log_errors] = on\nphp_admin_flag[display_errors] = off\n"
                           "php_admin_value[error_log] = %4/php-errors.log\nphp_admin_value[sendmail_path] = \"%5\"\n"
                           "php_admin_value[sys_temp_dir] = %4\n")
                    .arg(t, AsRoot() ? QStringLiteral("user = www-data\ngroup = www-data\n") : QString(), socket, Shared(), sendmail,
                         QString::number(Workers)) +
                Pool());
      mFpm.setProcessChannelMode(QProcess::MergedChannels);
      mFpm.setStandardOutputFile(t + QStringLiteral("/fpm.out"));
      QStringList fpm{QStringLiteral("-F"), QStringLiteral("-y"), t + QStringLiteral("/fpm.conf")};
      if (AsRoot()) fpm << QStringLiteral("-R");
      mFpm.start(Fpm(), fpm);
      if (!mFpm.waitForStarted(10000) ||
          !WaitFor([&] { return QFileInfo::exists(socket) || mFpm.state() == QProcess::NotRunning; }, kServerStart,
                   "php-fpm's socket") ||
          !QFileInfo::exists(socket)) {
        *why = QStringLiteral("php-fpm did not start: ") + Read(t + QStringLiteral("/fpm.out")) + Read(t + QStringLiteral("/fpm.log"));
        return false;
      }
    }
    const QString pidFile = t + (mSetup.server == Server::Nginx ? QStringLiteral("/nginx.pid") : QStringLiteral("/httpd.pid"));
    claPortStart start;
    start.first = FirstPort;
    start.start = [&](quint16 port) -> QProcess* {
      QFile::remove(pidFile);
      QFile::remove(t + QStringLiteral("/server.log"));
      if (mSetup.server == Server::Nginx) {
        QDir(t).mkpath(QStringLiteral("nginx"));
        Write(t + QStringLiteral("/nginx.conf"),
              QStringLiteral("%1pid %2/nginx.pid;\nerror_log %2/server.log warn;\ndaemon off;\nevents {}\nhttp {\n"
                             "include /etc/nginx/mime.types;\naccess_log off;\nclient_body_temp_path %2/nginx/body;\n"
                             "fastcgi_temp_path %2/nginx/fastcgi;\nproxy_temp_path %2/nginx/proxy;\nuwsgi_temp_path %2/nginx/uwsgi;\n"
                             "scgi_temp_path %2/nginx/scgi;\nclient_max_body_size 30m;\n"
                             "server {\nlisten 127.0.0.1:%3;\nroot %4;\nindex index.html index.php;\nautoindex on;\n"
                             "location ~ \\.php$ {\ntry_files $uri =404;\ninclude /etc/nginx/fastcgi_params;\n"
                             "fastcgi_param SCRIPT_FILENAME $document_root$fastcgi_script_name;\nfastcgi_pass unix:%5;\n}\n}\n}\n")
                  .arg(AsRoot() ? QStringLiteral("user www-data;\n") : QString(), t, QString::number(port), mRoot, socket));
        mServer.setProcessChannelMode(QProcess::MergedChannels);
        mServer.start(Nginx(), {QStringLiteral("-p"), t + QStringLiteral("/nginx"), QStringLiteral("-c"), t + QStringLiteral("/nginx.conf")});
      } else {
        const QString m = QString::fromLatin1(kApacheModules);
        QString conf = QStringLiteral("ServerRoot %1\nServerName 127.0.0.1\nListen 127.0.0.1:%2\nPidFile %1/httpd.pid\n"
                                      "DefaultRuntimeDir %1\nErrorLog %1/server.log\nLogLevel warn\n")
                           .arg(t, QString::number(port));
        if (AsRoot()) conf += QStringLiteral("User www-data\nGroup www-data\n");
        for (const char* module : {"mpm_prefork", "authz_core", "authz_host", "access_compat", "dir", "mime", "autoindex"})
          conf += QStringLiteral("LoadModule %1_module %2/mod_%1.so\n").arg(QString::fromLatin1(module), m);
        if (mSetup.server == Server::ApacheModPhp) {
          conf += QStringLiteral("LoadModule php_module %1/libphp%2.so\n<FilesMatch \"\\.php$\">\nSetHandler application/x-httpd-php\n"
                                 "</FilesMatch>\nphp_admin_flag log_errors on\nphp_admin_flag display_errors off\n"
                                 "php_admin_value error_log %3/php-errors.log\nphp_admin_value sendmail_path \"%4\"\n"
                                 "php_admin_value sys_temp_dir %3\n")
                      .arg(m, PhpVersion(), Shared(), sendmail);
          for (const auto& [name, value] : PhpSettings) conf += QStringLiteral("php_admin_value %1 %2\n").arg(name, value);
        } else {
          conf += QStringLiteral("LoadModule proxy_module %1/mod_proxy.so\nLoadModule proxy_fcgi_module %1/mod_proxy_fcgi.so\n"
                                 "<FilesMatch \"\\.php$\">\nSetHandler \"proxy:unix:%2|fcgi://localhost\"\n</FilesMatch>\n")
                      .arg(m, socket);
        }
        if (Deflate) conf += QStringLiteral("LoadModule deflate_module %1/mod_deflate.so\nSetOutputFilter DEFLATE\n").arg(m);
        // Debian's own defaults for its web root: folders listed, .htaccess as the setup says.
        conf += QStringLiteral("TypesConfig /etc/mime.types\nDirectoryIndex index.html index.php\nDocumentRoot %1\n"
                               "<Directory %1>\nOptions Indexes FollowSymLinks\nAllowOverride %2\nRequire all granted\n</Directory>\n")
                    .arg(mRoot, QString::fromLatin1(mSetup.allowOverride));
        Write(t + QStringLiteral("/httpd.conf"), conf);
        if (!Environment.isEmpty()) {
          QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
          for (const auto& [name, value] : Environment) environment.insert(name, value);
          mServer.setProcessEnvironment(environment);
        }
        mServer.setProcessChannelMode(QProcess::MergedChannels);
        mServer.start(Apache(), {QStringLiteral("-f"), t + QStringLiteral("/httpd.conf"), QStringLiteral("-DFOREGROUND")});
      }
      return mServer.waitForStarted(10000) ? &mServer : nullptr;
    };
    return StartOnFreePort(start, pidFile, QStringLiteral("the web server"), why);
  }
  quint16 Port() const { return mPort; }
  // The port of the first start; 0: one picked free.
  quint16 FirstPort = 0;
  // PHP-FPM's workers, set before Start.
  int Workers = 4;
  // Variables of PHP's environment (PHP-FPM's workers', Apache's, the built-in server's), set
  // before Start.
  QList<QPair<QString, QString>> Environment;
  // PHP settings over its php.ini (as a host's administrator sets them: a script cannot change
  // them), set before Start.
  QList<QPair<QString, QString>> PhpSettings;
  // Apache compresses every answer with mod_deflate for a client that asks for it.
  bool Deflate = false;
  // The built-in server reads the machine's php.ini; false: none ("-n").
  bool MachinePhpIni = true;

  PhpTestSite::Response Request(const QByteArray& method, const QByteArray& path, const PhpTestSite::Headers& headers = {},
                                const QByteArray& body = {}) const {
    return PhpTestSite::RequestTo(mPort, QHostAddress(), method, path, headers, body);
  }

 private:
  QString Pool() const {
    QString lines;
    for (const auto& [name, value] : Environment) lines += QStringLiteral("env[%1] = %2\n").arg(name, value);
    for (const auto& [name, value] : PhpSettings) lines += QStringLiteral("php_admin_value[%1] = %2\n").arg(name, value);
    return lines;
  }
  // lighttpd on a free port, running php-cgi over FastCGI (`Workers` children of one php-cgi it
  // starts itself) or as plain CGI. PHP reads Debian's php.ini for CGI and its folder of further
  // files, then the test's settings from a folder of this server's own.
  bool StartLighttpd(QString* why) {
    const QString t = mTemp.path();
    const QString sendmail = QStringLiteral("/bin/sh -c '/bin/cat >> %1/mails.txt; echo ===END=== >> %1/mails.txt'").arg(Shared());
    QDir(t).mkpath(QStringLiteral("php.d"));
    QString ini = QStringLiteral("log_errors = 1\ndisplay_errors = 0\nerror_log = \"%1/php-errors.log\"\nsendmail_path = \"%2\"\n"
                                 "sys_temp_dir = \"%1\"\ncgi.force_redirect = 0\n")
                      .arg(Shared(), sendmail);
    for (const auto& [name, value] : PhpSettings) ini += QStringLiteral("%1 = \"%2\"\n").arg(name, value);
    Write(t + QStringLiteral("/php.d/zz-test.ini"), ini);
    // A leading separator keeps the folder PHP reads by itself (Debian's conf.d, its extensions).
    QList<QPair<QString, QString>> environment{{QStringLiteral("PHP_INI_SCAN_DIR"), QStringLiteral(":") + t + QStringLiteral("/php.d")}};
    environment += Environment;
    const auto quoted = [](const QList<QPair<QString, QString>>& pairs) {
      QStringList all;
      for (const auto& [name, value] : pairs) all << QStringLiteral("\"%1\" => \"%2\"").arg(name, value);
      return all.join(QStringLiteral(", "));
    };
    const QString pidFile = t + QStringLiteral("/lighttpd.pid");
    claPortStart start;
    start.first = FirstPort;
    start.start = [&](quint16 port) -> QProcess* {
      QFile::remove(pidFile);
      // lighttpd opens its log as the workers' user.
      Write(t + QStringLiteral("/server.log"), QString());
      ::chmod(QFile::encodeName(t + QStringLiteral("/server.log")).constData(), 0666);
      QString conf = QStringLiteral("server.document-root = \"%1\"\nserver.bind = \"127.0.0.1\"\nserver.port = %2\n"
                                    "server.pid-file = \"%3\"\nserver.errorlog = \"%4/server.log\"\n"
                                    "server.modules = (\"mod_access\", \"mod_setenv\", \"mod_dirlisting\", \"%5\")\n"
                                    "index-file.names = (\"index.html\", \"index.php\")\ndir-listing.activate = \"enable\"\n"
                                    "include_shell \"/usr/share/lighttpd/create-mime.conf.pl\"\n"
                                    "server.max-request-size = 30720\nsetenv.add-environment = (%6)\n")
                         .arg(mRoot, QString::number(port), pidFile, t,
                              mSetup.server == Server::LighttpdCgi ? QStringLiteral("mod_cgi") : QStringLiteral("mod_fastcgi"),
                              quoted(environment));
      if (AsRoot()) conf += QStringLiteral("server.username = \"www-data\"\nserver.groupname = \"www-data\"\n");
      if (mSetup.server == Server::LighttpdCgi) {
        conf += QStringLiteral("cgi.assign = (\".php\" => \"%1\")\n").arg(PhpCgi());
      } else {
        // The socket where the workers' user may make it.
        conf += QStringLiteral("fastcgi.server = (\".php\" => ((\"bin-path\" => \"%1\", \"socket\" => \"%2/php-%3.sock\","
                               " \"max-procs\" => 1, \"broken-scriptfilename\" => \"enable\", \"bin-environment\" => (%4))))\n")
                    .arg(PhpCgi(), Shared(), QString::number(port),
                         quoted(environment + QList<QPair<QString, QString>>{{QStringLiteral("PHP_FCGI_CHILDREN"), QString::number(Workers)},
                                                                             {QStringLiteral("PHP_FCGI_MAX_REQUESTS"), QStringLiteral("100000")}}));
      }
      Write(t + QStringLiteral("/lighttpd.conf"), conf);
      mServer.setProcessChannelMode(QProcess::MergedChannels);
      mServer.start(Lighttpd(), {QStringLiteral("-D"), QStringLiteral("-f"), t + QStringLiteral("/lighttpd.conf")});
      return mServer.waitForStarted(10000) ? &mServer : nullptr;
    };
    return StartOnFreePort(start, pidFile, QStringLiteral("lighttpd"), why);
  }
  // Starts the server by `start` (its `start` and `first` set) on a free port: counted as started
  // once it wrote `pidFile`, which the servers write after binding their port.
  bool StartOnFreePort(claPortStart& start, const QString& pidFile, const QString& what, QString* why) {
    const QString log = mTemp.path() + QStringLiteral("/server.log");
    start.listens = [&](quint16) { return QFileInfo(pidFile).size() > 0; };
    // A QString, not the string builder the sum would be: that would outlive the log's text.
    start.said = [&]() -> QString {
      mSaid += QString::fromUtf8(mServer.readAll());
      return mSaid + Read(log);
    };
    start.stop = [&] {
      StopProcess(mServer);
      mSaid.clear();
    };
    mPort = claStartOnFreePort(start, why);
    if (mPort == 0) *why = what + QStringLiteral(" did not start: ") + *why;
    return mPort != 0;
  }
  // PHP's built-in server, binding a port of its choice, with `Workers` workers.
  bool StartBuiltIn(QString* why) {
    const QString t = mTemp.path();
    const QString log = t + QStringLiteral("/server.log");
    QStringList arguments;
    if (!MachinePhpIni) arguments << QStringLiteral("-n");
    const QString sendmail = QStringLiteral("/bin/sh -c '/bin/cat >> %1/mails.txt; echo ===END=== >> %1/mails.txt'").arg(Shared());
    QList<QPair<QString, QString>> settings{{QStringLiteral("log_errors"), QStringLiteral("1")},
                                            {QStringLiteral("display_errors"), QStringLiteral("0")},
                                            {QStringLiteral("error_log"), Shared() + QStringLiteral("/php-errors.log")},
                                            {QStringLiteral("sendmail_path"), sendmail},
                                            {QStringLiteral("sys_temp_dir"), Shared()}};
    for (const auto& [name, value] : settings + PhpSettings) arguments << QStringLiteral("-d") << name + u'=' + value;
    arguments << QStringLiteral("-S") << QStringLiteral("127.0.0.1:0") << QStringLiteral("-t") << mRoot;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : Environment) environment.insert(name, value);
    if (Workers > 1) environment.insert(QStringLiteral("PHP_CLI_SERVER_WORKERS"), QString::number(Workers));
    mServer.setProcessEnvironment(environment);
    mServer.setProcessChannelMode(QProcess::MergedChannels);
    mServer.setStandardOutputFile(log);
    mServer.start(PhpTestSite::Php(), arguments);
    if (!mServer.waitForStarted(10000)) {
      *why = QStringLiteral("php did not start");
      return false;
    }
    mPort = claWaitForPhpPort(mServer, [&] { return Read(log); }, why);
    return mPort != 0;
  }
  static QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  static void Write(const QString& path, const QString& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
  }
  // Ends the server's whole process group: Apache ends by signalling its group.
  static void StopProcess(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    const pid_t group = pid_t(p.processId());
    if (group <= 0) return;
    ::kill(-group, SIGTERM);
    if (!p.waitForFinished(10000)) ::kill(-group, SIGKILL);
    p.waitForFinished(5000);
  }

  HostSetup mSetup;
  QString mRoot;
  ServedFolder mTemp;
  QProcess mServer, mFpm;
  QString mSaid;  // what the server printed since its start
  quint16 mPort = 0;
};


// The exported scripts on the web servers hosts run: Debian's Apache with mod_php (its folders
// read .htaccess not at all, wholly, or only for access rules) and with PHP-FPM, and nginx with
// PHP-FPM, each started here on a loopback port with a configuration of this test. A visitor's
// upload is never listed, a data file never shows, nothing under the data folder answers 500,
// and a data folder PHP cannot write gives a clear 503, a line in PHP's log and one mail.
#include "../items/PictureFixture.h"
#include "PhpTestSite.h"
#include "claServerPorts.h"
#include "claExportPages.h"
#include "claTestTools.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claHtmlFile.h"
#include "claItemForm.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claTextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Server { ApacheModPhp, ApacheFpm, Nginx };

struct HostSetup {
  const char* name;
  Server server;
  const char* allowOverride;  // Apache only
};

void PrintTo(const HostSetup& s, std::ostream* out) { *out << s.name; }

const char* const kApacheModules = "/usr/lib/apache2/modules";

QString PhpVersion() {
  QProcess p;
  p.start(PhpTestSite::Php(), {QStringLiteral("-r"), QStringLiteral("echo PHP_MAJOR_VERSION . '.' . PHP_MINOR_VERSION;")});
  return p.waitForFinished(10000) ? QString::fromLatin1(p.readAllStandardOutput()).trimmed() : QString();
}
QString Fpm() { return QStandardPaths::findExecutable(QStringLiteral("php-fpm") + PhpVersion(), {QStringLiteral("/usr/sbin")}); }
QString Apache() { return QStandardPaths::findExecutable(QStringLiteral("apache2"), {QStringLiteral("/usr/sbin")}); }
QString Nginx() { return QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")}); }

// What a setup needs that the machine may lack; empty when it has everything.
QString Missing(const HostSetup& s) {
  if (PhpTestSite::Php().isEmpty()) return QStringLiteral("php is not installed");
  if (s.server != Server::Nginx && Apache().isEmpty()) return QStringLiteral("apache2 is not installed");
  if (s.server == Server::ApacheModPhp && !QFileInfo::exists(QStringLiteral("%1/libphp%2.so").arg(kApacheModules, PhpVersion())))
    return QStringLiteral("libapache2-mod-php is not installed");
  if (s.server != Server::ApacheModPhp && Fpm().isEmpty()) return QStringLiteral("php-fpm is not installed");
  if (s.server == Server::Nginx && Nginx().isEmpty()) return QStringLiteral("nginx is not installed");
  return {};
}

// As root, the servers' workers run as the web server's user, as on a host; otherwise as ours.
bool AsRoot() { return ::geteuid() == 0 && ::getpwnam("www-data") != nullptr; }

// Whether the workers' user may pass through every folder down to `folder` (its own groups
// beyond the first are not asked: a folder it passes only through those counts as closed).
bool WorkersPass(const QString& folder) {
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

void OpenUp(const QString& root) {
  ::chmod(QFile::encodeName(root).constData(), 0755);
  for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    const QFileInfo f(it.next());
    ::chmod(QFile::encodeName(f.filePath()).constData(), f.isDir() ? 0755 : 0644);
  }
}
// Gives the folder to the workers' user, as the host gives the web server's own files to it.
void GiveToWorkers(const QString& folder, bool give) {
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
    const QString t = mTemp.path();
    const QString sendmail = QStringLiteral("/bin/sh -c '/bin/cat >> %1/mails.txt; echo ===END=== >> %1/mails.txt'").arg(Shared());
    const QString socket = t + QStringLiteral("/fpm.sock");
    if (mSetup.server != Server::ApacheModPhp) {
      Write(t + QStringLiteral("/fpm.conf"),
            QStringLiteral("[global]\npid = %1/fpm.pid\nerror_log = %1/fpm.log\ndaemonize = no\n"
                           "[site]\n%2listen = %3\nlisten.mode = 0666\npm = static\npm.max_children = 4\n"
                           "catch_workers_output = yes\nphp_admin_flag[log_errors] = on\nphp_admin_flag[display_errors] = off\n"
                           "php_admin_value[error_log] = %4/php-errors.log\nphp_admin_value[sendmail_path] = \"%5\"\n"
                           "php_admin_value[sys_temp_dir] = %4\n")
                .arg(t, AsRoot() ? QStringLiteral("user = www-data\ngroup = www-data\n") : QString(), socket, Shared(), sendmail));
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
        } else {
          conf += QStringLiteral("LoadModule proxy_module %1/mod_proxy.so\nLoadModule proxy_fcgi_module %1/mod_proxy_fcgi.so\n"
                                 "<FilesMatch \"\\.php$\">\nSetHandler \"proxy:unix:%2|fcgi://localhost\"\n</FilesMatch>\n")
                      .arg(m, socket);
        }
        // Debian's own defaults for its web root: folders listed, .htaccess as the setup says.
        conf += QStringLiteral("TypesConfig /etc/mime.types\nDirectoryIndex index.html index.php\nDocumentRoot %1\n"
                               "<Directory %1>\nOptions Indexes FollowSymLinks\nAllowOverride %2\nRequire all granted\n</Directory>\n")
                    .arg(mRoot, QString::fromLatin1(mSetup.allowOverride));
        Write(t + QStringLiteral("/httpd.conf"), conf);
        mServer.setProcessChannelMode(QProcess::MergedChannels);
        mServer.start(Apache(), {QStringLiteral("-f"), t + QStringLiteral("/httpd.conf"), QStringLiteral("-DFOREGROUND")});
      }
      return mServer.waitForStarted(10000) ? &mServer : nullptr;
    };
    start.listens = [&](quint16) { return QFileInfo(pidFile).size() > 0; };
    // A QString, not the string builder the sum would be: that would outlive the log's text.
    start.said = [&]() -> QString {
      mSaid += QString::fromUtf8(mServer.readAll());
      return mSaid + Read(t + QStringLiteral("/server.log"));
    };
    start.stop = [&] {
      StopProcess(mServer);
      mSaid.clear();
    };
    mPort = claStartOnFreePort(start, why);
    if (mPort == 0) *why = QStringLiteral("the web server did not start: ") + *why;
    return mPort != 0;
  }
  quint16 Port() const { return mPort; }
  // The port of the first start; 0: one picked free.
  quint16 FirstPort = 0;

  PhpTestSite::Response Request(const QByteArray& method, const QByteArray& path, const PhpTestSite::Headers& headers = {},
                                const QByteArray& body = {}) const {
    return PhpTestSite::RequestTo(mPort, QHostAddress(), method, path, headers, body);
  }

 private:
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

// A site of one page with a form that takes a file, built as the site build writes it.
class WebServersServed : public ::testing::TestWithParam<HostSetup> {
 protected:
  ServedFolder temp;
  claProject project;

  QString Root() const { return temp.path() + QStringLiteral("/site"); }

  void Build() {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/"));
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    claPage* page = project.Page.back().get();
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QString()));
    auto made = claPageItem::New<claItemForm>(&project, nullptr, 7);
    made->Dyn().Assign(u"Width", qint64(400));
    made->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
    made->Dyn().Assign(u"EmailSubject", QStringLiteral("Request"));
    made->Dyn().Assign(u"HasPrivacyOptIn", false);
    claItemForm* form = made.get();
    page->Area.back()->Item().push_back(std::move(made));
    for (const char* kind : {"Text", "File"}) {
      claFormElement* e = form->Append(claFormElement::Create(QString::fromLatin1(kind), nullptr, nullptr));
      const QString name = QString::fromLatin1(kind[0] == 'T' ? "name" : "upload");
      e->Record().Assign(u"Name", name);
      e->Record().Assign(u"DisplayName", name.toUpper());
    }
    claCreateWebsite website(&project, Root(), BuildKind::Export);
    claTextFile file(website.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    form->CallExport(html, website);
    PhpTestSite::WriteLimitsOver(Root(), "<?php return array('minSeconds' => 0, 'formPosts' => 1000, 'formPostsDay' => 1000);");
    // The server's workers must see the site.
    OpenUp(Root());
    GiveToWorkers(Root() + QStringLiteral("/support/saved"), true);
  }

  // The site built and served by the host setup `s`; none (the failure recorded) when it does not start.
  std::unique_ptr<WebServer> BuildAndServe(const HostSetup& s) {
    Build();
    auto server = std::make_unique<WebServer>(s, Root());
    QString why;
    if (server->Start(&why)) return server;
    ADD_FAILURE() << why.toStdString();
    return nullptr;
  }

  static PhpTestSite::Response Send(const WebServer& server, const QByteArray& content) {
    const QByteArray stamp = server.Request("GET", "/support/forms/form_7.php?stamp=1").body.trimmed();
    QList<PhpFormPart> parts = {{"name", "Ada", {}}, {"svStamp", stamp, {}}};
    if (!content.isNull()) parts.append({"upload[]", content, "photo.png"});
    QByteArray type;
    const QByteArray body = PhpMultipart(parts, &type);
    return server.Request("POST", "/support/forms/form_7.php", {{"Content-Type", type}}, body);
  }
};

}  // namespace

TEST_P(WebServersServed, UploadsReachOnlyTheOwnerAndAClosedFolderSaysSo) {
  const HostSetup s = GetParam();
  SOLVANTO_REQUIRE_TOOL(Missing(s).isEmpty(), Missing(s));
  const std::unique_ptr<WebServer> served = BuildAndServe(s);
  ASSERT_TRUE(served);
  WebServer& server = *served;

  const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'x');
  const PhpTestSite::Response sent = Send(server, png);
  ASSERT_EQ(sent.status, 200) << sent.body.toStdString() << server.PhpLog().toStdString() << server.ServerLog().toStdString();
  const QString name = QRegularExpression(QStringLiteral("form_7-[0-9a-f]{32}\\.png")).match(server.Mails()).captured(0);
  ASSERT_FALSE(name.isEmpty()) << server.Mails().toStdString();

  // Nothing under the data folder lists the upload, shows a data file or answers 500; only its
  // name, which the owner's mail alone holds, fetches it.
  for (const QByteArray& path : {QByteArray("/support/saved/"), QByteArray("/support/saved"), QByteArray("/support/saved/index.html"),
                                QByteArray("/support/saved/visitors_secret.php"), QByteArray("/support/saved/.htaccess"),
                                QByteArray("/support/saved/form_form_7_flood.php"), QByteArray("/support/saved/stamps_used.php"),
                                QByteArray("/support/saved/form_7-0123456789abcdef0123456789abcdef.png"), QByteArray("/support/")}) {
    const PhpTestSite::Response r = server.Request("GET", path);
    EXPECT_NE(r.status, 500) << path.toStdString() << server.ServerLog().toStdString();
    EXPECT_FALSE(r.body.contains(name.toLatin1())) << path.toStdString();
    EXPECT_FALSE(r.body.contains("\"key\"")) << path.toStdString();
    EXPECT_FALSE(r.body.contains("form_7-")) << path.toStdString();
  }
  const PhpTestSite::Response own = server.Request("GET", "/support/saved/" + name.toLatin1());
  EXPECT_NE(own.status, 500);
  EXPECT_EQ(server.PhpLog(), QString());

  // A data folder PHP cannot write: a clear 503, the folder named in PHP's log, one mail.
  GiveToWorkers(Root() + QStringLiteral("/support/saved"), false);
  for (int i = 0; i < 3; ++i) {
    const PhpTestSite::Response refused = Send(server, QByteArray());
    EXPECT_EQ(refused.status, 503) << refused.body.toStdString();
    EXPECT_TRUE(refused.body.contains("cannot store data now")) << refused.body.toStdString();
  }
  EXPECT_TRUE(server.PhpLog().contains(QStringLiteral("cannot write the folder ") + Root() + QStringLiteral("/support/saved")))
      << server.PhpLog().toStdString();
  EXPECT_EQ(server.Mails().count(QStringLiteral("Subject: The site cannot store data")), 1) << server.Mails().toStdString();
  GiveToWorkers(Root() + QStringLiteral("/support/saved"), true);
}

// A file of 6 MB, within what the form offers but above PHP's own bound of 2 MB a file: where PHP
// runs as FastCGI, the settings the build puts beside the scripts let the form take it; where it
// is Apache's module, which reads them not, a refusal names the server's bound and keeps the text.
TEST_P(WebServersServed, AFileTheFormOffersIsTakenOrTheServersBoundIsNamed) {
  const HostSetup s = GetParam();
  SOLVANTO_REQUIRE_TOOL(Missing(s).isEmpty(), Missing(s));
  const std::unique_ptr<WebServer> served = BuildAndServe(s);
  ASSERT_TRUE(served);
  WebServer& server = *served;
  const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(6000000, 'x');
  const PhpTestSite::Response sent = Send(server, png);
  if (s.server == Server::ApacheModPhp && sent.status == 413) {
    EXPECT_TRUE(sent.body.contains("is larger than this site&#039;s server takes")) << sent.body.toStdString();
    EXPECT_TRUE(sent.body.contains("value=\"Ada\"")) << sent.body.toStdString();
    return;
  }
  ASSERT_EQ(sent.status, 200) << sent.body.left(2000).toStdString() << server.PhpLog().toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("form_7-[0-9a-f]{32}\\.png")).match(server.Mails()).hasMatch())
      << server.Mails().left(2000).toStdString();
  EXPECT_EQ(server.PhpLog(), QString());
}

// A whole site as the build writes it (a picture, a form, share buttons with their counter): on
// every host setup, Debian's Apache that lists folders under AllowOverride None included, no
// folder of the support and media folders lists the names it holds.
TEST_P(WebServersServed, NoFolderOfTheSiteListsItsFiles) {
  const HostSetup s = GetParam();
  SOLVANTO_REQUIRE_TOOL(Missing(s).isEmpty(), Missing(s));
  picture_fixture::LoadEnglish();
  picture_fixture::PictureProject site;
  site.project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/"));
  site.Add(site.AddMedia(picture_fixture::Encode(picture_fixture::Quarters(40, 20), "png"), QStringLiteral("quarters.png")),
           10, 10, 40, 20);
  auto form = claPageItem::New<claItemForm>(&site.project, nullptr, site.project.GetId());
  form->Dyn().Assign(u"Width", qint64(400));
  form->Dyn().Assign(u"Top", qint64(100));
  form->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
  form->Dyn().Assign(u"HasPrivacyOptIn", false);
  form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr))->Record().Assign(u"Name", QStringLiteral("name"));
  site.area->Space[0]->Item.push_back(std::move(form));
  auto share = claItemFactory::Create(QStringLiteral("SocialMarketing"), &site.project,
                                      std::make_unique<claDynamicVariables>(&site.project));
  share->Dyn().Assign(u"Id", site.project.GetId());
  share->Dyn().Assign(u"Top", qint64(500));
  share->Dyn().Assign(u"Width", qint64(424));
  share->Dyn().Assign(u"Height", qint64(30));
  share->Dyn().Assign(u"HasBackend", true);
  share->Dyn().Assign(u"Pinterest", true);
  site.area->Space[0]->Item.push_back(std::move(share));
  claExportPages(site.project, Root());
  ::chmod(QFile::encodeName(temp.path()).constData(), 0755);
  OpenUp(Root());

  QStringList folders;
  for (const QString& top : {QStringLiteral("support"), site.project.GetMediaFolderName()}) {
    folders << top;
    for (QDirIterator it(Root() + u'/' + top, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
      folders << QDir(Root()).relativeFilePath(it.next());
  }
  for (const char* expected : {"support/saved/shariffCache", "support/serverKit", "support/shariffBackend", "media"})
    ASSERT_TRUE(folders.contains(QString::fromLatin1(expected))) << expected << " " << folders.join(u' ').toStdString();

  WebServer server(s, Root());
  QString why;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  for (const QString& folder : std::as_const(folders)) {
    const PhpTestSite::Response r = server.Request("GET", "/" + folder.toUtf8() + "/");
    EXPECT_NE(r.status, 500) << folder.toStdString() << server.ServerLog().toStdString();
    for (const QString& name : QDir(Root() + u'/' + folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      if (name != u"index.html") EXPECT_FALSE(r.body.contains(name.toUtf8())) << folder.toStdString() << " lists " << name.toStdString();
  }
}

// A port that another server took between its pick and the start (here a listener of this test
// that never answers, as a busy server would not): the start goes on to another port, and what
// answers there is this test's own server.
TEST_P(WebServersServed, AStartOnATakenPortEndsWithOurServerAnswering) {
  const HostSetup s = GetParam();
  SOLVANTO_REQUIRE_TOOL(Missing(s).isEmpty(), Missing(s));
  ASSERT_TRUE(QDir().mkpath(Root()));
  QFile own(Root() + QStringLiteral("/own.txt"));
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write("our server\n");
  own.close();
  ::chmod(QFile::encodeName(temp.path()).constData(), 0755);
  OpenUp(Root());
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  WebServer server(s, Root());
  server.FirstPort = holder.serverPort();
  QString why;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  EXPECT_NE(server.Port(), holder.serverPort());
  const PhpTestSite::Response r = server.Request("GET", "/own.txt");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, QByteArray("our server\n"));
}

INSTANTIATE_TEST_SUITE_P(Hosts, WebServersServed,
                         ::testing::Values(HostSetup{"ApacheModPhpAllowOverrideNone", Server::ApacheModPhp, "None"},
                                           HostSetup{"ApacheModPhpAllowOverrideAll", Server::ApacheModPhp, "All"},
                                           HostSetup{"ApacheModPhpAccessRulesOnly", Server::ApacheModPhp, "AuthConfig Limit"},
                                           HostSetup{"ApacheFpm", Server::ApacheFpm, "All"},
                                           HostSetup{"NginxFpm", Server::Nginx, ""}),
                         [](const ::testing::TestParamInfo<HostSetup>& info) { return std::string(info.param.name); });

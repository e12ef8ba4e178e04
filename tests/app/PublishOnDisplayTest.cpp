// Publishing from the real program on a display of its own, driven by keys and clicks as a user
// would: File › Publish Website As, the FTP form with TLS, the server's certificate accepted
// always, a folder opened, Publish; the probe answered under php -S, the notification (recorded on
// the session's own bus) and the result window; then the quick re-publish (Ctrl+E), which asks
// nothing, stores no unchanged page and ends with its notification alone.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the run in.
#define SOLVANTO_PUBLISH_TESTS SOLVANTO_TESTS_DIR "/publish"
#include "publish/claPublishTestSupport.h"

#include "claSiteFixtures.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claTestTools.h"
#include "claXvfbSession.h"

#include <QDirIterator>
#include <QThread>
#include <algorithm>

namespace {
constexpr int kWindowMs = 30000;
const QString kProgram = QStringLiteral(SOLVANTO_EXECUTABLE);
const QString kPassword = QStringLiteral("pw&Xvfb-secret");

class PublishOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    QStringList tools = claXvfbSession::RequiredTools();
    tools << QStringLiteral("php") << QStringLiteral("openssl") << QStringLiteral("dbus-daemon");
    const QStringList missing = claXvfbSession::MissingTools(tools);
    SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QString(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing")));
    QString error;
    ASSERT_TRUE(mSession.Start(&error)) << error.toStdString();
    ASSERT_TRUE(mSession.StartSessionBus(&error)) << error.toStdString();
    mNotifications = mSession.FilePath(QStringLiteral("notifications.log"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    QProcess* recorder = mSession.Launch(python, {QStringLiteral(SOLVANTO_TESTS_DIR "/helpers/notification_recorder.py"),
                                                  mNotifications});
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(mNotifications + QStringLiteral(".ready")); }, 15000))
        << claXvfbSession::Output(recorder).toStdString();
  }
  // The notifications posted so far: "title\ttext" each.
  QStringList Notifications() const {
    QStringList posted;
    for (const QString& line : QString::fromUtf8(ReadAll(mNotifications)).split(u'\n', Qt::SkipEmptyParts))
      posted << line.section(u'\t', 1);
    return posted;
  }
  void Screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("SOLVANTO_XVFB_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    EXPECT_TRUE(mSession.Screenshot(QDir(folder).filePath(name + QStringLiteral(".png"))));
  }
  std::optional<claX11Window> Window(qint64 pid, const QString& title, bool dialog) {
    return mSession.WaitForWindow(
        [&](const claX11Window& w) { return w.pid == pid && w.IsDialog() == dialog && w.name.startsWith(title); }, kWindowMs);
  }
  bool Gone(qint64 pid, const QString& title) {
    return mSession.WaitForWindows(
        [&](const std::vector<claX11Window>& all) {
          for (const claX11Window& w : all)
            if (w.pid == pid && w.name.startsWith(title)) return false;
          return true;
        },
        kWindowMs);
  }
  static QStringList Lines(const QString& file, const QString& prefix) {
    QStringList lines;
    for (const QString& line : QString::fromUtf8(ReadAll(file)).split(u'\n'))
      if (line.startsWith(prefix)) lines << line.mid(prefix.size());
    return lines;
  }
  claXvfbSession mSession;
  QString mNotifications;
};
}  // namespace

TEST_F(PublishOnDisplay, PublishAsByFtpsThenQuickRepublish) {
  // The servers: FTPS over the remote root, and PHP serving the same folder as the website.
  const QString remote = mSession.FilePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString ftpLog = mSession.FilePath(QStringLiteral("ftp.log"));
  const QString pem = MakeCertificate(mSession.FilePath(QString()));
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  const QString portFile = mSession.FilePath(QStringLiteral("ftp.port"));
  claTestProcess ftp;
  ftp.Start(python, {QStringLiteral(SOLVANTO_PUBLISH_TESTS "/ftp_server.py"), remote, portFile, QStringLiteral("site"),
                     kPassword, QStringLiteral("--log"), ftpLog, QStringLiteral("--tls"), pem});
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(portFile); }, 15000)) << ftp.Output().toStdString();
  const QString ftpPort = QString::fromLatin1(ReadAll(portFile));
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 phpPort = probe.serverPort();
  probe.close();
  const QString phpLog = mSession.FilePath(QStringLiteral("php.log"));
  claTestProcess php;
  php.Start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec php -S 127.0.0.1:%1 -t '%2' 2>'%3'")
                                                                  .arg(phpPort).arg(remote, phpLog)});

  // A project of two pages whose address is the PHP server's folder.
  const QString file = mSession.FilePath(QStringLiteral("site.svp"));
  {
    auto project = std::make_unique<claProject>();
    for (const auto& [name, title] : {std::pair{"index", "Home"}, std::pair{"second", "Second"}}) {
      claPage* page = claSiteFixtures::AddPage(*project, 0, QString::fromLatin1(name), QString::fromLatin1(title));
      claSiteFixtures::AddArea(*project, *page, 600, 200);
    }
    project->Dyn().SetValue(u"PageUrl", QStringLiteral("http://127.0.0.1:%1/site/").arg(phpPort).toUtf8());
    ASSERT_EQ(claProjectFile::Save(*project, file, false), claProjectFile::SaveResult::Saved);
  }
  QProcess* program = mSession.Launch(kProgram, {file});
  const qint64 pid = program->processId();
  const auto document = Window(pid, QStringLiteral("site.svp"), false);
  ASSERT_TRUE(document) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  QThread::msleep(1500);

  // File › Publish Website As: the FTP tab, server, user, password (saved), TLS on, Connect.
  ASSERT_TRUE(mSession.Focus(*document));
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+shift+e")));
  const auto dialog = Window(pid, QStringLiteral("Publish Website"), true);
  ASSERT_TRUE(dialog) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  QThread::msleep(800);
  ASSERT_TRUE(mSession.Focus(*dialog));
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+Tab")));
  QThread::msleep(300);
  ASSERT_TRUE(mSession.Type(QStringLiteral("127.0.0.1:") + ftpPort));
  ASSERT_TRUE(mSession.Key(QStringLiteral("Tab")));
  ASSERT_TRUE(mSession.Type(QStringLiteral("site")));
  ASSERT_TRUE(mSession.Key(QStringLiteral("Tab")));
  ASSERT_TRUE(mSession.Type(kPassword));
  ASSERT_TRUE(mSession.Key(QStringLiteral("Tab")));  // "Remember password", ticked
  ASSERT_TRUE(mSession.Key(QStringLiteral("Tab")));  // "Use TLS", ticked here
  ASSERT_TRUE(mSession.Key(QStringLiteral("space")));
  QThread::msleep(300);
  Screenshot(QStringLiteral("publish-1-form"));
  ASSERT_TRUE(mSession.Key(QStringLiteral("Return")));

  // The self-signed certificate: the second button accepts it always.
  const auto certificate = Window(pid, QStringLiteral("Solvanto"), true);
  ASSERT_TRUE(certificate) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  QThread::msleep(500);
  Screenshot(QStringLiteral("publish-2-certificate"));
  ASSERT_TRUE(mSession.Focus(*certificate));
  ASSERT_TRUE(mSession.Key(QStringLiteral("Tab")));
  ASSERT_TRUE(mSession.Key(QStringLiteral("space")));
  // Without a Secret Service the password is kept for this run only, said once. Its box may come
  // up before the certificate's is seen to go: it is the other "Solvanto" box.
  const auto keychain = mSession.WaitForWindow(
      [&](const claX11Window& w) {
        return w.pid == pid && w.IsDialog() && w.name.startsWith(QStringLiteral("Solvanto")) && w.id != certificate->id;
      },
      kWindowMs);
  ASSERT_TRUE(keychain) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  ASSERT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        return std::none_of(all.begin(), all.end(), [&](const claX11Window& w) { return w.id == certificate->id; });
      },
      kWindowMs))
      << "the certificate's box is gone";
  QThread::msleep(300);
  Screenshot(QStringLiteral("publish-3-keychain"));
  ASSERT_TRUE(mSession.Focus(*keychain));
  ASSERT_TRUE(mSession.Key(QStringLiteral("Return")));
  ASSERT_TRUE(Gone(pid, QStringLiteral("Solvanto")));
  ASSERT_TRUE(WaitFor([&] { return Lines(ftpLog, QString()).contains(QStringLiteral("LIST")); }, kWindowMs));
  QThread::msleep(800);
  Screenshot(QStringLiteral("publish-4-folders"));

  // The folder "site", the first row of the list, opened; then Publish.
  ASSERT_TRUE(mSession.Focus(*dialog));
  ASSERT_TRUE(mSession.Click(*dialog, 60, 237));
  QThread::msleep(300);
  ASSERT_TRUE(mSession.Key(QStringLiteral("Return")));
  ASSERT_TRUE(WaitFor([&] { return Lines(ftpLog, QStringLiteral("CWD ")).join(u' ').contains(QStringLiteral("site")); },
                      kWindowMs))
      << ReadAll(ftpLog).toStdString();
  QThread::msleep(800);
  Screenshot(QStringLiteral("publish-5-folder-site"));
  ASSERT_TRUE(mSession.Key(QStringLiteral("Return")));
  QThread::msleep(400);
  Screenshot(QStringLiteral("publish-6-upload"));
  const auto result = Window(pid, QStringLiteral("Website published"), true);
  ASSERT_TRUE(result) << claXvfbSession::Describe(mSession.Windows()).toStdString() << ReadAll(ftpLog).toStdString();
  QThread::msleep(500);
  Screenshot(QStringLiteral("publish-7-result"));

  // The remote tree: both pages, no address placeholder left, no probe; the probe answered PHP.
  QStringList pages;
  for (QDirIterator it(remote + QStringLiteral("/site"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    if (path.endsWith(QLatin1String(".html"))) {
      pages << QFileInfo(path).fileName();
      EXPECT_FALSE(ReadAll(path).contains("<!%PLACEHOLDER#PAGEURL")) << path.toStdString();
    }
  }
  EXPECT_EQ(pages.size(), 2) << pages.join(u',').toStdString();
  EXPECT_TRUE(QFile::exists(remote + QStringLiteral("/site/solvanto_info.txt")));
  EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/site/solvantoServerCheck.php")));
  EXPECT_TRUE(QString::fromUtf8(ReadAll(phpLog)).contains(QStringLiteral("[200]: GET /site/solvantoServerCheck.php")))
      << ReadAll(phpLog).toStdString();
  EXPECT_TRUE(Lines(ftpLog, QString()).contains(QStringLiteral("AUTH TLS")));

  ASSERT_TRUE(WaitFor([&] { return !Notifications().isEmpty(); }, kWindowMs));
  EXPECT_EQ(Notifications(), QStringList{"Website published\tYour website is online now."});

  // Ctrl+E: the quick re-publish goes to the same folder without a question; its notification is
  // all that follows. First after the start page's title was edited in the property panel (that
  // page alone is stored again), then with nothing changed (no page is stored).
  ASSERT_TRUE(mSession.Focus(*result));
  ASSERT_TRUE(mSession.Key(QStringLiteral("Return")));
  ASSERT_TRUE(Gone(pid, QStringLiteral("Website published")));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    QFile::resize(ftpLog, 0);
    ASSERT_TRUE(mSession.Focus(*document));
    if (round == 1) {
      ASSERT_TRUE(mSession.Click(*document, 86, 117));  // the start page in the project list
      QThread::msleep(1500);
      ASSERT_TRUE(mSession.Click(*document, 914, 113));  // its title in the property panel
      QThread::msleep(300);
      ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+a")));
      ASSERT_TRUE(mSession.Type(QStringLiteral("Edited title")));
      ASSERT_TRUE(mSession.Key(QStringLiteral("Return")));
      QThread::msleep(800);
      Screenshot(QStringLiteral("publish-8-edited"));
    }
    ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+e")));
    QThread::msleep(300);
    if (round == 1) Screenshot(QStringLiteral("publish-9-quick"));
    ASSERT_TRUE(WaitFor([&] { return Notifications().size() == round + 1; }, kWindowMs))
        << claXvfbSession::Describe(mSession.Windows()).toStdString();
    EXPECT_EQ(Notifications().last(), QStringLiteral("Website updated\tThe changes to your website are online now."));
    ASSERT_TRUE(Gone(pid, QStringLiteral("Publish Website")));
    QThread::msleep(500);
    for (const claX11Window& w : mSession.Windows())
      EXPECT_FALSE(w.pid == pid && w.IsDialog()) << "no question, no result window: " << w.name.toStdString();
    const QStringList stored = Lines(ftpLog, QStringLiteral("STOR "));
    EXPECT_EQ(stored.count(QStringLiteral("solvanto_info.txt")), 2) << stored.join(u',').toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("solvantoServerCheck.php")));
    QStringList pagesStored;
    for (const QString& name : stored)
      if (name.endsWith(QLatin1String(".html"))) pagesStored << name;
    if (round == 1) {
      ASSERT_EQ(pagesStored.size(), 1) << stored.join(u',').toStdString();
      EXPECT_TRUE(ReadAll(remote + QStringLiteral("/site/") + pagesStored[0]).contains("Edited title"));
    } else {
      EXPECT_TRUE(pagesStored.isEmpty()) << stored.join(u',').toStdString();
    }
  }

  // The password is in none of the run's files and outputs.
  for (const QString& folder : {mSession.Home(), mSession.ConfigHome(), mSession.DataHome()}) {
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
      const QString path = it.next();
      EXPECT_FALSE(ReadAll(path).contains(kPassword.toUtf8())) << path.toStdString();
    }
  }
  EXPECT_FALSE(ReadAll(ftpLog).contains(kPassword.toUtf8()));
  EXPECT_FALSE(claXvfbSession::Output(program).contains(kPassword.toUtf8()));
}

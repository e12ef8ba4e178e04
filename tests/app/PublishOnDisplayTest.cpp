// Publishing from the real program on a display of its own, driven by keys and clicks as a user
// would: File › Publish Website As, the FTP form with TLS, the server's certificate accepted
// always, a folder opened, Publish; the probe answered under php -S, the notification (recorded on
// the session's own bus) and the result window; then the quick re-publish (Ctrl+E), which asks
// nothing, stores no unchanged page and ends with its notification alone.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the run in.
#define SOLVANTO_PUBLISH_TESTS SOLVANTO_TESTS_DIR "/publish"
#include "publish/claPublishTestSupport.h"

#include "claServerFileNames.h"
#include "claSiteFixtures.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claPage.h"
#include "claFtpSocket.h"
#include "claPreferences.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claOnDisplayTest.h"
#include "claTestTools.h"
#include "claXvfbSession.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>

#include <algorithm>
#include <functional>

using claServerFileNames::kManifest;
using claServerFileNames::kServerCheck;
using claServerFileNames::kUpdatingManifest;

namespace {
constexpr int kWindowMs = 30000;
// A build of a few hundred pages and its upload over a throttled link.
constexpr int kSiteMs = 180000;
const QString kPassword = QStringLiteral("pw&Xvfb-secret");

// The middle of a box [x, y, width, height] the program reported, in screen coordinates.
QPoint Middle(const QJsonValue& box) {
  const QJsonArray b = box.toArray();
  return {b[0].toInt() + b[2].toInt() / 2, b[1].toInt() + b[3].toInt() / 2};
}
// The box of the row reading `text` in a list of the focused window, as the focus report places
// it; undefined while no list shows such a row.
QJsonValue ListRow(const QJsonObject& focus, const QString& text) {
  for (const QJsonValue& list : focus["lists"].toArray())
    for (const QJsonValue& row : list["rows"].toArray())
      if (row["text"].toString() == text) return row["box"];
  return QJsonValue(QJsonValue::Undefined);
}
bool Is(const QJsonObject& focus, const char* key, const QString& value) { return focus[key].toString() == value; }
// The value column of the property panel's row captioned `caption`, as the layout report places
// it; undefined while no open section shows it.
QJsonValue PanelRow(const QJsonObject& layout, const QString& caption) {
  for (const QJsonValue& section : layout["sections"].toArray())
    for (const QJsonValue& row : section["rows"].toArray())
      if (row["caption"].toString() == caption) return row["value"];
  return QJsonValue(QJsonValue::Undefined);
}
// The start page's row in the project list, as the layout report places it.
QJsonValue StartPageRow(const QJsonObject& layout) {
  const QJsonArray pages = layout["pages"].toArray();
  return pages.isEmpty() ? QJsonValue(QJsonValue::Undefined) : pages[0]["row"];
}

class PublishOnDisplay : public claOnDisplayTest {
 protected:
  QStringList Tools() const override {
    return {QStringLiteral("php"), QStringLiteral("openssl"), QStringLiteral("dbus-daemon")};
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(claOnDisplayTest::SetUp());
    QString error;
    ASSERT_TRUE(mSession.StartSessionBus(&error)) << error.toStdString();
    mNotifications = mSession.FilePath(QStringLiteral("notifications.log"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    QProcess* recorder = mSession.Launch(python, {QStringLiteral(SOLVANTO_TESTS_DIR "/helpers/notification_recorder.py"),
                                                  mNotifications});
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(mNotifications + QStringLiteral(".ready")); }, 30000))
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
    // Only for the picture: the last paint may still be on its way, so the screen is taken once it
    // stays the same (or as it is when it keeps changing).
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    mSession.WaitForStillScreen({}, kWindowShown.ms, file);
    EXPECT_TRUE(QFile::exists(file)) << "no screenshot " << file.toStdString();
  }
  // Keys or text for `window` once it holds the focus; a failure says why it could not be sent.
  ::testing::AssertionResult Send(const claX11Window& window, const QString& keys) {
    return mSession.Key(window, keys) ? ::testing::AssertionSuccess()
                                      : ::testing::AssertionFailure() << mSession.InputFailure().toStdString();
  }
  ::testing::AssertionResult Type(const claX11Window& window, const QString& text) {
    return mSession.Type(window, text) ? ::testing::AssertionSuccess()
                                       : ::testing::AssertionFailure() << mSession.InputFailure().toStdString();
  }
  // File › Publish Website As from `document`: in its FTP tab the server on `ftpPort`, the user and
  // the password typed, the keyboard left in the password field. `dialog`: the publish window.
  ::testing::AssertionResult TypeFtpLogin(const claX11Window& document, const QString& ftpPort,
                                          std::optional<claX11Window>& dialog) {
    if (::testing::AssertionResult sent = Send(document, QStringLiteral("ctrl+shift+e")); !sent) return sent;
    dialog = Window(QStringLiteral("Publish Website"), true);
    if (!dialog) return ::testing::AssertionFailure() << "no publish window";
    const QJsonObject hosting = claXvfbSession::LastReport(mProgram, "solvanto-focus");
    if (::testing::AssertionResult sent = Send(*dialog, QStringLiteral("ctrl+Tab")); !sent) return sent;
    // The FTP tab hands the keyboard to its server field.
    if (!mSession.WaitForFocusIn(mProgram, *dialog, [&](const QJsonObject& f) { return f != hosting; }))
      return ::testing::AssertionFailure() << mSession.InputFailure().toStdString();
    const QString fields[] = {QStringLiteral("127.0.0.1:") + ftpPort, QStringLiteral("site"), kPassword};
    for (const QString& field : fields) {
      if (&field != fields)
        if (::testing::AssertionResult sent = Send(*dialog, QStringLiteral("Tab")); !sent) return sent;
      if (::testing::AssertionResult typed = Type(*dialog, field); !typed) return typed;
    }
    return ::testing::AssertionSuccess();
  }
  // The program's window `title` once it is mapped, holds the input focus and the program says
  // that the keyboard is in one of its widgets (`widget` accepts it, when given).
  std::optional<claX11Window> Window(const QString& title, bool dialog,
                                     const std::function<bool(const QJsonObject&)>& widget = {}, int ms = kWindowMs) {
    const qint64 pid = mProgram->processId();
    const auto window = mSession.WaitForFocused(
        [&](const claX11Window& w) { return w.pid == pid && w.IsDialog() == dialog && w.name.startsWith(title); }, ms);
    if (!window || !mSession.WaitForFocusIn(mProgram, *window, widget, ms)) {
      ADD_FAILURE() << "waited for the window " << title.toStdString() << ": " << mSession.InputFailure().toStdString()
                    << "\n" << claXvfbSession::Describe(mSession.Windows()).toStdString();
      return std::nullopt;
    }
    return window;
  }
  // Until the window itself is gone: a message that follows it at once may bear the same title.
  bool Gone(const claX11Window& window) {
    return mSession.WaitForWindows(
        [&](const std::vector<claX11Window>& all) {
          return std::none_of(all.begin(), all.end(), [&](const claX11Window& w) { return w.id == window.id; });
        },
        kWindowMs);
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
  // Opens the start page's title in the property panel for the keys: the page chosen in the
  // project list, then its Title row clicked once the panel shows it, until the row takes the
  // keyboard. A page just chosen lays its rows out again while the panel fills (on a loaded
  // machine that can come after the report the click went by), and a click then lands where the
  // row was: the row is clicked again where the newest report places it.
  bool OpenStartPageTitle(const claX11Window& document) {
    QString why;
    if (!claXvfbSession::WaitForReport(
            mProgram, "solvanto-layout", [](const QJsonObject& layout) { return layout.contains("sections"); }, kWindowMs, &why)) {
      ADD_FAILURE() << "the window reported no property panel: " << why.toStdString();
      return false;
    }
    if (!ClickReported(document, "solvanto-layout", StartPageRow, QStringLiteral("start page row"))) return false;
    if (!claXvfbSession::WaitForReport(
            mProgram, "solvanto-layout", [](const QJsonObject& layout) { return !PanelRow(layout, QStringLiteral("Title")).isUndefined(); },
            kWindowMs, &why)) {
      ADD_FAILURE() << "the property panel does not show the page: " << why.toStdString();
      return false;
    }
    constexpr int kClicks = 3;
    for (int click = 1; click <= kClicks; ++click) {
      if (!ClickReported(document, "solvanto-layout", [](const QJsonObject& layout) { return PanelRow(layout, QStringLiteral("Title")); },
                         QStringLiteral("title row of the property panel")))
        return false;
      if (mSession.WaitForFocusIn(mProgram, document, [](const QJsonObject& f) { return Is(f, "name", "txtProperties"); }))
        return true;
    }
    ADD_FAILURE() << "the title row took no keys after " << kClicks << " clicks: " << mSession.InputFailure().toStdString();
    return false;
  }
  // Clicks the middle of a box the program reported, once it has reported one.
  bool ClickReported(const claX11Window& window, const QByteArray& kind,
                     const std::function<QJsonValue(const QJsonObject&)>& box, const QString& what) {
    QString why;
    if (!claXvfbSession::WaitForReport(
            mProgram, kind, [&](const QJsonObject& report) { return box(report).isArray(); }, kWindowMs, &why)) {
      ADD_FAILURE() << "the program reported no " << what.toStdString() << ": " << why.toStdString();
      return false;
    }
    const QPoint at = Middle(box(claXvfbSession::LastReport(mProgram, kind)));
    if (mSession.Pointer(window, claXvfbSession::Gesture().MoveTo(at.x(), at.y()).Click())) return true;
    ADD_FAILURE() << "no click on " << what.toStdString() << ": " << mSession.InputFailure().toStdString();
    return false;
  }
  // PHP serving `root` on a loopback port it binds itself, its errors and requests in `log`; the
  // port it says it bound.
  static quint16 StartPhp(claTestProcess& php, const QString& root, const QString& log) {
    php.Start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("exec php -S 127.0.0.1:0 -t '%1' 2>'%2'").arg(root, log)});
    QString why;
    const quint16 port = claWaitForPhpPort(*php.Process(), [&log] { return QString::fromUtf8(ReadAll(log)); }, &why);
    EXPECT_NE(port, 0) << why.toStdString();
    return port;
  }
  // A project of two pages whose address is `address`, saved in the session; its file.
  QString TwoPageProject(const QString& address) {
    const QString file = mSession.FilePath(QStringLiteral("site.svp"));
    auto project = std::make_unique<claProject>();
    for (const auto& [name, title] : {std::pair{"index", "Home"}, std::pair{"second", "Second"}}) {
      claPage* page = claSiteFixtures::AddPage(*project, 0, QString::fromLatin1(name), QString::fromLatin1(title));
      claSiteFixtures::AddArea(*project, *page, 600, 200);
    }
    project->Dyn().SetValue(u"PageUrl", address.toUtf8());
    EXPECT_EQ(claProjectFile::Save(*project, file, false), claProjectFile::SaveResult::Saved);
    return file;
  }
  QString mNotifications;
  QProcess* mProgram = nullptr;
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
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(portFile); }, 30000)) << ftp.Output().toStdString();
  const QString ftpPort = QString::fromLatin1(ReadAll(portFile));
  const QString phpLog = mSession.FilePath(QStringLiteral("php.log"));
  claTestProcess php;
  const quint16 phpPort = StartPhp(php, remote, phpLog);

  // A project of two pages whose address is the PHP server's folder.
  const QString file = TwoPageProject(QStringLiteral("http://127.0.0.1:%1/site/").arg(phpPort));
  mProgram = Start({file});
  QProcess* program = mProgram;
  const qint64 pid = program->processId();
  const auto document = Window(QStringLiteral("site.svp"), false);
  ASSERT_TRUE(document);

  // File › Publish Website As: the FTP tab, server, user, password (saved), TLS on, Connect.
  std::optional<claX11Window> dialog;
  ASSERT_TRUE(TypeFtpLogin(*document, ftpPort, dialog));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Tab")));  // "Remember password", ticked
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Tab")));  // "Use TLS", ticked here
  ASSERT_TRUE(Send(*dialog, QStringLiteral("space")));
  Screenshot(QStringLiteral("publish-1-form"));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Return")));

  // The self-signed certificate: the second button accepts it always.
  const auto certificate = Window(QStringLiteral("Solvanto"), true);
  ASSERT_TRUE(certificate);
  Screenshot(QStringLiteral("publish-2-certificate"));
  ASSERT_TRUE(Send(*certificate, QStringLiteral("Tab")));
  ASSERT_TRUE(Send(*certificate, QStringLiteral("space")));
  // Without a Secret Service the password is kept for this run only, said once.
  ASSERT_TRUE(Gone(*certificate)) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  const auto keychain = Window(QStringLiteral("Solvanto"), true);
  ASSERT_TRUE(keychain);
  Screenshot(QStringLiteral("publish-3-keychain"));
  ASSERT_TRUE(Send(*keychain, QStringLiteral("Return")));
  ASSERT_TRUE(Gone(*keychain)) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  // The folder is listed by MLSD where the server has it (its facts tell the folders), else by LIST.
  ASSERT_TRUE(WaitFor([&] {
    const QStringList lines = Lines(ftpLog, QString());
    return lines.contains(QStringLiteral("MLSD")) || lines.contains(QStringLiteral("LIST"));
  }, kWindowMs)) << "the FTP server got no listing command: " << ReadAll(ftpLog).toStdString();

  // The folder "site", the first row of the list, chosen; clicked again until the list, filled
  // once the listing came, says so. Then opened, and once the folder's own listing has turned the
  // default button into Publish, published.
  QString chose;
  for (QDeadlineTimer deadline(claScaled(kWindowMs)); chose.isEmpty();) {
    ASSERT_TRUE(ClickReported(*dialog, "solvanto-focus", [](const QJsonObject& f) { return ListRow(f, QStringLiteral("site")); },
                              QStringLiteral("folder row \"site\"")));
    if (mSession.WaitForFocusIn(program, *dialog,
                                [](const QJsonObject& f) { return Is(f, "current", "site") && Is(f, "default", "Open"); },
                                2000))
      chose = QStringLiteral("site");
    ASSERT_FALSE(deadline.hasExpired()) << "the folder list showed no row \"site\" to open: "
                                        << mSession.InputFailure().toStdString();
  }
  Screenshot(QStringLiteral("publish-4-folders"));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Return")));
  ASSERT_TRUE(WaitFor([&] { return Lines(ftpLog, QStringLiteral("CWD ")).join(u' ').contains(QStringLiteral("site")); },
                      kWindowMs))
      << ReadAll(ftpLog).toStdString();
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *dialog, [](const QJsonObject& f) {
    return Is(f, "default", "Publish") && f["defaultEnabled"].toBool();
  }, kWindowMs)) << mSession.InputFailure().toStdString();
  Screenshot(QStringLiteral("publish-5-folder-site"));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Return")));
  Screenshot(QStringLiteral("publish-6-upload"));
  const auto result = Window(QStringLiteral("Website published"), true);
  ASSERT_TRUE(result) << ReadAll(ftpLog).toStdString();
  Screenshot(QStringLiteral("publish-7-result"));

  // The remote tree: both pages, no address placeholder left, no probe; the probe answered PHP.
  // The index files that keep the support and media folders from being listed are no pages.
  QStringList pages;
  for (QDirIterator it(remote + QStringLiteral("/site"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    const QString below = QDir(remote + QStringLiteral("/site")).relativeFilePath(path);
    if (path.endsWith(QLatin1String(".html")) && !below.startsWith(u"support/") && !below.startsWith(u"media/")) {
      pages << QFileInfo(path).fileName();
      EXPECT_FALSE(ReadAll(path).contains("<!%PLACEHOLDER#PAGEURL")) << path.toStdString();
    }
  }
  EXPECT_EQ(pages.size(), 2) << pages.join(u',').toStdString();
  EXPECT_TRUE(QFile::exists(remote + QStringLiteral("/site/") + kManifest));
  EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/site/") + kServerCheck));
  EXPECT_TRUE(QString::fromUtf8(ReadAll(phpLog)).contains(QStringLiteral("[200]: GET /site/solvantoServerCheck.php")))
      << ReadAll(phpLog).toStdString();
  EXPECT_TRUE(Lines(ftpLog, QString()).contains(QStringLiteral("AUTH TLS")));

  ASSERT_TRUE(WaitFor([&] { return !Notifications().isEmpty(); }, kWindowMs)) << "no notification of the upload came";
  EXPECT_EQ(Notifications(), QStringList{"Website published\tYour website is online now."});

  // Ctrl+E: the quick re-publish goes to the same folder without a question; its notification is
  // all that follows. First after the start page's title was edited in the property panel (that
  // page alone is stored again: the stylesheet kept its bytes, so every other page its stamp), then
  // with nothing changed (no page is stored).
  ASSERT_TRUE(Send(*result, QStringLiteral("Return")));
  ASSERT_TRUE(Gone(*result)) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    QFile::resize(ftpLog, 0);
    if (round == 1) {
      // The start page in the project list, then its title in the property panel, once the
      // panel shows the page's rows.
      ASSERT_TRUE(OpenStartPageTitle(*document));
      ASSERT_TRUE(Send(*document, QStringLiteral("ctrl+a")));
      ASSERT_TRUE(Type(*document, QStringLiteral("Edited title")));
      ASSERT_TRUE(Send(*document, QStringLiteral("Return")));
      Screenshot(QStringLiteral("publish-8-edited"));
    }
    ASSERT_TRUE(Send(*document, QStringLiteral("ctrl+e")));
    if (round == 1) Screenshot(QStringLiteral("publish-9-quick"));
    ASSERT_TRUE(WaitFor([&] { return Notifications().size() == round + 1; }, kWindowMs))
        << claXvfbSession::Describe(mSession.Windows()).toStdString();
    EXPECT_EQ(Notifications().last(), QStringLiteral("Website updated\tThe changes to your website are online now."));
    ASSERT_TRUE(Gone(pid, QStringLiteral("Publish Website")))
        << "the publish window stayed: " << claXvfbSession::Describe(mSession.Windows()).toStdString();
    // No question and no result window: a window the program shows takes the keyboard.
    EXPECT_TRUE(mSession.WaitForNoOtherFocus(program, *document, kWindowMs)) << mSession.InputFailure().toStdString();
    for (const claX11Window& w : mSession.Windows())
      EXPECT_FALSE(w.pid == pid && w.IsDialog()) << "no question, no result window: " << w.name.toStdString();
    // The manifests are written aside and renamed over the live one.
    const QStringList stored = Lines(ftpLog, QStringLiteral("STOR "));
    EXPECT_EQ(stored.count(QString(claServerFileNames::kManifestAside)), 2) << stored.join(u',').toStdString();
    EXPECT_EQ(Lines(ftpLog, QStringLiteral("RNTO ")).count(QString(kManifest)), 2) << stored.join(u',').toStdString();
    // The site-wide files hold the same bytes after a page's edit: they are not sent again.
    for (const QString& unchanged : {QStringLiteral("robots.txt"), QStringLiteral("global_style.css")})
      EXPECT_FALSE(std::any_of(stored.begin(), stored.end(), [&](const QString& n) { return n.endsWith(unchanged); }))
          << stored.join(u',').toStdString();
    EXPECT_TRUE(stored.contains(QString(kServerCheck)));
    QStringList pagesStored;
    for (const QString& name : stored)
      if (name.endsWith(QLatin1String(".html"))) pagesStored << name;
    if (round == 1) {
      ASSERT_EQ(pagesStored.size(), 1) << stored.join(u',').toStdString();
      EXPECT_TRUE(ReadAll(remote + QStringLiteral("/site/") + pagesStored[0]).contains("Edited title"));
      // Every page on the server links the stylesheet by one stamp.
      QSet<QString> stamps;
      for (QDirIterator it(remote + QStringLiteral("/site"), {QStringLiteral("*.html")}, QDir::Files); it.hasNext();)
        if (const QString stamp = QRegularExpression(QStringLiteral("\\?cdate=([0-9]+)")).match(QString::fromUtf8(ReadAll(it.next()))).captured(1);
            !stamp.isEmpty())
          stamps.insert(stamp);
      EXPECT_EQ(stamps.size(), 1) << QStringList(stamps.values()).join(u',').toStdString();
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

// A site of about 300 files, two of them 20 MB, published through the window to vsftpd, which
// forces TLS, wants every data connection to resume the login's TLS session and throttles each
// transfer; then one page changed and the quick re-publish. The remote folder holds the build
// byte for byte, and the second run stores what the page's change changed (the page and the
// files stamped with the site's date), the manifests and the probe, nothing else.
TEST_F(PublishOnDisplay, ALargeSiteReachesThrottledVsftpdWholeAndARepublishSendsOnlyTheChange) {
  const QStringList missing = claXvfbSession::MissingTools({QStringLiteral("/usr/sbin/vsftpd")});
  SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QStringLiteral("vsftpd missing"));
  const QString remote = mSession.FilePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString serverFolder = mSession.FilePath(QStringLiteral("vsftpd"));
  QDir().mkpath(serverFolder);
  // 8 MB a second: each large file takes a few seconds, long enough for a keep-alive or a reply
  // timer to get in the way of an upload in flight.
  claVsftpd ftp(remote, serverFolder, 8 * 1024 * 1024);
  claPhpServer php(remote);

  // The pages, and two large web font files, which the build writes into its media folder.
  constexpr int kPages = 300;
  constexpr qsizetype kLarge = 20 * 1024 * 1024;
  const QString file = mSession.FilePath(QStringLiteral("site.svp"));
  {
    auto project = std::make_unique<claProject>();
    for (int i = 0; i < kPages; ++i) {
      claPage* page = i == 0 ? claSiteFixtures::AddPage(*project, 0, QStringLiteral("index"), QStringLiteral("Home"))
                             : claSiteFixtures::AddPage(*project, 0, QStringLiteral("page%1").arg(i),
                                                        QStringLiteral("Page %1").arg(i));
      claSiteFixtures::AddArea(*project, *page, 600, 200);
    }
    QByteArray regular(kLarge, Qt::Uninitialized), bold(kLarge, Qt::Uninitialized);
    for (qsizetype i = 0; i < kLarge; ++i) {
      regular[i] = char((i * 7 + i / 4093) & 0xff);
      bold[i] = char((i * 13 + i / 8191) & 0xff);
    }
    claMedia& media = project->Media();
    const qint64 regularId = media.InsertMedia(regular, QStringLiteral("meadow-regular.woff2"), QImage(), QString());
    const qint64 boldId = media.InsertMedia(bold, QStringLiteral("meadow-bold.woff2"), QImage(), QString());
    project->Dyn().Assign(u"EmbeddedFonts",
                          QStringLiteral("Meadow Sans\t0\t%1\rMeadow Sans\t1\t%2").arg(regularId).arg(boldId));
    project->Dyn().SetValue(u"PageUrl", (php.Address() + QStringLiteral("/site/")).toUtf8());
    ASSERT_EQ(claProjectFile::Save(*project, file, false), claProjectFile::SaveResult::Saved);
  }
  mProgram = Start({file});
  QProcess* program = mProgram;
  const qint64 pid = program->processId();
  const auto document = Window(QStringLiteral("site.svp"), false, {}, kSiteMs);
  ASSERT_TRUE(document);

  // File › Publish Website As, the FTP tab as a user fills it in, TLS on.
  ASSERT_TRUE(Send(*document, QStringLiteral("ctrl+shift+e")));
  const auto dialog = Window(QStringLiteral("Publish Website"), true, {}, kSiteMs);
  ASSERT_TRUE(dialog);
  const QJsonObject hosting = claXvfbSession::LastReport(program, "solvanto-focus");
  ASSERT_TRUE(Send(*dialog, QStringLiteral("ctrl+Tab")));
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *dialog, [&](const QJsonObject& f) { return f != hosting; }))
      << mSession.InputFailure().toStdString();
  ASSERT_TRUE(Type(*dialog, QStringLiteral("127.0.0.1:%1").arg(ftp.Port)));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Tab")));
  ASSERT_TRUE(Type(*dialog, QStringLiteral("anonymous")));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Tab")));
  ASSERT_TRUE(Type(*dialog, kPassword));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Tab")));  // "Remember password", ticked
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Tab")));  // "Use TLS"
  ASSERT_TRUE(Send(*dialog, QStringLiteral("space")));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Return")));

  // The certificate accepted always, the keychain notice confirmed.
  const auto certificate = Window(QStringLiteral("Solvanto"), true);
  ASSERT_TRUE(certificate);
  ASSERT_TRUE(Send(*certificate, QStringLiteral("Tab")));
  ASSERT_TRUE(Send(*certificate, QStringLiteral("space")));
  ASSERT_TRUE(Gone(*certificate)) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  const auto keychain = Window(QStringLiteral("Solvanto"), true);
  ASSERT_TRUE(keychain);
  ASSERT_TRUE(Send(*keychain, QStringLiteral("Return")));
  ASSERT_TRUE(Gone(*keychain)) << claXvfbSession::Describe(mSession.Windows()).toStdString();

  // The root's only folder, "site", chosen once the listing filled the list, opened, published.
  for (QDeadlineTimer deadline(claScaled(kWindowMs));;) {
    ASSERT_TRUE(ClickReported(*dialog, "solvanto-focus", [](const QJsonObject& f) { return ListRow(f, QStringLiteral("site")); },
                              QStringLiteral("folder row \"site\"")));
    if (mSession.WaitForFocusIn(program, *dialog,
                                [](const QJsonObject& f) { return Is(f, "current", "site") && Is(f, "default", "Open"); },
                                2000))
      break;
    ASSERT_FALSE(deadline.hasExpired()) << "the folder list showed no row \"site\" to open: "
                                        << mSession.InputFailure().toStdString() << "\n" << ftp.Protocol().right(3000).toStdString();
  }
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Return")));
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *dialog, [](const QJsonObject& f) {
    return Is(f, "default", "Publish") && f["defaultEnabled"].toBool();
  }, kWindowMs)) << mSession.InputFailure().toStdString() << "\n" << ftp.Protocol().right(3000).toStdString();
  // The build, complete before the window opened, stays until the window closes; what the
  // server holds at the end is compared with it.
  QStringList builds;
  // The program's TMPDIR is the folder "tmp" beside the session's home.
  const QString programTemp = QFileInfo(mSession.Home()).dir().filePath(QStringLiteral("tmp"));
  for (QDirIterator it(programTemp, {QStringLiteral("publish_temp_*")}, QDir::Dirs | QDir::Hidden,
                       QDirIterator::Subdirectories);
       it.hasNext();)
    builds << it.next();
  ASSERT_EQ(builds.size(), 1) << builds.join(u',').toStdString();
  QMap<QString, QByteArray> build = Tree(builds[0]);
  build.remove(QString(kUpdatingManifest));
  const qsizetype files = std::count_if(build.keyBegin(), build.keyEnd(), [](const QString& k) { return !k.endsWith(u'/'); });
  EXPECT_GE(files, 300);
  EXPECT_EQ(build.value(QStringLiteral("media/meadow-regular.woff2")).size(), kLarge);
  EXPECT_EQ(build.value(QStringLiteral("media/meadow-bold.woff2")).size(), kLarge);
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Return")));
  const auto result = Window(QStringLiteral("Website published"), true, {}, kSiteMs);
  ASSERT_TRUE(result) << ftp.Protocol().right(5000).toStdString();

  // The remote folder is that build, its updating twin of the manifest apart; the probe is gone.
  const QMap<QString, QByteArray> published = Tree(remote + QStringLiteral("/site"));
  EXPECT_EQ(published.keys(), build.keys());
  for (auto it = build.cbegin(); it != build.cend(); ++it)
    EXPECT_TRUE(published.value(it.key()) == it.value()) << it.key().toStdString() << " differs on the server";
  const QString log = ftp.Protocol();
  // The run's connection, one for each further transfer at once (the first ones, and as many more
  // as the ramp found worth their logins, up to FTP's default) and perhaps one for the manifest's
  // additions.
  const qsizetype logins = log.count(QStringLiteral("OK LOGIN"));
  EXPECT_GE(logins, 1 + claFtpSocket::kFirstFtpConnections) << logins;
  EXPECT_LE(logins, 2 + claPreferences::kFtpTransfersDefault) << logins;
  EXPECT_FALSE(log.contains(QStringLiteral("reuse"))) << "a data connection was refused for a fresh TLS session";
  EXPECT_FALSE(log.contains(kPassword));
  ASSERT_TRUE(WaitFor([&] { return !Notifications().isEmpty(); }, kWindowMs)) << "no notification of the upload came";
  EXPECT_EQ(Notifications(), QStringList{"Website published\tYour website is online now."});

  // The start page's title edited in the property panel, then Ctrl+E.
  ASSERT_TRUE(Send(*result, QStringLiteral("Return")));
  ASSERT_TRUE(Gone(*result)) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  const qsizetype before = ftp.Stored().size();
  ASSERT_TRUE(OpenStartPageTitle(*document));
  ASSERT_TRUE(Send(*document, QStringLiteral("ctrl+a")));
  ASSERT_TRUE(Type(*document, QStringLiteral("Edited title")));
  ASSERT_TRUE(Send(*document, QStringLiteral("Return")));
  ASSERT_TRUE(Send(*document, QStringLiteral("ctrl+e")));
  ASSERT_TRUE(WaitFor([&] { return Notifications().size() == 2; }, kSiteMs))
      << claXvfbSession::Describe(mSession.Windows()).toStdString() << "\n" << ftp.Protocol().right(3000).toStdString();
  EXPECT_EQ(Notifications().last(), QStringLiteral("Website updated\tThe changes to your website are online now."));
  ASSERT_TRUE(Gone(pid, QStringLiteral("Publish Website")))
      << "the publish window stayed: " << claXvfbSession::Describe(mSession.Windows()).toStdString();

  // The second run stored the files whose entries the new manifest changed (the start page; the
  // site-wide files, the stylesheet and robots.txt, hold the same bytes and keep their dates, and
  // so does every other page, which links the stylesheet by the same stamp), the manifest (its
  // updating twin, the confirmations appended to it, then itself) and the probe; no other page and
  // neither large file went again, and the rest of the remote folder is the first build.
  const QMap<QString, QByteArray> updated = Tree(remote + QStringLiteral("/site"));
  const auto entries = [](const QByteArray& manifest) {
    QMap<QString, QString> files;
    for (const QString& line : QString::fromUtf8(manifest).split(u'\r'))
      if (line.startsWith(QLatin1String("File\t"))) files.insert(line.section(u'\t', 1, 1), line.section(u'\t', 2));
    return files;
  };
  const QMap<QString, QString> firstEntries = entries(build.value(QString(kManifest)));
  const QMap<QString, QString> secondEntries = entries(updated.value(QString(kManifest)));
  EXPECT_EQ(secondEntries.keys(), firstEntries.keys());
  QStringList changed;
  for (auto it = secondEntries.cbegin(); it != secondEntries.cend(); ++it)
    if (it.key() != kManifest && firstEntries.value(it.key()) != it.value()) changed << it.key();
  QStringList again;
  for (const QString& path : ftp.Stored().mid(before)) again << QDir(remote + QStringLiteral("/site")).relativeFilePath(path);
  QStringList sent;
  for (const QString& path : again)
    if (path != kManifest && path != claServerFileNames::kManifestAside && path != kServerCheck) sent << path;
  // The twin and the final manifest written aside, and the confirmations appended to the live one.
  EXPECT_EQ(again.count(QString(claServerFileNames::kManifestAside)), 2) << again.join(u',').toStdString();
  // A confirmation for the files stored since the last one: one a file at most.
  EXPECT_GE(again.count(QString(kManifest)), 1) << again.join(u',').toStdString();
  EXPECT_LE(again.count(QString(kManifest)), sent.size()) << again.join(u',').toStdString();
  EXPECT_EQ(again.count(QString(kServerCheck)), 1) << again.join(u',').toStdString();
  sent.sort();
  changed.sort();
  EXPECT_EQ(sent.join(u','), changed.join(u',')) << again.join(u',').toStdString();
  QStringList pagesSent;
  for (const QString& path : sent) {
    if (path.endsWith(QLatin1String(".html"))) pagesSent << path;
    EXPECT_FALSE(path.startsWith(QLatin1String("media/"))) << path.toStdString();
  }
  ASSERT_EQ(pagesSent, QStringList{QStringLiteral("index.html")}) << sent.join(u',').toStdString();
  EXPECT_FALSE(sent.contains(QStringLiteral("robots.txt"))) << sent.join(u',').toStdString();
  EXPECT_FALSE(sent.contains(QStringLiteral("support/global_style.css"))) << sent.join(u',').toStdString();
  EXPECT_TRUE(updated.value(QStringLiteral("index.html")).contains("Edited title"));
  EXPECT_EQ(updated.keys(), build.keys());
  QSet<QString> stamps;
  for (auto it = build.cbegin(); it != build.cend(); ++it) {
    if (it.key() == kManifest) continue;
    // What was not sent is the first build's; what was sent holds other bytes.
    if (!sent.contains(it.key()))
      EXPECT_TRUE(updated.value(it.key()) == it.value()) << it.key().toStdString() << " changed on the server";
    else
      EXPECT_FALSE(updated.value(it.key()) == it.value()) << it.key().toStdString() << " was sent unchanged";
    if (it.key().endsWith(QLatin1String(".html")))
      if (const QString stamp = QRegularExpression(QStringLiteral("\\?cdate=([0-9]+)")).match(QString::fromUtf8(updated.value(it.key()))).captured(1);
          !stamp.isEmpty())
        stamps.insert(stamp);
  }
  EXPECT_EQ(stamps.size(), 1) << QStringList(stamps.values()).join(u',').toStdString();
}

// SFTP as a new user meets it: the server typed with "sftp://", a login with the user's key, the
// home folder listed and named as the server names it, a web root outside the home typed into the
// folder field and published into. Opened again, the window offers the server in its list; chosen
// from there it logs in over SFTP again (its tab says so, with no TLS box), straight into the web
// root, where the site is this project's.
TEST_F(PublishOnDisplay, SftpServerFromTheListPublishesIntoATypedFolderOutsideTheHome) {
  const QStringList missing = claXvfbSession::MissingTools({QStringLiteral("/usr/sbin/sshd"), QStringLiteral("unshare")});
  SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QString(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing")));
  const QString home = mSession.FilePath(QStringLiteral("server/home/site"));
  const QString webRoot = mSession.FilePath(QStringLiteral("server/var/www"));
  // The home holds a folder, the web root nothing: the list tells which of them it shows.
  QDir().mkpath(home + QStringLiteral("/notes"));
  QDir().mkpath(webRoot);
  const QString sshFolder = mSession.FilePath(QStringLiteral("sshd"));
  QDir().mkpath(sshFolder);
  claSshd sshd(home, sshFolder);
  ASSERT_NE(sshd.Port, 0);
  // The user's key where ssh keeps it.
  const QString keys = QDir(mSession.Home()).filePath(QStringLiteral(".ssh"));
  QDir().mkpath(keys);
  for (const QString& suffix : {QString(), QStringLiteral(".pub")})
    WriteAll(keys + QStringLiteral("/id_ed25519") + suffix, ReadAll(sshd.UserKey + suffix));
  QFile::setPermissions(keys + QStringLiteral("/id_ed25519"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  claTestProcess php;
  const quint16 phpPort =
      StartPhp(php, mSession.FilePath(QStringLiteral("server/var")), mSession.FilePath(QStringLiteral("php.log")));
  const QString file = TwoPageProject(QStringLiteral("http://127.0.0.1:%1/www/").arg(phpPort));
  mProgram = Start({file});
  QProcess* program = mProgram;
  const auto document = Window(QStringLiteral("site.svp"), false);
  ASSERT_TRUE(document);

  // File › Publish Website As, the FTP tab: "sftp://" chooses SFTP, the key logs in.
  ASSERT_TRUE(Send(*document, QStringLiteral("ctrl+shift+e")));
  const auto dialog = Window(QStringLiteral("Publish Website"), true);
  ASSERT_TRUE(dialog);
  const QJsonObject hosting = claXvfbSession::LastReport(program, "solvanto-focus");
  ASSERT_TRUE(Send(*dialog, QStringLiteral("ctrl+Tab")));
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *dialog, [&](const QJsonObject& f) { return f != hosting; }))
      << mSession.InputFailure().toStdString();
  ASSERT_TRUE(Type(*dialog, QStringLiteral("sftp://127.0.0.1:%1").arg(sshd.Port)));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Tab")));
  ASSERT_TRUE(Type(*dialog, QStringLiteral("site")));
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *dialog, [](const QJsonObject& f) {
    return Is(f, "default", "Connect") && f["defaultEnabled"].toBool();
  })) << "Connect stayed greyed for an SFTP login without a password: " << mSession.InputFailure().toStdString();
  Screenshot(QStringLiteral("sftp-1-form"));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Return")));

  // The host key, seen first: accepted always, so that the second login asks nothing.
  const auto hostKey = Window(QStringLiteral("Solvanto"), true);
  ASSERT_TRUE(hostKey);
  Screenshot(QStringLiteral("sftp-2-host-key"));
  ASSERT_TRUE(Send(*hostKey, QStringLiteral("Tab")));
  ASSERT_TRUE(Send(*hostKey, QStringLiteral("space")));
  ASSERT_TRUE(Gone(*hostKey)) << claXvfbSession::Describe(mSession.Windows()).toStdString();

  // Ctrl+L reaches the folder field once the home's listing came; the web root typed there.
  for (QDeadlineTimer deadline(claScaled(kWindowMs));;) {
    ASSERT_TRUE(Send(*dialog, QStringLiteral("ctrl+l")));
    if (mSession.WaitForFocusIn(program, *dialog, [](const QJsonObject& f) { return Is(f, "name", "txtFolderPath"); },
                                2000))
      break;
    ASSERT_FALSE(deadline.hasExpired()) << "the folder field took no keys: " << mSession.InputFailure().toStdString()
                                        << "\n" << sshd.ReadLog().toStdString();
  }
  Screenshot(QStringLiteral("sftp-3-home"));
  ASSERT_TRUE(Type(*dialog, webRoot));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Return")));
  // To the folder list, whose Return is the window's: Publish, once the web root's empty listing
  // came (the home's shows its folder).
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Tab")));
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *dialog, [](const QJsonObject& f) {
    return Is(f, "widget", "QListWidget") && f["rows"].toInt() == 0 && Is(f, "default", "Publish") &&
           f["defaultEnabled"].toBool();
  }, kWindowMs)) << mSession.InputFailure().toStdString();
  Screenshot(QStringLiteral("sftp-4-web-root"));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Return")));
  const auto result = Window(QStringLiteral("Website published"), true);
  ASSERT_TRUE(result) << sshd.ReadLog().toStdString();
  Screenshot(QStringLiteral("sftp-5-result"));
  EXPECT_TRUE(QFile::exists(webRoot + QStringLiteral("/index.html")));
  EXPECT_TRUE(QFile::exists(webRoot + u'/' + kManifest));
  EXPECT_FALSE(QFile::exists(webRoot + u'/' + kServerCheck));
  const QStringList inHome = QDir(home).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
  EXPECT_EQ(inHome, QStringList{QStringLiteral("notes")}) << "the home got files";
  ASSERT_TRUE(Send(*result, QStringLiteral("Return")));
  ASSERT_TRUE(Gone(*result)) << claXvfbSession::Describe(mSession.Windows()).toStdString();

  // Publish Website As again: the window opens on its FTP tab, the server field empty; Down
  // chooses the server of the list, which brings SFTP, its user and its folder with it.
  ASSERT_TRUE(mSession.WaitForNoOtherFocus(program, *document, kWindowMs)) << mSession.InputFailure().toStdString();
  const qsizetype logins = sshd.ReadLog().count(QStringLiteral("Accepted publickey"));
  ASSERT_TRUE(Send(*document, QStringLiteral("ctrl+shift+e")));
  const auto again = Window(QStringLiteral("Publish Website"), true);
  ASSERT_TRUE(again);
  ASSERT_TRUE(Send(*again, QStringLiteral("Down")));
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *again, [](const QJsonObject& f) {
    return Is(f, "default", "Connect") && f["defaultEnabled"].toBool();
  })) << mSession.InputFailure().toStdString();
  Screenshot(QStringLiteral("sftp-6-chosen"));
  ASSERT_TRUE(Send(*again, QStringLiteral("Return")));
  ASSERT_TRUE(WaitFor([&] { return sshd.ReadLog().count(QStringLiteral("Accepted publickey")) > logins; }, kWindowMs))
      << "no SSH login came: " << sshd.Log.toStdString();
  // The web root holds this project's site: the default button updates it.
  for (QDeadlineTimer deadline(claScaled(kWindowMs));;) {
    ASSERT_TRUE(Send(*again, QStringLiteral("ctrl+l")));
    if (mSession.WaitForFocusIn(program, *again, [](const QJsonObject& f) {
          return Is(f, "name", "txtFolderPath") && Is(f, "default", "Update");
        }, 2000))
      break;
    ASSERT_FALSE(deadline.hasExpired()) << "the web root was not entered: " << mSession.InputFailure().toStdString()
                                        << "\n" << sshd.ReadLog().toStdString();
  }
  Screenshot(QStringLiteral("sftp-7-connected-again"));
  ASSERT_TRUE(Send(*again, QStringLiteral("Escape")));
  ASSERT_TRUE(Gone(*again)) << claXvfbSession::Describe(mSession.Windows()).toStdString();
}

// A server that allows one connection and has it taken answers the login's greeting with 421: the
// message comes, OK closes it, and the publish window is still there, back at its login form, in
// a program that runs on. (The message once ran inside the connection's own signal, and after OK
// the program was gone.)
TEST_F(PublishOnDisplay, A421AtTheGreetingIsToldAndAfterOkTheWindowIsStillThere) {
  const QString remote = mSession.FilePath(QStringLiteral("remote"));
  QDir().mkpath(remote);
  const QString ftpLog = mSession.FilePath(QStringLiteral("ftp.log"));
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  const QString portFile = mSession.FilePath(QStringLiteral("ftp.port"));
  claTestProcess ftp;
  ftp.Start(python, {QStringLiteral(SOLVANTO_PUBLISH_TESTS "/ftp_server.py"), remote, portFile, QStringLiteral("site"),
                     kPassword, QStringLiteral("--log"), ftpLog, QStringLiteral("--max-cons-per-ip"), QStringLiteral("1")});
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(portFile); }, kServerStart)) << ftp.Output().toStdString();
  const QString ftpPort = QString::fromLatin1(ReadAll(portFile));
  QTcpSocket taken;
  taken.connectToHost(QHostAddress::LocalHost, quint16(ftpPort.toUInt()));
  ASSERT_TRUE(WaitFor([&] { return taken.canReadLine(); }, kServerStart)) << "no greeting";

  const QString file = TwoPageProject(QStringLiteral("http://127.0.0.1:1/site/"));
  mProgram = Start({file});
  QProcess* program = mProgram;
  const auto document = Window(QStringLiteral("site.svp"), false);
  ASSERT_TRUE(document);
  std::optional<claX11Window> dialog;
  ASSERT_TRUE(TypeFtpLogin(*document, ftpPort, dialog));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Return")));

  const auto refused = Window(QStringLiteral("Solvanto"), true);
  ASSERT_TRUE(refused) << ftp.Output().toStdString();
  Screenshot(QStringLiteral("refused-1-message"));
  // The server closes the connection right after its 421: that comes while the message is open.
  ASSERT_TRUE(Send(*refused, QStringLiteral("Return")));
  ASSERT_TRUE(Gone(*refused)) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  // Back in the publish window (no window manager hands it the focus again), whose default
  // button connects again.
  EXPECT_EQ(program->state(), QProcess::Running);
  ASSERT_TRUE(mSession.Focus(*dialog)) << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *dialog, [](const QJsonObject& f) {
    return Is(f, "default", "Connect") && f["defaultEnabled"].toBool();
  }, kWindowMs)) << mSession.InputFailure().toStdString();
  Screenshot(QStringLiteral("refused-2-window"));
  EXPECT_EQ(program->state(), QProcess::Running);
  const auto windows = mSession.Windows();
  EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [&](const claX11Window& w) { return w.id == dialog->id; }));
  ASSERT_TRUE(Send(*dialog, QStringLiteral("Escape")));
  ASSERT_TRUE(Gone(*dialog)) << claXvfbSession::Describe(mSession.Windows()).toStdString();
}

// The publish dialog against a real FTP server (pyftpdlib), widgets on the offscreen platform:
// the login form, the folder browser, the questions and the end of a run.
#define SOLVANTO_PUBLISH_TESTS SOLVANTO_TESTS_DIR "/publish"
#include "publish/claPublishTestSupport.h"

#include "claApplication.h"
#include "Multilingual.h"
#include "canSslStatus.h"
#include "claHost.h"
#include "claPreferences.h"
#include "claSystemServices.h"
#include "claTestUserInterface.h"
#include "winPublish.h"
#include "winPublishUpdate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

claTestUserInterface& TestUserInterface();

namespace {

struct RecordingOutput : claSoundOutput {
  void Play(const claSoundFile& sound) override { played << sound.File; }
  QStringList played;
};

class PublishDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    // The texts the assertions compare are the English table's, never empty.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    ASSERT_FALSE(Multilingual::GetString(QStringLiteral("ButtonConnect")).isEmpty());
    remote = mTemp.path() + QStringLiteral("/remote");
    QDir().mkpath(remote + QStringLiteral("/existing"));
    log = mTemp.path() + QStringLiteral("/ftp.log");
    site.folder = mTemp.path() + QStringLiteral("/build");
    // The manifests of this program's version: change detection compares their dates.
    site.version = Host().LongVersion();
    site.Write(QStringLiteral("index.html"), "<html>home</html>");
    site.Write(QStringLiteral("page2.html"), "<html>two</html>");
    site.Write(QStringLiteral("media/pic.png"), QByteArray(3000, 'p'));
    site.Finish();
    prefs.SoundEffects = true;
    App().Preferences().SoundEffects = true;
    mOutput = std::make_shared<RecordingOutput>();
    App().SetSoundOutput(mOutput);
  }
  void TearDown() override { App().SetSoundOutput(nullptr); }

  void StartServer(bool tls) {
    if (tls) pem = MakeCertificate(mTemp.path());
    server = std::make_unique<claPyFtpd>(remote, log, pem);
  }

  std::unique_ptr<winPublish> Dialog() {
    auto w = std::make_unique<winPublish>(prefs, nullptr);
    w->SetPublishFolder(site.folder, nullptr, site.folder);
    EXPECT_TRUE(w->Ready());
    w->SolvantoInfoFile = &site.manifest;
    w->Server().SolvantoInfoFile = &site.manifest;
    w->Server().ServerCheckGiveUpMs = 300;
    w->show();
    return w;
  }

  void FillFtp(winPublish& w, bool tls, const QString& password = claPyFtpd::Password()) {
    w.tabLogin()->setCurrentIndex(1);
    w.comServerFtp()->setEditText(QStringLiteral(" ftp://127.0.0.1:%1 ").arg(server->Port));
    w.txtUserFtp()->setText(claPyFtpd::User());
    w.txtPasswordFtp()->setText(password);
    w.cheSSL()->setChecked(tls);
  }

  QStringList Rows(winPublish& w) {
    QStringList rows;
    for (int i = 0; i < w.lstFolder()->count(); ++i) rows << w.lstFolder()->item(i)->text();
    return rows;
  }

  QStringList Stored() const {
    QStringList stored;
    for (const QString& line : QString::fromUtf8(ReadAll(log)).split(u'\n'))
      if (line.startsWith(QStringLiteral("STOR "))) stored.append(line.mid(5));
    return stored;
  }

  // A quick re-publish window for the remembered target, started as the job starts it.
  std::unique_ptr<winPublishUpdate> Quick(const QString& path, const QString& password = claPyFtpd::Password()) {
    auto w = std::make_unique<winPublishUpdate>(prefs);
    w->LoginServer = QStringLiteral("127.0.0.1:%1").arg(server->Port);
    w->LoginUser = claPyFtpd::User();
    w->LoginPassword = password;
    w->LoginPath = path;
    w->SetPublishFolder(site.folder, nullptr, site.folder);
    EXPECT_TRUE(w->Ready());
    w->SolvantoInfoFile = &site.manifest;
    w->Server().ServerCheckGiveUpMs = 300;
    w->timStart.setInterval(10);
    w->timPublish.setInterval(10);
    w->show();
    w->Start();
    return w;
  }

  QTemporaryDir mTemp;
  claTestSite site;
  claPreferences prefs;
  QString remote, log, pem;
  std::unique_ptr<claPyFtpd> server;
  std::shared_ptr<RecordingOutput> mOutput;
};

}  // namespace

TEST_F(PublishDialog, LoginFormEnablesConnectOnlyWhenComplete) {
  StartServer(false);
  auto w = Dialog();
  w->tabLogin()->setCurrentIndex(1);
  EXPECT_EQ(w->PublishProtocol, 1);
  EXPECT_FALSE(w->pusOK()->isEnabled());
  w->comServerFtp()->setEditText(QStringLiteral("host"));
  w->txtUserFtp()->setText(QStringLiteral("u"));
  EXPECT_FALSE(w->pusOK()->isEnabled());
  w->txtPasswordFtp()->setText(QStringLiteral("p"));
  EXPECT_TRUE(w->pusOK()->isEnabled());
  EXPECT_EQ(w->pusOK()->text(), Multilingual::GetString(QStringLiteral("ButtonConnect")));
  // The hosting tab counts its own fields only.
  w->tabLogin()->setCurrentIndex(0);
  EXPECT_EQ(w->PublishProtocol, 0);
  EXPECT_FALSE(w->pusOK()->isEnabled());
}

TEST_F(PublishDialog, UnusableServerTextIsToldAndNothingConnects) {
  StartServer(false);
  auto w = Dialog();
  FillFtp(*w, false);
  w->comServerFtp()->setEditText(QStringLiteral("sftp://host"));
  const qsizetype before = TestUserInterface().Messages().size();
  w->pusOK_Action();
  ASSERT_GT(TestUserInterface().Messages().size(), before);
  EXPECT_TRUE(TestUserInterface().Messages().last().contains(QStringLiteral("sftp://host")));
  EXPECT_FALSE(w->lstFolder()->isEnabled());
  EXPECT_FALSE(w->Server().IsConnected());
}

TEST_F(PublishDialog, WrongPasswordResetsToTheLoginForm) {
  StartServer(false);
  auto w = Dialog();
  FillFtp(*w, false, QStringLiteral("wrong"));
  w->pusOK_Action();
  const qsizetype before = TestUserInterface().Messages().size();
  ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > before; }, 20000));
  EXPECT_TRUE(TestUserInterface().Messages().last().contains(
      Multilingual::GetString(QStringLiteral("PublishErrorUserPasswordIncorrect"))));
  ASSERT_TRUE(WaitFor([&] { return !w->lstFolder()->isEnabled(); }, 5000));
  EXPECT_TRUE(w->tabLogin()->isEnabled());
  EXPECT_EQ(w->pusOK()->text(), Multilingual::GetString(QStringLiteral("ButtonConnect")));
  EXPECT_TRUE(w->pusOK()->isEnabled());
  EXPECT_EQ(w->RunResult(), winPublish::Result::Cancelled);
}

TEST_F(PublishDialog, TlsPublishWithCertificateAcceptedAlways) {
  StartServer(true);
  auto w = Dialog();
  FillFtp(*w, true);
  TestUserInterface().SetChoiceAnswer(claUserInterface::Choice::Alternate);
  TestUserInterface().SetQuestionAnswer(true);
  w->pusOK_Action();
  // The host:port text sets the port; the scheme is dropped from the box.
  EXPECT_EQ(w->comServerFtp()->currentText(), QStringLiteral("127.0.0.1:%1").arg(server->Port));
  ASSERT_TRUE(WaitFor([&] { return w->lstFolder()->count() > 0; }, 20000)) << w->staStatus()->text().toStdString();
  EXPECT_EQ(Rows(*w), QStringList{QStringLiteral("existing")});
  EXPECT_EQ(w->SslStatus(), 3);
  EXPECT_EQ(w->canSsl()->Status(), 3);
  EXPECT_EQ(w->canSsl()->toolTip(), Multilingual::GetString(QStringLiteral("PublishSslStatusProtected")));
  EXPECT_EQ(prefs.FtpTrustedCertificates.size(), 1);
  // The recent list holds the server without its scheme, and no password.
  ASSERT_FALSE(prefs.FtpRecentServer.isEmpty());
  EXPECT_EQ(prefs.FtpRecentServer.first(), QStringLiteral("127.0.0.1:%1").arg(server->Port));
  EXPECT_EQ(prefs.FtpRecentUser.first(), claPyFtpd::User());

  // Open the folder, then publish into it.
  w->lstFolder()->setCurrentRow(0);
  EXPECT_EQ(w->pusOK()->text(), Multilingual::GetString(QStringLiteral("ButtonOpen")));
  w->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return w->WorkingDirectoryPath() == QStringLiteral("/existing/") && w->staPath()->isVisible(); },
                      20000));
  EXPECT_TRUE(w->canBack()->isEnabled());
  EXPECT_EQ(w->pusOK()->text(), Multilingual::GetString(QStringLiteral("ButtonPublish")));
  w->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 60000)) << w->staStatus()->text().toStdString();
  EXPECT_EQ(w->RunResult(), winPublish::Result::Published);
  EXPECT_TRUE(mOutput->played.join(u' ').contains(QStringLiteral("sndComplete"))) << mOutput->played.join(u' ').toStdString();
  EXPECT_TRUE(QFile::exists(remote + QStringLiteral("/existing/page2.html")));
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/media/pic.png")), QByteArray(3000, 'p'));
  ASSERT_EQ(prefs.PublishedServer.size(), 1);
  EXPECT_EQ(prefs.PublishedWorkingDirectoryPath.first(), QStringLiteral("/existing/"));
  EXPECT_FALSE(ReadAll(log).contains(claPyFtpd::Password().toUtf8()));

  // A second dialog trusts the certificate without asking, and the folder holds this website.
  const qsizetype questions = TestUserInterface().Questions().size();
  TestUserInterface().SetChoiceAnswer(claUserInterface::Choice::Cancel);
  auto again = Dialog();
  FillFtp(*again, true);
  again->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return again->lstFolder()->count() > 0; }, 20000)) << again->staStatus()->text().toStdString();
  EXPECT_EQ(TestUserInterface().Questions().size(), questions);
  // No folder selected: the root holds the folder "existing", so publishing there is asked, and
  // a No leaves the dialog browsing.
  TestUserInterface().SetQuestionAnswer(false);
  again->lstFolder()->clearSelection();
  again->pusOK_Action();
  EXPECT_GT(TestUserInterface().Questions().size(), questions);
  EXPECT_TRUE(again->pusOK()->isVisible());
  EXPECT_TRUE(again->lstFolder()->isEnabled());
  again->pusCancel_Action();
  EXPECT_EQ(again->RunResult(), winPublish::Result::Cancelled);
}

TEST_F(PublishDialog, RefusedTlsIsAskedAndCancelStops) {
  StartServer(false);
  auto w = Dialog();
  FillFtp(*w, true);
  TestUserInterface().SetQuestionAnswer(false);
  const qsizetype before = TestUserInterface().Questions().size();
  w->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Questions().size() > before; }, 20000));
  EXPECT_TRUE(TestUserInterface().Questions().last().startsWith(
      Multilingual::GetString(QStringLiteral("PublishErrorSslNotSupported"))));
  ASSERT_TRUE(WaitFor([&] { return !w->lstFolder()->isEnabled(); }, 10000));
  EXPECT_FALSE(ReadAll(log).contains("PASS")) << "no login went out unencrypted";
}

TEST_F(PublishDialog, CloseBoxDuringBrowsingIsNotPublished) {
  StartServer(false);
  auto w = Dialog();
  FillFtp(*w, false);
  w->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return w->lstFolder()->count() > 0; }, 20000));
  w->close();
  EXPECT_EQ(w->RunResult(), winPublish::Result::Cancelled);
  EXPECT_TRUE(Stored().isEmpty());
}

TEST_F(PublishDialog, QuickRepublishStoresOnlyWhatChanged) {
  StartServer(false);
  prefs.FtpSsl = false;
  {
    auto first = Quick(QStringLiteral("/existing/"));
    ASSERT_TRUE(WaitFor([&] { return !first->isVisible(); }, 60000)) << first->staStatus()->text().toStdString();
    ASSERT_EQ(first->RunResult(), winPublishUpdate::Result::Published);
  }
  EXPECT_TRUE(mOutput->played.join(u' ').contains(QStringLiteral("sndComplete")));
  ASSERT_EQ(ReadAll(remote + QStringLiteral("/existing/page2.html")), QByteArray("<html>two</html>"));

  // One page changes (a second later, so that its date differs to the second).
  QThread::msleep(1100);
  site.Write(QStringLiteral("page2.html"), "<html>two, edited</html>");
  site.Finish();
  QFile::resize(log, 0);
  {
    auto again = Quick(QStringLiteral("/existing/"));
    ASSERT_TRUE(WaitFor([&] { return !again->isVisible(); }, 60000)) << again->staStatus()->text().toStdString();
    ASSERT_EQ(again->RunResult(), winPublishUpdate::Result::Published);
  }
  QStringList stored = Stored();
  stored.sort();
  EXPECT_EQ(stored, (QStringList{"page2.html", "solvantoServerCheck.php", "solvanto_info.txt", "solvanto_info.txt"}));
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/page2.html")), QByteArray("<html>two, edited</html>"));
}

TEST_F(PublishDialog, QuickRepublishFailuresEndCancelledWithAReason) {
  StartServer(false);
  prefs.FtpSsl = false;
  struct Case {
    const char* name;
    QString path;
    QString password;
    const char* key;
  } cases[] = {
      {"folder gone", QStringLiteral("/gone/"), claPyFtpd::Password(), "PublishErrorFolderNotFound"},
      {"password changed", QStringLiteral("/existing/"), QStringLiteral("old"), "PublishErrorUserPasswordIncorrect"},
  };
  for (const Case& c : cases) {
    const qsizetype before = TestUserInterface().Messages().size();
    auto w = Quick(c.path, c.password);
    ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 30000)) << c.name;
    EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Cancelled) << c.name;
    // The error box comes up from the event loop.
    ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > before; }, 5000)) << c.name;
    EXPECT_TRUE(TestUserInterface().Messages().last().contains(Multilingual::GetString(QString::fromLatin1(c.key))))
        << c.name << ": " << TestUserInterface().Messages().last().toStdString();
  }
  EXPECT_TRUE(Stored().isEmpty());
}

TEST_F(PublishDialog, QuickRepublishCloseBoxIsNotPublished) {
  StartServer(false);
  prefs.FtpSsl = false;
  auto w = Quick(QStringLiteral("/existing/"));
  w->close();
  EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Cancelled);
  EXPECT_FALSE(w->isVisible());
}

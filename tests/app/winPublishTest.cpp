// The publish dialog against a real FTP server (pyftpdlib), widgets on the offscreen platform:
// the login form, the folder browser, the questions and the end of a run.
#define SOLVANTO_PUBLISH_TESTS SOLVANTO_TESTS_DIR "/publish"
#include "publish/claPublishTestSupport.h"

#include "claApplication.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "winDocument.h"
#include "Multilingual.h"
#include "canSslStatus.h"
#include "claComboBox.h"
#include "claHost.h"
#include "claPreferences.h"
#include "claPublishDialogRules.h"
#include "claServerFileNames.h"
#include "claSystemServices.h"
#include "claTestUserInterface.h"
#include "winPublish.h"
#include "winPublishUpdate.h"
#include "claPublishUpdateRun.h"
#include "winPreferences.h"
#include "claDialogButton.h"
#include "winBuildError.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpSocket>
#include <optional>
#include <QToolButton>
#include <QTest>

using claServerFileNames::kManifest;
using claServerFileNames::kServerCheck;

claTestUserInterface& TestUserInterface();

namespace {

// What the end of a run stopped at a refused file says after the files it names.
QString NextPublishSendsThem() {
  return Multilingual::GetString(QStringLiteral("PublishErrorStoppedAtRefusal"), QStringLiteral("\x01")).section(u'\x01', 1);
}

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
    // Every message and question runs its own event loop, as the real box's exec does.
    TestUserInterface().SetBoxesRunLoop(true);
  }
  void TearDown() override {
    TestUserInterface().SetBoxesRunLoop(false);
    App().SetSoundOutput(nullptr);
  }

  void StartServer(bool tls, const QStringList& faults = {}) {
    if (tls) pem = MakeCertificate(mTemp.path());
    server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, faults);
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

  // Logs in over plain FTP and enters the folder "existing", where the test site is published.
  void BrowseToExisting(winPublish& w) {
    FillFtp(w, false);
    w.pusOK_Action();
    ASSERT_TRUE(WaitFor([&] { return w.lstFolder()->count() > 0; }, 20000)) << w.staStatus()->text().toStdString();
    w.lstFolder()->setCurrentRow(int(Rows(w).indexOf(QStringLiteral("existing"))));
    w.pusOK_Action();
    ASSERT_TRUE(WaitFor([&] { return w.WorkingDirectoryPath() == QStringLiteral("/existing/") && w.staPath()->isVisible(); },
                        20000));
  }

  // A whole publish of the test site into "existing" through a dialog of its own.
  void PublishToExisting() {
    auto first = Dialog();
    ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*first));
    first->pusOK_Action();
    ASSERT_TRUE(WaitFor([&] { return !first->isVisible(); }, 60000)) << first->staStatus()->text().toStdString();
    ASSERT_EQ(first->RunResult(), winPublish::Result::Published);
  }

  // "Check the server" of the tools menu, with this project's website row chosen (the entry is
  // offered on it); null, after a failed expectation, when it is not there or not enabled.
  QAction* CheckServerAction(winPublish& w) {
    w.lstFolder()->setCurrentRow(-1);
    // Right after connecting, nothing chosen, the entry acts on the folder shown already.
    {
      QMenu* tools = w.canTools()->menu();
      Q_EMIT tools->aboutToShow();
      for (QAction* a : tools->actions())
        if (a->text() == Multilingual::GetString(QStringLiteral("PublishCheckServer")))
          EXPECT_TRUE(a->isEnabled()) << "the tools wait for a row to be chosen";
    }
    for (int i = 0; i < w.lstFolder()->count(); ++i)
      if (w.lstFolder()->item(i)->data(Qt::UserRole + 1).toString() == QStringLiteral("Website")) w.lstFolder()->setCurrentRow(i);
    EXPECT_GE(w.lstFolder()->currentRow(), 0) << Rows(w).join(u' ').toStdString();
    QMenu* tools = w.canTools()->menu();
    Q_EMIT tools->aboutToShow();
    for (QAction* a : tools->actions())
      if (a->text() == Multilingual::GetString(QStringLiteral("PublishCheckServer"))) {
        EXPECT_TRUE(a->isEnabled());
        return a->isEnabled() ? a : nullptr;
      }
    ADD_FAILURE() << "no Check the server entry";
    return nullptr;
  }

  QStringList Rows(winPublish& w) {
    QStringList rows;
    for (int i = 0; i < w.lstFolder()->count(); ++i) rows << w.lstFolder()->item(i)->text();
    return rows;
  }

  QStringList Stored() const { return StoredInServerLog(log); }
  QStringList ServerLog() const { return QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts); }

  // The server of the refused-file questions, on an empty folder "existing" and an empty log: it
  // refuses "existing/page2.html", ends a session quiet for a second, and logs each session's
  // start and end.
  void StartRefusingIdleServer() {
    QDir(remote + QStringLiteral("/existing")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(remote + QStringLiteral("/existing")));
    server.reset();
    server = std::make_unique<claPyFtpd>(
        remote, log, QString(), nullptr,
        QStringList{QStringLiteral("--refuse-stor"), QStringLiteral("existing/page2.html"), QStringLiteral("--idle-close"),
                    QStringLiteral("1"), QStringLiteral("--log-sessions")});
    QFile::resize(log, 0);
  }

  // While a refused file is asked about: the server's idle limit has ended `sessions` sessions
  // and no session it took is open, and the window's `protocol` tells as many ends (the run's own
  // connection's and each lane's).
  // How many sessions the scripted server has taken so far.
  qsizetype SessionsOpened() const { return ServerLog().filter(QRegularExpression(QStringLiteral("^OPENED "))).size(); }

  bool IdleSessionsEndedAndTold(int sessions, const QString& protocol) const {
    QSet<QString> open;
    int ended = 0;
    for (const QString& line : ServerLog()) {
      if (line.startsWith(QStringLiteral("OPENED "))) open.insert(line.mid(7));
      else if (line.startsWith(QStringLiteral("CLOSED "))) open.remove(line.mid(7));
      else if (line.startsWith(QStringLiteral("IDLE CLOSE "))) ++ended;
    }
    if (ended < sessions || !open.isEmpty()) return false;
    static const QRegularExpression laneEnd(QStringLiteral("^\\[\\d+\\] .*: the connection is made again$"),
                                            QRegularExpression::MultilineOption);
    const qsizetype told =
        protocol.count(QStringLiteral("FTP: the server closed the idle connection")) + protocol.count(laneEnd);
    return told >= sessions;
  }

  // A quick re-publish window for the remembered target, started as the job starts it.
  std::unique_ptr<winPublishUpdate> Quick(const QString& path, const QString& password = claPyFtpd::Password()) {
    auto w = std::make_unique<winPublishUpdate>(prefs);
    w->LoginServer = QStringLiteral("127.0.0.1:%1").arg(server->Port);
    w->LoginUser = claPyFtpd::User();
    w->LoginPassword = password;
    w->LoginPath = path;
    return StartQuick(std::move(w));
  }
  // Starts a quick window whose login is filled in on this test's site, with short timers.
  std::unique_ptr<winPublishUpdate> StartQuick(std::unique_ptr<winPublishUpdate> w) {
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

  // A site whose scripts' data folder `saved` the build gives 777, on a server that keeps its own
  // mode for that folder (its SITE CHMOD refused).
  void ServeRefusingTheModeOf(const QString& saved) {
    site.Write(saved + QStringLiteral("/entries.txt"), "");
    site.Finish();
    site.manifest.GetFileInfo(saved + u'/')->Permissions = 0777;
    site.WriteManifests();
    server = std::make_unique<claPyFtpd>(remote, log, QString(), nullptr,
                                         QStringList{QStringLiteral("--refuse-chmod"), QStringLiteral("existing/") + saved});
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
  w->comServerFtp()->setEditText(QStringLiteral("http://host"));
  const qsizetype before = TestUserInterface().Messages().size();
  w->pusOK_Action();
  ASSERT_GT(TestUserInterface().Messages().size(), before);
  EXPECT_TRUE(TestUserInterface().Messages().last().contains(QStringLiteral("http://host")));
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
  ASSERT_TRUE(WaitFor([&] { return !w->lstFolder()->isEnabled(); }, kEventTurn, "the folder list to be disabled"));
  EXPECT_TRUE(w->tabLogin()->isEnabled());
  EXPECT_EQ(w->pusOK()->text(), Multilingual::GetString(QStringLiteral("ButtonConnect")));
  EXPECT_TRUE(w->pusOK()->isEnabled());
  EXPECT_EQ(w->RunResult(), winPublish::Result::Cancelled);
}

// A publish that fails on its way (a refused login here) leaves the project the target it
// remembers for the quick re-publish: only a finished publish replaces it.
TEST_F(PublishDialog, AFailedLoginKeepsTheTargetTheProjectRemembers) {
  StartServer(false);
  QPointer<winDocument> document = static_cast<claApplication&>(*qApp).NewFile();
  ASSERT_TRUE(document);
  document->timDesigns.stop();
  claDynamicVariables& d = document->Project()->Dyn();
  d.Assign(u"LastPublishServer", QStringLiteral("ftp.example.com"));
  d.Assign(u"LastPublishUser", QStringLiteral("owner"));
  d.Assign(u"LastPublishPath", QStringLiteral("/www/"));
  d.Assign(u"LastPublishProtocol", QStringLiteral("ftps"));
  {
    auto w = Dialog();
    w->Document = document;
    FillFtp(*w, false, QStringLiteral("wrong"));
    w->pusOK_Action();
    const qsizetype before = TestUserInterface().Messages().size();
    ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > before; }, kPublishRun, "the refused login"));
    ASSERT_TRUE(WaitFor([&] { return !w->lstFolder()->isEnabled(); }, kEventTurn, "the login form back"));
    w->pusCancel_Action();
    EXPECT_EQ(w->RunResult(), winPublish::Result::Cancelled);
  }
  EXPECT_EQ(d.GetString(u"LastPublishServer"), QStringLiteral("ftp.example.com"));
  EXPECT_EQ(d.GetString(u"LastPublishUser"), QStringLiteral("owner"));
  EXPECT_EQ(d.GetString(u"LastPublishPath"), QStringLiteral("/www/"));
  EXPECT_EQ(d.GetString(u"LastPublishProtocol"), QStringLiteral("ftps"));
  document->SetContentsChanged(false);
  document->close();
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
  // Asked once the button's event has returned.
  EXPECT_TRUE(WaitFor([&] { return TestUserInterface().Questions().size() > questions; }, kEventTurn));
  EXPECT_TRUE(again->pusOK()->isVisible());
  EXPECT_TRUE(again->lstFolder()->isEnabled());
  again->pusCancel_Action();
  EXPECT_EQ(again->RunResult(), winPublish::Result::Cancelled);
}

// The connections typed into the preferences window are the ones the next publish opens: one is
// the dialog's own connection alone, two are it and two more that store the files.
// A certificate the user refuses ends the connection with that reason, once, in the window and in
// the quick re-publish: nothing was sent, and no word of a failed connection.
TEST_F(PublishDialog, ARefusedCertificateIsToldAsTheUsersRefusal) {
  StartServer(true);
  prefs.FtpSsl = true;
  TestUserInterface().SetChoiceAnswer(claUserInterface::Choice::Cancel);
  const QString refused = Multilingual::GetString(QStringLiteral("PublishErrorCertificateRefusedByUser"),
                                                  QStringLiteral("127.0.0.1:%1").arg(server->Port));
  for (const bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "quick re-publish" : "window");
    const qsizetype messages = TestUserInterface().Messages().size();
    const qsizetype questions = TestUserInterface().Questions().size();
    std::unique_ptr<QDialog> shown;
    if (quick) {
      shown = Quick(QStringLiteral("/existing/"));
      ASSERT_TRUE(WaitFor([&] { return !shown->isVisible(); }, kPublishRun));
    } else {
      auto w = Dialog();
      FillFtp(*w, true);
      w->pusOK_Action();
      ASSERT_TRUE(WaitFor([&] { return w->pusOK()->isEnabled() && !w->Server().IsConnected() &&
                                       TestUserInterface().Messages().size() > messages; }, kPublishRun));
      shown = std::move(w);
    }
    ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > messages && TestUserInterface().OpenBoxes() == 0; },
                        kEventTurn));
    QCoreApplication::processEvents();
    EXPECT_EQ(TestUserInterface().Questions().size(), questions + 1) << "the certificate was asked once";
    const QStringList told = TestUserInterface().Messages().mid(messages);
    ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
    EXPECT_TRUE(told.first().contains(refused)) << told.first().toStdString();
    EXPECT_TRUE(Stored().isEmpty());
  }
}

// The certificate's question is asked once the connection's event has returned, the handshake
// held; left open past the server's idle limit, its answer decides all the same: an accept makes
// the connection again and goes on without asking twice, a refusal is told as the user's.
TEST_F(PublishDialog, TheCertificatesQuestionOutlastsTheServersIdleCloseAndItsAnswerDecides) {
  pem = MakeCertificate(mTemp.path());
  prefs.FtpSsl = true;
  prefs.DebugMode = true;  // the window's protocol says what went on
  const QString refused = QStringLiteral("PublishErrorCertificateRefusedByUser");
  for (const bool quick : {false, true}) {
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(std::string(quick ? "quick re-publish" : "window") + (accept ? ", accepted" : ", refused"));
      ASSERT_TRUE(QDir(remote + QStringLiteral("/existing")).removeRecursively() && QDir().mkpath(remote + QStringLiteral("/existing")));
      server.reset();
      server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr,
                                           QStringList{QStringLiteral("--idle-close"), QStringLiteral("1"), QStringLiteral("--log-sessions")});
      QFile::resize(log, 0);
      TestUserInterface().SetChoiceAnswer(accept ? claUserInterface::Choice::Action : claUserInterface::Choice::Cancel);
      const qsizetype questions = TestUserInterface().Questions().size();
      const qsizetype messages = TestUserInterface().Messages().size();
      bool closedMeanwhile = false;
      TestUserInterface().SetBoxesRunLoop(true, [&] {
        if (TestUserInterface().Questions().size() == questions) return true;  // not the question
        return closedMeanwhile = ServerLog().filter(QRegularExpression(QStringLiteral("^IDLE CLOSE "))).size() > 0;
      });
      std::unique_ptr<QDialog> shown;
      if (quick) {
        auto w = Quick(QStringLiteral("/existing/"));
        ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, kPublishRun)) << ServerLog().join(u'\n').toStdString();
        EXPECT_EQ(w->RunResult(), accept ? winPublishUpdate::Result::Published : winPublishUpdate::Result::Cancelled);
        shown = std::move(w);
      } else {
        auto w = Dialog();
        FillFtp(*w, true);
        w->pusOK_Action();
        if (accept) {
          ASSERT_TRUE(WaitFor([&] { return w->lstFolder()->count() > 0; }, kPublishRun))
              << ServerLog().join(u'\n').toStdString() << w->txtProtocol()->toPlainText().toStdString()
              << TestUserInterface().Messages().join(u'|').toStdString();
          EXPECT_EQ(Rows(*w), QStringList{QStringLiteral("existing")});
        } else {
          ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > messages; }, kPublishRun));
        }
        shown = std::move(w);
      }
      ASSERT_TRUE(WaitFor([&] { return TestUserInterface().OpenBoxes() == 0; }, kEventTurn));
      QCoreApplication::processEvents();
      TestUserInterface().SetBoxesRunLoop(true);
      EXPECT_TRUE(closedMeanwhile) << "answered before the server closed the connection";
      EXPECT_EQ(TestUserInterface().BoxesTimedOut(), 0);
      EXPECT_EQ(TestUserInterface().Questions().size(), questions + 1) << "asked once";
      const QStringList told = TestUserInterface().Messages().mid(messages);
      if (accept) {
        EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
        EXPECT_GE(ServerLog().filter(QRegularExpression(QStringLiteral("^LOGGED IN"))).size(), 1);
      } else {
        ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        EXPECT_TRUE(told.first().contains(Multilingual::GetString(refused, QStringLiteral("127.0.0.1:%1").arg(server->Port))))
            << told.first().toStdString();
        EXPECT_TRUE(ServerLog().filter(QStringLiteral("USER ")).isEmpty()) << "nothing was sent";
      }
    }
  }
}

TEST_F(PublishDialog, TheConnectionsSetInThePreferencesWindowAreThoseOfThePublish) {
  StartServer(false);
  for (const int connections : {1, 2}) {
    SCOPED_TRACE(connections);
    {
      winPreferences preferences(&prefs);
      preferences.show();
      preferences.txtFtpConnections()->setText(QString::number(connections));
      Q_EMIT preferences.txtFtpConnections()->editingFinished();
    }
    ASSERT_EQ(prefs.FtpConnections, connections);
    QDir(remote + QStringLiteral("/existing")).removeRecursively();
    QDir().mkpath(remote + QStringLiteral("/existing"));
    QFile::resize(log, 0);
    ASSERT_NO_FATAL_FAILURE(PublishToExisting());
    EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/media/pic.png")), QByteArray(3000, 'p'));
    const QStringList logins =
        QString::fromUtf8(ReadAll(log)).split(u'\n').filter(QRegularExpression(QStringLiteral("^USER ")));
    // Over several, the run's own connection may add a second one for the manifest's additions.
    if (connections == 1) EXPECT_EQ(logins.size(), 1);
    else EXPECT_TRUE(logins.size() == 1 + connections || logins.size() == 2 + connections) << logins.size();
  }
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

// "Check the server" of the tools menu on the website's row: the findings are asked about, a No
// sends nothing, a yes sends just the lost and the cut files and the dialog ends published.
TEST_F(PublishDialog, CheckTheServerAsksAndSendsOnlyWhatTheServerLost) {
  StartServer(false);
  site.Write(QStringLiteral("media/other.png"), QByteArray(500, 'o'));
  site.Finish();
  ASSERT_NO_FATAL_FAILURE(PublishToExisting());

  ASSERT_TRUE(QFile::remove(remote + QStringLiteral("/existing/media/pic.png")));
  WriteAll(remote + QStringLiteral("/existing/page2.html"), "<ht");
  WriteAll(remote + QStringLiteral("/existing/notes.txt"), "the owner's");
  const qsizetype storedBefore = Stored().size();
  auto refused = Dialog();
  ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*refused));
  TestUserInterface().SetQuestionAnswer(false);
  const qsizetype questions = TestUserInterface().Questions().size();
  QAction* checkRefused = CheckServerAction(*refused);
  ASSERT_TRUE(checkRefused);
  checkRefused->trigger();
  ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Questions().size() > questions; }, 30000));
  const QString asked = TestUserInterface().Questions().last();
  EXPECT_TRUE(asked.contains(QStringLiteral("media/pic.png")) && asked.contains(QStringLiteral("page2.html")) &&
              !asked.contains(QStringLiteral("other.png")) && !asked.contains(QStringLiteral("notes.txt")))
      << asked.toStdString();
  // A No leaves the dialog browsing the site's folder, the server as it was.
  ASSERT_TRUE(WaitFor([&] { return refused->pusOK()->isEnabled(); }, 10000));
  EXPECT_EQ(refused->WorkingDirectoryPath(), QStringLiteral("/existing/"));
  EXPECT_TRUE(refused->isVisible());
  EXPECT_EQ(Stored().size(), storedBefore);
  refused->pusCancel_Action();

  auto accepted = Dialog();
  ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*accepted));
  TestUserInterface().SetQuestionAnswer(true);
  QAction* checkAccepted = CheckServerAction(*accepted);
  ASSERT_TRUE(checkAccepted);
  checkAccepted->trigger();
  ASSERT_TRUE(WaitFor([&] { return !accepted->isVisible(); }, 60000)) << accepted->staStatus()->text().toStdString();
  EXPECT_EQ(accepted->RunResult(), winPublish::Result::Published);
  QStringList sent = Stored().mid(storedBefore);
  sent.removeAll(QString(kManifest));
  sent.removeAll(QString(kServerCheck));
  sent.sort();
  EXPECT_EQ(sent, (QStringList{QStringLiteral("media/pic.png"), QStringLiteral("page2.html")}));
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/media/pic.png")), QByteArray(3000, 'p'));
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/page2.html")), QByteArray("<html>two</html>"));
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/notes.txt")), QByteArray("the owner's"));
}

// The server ends the idle session (its 421) while the check's question is shown: the question
// holds the run, the window stays at the site's folder, and the yes decides: the connection is
// made again and what the server lost goes up. Then a new connection publishes the whole site.
TEST_F(PublishDialog, ASessionEndedWhileTheCheckAsksLeavesTheDialogUsable) {
  const QString drop = mTemp.filePath(QStringLiteral("drop"));
  StartServer(false, {QStringLiteral("--drop-once"), drop});
  ASSERT_NO_FATAL_FAILURE(PublishToExisting());
  ASSERT_TRUE(QFile::remove(remote + QStringLiteral("/existing/media/pic.png")));

  auto w = Dialog();
  ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*w));
  QAction* action = CheckServerAction(*w);
  ASSERT_TRUE(action);
  const qsizetype storedBefore = Stored().size();
  const qsizetype questions = TestUserInterface().Questions().size();
  TestUserInterface().SetQuestionAnswer(true);
  const qsizetype messages = TestUserInterface().Messages().size();
  TestUserInterface().SetWhileAsked([&] {
    WriteAll(drop, "NOOP\n421 Control connection timed out.");
    w->Server().SendRawCommand(QStringLiteral("NOOP"));
    EXPECT_TRUE(WaitFor([&] { return !w->Server().IsConnected(); }, 20000)) << "the server's close";
    EXPECT_FALSE(w->tabLogin()->isEnabled()) << "the window went back to its login while the question was open";
  });
  action->trigger();
  ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Questions().size() > questions; }, 30000));
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 60000)) << w->staStatus()->text().toStdString();
  EXPECT_FALSE(QFile::exists(drop));
  EXPECT_EQ(w->RunResult(), winPublish::Result::Published);
  QStringList sent = Stored().mid(storedBefore);
  sent.removeAll(QString(kManifest));
  sent.removeAll(QString(kServerCheck));
  EXPECT_EQ(sent, QStringList{QStringLiteral("media/pic.png")});
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/media/pic.png")), QByteArray(3000, 'p'));
  EXPECT_EQ(TestUserInterface().Messages().size(), messages) << TestUserInterface().Messages().mid(messages).join(u'|').toStdString();

  auto again = Dialog();
  ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*again));
  again->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return !again->isVisible(); }, 60000)) << again->staStatus()->text().toStdString();
  EXPECT_EQ(again->RunResult(), winPublish::Result::Published);
}

// A project without a website address: the window asks for it with the build's own question
// when the user presses Publish, before the overwrite question and before any command that
// writes reaches the server; the quick re-publish asks before it connects. The address given is
// the project's and the site goes up; a cancel sends nothing and says so, the window left
// browsing (the quick re-publish ends, not published).
TEST_F(PublishDialog, TheMissingWebsiteAddressIsAskedBeforeAnythingIsWritten) {
  StartServer(false);
  static const QRegularExpression writing(QStringLiteral("^(STOR|STOU|APPE|DELE|RMD|XRMD|MKD|XMKD|RNFR|RNTO|SITE) "));
  for (const bool quick : {false, true}) {
    for (const bool given : {true, false}) {
      SCOPED_TRACE(std::string(quick ? "the quick re-publish, " : "the window, ") + (given ? "an address given" : "cancelled"));
      QDir(remote + QStringLiteral("/existing")).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(remote + QStringLiteral("/existing/older")));
      claProject project;
      claCreateWebsite build(&project, site.folder, BuildKind::Publish);
      // As the build's round leaves it: the missing values were to be asked on one sheet.
      build.CollectMissingValues = true;
      std::unique_ptr<QDialog> shown;
      winPublish* window = nullptr;
      if (!quick) {
        auto w = Dialog();
        w->CreateWebsite = &build;
        ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*w));
        window = w.get();
        shown = std::move(w);
      }
      QFile::resize(log, 0);
      QStringList loggedWhenAsked;
      int asked = 0;
      // The address question is answered; the server check's later one (nothing serves the
      // address) is ignored.
      QTimer answer;
      answer.setInterval(10);
      QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          auto* sheet = qobject_cast<winBuildError*>(widget);
          if (!sheet || !sheet->isVisible() || sheet->property("answered").toBool()) continue;
          sheet->setProperty("answered", true);
          if (++asked == 1) {
            loggedWhenAsked = ServerLog();
            if (given) {
              sheet->txtProperty()->setText(QStringLiteral("http://127.0.0.1:9/site"));
              sheet->pusOK()->click();
              continue;
            }
          }
          sheet->pusCancel()->click();
        }
      });
      answer.start();
      TestUserInterface().SetQuestionAnswer(true);
      const qsizetype questions = TestUserInterface().Questions().size();
      const qsizetype messages = TestUserInterface().Messages().size();
      if (quick) {
        auto w = std::make_unique<winPublishUpdate>(prefs);
        w->LoginServer = QStringLiteral("127.0.0.1:%1").arg(server->Port);
        w->LoginUser = claPyFtpd::User();
        w->LoginPassword = claPyFtpd::Password();
        w->LoginPath = QStringLiteral("/existing/");
        w->CreateWebsite = &build;
        shown = StartQuick(std::move(w));
      } else {
        window->pusOK_Action();
      }
      if (given) {
        ASSERT_TRUE(WaitFor([&] { return !shown->isVisible(); }, kPublishRun, "the publish's end"));
        EXPECT_EQ(shown->result(), QDialog::Accepted);
        EXPECT_EQ(project.Dyn().GetString(u"PageUrl"), QStringLiteral("http://127.0.0.1:9/site"));
        EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/page2.html")), QByteArray("<html>two</html>"));
        // The window's overwrite question came after the address.
        if (!quick) EXPECT_GT(TestUserInterface().Questions().size(), questions);
      } else {
        ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > messages && TestUserInterface().OpenBoxes() == 0; },
                            kEventTurn, "the cancel's message"));
        if (quick) {
          ASSERT_TRUE(WaitFor([&] { return !shown->isVisible(); }, kEventTurn, "the quick re-publish's end"));
          EXPECT_NE(shown->result(), QDialog::Accepted);
          EXPECT_TRUE(ServerLog().isEmpty()) << "the server was reached: " << ServerLog().join(u' ').toStdString();
        } else {
          ASSERT_TRUE(WaitFor([&] { return window->pusOK()->isEnabled(); }, kEventTurn, "the window browsing again"));
          EXPECT_TRUE(window->isVisible());
          window->pusCancel_Action();
        }
        const QStringList told = TestUserInterface().Messages().mid(messages);
        ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        EXPECT_TRUE(told.first().contains(Multilingual::GetString(QStringLiteral("PublishErrorNoPageUrlBefore")))) << told.first().toStdString();
        EXPECT_EQ(TestUserInterface().Questions().size(), questions) << "nothing more is asked";
        EXPECT_TRUE(ServerLog().filter(writing).isEmpty()) << ServerLog().join(u'\n').toStdString();
      }
      answer.stop();
      EXPECT_GE(asked, 1) << "the address was not asked";
      EXPECT_TRUE(loggedWhenAsked.filter(writing).isEmpty()) << "written before the question: " << loggedWhenAsked.join(u' ').toStdString();
      if (quick) EXPECT_TRUE(loggedWhenAsked.isEmpty()) << "the quick re-publish reached the server before the question";
    }
  }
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

// A folder of more entries than the browser reads: the window says that more were left out, and
// the login goes on. (Empty files: removing ten thousand folders takes long on a busy disk.)
TEST_F(PublishDialog, AFolderOfManyEntriesIsListedInPart) {
  const int files = claPublishDialogRules::kMaxListingLines + 5;
  for (int i = 0; i < files; ++i) ASSERT_TRUE(QFile(remote + QStringLiteral("/f%1.txt").arg(i)).open(QIODevice::WriteOnly));
  StartServer(false);
  auto w = Dialog();
  FillFtp(*w, false);
  const qsizetype told = TestUserInterface().Messages().size();
  w->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return !w->staPath()->isHidden(); }, 30000));
  EXPECT_TRUE(w->staPath()->text().endsWith(
      Multilingual::GetString(QStringLiteral("PublishFolderListingPartial"),
                              QLocale().toString(claPublishDialogRules::kMaxListingLines))))
      << w->staPath()->text().toStdString();
  EXPECT_EQ(TestUserInterface().Messages().size(), told);
  EXPECT_TRUE(w->Server().IsConnected());
  w->pusCancel_Action();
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
  EXPECT_EQ(stored, (QStringList{"page2.html", kServerCheck, kManifest, kManifest}));
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/page2.html")), QByteArray("<html>two, edited</html>"));
}

// A quick re-publish that no window shows (the command line's) has nothing to paint: it waits on
// neither of the window's pauses, however long they are, and goes on as each step's event comes.
TEST_F(PublishDialog, AQuickRepublishWithoutAWindowWaitsOnNoPause) {
  StartServer(false);
  prefs.FtpSsl = false;
  struct Console : claPublishUpdateRun::View {
    void ShowStatus(const QString&) override {}
    void ShowProgress(qint64, qint64) override {}
    void ShowPath(const QString&) override {}
    claFtpSocket::PassphraseAnswer AskPassphrase(const QString&, bool) override { return {}; }
    void RunEnded(claPublishUpdateRun::Result) override { ended = true; }
    bool ended = false;
  } console;
  claPublishUpdateRun run(prefs, nullptr, console, nullptr);
  run.OfferFolderCreation = false;
  run.timStart.setInterval(3600 * 1000);
  run.timPublish.setInterval(3600 * 1000);
  ASSERT_TRUE(run.SetPublishFolder(site.folder, nullptr, site.folder));
  run.SolvantoInfoFile = &site.manifest;
  run.Server().ServerCheckGiveUpMs = 300;
  run.LoginServer = QStringLiteral("127.0.0.1:%1").arg(server->Port);
  run.LoginUser = claPyFtpd::User();
  run.LoginPassword = claPyFtpd::Password();
  run.LoginPath = QStringLiteral("/existing/");
  run.Start();
  ASSERT_TRUE(WaitFor([&] { return console.ended; }, 60000)) << "the run waited on a window's pause";
  EXPECT_EQ(run.RunResult(), claPublishUpdateRun::Result::Published);
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/page2.html")), QByteArray("<html>two</html>"));
}

TEST_F(PublishDialog, QuickRepublishFailuresEndCancelledWithAReason) {
  StartServer(false);
  prefs.FtpSsl = false;
  struct Case {
    const char* name;
    QString path;
    QString password;
    const char* key;
    QString named;  // what the message names
  } cases[] = {
      {"folder gone", QStringLiteral("/gone/"), claPyFtpd::Password(), "PublishErrorFolderNotFound", QStringLiteral("/gone/")},
      {"folder gone, no closing slash", QStringLiteral("/gone"), claPyFtpd::Password(), "PublishErrorFolderNotFound",
       QStringLiteral("/gone/")},
      {"password changed", QStringLiteral("/existing/"), QStringLiteral("old"), "PublishErrorUserPasswordIncorrect", {}},
  };
  // A missing folder is offered to be made; the no ends the run with nothing sent.
  TestUserInterface().SetQuestionAnswer(false);
  for (const Case& c : cases) {
    const bool folder = !c.named.isEmpty();
    const auto shown = [&] { return folder ? TestUserInterface().Questions() : TestUserInterface().Messages(); };
    const qsizetype before = shown().size();
    auto w = Quick(c.path, c.password);
    ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 30000)) << c.name;
    EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Cancelled) << c.name;
    // The error box comes up from the event loop.
    ASSERT_TRUE(WaitFor([&] { return shown().size() > before; }, 5000)) << c.name;
    EXPECT_TRUE(shown().last().contains(Multilingual::GetString(QString::fromLatin1(c.key), c.named)))
        << c.name << ": " << shown().last().toStdString();
  }
  EXPECT_TRUE(Stored().isEmpty());
}

// A refused login ends the quick re-publish with one box: the client's error, the run's end and
// the closed connection are one failure, also while the user leaves the box open past the run's
// wait for the server's close.
TEST_F(PublishDialog, QuickRepublishTellsARefusedLoginOnce) {
  StartServer(false, {QStringLiteral("--log-sessions")});
  prefs.FtpSsl = false;
  winPublishUpdate* quick = nullptr;
  // The box stays open until the session is gone on both sides and the run waits for nothing
  // that could tell the failure again: a second box, were it told twice, comes up first (and is
  // answered at once).
  TestUserInterface().SetBoxesRunLoop(true, [&] {
    if (TestUserInterface().OpenBoxes() > 1) return true;
    return quick && ServerLog().contains(QStringLiteral("CLOSED 1")) && quick->Server().Closed() &&
           !quick->Run().WaitsForClose();
  });
  const QString refused = Multilingual::GetString(QStringLiteral("PublishErrorUserPasswordIncorrect"));
  // Counted apart: a question an earlier test left in the list is not this run's.
  const qsizetype messages = TestUserInterface().Messages().size();
  const qsizetype questions = TestUserInterface().Questions().size();
  const auto told = [&] { return TestUserInterface().Messages().mid(messages) + TestUserInterface().Questions().mid(questions); };
  auto w = Quick(QStringLiteral("/existing/"), QStringLiteral("old"));
  quick = w.get();
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible() && !w->Server().IsConnected(); }, 30000));
  ASSERT_TRUE(WaitFor([&] { return !told().isEmpty(); }, 5000));
  // Whatever the loop still holds is shown before the count.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Cancelled);
  const QStringList shown = told();
  EXPECT_EQ(shown.size(), 1) << shown.join(QStringLiteral("\n---\n")).toStdString();
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(shown.first().contains(refused)) << shown.first().toStdString();
}

// A remembered folder the server lacks is made on the user's yes, and the site goes into it.
TEST_F(PublishDialog, QuickRepublishMakesAMissingFolderOnTheUsersYes) {
  StartServer(false);
  prefs.FtpSsl = false;
  TestUserInterface().SetQuestionAnswer(true);
  auto w = Quick(QStringLiteral("/new"));
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 30000)) << w->staStatus()->text().toStdString();
  EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Published);
  EXPECT_TRUE(TestUserInterface().Questions().last().contains(QStringLiteral("\"/new/\"")))
      << TestUserInterface().Questions().last().toStdString();
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/new/index.html")), QByteArray("<html>home</html>"));
  EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/index.html"))) << "nothing in the login folder";
}

// "Go on without TLS" holds for the run, as in the publish dialog: a connection lost mid-upload is
// resumed without the question coming up again.
TEST_F(PublishDialog, QuickRepublishAsksForPlainTextOncePerRun) {
  const QString drop = mTemp.filePath(QStringLiteral("drop"));
  WriteAll(drop, "STOR page2.html\n");  // the connection is cut at that command, unanswered
  StartServer(false, {QStringLiteral("--drop-once"), drop});
  prefs.FtpSsl = true;
  TestUserInterface().SetQuestionAnswer(true);
  const qsizetype questions = TestUserInterface().Questions().size();
  auto w = Quick(QStringLiteral("/existing/"));
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 60000)) << w->staStatus()->text().toStdString();
  EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Published);
  EXPECT_FALSE(QFile::exists(drop)) << "the connection was cut and resumed";
  EXPECT_EQ(TestUserInterface().Questions().size(), questions + 1) << "asked once for the run";
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/page2.html")), QByteArray("<html>two</html>"));
}

// A refused file in the quick re-publish asks Continue or Stop; Continue leaves it out and goes
// on, and the end of the run names it. It once ended the window at the first refusal. (The
// start page goes up last, so the refused page is one with a file after it.)
TEST_F(PublishDialog, QuickRepublishAsksOnARefusedFileAndNamesItAtTheEnd) {
  prefs.FtpSsl = false;
  // The refused file shares its name with the start page: the question and the end name it by
  // its path in the site.
  site.Write(QStringLiteral("blog/index.html"), "<html>blog</html>");
  site.Finish();
  const QString refused = QStringLiteral("blog/index.html");
  for (const bool carryOn : {true, false}) {
    SCOPED_TRACE(carryOn ? "Continue" : "Stop");
    QDir(remote + QStringLiteral("/existing")).removeRecursively();
    QDir().mkpath(remote + QStringLiteral("/existing"));
    server.reset();
    server = std::make_unique<claPyFtpd>(remote, log, QString(), nullptr,
                                         QStringList{QStringLiteral("--refuse-stor"), QStringLiteral("existing/") + refused});
    QFile::resize(log, 0);
    TestUserInterface().SetQuestionAnswer(carryOn);
    const qsizetype questions = TestUserInterface().Questions().size();
    const qsizetype messages = TestUserInterface().Messages().size();
    auto w = Quick(QStringLiteral("/existing/"));
    ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 60000)) << w->staStatus()->text().toStdString();
    EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Cancelled);
    ASSERT_EQ(TestUserInterface().Questions().size(), questions + 1);
    EXPECT_TRUE(TestUserInterface().Questions().last().contains(QStringLiteral("\"") + refused + u'"'))
        << TestUserInterface().Questions().last().toStdString();
    ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > messages; }, kEventTurn));
    ASSERT_EQ(TestUserInterface().Messages().size(), messages + 1) << "one message at the end";
    const QString told = TestUserInterface().Messages().last();
    EXPECT_TRUE(told.contains(refused)) << told.toStdString();
    EXPECT_EQ(told.contains(NextPublishSendsThem()), !carryOn) << told.toStdString();
    if (carryOn)
      EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/index.html")), QByteArray("<html>home</html>")) << "went on";
    else
      EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/existing/index.html"))) << "stopped";
    EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/existing/") + kServerCheck));
  }
}

// Choosing the server entry that is already chosen keeps the user name and password just typed;
// another entry fills them from the recent list.
TEST_F(PublishDialog, ChoosingTheSameServerAgainKeepsWhatWasTyped) {
  prefs.FtpRecentServer = {QStringLiteral("one.example"), QStringLiteral("two.example")};
  prefs.FtpRecentUser = {QStringLiteral("user1"), QStringLiteral("user2")};
  prefs.FtpRecentWorkingDirectoryPath = {QString(), QString()};
  auto w = Dialog();
  w->tabLogin()->setCurrentIndex(1);
  EXPECT_TRUE(w->txtUserFtp()->text().isEmpty()) << "nothing is filled before a choice";
  // As the list's popup does: the row becomes current, then the choice is reported.
  w->comServerFtp()->setCurrentIndex(0);
  Q_EMIT w->comServerFtp()->activated(0);
  EXPECT_EQ(w->txtUserFtp()->text(), QStringLiteral("user1"));
  w->txtUserFtp()->setText(QStringLiteral("typed"));
  w->txtPasswordFtp()->setText(QStringLiteral("typed-secret"));
  Q_EMIT w->comServerFtp()->activated(0);
  EXPECT_EQ(w->txtUserFtp()->text(), QStringLiteral("typed"));
  EXPECT_EQ(w->txtPasswordFtp()->text(), QStringLiteral("typed-secret"));
  w->comServerFtp()->setCurrentIndex(1);
  Q_EMIT w->comServerFtp()->activated(1);
  EXPECT_EQ(w->txtUserFtp()->text(), QStringLiteral("user2"));
  w->pusCancel_Action();
}

TEST_F(PublishDialog, QuickRepublishCloseBoxIsNotPublished) {
  StartServer(false);
  prefs.FtpSsl = false;
  auto w = Quick(QStringLiteral("/existing/"));
  w->close();
  // The window goes once the connection has said goodbye.
  EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }, kEventTurn, "the window's end"));
  EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Cancelled);
}

// A Stop while the quick re-publish uploads tells what it left: one message, that the upload was
// stopped and the next publish sends the rest.
TEST_F(PublishDialog, AStopDuringTheQuickRepublishTellsWhatItLeft) {
  prefs.FtpSsl = false;
  for (int i = 0; i < 6; ++i) site.Write(QStringLiteral("media/big%1.bin").arg(i), QByteArray(200000, char('a' + i)));
  site.Finish();
  server.reset();
  // Slow: the Stop comes while the files after the server check go up.
  server = std::make_unique<claPyFtpd>(remote, log, QString(), nullptr,
                                       QStringList{QStringLiteral("--throttle"), QStringLiteral("20000"),
                                                   QStringLiteral("--rcvbuf"), QStringLiteral("4096")});
  const qsizetype messages = TestUserInterface().Messages().size();
  auto w = Quick(QStringLiteral("/existing/"));
  ASSERT_TRUE(WaitFor([&] { return QString::fromUtf8(ReadAll(log)).contains(QStringLiteral("STOR media/")); }, 60000));
  w->pusCancel_Action();
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 60000)) << w->staStatus()->text().toStdString();
  EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Cancelled);
  ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > messages; }, kEventTurn));
  ASSERT_EQ(TestUserInterface().Messages().size(), messages + 1) << "one message at the end";
  const QString told = TestUserInterface().Messages().last();
  EXPECT_TRUE(told.contains(Multilingual::GetString(QStringLiteral("PublishErrorPublishStopped")))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("media/big"))) << told.toStdString();
}

// ---------------------------------------------------------------------------------------------
// The hosting service: the HTTPS stub hands out the FTP account of the test's pyftpdlib.

#include "claDialogButton.h"
#include "claKeychain.h"
#include "claPasswordManager.h"
#include "claPublishHostingLogin.h"
#include "winHostingChangePassword.h"
#include "winKeyPassphrase.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSslCertificate>
#include <QTimer>

namespace {

// The keychain at the machine's edge, in memory.
class MemoryKeychain : public claKeychain {
 public:
  QHash<QString, QString> items;  // "service\naccount" -> password
  Result FindPassword(const QString& service, const QString& account) override {
    const auto it = items.constFind(service + u'\n' + account);
    return it == items.constEnd() ? Result{Status::NotFound, {}, {}} : Result{Status::Ok, *it, {}};
  }
  Result DeletePassword(const QString& service, const QString& account) override {
    return items.remove(service + u'\n' + account) ? Result{Status::Ok, {}, {}} : Result{Status::NotFound, {}, {}};
  }
  Result AddPassword(const QString& service, const QString& account, const QString& password) override {
    items.insert(service + u'\n' + account, password);
    return {Status::Ok, {}, {}};
  }
};

QString Tr(const char* key, const QString& p1 = {}) { return Multilingual::GetString(QString::fromLatin1(key), p1); }

class PublishHosting : public PublishDialog {
 protected:
  void SetUp() override {
    PublishDialog::SetUp();
    TestUserInterface().Clear();
    auto owned = std::make_unique<MemoryKeychain>();
    keychain = owned.get();
    passwords = std::make_unique<claPasswordManager>(std::move(owned));
    QDir().mkpath(remote + QStringLiteral("/site1"));
    QDir().mkpath(remote + QStringLiteral("/shop"));
    StartServer(true);
    prefs.FtpPort = server->Port;
    // The certificate of the handed-out FTP server is accepted always, once asked.
    TestUserInterface().SetChoiceAnswer(claUserInterface::Choice::Alternate);
    TestUserInterface().SetQuestionAnswer(true);
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    const QString portFile = mTemp.filePath(QStringLiteral("stub.port"));
    bodies = mTemp.filePath(QStringLiteral("bodies"));
    stub.Start(python, {QStringLiteral(SOLVANTO_PUBLISH_TESTS "/hosting_stub.py"), pem, portFile, bodies,
                        claPyFtpd::User(), claPyFtpd::Password(), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(portFile); }, kServerStart, "the stand-in server's port file")) << stub.Output().toStdString();
    stubPort = ReadAll(portFile).toInt();
  }
  void TearDown() override {
    if (mAnswer) mAnswer->stop();
    PublishDialog::TearDown();
  }

  void PointAtStub(claPublishHostingLogin& login, int port = 0) {
    login.ServiceHost = QStringLiteral("127.0.0.1:%1").arg(port ? port : stubPort);
    login.ExtraCaCertificates = QSslCertificate::fromPath(mTemp.filePath(QStringLiteral("cert.pem")));
    login.LoginAgainDelayMs = 50;
  }

  std::unique_ptr<winPublish> HostingDialog(const QString& user, bool save, int port = 0) {
    auto w = std::make_unique<winPublish>(prefs, passwords.get());
    w->SetPublishFolder(site.folder, nullptr, site.folder);
    w->SolvantoInfoFile = &site.manifest;
    w->Server().SolvantoInfoFile = &site.manifest;
    w->Server().ServerCheckGiveUpMs = 300;
    PointAtStub(w->Hosting(), port);
    w->show();
    w->tabLogin()->setCurrentIndex(0);
    w->txtUserTrevalux()->setText(user);
    w->txtPasswordTrevalux()->setText(QStringLiteral("acct-pass"));
    w->chePasswordTrevalux()->setChecked(save);
    w->cheSSL()->setChecked(false);  // a hosting login is encrypted whatever this box says
    return w;
  }

  std::unique_ptr<winPublishUpdate> QuickHosting(const QString& user, const QString& path) {
    auto w = std::make_unique<winPublishUpdate>(prefs, passwords.get());
    w->LoginUser = user;
    w->LoginPassword = QStringLiteral("acct-pass");
    w->LoginPath = path;
    w->SetPublishFolder(site.folder, nullptr, site.folder);
    w->SolvantoInfoFile = &site.manifest;
    w->Server().ServerCheckGiveUpMs = 300;
    PointAtStub(w->Hosting());
    w->timStart.setInterval(10);
    w->timPublish.setInterval(10);
    w->show();
    w->Start();
    return w;
  }

  // Answers the hosting password dialog when it comes up: the password twice and Confirm, or,
  // with an empty one, Cancel.
  void AnswerPasswordDialog(const QString& password) {
    mAnswer = std::make_unique<QTimer>();
    mAnswer->setInterval(20);
    QObject::connect(mAnswer.get(), &QTimer::timeout, [this, password] {
      auto* dialog = qobject_cast<winHostingChangePassword*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ++passwordDialogs;
      if (password.isEmpty()) {
        dialog->pusCancel()->click();
        return;
      }
      dialog->txtPassword1()->setText(password);
      dialog->txtPassword2()->setText(password);
      dialog->pusOK()->click();
    });
    mAnswer->start();
  }

  QStringList Bodies() const { return QString::fromUtf8(ReadAll(bodies)).split(u'\n', Qt::SkipEmptyParts); }
  QString Saved(const QString& account) const {
    return keychain->items.value(claPasswordManager::kCloudService + u'\n' + account);
  }

  // The dialog is back at its login form: the state every hosting failure ends in.
  static void ExpectNotConnected(winPublish& w) {
    EXPECT_TRUE(w.tabLogin()->isEnabled());
    EXPECT_FALSE(w.lstFolder()->isEnabled());
    EXPECT_EQ(w.lstFolder()->count(), 0);
    EXPECT_EQ(w.pusOK()->text(), Tr("ButtonConnect"));
    EXPECT_TRUE(w.pusOK()->isEnabled());
    EXPECT_EQ(w.staStatus()->text(), Tr("PublishStatusNotConnected"));
    EXPECT_EQ(w.proStatus()->maximum(), 1);
    EXPECT_EQ(w.proStatus()->value(), 0);
    EXPECT_EQ(w.RunResult(), winPublish::Result::Cancelled);
  }

  MemoryKeychain* keychain = nullptr;
  std::unique_ptr<claPasswordManager> passwords;
  claTestProcess stub;
  QString bodies;
  int stubPort = 0;
  int passwordDialogs = 0;
  std::unique_ptr<QTimer> mAnswer;
};

}  // namespace

TEST_F(PublishHosting, ServiceLoginPublishesIntoTheSingleAliasFolderOverTls) {
  prefs.DebugMode = true;  // the protocol view shows every line, so its lines can be checked
  auto w = HostingDialog(QStringLiteral("single"), true);
  EXPECT_TRUE(w->pusOK()->isEnabled());
  w->pusOK_Action();
  EXPECT_EQ(w->staStatus()->text(), Tr("PublishStatusConnecting"));
  EXPECT_EQ(w->proStatus()->maximum(), 0) << "busy while the service answers";
  ASSERT_TRUE(WaitFor([&] { return !w->tabLogin()->isEnabled(); }, 2000)) << "the login kind is locked";
  ASSERT_TRUE(WaitFor([&] { return w->WorkingDirectoryPath() == QStringLiteral("/site1/") && w->staPath()->isVisible(); },
                      30000))
      << w->staStatus()->text().toStdString() << " " << TestUserInterface().Messages().join(u'|').toStdString();
  EXPECT_EQ(w->SslStatus(), 3) << "TLS although the FTP tab's box is off";
  EXPECT_TRUE(w->Server().UseSsl);
  EXPECT_TRUE(w->Server().PassiveMode);
  EXPECT_EQ(w->AliasNames().value(QStringLiteral("site1")), QStringLiteral("www.site1.example"));
  EXPECT_EQ(prefs.PublishTrevaluxUser, QStringLiteral("single"));
  EXPECT_TRUE(prefs.trevaluxCloudRegistered);
  EXPECT_EQ(Saved(QStringLiteral("single")), QStringLiteral("acct-pass")) << "the box is ticked";
  const QString protocol = w->txtProtocol()->toPlainText();
  EXPECT_TRUE(protocol.contains(QStringLiteral("Orvahost: Login Successful."))) << protocol.toStdString();
  EXPECT_TRUE(protocol.contains(QStringLiteral("Orvahost: ftpPassword - ****")));
  EXPECT_TRUE(protocol.contains(QStringLiteral("-> PASS ****")));
  for (const QString& secret : {QStringLiteral("acct-pass"), claPyFtpd::Password()})
    EXPECT_FALSE(protocol.contains(secret)) << secret.toStdString();
  EXPECT_TRUE(w->Hosting().Password.isEmpty()) << "the account's password leaves the request after the login";

  EXPECT_EQ(w->pusOK()->text(), Tr("ButtonPublish"));
  w->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return w->RunResult() == winPublish::Result::Published; }, 60000))
      << w->staStatus()->text().toStdString();
  // Debug mode keeps the protocol readable; the run counts as published all the same.
  EXPECT_EQ(w->pusCancel()->text(), Tr("ButtonClose"));
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/site1/page2.html")), QByteArray("<html>two</html>"));
  ASSERT_EQ(prefs.PublishedUser.size(), 1);
  EXPECT_EQ(prefs.PublishedServer.first(), QString()) << "a hosting target names no server";
  EXPECT_EQ(prefs.PublishedUser.first(), QStringLiteral("single"));
  EXPECT_EQ(prefs.PublishedWorkingDirectoryPath.first(), QStringLiteral("/site1/"));
  EXPECT_FALSE(ReadAll(log).contains(claPyFtpd::Password().toUtf8()));
  EXPECT_FALSE(ReadAll(bodies).contains("single&password=acct-pass&newPassword")) << "no new password was chosen";
}

TEST_F(PublishHosting, EveryFailedServiceLoginIsToldAndResetsTheDialog) {
  const claClosedPort closed;  // a port with nobody answering
  const int deadPort = closed.Port();
  const struct Row {
    const char* user;
    int port;
    QString message;  // empty: nothing is told
  } rows[] = {
      {"wrong", 0, Tr("TrevaluxCloudErrorUserPasswordIncorrect")},
      {"blocked", 0, Tr("TrevaluxCloudErrorBlocked")},
      {"other", 0, Tr("TrevaluxCloudErrorService", QStringLiteral("maintenance"))},
      {"ok", deadPort, Tr("TrevaluxCloudErrorConnection").section(u':', 0, 0)},
      {"initial", 0, QString()},  // the new password is not given
  };
  AnswerPasswordDialog(QString());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.user);
    TestUserInterface().Clear();
    TestUserInterface().SetChoiceAnswer(claUserInterface::Choice::Alternate);
    const qsizetype sent = Bodies().size();
    auto w = HostingDialog(QString::fromLatin1(r.user), true, r.port);
    w->pusOK_Action();
    ASSERT_TRUE(WaitFor([&] { return w->tabLogin()->isEnabled() && !w->lstFolder()->isEnabled() &&
                                     w->staStatus()->text() == Tr("PublishStatusNotConnected"); },
                        30000));
    WaitFor([] { return false; }, 50);  // the status event after the message
    ExpectNotConnected(*w);
    if (r.message.isEmpty()) {
      EXPECT_TRUE(TestUserInterface().Messages().isEmpty()) << TestUserInterface().Messages().join(u'|').toStdString();
    } else {
      ASSERT_EQ(TestUserInterface().Messages().size(), 1);
      EXPECT_TRUE(TestUserInterface().Messages()[0].contains(r.message)) << TestUserInterface().Messages()[0].toStdString();
    }
    EXPECT_TRUE(keychain->items.isEmpty()) << "a failed login saves no password";
    EXPECT_TRUE(prefs.PublishTrevaluxUser.isEmpty());
    EXPECT_EQ(w->txtPasswordTrevalux()->text(), QStringLiteral("acct-pass")) << "the entries stay for a second try";
    EXPECT_EQ(Bodies().size(), sent + (r.port ? 0 : 1));
  }
  EXPECT_EQ(passwordDialogs, 1);
  EXPECT_FALSE(ReadAll(log).contains("USER")) << "no FTP login followed a failed service login";
}

TEST_F(PublishHosting, ANewPasswordForAnInitialOneReplacesTheFieldAndTheKeychain) {
  passwords->SetPassword(QStringLiteral("initial"), QStringLiteral("acct-pass"));
  AnswerPasswordDialog(QStringLiteral("N3w-pass!"));
  auto w = HostingDialog(QStringLiteral("initial"), true);
  w->pusOK_Action();
  // Two aliases: the start folder stays the root, where the alias names stand for the folders.
  ASSERT_TRUE(WaitFor([&] { return w->lstFolder()->count() > 0; }, 30000))
      << w->staStatus()->text().toStdString() << " " << TestUserInterface().Messages().join(u'|').toStdString();
  EXPECT_EQ(passwordDialogs, 1);
  EXPECT_EQ(w->WorkingDirectoryPath(), QStringLiteral("/"));
  EXPECT_TRUE(Rows(*w).contains(QStringLiteral("www.shop.example"))) << Rows(*w).join(u',').toStdString();
  EXPECT_EQ(w->txtPasswordTrevalux()->text(), QStringLiteral("N3w-pass!"));
  EXPECT_EQ(Saved(QStringLiteral("initial")), QStringLiteral("N3w-pass!"));
  const QStringList sent = Bodies();
  ASSERT_EQ(sent.size(), 2);
  EXPECT_FALSE(sent[0].contains("newPassword"));
  EXPECT_TRUE(sent[1].endsWith("&user=initial&password=acct-pass&newPassword=N3w-pass%21")) << sent[1].toStdString();
  EXPECT_TRUE(w->Hosting().NewPassword.isEmpty()) << "the new password leaves the request once used";
  w->pusCancel_Action();
  EXPECT_EQ(w->RunResult(), winPublish::Result::Cancelled);
}

TEST_F(PublishHosting, WithoutTheSaveBoxNoPasswordIsKept) {
  AnswerPasswordDialog(QStringLiteral("N3w-pass!"));
  auto w = HostingDialog(QStringLiteral("initial"), false);
  w->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return w->lstFolder()->count() > 0; }, 30000)) << w->staStatus()->text().toStdString();
  EXPECT_TRUE(keychain->items.isEmpty());
  // The field holds the account's new password, so that a second Connect does not send the old one.
  EXPECT_EQ(w->txtPasswordTrevalux()->text(), QStringLiteral("N3w-pass!"));
  EXPECT_EQ(prefs.PublishTrevaluxUser, QStringLiteral("initial")) << "the account name is remembered all the same";
  // The FTP connection goes; Connect again logs in with the new password, without a question.
  const int dialogs = passwordDialogs;
  w->Server().Cancel();
  ASSERT_TRUE(WaitFor([&] { return w->tabLogin()->isEnabled() && w->pusOK()->isEnabled(); }, 20000));
  w->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return w->lstFolder()->count() > 0; }, 30000)) << w->staStatus()->text().toStdString();
  EXPECT_EQ(passwordDialogs, dialogs);
  EXPECT_TRUE(Bodies().last().endsWith("&user=initial&password=N3w-pass%21")) << Bodies().last().toStdString();
  EXPECT_TRUE(keychain->items.isEmpty());
  w->close();
  EXPECT_EQ(w->RunResult(), winPublish::Result::Cancelled);
}

TEST_F(PublishHosting, QuickRepublishThroughTheServiceUsesTheRememberedFolder) {
  // The keychain held the initial password: the new one replaces it, or every later quick
  // publish would fail.
  passwords->SetPassword(QStringLiteral("initial"), QStringLiteral("acct-pass"));
  AnswerPasswordDialog(QStringLiteral("N3w-pass!"));
  auto w = QuickHosting(QStringLiteral("initial"), QStringLiteral("/shop/"));
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 60000))
      << w->staStatus()->text().toStdString() << " " << TestUserInterface().Messages().join(u'|').toStdString();
  ASSERT_EQ(w->RunResult(), winPublishUpdate::Result::Published) << TestUserInterface().Messages().join(u'|').toStdString();
  EXPECT_EQ(passwordDialogs, 1);
  EXPECT_EQ(w->staPath()->text(), QStringLiteral("/www.shop.example/")) << "the alias stands for the folder";
  EXPECT_EQ(w->WorkingDirectoryPath(), QStringLiteral("/shop/"));
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/shop/index.html")), QByteArray("<html>home</html>"));
  EXPECT_TRUE(ReadAll(log).contains("AUTH TLS")) << "the handed-out account is reached encrypted";
  EXPECT_TRUE(mOutput->played.join(u' ').contains(QStringLiteral("sndComplete")));
  EXPECT_EQ(Saved(QStringLiteral("initial")), QStringLiteral("N3w-pass!"));
  EXPECT_EQ(keychain->items.size(), 1) << "the quick window stores no account of its own";
  EXPECT_TRUE(prefs.PublishTrevaluxUser.isEmpty());
  EXPECT_TRUE(w->Hosting().NewPassword.isEmpty());
}

TEST_F(PublishHosting, QuickRepublishLeavesAKeychainWithoutTheOldPasswordAlone) {
  // The password was typed for this run only: the new one is not saved either.
  AnswerPasswordDialog(QStringLiteral("N3w-pass!"));
  auto w = QuickHosting(QStringLiteral("initial"), QStringLiteral("/shop/"));
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 60000)) << w->staStatus()->text().toStdString();
  ASSERT_EQ(w->RunResult(), winPublishUpdate::Result::Published);
  EXPECT_TRUE(keychain->items.isEmpty());
}

TEST_F(PublishHosting, QuickRepublishLoginFailuresEndCancelledWithAMessage) {
  const struct Row {
    const char* user;
    QString message;
  } rows[] = {
      {"wrong", Tr("PublishErrorUserPasswordIncorrect")},
      {"blocked", Tr("TrevaluxCloudErrorBlocked")},
      {"other", Tr("TrevaluxCloudErrorServiceUnavailable", QStringLiteral("maintenance"))},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.user);
    TestUserInterface().Clear();
    auto w = QuickHosting(QString::fromLatin1(r.user), QStringLiteral("/shop/"));
    ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 30000));
    EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Cancelled);
    ASSERT_TRUE(WaitFor([&] { return !TestUserInterface().Messages().isEmpty(); }, 5000));
    EXPECT_TRUE(TestUserInterface().Messages()[0].endsWith(r.message)) << TestUserInterface().Messages()[0].toStdString();
  }
  // A new password not given: nothing is told, the window stays not connected until stopped.
  TestUserInterface().Clear();
  AnswerPasswordDialog(QString());
  auto w = QuickHosting(QStringLiteral("initial"), QStringLiteral("/shop/"));
  ASSERT_TRUE(WaitFor([&] { return passwordDialogs == 1 && w->staStatus()->text() == Tr("PublishStatusNotConnected"); },
                      30000));
  WaitFor([] { return false; }, 200);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty());
  w->pusCancel_Action();
  EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Cancelled);
  EXPECT_FALSE(ReadAll(log).contains("USER"));
}

TEST_F(PublishHosting, HostingEventsSetTheStatusAndTheStartFolderByTheirRules) {
  auto w = HostingDialog(QStringLiteral("ok"), false);
  // A status other than 0 or 1 leaves the text, but the bar follows every status.
  w->tcpTrevaluxHosting_StatusChanged(1, 0, 0);
  EXPECT_EQ(w->staStatus()->text(), Tr("PublishStatusConnecting"));
  w->tcpTrevaluxHosting_StatusChanged(5, 3, 10);
  EXPECT_EQ(w->staStatus()->text(), Tr("PublishStatusConnecting"));
  EXPECT_EQ(w->proStatus()->maximum(), 10);
  EXPECT_EQ(w->proStatus()->value(), 3);
  // Without the protocol view (no debug mode) no hosting line is kept.
  w->tcpTrevaluxHosting_ProtocolMessage(QStringLiteral("Orvahost: plan - basic"));
  EXPECT_TRUE(w->txtProtocol()->toPlainText().isEmpty());
  // A cancelled new password tells nothing and still resets.
  TestUserInterface().Clear();
  w->tcpTrevaluxHosting_Error(0, QStringLiteral("User Canceld"));
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty());
  ExpectNotConnected(*w);

  // The start folder: one usable alias opens its folder; several, or a name that is no plain
  // folder name, leave it at the root.
  prefs.FtpPort = 1;  // nobody answers: only what the handler set up is looked at
  const struct {
    QHash<QString, QString> aliases;
    const char* start;
  } rows[] = {
      {{{"site1", "www.site1.example"}}, "/site1/"},
      {{{"a", "a.example"}, {"b", "b.example"}}, "/"},
      {{{"../up", "x.example"}}, "/"},
      {{{"two/levels", "x.example"}}, "/"},
      {{}, "/"},
  };
  const QHash<QString, QString> reply{{"ftpserver", "127.0.0.1"}, {"ftpuser", "u"}, {"ftppassword", "p"}};
  for (const auto& r : rows) {
    auto d = HostingDialog(QStringLiteral("ok"), false);
    d->cheSSL()->setChecked(false);
    d->tcpTrevaluxHosting_LoginSuccessful(reply, r.aliases);
    EXPECT_EQ(d->WorkingDirectoryPath(), QString::fromLatin1(r.start)) << r.aliases.keys().join(u',').toStdString();
    EXPECT_TRUE(d->Server().UseSsl);
    EXPECT_EQ(d->Server().Port, 1);
    d->pusCancel_Action();
  }

  // The quick window shows the remembered folder under its alias, and starts in it whatever the
  // aliases are.
  const struct {
    QHash<QString, QString> aliases;
    const char* shown;
  } quick[] = {
      {{{"SHOP", "www.shop.example"}}, "/www.shop.example/news/"},
      {{{"other", "o.example"}}, "/shop/news/"},
      {{{"shop", "www.shop.example"}, {"blog", "blog.example"}}, "/www.shop.example/news/"},
  };
  for (const auto& q : quick) {
    auto u = std::make_unique<winPublishUpdate>(prefs, passwords.get());
    u->LoginPath = QStringLiteral("/shop/news/");
    u->show();
    u->Start();
    u->timStart.stop();
    u->Run().tcpTrevaluxHosting_LoginSuccessful(reply, q.aliases);
    EXPECT_EQ(u->staPath()->text(), QString::fromLatin1(q.shown));
    EXPECT_EQ(u->Server().WorkingDirectoryPath, QStringLiteral("/shop/news/"));
    u->pusCancel_Action();
  }
  EXPECT_TRUE(keychain->items.isEmpty());
}

namespace {
// The publish windows against OpenSSH's sshd: the login folder holds the folder "www".
class PublishSftp : public PublishDialog {
 protected:
  void SetUp() override {
    PublishDialog::SetUp();
    qunsetenv("SSH_AUTH_SOCK");
    home = mTemp.path() + QStringLiteral("/ssh-home");
    QDir().mkpath(home + QStringLiteral("/www"));
    QDir().mkpath(mTemp.path() + QStringLiteral("/sshd"));
    sshd = std::make_unique<claSshd>(home, mTemp.path() + QStringLiteral("/sshd"));
    knownHosts = mTemp.path() + QStringLiteral("/known_hosts");
  }
  // The user's known hosts and keys are the test's.
  void UseTestSsh(claPublishWindowServer& client) {
    client.KnownHostsFile = knownHosts;
    client.KeyFolder = QFileInfo(sshd->UserKey).absolutePath();
  }
  QString home, knownHosts;
  std::unique_ptr<claSshd> sshd;
};
}  // namespace

TEST_F(PublishSftp, TheDialogPublishesOverSftpAfterTheHostKeyIsAccepted) {
  auto w = Dialog();
  UseTestSsh(w->Server());
  w->tabLogin()->setCurrentIndex(1);
  w->comProtocolFtp()->setCurrentIndex(1);
  EXPECT_FALSE(w->cheSSL()->isEnabled());
  EXPECT_FALSE(w->cheSSL()->isVisibleTo(w.get()));
  EXPECT_EQ(w->tabLogin()->tabText(1), QStringLiteral("SFTP"));
  w->comServerFtp()->setEditText(QStringLiteral("127.0.0.1:%1").arg(sshd->Port));
  w->txtUserFtp()->setText(QStringLiteral("site"));
  // The user's key logs in: the password may stay empty.
  EXPECT_TRUE(w->pusOK()->isEnabled());
  const qsizetype questions = TestUserInterface().Questions().size();
  TestUserInterface().SetChoiceAnswer(claUserInterface::Choice::Alternate);
  w->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return w->lstFolder()->count() > 0; }, 20000)) << w->staStatus()->text().toStdString();
  ASSERT_EQ(TestUserInterface().Questions().size(), questions + 1);
  EXPECT_TRUE(TestUserInterface().Questions().last().contains(SshFingerprint(sshd->HostKey + QStringLiteral(".pub"))))
      << TestUserInterface().Questions().last().toStdString();
  EXPECT_EQ(Rows(*w), QStringList{QStringLiteral("www")});
  EXPECT_EQ(w->canSsl()->Status(), 3);

  w->lstFolder()->setCurrentRow(0);
  w->pusOK_Action();
  // SFTP names folders from the server's root: the login folder is the user's home.
  ASSERT_TRUE(WaitFor([&] { return w->WorkingDirectoryPath() == home + QStringLiteral("/www/") && w->staPath()->isVisible(); },
                      20000));
  w->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, 60000)) << w->staStatus()->text().toStdString();
  EXPECT_EQ(w->RunResult(), winPublish::Result::Published) << TestUserInterface().Messages().join(u'|').toStdString();
  EXPECT_EQ(w->ProtocolFtp(), QStringLiteral("sftp"));
  EXPECT_EQ(ReadAll(home + QStringLiteral("/www/page2.html")), QByteArray("<html>two</html>"));
  EXPECT_EQ(ReadAll(home + QStringLiteral("/www/media/pic.png")), QByteArray(3000, 'p'));
  EXPECT_TRUE(ReadAll(knownHosts).contains(QByteArray("[127.0.0.1]:").append(QByteArray::number(sshd->Port))));
  TestUserInterface().SetChoiceAnswer(claUserInterface::Choice::Cancel);
}

TEST_F(PublishSftp, QuickRepublishGoesOverSftpAndRefusesAChangedHostKey) {
  const QList<QByteArray> key = ReadAll(sshd->HostKey + QStringLiteral(".pub")).split(' ');
  WriteAll(knownHosts, "[127.0.0.1]:" + QByteArray::number(sshd->Port) + ' ' + key.value(0) + ' ' + key.value(1) + '\n');
  const auto quick = [&] {
    auto w = std::make_unique<winPublishUpdate>(prefs);
    w->LoginServer = QStringLiteral("127.0.0.1:%1").arg(sshd->Port);
    w->LoginUser = QStringLiteral("site");
    w->LoginPath = QStringLiteral("/www/");
    w->LoginProtocol = QStringLiteral("sftp");
    UseTestSsh(w->Server());
    w = StartQuick(std::move(w));
    EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }, 60000)) << w->staStatus()->text().toStdString();
    return w;
  };
  EXPECT_EQ(quick()->RunResult(), winPublishUpdate::Result::Published) << TestUserInterface().Messages().join(u'|').toStdString();
  EXPECT_EQ(ReadAll(home + QStringLiteral("/www/index.html")), QByteArray("<html>home</html>"));

  // Another key on record for the server: nothing goes, and the user is told why.
  const QString other = mTemp.path() + QStringLiteral("/other_key");
  MakeSshKey(other);
  const QList<QByteArray> otherKey = ReadAll(other + QStringLiteral(".pub")).split(' ');
  WriteAll(knownHosts, "[127.0.0.1]:" + QByteArray::number(sshd->Port) + ' ' + otherKey.value(0) + ' ' + otherKey.value(1) + '\n');
  QFile::remove(home + QStringLiteral("/www/index.html"));
  const qsizetype messages = TestUserInterface().Messages().size();
  EXPECT_EQ(quick()->RunResult(), winPublishUpdate::Result::Cancelled);
  ASSERT_GT(TestUserInterface().Messages().size(), messages);
  EXPECT_TRUE(TestUserInterface().Messages().last().contains(QStringLiteral("not the one on record")))
      << TestUserInterface().Messages().last().toStdString();
  EXPECT_FALSE(QFile::exists(home + QStringLiteral("/www/index.html")));
}

// After an upload that failed the dialog is back at its folder list with nothing running: its
// left button cancels again instead of reading "Stop". A long status line leaves the window's
// width alone.
TEST_F(PublishDialog, AFailedUploadGivesTheButtonBackItsCancelAndLongStatusKeepsTheWidth) {
  StartServer(false);
  auto w = Dialog();
  const QString cancel = Multilingual::GetString(QStringLiteral("ButtonCancel"));
  EXPECT_EQ(w->pusCancel()->text(), cancel);
  const int width = w->width();
  const int least = w->minimumSizeHint().width();
  w->staStatus()->setText(QString(400, u'x'));
  QCoreApplication::processEvents();
  EXPECT_EQ(w->minimumSizeHint().width(), least);
  EXPECT_EQ(w->width(), width);

  FillFtp(*w, false);
  TestUserInterface().SetQuestionAnswer(true);
  w->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return w->lstFolder()->count() > 0; }, 20000)) << w->staStatus()->text().toStdString();
  w->lstFolder()->clearSelection();
  w->PublishWebsite(false, false);
  // The root holds a folder: the upload starts on the yes, asked once this event has returned.
  ASSERT_TRUE(WaitFor([&] { return w->pusCancel()->text() == Multilingual::GetString(QStringLiteral("ButtonStop")); }, kEventTurn));
  // The client reports the run as broken off.
  w->tcpServer_PublishFinished(false);
  EXPECT_EQ(w->pusCancel()->text(), cancel);
  EXPECT_TRUE(w->pusOK()->isVisible());
  w->pusCancel_Action();
  EXPECT_EQ(w->RunResult(), winPublish::Result::Cancelled);
}

// The quick re-publish window with the user's key locked by a passphrase: the sheet comes over
// the window (again after a wrong passphrase), and once a passphrase opened the key the next
// run of the program's session logs in without asking. Cancel in the sheet ends the run, told.
TEST_F(PublishSftp, ALockedKeysPassphraseIsAskedInASheetAndKeptForTheSession) {
  const QString phrase = QStringLiteral("sheet phrase");
  RunProgram(RequireProgram(QStringLiteral("ssh-keygen")), {"-q", "-p", "-P", "", "-N", phrase, "-f", sshd->UserKey});
  const QList<QByteArray> key = ReadAll(sshd->HostKey + QStringLiteral(".pub")).split(' ');
  WriteAll(knownHosts, "[127.0.0.1]:" + QByteArray::number(sshd->Port) + ' ' + key.value(0) + ' ' + key.value(1) + '\n');
  // What the user types in each sheet in turn (a null string presses Cancel), and what each
  // sheet said over which window.
  QStringList typing;
  QStringList shown;
  QList<QWidget*> over;
  // The watch ends with the test: its timers go with this object.
  QObject watching;
  std::function<void()> watch = [&] {
    QTimer::singleShot(5, &watching, [&] {
      auto* sheet = qobject_cast<winKeyPassphrase*>(QApplication::activeModalWidget());
      if (!sheet) return watch();
      shown << sheet->Label1()->text();
      over << sheet->parentWidget();
      const QString answer = typing.isEmpty() ? QString() : typing.takeFirst();
      if (answer.isNull()) {
        sheet->pusCancel()->click();
      } else {
        sheet->txtPassphrase()->setText(answer);
        sheet->pusOK()->click();
      }
      if (!typing.isEmpty()) watch();
    });
  };
  const auto quick = [&](claPasswordManager* passwords, const QStringList& answers) {
    typing = answers;
    shown.clear();
    over.clear();
    auto w = std::make_unique<winPublishUpdate>(prefs, passwords);
    w->LoginServer = QStringLiteral("127.0.0.1:%1").arg(sshd->Port);
    w->LoginUser = QStringLiteral("site");
    w->LoginPath = QStringLiteral("/www/");
    w->LoginProtocol = QStringLiteral("sftp");
    UseTestSsh(w->Server());
    w->SetPublishFolder(site.folder, nullptr, site.folder);
    w->SolvantoInfoFile = &site.manifest;
    w->Server().ServerCheckGiveUpMs = 300;
    w->timStart.setInterval(10);
    w->timPublish.setInterval(10);
    w->show();
    if (!answers.isEmpty()) watch();
    w->Start();
    EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }, 60000)) << w->staStatus()->text().toStdString();
    for (QWidget* parent : std::as_const(over)) EXPECT_EQ(parent, w.get()) << "the sheet is over the window";
    return w;
  };
  auto keychain = std::make_unique<MemoryKeychain>();
  MemoryKeychain* held = keychain.get();
  claPasswordManager session(std::move(keychain));

  EXPECT_EQ(quick(&session, {QStringLiteral("not it"), phrase})->RunResult(), winPublishUpdate::Result::Published)
      << TestUserInterface().Messages().join(u'|').toStdString();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_TRUE(shown[0].contains(sshd->UserKey)) << shown[0].toStdString();
  EXPECT_TRUE(shown[1].contains(QStringLiteral("does not open"))) << shown[1].toStdString();
  EXPECT_EQ(ReadAll(home + QStringLiteral("/www/index.html")), QByteArray("<html>home</html>"));

  QFile::remove(home + QStringLiteral("/www/index.html"));
  site.Finish();
  EXPECT_EQ(quick(&session, {})->RunResult(), winPublishUpdate::Result::Published);
  EXPECT_TRUE(shown.isEmpty()) << "asked again in the same session";
  EXPECT_TRUE(held->items.isEmpty()) << "a passphrase went into the keychain";
  EXPECT_TRUE(session.GetSave().isEmpty());

  // Another session, and the sheet cancelled: nothing is sent, and the user is told why.
  QFile::remove(home + QStringLiteral("/www/index.html"));
  site.Finish();
  claPasswordManager next(std::make_unique<MemoryKeychain>());
  const qsizetype messages = TestUserInterface().Messages().size();
  EXPECT_EQ(quick(&next, {QString()})->RunResult(), winPublishUpdate::Result::Cancelled);
  EXPECT_EQ(shown.size(), 1);
  ASSERT_GT(TestUserInterface().Messages().size(), messages);
  EXPECT_TRUE(TestUserInterface().Messages().last().contains(Tr("PublishKeyPassphraseCancelled", sshd->UserKey)))
      << TestUserInterface().Messages().last().toStdString();
  EXPECT_FALSE(QFile::exists(home + QStringLiteral("/www/index.html")));
}

// The boxes below run their own event loop, as QMessageBox::exec does, and are answered only once
// the server has closed the connection: a box shown inside the connection's own signal returned
// into a deleted socket after OK, and the program was gone. Each failure is told once, in the
// words of what happened, and the window is back at its login form.
TEST_F(PublishDialog, AConnectionEndedWhileItsBoxIsOpenIsToldOnceAndTheWindowLives) {
  const struct Row {
    const char* name;
    QStringList faults;
    const char* told;
    const char* words;  // the server's own, which the message passes on
  } rows[] = {
      {"421 at the greeting", {QStringLiteral("--max-cons-per-ip"), QStringLiteral("1")}, "PublishErrorConnectionRefuse",
       "Too many connections"},
      {"idle close while the folder list is open", {QStringLiteral("--idle-close"), QStringLiteral("1")},
       "PublishErrorDropConnection", "timed out"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server.reset();
    server = std::make_unique<claPyFtpd>(remote, log, QString(), nullptr, row.faults);
    // The one connection the first row's server allows, taken and greeted.
    QTcpSocket taken;
    const bool greeting = row.faults.first() == QStringLiteral("--max-cons-per-ip");
    if (greeting) {
      taken.connectToHost(QHostAddress::LocalHost, server->Port);
      ASSERT_TRUE(WaitFor([&] { return taken.canReadLine(); }, kServerStart)) << "no greeting";
    }
    auto w = Dialog();
    FillFtp(*w, false);
    const qsizetype messages = TestUserInterface().Messages().size();
    TestUserInterface().SetBoxesRunLoop(true, [&] { return !w->Server().IsConnected(); });
    w->pusOK_Action();
    if (!greeting) ASSERT_TRUE(WaitFor([&] { return w->lstFolder()->count() > 0; }, kEventTurn));
    ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > messages && TestUserInterface().OpenBoxes() == 0; },
                        kEventTurn))
        << w->staStatus()->text().toStdString();
    // What the connection's end still sets off has run.
    ASSERT_TRUE(WaitFor([&] { return w->pusOK()->isEnabled() && !w->Server().IsConnected(); }, kEventTurn));
    QCoreApplication::processEvents();
    TestUserInterface().SetBoxesRunLoop(true);
    const QStringList told = TestUserInterface().Messages().mid(messages);
    ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
    EXPECT_TRUE(told.first().contains(Multilingual::GetString(QString::fromLatin1(row.told)))) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(QString::fromLatin1(row.words))) << told.first().toStdString();
    if (!greeting) EXPECT_FALSE(told.first().contains(Multilingual::GetString(QStringLiteral("PublishErrorConnectionRefuse"))));
    EXPECT_EQ(TestUserInterface().BoxesTimedOut(), 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->pusOK()->text(), Multilingual::GetString(QStringLiteral("ButtonConnect")));
    EXPECT_TRUE(w->tabLogin()->isEnabled());
  }
}

// A server that refuses the quick re-publish's connection (its 421 at the greeting) is told with
// its own words, once.
TEST_F(PublishDialog, QuickRepublishTellsTheServersWordsWhenItRefusesTheConnection) {
  prefs.FtpSsl = false;
  server = std::make_unique<claPyFtpd>(remote, log, QString(), nullptr, QStringList{QStringLiteral("--max-cons-per-ip"), QStringLiteral("1")});
  // The one connection the server allows, taken and greeted.
  QTcpSocket taken;
  taken.connectToHost(QHostAddress::LocalHost, server->Port);
  ASSERT_TRUE(WaitFor([&] { return taken.canReadLine(); }, kServerStart)) << "no greeting";
  const qsizetype messages = TestUserInterface().Messages().size();
  auto w = Quick(QStringLiteral("/existing/"));
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, kPublishRun));
  ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > messages && TestUserInterface().OpenBoxes() == 0; },
                      kEventTurn));
  QCoreApplication::processEvents();
  EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Cancelled);
  const QStringList told = TestUserInterface().Messages().mid(messages);
  ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
  EXPECT_TRUE(told.first().contains(Multilingual::GetString(QStringLiteral("PublishErrorConnectionRefuse")))) << told.first().toStdString();
  EXPECT_TRUE(told.first().contains(QStringLiteral("Too many connections"))) << told.first().toStdString();
}

// The question about a refused file stays open past the server's idle limit: the run holds (no
// final manifest, the probe still up, no file stored after the refusal but those already on
// their way), the sessions the server closes meanwhile are made again after the answer, and the
// answer decides: Continue stores the rest and names the file at the end, Stop stores nothing
// more. Either way the probe is removed and the window lives. An answer once ended the program.
TEST_F(PublishDialog, TheRefusedFileQuestionHoldsTheRunPastTheIdleLimitAndItsAnswerDecides) {
  for (int i = 0; i < 12; ++i) site.Write(QStringLiteral("media/f%1.jpg").arg(i), QByteArray(2000 + i, char('a' + i)));
  site.Finish();
  prefs.SetPublishConnections(3);
  const int sessions = 1 + 3;  // the run's own connection and its lanes
  prefs.DebugMode = true;      // the window shows the protocol, which tells each session's end
  for (const bool carryOn : {true, false}) {
    SCOPED_TRACE(carryOn ? "Continue" : "Stop");
    ASSERT_NO_FATAL_FAILURE(StartRefusingIdleServer());
    auto w = Dialog();
    ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*w));
    const qsizetype questions = TestUserInterface().Questions().size();
    const qsizetype messages = TestUserInterface().Messages().size();
    TestUserInterface().SetQuestionAnswer(carryOn);
    bool closedMeanwhile = false;
    bool heldOnServer = true;
    std::optional<qsizetype> storedAtAsking;
    qsizetype storedAtAnswer = 0;
    std::optional<qsizetype> openedAtAsking;
    qsizetype openedAtAnswer = 0;
    TestUserInterface().SetBoxesRunLoop(true, [&] {
      // The message told after the question is answered at once: the run has ended by then.
      if (TestUserInterface().Messages().size() != messages) return true;
      if (!storedAtAsking) storedAtAsking = Stored().size();
      if (!openedAtAsking) openedAtAsking = SessionsOpened();
      // The run holds: the probe stays, and the server keeps the updating manifest.
      if (!QFile::exists(remote + QStringLiteral("/existing/") + kServerCheck)) heldOnServer = false;
      if (!ReadAll(remote + QStringLiteral("/existing/") + kManifest).contains("*updating*")) heldOnServer = false;
      // Answered once the server has ended every idle session and the window has heard of each.
      closedMeanwhile = !w->Server().IsConnected() &&
                        IdleSessionsEndedAndTold(sessions, w->txtProtocol()->toPlainText());
      if (!closedMeanwhile) return false;
      storedAtAnswer = Stored().size();
      openedAtAnswer = SessionsOpened();
      return true;
    });
    w->lstFolder()->clearSelection();
    w->PublishWebsite(false, false);
    ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Questions().size() > questions &&
                                     TestUserInterface().OpenBoxes() == 0 && w->pusOK()->isVisible(); },
                        kPublishRun))
        << w->staStatus()->text().toStdString();
    // The run's end, told after either answer: a Stop names what the server lacks.
    ASSERT_TRUE(WaitFor([&] {
      return w->Server().Closed() && TestUserInterface().OpenBoxes() == 0 && TestUserInterface().Messages().size() > messages;
    }, kPublishRun)) << "the run ends";
    QCoreApplication::processEvents();
    TestUserInterface().SetBoxesRunLoop(true);
    EXPECT_TRUE(closedMeanwhile);
    EXPECT_TRUE(heldOnServer) << "the run went on while the question was open";
    ASSERT_TRUE(storedAtAsking.has_value());
    // Only the files already on their way when the refusal came, one a connection at most.
    EXPECT_LE(storedAtAnswer - *storedAtAsking, qsizetype(prefs.FtpConnections)) << Stored().join(u' ').toStdString();
    // The sessions the server closed are made again after the answer, not while it is awaited.
    EXPECT_EQ(openedAtAnswer, *openedAtAsking) << ServerLog().join(u' ').toStdString();
    EXPECT_EQ(TestUserInterface().BoxesTimedOut(), 0);
    const QStringList asked = TestUserInterface().Questions().mid(questions);
    ASSERT_EQ(asked.size(), 1) << asked.join(u'|').toStdString();
    EXPECT_TRUE(asked.first().contains(QStringLiteral("page2.html")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->RunResult(), winPublish::Result::Cancelled);
    EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/existing/") + kServerCheck)) << "the probe is removed";
    EXPECT_TRUE(ReadAll(remote + QStringLiteral("/existing/") + kManifest).contains("*updating*"));
    const QStringList told = TestUserInterface().Messages().mid(messages);
    ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("page2.html"))) << told.first().toStdString();
    EXPECT_EQ(told.first().contains(NextPublishSendsThem()), !carryOn) << told.first().toStdString();
    if (carryOn) {
      EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/index.html")), QByteArray("<html>home</html>")) << "went on";
      EXPECT_TRUE(told.first().contains(QStringLiteral("page2.html"))) << told.first().toStdString();
      for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(QFile::exists(remote + QStringLiteral("/existing/media/f%1.jpg").arg(i))) << i;
    } else {
      EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/existing/index.html"))) << "stopped";
    }
  }
}

// What a publish cut off while it wrote its manifest leaves (an empty manifest, one cut in its
// heading, or only an empty copy aside) is this website's interrupted publish: neither the window
// nor the quick re-publish asks whether to publish over another website (before, the quick
// re-publish ended as cancelled, its question answered for it), and the site goes up whole.
TEST_F(PublishDialog, AManifestACutPublishLeftIsThisWebsitesAndAsksNothing) {
  prefs.FtpSsl = false;
  StartServer(false);
  const struct {
    const char* name;
    bool quick;
    QByteArray manifest;
    bool aside;  // the bytes are the copy aside, no live manifest
  } rows[] = {
      {"window, an empty manifest", false, "", false},
      {"window, a manifest cut in its heading", false, "Solvanto 2.5\r47", false},
      {"quick re-publish, an empty manifest", true, "", false},
      {"quick re-publish, only an empty copy aside", true, "", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString folder = remote + QStringLiteral("/existing");
    ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
    WriteAll(folder + u'/' + (row.aside ? claServerFileNames::kManifestAside : kManifest), row.manifest);
    QFile::resize(log, 0);
    // A question would stop the publish.
    TestUserInterface().SetQuestionAnswer(false);
    const qsizetype questions = TestUserInterface().Questions().size();
    if (row.quick) {
      auto w = Quick(QStringLiteral("/existing/"));
      ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, kPublishRun)) << ServerLog().join(u'\n').toStdString();
      EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Published);
    } else {
      auto w = Dialog();
      ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*w));
      w->pusOK_Action();
      ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, kPublishRun)) << w->staStatus()->text().toStdString();
      EXPECT_EQ(w->RunResult(), winPublish::Result::Published);
    }
    EXPECT_EQ(TestUserInterface().Questions().size(), questions) << TestUserInterface().Questions().join(u'|').toStdString();
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/page2.html")), QByteArray("<html>two</html>"));
    EXPECT_FALSE(QFile::exists(folder + u'/' + claServerFileNames::kManifestAside));
    claSolvantoInfoFile left;
    left.SetData(QString::fromUtf8(ReadAll(folder + u'/' + kManifest)));
    EXPECT_FALSE(left.Updating);
    EXPECT_EQ(left.WebsiteId, site.manifest.WebsiteId);
  }
}

// A question before the publish (the folder holds a folder of its own, or another website) is
// asked once the button's or the run's event has returned, the connection held meanwhile: the
// server's idle close while it is open is told to nobody, and the answer decides. Publish makes
// the connection again and publishes; Cancel sends nothing (a window stays usable).
TEST_F(PublishDialog, AQuestionBeforeThePublishOutlastsTheServersIdleCloseAndItsAnswerDecides) {
  claTestSite other;
  other.folder = mTemp.path() + QStringLiteral("/other");
  other.version = site.version;
  other.Write(QStringLiteral("index.html"), "<html>another site</html>");
  other.Finish(999);
  prefs.FtpSsl = false;
  const struct {
    const char* name;
    bool quick;
    bool otherWebsite;
  } rows[] = {
      {"window, a folder in the folder", false, false},
      {"window, another website", false, true},
      {"quick re-publish, another website", true, true},
  };
  for (const auto& row : rows) {
    for (const bool yes : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (yes ? ", Publish" : ", Cancel"));
      const QString folder = remote + QStringLiteral("/existing");
      ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
      if (row.otherWebsite)
        ASSERT_TRUE(QFile::copy(other.folder + u'/' + kManifest, folder + u'/' + kManifest));
      else
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/older")));
      server.reset();
      server = std::make_unique<claPyFtpd>(remote, log, QString(), nullptr,
                                           QStringList{QStringLiteral("--idle-close"), QStringLiteral("1"), QStringLiteral("--log-sessions")});
      QFile::resize(log, 0);
      TestUserInterface().SetQuestionAnswer(yes);
      const qsizetype questions = TestUserInterface().Questions().size();
      const qsizetype messages = TestUserInterface().Messages().size();
      std::function<bool()> gone;
      bool closedMeanwhile = false;
      TestUserInterface().SetBoxesRunLoop(true, [&] {
        if (TestUserInterface().Questions().size() == questions) return true;  // not the question
        return closedMeanwhile = gone && gone() && ServerLog().filter(QStringLiteral("IDLE CLOSE")).size() > 0;
      });
      std::unique_ptr<QDialog> shown;
      claPublishWindowServer* client = nullptr;
      if (row.quick) {
        auto w = Quick(QStringLiteral("/existing/"));
        client = &w->Server();
        shown = std::move(w);
      } else {
        auto w = Dialog();
        ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*w));
        client = &w->Server();
        w->pusOK_Action();
        shown = std::move(w);
      }
      gone = [&] { return !client->IsConnected(); };
      ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Questions().size() > questions && TestUserInterface().OpenBoxes() == 0; },
                          kPublishRun));
      if (yes || row.quick)
        ASSERT_TRUE(WaitFor([&] { return !shown->isVisible(); }, kPublishRun)) << ServerLog().join(u'\n').toStdString();
      ASSERT_TRUE(WaitFor([&] { return TestUserInterface().OpenBoxes() == 0; }, kEventTurn));
      QCoreApplication::processEvents();
      TestUserInterface().SetBoxesRunLoop(true);
      EXPECT_TRUE(closedMeanwhile) << "the question was answered before the server closed the connection";
      EXPECT_EQ(TestUserInterface().BoxesTimedOut(), 0);
      EXPECT_EQ(TestUserInterface().Questions().size(), questions + 1);
      const QStringList told = TestUserInterface().Messages().mid(messages);
      if (yes) {
        EXPECT_EQ(shown->result(), QDialog::Accepted);
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/page2.html")), QByteArray("<html>two</html>"));
        EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
      } else {
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/page2.html")));
        EXPECT_TRUE(Stored().isEmpty()) << "nothing is sent: " << Stored().join(u' ').toStdString();
        if (!row.quick) {
          EXPECT_TRUE(shown->isVisible());
          EXPECT_LE(told.size(), 1) << told.join(u'|').toStdString();
          EXPECT_TRUE(WaitFor([&] { return static_cast<winPublish&>(*shown).pusOK()->isEnabled(); }, kEventTurn));
        } else {
          EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
        }
      }
    }
  }
}

// The server check's question (the site's address could not be confirmed) is asked once the
// network reply has returned, and holds the run: left open past the server's idle limit, it
// shows no other box on top and the run does not end under it; Ignore goes on over a connection
// made again and publishes, a sheet shut by Escape ends the run unpublished, told once.
TEST_F(PublishDialog, TheServerChecksQuestionOutlastsTheServersIdleCloseAndItsAnswerDecides) {
  prefs.FtpSsl = false;
  prefs.DebugMode = true;  // the window shows the protocol, which tells the session's end
  for (const bool ignore : {true, false}) {
    SCOPED_TRACE(ignore ? "Ignore" : "shut by Escape");
    const QString folder = remote + QStringLiteral("/existing");
    ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
    server.reset();
    server = std::make_unique<claPyFtpd>(remote, log, QString(), nullptr,
                                         QStringList{QStringLiteral("--idle-close"), QStringLiteral("1"), QStringLiteral("--log-sessions")});
    QFile::resize(log, 0);
    claProject project;
    // Nobody answers there: the probe cannot be confirmed.
    const claClosedPort nobody;
    project.Dyn().Assign(u"PageUrl", QStringLiteral("http://127.0.0.1:%1/site").arg(nobody.Port()).toUtf8());
    claCreateWebsite build(&project, site.folder, BuildKind::Publish);
    auto w = Dialog();
    w->CreateWebsite = &build;
    ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*w));
    TestUserInterface().SetQuestionAnswer(true);
    const qsizetype messages = TestUserInterface().Messages().size();
    int sheets = 0;
    bool closedMeanwhile = false;
    qsizetype toldWhileAsked = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* sheet = qobject_cast<winBuildError*>(widget);
        if (!sheet || !sheet->isVisible()) continue;
        if (!sheet->property("seen").toBool()) {
          sheet->setProperty("seen", true);
          ++sheets;
        }
        toldWhileAsked = TestUserInterface().Messages().size() - messages;
        // Answered once the server has ended the idle session and the window has heard of it.
        if (!IdleSessionsEndedAndTold(1, w->txtProtocol()->toPlainText())) continue;
        closedMeanwhile = true;
        if (ignore) sheet->pusCancel()->click();
        else sheet->reject();
      }
    });
    answer.start();
    w->lstFolder()->clearSelection();
    w->PublishWebsite(false, false);
    if (ignore) {
      // In debug mode the window stays open for its protocol once the run is over.
      ASSERT_TRUE(WaitFor([&] { return w->RunResult() == winPublish::Result::Published || TestUserInterface().Messages().size() > messages; },
                          kPublishRun, "the publish's end"))
          << w->staStatus()->text().toStdString() << "\n" << w->txtProtocol()->toPlainText().right(3000).toStdString();
    } else {
      ASSERT_TRUE(WaitFor([&] { return w->Server().Closed() && TestUserInterface().OpenBoxes() == 0 &&
                                       TestUserInterface().Messages().size() > messages; },
                          kPublishRun, "the run's end told"))
          << w->txtProtocol()->toPlainText().right(3000).toStdString();
    }
    answer.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheets, 1);
    EXPECT_TRUE(closedMeanwhile) << "the question was answered before the server closed the connection";
    EXPECT_EQ(toldWhileAsked, 0) << "a box on top of the open question: "
                                 << TestUserInterface().Messages().mid(messages).join(u'|').toStdString();
    const QStringList told = TestUserInterface().Messages().mid(messages);
    if (ignore) {
      EXPECT_EQ(w->RunResult(), winPublish::Result::Published) << told.join(u'|').toStdString();
      EXPECT_EQ(ReadAll(folder + QStringLiteral("/page2.html")), QByteArray("<html>two</html>"));
      EXPECT_FALSE(ReadAll(folder + u'/' + kManifest).contains("*updating*"));
      EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    } else {
      EXPECT_NE(w->RunResult(), winPublish::Result::Published);
      EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/page2.html")));
      ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
      EXPECT_TRUE(told.first().contains(Multilingual::GetString(QStringLiteral("PublishErrorPageUrlCancelled"))))
          << told.first().toStdString();
      EXPECT_TRUE(w->isVisible());
    }
    EXPECT_FALSE(QFile::exists(folder + u'/' + kServerCheck)) << "the probe is removed";
  }
}

// A folder's mode the server keeps (its SITE CHMOD refused) leaves the site's forms, blog and shop
// unable to store anything: the window tells it as the command line prints it, once the run has
// published, and not as a failure.
TEST_F(PublishDialog, AFolderModeTheServerRefusedIsToldAfterThePublish) {
  const QString saved = QStringLiteral("support/saved");
  ServeRefusingTheModeOf(saved);
  auto w = Dialog();
  ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*w));
  TestUserInterface().SetQuestionAnswer(true);
  const qsizetype messages = TestUserInterface().Messages().size();
  const qsizetype errors = TestUserInterface().Errors().size();
  w->lstFolder()->clearSelection();
  w->PublishWebsite(false, false);
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, kPublishRun, "the publish's end")) << w->staStatus()->text().toStdString();
  EXPECT_EQ(w->RunResult(), winPublish::Result::Published);
  ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > messages && TestUserInterface().OpenBoxes() == 0; },
                      kEventTurn, "the refused mode told"));
  EXPECT_EQ(TestUserInterface().Errors().size(), errors) << "a published site's warning was told as an error";
  const QStringList told = TestUserInterface().Messages().mid(messages);
  ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
  for (const QString& warning : w->Server().Warnings())
    EXPECT_TRUE(told.first().contains(warning)) << told.first().toStdString() << "\nlacks: " << warning.toStdString();
  EXPECT_TRUE(told.first().contains(saved)) << told.first().toStdString();
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/page2.html")), QByteArray("<html>two</html>"));
}

// The quick re-publish tells a folder's mode the server kept as the publish window does, once its
// window has gone, and publishes.
TEST_F(PublishDialog, AFolderModeTheServerRefusedIsToldAfterTheQuickRepublish) {
  const QString saved = QStringLiteral("support/saved");
  ServeRefusingTheModeOf(saved);
  prefs.FtpSsl = false;
  TestUserInterface().SetQuestionAnswer(true);
  const qsizetype messages = TestUserInterface().Messages().size();
  const qsizetype errors = TestUserInterface().Errors().size();
  auto w = Quick(QStringLiteral("/existing/"));
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, kPublishRun, "the quick re-publish's end")) << w->staStatus()->text().toStdString();
  EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Published);
  ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > messages && TestUserInterface().OpenBoxes() == 0; },
                      kEventTurn, "the refused mode told"));
  EXPECT_EQ(TestUserInterface().Errors().size(), errors) << "a published site's warning was told as an error";
  const QStringList told = TestUserInterface().Messages().mid(messages);
  ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
  ASSERT_FALSE(w->Server().Warnings().isEmpty());
  for (const QString& warning : w->Server().Warnings())
    EXPECT_TRUE(told.first().contains(warning)) << told.first().toStdString() << "\nlacks: " << warning.toStdString();
  EXPECT_TRUE(told.first().contains(saved)) << told.first().toStdString();
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/page2.html")), QByteArray("<html>two</html>"));
}

// A Stop in the middle of the upload closes the window and tells, as a note and no error, what
// the server holds now and that a publish to that server (named: the project's next publish may
// go to another) sends the rest: each file it names is not on the server, and every other one is.
TEST_F(PublishDialog, AStopInTheMiddleOfTheUploadTellsWhatTheNextPublishSends) {
  for (int i = 0; i < 12; ++i) site.Write(QStringLiteral("media/f%1.jpg").arg(i), QByteArray(4000 + i, char('a' + i)));
  site.Finish();
  prefs.SetPublishConnections(1);
  // Each reply a quarter of a second late: the Stop comes while most of the site is still to go.
  server = std::make_unique<claPyFtpd>(remote, log, QString(), nullptr, QStringList{QStringLiteral("--delay-ms"), QStringLiteral("250")});
  auto w = Dialog();
  ASSERT_NO_FATAL_FAILURE(BrowseToExisting(*w));
  TestUserInterface().SetQuestionAnswer(true);
  const qsizetype messages = TestUserInterface().Messages().size();
  const qsizetype errors = TestUserInterface().Errors().size();
  QFile::resize(log, 0);
  w->lstFolder()->clearSelection();
  w->PublishWebsite(false, false);
  // Some of the site's own files are up (beyond the updating manifest and the probe).
  ASSERT_TRUE(WaitFor([&] { return Stored().size() >= 5 || !w->isVisible(); }, kPublishRun, "a part of the upload"))
      << Stored().join(u' ').toStdString();
  ASSERT_TRUE(w->isVisible()) << "the run ended before the Stop";
  w->pusCancel_Action();
  EXPECT_FALSE(w->isVisible());
  EXPECT_NE(w->RunResult(), winPublish::Result::Published);
  ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > messages && TestUserInterface().OpenBoxes() == 0; },
                      kEventTurn, "the Stop told"));
  ASSERT_TRUE(WaitFor([&] { return w->Server().Closed(); }, kEventTurn, "the connection's end"));
  const QStringList told = TestUserInterface().Messages().mid(messages);
  ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
  const QString text = told.first();
  EXPECT_TRUE(text.contains(Multilingual::GetString(QStringLiteral("PublishErrorPublishStopped")))) << text.toStdString();
  EXPECT_EQ(TestUserInterface().Errors().size(), errors) << "the user's Stop was told as an error";
  const QString where = QStringLiteral("ftp://127.0.0.1:%1/existing/").arg(server->Port);
  const QString sends = Multilingual::GetString(QStringLiteral("PublishErrorLeftForPublishTo"), QStringLiteral("\x01"), where)
                            .section(u'\x01', 1);
  EXPECT_TRUE(text.contains(sends)) << text.toStdString();
  EXPECT_TRUE(text.contains(where)) << "the end does not name the server that holds the half-sent site: " << text.toStdString();
  int named = 0;
  for (int i = 0; i < 12; ++i) {
    const QString file = QStringLiteral("media/f%1.jpg").arg(i);
    const bool there = ReadAll(remote + QStringLiteral("/existing/") + file).size() == 4000 + i;
    if (text.contains(QStringLiteral("f%1.jpg").arg(i))) {
      ++named;
      EXPECT_FALSE(there) << file.toStdString() << " is named as left but is on the server";
    } else {
      EXPECT_TRUE(there) << file.toStdString() << " is not on the server and not named";
    }
  }
  EXPECT_GT(named, 0) << text.toStdString();
  EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/existing/") + kServerCheck)) << "the probe is removed";
  // The quick re-publish names the server it goes to before it starts, as the end named it, and
  // a publish to that server finishes the site there.
  auto quick = Quick(QStringLiteral("/existing/"));
  const QString named_ = quick->staServer()->text();
  EXPECT_TRUE(text.contains(named_ + QStringLiteral("/existing/"))) << named_.toStdString() << " | " << text.toStdString();
  ASSERT_TRUE(WaitFor([&] { return !quick->isVisible(); }, kPublishRun, "the quick re-publish's end"))
      << quick->staStatus()->text().toStdString();
  EXPECT_EQ(quick->RunResult(), winPublishUpdate::Result::Published);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/media/f%1.jpg").arg(i)).size(), 4000 + i) << i;
}

// The same in the quick re-publish: the question left open past the server's idle limit holds the
// run, and its answer decides; the window ends, not published, its end told once after the answer.
TEST_F(PublishDialog, QuickRepublishHoldsForTheRefusedFileQuestionPastTheIdleLimit) {
  for (int i = 0; i < 12; ++i) site.Write(QStringLiteral("media/f%1.jpg").arg(i), QByteArray(2000 + i, char('a' + i)));
  site.Finish();
  prefs.FtpSsl = false;
  prefs.SetPublishConnections(3);
  const int sessions = 1 + 3;  // the run's own connection and its lanes
  prefs.DebugMode = true;      // the window shows the protocol, which tells each session's end
  for (const bool carryOn : {true, false}) {
    SCOPED_TRACE(carryOn ? "Continue" : "Stop");
    ASSERT_NO_FATAL_FAILURE(StartRefusingIdleServer());
    TestUserInterface().SetQuestionAnswer(carryOn);
    const qsizetype questions = TestUserInterface().Questions().size();
    const qsizetype messages = TestUserInterface().Messages().size();
    bool heldOnServer = true;
    bool closedMeanwhile = false;
    std::optional<qsizetype> openedAtAsking;
    qsizetype openedAtAnswer = 0;
    winPublishUpdate* shown = nullptr;
    TestUserInterface().SetBoxesRunLoop(true, [&] {
      if (TestUserInterface().Questions().size() == questions) return true;  // not the question
      if (TestUserInterface().Messages().size() != messages) return true;  // the end's message
      if (!openedAtAsking) openedAtAsking = SessionsOpened();
      if (!QFile::exists(remote + QStringLiteral("/existing/") + kServerCheck)) heldOnServer = false;
      if (!ReadAll(remote + QStringLiteral("/existing/") + kManifest).contains("*updating*")) heldOnServer = false;
      // Answered once the server has ended every idle session and the window has heard of each.
      closedMeanwhile = shown && !shown->Server().IsConnected() &&
                        IdleSessionsEndedAndTold(sessions, shown->txtProtocol()->toPlainText());
      if (closedMeanwhile) openedAtAnswer = SessionsOpened();
      return closedMeanwhile;
    });
    auto w = Quick(QStringLiteral("/existing/"));
    shown = w.get();
    ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, kPublishRun)) << w->staStatus()->text().toStdString();
    ASSERT_TRUE(WaitFor([&] { return TestUserInterface().OpenBoxes() == 0; }, kEventTurn));
    TestUserInterface().SetBoxesRunLoop(true);
    shown = nullptr;
    EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Cancelled);
    EXPECT_TRUE(closedMeanwhile);
    EXPECT_TRUE(heldOnServer) << "the run went on while the question was open";
    ASSERT_TRUE(openedAtAsking.has_value());
    EXPECT_EQ(openedAtAnswer, *openedAtAsking) << "a session was made again while the question was open";
    EXPECT_EQ(TestUserInterface().BoxesTimedOut(), 0);
    ASSERT_EQ(TestUserInterface().Questions().size(), questions + 1);
    EXPECT_TRUE(TestUserInterface().Questions().last().contains(QStringLiteral("page2.html")));
    EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/existing/") + kServerCheck)) << "the probe is removed";
    const QStringList told = TestUserInterface().Messages().mid(messages);
    if (carryOn) {
      EXPECT_EQ(ReadAll(remote + QStringLiteral("/existing/index.html")), QByteArray("<html>home</html>")) << "went on";
      ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
      EXPECT_TRUE(told.first().contains(QStringLiteral("page2.html"))) << told.first().toStdString();
    } else {
      EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/existing/index.html"))) << "stopped";
      ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
      EXPECT_TRUE(told.first().contains(QStringLiteral("page2.html"))) << told.first().toStdString();
      EXPECT_TRUE(told.first().contains(NextPublishSendsThem())) << told.first().toStdString();
    }
  }
}

// A quick re-publish over SFTP asks for no password before it goes: the user's keys log in. Only
// when they do not open the account is its password asked, once, and the login goes again with it.
// (Every Ctrl+E once asked for a password an account with keys never needed.)
TEST_F(PublishSftp, QuickRepublishAsksForTheSftpPasswordOnlyWhenTheKeysDoNotOpenTheAccount) {
  const QList<QByteArray> key = ReadAll(sshd->HostKey + QStringLiteral(".pub")).split(' ');
  WriteAll(knownHosts, "[127.0.0.1]:" + QByteArray::number(sshd->Port) + ' ' + key.value(0) + ' ' + key.value(1) + '\n');
  const QString noKeys = mTemp.path() + QStringLiteral("/no-keys");
  QDir().mkpath(noKeys);
  const QString server = QStringLiteral("127.0.0.1:%1").arg(sshd->Port);
  for (const bool keys : {true, false}) {
    SCOPED_TRACE(keys ? "the key opens the account" : "no key: the password");
    QStringList asked;
    claPasswordManager passwords(std::make_unique<MemoryKeychain>(), [&](const QString& service, const QString& account) {
      asked << service + u' ' + account;
      return std::optional<claPasswordManager::Answer>({claSshd::Password(), false});
    });
    QDir(home + QStringLiteral("/www")).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/www"));
    auto w = std::make_unique<winPublishUpdate>(prefs, &passwords);
    w->LoginServer = server;
    w->LoginUser = QStringLiteral("site");
    w->LoginPath = QStringLiteral("/www/");
    w->LoginProtocol = QStringLiteral("sftp");
    UseTestSsh(w->Server());
    if (!keys) w->Server().KeyFolder = noKeys;
    w = StartQuick(std::move(w));
    ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, kPublishRun)) << w->staStatus()->text().toStdString();
    EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Published) << TestUserInterface().Messages().join(u'|').toStdString();
    EXPECT_EQ(ReadAll(home + QStringLiteral("/www/index.html")), QByteArray("<html>home</html>"));
    EXPECT_EQ(asked, keys ? QStringList() : QStringList{server + QStringLiteral(" site")});
  }
}

// The FTP form is filled only by a recent server the user chooses, never by typing: a server typed
// that an entry names, left for the user field by Tab or by a click, fills nothing (the user typed
// there once came after the entry's, "anonymousanonymous"), and a server typed over a chosen entry
// empties what the entry filled. Choosing an entry sets the protocol and the TLS box it was used
// with, not the last server's.
TEST_F(PublishDialog, OnlyAChosenRecentServerFillsTheFormWithItsOwnTlsChoice) {
  prefs.FtpSsl = true;
  prefs.FtpRecentServer = {QStringLiteral("127.0.0.1:2121"), QStringLiteral("ftp://plain.example"),
                           QStringLiteral("sftp://ssh.example")};
  prefs.FtpRecentUser = {QStringLiteral("anonymous"), QStringLiteral("plainuser"), QStringLiteral("sshuser")};
  prefs.FtpRecentWorkingDirectoryPath = {QString(), QStringLiteral("/www/"), QString()};
  enum class Leave { Tab, Click };
  const struct {
    const char* name;
    Leave leave;
  } typedRows[] = {{"left by Tab", Leave::Tab}, {"left by a click into the user field", Leave::Click}};
  for (const auto& row : typedRows) {
    SCOPED_TRACE(row.name);
    auto w = Dialog();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->tabLogin()->setCurrentIndex(1);
    w->comServerFtp()->setFocus();
    QTest::keyClicks(w->comServerFtp()->lineEdit(), QStringLiteral("127.0.0.1:2121"));
    if (row.leave == Leave::Tab)
      QTest::keyClick(w->comServerFtp()->lineEdit(), Qt::Key_Tab);
    else
      QTest::mouseClick(w->txtUserFtp(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), w->txtUserFtp());
    EXPECT_EQ(w->txtUserFtp()->text(), QString()) << "filled by leaving the server box";
    QTest::keyClicks(w->txtUserFtp(), QStringLiteral("anonymous"));
    EXPECT_EQ(w->txtUserFtp()->text(), QStringLiteral("anonymous"));
    EXPECT_EQ(w->comServerFtp()->currentText(), QStringLiteral("127.0.0.1:2121"));
    w->pusCancel_Action();
  }

  const struct {
    const char* name;
    int row;
    QString user;
    bool sftp, tls;
  } chosenRows[] = {
      {"an FTP entry used with TLS", 0, QStringLiteral("anonymous"), false, true},
      {"an FTP entry used without TLS", 1, QStringLiteral("plainuser"), false, false},
      {"an SFTP entry", 2, QStringLiteral("sshuser"), true, true},
  };
  for (const bool lastServerTls : {true, false}) {
    for (const auto& row : chosenRows) {
      SCOPED_TRACE(std::string(row.name) + (lastServerTls ? ", the last server with TLS" : ", the last server without"));
      prefs.FtpSsl = lastServerTls;  // the window's close keeps its box's
      auto w = Dialog();
      EXPECT_EQ(w->cheSSL()->isChecked(), lastServerTls);
      w->tabLogin()->setCurrentIndex(1);
      // As the list's popup does: the row becomes current, then the choice is reported.
      w->comServerFtp()->setCurrentIndex(row.row);
      Q_EMIT w->comServerFtp()->activated(row.row);
      EXPECT_EQ(w->txtUserFtp()->text(), row.user);
      EXPECT_EQ(w->comProtocolFtp()->currentIndex() == 1, row.sftp);
      if (!row.sftp) EXPECT_EQ(w->cheSSL()->isChecked(), row.tls);
      // Another server typed over the entry starts from empty fields and the opening's TLS box.
      w->comServerFtp()->lineEdit()->selectAll();
      QTest::keyClicks(w->comServerFtp()->lineEdit(), QStringLiteral("ftp.new.example"));
      EXPECT_EQ(w->txtUserFtp()->text(), QString());
      EXPECT_EQ(w->txtPasswordFtp()->text(), QString());
      EXPECT_EQ(w->cheSSL()->isChecked(), lastServerTls);
      // The same entry chosen again fills it again.
      Q_EMIT w->comServerFtp()->activated(row.row);
      EXPECT_EQ(w->txtUserFtp()->text(), row.user);
      w->pusCancel_Action();
    }
  }
}

#include "claFormElement.h"
#include "claItemForm.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProjectFile.h"
#include "claScriptEnvironment.h"
#include "claPerformProgress.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"
#include "claSolvantoInfoFile.h"

namespace {

// A site whose start page holds a form (its script names the site's address) and a page of
// absolute addresses, published to `port`'s folder "/site/".
void MakeAddressSite(claProject& project, quint16 port, const QString& address) {
  project.Dyn().Assign(u"WebsiteId", qint64(5150));
  // robots.txt and sitemap.xml name the address too.
  project.Dyn().Assign(u"SitemapXmlCreate", true);
  claSiteFixtures::FixtureB fixture = claSiteFixtures::BuildFixtureB(project);
  claPage& start = *fixture.plain;
  claSiteFixtures::AddArea(project, start, 980, 400);
  auto* form = dynamic_cast<claItemForm*>(
      claSiteFixtures::AddTypedItem(project, *start.Area.back(), QStringLiteral("Form"), 20, 20, 400, 250));
  ASSERT_NE(form, nullptr);
  form->Dyn().Assign(u"Type", qint64(0));
  form->Dyn().Assign(u"HasPrivacyOptIn", false);
  form->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
  claFormElement* field = form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr));
  field->Record().Assign(u"Name", QStringLiteral("name"));
  field->Record().Assign(u"Width", qint64(100));
  claPage* absolute = claSiteFixtures::AddPage(project, start.Dyn().GetInt(u"Id"), QStringLiteral("absolute"),
                                               QStringLiteral("Absolute"));
  claSiteFixtures::AddArea(project, *absolute, 980, 200);
  absolute->Dyn().Assign(u"UseAbsolutePaths", true);
  project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(port));
  project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
  project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
  project.Dyn().SetValue(u"PageUrl", address.toUtf8());
}

// The files of a site folder that hold `text`, the manifest aside.
QStringList FilesHolding(const QString& root, const QByteArray& text) {
  QStringList holding;
  const QMap<QString, QByteArray> tree = Tree(root);
  for (auto it = tree.cbegin(); it != tree.cend(); ++it)
    if (it.key() != QString(kManifest) && it.value().contains(text)) holding.append(it.key());
  return holding;
}

}  // namespace

// The address the user types when the server check cannot confirm the old one is in every file
// the run sends, though the build was made, digested and compared with the server's manifest
// before the question: the files it changes go up in that run, the next quick re-publish and
// the command line's --publish find the server whole, and the server equals --build.
TEST_F(PublishDialog, AnAddressTypedAtTheServerCheckIsInEveryFileSentAndInTheNextPublish) {
  StartServer(false);
  prefs.FtpSsl = false;
  const QString folder = remote + QStringLiteral("/site");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Nothing serves either address: the check asks each time.
  const QString oldAddress = QStringLiteral("http://127.0.0.1:9/old-site");
  const QString newAddress = QStringLiteral("http://127.0.0.1:9/the-new-site");
  claProject project;
  MakeAddressSite(project, server->Port, oldAddress);
  ASSERT_FALSE(HasFatalFailure());

  // One publish as the window's job makes it: the whole site built for a publish, its twin
  // manifest beside it, then the quick re-publish over the build. The sheets of the server check
  // are answered in turn: a text typed, or Ignore.
  const auto publish = [&](QStringList typed) {
    const QString built = claCreateWebsite::MakeTemporaryBuildFolder(QStringLiteral("publish_temp_"), 5);
    claPerformProgress progress;
    claSiteBuild::Result result = claSiteBuild(project,
                                               {.folder = built,
                                                .kind = BuildKind::Publish,
                                                .websiteName = QStringLiteral("Site"),
                                                .readers = claSiteBuild::Readers::BuildOnly},
                                               &progress)
                                      .Run();
    std::unique_ptr<claCreateWebsite> website = std::move(result.website);
    ASSERT_TRUE(website && website->SolvantoInfoFile) << result.failure.toStdString();
    website->SolvantoInfoFile->Updating = true;
    WriteAll(QDir(built).filePath(QString(claServerFileNames::kUpdatingManifest)),
             website->SolvantoInfoFile->GetData(Host().LongVersion()).toUtf8());
    website->ApplyToProject();
    int asked = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* sheet = qobject_cast<winBuildError*>(widget);
        if (!sheet || !sheet->isVisible() || sheet->property("answered").toBool()) continue;
        sheet->setProperty("answered", true);
        ++asked;
        if (typed.isEmpty()) {
          sheet->pusCancel()->click();
          continue;
        }
        sheet->txtProperty()->setText(typed.takeFirst());
        sheet->pusOK()->click();
      }
    });
    answer.start();
    auto w = std::make_unique<winPublishUpdate>(prefs);
    w->LoginServer = QStringLiteral("127.0.0.1:%1").arg(server->Port);
    w->LoginUser = claPyFtpd::User();
    w->LoginPassword = claPyFtpd::Password();
    w->LoginPath = QStringLiteral("/site/");
    w->CreateWebsite = website.get();
    w->SetPublishFolder(built, website.get(), built);
    ASSERT_TRUE(w->Ready());
    w->SolvantoInfoFile = website->SolvantoInfoFile.get();
    w->Server().ServerCheckGiveUpMs = kEventTurn.ms;
    w->timStart.setInterval(10);
    w->timPublish.setInterval(10);
    w->show();
    w->Start();
    ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }, kPublishRun, "the publish's end")) << w->staStatus()->text().toStdString();
    answer.stop();
    EXPECT_EQ(w->RunResult(), winPublishUpdate::Result::Published);
    EXPECT_GE(asked, 1) << "the server check asked nothing";
    w.reset();
    website.reset();
    QDir(built).removeRecursively();
  };

  ASSERT_NO_FATAL_FAILURE(publish({}));
  const QStringList before = FilesHolding(folder, oldAddress.toUtf8());
  ASSERT_FALSE(before.isEmpty()) << "no file names the address";

  // The same build again, which the server holds; the check cannot confirm the old address, the
  // user types the new one and presses Return; that one cannot be confirmed either: Ignore.
  QFile::resize(log, 0);
  ASSERT_NO_FATAL_FAILURE(publish({newAddress}));
  EXPECT_EQ(project.Dyn().GetString(u"PageUrl"), newAddress);
  EXPECT_EQ(FilesHolding(folder, oldAddress.toUtf8()), QStringList()) << "the old address stays on the server";
  EXPECT_EQ(FilesHolding(folder, newAddress.toUtf8()), before);
  QStringList stored = Stored();
  for (const QString& file : before) EXPECT_TRUE(stored.contains(file)) << file.toStdString() << " not sent: " << stored.join(u' ').toStdString();

  // The project saved as the window leaves it; the command line's publish and build agree with
  // the server.
  QTemporaryDir scratch;
  const QString projectFile = scratch.filePath(QStringLiteral("Site.svp"));
  ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  const auto run = [&](const QStringList& arguments) {
    QProcessEnvironment extra;
    extra.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), claPyFtpd::Password());
    QProcess process;
    process.setProcessEnvironment(claScriptEnvironment(scratch, extra));
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForFinished(kPublishRun.ms)) << "the program did not end";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  };
  run({QStringLiteral("--publish"), projectFile});
  const QString expected = scratch.filePath(QStringLiteral("built"));
  run({QStringLiteral("--build"), projectFile, expected});
  QMap<QString, QByteArray> want = Tree(expected);
  QMap<QString, QByteArray> have = Tree(folder);
  for (QMap<QString, QByteArray>* tree : {&want, &have}) {
    tree->remove(QString(kManifest));
    tree->remove(QStringLiteral("solvanto_export.txt"));
  }
  EXPECT_EQ(QStringList(have.keys()), QStringList(want.keys()));
  for (auto it = want.cbegin(); it != want.cend(); ++it)
    EXPECT_EQ(have.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
  EXPECT_EQ(FilesHolding(expected, newAddress.toUtf8()), before);
}

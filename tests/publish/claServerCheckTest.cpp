// The server probe check of a publish to pyftpdlib, its folder served by php -S (or by a server
// without PHP, or by nobody): what the run asks, tells and does after the probe's upload.
#include <QTcpServer>

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claProject.h"
#include "Multilingual.h"
#include "claPublishTestSupport.h"
#include "claServerCheck.h"
#include "claBuildErrorReport.h"
#include "claOwnListener.h"
#include "claServerFileNames.h"
#include <QElapsedTimer>

using claServerFileNames::kManifest;
using claServerFileNames::kServerCheck;

namespace {
// Answers the build context's questions: the page address question with `answer` (empty:
// cancel or Ignore; `shut`: Escape), and records every message.
class AnsweringHost : public claHost {
 public:
  AnsweringHost() {
    SetDataFolder(claHost::Current().DataFolder());
    mBefore = &claHost::Current();
    claHost::Install(this);
  }
  ~AnsweringHost() override { claHost::Install(mBefore); }
  claBuildErrorAnswer ShowBuildError(const claBuildErrorReport& report, QString* value) override {
    reports << report.message;
    // What the user does while the box is open (a box runs a loop of its own).
    if (whileAsked) std::exchange(whileAsked, nullptr)();
    if (shut) return claBuildErrorAnswer::Dismissed;
    if (!report.asksValue || answer.isEmpty()) return claBuildErrorAnswer::Declined;
    if (value) *value = answer;
    return claBuildErrorAnswer::Given;
  }
  QStringList reports;
  QString answer;
  bool shut = false;
  std::function<void()> whileAsked;

 private:
  claHost* mBefore = nullptr;
};

class ServerCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    remote = temp.filePath(QStringLiteral("remote"));
    QDir().mkpath(remote);
    site.folder = temp.filePath(QStringLiteral("build"));
    build = std::make_unique<claCreateWebsite>(&project, site.folder, BuildKind::Publish);
    site.Write(QStringLiteral("index.html"), "<html>home</html>");
    site.Finish();
    server = std::make_unique<claPyFtpd>(remote, temp.filePath(QStringLiteral("log")));
    window.build = build.get();
  }
  void SetPageUrl(const QString& url) { project.Dyn().Assign(u"PageUrl", url.toUtf8()); }

  // A whole publish: connect, list, publish, wait for the end (or for `until`).
  void Publish(int giveUpMs = 10000, const QString& startFolder = QString()) {
    PrepareClient(client, window, server->Port, claPyFtpd::User(), claPyFtpd::Password(), false);
    if (!startFolder.isEmpty()) client.WorkingDirectoryPath = startFolder;
    client.ServerCheckGiveUpMs = giveUpMs;
    client.SolvantoInfoFile = &site.manifest;
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, temp.path());
    claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
    client.Connect();
    ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kPublishRun, "the folder's listing"));
    client.PublishWebsite();
    ASSERT_TRUE(WaitFor([&] { return window.finished || (canceled && !client.IsConnected()); }, kPublishRun, "the run's end"))
        << window.protocol.join('\n').right(2000).toStdString();
  }

  QTemporaryDir temp;
  QString remote;
  claProject project;
  claTestSite site;
  std::unique_ptr<claCreateWebsite> build;
  std::unique_ptr<claPyFtpd> server;
  claRecordingWindow window;
  claPublishWindowServer client;
  AnsweringHost host;
  bool canceled = false;
};
}  // namespace

TEST_F(ServerCheck, TheRightIdUnderPhpGoesOnWithoutAMessage) {
  claPhpServer php(remote);
  SetPageUrl(php.Address());
  Publish();
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString();
  EXPECT_EQ(window.checkServer, 1);
  ASSERT_TRUE(client.ServerCheck());
  EXPECT_EQ(client.ServerCheck()->RequestedAddress(), php.Address() + u'/' + kServerCheck);
  EXPECT_EQ(client.ServerCheck()->Result(), claServerCheck::Outcome::Confirmed);
  EXPECT_TRUE(host.reports.isEmpty()) << host.reports.join('|').toStdString();
  EXPECT_FALSE(QFile::exists(remote + u'/' + kServerCheck));
}

TEST_F(ServerCheck, AServerWithoutPhpIsToldAndTheUploadGoesOn) {
  // A static server: the probe's text itself, which is JSON with the id and no "yes".
  claTestProcess statics;
  // On a port of its own binding, read from what it prints: something answering on a port picked
  // free beforehand may be another test's server.
  statics.Start(QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}),
                {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", remote});
  static const QRegularExpression serving(QStringLiteral("Serving HTTP on \\S+ port (\\d+)"));
  QString printed;
  quint16 port = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        printed += statics.Output();
        port = quint16(serving.match(printed).captured(1).toUInt());
        return port != 0;
      },
      kServerStart, "the static server's port"))
      << printed.toStdString();
  SetPageUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
  // The check ends with the server's answer, however long a busy machine takes to give it: its
  // own give-up time (what a silent server costs) is no bound on that here.
  Publish(claScaled(kServerStart));
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString();
  ASSERT_EQ(host.reports.size(), 1);
  EXPECT_EQ(host.reports[0], Multilingual::GetString("ProjectErrorNoPhp"));
  EXPECT_EQ(client.ServerCheck()->Result(), claServerCheck::Outcome::NoPhp);
}

TEST_F(ServerCheck, AWrongAddressAsksAndTheCorrectedOneIsProbed) {
  claPhpServer php(remote);
  claPhpServer elsewhere(temp.filePath(QStringLiteral("build")));  // serves another folder
  SetPageUrl(elsewhere.Address());
  host.answer = php.Address();
  Publish();
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString();
  ASSERT_EQ(host.reports.size(), 1);
  EXPECT_EQ(host.reports[0], Multilingual::GetString("ProjectErrorPageUrlCheckFail"));
  EXPECT_EQ(project.Dyn().GetString(u"PageUrl"), php.Address());
  EXPECT_EQ(client.ServerCheck()->RequestedAddress(), php.Address() + u'/' + kServerCheck);
  EXPECT_EQ(client.ServerCheck()->Result(), claServerCheck::Outcome::Confirmed);
}

TEST_F(ServerCheck, AWrongAddressIgnoredGoesOn) {
  const claClosedPort nobody;
  SetPageUrl(QStringLiteral("http://127.0.0.1:%1").arg(nobody.Port()));
  Publish();
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString();
  EXPECT_EQ(host.reports, QStringList{Multilingual::GetString("ProjectErrorPageUrlCheckFail")});
  EXPECT_EQ(client.ServerCheck()->Result(), claServerCheck::Outcome::Ignored);
}

TEST_F(ServerCheck, AWrongAddressQuestionShutByEscapeStopsTheRunUnpublished) {
  const claClosedPort nobody;
  SetPageUrl(QStringLiteral("http://127.0.0.1:%1").arg(nobody.Port()));
  host.shut = true;
  Publish();
  EXPECT_EQ(host.reports, QStringList{Multilingual::GetString("ProjectErrorPageUrlCheckFail")});
  EXPECT_TRUE(window.finished);
  EXPECT_FALSE(window.finishedOk) << "a shut question published the site";
  EXPECT_EQ(client.LastError(), Multilingual::GetString("PublishErrorPageUrlCancelled"));
  EXPECT_EQ(client.ServerCheck()->Result(), claServerCheck::Outcome::Cancelled);
  EXPECT_FALSE(QFile::exists(remote + "/index.html"));
  EXPECT_FALSE(QFile::exists(remote + u'/' + kServerCheck));
}

TEST_F(ServerCheck, SilenceGoesOnAfterTheGiveUpTime) {
  claOwnListener silent;  // accepts and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  SetPageUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
  QElapsedTimer clock;
  clock.start();
  Publish();
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString();
  EXPECT_GE(clock.elapsed(), 10000) << "the check waits its 10 s";
  EXPECT_EQ(client.ServerCheck()->Result(), claServerCheck::Outcome::GaveUp);
  EXPECT_TRUE(host.reports.isEmpty());
}

TEST_F(ServerCheck, AMissingAddressCancelledEndsTheRunAndTakesTheProbeAlong) {
  canceled = true;
  Publish();  // the question is cancelled: no answer set
  EXPECT_EQ(host.reports, QStringList{Multilingual::GetString("ProjectErrorMissingPageUrl")});
  EXPECT_TRUE(WaitFor([&] { return window.finished; }, 10000)) << "the run ends, failed, instead of waiting";
  EXPECT_FALSE(window.finishedOk) << "the cancelled run reported success";
  EXPECT_EQ(client.LastError(), Multilingual::GetString("PublishErrorNoPageUrl")) << "it says where to set the address";
  EXPECT_FALSE(QFile::exists(remote + u'/' + kServerCheck)) << "the probe tells the PHP version: it goes";
  claSolvantoInfoFile onServer;
  onServer.SetData(QString::fromUtf8(ReadAll(remote + u'/' + kManifest)));
  EXPECT_TRUE(onServer.Updating);
  EXPECT_FALSE(QFile::exists(remote + "/index.html"));
}

// The page addresses go into the files before they are sent; one that cannot be rewritten stops
// the run, named: pages with tokens in them must not go online.
TEST_F(ServerCheck, AFileThePageAddressCannotGoIntoStopsTheRunNamed) {
  claPhpServer php(remote);
  SetPageUrl(php.Address());
  build->GetPageUrl(site.folder + "/vanished.html", false, false);  // recorded, then never there
  Publish();
  EXPECT_FALSE(window.finishedOk);
  EXPECT_TRUE(client.LastError().contains("vanished.html")) << client.LastError().toStdString();
  EXPECT_FALSE(QFile::exists(remote + "/index.html"));
  EXPECT_FALSE(QFile::exists(remote + u'/' + kServerCheck));
}

// Without an address of its own, the site published into a hosting folder takes the folder's
// alias as its address; that text comes from the service and goes into every page.
TEST_F(ServerCheck, AHostingAliasThatIsAHostNameBecomesTheSiteAddress) {
  QDir().mkpath(remote + QStringLiteral("/site"));
  window.aliases = {{QStringLiteral("SITE"), QStringLiteral("www.site.invalid")}};
  Publish(300, QStringLiteral("/site/"));
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString();
  EXPECT_EQ(project.Dyn().GetString(u"PageUrl"), QStringLiteral("https://www.site.invalid"));
}

TEST_F(ServerCheck, AHostingAliasThatIsNoHostNameIsNotTheSiteAddress) {
  QDir().mkpath(remote + QStringLiteral("/site"));
  window.aliases = {{QStringLiteral("site"), QStringLiteral("evil.invalid/\"><script>alert(1)</script>")}};
  // The site then has no address: the user is asked for one, and a cancelled question stops.
  canceled = true;
  Publish(300, QStringLiteral("/site/"));
  EXPECT_EQ(project.Dyn().GetString(u"PageUrl"), QString());
  EXPECT_EQ(host.reports.size(), 1);
  EXPECT_FALSE(window.finishedOk);
}

// The check's question runs a loop of its own, in which the user may stop the run or close its
// window: the answer given then goes nowhere (no probe fetched at it, nothing published), and
// nothing of a run that is gone is touched.
TEST_F(ServerCheck, AnAnswerAfterTheRunStoppedOrWentGoesNowhere) {
  const struct {
    const char* name;
    bool wrongAddressFirst;  // else the project has no address
    bool windowClosed;       // else the run is stopped
  } rows[] = {
      {"the missing address, the run stopped", false, false},
      {"the missing address, the window closed", false, true},
      {"the wrong address, the run stopped", true, false},
      {"the wrong address, the window closed", true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString into = temp.filePath(QStringLiteral("remote-%1").arg(&row - rows));
    QDir().mkpath(into);
    claPyFtpd ftp(into, temp.filePath(QStringLiteral("log-%1").arg(&row - rows)));
    claOwnListener answered;  // the address the answer gives: nothing may come to it
    ASSERT_TRUE(answered.listen(QHostAddress::LocalHost, 0));
    claPhpServer elsewhere(site.folder);  // serves no probe
    SetPageUrl(row.wrongAddressFirst ? elsewhere.Address() : QString());
    claRecordingWindow owner;
    owner.build = build.get();
    auto run = std::make_unique<claPublishWindowServer>();
    PrepareClient(*run, owner, ftp.Port, claPyFtpd::User(), claPyFtpd::Password(), false);
    run->SolvantoInfoFile = &site.manifest;
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(*run, temp.path());
    claPublishUploadList::SetPublishFolder(*run, site.folder, nullptr, site.folder, probe);
    host.reports.clear();
    host.answer = QStringLiteral("http://127.0.0.1:%1").arg(answered.serverPort());
    host.whileAsked = [&] {
      if (row.windowClosed) run.reset();
      else run->Cancel();
    };
    run->Connect();
    ASSERT_TRUE(WaitFor([&] { return owner.fileLists > 0 || owner.finished; }, kPublishRun, "the folder's listing"));
    run->PublishWebsite();
    ASSERT_TRUE(WaitFor([&] { return !host.reports.isEmpty(); }, kPublishRun, "the check's question"));
    ASSERT_FALSE(host.whileAsked) << "the question was asked before the run was stopped";
    if (run) EXPECT_TRUE(WaitFor([&] { return !run->IsConnected(); }, kPublishRun, "the stopped run's end"));
    // A fetch of the answered address would follow the answer within the check's start delay.
    EXPECT_FALSE(WaitFor([&] { return answered.hasPendingConnections(); }, claTimeout{1000}))
        << "the check fetched the probe for a run that is gone";
    EXPECT_FALSE(owner.finishedOk);
    EXPECT_FALSE(QFile::exists(into + "/index.html")) << "the stopped run published";
  }
}

// The exported scripts on the web servers hosts run: Debian's Apache with mod_php (its folders
// read .htaccess not at all, wholly, or only for access rules) and with PHP-FPM, and nginx with
// PHP-FPM, each started here on a loopback port with a configuration of this test. A visitor's
// upload is never listed, a data file never shows, nothing under the data folder answers 500,
// and a data folder PHP cannot write gives a clear 503, a line in PHP's log and one mail.
#include "../items/PictureFixture.h"
#include "PhpTestSite.h"
#include "WebServers.h"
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

// The published site is the built one: a project that holds every kind of writer of the site's
// address, built with --build and published with --publish to a real FTP server (pyftpdlib) and a
// real SFTP server (OpenSSH), gives the server the files of the build byte for byte, the manifest
// aside. The published checkout, run by php -S in the published folder, sends PayPal the site's
// own way back.
#define SOLVANTO_PUBLISH_TESTS SOLVANTO_TESTS_DIR "/publish"
#include "publish/claPublishTestSupport.h"

#include "integration/PhpTestSite.h"

#include "Multilingual.h"
#include "claCartProperties.h"
#include "claCommandLine.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claItemForm.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claScriptEnvironment.h"
#include "claServerFileNames.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using claServerFileNames::kManifest;

using Outcome = claScriptTest::Outcome;

// An item of `type` in the last area of `page`.
claPageItem* AddItem(claProject& project, claPage& page, const char* type, qint64 left, qint64 top, qint64 width,
                     qint64 height) {
  return claSiteFixtures::AddTypedItem(project, *page.Area.back(), QString::fromLatin1(type), left, top, width, height);
}

// A site with every kind of writer of the site's address: a shop with PayPal, a blog, a
// guestbook, a form with an upload field, share buttons with their counting backend, a counter,
// a page of absolute addresses, a password page with device and language redirects, a phone
// branch (the start page's phone twin and a twin of another page), a page kept out of the index
// (robots.txt, sitemap.xml).
void MakeEveryAddressWriter(claProject& project) {
  project.Dyn().Assign(u"WebsiteId", qint64(4711));
  project.Dyn().Assign(u"AdminPassword", QStringLiteral("Blog-Admin-1"));
  project.Dyn().Assign(u"MetaTagTitle", QStringLiteral("Tea & Pots"));
  project.Dyn().Assign(u"SitemapXmlCreate", true);
  claSiteFixtures::FixtureB fixture = claSiteFixtures::BuildFixtureB(project);
  claPage& start = *fixture.plain;
  const qint64 startId = start.Dyn().GetInt(u"Id");

  claSiteFixtures::AddArea(project, start, 980, 700);
  AddItem(project, start, "Cart", 800, 10, 50, 50);
  claPageItem* product = AddItem(project, start, "Product", 20, 10, 136, 26);
  product->Dyn().Assign(u"ProductId", QStringLiteral("TEA"));
  product->Dyn().Assign(u"Name", QStringLiteral("Tea"));
  product->Dyn().Assign(u"Price", 4.5);
  claCartProperties& shop = project.GlobalCartProperties();
  claDynamicVariables& s = *shop.Dyn();
  s.Assign(shop.KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
  s.Assign(shop.KeyOf(u"Countries"), QStringLiteral("Germany\t4.90\t50\tDE"));
  s.Assign(shop.KeyOf(u"Payments"), QStringLiteral("Invoice\t0\rCash\t5"));
  s.Assign(shop.KeyOf(u"Currency"), QStringLiteral("EUR"));
  s.Assign(shop.KeyOf(u"GenerateOrderNumber"), false);
  s.Assign(shop.KeyOf(u"HasPaypal"), true);
  s.Assign(shop.KeyOf(u"PaypalApiClientId"), QStringLiteral("client-7a1"));
  s.Assign(shop.KeyOf(u"PaypalApiSecret"), QStringLiteral("secret-9b2"));
  s.Assign(shop.KeyOf(u"PaypalApiAddress"), QStringLiteral("https://api-m.sandbox.paypal.com"));

  auto* form = dynamic_cast<claItemForm*>(AddItem(project, start, "Form", 20, 100, 400, 250));
  form->Dyn().Assign(u"Type", qint64(0));
  form->Dyn().Assign(u"HasPrivacyOptIn", false);
  form->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
  for (const auto& [kind, name] : {std::pair{"Text", "name"}, {"File", "upload"}}) {
    claFormElement* field = form->Append(claFormElement::Create(QString::fromLatin1(kind), nullptr, nullptr));
    field->Record().Assign(u"Name", QString::fromLatin1(name));
    field->Record().Assign(u"Width", qint64(100));
  }
  claPageItem* share = AddItem(project, start, "SocialMarketing", 20, 400, 424, 30);
  share->Dyn().Assign(u"SocialType", qint64(0));
  share->Dyn().Assign(u"HasBackend", true);
  share->Dyn().Assign(u"Pinterest", true);
  AddItem(project, start, "Counter", 20, 450, 100, 40);

  claPage* blog = claSiteFixtures::AddPage(project, startId, QStringLiteral("news"), QStringLiteral("News"));
  claSiteFixtures::AddArea(project, *blog, 980, 100);
  claPageArea* blogArea = claSiteFixtures::AddArea(project, *blog, 600, 400);
  blogArea->Dyn().Assign(u"Blog", true);
  blogArea->Dyn().Assign(u"BlogDataSource", QStringLiteral("blog"));
  claPage* guestbook = claSiteFixtures::AddPage(project, startId, QStringLiteral("visitors"), QStringLiteral("Visitors"));
  claPageArea* guestbookArea = claSiteFixtures::AddArea(project, *guestbook, 600, 400);
  guestbookArea->Dyn().Assign(u"Guestbook", true);
  guestbookArea->Dyn().Assign(u"GuestbookDataSource", QStringLiteral("guests"));

  claPage* absolute = claSiteFixtures::AddPage(project, startId, QStringLiteral("absolute"), QStringLiteral("Absolute"));
  claSiteFixtures::AddArea(project, *absolute, 980, 200);
  absolute->Dyn().Assign(u"UseAbsolutePaths", true);
  AddItem(project, *absolute, "Counter", 20, 20, 100, 40);

  claPage* hidden = claSiteFixtures::AddPage(project, startId, QStringLiteral("hidden"), QStringLiteral("Hidden"));
  claSiteFixtures::AddArea(project, *hidden, 980, 200);
  hidden->Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex"));

  // The phone branch: the start page's twin and the twin of "francais".
  claPage* mobile = claSiteFixtures::AddPage(project, startId, QStringLiteral("mobile"), QStringLiteral("Phone"), true);
  claSiteFixtures::AddArea(project, *mobile, 380, 200);
  claPage* twin = claSiteFixtures::AddPage(project, mobile->Dyn().GetInt(u"Id"), QStringLiteral("francais"),
                                           QStringLiteral("En fran\u00e7ais"));
  claSiteFixtures::AddArea(project, *twin, 380, 200);
  start.Dyn().Assign(u"HasRedirect1", true);
  start.Dyn().Assign(u"RedirectType1", QStringLiteral("devicePhone"));
  start.Dyn().Assign(u"RedirectLink1", claSiteFixtures::PageLink(*mobile));
}

// PayPal's stand-in (tests/helpers/paypal_stub.py) on a port of its own, logging each request.
class PaypalStandIn {
 public:
  explicit PaypalStandIn(const QString& log) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    mProcess.start(python, {QStringLiteral(SOLVANTO_TESTS_DIR "/helpers/paypal_stub.py"), QStringLiteral("0"), log});
    WaitFor(
        [&] {
          mOutput += mProcess.readAllStandardOutput();
          const qsizetype ready = mOutput.indexOf("ready ");
          const qsizetype end = mOutput.indexOf('\n', ready);
          if (ready >= 0 && end > ready) Port = quint16(mOutput.mid(ready + 6, end - ready - 6).trimmed().toUInt());
          return Port != 0 || mProcess.state() == QProcess::NotRunning;
        },
        kServerStart, "PayPal's stand-in");
  }
  ~PaypalStandIn() {
    mProcess.closeWriteChannel();
    if (!mProcess.waitForFinished(5000)) {
      mProcess.kill();
      mProcess.waitForFinished();
    }
  }
  quint16 Port = 0;

 private:
  QProcess mProcess;
  QByteArray mOutput;
};

// A site's files, without the manifest, whose dates are the server's, and the listing an export
// leaves of what it wrote, which a publish does not upload.
QMap<QString, QByteArray> SiteFiles(const QString& root) {
  QMap<QString, QByteArray> tree = Tree(root);
  tree.remove(QString(kManifest));
  tree.remove(QStringLiteral("solvanto_export.txt"));
  return tree;
}

// `php -S` in the published folder as the shop's customers meet it: PHP's mails kept in a file,
// PayPal's interface at `paypal`.
class ShopServer {
 public:
  ShopServer(const QString& root, const QString& mails, quint16 paypal) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(paypal));
    mProcess.setProcessEnvironment(env);
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    mProcess.start(RequireProgram(QStringLiteral("php")),
                   {QStringLiteral("-d"), QStringLiteral("sendmail_path=sh -c 'cat >> ") + mails + u'\'',
                    QStringLiteral("-S"), QStringLiteral("127.0.0.1:0"), QStringLiteral("-t"), root});
    QString why;
    Port = claWaitForPhpPort(mProcess, [&] { return mPrinted += QString::fromUtf8(mProcess.readAll()); }, &why);
    EXPECT_NE(Port, 0) << why.toStdString();
  }
  ~ShopServer() {
    mProcess.kill();
    mProcess.waitForFinished();
  }
  quint16 Port = 0;

 private:
  QProcess mProcess;
  QString mPrinted;
};

class PublishedSite : public claScriptTest {
 protected:
  void Save(const std::function<void(claProject&)>& configure) {
    claProject project;
    MakeEveryAddressWriter(project);
    configure(project);
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  }

  Outcome Run(const QStringList& arguments, const QProcessEnvironment& extra = {}) { return RunProgram(arguments, extra); }

  QProcessEnvironment SftpUser(const claSshd& server) {
    return server.ClientUser(mTemp.filePath(QStringLiteral("user")), mTemp.filePath(QStringLiteral("no-agent")));
  }

  // Builds the saved project with --build and compares the published folder `remote` with it.
  void ExpectTheBuild(const QString& remote) {
    const QString built = mTemp.filePath(QStringLiteral("built"));
    const Outcome build = Run({QStringLiteral("--build"), projectFile, built});
    ASSERT_EQ(build.status, 0) << build.errors.toStdString();
    const QMap<QString, QByteArray> expected = SiteFiles(built);
    const QMap<QString, QByteArray> published = SiteFiles(remote);
    EXPECT_EQ(QStringList(published.keys()).join(u' ').toStdString(), QStringList(expected.keys()).join(u' ').toStdString());
    int compared = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
      if (!published.contains(it.key())) continue;
      ++compared;
      EXPECT_EQ(published.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
    // The writers are all there: a site without them would compare equal for nothing.
    for (const char* file : {"support/store/checkout0.php", "robots.txt", "sitemap.xml", "members/index.php"})
      EXPECT_TRUE(expected.contains(QString::fromLatin1(file))) << file << " in " << expected.keys().join(u' ').toStdString();
    EXPECT_GT(compared, 20);
  }
};

}  // namespace

TEST_F(PublishedSite, OverFtpTheServerHoldsTheBuildsBytesAndPayPalGetsTheSitesWayBack) {
  SOLVANTO_REQUIRE_PHP();
  const QString remote = mTemp.filePath(QStringLiteral("remote"));
  const QString site = remote + QStringLiteral("/site");
  QDir().mkpath(site);
  const QString paypalLog = mTemp.filePath(QStringLiteral("paypal.log"));
  PaypalStandIn paypal(paypalLog);
  ASSERT_NE(paypal.Port, 0);
  claPhpServer web(site);
  claPyFtpd server(remote, mTemp.filePath(QStringLiteral("ftp.log")));
  // The usual form of an address, with its closing "/".
  const QString address = web.Address() + u'/';
  Save([&](claProject& project) {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
    project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
    project.Dyn().SetValue(u"PageUrl", address.toUtf8());
  });
  ASSERT_FALSE(HasFatalFailure());
  QProcessEnvironment env;
  env.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), claPyFtpd::Password());
  const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, env);
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  ExpectTheBuild(site);

  // The checkout names the site; no script holds an address with "//" after the host.
  const QByteArray checkout = ReadAll(site + QStringLiteral("/support/store/checkout0.php"));
  EXPECT_TRUE(checkout.contains(QByteArray("'siteAddress' => \"" + address.toUtf8() + '"')))
      << checkout.left(4000).toStdString();
  // The blog, the guestbook and the form name the site's pages and folders under its address once.
  const QByteArray site8 = address.toUtf8();
  const QMap<QString, QByteArray> files = SiteFiles(site);
  const auto holding = [&](const QString& prefix, const QByteArray& text) {
    for (auto [name, bytes] : files.asKeyValueRange())
      if (name.startsWith(prefix) && name.endsWith(u".php") && bytes.contains(text)) return true;
    return false;
  };
  EXPECT_TRUE(holding(QStringLiteral("support/blog/blog"), "'pageUrl' => '" + site8 + "news.php'"));
  EXPECT_TRUE(holding(QStringLiteral("support/blog/blog"), "'supportUrl' => '" + site8 + "support/'"));
  EXPECT_TRUE(holding(QStringLiteral("support/forms/form_"), "$sv_uploadUrl = '" + site8 + "support/saved/"));
  EXPECT_TRUE(holding(QStringLiteral("support/forms/form_"), "$sv_siteAddress = '" + site8.chopped(1) + "'"));
  const QByteArray host = QUrl(address).authority().toUtf8();
  for (auto [name, bytes] : SiteFiles(site).asKeyValueRange()) {
    EXPECT_FALSE(bytes.contains(QByteArray(host + "//"))) << name.toStdString();
    EXPECT_FALSE(bytes.contains("PLACEHOLDER#PAGEURL")) << name.toStdString();
  }

  // A PayPal order on the server reaches PayPal's stand-in with the site's own way back.
  WriteAll(site + QStringLiteral("/support/serverKit/limits.php"), "<?php return array('minSeconds' => 0, 'orderPosts' => 1000);");
  const ShopServer shop(site, mTemp.filePath(QStringLiteral("mails.txt")), paypal.Port);
  ASSERT_NE(shop.Port, 0);
  const auto post = [&](const QList<QPair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields)
      body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    return PhpTestSite::RequestTo(shop.Port, QHostAddress(), "POST", "/support/store/checkout0.php", {}, body);
  };
  const PhpTestSite::Response form = post({{"cart", R"({"TEA":1})"}});
  const QString stamp = QRegularExpression(QStringLiteral("name=\"svStamp\" value=\"([0-9a-f-]+)\""))
                            .match(QString::fromUtf8(form.body))
                            .captured(1);
  ASSERT_FALSE(stamp.isEmpty()) << form.status << form.body.toStdString();
  const PhpTestSite::Response order =
      post({{"action", "order"}, {"cart", R"({"TEA":2})"}, {"firstname", "Ada"}, {"lastname", "Lovelace"},
            {"street", "1 Main St"}, {"zip", "12345"}, {"city", "Berlin"}, {"country", "0"}, {"payment", "2"},
            {"mail", "ada@example.org"}, {"mail2", "ada@example.org"}, {"vatid", ""}, {"conditions", "1"},
            {"conditions2", "1"}, {"svStamp", stamp}});
  ASSERT_EQ(order.status, 303) << order.body.toStdString();
  QJsonObject sent;
  for (const QByteArray& line : ReadAll(paypalLog).split('\n')) {
    const QJsonObject request = QJsonDocument::fromJson(line).object();
    if (request.value("path").toString() == u"/v2/checkout/orders")
      sent = QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
  }
  EXPECT_EQ(sent.value("application_context").toObject().value("return_url").toString(),
            address + QStringLiteral("support/store/checkout0.php?action=paypalReturn"))
      << ReadAll(paypalLog).toStdString();
}

TEST_F(PublishedSite, OverSftpTheServerHoldsTheBuildsBytes) {
  SOLVANTO_REQUIRE_PHP();
  const QString home = mTemp.filePath(QStringLiteral("server-home"));
  const QString remote = home + QStringLiteral("/www");
  const QString sshd = mTemp.filePath(QStringLiteral("sshd"));
  QDir().mkpath(remote);
  QDir().mkpath(sshd);
  claSshd server(home, sshd);
  claPhpServer web(remote);
  Save([&](claProject& project) {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
    project.Dyn().Assign(u"LastPublishUser", QStringLiteral("site"));
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/www/"));
    project.Dyn().Assign(u"LastPublishProtocol", QStringLiteral("sftp"));
    project.Dyn().SetValue(u"PageUrl", (web.Address() + u'/').toUtf8());
  });
  ASSERT_FALSE(HasFatalFailure());
  const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, SftpUser(server));
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  ExpectTheBuild(remote);
}

namespace {

// Project changes that alter what files hold while no item's date moves: after each, a re-publish
// must leave the server holding the build's bytes, the pages' "?cdate=" stamps included.
struct ByteChange {
  const char* name;
  std::function<void(claProject&)> edit;
};

const ByteChange kByteChanges[] = {
    {"the site's address",
     [](claProject& p) {
       // Another name of the same server, so that the server check still reaches it.
       p.Dyn().SetValue(u"PageUrl", p.Dyn().GetString(u"PageUrl").replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")).toUtf8());
     }},
    {"the site's name", [](claProject& p) { p.Dyn().Assign(u"MetaTagTitle", QStringLiteral("Tea & Cups")); }},
    {"a template's style",
     [](claProject& p) {
       std::vector<claDynamicVariables*> styled{&p.Page[1]->Dyn()};
       for (const auto& page : p.TemplatePage)
         if (page) styled.push_back(&page->Dyn());
       for (const auto& area : p.TemplateArea)
         if (area) styled.push_back(&area->Dyn());
       for (claDynamicVariables* d : styled) {
         d->Assign(u"HasBackgroundColor", true);
         d->Assign(u"BackgroundColor", claColor(0x33, 0x66, 0x99));
       }
     }},
    {"the language", [](claProject& p) { p.Dyn().Assign(u"MetaTagLanguage", QStringLiteral("fr")); }},
    {"a page's title in the menu",
     [](claProject& p) {
       for (const auto& page : p.Page)
         if (page && page->Dyn().GetString(u"Name") == u"news") {
           page->Dyn().Assign(u"HasMenuTitle", true);
           page->Dyn().Assign(u"MenuTitle", QStringLiteral("Latest news"));
         }
     }},
    {"a shop setting",
     [](claProject& p) {
       claCartProperties& shop = p.GlobalCartProperties();
       shop.Dyn()->Assign(shop.KeyOf(u"Currency"), QStringLiteral("USD"));
     }},
};


// Each change published over the site of the change before, to the same server, as one project
// edited and saved again: the server then holds what --build makes of it, byte for byte.
void RepublishEachByteChange(const QString& projectFile, const std::function<void(claProject&)>& target,
                             const std::function<Outcome()>& publish, const std::function<void()>& expectTheBuild) {
  claProject project;
  MakeEveryAddressWriter(project);
  AddItem(project, *project.Page[1], "Menu", 600, 10, 300, 30);
  target(project);
  ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  Outcome outcome = publish();
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  for (const ByteChange& change : kByteChanges) {
    SCOPED_TRACE(change.name);
    change.edit(project);
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
    outcome = publish();
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    expectTheBuild();
  }
}

}  // namespace

TEST_F(PublishedSite, AChangeOfWhatFilesHoldWithoutAnItemsDateReachesTheServerOverFtp) {
  SOLVANTO_REQUIRE_PHP();
  const QString remote = mTemp.filePath(QStringLiteral("remote"));
  const QString site = remote + QStringLiteral("/site");
  QDir().mkpath(site);
  claPhpServer web(site);
  claPyFtpd server(remote, mTemp.filePath(QStringLiteral("ftp.log")));
  QProcessEnvironment env;
  env.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), claPyFtpd::Password());
  RepublishEachByteChange(
      projectFile,
      [&](claProject& project) {
        project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
        project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
        project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
        project.Dyn().SetValue(u"PageUrl", (web.Address() + u'/').toUtf8());
      },
      [&] { return Run({QStringLiteral("--publish"), projectFile}, env); }, [&] { ExpectTheBuild(site); });
}

TEST_F(PublishedSite, AChangeOfWhatFilesHoldWithoutAnItemsDateReachesTheServerOverSftp) {
  SOLVANTO_REQUIRE_PHP();
  const QString home = mTemp.filePath(QStringLiteral("server-home"));
  const QString remote = home + QStringLiteral("/www");
  const QString sshd = mTemp.filePath(QStringLiteral("sshd"));
  QDir().mkpath(remote);
  QDir().mkpath(sshd);
  claSshd server(home, sshd);
  claPhpServer web(remote);
  RepublishEachByteChange(
      projectFile,
      [&](claProject& project) {
        project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
        project.Dyn().Assign(u"LastPublishUser", QStringLiteral("site"));
        project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/www/"));
        project.Dyn().Assign(u"LastPublishProtocol", QStringLiteral("sftp"));
        project.Dyn().SetValue(u"PageUrl", (web.Address() + u'/').toUtf8());
      },
      [&] { return Run({QStringLiteral("--publish"), projectFile}, SftpUser(server)); }, [&] { ExpectTheBuild(remote); });
}

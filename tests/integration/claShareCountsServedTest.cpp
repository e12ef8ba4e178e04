// The share-count backend as visitors can ask it: the script the build writes, served by `php -S`,
// with the networks replaced by a stand-in that counts what the server asks of them.
#include "HelperServer.h"
#include "PhpTestSite.h"
#include "WebServers.h"
#include "claExportPages.h"
#include "claTestTools.h"
#include "claWaitFor.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QUrl>
#include <atomic>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace {

// The requests the networks' stand-in logged so far, one a line.
int LinesIn(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
}

class ShareCountsServed : public ::testing::Test {
 protected:
  PhpTestSite site;
  HelperServer networks;
  QString log;

  void SetUp() override {
    SOLVANTO_REQUIRE_PHP();
    log = site.Temp() + QStringLiteral("/networks.log");
    ASSERT_TRUE(networks.Start(QStringLiteral("network_stub.py"), {QStringLiteral("0"), log})) << networks.Errors().toStdString();
    site.CopySupportFolder(QStringLiteral("shariffBackend"));
    site.CopySupportFolder(QStringLiteral("serverKit"));
    site.Write(QStringLiteral("support/serverKit/limits.php"), Limits);
    QFile templ(QStringLiteral(SOLVANTO_DATA_FOLDER "/shariffBackend.php"));
    ASSERT_TRUE(templ.open(QIODevice::ReadOnly));
    // Filled as the build fills it for a site published at https://example.com/club/.
    QByteArray script = templ.readAll();
    script.replace("<!%PLACEHOLDER#1%!>", "'Pinterest', 'Facebook'");
    script.replace("<!%PLACEHOLDER#3%!>", "https://example.com/club/");
    script.replace("<!%PLACEHOLDER#2%!>", ",\n'Facebook' => ['app_id' => 'app-1', 'secret' => 'owner-secret']");
    site.Write(QStringLiteral("support/shariffBackend/shariffBackend7.php"), script);
    // The pages of the site, as the build lists them: those the cases ask for.
    QByteArray pages = "<?php return array('index.html', 'page.html', 'other.html'";
    for (const char* stem : {"page", "a", "b"})
      for (int i = 0; i < 200; ++i) pages += ", '" + QByteArray(stem) + QByteArray::number(i) + ".html'";
    site.Write(QStringLiteral("support/shariffBackend/pages.php"), pages + ");\n");
    site.Environment = {{QStringLiteral("SOLVANTO_SHARIFF_NETWORKS"), QStringLiteral("http://127.0.0.1:%1/").arg(networks.Port())}};
    QString why;
    ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  }
  PhpTestSite::Response Ask(const QString& url, const QByteArray& host = {}, const QHostAddress& from = {}) {
    PhpTestSite::Headers headers;
    if (!host.isEmpty()) headers.append({"Host", host});
    return site.RequestFrom(from, "GET", "/support/shariffBackend/shariffBackend7.php?url=" + QUrl::toPercentEncoding(url), headers);
  }
  // The site's limits: the cases ask more than a visitor would.
  QByteArray Limits = "<?php return array('shareMisses' => 1000, 'siteShareMisses' => 100000);";
  int Asked() const { return LinesIn(log); }
  QString Cache() const { return site.Root() + QStringLiteral("/support/saved/shariffCache"); }
};

// A page of `project` with one area, as the built-site cases make them.
claPage* AddPage(claProject& project, const QString& name) {
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, name));
  claPage* page = project.Page.back().get();
  page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString()));
  page->Area.back()->Dyn().Assign(u"Width", qint64(800));
  page->Area.back()->Dyn().Assign(u"Height", qint64(200));
  return page;
}
// Share buttons with their counting backend (item 7, Pinterest) in the page's area.
void AddShareButtons(claProject& project, claPage& page) {
  auto item = claItemFactory::Create(QStringLiteral("SocialMarketing"), &project, std::make_unique<claDynamicVariables>(&project));
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"Id", qint64(7));
  d.Assign(u"SocialType", qint64(0));
  d.Assign(u"Width", qint64(424));
  d.Assign(u"Height", qint64(30));
  d.Assign(u"HasBackend", true);
  d.Assign(u"Pinterest", true);
  page.Area.back()->Item().push_back(std::move(item));
}

// A site the cases build themselves, and the networks' stand-in answering after `delay` seconds.
class ShareCountsOfABuiltSite : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  }
  bool StartNetworks(const QString& delay) {
    return networks.Start(QStringLiteral("network_stub.py"), {QStringLiteral("0"), log, delay});
  }
  int asked() const { return LinesIn(log); }
  // The built site served by four workers, its networks the stand-in.
  bool StartSite(QString* why) {
    site.Environment = {{QStringLiteral("SOLVANTO_SHARIFF_NETWORKS"), QStringLiteral("http://127.0.0.1:%1/").arg(networks.Port())}};
    qputenv("PHP_CLI_SERVER_WORKERS", "4");
    const bool started = site.Start(why);
    qunsetenv("PHP_CLI_SERVER_WORKERS");
    return started;
  }
  PhpTestSite site;
  HelperServer networks;
  const QString log = site.Temp() + QStringLiteral("/networks.log");
};

}  // namespace

// Only the pages of the site's own address are counted, whatever host the request names.
TEST_F(ShareCountsServed, OnlyTheSitesOwnPagesAreCounted) {
  const struct {
    const char* url;
    QByteArray host;
    bool counted;
  } cases[] = {
      {"https://evil.example/", "evil.example", false},
      {"https://evil.example/club/page.html", "evil.example", false},
      {"http://127.0.0.1/", "", false},
      {"https://example.com/other/page.html", "example.com", false},
      {"https://example.com.evil.example/club/", "example.com.evil.example", false},
      {"https://example.com/club/../secret/", "example.com", false},
      {"https://example.com:8443/club/page.html", "example.com", false},
      {"https://example.com:443/club/other.html", "example.com", true},
      {"https://example.com/club/page.html", "evil.example", true},
      {"https://example.com/club/?p=1#top", "", true},
      {"http://example.com/club/", "", false},
  };
  for (const auto& c : cases) {
    const int before = Asked();
    const auto r = Ask(QString::fromLatin1(c.url), c.host);
    EXPECT_EQ(r.status, c.counted ? 200 : 400) << c.url << r.body.toStdString();
    EXPECT_EQ(Asked() - before, c.counted ? 2 : 0) << c.url;
  }
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.readAll().contains("evil.example"));
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// A cache grown past its bound by 10,000 addresses, half of them expired, is back within the bound
// once the backend answers a miss, and no expired answer is left.
TEST_F(ShareCountsServed, TheCacheStaysWithinItsBound) {
  QDir().mkpath(Cache());
  const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-7200);
  for (int i = 0; i < 10000; ++i) {
    const QString name = Cache() + QStringLiteral("/%1.json").arg(i, 40, 16, QLatin1Char('0'));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"pinterest":3,"facebook":3})");
    if (i % 2 == 0) f.setFileTime(old, QFileDevice::FileModificationTime);
  }
  for (int i = 0; i < 20; ++i) {
    const auto r = Ask(QStringLiteral("https://example.com/club/page%1.html").arg(i));
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
  }
  const QFileInfoList left = QDir(Cache()).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
  qint64 bytes = 0;
  for (const QFileInfo& file : left) {
    bytes += file.size();
    EXPECT_GT(file.lastModified().toUTC(), old.addSecs(60)) << file.fileName().toStdString();
  }
  EXPECT_LE(left.size(), 1000);
  EXPECT_LE(bytes, 1048576);
  // The newest answers are kept and served.
  EXPECT_EQ(Ask(QStringLiteral("https://example.com/club/page19.html")).Header("X-Shariff-Cache"), QByteArray("hit"));
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// Made-up queries and fragments name the same page: 5,000 of them ask the networks once. Pages
// the cache does not hold ask the networks only so often per address and hour, and so often in
// all, however many addresses ask.
TEST_F(ShareCountsServed, MissesAreBoundedWhateverTheQuery) {
  site.Stop();
  Limits = "<?php return array('shareMisses' => 10, 'siteShareMisses' => 40);";
  site.Write(QStringLiteral("support/serverKit/limits.php"), Limits);
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  std::atomic<int> answered{0};
  std::vector<std::thread> askers;
  for (int t = 0; t < 20; ++t)
    askers.emplace_back([&, t] {
      for (int i = t; i < 5000; i += 20) {
        const auto r = Ask(QStringLiteral("https://example.com/club/page.html?utm=%1#x%1").arg(i), {}, PhpTestSite::Visitor(i % 50));
        if (r.status == 200) ++answered;
      }
    });
  for (std::thread& t : askers) t.join();
  EXPECT_EQ(answered.load(), 5000);
  EXPECT_EQ(Asked(), 2);  // one miss, two networks
  EXPECT_EQ(QDir(Cache()).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1);

  // New pages: one address gets its ten misses an hour, then many addresses the site's forty.
  int refused = 0;
  for (int i = 0; i < 15; ++i)
    if (Ask(QStringLiteral("https://example.com/club/a%1.html").arg(i), {}, PhpTestSite::Visitor(100)).status == 429) ++refused;
  EXPECT_EQ(refused, 5);
  int unavailable = 0;
  for (int i = 0; i < 200; ++i)
    if (Ask(QStringLiteral("https://example.com/club/b%1.html").arg(i), {}, PhpTestSite::Visitor(200 + i)).status == 503) ++unavailable;
  EXPECT_EQ(unavailable, 200 - (40 - 1 - 10));
  EXPECT_EQ(Asked(), 2 * 40);
  // A page in the cache is still served to all.
  EXPECT_EQ(Ask(QStringLiteral("https://example.com/club/page.html?again")).Header("X-Shariff-Cache"), QByteArray("hit"));
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// A built site of nine pages under the shipped limits: 2,000 requests from 200 addresses for pages
// the site does not have ask the networks nothing and spend none of the site's misses, so every
// real page's counts are served to the 600 visitors after them. The list of pages the backend
// reads answers nobody itself.
TEST_F(ShareCountsOfABuiltSite, MadeUpPagesLeaveTheRealPagesCountsServed) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartNetworks(QStringLiteral("0"))) << networks.Errors().toStdString();

  claProject project;
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/club/"));
  for (int i = 0; i < 9; ++i) {
    claPage* page = AddPage(project, i == 0 ? QStringLiteral("index") : QStringLiteral("page%1").arg(i));
    if (i == 0) AddShareButtons(project, *page);
  }
  const claExportedPages built = claExportPages(project, site.Root());
  ASSERT_EQ(built.files.size(), 9);
  QStringList addresses{QStringLiteral("https://example.com/club/")};
  for (const QString& file : built.files)
    addresses << QStringLiteral("https://example.com/club/") + QDir(site.Root()).relativeFilePath(file);

  QString why;
  ASSERT_TRUE(StartSite(&why)) << why.toStdString();
  const auto ask = [this](const QString& url, int visitor) {
    return site.RequestFrom(PhpTestSite::Visitor(visitor), "GET",
                            "/support/shariffBackend/shariffBackend7.php?url=" + QUrl::toPercentEncoding(url));
  };
  const PhpTestSite::Response list = site.Request("GET", "/support/shariffBackend/pages.php");
  EXPECT_EQ(list.status, 404);
  EXPECT_FALSE(list.body.contains("index.html")) << list.body.toStdString();

  std::atomic<int> empty{0};
  std::vector<std::thread> askers;
  for (int t = 0; t < 8; ++t)
    askers.emplace_back([&, t] {
      for (int i = t; i < 2000; i += 8) {
        const auto r = ask(QStringLiteral("https://example.com/club/made-up-%1.html").arg(i), i % 200);
        if (r.status == 200 && r.body == "{}") ++empty;
      }
    });
  for (std::thread& t : askers) t.join();
  EXPECT_EQ(empty.load(), 2000);
  EXPECT_EQ(asked(), 0);

  int served = 0;
  for (int i = 0; i < 600; ++i) {
    const auto r = ask(addresses[i % addresses.size()], 1000 + i);
    if (r.status == 200 && r.body.contains("\"pinterest\"")) ++served;
  }
  EXPECT_EQ(served, 600);
  // One miss for each page, the folder's address and its index page being one, then the cache.
  EXPECT_EQ(asked(), int(built.files.size()));
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// 400 spellings of ten real pages (letters percent-encoded in either case, the folder for its
// index page) from 40 addresses, four at a time, under the shipped limits: each page is asked of
// the networks once, by the page list's own spelling with the site's address, and the 600
// visitors after them get every real page's counts.
TEST_F(ShareCountsServed, SpellingsOfRealPagesCostOneMissEachAndLeaveTheirCountsServed) {
  site.Stop();
  QFile shipped(QStringLiteral(SOLVANTO_DATA_FOLDER "/serverKit/limits.php"));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  site.Write(QStringLiteral("support/serverKit/limits.php"), shipped.readAll());
  qputenv("PHP_CLI_SERVER_WORKERS", "4");
  QString why;
  const bool started = site.Start(&why);
  qunsetenv("PHP_CLI_SERVER_WORKERS");
  ASSERT_TRUE(started) << why.toStdString();

  const QStringList pages{QStringLiteral("index.html"), QStringLiteral("page.html"), QStringLiteral("other.html")};
  QStringList real = pages;
  for (int i = 0; i < 7; ++i) real << QStringLiteral("page%1.html").arg(i);
  QStringList spellings;
  for (const QString& name : real) {
    for (int mask = 1; spellings.size() % 40 != 0 || mask == 1; ++mask) {
      QString path;
      int letter = 0;
      for (int j = 0; j < name.size(); ++j) {
        const QChar c = name[j];
        const bool encode = c.isLetter() && (mask >> (letter++ % 8)) & 1;
        path += encode ? QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
        if (encode && mask % 2 == 0) path = path.left(path.size() - 2) + path.right(2).toUpper();
      }
      if (name == u"index.html" && mask == 2) path.clear();  // the folder itself
      spellings << QStringLiteral("https://example.com/club/") + path;
    }
  }
  ASSERT_EQ(spellings.size(), 400);
  ASSERT_EQ(QSet<QString>(spellings.begin(), spellings.end()).size(), 400);
  std::atomic<int> counted{0};
  std::vector<std::thread> askers;
  for (int t = 0; t < 8; ++t)
    askers.emplace_back([&, t] {
      for (int i = t; i < spellings.size(); i += 8) {
        // Sent as spelled: the query parameter carries the spelling's own percent signs.
        const QByteArray spelled = QUrl::toPercentEncoding(spellings[i]);
        const auto r = site.RequestFrom(PhpTestSite::Visitor(i % 40), "GET", "/support/shariffBackend/shariffBackend7.php?url=" + spelled);
        if (r.status == 200 && r.body.contains("\"pinterest\"")) ++counted;
      }
    });
  for (std::thread& t : askers) t.join();
  EXPECT_EQ(counted.load(), 400);
  EXPECT_EQ(Asked(), 2 * int(real.size()));  // two networks for each page
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray asked = f.readAll();
  EXPECT_FALSE(asked.contains("%2525")) << "a visitor's spelling reached the networks\n" << asked.toStdString();
  for (const QString& name : real)
    EXPECT_EQ(asked.count(QUrl::toPercentEncoding(QUrl::toPercentEncoding(QStringLiteral("https://example.com/club/") + name))), 2)
        << name.toStdString() << '\n' << asked.toStdString();

  int served = 0;
  for (int i = 0; i < 600; ++i) {
    const auto r = Ask(QStringLiteral("https://example.com/club/") + real[i % real.size()], {}, PhpTestSite::Visitor(1000 + i));
    if (r.status == 200 && r.body.contains("\"pinterest\"")) ++served;
  }
  EXPECT_EQ(served, 600);
  EXPECT_EQ(Asked(), 2 * int(real.size()));
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// Networks that answer in 4 s each, asked for eight new pages at once by a server of four
// workers: the guestbook page is served meanwhile within half their time, as no script waits on the
// networks but the requests for the pages being asked.
TEST_F(ShareCountsOfABuiltSite, SlowNetworksHoldNoOtherScript) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartNetworks(QStringLiteral("4"))) << networks.Errors().toStdString();

  claProject project;
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/club/"));
  project.Dyn().Assign(u"AdminPassword", QStringLiteral("Owner-Secret-9"));
  project.Dyn().Assign(u"WebsiteId", qint64(99));
  claPage* start = AddPage(project, QStringLiteral("index"));
  for (int i = 1; i <= 8; ++i) AddPage(project, QStringLiteral("page%1").arg(i));
  claPage* guests = AddPage(project, QStringLiteral("guests"));
  guests->Area.back()->Dyn().Assign(u"Guestbook", true);
  guests->Area.back()->Dyn().Assign(u"GuestbookDataSource", QStringLiteral("visitors"));
  AddShareButtons(project, *start);
  const claExportedPages built = claExportPages(project, site.Root());
  QString guestbook;
  for (const QString& file : built.files)
    if (QFileInfo(file).baseName() == u"guests") guestbook = QDir(site.Root()).relativeFilePath(file);
  ASSERT_TRUE(guestbook.endsWith(u".php")) << built.files.join(u' ').toStdString();

  QString why;
  ASSERT_TRUE(StartSite(&why)) << why.toStdString();
  ASSERT_EQ(site.Request("GET", "/" + guestbook.toUtf8()).status, 200);

  std::atomic<int> counted{0};
  std::vector<std::thread> askers;
  for (int i = 1; i <= 8; ++i)
    askers.emplace_back([&, i] {
      const QString url = QStringLiteral("https://example.com/club/page%1.html").arg(i);
      const auto r = site.RequestFrom(PhpTestSite::Visitor(i), "GET",
                                      "/support/shariffBackend/shariffBackend7.php?url=" + QUrl::toPercentEncoding(url));
      if (r.status == 200 && r.body.contains("\"pinterest\"")) ++counted;
    });
  EXPECT_TRUE(WaitFor([&] { return asked() > 0; }, kServerStart, "a network asked"));
  QElapsedTimer clock;
  clock.start();
  const PhpTestSite::Response page = site.Request("GET", "/" + guestbook.toUtf8());
  const qint64 took = clock.elapsed();
  for (std::thread& t : askers) t.join();
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.body.contains("svStamp")) << page.body.toStdString();
  // A page that waited on the networks waits for their 4 s answer; one served beside them takes a
  // few milliseconds on a quiet machine.
  EXPECT_LE(took, claScaled(2000)) << "the guestbook page waited on the share networks (" << took << " ms)";
  // The misses that asked got their counts, however slowly the networks answered.
  EXPECT_GE(counted.load(), 1);
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// A miss asks all its networks within one bound (shareMissSeconds, 5 s): with two networks that
// answer in 4 s each, the first's count comes and the second is left out, instead of the miss
// taking both answers' 8 s.
TEST_F(ShareCountsServed, AMissEndsWithinItsBoundHoweverSlowTheNetworks) {
  site.Stop();
  HelperServer slow;
  const QString slowLog = site.Temp() + QStringLiteral("/slow.log");
  ASSERT_TRUE(slow.Start(QStringLiteral("network_stub.py"), {QStringLiteral("0"), slowLog, QStringLiteral("4")})) << slow.Errors().toStdString();
  site.Environment = {{QStringLiteral("SOLVANTO_SHARIFF_NETWORKS"), QStringLiteral("http://127.0.0.1:%1/").arg(slow.Port())}};
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  QElapsedTimer clock;
  clock.start();
  const auto r = Ask(QStringLiteral("https://example.com/club/page.html"));
  const qint64 took = clock.elapsed();
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_EQ(r.body, QByteArray(R"({"pinterest":3})"));
  EXPECT_LT(took, claScaled(7500)) << "the miss waited for every network in turn";
  EXPECT_EQ(LinesIn(slowLog), 2);
}

// Networks that send a byte every 0.3 s, that take the question and never answer, and that refuse
// the connection, asked again and again by ten visitors of one page and by ten visitors of ten
// pages at once, on nginx with four PHP-FPM workers, as a host runs them: every count request is
// answered within the bound of a lookup (5 s here, and the margin its claim is held past it), a
// refusal says truly when to try again, no more lookups ask at once than the site allows, and the
// guestbook page is served within half that bound all along. The network that dribbles is met on
// Apache with mod_php and Debian's php.ini too.
TEST(ShareCountsOnAHost, NetworksThatDribbleStallOrRefuseHoldNoRequestPastItsBound) {
  const HostSetup hosts[] = {{"nginx with PHP-FPM", Server::Nginx, ""}, {"Apache with mod_php", Server::ApacheModPhp, "None"}};
  for (const HostSetup& host : hosts) SOLVANTO_REQUIRE_TOOL(Missing(host).isEmpty(), Missing(host));
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  constexpr int kBound = 5, kMargin = 2, kAtOnce = 2;
  claProject project;
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/club/"));
  project.Dyn().Assign(u"AdminPassword", QStringLiteral("Owner-Secret-9"));
  project.Dyn().Assign(u"WebsiteId", qint64(99));
  claPage* start = AddPage(project, QStringLiteral("index"));
  for (int i = 1; i <= 10; ++i) AddPage(project, QStringLiteral("page%1").arg(i));
  claPage* guests = AddPage(project, QStringLiteral("guests"));
  guests->Area.back()->Dyn().Assign(u"Guestbook", true);
  guests->Area.back()->Dyn().Assign(u"GuestbookDataSource", QStringLiteral("visitors"));
  // Pinterest alone: one network a lookup, so the stand-in's open questions are the lookups.
  AddShareButtons(project, *start);

  const struct {
    const char* name;
    QStringList arguments;  // of network_trickle.py after its port and log; empty: a port that refuses
  } cases[] = {
      {"a byte every 0.3 s", {QStringLiteral("dribble"), QStringLiteral("0.3")}},
      {"no answer at all", {QStringLiteral("stall")}},
      {"the connection refused", {}},
  };
  for (const HostSetup& host : hosts)
  for (const auto& c : cases) {
    if (host.server != Server::Nginx && c.arguments.value(0) != u"dribble") continue;
    SCOPED_TRACE(host.name);
    SCOPED_TRACE(c.name);
    ServedFolder folder;
    const QString root = folder.path() + QStringLiteral("/site");
    HelperServer trickle;
    claClosedPort refusing;
    const QString trickleLog = folder.path() + QStringLiteral("/trickle.log");
    quint16 port = refusing.Port();
    if (!c.arguments.isEmpty()) {
      ASSERT_TRUE(trickle.Start(QStringLiteral("network_trickle.py"), QStringList{QStringLiteral("0"), trickleLog} + c.arguments))
          << trickle.Errors().toStdString();
      port = trickle.Port();
    }
    const claExportedPages built = claExportPages(project, root);
    QString guestbook;
    for (const QString& file : built.files)
      if (QFileInfo(file).baseName() == u"guests") guestbook = QDir(root).relativeFilePath(file);
    ASSERT_TRUE(guestbook.endsWith(u".php")) << built.files.join(u' ').toStdString();
    PhpTestSite::WriteLimitsOver(root, QByteArray("<?php return array('shareMissSeconds' => ") + QByteArray::number(kBound) +
                                           ", 'shareMissesAtOnce' => " + QByteArray::number(kAtOnce) + ", 'shareRetrySeconds' => 1);");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/support/saved")));
    OpenUp(root);
    GiveToWorkers(root + QStringLiteral("/support/saved"), true);
    WebServer served(host, root);
    served.Environment = {{QStringLiteral("SOLVANTO_SHARIFF_NETWORKS"), QStringLiteral("http://127.0.0.1:%1/").arg(port)}};
    QString why;
    ASSERT_TRUE(served.Start(&why)) << why.toStdString();
    const auto ask = [&](const QHostAddress& from, const QByteArray& path) {
      return PhpTestSite::RequestTo(served.Port(), from, "GET", path);
    };
    ASSERT_EQ(ask({}, "/" + guestbook.toUtf8()).status, 200) << served.PhpLog().toStdString() << served.ServerLog().toStdString();

    for (const bool onePage : {true, false}) {
      SCOPED_TRACE(onePage ? "ten visitors of one page" : "ten visitors of ten pages");
      std::atomic<bool> stop{false};
      std::atomic<int> requests{0}, slowest{0}, untrue{0}, other{0};
      std::vector<std::thread> visitors;
      for (int v = 0; v < 10; ++v)
        visitors.emplace_back([&, v] {
          const QString url = QStringLiteral("https://example.com/club/page%1.html").arg(onePage ? 1 : v + 1);
          while (!stop) {
            QElapsedTimer clock;
            clock.start();
            const auto r = ask(PhpTestSite::Visitor(v + (onePage ? 0 : 20)),
                               "/support/shariffBackend/shariffBackend7.php?url=" + QUrl::toPercentEncoding(url));
            const int took = int(clock.elapsed());
            for (int s = slowest; took > s && !slowest.compare_exchange_weak(s, took);) {
            }
            if (r.status == 503) {
              const int retry = r.Header("Retry-After").toInt();
              if (retry < 1 || retry > kBound + kMargin + 1) ++untrue;
            } else if (r.status != 200) {
              ++other;
            }
            ++requests;
          }
        });
      const int endedBefore = QuestionsEnded(trickleLog);
      if (!c.arguments.isEmpty())
        EXPECT_TRUE(WaitFor([&] { return MostOpenAtOnce(trickleLog) > 0; }, kServerStart, "a network asked"));
      // The guestbook is served meanwhile, again and again, until lookups ran into their bound and
      // new ones began after them (where the networks refuse: until the visitors asked often).
      qint64 guestbookSlowest = 0;
      int guestbookServed = 0;
      EXPECT_TRUE(WaitFor(
          [&] {
            QElapsedTimer clock;
            clock.start();
            if (ask({}, "/" + guestbook.toUtf8()).status == 200) ++guestbookServed;
            guestbookSlowest = std::max(guestbookSlowest, clock.elapsed());
            return c.arguments.isEmpty() ? requests >= 100 : QuestionsEnded(trickleLog) >= endedBefore + 2;
          },
          claTimeout{(kBound + kMargin) * 6000}, "two lookups to end at their bound"));
      stop = true;
      for (std::thread& t : visitors) t.join();
      EXPECT_GT(requests.load(), 10);
      EXPECT_GT(guestbookServed, 0);
      // A page served beside the visitors queues at most behind the requests that wait the first
      // moments of a lookup (shareWaitMilliseconds, half a second) on a quiet machine; one that
      // waited on the networks waits for a lookup's bound (the fault seen held pages 21-42 s). Half
      // the bound leaves a machine four times slower its room and still tells the two apart.
      EXPECT_LE(guestbookSlowest, claScaled(kBound * 1000 / 2))
          << "the guestbook page waited on the share networks (" << guestbookSlowest << " ms)";
      EXPECT_LE(slowest.load(), claScaled((kBound + kMargin) * 1000)) << "a count request waited past the lookup's bound";
      EXPECT_EQ(untrue.load(), 0) << "a refusal without a true Retry-After";
      EXPECT_EQ(other.load(), 0);
    }
    if (!c.arguments.isEmpty()) EXPECT_LE(MostOpenAtOnce(trickleLog), kAtOnce) << "more lookups at once than the site allows";
    EXPECT_TRUE(served.PhpLog().isEmpty()) << served.PhpLog().toStdString();
  }
}

// A lookup whose networks give no count keeps the page's last known counts in its answer and is
// kept only briefly (shareRetrySeconds), so that the page is asked again soon, not in an hour;
// while it is asked, other visitors get the last known counts at once.
TEST_F(ShareCountsServed, AFailedLookupKeepsTheLastCountsAndIsAskedAgainSoon) {
  ASSERT_EQ(Ask(QStringLiteral("https://example.com/club/page.html")).status, 200);
  const QStringList cached = QDir(Cache()).entryList({QStringLiteral("*.json")}, QDir::Files);
  ASSERT_EQ(cached.size(), 1);
  const QString file = Cache() + u'/' + cached.first();
  // The hour is over, and the networks refuse from now on.
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3700), QFileDevice::FileModificationTime));
  }
  site.Stop();
  claClosedPort refusing;
  site.Write(QStringLiteral("support/serverKit/limits.php"),
             "<?php return array('shareMisses' => 1000, 'siteShareMisses' => 100000, 'shareRetrySeconds' => 2);");
  site.Environment = {{QStringLiteral("SOLVANTO_SHARIFF_NETWORKS"), QStringLiteral("http://127.0.0.1:%1/").arg(refusing.Port())}};
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();

  const auto failed = Ask(QStringLiteral("https://example.com/club/page.html"));
  EXPECT_EQ(failed.status, 200);
  EXPECT_EQ(failed.Header("X-Shariff-Cache"), QByteArray("miss"));
  EXPECT_EQ(failed.body, QByteArray(R"({"pinterest":3,"facebook":3})")) << "the last known counts were lost";
  const qint64 keptFor = QDateTime::currentDateTimeUtc().secsTo(QFileInfo(file).lastModified().toUTC().addSecs(3600));
  EXPECT_LE(keptFor, 2 + 1) << "a failed lookup is kept for the hour";
  // Once its short time is over, the page is asked of the networks again.
  EXPECT_TRUE(WaitFor([&] { return Ask(QStringLiteral("https://example.com/club/page.html")).Header("X-Shariff-Cache") == "miss"; },
                      claTimeout{20000}, "the page to be asked again"));
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// The share-count backend as visitors can ask it: the script the build writes, served by `php -S`,
// with the networks replaced by a stand-in that counts what the server asks of them.
#include "HelperServer.h"
#include "PhpTestSite.h"
#include "claTestTools.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <atomic>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace {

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
  int Asked() const {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
  }
  QString Cache() const { return site.Root() + QStringLiteral("/support/saved/shariffCache"); }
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
// the cache does not hold ask the networks only so often per address and minute, and so often in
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

  // New pages: one address gets its ten misses a minute, then many addresses the site's forty.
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

// The share-count backend as visitors can ask it: the script the build writes, served by `php -S`,
// with the networks replaced by a stand-in that counts what the server asks of them.
#include "HelperServer.h"
#include "PhpTestSite.h"
#include "claTestTools.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>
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
  PhpTestSite::Response Ask(const QString& url, const QByteArray& host = {}) {
    PhpTestSite::Headers headers;
    if (!host.isEmpty()) headers.append({"Host", host});
    return site.Request("GET", "/support/shariffBackend/shariffBackend7.php?url=" + QUrl::toPercentEncoding(url), headers);
  }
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
      {"https://example.com/club/page.html", "evil.example", true},
      {"http://example.com/club/", "", true},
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
  const QFileInfoList left = QDir(Cache()).entryInfoList(QDir::Files);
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

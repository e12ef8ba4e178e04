// The redirect script of the data folder, required by small pages whose prologues are written as
// the page export writes them, served by PHP's own web server and asked by plain HTTP requests:
// which visitors each condition selects, which rule wins, when the visitor stays, and how the
// "no redirect" query and its cookie work.
#include "PhpTestSite.h"

#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct Rule {
  int number;
  QString condition;
  QString link;
};

// A page file whose prologue defines `rules` and requires the redirect script from `support`
// (a path relative to the page), followed by a small document that says `content`.
QByteArray RedirectPage(const QList<Rule>& rules, const QByteArray& content, const QByteArray& support = "support") {
  QByteArray page = "<?php\n";
  for (const Rule& r : rules) {
    page += "$redirectCondition[" + QByteArray::number(r.number) + "]=" + PhpSingleQuoted(r.condition) + ";\n";
    page += "$redirectLink[" + QByteArray::number(r.number) + "]=" + PhpSingleQuoted(r.link) + ";\n";
  }
  page += "require '" + support + "/redirect/index.php';\n?>";
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Page</title>\n</head>\n<body>\n" +
          content + "\n</body>\n</html>\n";
  return page;
}

const char* const kIphone =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.1 Mobile/15E148 Safari/604.1";
const char* const kIpad =
    "Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.6 "
    "Mobile/15E148 Safari/604.1";
const char* const kAndroidPhone =
    "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile "
    "Safari/537.36";
const char* const kAndroidTablet =
    "Mozilla/5.0 (Linux; Android 13; SM-X700) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";
const char* const kWindows =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36";
const char* const kMac =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 "
    "Safari/605.1.15";
const char* const kLinux = "Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0";
const char* const kWindowsPhone =
    "Mozilla/5.0 (Mobile; Windows Phone 8.1; Android 4.0; ARM; Trident/7.0; Touch; rv:11.0; IEMobile/11.0; NOKIA; "
    "Lumia 635) like iPhone OS 7_0_3 Mac OS X AppleWebKit/537 (KHTML, like Gecko) Mobile Safari/537";

class RedirectScript : public ::testing::Test {
 protected:
  void SetUp() override {
    SOLVANTO_REQUIRE_PHP();
    site.CopySupportFolder(QStringLiteral("redirect"));
    site.CopySupportFolder(QStringLiteral("serverKit"));  // as the build ships it: the test for https
  }

  void Serve() {
    QString why;
    ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  }

  // Every page lints clean, nothing hostile ran, and PHP logged nothing while serving.
  void TearDown() override {
    if (PhpTestSite::Php().isEmpty()) return;
    site.Stop();
    EXPECT_EQ(site.ErrorLog(), QString());
    EXPECT_FALSE(QFileInfo::exists(site.Marker()));
  }

  void WritePage(const QString& file, const QByteArray& page) {
    site.Write(file, page);
    EXPECT_EQ(site.LintErrors(file), QString()) << file.toStdString();
  }

  PhpTestSite site;
};

// One page per condition, each with that condition as its only rule; every kind of visitor asks
// every page, and exactly the conditions listed for the visitor send it away.
TEST_F(RedirectScript, EachConditionSelectsItsVisitors) {
  const QStringList conditions = {
      "always", "deviceDesktop", "deviceMobile", "devicePhone", "deviceTablet", "systemMac", "systemWindows",
      "systemLinux", "systemIos", "systemAndroid", "systemWindowsphone", "connectionHttp", "connectionHttps",
      "connectionDomainWww", "connectionDomainNotWww", "languageEn", "languageDe", "languageFr", "languageNo",
      "languageZh", "languageXx"};
  for (const QString& c : conditions)
    WritePage(c + QStringLiteral(".php"), RedirectPage({{1, c, QStringLiteral("to-") + c + ".html"}}, "stayed"));
  Serve();

  struct Visitor {
    const char* name;
    PhpTestSite::Headers headers;
    QStringList holds;  // besides "always"
  };
  const QList<Visitor> visitors = {
      {"iPhone, German, bare domain",
       {{"User-Agent", kIphone}, {"Accept-Language", "de"}, {"Host", "example.com"}},
       {"deviceMobile", "devicePhone", "systemIos", "connectionHttp", "connectionDomainNotWww", "languageDe"}},
      {"iPad, French first, www",
       {{"User-Agent", kIpad}, {"Accept-Language", "fr-FR,fr;q=0.9"}, {"Host", "www.example.com"}},
       {"deviceMobile", "deviceTablet", "systemIos", "connectionHttp", "connectionDomainWww", "languageFr"}},
      {"Android phone",
       {{"User-Agent", kAndroidPhone}, {"Accept-Language", "en-US,en;q=0.9,de;q=0.8"}, {"Host", "www.example.com"}},
       {"deviceMobile", "devicePhone", "systemAndroid", "connectionHttp", "connectionDomainWww", "languageEn"}},
      {"Android tablet",
       {{"User-Agent", kAndroidTablet}, {"Host", "example.com"}},
       {"deviceMobile", "deviceTablet", "systemAndroid", "connectionHttp", "connectionDomainNotWww"}},
      {"Windows desktop, https behind a proxy",
       {{"User-Agent", kWindows}, {"Host", "example.com:8080"}, {"X-Forwarded-Proto", "https"}},
       {"deviceDesktop", "systemWindows", "connectionHttps", "connectionDomainNotWww"}},
      {"Mac, Norwegian Bokmal",
       {{"User-Agent", kMac}, {"Accept-Language", "nb-NO,nb;q=0.9"}, {"Host", "WWW.Example.com"}},
       {"deviceDesktop", "systemMac", "connectionHttp", "connectionDomainWww", "languageNo"}},
      {"Linux, preferred language by quality, not by place",
       {{"User-Agent", kLinux}, {"Accept-Language", "de;q=0.5, zh-Hant-TW;q=0.9, fr;q=0.7"}, {"Host", "example.com"}},
       {"deviceDesktop", "systemLinux", "connectionHttp", "connectionDomainNotWww", "languageZh"}},
      {"Windows Phone, which also names Android and iPhone",
       {{"User-Agent", kWindowsPhone}, {"Host", "example.com"}},
       {"deviceMobile", "devicePhone", "systemWindowsphone", "connectionHttp", "connectionDomainNotWww"}},
      {"no agent, only a wildcard language",
       {{"Accept-Language", "*"}, {"Host", "example.com"}},
       {"deviceDesktop", "connectionHttp", "connectionDomainNotWww"}},
      {"a refused language (quality 0) and a broken entry",
       {{"User-Agent", kWindows}, {"Accept-Language", "fr;q=0, de;q=abc, en-;q=1, <?php touch('x') ?>"},
        {"Host", "example.com"}},
       {"deviceDesktop", "systemWindows", "connectionHttp", "connectionDomainNotWww", "languageDe"}},
  };
  for (const Visitor& v : visitors) {
    const QSet<QString> holds(v.holds.begin(), v.holds.end());
    for (const QString& c : conditions) {
      const PhpTestSite::Response r = site.Request("GET", "/" + c.toUtf8() + ".php", v.headers);
      const bool expected = c == u"always" || holds.contains(c);
      if (expected) {
        EXPECT_EQ(r.status, 302) << v.name << ": " << c.toStdString();
        EXPECT_EQ(r.Header("Location"), "to-" + c.toUtf8() + ".html") << v.name << ": " << c.toStdString();
      } else {
        EXPECT_EQ(r.status, 200) << v.name << ": " << c.toStdString();
        EXPECT_FALSE(r.HasHeader("Location")) << v.name << ": " << c.toStdString();
        EXPECT_TRUE(r.body.contains("stayed")) << v.name << ": " << c.toStdString();
      }
    }
  }
}

// The rule with the lowest number that holds decides, even when it keeps the visitor here (an
// empty address, or this page itself); rules may leave gaps in their numbers.
TEST_F(RedirectScript, FirstRuleThatHoldsDecides) {
  WritePage(QStringLiteral("rules.php"),
            RedirectPage({{2, "languageFr", ""},
                          {5, "devicePhone", "phone/index.php?a=1&b=2&c=&amp;"},
                          {7, "connectionDomainWww", "rules.php"},
                          {9, "always", "it's \\ here.html"}},
                         "stayed"));
  Serve();
  struct Case {
    const char* name;
    PhpTestSite::Headers headers;
    QByteArray location;  // empty: the page is shown
  };
  const QList<Case> cases = {
      {"French phone: rule 2 has no address", {{"User-Agent", kIphone}, {"Accept-Language", "fr"}}, ""},
      {"German phone: rule 5, the address exactly as given",
       {{"User-Agent", kIphone}, {"Accept-Language", "de"}},
       "phone/index.php?a=1&b=2&c=&amp;"},
      {"desktop on www: rule 7 leads back here", {{"User-Agent", kMac}, {"Host", "www.example.com"}}, ""},
      {"desktop on the bare domain: rule 9", {{"User-Agent", kMac}, {"Host", "example.com"}}, "it's \\ here.html"},
  };
  for (const Case& c : cases) {
    const PhpTestSite::Response r = site.Request("GET", "/rules.php", c.headers);
    if (c.location.isEmpty()) {
      EXPECT_EQ(r.status, 200) << c.name;
      EXPECT_FALSE(r.HasHeader("Location")) << c.name;
      EXPECT_TRUE(r.body.contains("stayed")) << c.name;
    } else {
      EXPECT_EQ(r.status, 302) << c.name;
      EXPECT_EQ(r.Header("Location"), c.location) << c.name;
    }
  }
}

// An address that leads to the page itself never redirects, however it is written, so a visitor
// cannot end up in a loop; an address of another page, scheme, host or port does.
TEST_F(RedirectScript, NoRedirectToThePageItself) {
  struct Case {
    QString link;  // "%1": the page's folder name, "%2": the server's host and port
    bool redirects;
  };
  const QList<Case> cases = {
      {"index.php", false},
      {"./", false},
      {".", false},
      {"../%1/", false},
      {"../%1/./index.php", false},
      {"/pages/%1/index.php", false},
      {"/pages/%1/", false},
      {"?deactivateredirect", false},
      {"#top", false},
      {"http://%2/pages/%1/index.php", false},
      {"//%2/pages/%1/", false},
      {"https://%2/pages/%1/index.php", true},
      {"http://www.example.com/pages/%1/index.php", true},
      {"../%1/other.php", true},
      {"..", true},
      {"index.html", true},
  };
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();  // its port goes into the addresses
  for (qsizetype i = 0; i < cases.size(); ++i) {
    const QString folder = QStringLiteral("p%1").arg(i);
    const QString link = QString(cases[i].link).replace(QStringLiteral("%1"), folder).replace(QStringLiteral("%2"), site.Host());
    WritePage(QStringLiteral("pages/") + folder + QStringLiteral("/index.php"),
              RedirectPage({{1, "always", link}}, "stayed", "../../support"));
    const QByteArray folderPath = "/pages/" + folder.toUtf8() + '/';
    for (const QByteArray& path : {folderPath, QByteArray(folderPath + "index.php")}) {
      const PhpTestSite::Response r = site.Request("GET", path, {{"Host", site.Host().toUtf8()}});
      if (cases[i].redirects) {
        EXPECT_EQ(r.status, 302) << link.toStdString() << " from " << path.toStdString();
        EXPECT_EQ(r.Header("Location"), link.toUtf8()) << path.toStdString();
      } else {
        EXPECT_EQ(r.status, 200) << link.toStdString() << " from " << path.toStdString();
        EXPECT_TRUE(r.body.contains("stayed")) << link.toStdString();
      }
    }
  }
}

// "?deactivateredirect" shows the page and keeps every redirect off for the browser session by a
// cookie; a forged or missing cookie does not.
TEST_F(RedirectScript, DeactivateQueryShowsThePageAndIsRemembered) {
  WritePage(QStringLiteral("start.php"), RedirectPage({{1, "always", "elsewhere.html"}}, "stayed"));
  WritePage(QStringLiteral("sub/second.php"), RedirectPage({{3, "devicePhone", "../phone.html"}}, "second", "../support"));
  Serve();

  const PhpTestSite::Response off = site.Request("GET", "/start.php?deactivateredirect");
  EXPECT_EQ(off.status, 200);
  EXPECT_TRUE(off.body.contains("stayed"));
  const QByteArray cookie = off.CookieLine("solvantoRedirectOff");
  ASSERT_FALSE(cookie.isEmpty());
  EXPECT_EQ(off.Cookie("solvantoRedirectOff"), "1");
  EXPECT_TRUE(cookie.contains("path=/;") || cookie.endsWith("path=/")) << cookie.toStdString();
  EXPECT_TRUE(cookie.contains("HttpOnly")) << cookie.toStdString();
  EXPECT_TRUE(cookie.contains("SameSite=Lax")) << cookie.toStdString();
  EXPECT_FALSE(cookie.contains("expires")) << "a session cookie: " << cookie.toStdString();
  EXPECT_FALSE(cookie.contains("secure")) << cookie.toStdString();

  const PhpTestSite::Response secure =
      site.Request("GET", "/start.php?x=1&deactivateredirect=yes", {{"X-Forwarded-Proto", "https"}});
  EXPECT_EQ(secure.status, 200);
  EXPECT_TRUE(secure.CookieLine("solvantoRedirectOff").contains("secure")) << secure.CookieLine("solvantoRedirectOff").toStdString();

  struct Case {
    const char* name;
    QByteArray path;
    PhpTestSite::Headers headers;
    int status;
  };
  const QList<Case> cases = {
      {"with the cookie", "/start.php", {{"Cookie", "solvantoRedirectOff=1"}}, 200},
      {"another page, with the cookie", "/sub/second.php", {{"User-Agent", kIphone}, {"Cookie", "solvantoRedirectOff=1"}}, 200},
      {"another page, without it", "/sub/second.php", {{"User-Agent", kIphone}}, 302},
      {"without the cookie", "/start.php", {}, 302},
      {"a cookie of another value", "/start.php", {{"Cookie", "solvantoRedirectOff=0"}}, 302},
      {"a query that only resembles it", "/start.php?deactivateredirects", {}, 302},
  };
  for (const Case& c : cases) EXPECT_EQ(site.Request("GET", c.path, c.headers).status, c.status) << c.name;
}

// Addresses and identifiers with quotes, backslashes, PHP and line ends: the prologue stays valid
// PHP, nothing runs, and an address with a line end sends no header at all.
TEST_F(RedirectScript, HostileValuesStayData) {
  const QString marker = site.Marker();
  WritePage(QStringLiteral("hostile.php"),
            RedirectPage({{1, QStringLiteral("languageDe'; touch('%1'); '").arg(marker), "x.html"},
                          {2, "languageDe", QStringLiteral("a.html\r\nSet-Cookie: evil=1")},
                          {3, "languageFr", QStringLiteral("{$x}${x}?><?php touch('%1'); ?>.html").arg(marker)}},
                         "stayed"));
  Serve();
  const PhpTestSite::Response de = site.Request("GET", "/hostile.php", {{"Accept-Language", "de"}});
  EXPECT_EQ(de.status, 200);
  EXPECT_FALSE(de.HasHeader("Location"));
  EXPECT_TRUE(de.CookieLine("evil").isEmpty());
  const PhpTestSite::Response fr = site.Request("GET", "/hostile.php", {{"Accept-Language", "fr"}});
  EXPECT_EQ(fr.status, 302);
  EXPECT_EQ(fr.Header("Location"), QStringLiteral("{$x}${x}?><?php touch('%1'); ?>.html").arg(marker).toUtf8());
}

}  // namespace

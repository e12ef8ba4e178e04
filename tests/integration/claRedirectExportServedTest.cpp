// A page with redirect rules as the site build writes it, served by PHP's web server: each kind of
// visitor gets exactly the address of the rule that holds for it, or the page itself; nothing the
// request carries (host, path, query, agent, languages) makes an address of its own.
#include "PhpTestSite.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claPage.h"
#include "claProject.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Contains "iPhone", which is what rule 1 needs; the "like Mac OS X" in it also hints at rule 4,
// but rule 1 has the lower number and decides first.
const char kIphone[] =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.1 Mobile/15E148 Safari/604.1";
// A Linux desktop agent, so neither the phone rule nor the Mac rule holds and language, host or
// scheme decides.
const char kDesktop[] =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";
}  // namespace

TEST(RedirectExportServed, EachVisitorGetsItsRulesAddressOrThePage) {
  SOLVANTO_REQUIRE_PHP();
  claProject project;
  // The project owns each page through a unique_ptr, so the returned raw pointer stays valid while
  // further pages are added.
  const auto add = [&](qint64 id, qint64 parent, const char* name) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, QString::fromLatin1(name)));
    project.Page.back()->Dyn().Assign(u"Title", QString::fromLatin1(name));
    return project.Page.back().get();
  };
  // Both pages that serve as a parent below carry this flag; team, under about, is expected at
  // about/team.php.
  add(1, 0, "index")->Dyn().Assign(u"HasSubPages", true);
  add(2, 1, "about")->Dyn().Assign(u"HasSubPages", true);
  claPage* team = add(3, 2, "team");
  add(4, 1, "phone");
  add(5, 1, "www");
  add(6, 1, "contact");
  // The number becomes a suffix: rule(1, ...) sets HasRedirect1, RedirectType1 and RedirectLink1
  // on the team page.
  const auto rule = [&](int n, const char* condition, const QString& link, bool on = true) {
    claDynamicVariables& d = team->Dyn();
    d.Assign(QString(QStringLiteral("HasRedirect") + QString::number(n)), on);
    d.Assign(QString(QStringLiteral("RedirectType") + QString::number(n)), QString::fromLatin1(condition));
    d.Assign(QString(QStringLiteral("RedirectLink") + QString::number(n)), link);
  };
  // The link's fields are separated by tabs. Here the third is a page id: 4 is "phone", which from
  // the about folder becomes "../phone.html". In rule 2 the third field is a full address instead.
  rule(1, "devicePhone", QStringLiteral("0\t0\t4\t0"));
  rule(2, "languageFr", QStringLiteral("3\t0\thttps://example.fr/?a=1&b='x'"));
  // If this rule did apply, the English desktop visitor would land on "../contact.html" instead of
  // getting the page.
  rule(3, "always", QStringLiteral("0\t0\t6\t0"), false);  // off: never applies
  rule(4, "systemMac", QString());                        // on without a target: no redirect
  rule(5, "connectionDomainWww", QStringLiteral("0\t0\t5\t0"));
  rule(6, "nonsense", QStringLiteral("0\t0\t6\t0"));       // an unknown condition never holds
  rule(7, "connectionHttps", QStringLiteral("0\t0\t6\t0"));

  PhpTestSite site;
  claExportPages(project, site.Root());
  // The page with rules is exported as .php, while the targets without rules are expected as
  // .html.
  ASSERT_TRUE(QFile::exists(site.Root() + QStringLiteral("/about/team.php")));
  EXPECT_EQ(site.LintErrors(QStringLiteral("about/team.php")), QString());
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();

  // Expected addresses are relative to the about folder. With "fr;q=0.1, de" German has the higher
  // quality, so rule 2 does not hold and the page is shown.
  const struct {
    const char* name;
    QByteArray path;
    PhpTestSite::Headers headers;
    QByteArray location;  // empty: the page with 200
  } cases[] = {
      {"desktop, English", "/about/team.php", {{"User-Agent", kDesktop}, {"Accept-Language", "en"}}, ""},
      {"phone", "/about/team.php", {{"User-Agent", kIphone}, {"Accept-Language", "en"}}, "../phone.html"},
      {"French desktop", "/about/team.php", {{"User-Agent", kDesktop}, {"Accept-Language", "fr-FR,fr;q=0.9"}},
       "https://example.fr/?a=1&b='x'"},
      {"French as the weaker choice", "/about/team.php",
       {{"User-Agent", kDesktop}, {"Accept-Language", "fr;q=0.1, de"}}, ""},
      {"www host", "/about/team.php", {{"User-Agent", kDesktop}, {"Host", "www.example.com"}}, "../www.html"},
      {"another host makes no address", "/about/team.php",
       {{"User-Agent", kDesktop}, {"Host", "evil.example:8080"}}, ""},
      {"a crafted query changes nothing", "/about/team.php?redirectLink[1]=https://evil.example/&url=//evil",
       {{"User-Agent", kIphone}}, "../phone.html"},
      {"a crafted path changes nothing", "/about/team.php/https:/evil.example", {{"User-Agent", kIphone}},
       "../phone.html"},
      {"https by a forwarded scheme", "/about/team.php", {{"User-Agent", kDesktop}, {"X-Forwarded-Proto", "https"}},
       "../contact.html"},
      {"no redirect asked for", "/about/team.php?deactivateredirect", {{"User-Agent", kIphone}}, ""},
      {"an agent with a header in it", "/about/team.php", {{"User-Agent", "iPhone Location: https://evil/"}},
       "../phone.html"},
  };
  for (const auto& c : cases) {
    const PhpTestSite::Response r = site.Request("GET", c.path, c.headers);
    if (c.location.isEmpty()) {
      EXPECT_EQ(r.status, 200) << c.name;
      EXPECT_FALSE(r.HasHeader("Location")) << c.name;
      // The title was assigned in add, so it shows that the team page itself was served.
      EXPECT_TRUE(r.body.contains("<title>team</title>")) << c.name;
    } else {
      EXPECT_EQ(r.status, 302) << c.name;
      // Compared as a whole, so an escaped quote or ampersand, or anything added from the request,
      // fails.
      EXPECT_EQ(r.Header("Location"), c.location) << c.name;
    }
  }
  site.Stop();
  // Read after all requests, so a PHP warning fails the test even where status and address were
  // right.
  EXPECT_EQ(site.ErrorLog(), QString());
}

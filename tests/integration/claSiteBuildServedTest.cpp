// A whole site built by the site build and served by PHP's web server: nested folders, file and
// folder aliases, a redirect, a password page and an inactive page. Every page opens in Chromium
// without errors, every address in the pages, robots.txt and sitemap.xml leads somewhere, and
// every page and the stylesheet pass the Nu Html Checker.
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlChecker.h"
#include "claPage.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"
#include "claTestTools.h"

#include "PhpTestSite.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using Fixtures = claSiteFixtures;

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a visitor's browser gets of a PHP page that lets the visitor in: the page without its PHP
// blocks, which the checker would read as malformed processing instructions.
QByteArray WithoutPhp(const QByteArray& document) {
  static const QRegularExpression kPhp(QStringLiteral("<\\?php.*?\\?>(\\r\\n)?"),
                                       QRegularExpression::DotMatchesEverythingOption);
  return QString::fromUtf8(document).remove(kPhp).toUtf8();
}

claPage* PageWithBox(claProject& project, qint64 parent, const QString& name, const QString& title, int color,
                     bool subPages = false) {
  claPage* page = Fixtures::AddPage(project, parent, name, title, subPages);
  claPageArea* area = Fixtures::AddArea(project, *page, 1000, 200);
  Fixtures::AddItem(project, *area, 0, 100, 50, 300, 100, claColor(0x20 * color % 256, 0x80, 0x40));
  return page;
}

qint64 IdOf(const claPage* page) { return page->Dyn().GetInt(u"Id"); }

// The addresses of a document's href and src attributes, entities of attribute values undone.
QStringList Addresses(const QByteArray& html) {
  static const QRegularExpression kAttr(QStringLiteral("\\b(?:href|src)=\"([^\"]*)\""));
  QStringList found;
  auto it = kAttr.globalMatch(QString::fromUtf8(html));
  while (it.hasNext()) {
    QString value = it.next().captured(1);
    value.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    value.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    found << value;
  }
  return found;
}

}  // namespace

TEST(SiteBuildServed, EveryPageOpensEveryAddressResolvesAndEveryFileIsValid) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  QString why;
  SOLVANTO_REQUIRE_CHECKER();

  PhpTestSite server;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  const QString base = QStringLiteral("http://") + server.Host();

  // Files on the user's disk that alias pages stand for.
  QDir().mkpath(server.Temp() + "/mine/downloads");
  {
    QFile f(server.Temp() + "/mine/brochure.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("brochure");
    QFile g(server.Temp() + "/mine/downloads/price list.txt");
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("prices");
  }

  claProject project;
  claPage* start = PageWithBox(project, 0, "index", "Welcome", 0, true);
  claPage* docs = PageWithBox(project, IdOf(start), "docs", "Documents", 1, true);
  claPage* api = PageWithBox(project, IdOf(docs), "api", "Interface", 2, true);
  claPage* reference = PageWithBox(project, IdOf(api), "reference", "Reference", 3);
  claPage* guide = PageWithBox(project, IdOf(docs), "guide", "Guide & tips", 4);
  claPage* phone = PageWithBox(project, IdOf(start), "phone", "On the phone", 5);
  claPage* members = PageWithBox(project, IdOf(start), "members", "Members", 6);
  claPage* draft = PageWithBox(project, IdOf(start), "draft", "Draft", 7);
  claPage* brochure = Fixtures::AddPage(project, IdOf(start), "brochure.txt", "Brochure");
  claPage* downloads = Fixtures::AddPage(project, IdOf(start), "downloads", "Downloads");
  Q_UNUSED(reference);

  claDynamicVariables& r = docs->Dyn();
  r.Assign(u"HasRedirect1", true);
  r.Assign(u"RedirectType1", QStringLiteral("devicePhone"));
  r.Assign(u"RedirectLink1", Fixtures::PageLink(*phone));
  claDynamicVariables& m = members->Dyn();
  m.Assign(u"HasPasswordProtection", true);
  m.Assign(u"PasswordProtectionType", qint64(1));
  m.Assign(u"PasswordProtectionPasswordList", QStringLiteral("anna\tAnna-Pass-1"));
  draft->Dyn().Assign(u"Active", false);
  guide->Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex"));
  brochure->Dyn().Assign(u"Alias", QString(server.Temp() + "/mine/brochure.txt"));
  downloads->Dyn().Assign(u"Alias", QString(server.Temp() + "/mine/downloads"));
  downloads->Dyn().Assign(u"AliasIsFolder", true);
  project.Dyn().Assign(u"PageUrl", base);
  project.Dyn().Assign(u"SitemapXmlCreate", true);

  claPerformProgress progress;
  const auto website =
      claSiteBuild(project, {.folder = server.Root(), .kind = BuildKind::Export, .websiteName = QStringLiteral("Test")},
                   &progress)
          .Run()
          .website;
  ASSERT_TRUE(website);
  const QString root = server.Root();

  EXPECT_FALSE(QFileInfo::exists(root + "/draft.html"));
  EXPECT_EQ(ReadBytes(root + "/brochure.txt"), "brochure");
  EXPECT_EQ(ReadBytes(root + "/downloads/price list.txt"), "prices");

  QStringList pages;  // relative to the root
  QDirIterator it(root, {"*.html", "*.php"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = QDir(root).relativeFilePath(it.next());
    if (!file.startsWith("support/")) pages << file;
  }
  pages.sort();
  EXPECT_EQ(pages, (QStringList{"docs/api/index.html", "docs/api/reference.html", "docs/guide.html", "docs/index.php",
                                "index.html", "members.php", "phone.html"}));

  // Every address of the pages, robots.txt and sitemap.xml.
  struct Address {
    QString from;
    QUrl url;
  };
  std::vector<Address> addresses;
  for (const QString& page : pages) {
    const QUrl at(base + "/" + page);
    for (const QString& a : Addresses(ReadBytes(root + "/" + page))) {
      if (a.startsWith('#') || a.startsWith("mailto:") || a.startsWith("javascript:") || a.startsWith("data:")) continue;
      addresses.push_back({page, at.resolved(QUrl(a))});
    }
  }
  const QStringList robots = QString::fromUtf8(ReadBytes(root + "/robots.txt")).split("\r\n");
  // The page kept out of the index says so in its own head, which robots.txt leaves crawlers to read.
  EXPECT_FALSE(robots.join('|').contains(u"guide.html")) << robots.join('|').toStdString();
  EXPECT_TRUE(ReadBytes(root + "/docs/guide.html").contains("<meta name=\"robots\" content=\"noindex"));
  for (const QString& line : robots) {
    if (line.startsWith("Disallow: ")) addresses.push_back({"robots.txt", QUrl(base + line.mid(10))});
    if (line.startsWith("Sitemap: ")) addresses.push_back({"robots.txt", QUrl(line.mid(9))});
  }
  const QString sitemap = QString::fromUtf8(ReadBytes(root + "/sitemap.xml"));
  static const QRegularExpression kLoc(QStringLiteral("<loc>([^<]*)</loc>"));
  int locs = 0;
  for (auto l = kLoc.globalMatch(sitemap); l.hasNext(); ++locs)
    addresses.push_back({"sitemap.xml", QUrl(l.next().captured(1).replace("&amp;", "&"))});
  EXPECT_EQ(locs, 5);  // every built page but the one kept out of search engines and the password page
  EXPECT_FALSE(sitemap.contains(QStringLiteral("members"))) << sitemap.toStdString();

  int checked = 0;
  for (const Address& a : addresses) {
    if (a.url.scheme() != u"http" || a.url.authority() != server.Host()) continue;  // outside the site
    ++checked;
    const PhpTestSite::Response resp = server.Request("GET", a.url.path(QUrl::FullyEncoded).toUtf8());
    EXPECT_EQ(resp.status, 200) << a.from.toStdString() << ": " << a.url.toString().toStdString();
  }
  EXPECT_GT(checked, 20);

  // Every page in the browser, as a visitor opens it.
  claBrowserProbe probe;
  for (const QString& page : pages) {
    const claBrowserProbe::Result res = probe.Open(QUrl(base + "/" + page), claBrowserProbe::Options());
    ASSERT_TRUE(res.Ran()) << page.toStdString() << ": " << res.failure.toStdString();
    QStringList errors;
    for (const claBrowserProbe::Message& e : res.errors)
      if (!(e.source == u"network" && e.url.endsWith(u"/favicon.ico"))) errors << e.source + ": " + e.text + " " + e.url;
    EXPECT_EQ(errors.join('\n').toStdString(), "") << page.toStdString();
  }

  // The documents as a visitor's browser gets them, and the stylesheet.
  QStringList copies;
  for (const QString& page : pages) {
    const QString copy = server.Temp() + "/checked/" + page + ".html";
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WithoutPhp(ReadBytes(root + "/" + page)));
    copies << copy;
  }
  const auto htmlErrors = claHtmlChecker::Errors(claHtmlChecker::Check(copies));
  EXPECT_TRUE(htmlErrors.isEmpty()) << claHtmlChecker::Text(htmlErrors).toStdString();
  const auto cssErrors = claHtmlChecker::Errors(claHtmlChecker::CheckCss({root + "/support/global_style.css"}));
  EXPECT_TRUE(cssErrors.isEmpty()) << claHtmlChecker::Text(cssErrors).toStdString();

  server.Stop();
  EXPECT_EQ(server.ErrorLog(), QString());
}

// robots.txt and sitemap.xml: which pages go where, addresses of sites in a sub-folder, escaping,
// and the sitemap against the Sitemaps 0.9 schema.
#include "BuildFixture.h"
#include "claTestTools.h"
#include "claTextFile.h"
#include "claXmlSchemaCheck.h"

#include <QRegularExpression>

namespace {

class RobotsSitemap : public BuildFixture {
 public:  // the case tables change the pages through the fixture
  using BuildFixture::project;
  claPage* start = nullptr;
  claPage* docs = nullptr;
  claPage* guide = nullptr;
  claPage* amp = nullptr;
  claPage* cafe = nullptr;
  claPage* hidden = nullptr;
  claPage* visible = nullptr;

  void SetUp() override {
    start = AddPage(1, 0, "index", true);
    docs = AddPage(2, 1, "docs", true);
    guide = AddPage(3, 2, "guide");
    amp = AddPage(4, 1, "a&b");
    cafe = AddPage(5, 1, QStringLiteral("caf\u00e9"));
    hidden = AddPage(6, 1, "hidden", true);
    visible = AddPage(7, 6, "visible");
    hidden->Dyn().Assign(u"Active", false);
    project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/shop/"));
  }

  QStringList Lines(const QString& name) const {
    QString text = QString::fromUtf8(Read(Out() + "/" + name));
    EXPECT_TRUE(text.endsWith("\r\n"));
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
  }
  QStringList Locs() const {
    QStringList locs;
    const QRegularExpression loc(QStringLiteral("^<loc>(.*)</loc>$"));
    for (const QString& line : Lines("sitemap.xml")) {
      const auto m = loc.match(line);
      if (m.hasMatch()) locs << m.captured(1);
    }
    return locs;
  }
};

}  // namespace

TEST_F(RobotsSitemap, RobotsTxt) {
  const QString head = QStringLiteral("# robots.txt created by Solvanto from Trevalux Software https://www.solvanto.com");
  const struct {
    const char* name;
    bool media;
    bool sitemap;
    const char* siteAddress;
    std::function<void(RobotsSitemap&)> setUp;
    QStringList lines;
  } cases[] = {
      {"nothing to keep out", false, false, "https://example.com/shop/", [](RobotsSitemap&) {},
       {head, "", "User-agent: *"}},
      {"media and sitemap of a site in a sub-folder", true, true, "https://example.com/shop/", [](RobotsSitemap&) {},
       {head, "", "User-agent: *", "Disallow: /shop/media/", "", "Sitemap: https://example.com/shop/sitemap.xml"}},
      {"media of a site at the server's root", true, false, "https://example.com", [](RobotsSitemap&) {},
       {head, "", "User-agent: *", "Disallow: /media/"}},
      // A page kept out of the index says "noindex" in its own head; a Disallow line would keep
      // crawlers from ever reading it. The page's own value wins over the site's, inactive pages and
      // the start page included: robots.txt names none of them, "Disallow: /" least of all.
      {"a site without an address: nothing asked for the paths", true, false, "",
       [](RobotsSitemap& t) { t.guide->Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex")); },
       {head, "", "User-agent: *", "Disallow: /media/"}},
      {"noindex pages",
       false, false, "https://example.com/shop",
       [](RobotsSitemap& t) {
         t.project.Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("NoIndex"));
         t.start->Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("index"));
         t.guide->Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("index"));
       },
       {head, "", "User-agent: *"}},
      {"the start page of a site at the server's root", false, false, "https://example.com",
       [](RobotsSitemap& t) { t.start->Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex")); },
       {head, "", "User-agent: *"}},
      {"the start page and a folder's index page of a site in a sub-folder", false, true, "https://example.com/shop/",
       [](RobotsSitemap& t) {
         t.start->Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex"));
         t.docs->Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex"));
       },
       {head, "", "User-agent: *", "", "Sitemap: https://example.com/shop/sitemap.xml"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    project.Dyn().Assign(u"RobotsTxtDisallowMedia", row.media);
    project.Dyn().Assign(u"SitemapXmlCreate", row.sitemap);
    project.Dyn().Assign(u"PageUrl", QString::fromUtf8(row.siteAddress));
    project.Dyn().Assign(u"MetaTagRobotsIndex", QString());
    for (claPage* p : {start, docs, guide, amp, cafe, hidden, visible})
      p->Dyn().Assign(u"MetaTagRobotsIndex", QString());
    row.setUp(*this);
    auto website = Context();
    project.ExportRobotsTxt(*website);
    EXPECT_FALSE(website->CancelBuild);
    EXPECT_EQ(Lines("robots.txt"), row.lines);
  }
}

TEST_F(RobotsSitemap, SitemapEntriesAreEscapedAndNameTheSubFolderOnce) {
  visible->Dyn().Assign(u"MetaTagRevisitAfter", QStringLiteral("7 days"));
  project.Dyn().Assign(u"MetaTagRevisitAfter", QStringLiteral("60 days"));
  guide->Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex"));
  project.Dyn().Assign(u"CodeFileEncoding", qint64(1));  // Latin-1 pages; the sitemap stays UTF-8
  auto website = Context();
  project.ExportSitemapXml(*website);

  EXPECT_EQ(Locs(), (QStringList{"https://example.com/shop/", "https://example.com/shop/docs/",
                                 "https://example.com/shop/a&amp;b.html", "https://example.com/shop/caf%C3%A9.html",
                                 "https://example.com/shop/hidden/visible.html"}));
  const QStringList lines = Lines("sitemap.xml");
  EXPECT_EQ(lines.value(0), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(lines.value(1), "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">");
  EXPECT_EQ(lines.last(), "</urlset>");
  EXPECT_EQ(lines.filter("<changefreq>weekly</changefreq>").size(), 1);
  EXPECT_EQ(lines.filter("<changefreq>monthly</changefreq>").size(), 4);
  EXPECT_EQ(lines.filter(QRegularExpression("^<lastmod>\\d{4}-\\d{2}-\\d{2}</lastmod>$")).size(), 5);

  const QString xsd = claXmlSchemaCheck::SitemapSchema();
  SOLVANTO_REQUIRE_TOOL(!xsd.isEmpty() && !claXmlSchemaCheck::Xmllint().isEmpty(),
                        QStringLiteral("xmllint and the sitemap schema"));
  QString output;
  EXPECT_TRUE(claXmlSchemaCheck::Validate(Out() + "/sitemap.xml", xsd, &output)) << output.toStdString();
}

// Pages behind a password (and every page below one) are no search engine's to list; the phone
// twin of a page kept out of the index is kept out with it. A phone page is listed only when it
// has content and no desktop page it names as canonical. robots.txt blocks none of them: each kept
// out page says so in its own head, which a blocked crawler would never read.
TEST_F(RobotsSitemap, PasswordPagesPhonePagesAndKeptOutPagesInTheSitemap) {
  guide->Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex"));
  claPage* phone = AddPage(8, 1, "mobile", true);
  claPage* phoneGuide = AddPage(9, 8, "guide");  // the phone twin of the guide: same name and title
  claPage* news = AddPage(10, 8, "news");
  AddPage(13, 8, "empty");
  claPage* members = AddPage(11, 1, "members", true);
  members->Dyn().Assign(u"HasPasswordProtection", true);
  AddPage(12, 11, "inside");
  for (claPage* p : {phone, phoneGuide, news}) GiveContent(*p);
  project.Dyn().Assign(u"SitemapXmlCreate", true);
  auto website = Context();
  project.ExportSitemapXml(*website);
  project.ExportRobotsTxt(*website);

  EXPECT_EQ(Locs(), (QStringList{"https://example.com/shop/", "https://example.com/shop/docs/",
                                 "https://example.com/shop/a&amp;b.html", "https://example.com/shop/caf%C3%A9.html",
                                 "https://example.com/shop/hidden/visible.html",
                                 "https://example.com/shop/mobile/news.html"}));
  EXPECT_EQ(Lines("robots.txt").filter("Disallow").join('|'), QString());

  const QString xsd = claXmlSchemaCheck::SitemapSchema();
  SOLVANTO_REQUIRE_TOOL(!xsd.isEmpty() && !claXmlSchemaCheck::Xmllint().isEmpty(),
                        QStringLiteral("xmllint and the sitemap schema"));
  QString output;
  EXPECT_TRUE(claXmlSchemaCheck::Validate(Out() + "/sitemap.xml", xsd, &output)) << output.toStdString();
}

TEST_F(RobotsSitemap, AllPagesKeptOutLeaveAnEmptyUrlset) {
  project.Dyn().Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex"));
  auto website = Context();
  project.ExportSitemapXml(*website);
  EXPECT_EQ(Lines("sitemap.xml").size(), 4);
  EXPECT_TRUE(Locs().isEmpty());
}

TEST_F(RobotsSitemap, AMissingSiteAddressIsOneQuestionAndACancelEndsTheEntries) {
  project.Dyn().Assign(u"PageUrl", QString());
  auto website = Context();
  project.ExportSitemapXml(*website);
  EXPECT_TRUE(website->CancelBuild);
  EXPECT_TRUE(Locs().isEmpty());
}

// A publish writes tokens; the upload's rewrite puts in the address, once, without a doubled path,
// and keeps the sitemap UTF-8 although the pages are Latin-1.
TEST_F(RobotsSitemap, APublishRunResolvesTheTokensInUtf8) {
  project.Dyn().Assign(u"RobotsTxtDisallowMedia", true);
  project.Dyn().Assign(u"SitemapXmlCreate", true);
  project.Dyn().Assign(u"CodeFileEncoding", qint64(1));
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://b\u00fccher.example/shop/"));
  auto website = Context(BuildKind::Publish);
  project.ExportRobotsTxt(*website);
  project.ExportSitemapXml(*website);
  EXPECT_TRUE(QString::fromUtf8(Read(Out() + "/sitemap.xml")).contains(claCreateWebsite::kPageUrlRootToken));
  EXPECT_TRUE(website->PageUrlPlaceHolderReplace().isEmpty());

  const QStringList robots = Lines("robots.txt");
  EXPECT_TRUE(robots.contains("Disallow: /shop/media/"));
  // Crawlers want the host in its ASCII form.
  EXPECT_TRUE(robots.contains("Sitemap: https://xn--bcher-kva.example/shop/sitemap.xml"));
  EXPECT_EQ(Locs().value(0), "https://xn--bcher-kva.example/shop/");
  EXPECT_EQ(Locs().value(3), "https://xn--bcher-kva.example/shop/a&amp;b.html");
  EXPECT_EQ(Locs().value(4), "https://xn--bcher-kva.example/shop/caf%C3%A9.html");
}

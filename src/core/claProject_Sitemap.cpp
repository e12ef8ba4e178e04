// robots.txt and sitemap.xml of an exported site: one walk over the page tree from the start page,
// every published page that anyone may read and that is not kept out of the index to the sitemap.
#include "claProject.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claPageIndex.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QUrl>
#include <unordered_set>

namespace {

// Published pages with a file of their own; alias copies and links to elsewhere are left to the
// site's owner.
bool IsListed(const claPage& page) {
  const claDynamicVariables& d = page.Dyn();
  return d.GetBool(u"Active") && !d.GetBool(u"IsExternalMenuLink") && d.GetString(u"Alias").isEmpty();
}

// The meta tag values are absent until the user sets one; absent reads as empty.
QString PageOrSite(const claPage& page, const claProject& project, QStringView key) {
  const QString own = page.Dyn().Lookup(key, claValue(QString())).ToString();
  return own.isEmpty() ? project.Dyn().Lookup(key, claValue(QString())).ToString() : own;
}

bool IsNoIndex(const claPage& page, const claProject& project) {
  return PageOrSite(page, project, u"MetaTagRobotsIndex").compare(u"noindex", Qt::CaseInsensitive) == 0;
}

// A page behind a password, its own or one above it: crawlers get the login, not the page.
bool IsProtected(const claPage& page, claCreateWebsite& website) {
  return page.Dyn().GetBool(u"HasPasswordProtection") || website.Pages().ProtectionParent(&page);
}

// The page's address below the site root as it stands in a URL (percent-encoded), an index page
// named by its folder where the project asks for short paths.
QString PathBelowRoot(claCreateWebsite& website, const claPage& page) {
  return website.GetPathToFile(website.GetProjectFolder(), website.GetFileOfPage(&page), false, true);
}

// Depth first, each page before the pages below it and siblings in list order. The children come
// from the run's page tables; a page met twice (ids repeated in a damaged file) ends its branch.
template <class Visit>
void Walk(claCreateWebsite& website, claPage& page, std::unordered_set<const claPage*>& seen, const Visit& visit) {
  if (!seen.insert(&page).second) return;
  visit(page);
  if (!page.Dyn().GetBool(u"HasSubPages")) return;
  for (claPage* child : website.Pages().ChildrenOf(page.Dyn().GetInt(u"Id"))) Walk(website, *child, seen, visit);
}

// What a crawler is not to list although anyone may read it: a phone page with nothing on it yet,
// and a phone page whose head names its desktop page as the canonical one.
bool NotListedForCrawlers(claPage& page, claCreateWebsite& website) {
  if (website.Pages().EmptyMobilePage(&page)) return true;
  bool mobile = false;
  return page.LinkedCounterpart(website, mobile) && mobile;
}

}  // namespace

bool claProject::KeptOutOfIndex(const claPage& page, claCreateWebsite& website) const {
  if (IsNoIndex(page, *this)) return true;
  bool mobile = false;
  const claPage* twin = website.Pages().Counterpart(&page, mobile);
  return mobile && twin && IsNoIndex(*twin, *this);
}


void claProject::ExportRobotsTxt(claCreateWebsite& website) {
  claTextFile file(website.GetProjectFolder() + QStringLiteral("/robots.txt"), QDateTime(), QStringConverter::Utf8);
  file.WriteLine(QStringLiteral("# robots.txt created by Solvanto from Trevalux Software ") +
                 claHtmlFile::kMakerAddress);
  file.WriteLine(QString());
  file.WriteLine(QStringLiteral("User-agent: *"));
  if (mDyn->GetBool(u"RobotsTxtDisallowMedia"))
    file.WriteLine(QStringLiteral("Disallow: ") + website.SiteRootPath(file.OutputFile(), false) + QLatin1Char('/') +
                   QString::fromLatin1(QUrl::toPercentEncoding(GetMediaFolderName())) + QLatin1Char('/'));
  // Pages kept out of the index are not named here: each says "noindex" in its own robots meta
  // tag, which a crawler shut out by a Disallow line would never read, while the address it may
  // still find in links elsewhere goes on to be listed.
  if (mDyn->GetBool(u"SitemapXmlCreate")) {
    file.WriteLine(QString());
    file.WriteLine(QStringLiteral("Sitemap: ") + website.SiteRootAddress(file.OutputFile(), false) +
                   QStringLiteral("/sitemap.xml"));
  }
  file.Close();
}

void claProject::ExportSitemapXmlPage(claTextFile& file, claCreateWebsite& website, claPage& page) {
  std::unordered_set<const claPage*> seen;
  QString address;  // asked once: a missing address is one question to the user, not one a page
  bool asked = false;
  Walk(website, page, seen, [&](claPage& p) {
    if (!IsListed(p) || KeptOutOfIndex(p, website) || IsProtected(p, website) || website.CancelBuild) return;
    if (NotListedForCrawlers(p, website)) return;
    if (!asked) {
      address = website.SiteRootAddress(file.OutputFile(), true);
      asked = true;
      if (website.CancelBuild) return;
    }
    file.WriteLine(QStringLiteral("<url>"));
    file.WriteLine(QStringLiteral("<loc>") + address + QLatin1Char('/') +
                   claCreateWebsite::GetXmlString(PathBelowRoot(website, p)) + QStringLiteral("</loc>"));
    const claDate changed = website.PageModificationDate(p);
    file.WriteLine(QStringLiteral("<lastmod>") +
                   QDateTime::fromMSecsSinceEpoch(qint64(changed.seconds * 1000.0)).toString(u"yyyy-MM-dd") +
                   QStringLiteral("</lastmod>"));
    const QString revisit = PageOrSite(p, *this, u"MetaTagRevisitAfter");
    if (!revisit.isEmpty()) {
      const bool weekly = revisit == u"7 days" || revisit == u"14 days";
      file.WriteLine(weekly ? QStringLiteral("<changefreq>weekly</changefreq>")
                            : QStringLiteral("<changefreq>monthly</changefreq>"));
    }
    file.WriteLine(QStringLiteral("</url>"));
  });
}

void claProject::ExportSitemapXml(claCreateWebsite& website) {
  claTextFile file(website.GetProjectFolder() + QStringLiteral("/sitemap.xml"), QDateTime(), QStringConverter::Utf8);
  file.WriteLine(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  file.WriteLine(QStringLiteral("<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"));
  file.WriteLine(QStringLiteral("<!-- created by Solvanto from Trevalux Software ") + claHtmlFile::kMakerAddress +
                 QStringLiteral(" -->"));
  if (Page.size() > 1) ExportSitemapXmlPage(file, website, *Page[1]);
  file.WriteLine(QStringLiteral("</urlset>"));
  file.Close();
}

// A phone's visit to a site with a phone start page, as a new project with the mobile start page
// makes it, served by PHP's web server and opened in headless Chromium with a phone's user agent:
// the phone gets content, never an empty page, and from the phone page it reaches the full site's
// start page and stays there.
#include "Multilingual.h"
#include "PhpTestSite.h"
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claItemMenu.h"
#include "claMenuFixture.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claShapeFixture.h"
#include "claSiteFixtures.h"
#include "claStartLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

const char kIphone[] =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.1 Mobile/15E148 Safari/604.1";

struct PhoneSite {
  std::unique_ptr<claProject> project = std::make_unique<claProject>();
  claPage* start = nullptr;
  claPage* phone = nullptr;
  claPageItem* content = nullptr;  // on the start page

  PhoneSite() {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    // A project as the New command and the chooser leave it, with the mobile box ticked.
    project->Page.push_back(std::make_unique<claPage>(project.get(), std::make_unique<claDynamicVariables>(project.get()),
                                                      project->GetId(), 0, QString()));
    project->Page[1]->Dyn().Assign(u"HasSubPages", true);
    claStartLayout::Build(*project, 0, true);
    start = project->Page[1].get();
    phone = project->Page[2].get();
    content = claSiteFixtures::AddItem(*project, *start->Area.back(), 0, 20, 20, 200, 100, claColor(200, 30, 30));
  }
  QString Selector(const claPageItem* item) const { return QStringLiteral(".pageItem%1").arg(item->Dyn().GetInt(u"Id")); }
};

// The script that answers where the tab is and whether the start page's content is shown there.
QString WhereScript(const QString& content) {
  return QStringLiteral("const b = box('%1');"
                        "return {path: location.pathname, content: !!(b && b.visible && b.width > 0)};")
      .arg(content);
}

}  // namespace

// The phone page of a new project holds nothing yet: a phone stays on the start page and sees its
// content.
TEST(PhoneVisitorServed, APhoneStaysWithTheStartPagesContentWhileThePhonePageIsEmpty) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  PhoneSite s;
  PhpTestSite server;
  claExportPages(*s.project, server.Root());
  QString why;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();

  claBrowserProbe probe;
  claBrowserProbe::Options options;
  options.width = 500;
  options.userAgent = QString::fromLatin1(kIphone);
  options.script = WhereScript(s.Selector(s.content));
  const claBrowserProbe::Result r = probe.Open(QUrl(QStringLiteral("http://%1/").arg(server.Host())), options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonObject seen = r.value.toObject();
  EXPECT_FALSE(seen[QStringLiteral("path")].toString().startsWith(u"/mobile")) << seen[QStringLiteral("path")].toString().toStdString();
  EXPECT_TRUE(seen[QStringLiteral("content")].toBool()) << "the start page's content is not shown";
  EXPECT_EQ(server.ErrorLog(), QString());
}

// A phone page with content of its own, a menu of the site and a link to the full site: the start
// page sends phones there (saying that its answer depends on the browser), and from there the
// menu's start entry and the link each lead to the full site's start page, where the phone stays,
// also when it comes back to the start page's address, and from where a link leads it back.
TEST(PhoneVisitorServed, FromThePhonePageTheMenuAndALinkReachTheFullSiteAndStayThere) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  PhoneSite s;
  claPageArea& phoneArea = *s.phone->Area.back();
  claSiteFixtures::AddItem(*s.project, phoneArea, 0, 20, 200, 200, 100, claColor(30, 30, 200));
  claItemMenu* menu = claMenuFixture::AddMenu(*s.project, phoneArea, 0, 20, 20, 400, 40);
  claPageItem* button = claShapeFixture::Add(*s.project, phoneArea, QStringLiteral("Button"), 20, 100, 200, 40);
  button->Dyn().Assign(u"UseAsLink", true);
  button->Dyn().Assign(u"Link", claSiteFixtures::PageLink(*s.start));
  button->Dyn().Assign(u"ButtonCaption", QStringLiteral("Full site"));
  PhpTestSite server;
  claExportPages(*s.project, server.Root());
  QString why;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();

  // The start page's answer to a phone is the redirect, and a shared cache is told it varies.
  const PhpTestSite::Response first = server.Request("GET", "/", {{"User-Agent", kIphone}});
  EXPECT_EQ(first.status, 302);
  EXPECT_TRUE(first.Header("Location").contains("mobile")) << first.Header("Location").toStdString();
  EXPECT_TRUE(first.Header("Vary").contains("User-Agent")) << first.Header("Vary").toStdString();
  const PhpTestSite::Response desktop = server.Request("GET", "/", {{"User-Agent", "Mozilla/5.0 (X11; Linux x86_64)"}});
  EXPECT_EQ(desktop.status, 200);
  EXPECT_TRUE(desktop.Header("Vary").contains("User-Agent")) << desktop.Header("Vary").toStdString();

  const struct {
    const char* name;
    QString links;  // the anchors among which the one to the start page is followed
  } cases[] = {{"the menu's start entry", s.Selector(menu) + QStringLiteral(" a")},
               {"the link to the full site", s.Selector(button) + QStringLiteral(" a")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A browser of its own: nothing the other case did is remembered.
    claBrowserProbe probe;
    claBrowserProbe::Options follow;
    follow.width = 500;
    follow.userAgent = QString::fromLatin1(kIphone);
    follow.scriptWhen = QStringLiteral("location.pathname.startsWith('/mobile') && document.readyState === 'complete'");
    follow.script = QStringLiteral(
                        "const toStart = [...document.querySelectorAll('%1')].find(a => {"
                        "  const u = new URL(a.href, location.href);"
                        "  return u.origin === location.origin && ['/', '/index.php', '/index.html'].includes(u.pathname); });"
                        "if (!toStart) throw new Error('no link to the start page among %1');"
                        // Clicked once the answer is out: a navigation under way would cut it off.
                        "requestAnimationFrame(() => toStart.click());"
                        "return toStart.getAttribute('href');")
                        .arg(c.links);
    follow.doneWhen = QStringLiteral("!location.pathname.startsWith('/mobile') && document.readyState === 'complete'");
    claBrowserProbe::Result r = probe.Open(QUrl(QStringLiteral("http://%1/").arg(server.Host())), follow);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();

    // Landed on the start page with its content; the start page's address keeps the phone there.
    claBrowserProbe::Options again;
    again.width = 500;
    again.userAgent = QString::fromLatin1(kIphone);
    again.script = WhereScript(s.Selector(s.content));
    r = probe.Open(QUrl(QStringLiteral("http://%1/").arg(server.Host())), again);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    const QJsonObject seen = r.value.toObject();
    EXPECT_FALSE(seen[QStringLiteral("path")].toString().startsWith(u"/mobile")) << seen[QStringLiteral("path")].toString().toStdString();
    EXPECT_TRUE(seen[QStringLiteral("content")].toBool()) << "the start page's content is not shown";

    // The full site keeps a way back: its link leads the phone to the phone page again.
    claBrowserProbe::Options back;
    back.width = 500;
    back.userAgent = QString::fromLatin1(kIphone);
    back.script = QStringLiteral(
        "const a = document.querySelector('.solvantoRedirectBack a');"
        "if (!a) throw new Error('no link back to the phone page');"
        "requestAnimationFrame(() => a.click()); return a.textContent;");
    back.doneWhen = QStringLiteral("location.pathname.startsWith('/mobile') && document.readyState === 'complete'");
    r = probe.Open(QUrl(QStringLiteral("http://%1/").arg(server.Host())), back);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_EQ(r.value.toString(), QStringLiteral("Show the version for this device"));
  }
  EXPECT_EQ(server.ErrorLog(), QString());
}

// The phone's way back from the full site is in the language of the site's pages, whatever
// language the program speaks.
TEST(PhoneVisitorServed, TheWayBackToThePhonePageSpeaksTheSitesLanguage) {
  const struct {
    const char* language;
    const char* says;
    const char* notSaid;
  } cases[] = {
      {"de", "Version f&uuml;r dieses Ger&auml;t anzeigen", "Show the version for this device"},
      {"en", "Show the version for this device", "dieses Ger"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    PhoneSite s;
    s.project->Dyn().Assign(u"MetaTagLanguage", QString::fromLatin1(c.language));
    claSiteFixtures::AddItem(*s.project, *s.phone->Area.back(), 0, 20, 200, 200, 100, claColor(30, 30, 200));
    QTemporaryDir out;
    const claExportedPages built = claExportPages(*s.project, out.path());
    QByteArray start;
    for (const QString& file : built.files)
      if (QFileInfo(file).fileName() == u"index.php") {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        start = f.readAll();
      }
    ASSERT_TRUE(start.contains("$redirectBackText=")) << built.files.join(u' ').toStdString();
    const QByteArray line = start.mid(start.indexOf("$redirectBackText="), 120);
    EXPECT_TRUE(line.contains(c.says) || line.contains(QByteArray(c.says).replace("&uuml;", "\xc3\xbc").replace("&auml;", "\xc3\xa4")))
        << line.toStdString();
    EXPECT_FALSE(line.contains(c.notSaid)) << line.toStdString();
  }
}

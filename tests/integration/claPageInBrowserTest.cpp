// Exported pages in a visitor's browser: the page shows every area and item where the editor placed
// it, its slide show answers its buttons, and nothing a user typed into the page's settings runs as
// code or changes the text it stands for.
#include "PhpTestSite.h"

#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claTestTools.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Fixtures = claSiteFixtures;

QString Describe(const QJsonValue& box) {
  if (!box.isObject()) return QStringLiteral("(no box)");
  const QJsonObject b = box.toObject();
  return QStringLiteral("(%1, %2, %3 x %4%5)")
      .arg(b.value(QStringLiteral("x")).toDouble())
      .arg(b.value(QStringLiteral("y")).toDouble())
      .arg(b.value(QStringLiteral("width")).toDouble())
      .arg(b.value(QStringLiteral("height")).toDouble())
      .arg(b.value(QStringLiteral("visible")).toBool() ? QString() : QStringLiteral(", hidden"));
}

std::string Describe(const Fixtures::Box& b) {
  return QStringLiteral("(%1, %2, %3 x %4)").arg(b.x).arg(b.y).arg(b.width).arg(b.height).toStdString();
}

// Within one pixel on every side, and shown.
bool Near(const QJsonValue& box, const Fixtures::Box& model) {
  const QJsonObject b = box.toObject();
  const auto near = [&](const char* key, qint64 expected) {
    return std::abs(b.value(QLatin1String(key)).toDouble(-1e9) - double(expected)) <= 1.0;
  };
  return b.value(QStringLiteral("visible")).toBool() && near("x", model.x) && near("y", model.y) &&
         near("width", model.width) && near("height", model.height);
}

// The areas' outer boxes (the wrapper's margin box, as the editor counts an area's margins to it) in
// document order, the classes of those elements, the boxes of the items
// asked for, and the slide show's state: the spaces shown and the dots selected.
QString ProbeScript(const std::vector<qint64>& items) {
  QJsonArray ids;
  for (qint64 id : items) ids.append(id);
  return QStringLiteral(
             "await waitFor(() => !(window.jQuery && jQuery(':animated').length), 'the page\\'s animations to end');\n"
             "const outer = [...document.querySelectorAll('.layoutLineDiv > div')];\n"
             "const items = {};\n"
             "for (const id of %1) items[id] = box('.pageItem' + id);\n"
             "const show = document.querySelector('.spaceItem');\n"
             "const shown = [...show.querySelectorAll('.space')].filter(s => getComputedStyle(s).display !== 'none')\n"
             "  .map(s => s.className.match(/spaceNo_(\\d+)/)[1] * 1);\n"
             "const selected = [...show.querySelectorAll('.multiSpacePagesItemSelected')]\n"
             "  .map(s => s.className.match(/spaceNo_(\\d+)/)[1] * 1);\n"
             "const areas = boxes('.layoutLineDiv > div').map((b, i) => {\n"
             "  const s = getComputedStyle(outer[i]), m = side => parseFloat(s['margin' + side]);\n"
             "  return {x: b.x - m('Left'), y: b.y - m('Top'), width: b.width + m('Left') + m('Right'),\n"
             "          height: b.height + m('Top') + m('Bottom'), visible: b.visible};\n"
             "});\n"
             "return {areas, classes: outer.map(e => e.className), items,\n"
             "        shown, selected};\n")
      .arg(QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
}

// What the page itself caused: over HTTP the browser asks for the site icon on its own, and the
// page names none.
QString PageErrors(const claBrowserProbe::Result& r) {
  QStringList errors;
  for (const claBrowserProbe::Message& m : r.errors)
    if (!(m.source == QLatin1String("network") && m.url.endsWith(QLatin1String("/favicon.ico"))))
      errors << m.source + QStringLiteral(": ") + m.text + QStringLiteral(" (") + m.url + u')';
  return errors.join(u'\n');
}

}  // namespace

TEST(PageInBrowser, FixtureAShowsEveryAreaAndItemWhereTheEditorPlacedIt) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  claProject project;
  const Fixtures::FixtureA a = Fixtures::BuildFixtureA(project);
  const Fixtures::Geometry g = Fixtures::Layout(*a.page);

  // The page holds a blog and a guestbook, so it is a PHP page: it is opened as a visitor gets it,
  // from the web server.
  PhpTestSite server;
  const claExportedPages out = claExportPages(project, server.Root(), {a.page});
  ASSERT_EQ(out.files.size(), 1);
  QString why;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  const QUrl address(QStringLiteral("http://%1/%2").arg(server.Host(), QFileInfo(out.files[0]).fileName()));

  std::vector<qint64> shown, secondSpace;
  for (const Fixtures::ItemBox& item : g.items) {
    if (item.shown) shown.push_back(item.id);
    if (item.areaIndex == g.Area(a.multiSpace)->index && item.space == 1) secondSpace.push_back(item.id);
  }
  ASSERT_EQ(secondSpace.size(), 2u);

  claBrowserProbe probe;
  claBrowserProbe::Options options;
  options.width = int(g.windowWidth);  // the layout width and the side margins
  options.height = 900;                // the whole page, so that the fixed first row stands where it scrolls from
  options.script = ProbeScript(shown);
  const claBrowserProbe::Result r = probe.Open(address, options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_EQ(PageErrors(r).toStdString(), "");
  const QJsonObject found = r.value.toObject();

  const QJsonArray areas = found.value(QStringLiteral("areas")).toArray();
  const QJsonArray classes = found.value(QStringLiteral("classes")).toArray();
  ASSERT_EQ(size_t(areas.size()), g.areas.size()) << QJsonDocument(classes).toJson().toStdString();
  for (const Fixtures::AreaBox& area : g.areas) {
    const qsizetype i = qsizetype(area.index - 1);
    EXPECT_TRUE(classes[i].toString().startsWith(QLatin1String("pageArea"))) << classes[i].toString().toStdString();
    EXPECT_TRUE(Near(areas[i], area.outer)) << "area " << area.index << ": browser " << Describe(areas[i]).toStdString()
                                            << ", editor " << Describe(area.outer);
  }
  const QJsonObject items = found.value(QStringLiteral("items")).toObject();
  for (const Fixtures::ItemBox& item : g.items) {
    if (!item.shown) continue;
    const QJsonValue seen = items.value(QString::number(item.id));
    EXPECT_TRUE(Near(seen, item.box)) << "item " << item.id << ": browser " << Describe(seen).toStdString()
                                      << ", editor " << Describe(item.box);
  }
  EXPECT_EQ(found.value(QStringLiteral("shown")).toVariant().toList(), QVariantList{0});
  EXPECT_EQ(found.value(QStringLiteral("selected")).toVariant().toList(), QVariantList{0});

  // The forward button (the class words are crossed: the back button is "...Right") shows the
  // second space where the editor lays it out, and its dot follows.
  options.clicks = {QStringLiteral(".spaceItem img.spaceNavigationLeft")};
  options.script = ProbeScript(secondSpace);
  const claBrowserProbe::Result forward = probe.Open(address, options);
  ASSERT_TRUE(forward.Ran()) << forward.failure.toStdString();
  EXPECT_EQ(PageErrors(forward).toStdString(), "");
  const QJsonObject after = forward.value.toObject();
  EXPECT_EQ(after.value(QStringLiteral("shown")).toVariant().toList(), QVariantList{1});
  EXPECT_EQ(after.value(QStringLiteral("selected")).toVariant().toList(), QVariantList{1});
  for (qint64 id : secondSpace) {
    const QJsonValue seen = after.value(QStringLiteral("items")).toObject().value(QString::number(id));
    EXPECT_TRUE(Near(seen, g.Item(id)->box)) << "item " << id << ": browser " << Describe(seen).toStdString()
                                             << ", editor " << Describe(g.Item(id)->box);
  }
  EXPECT_TRUE(server.ErrorLog().isEmpty()) << server.ErrorLog().toStdString();
}

// Each row's text is the page's title and every meta value of the page, and part of its name.
TEST(PageInBrowser, HostileTitlesNamesAndMetaValuesShowAsTextAndNeverRun) {
  SOLVANTO_REQUIRE_CHROMIUM();
  struct Case {
    const char* name;  // the page's name, so its file name
    const char* value;
  };
  const Case cases[] = {
      {"plain", "Plain words"},
      {"a\"b#c", "\"><script>window.pwned=1</script>"},
      {"t<i>tle", "</title><script>window.pwned=1</script>"},
      {"it's", "'"},
      {"a&b", "&"},
      {"{$x}", "{$x}"},
  };
  QTemporaryDir temp;
  claProject project;
  // Every page shows the cookie notice, whose privacy link leads to the page named a"b#c; the site's
  // address gives each page its full address in the sharing lines.
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/site"));
  project.Dyn().Assign(u"CookiesShowWarning", qint64(2));
  project.Dyn().Assign(u"CookiesWarningMessage", QStringLiteral("Cookies."));
  project.Dyn().Assign(u"CookiesOkButtonCaption", QStringLiteral("OK"));
  std::vector<claPage*> pages;
  for (const Case& c : cases) {
    const QString value = QString::fromUtf8(c.value);
    claPage* page = Fixtures::AddPage(project, 0, QString::fromUtf8(c.name), value);
    claDynamicVariables& d = page->Dyn();
    for (const char16_t* key : {u"MetaTagDescription", u"MetaTagKeywords", u"MetaTagLanguage", u"MetaTagRobotsIndex",
                                u"MetaTagRobotsFollow", u"MetaTagRevisitAfter"})
      d.Assign(QStringView(key), value);
    Fixtures::AddItem(project, *Fixtures::AddArea(project, *page, 600, 100), 0, 10, 10, 100, 50, claColor(200, 0, 0));
    pages.push_back(page);
  }
  project.Dyn().Assign(u"PrivacyHasPrivacyLink", true);
  project.Dyn().Assign(u"PrivacyPrivacyLink", Fixtures::PageLink(*pages[1]));
  project.Dyn().Assign(u"PrivacyPrivacyLinkCaption", QStringLiteral("Privacy"));
  const claExportedPages out = claExportPages(project, temp.path() + QStringLiteral("/site"));
  ASSERT_EQ(out.files.size(), qsizetype(std::size(cases)));
  const QString linkedFile = out.files[1];
  ASSERT_EQ(QFileInfo(linkedFile).fileName(), QStringLiteral("a\"b#c.html"));

  claBrowserProbe::Options options;
  options.script = QStringLiteral(
      "const meta = s => { const m = document.querySelector(s); return m ? m.getAttribute('content') : null; };\n"
      "const link = document.querySelector('#cookiesWarning a');\n"
      "const share = meta('meta[property=\"og:url\"]');\n"
      "return {pwned: typeof window.pwned, scripts: document.scripts.length,\n"
      "  hostileScripts: [...document.scripts].filter(s => /pwned/.test(s.text + s.src)).length,\n"
      "  title: document.title, titles: document.querySelectorAll('title').length,\n"
      "  lang: document.documentElement.lang,\n"
      "  description: meta('meta[name=\"description\"]'),\n"
      "  keywords: meta('meta[name=\"keywords\"]'), robots: meta('meta[name=\"robots\"]'),\n"
      "  revisit: meta('meta[name=\"revisit-after\"]'), ogDescription: meta('meta[property=\"og:description\"]'),\n"
      "  link: link ? {path: decodeURIComponent(new URL(link.href).pathname), hash: new URL(link.href).hash,\n"
      "               search: new URL(link.href).search} : null,\n"
      "  share: share ? {path: decodeURIComponent(new URL(share).pathname), hash: new URL(share).hash} : null};\n");
  claBrowserProbe probe;
  int plainScripts = -1;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const QString value = QString::fromUtf8(c.value);
    const claBrowserProbe::Result r = probe.OpenFile(out.files[qsizetype(i)], options);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
    const QJsonObject f = r.value.toObject();
    EXPECT_EQ(f.value(QStringLiteral("pwned")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(f.value(QStringLiteral("hostileScripts")).toInt(), 0);
    // The same scripts as on the page of plain words, no more.
    if (i == 0) plainScripts = f.value(QStringLiteral("scripts")).toInt();
    EXPECT_EQ(f.value(QStringLiteral("scripts")).toInt(), plainScripts);
    EXPECT_EQ(f.value(QStringLiteral("titles")).toInt(), 1);
    EXPECT_EQ(f.value(QStringLiteral("title")).toString(), value);
    for (const char* key : {"lang", "description", "keywords", "revisit", "ogDescription"})
      EXPECT_EQ(f.value(QLatin1String(key)).toString(), value) << key;
    EXPECT_EQ(f.value(QStringLiteral("robots")).toString(), value + u',' + value);

    // The link reaches the page named a"b#c: the name stands percent-encoded in the address, so
    // neither its quote nor its "#" cuts the address short.
    const QJsonObject link = f.value(QStringLiteral("link")).toObject();
    EXPECT_EQ(link.value(QStringLiteral("path")).toString(), QFileInfo(linkedFile).absoluteFilePath());
    EXPECT_EQ(link.value(QStringLiteral("hash")).toString(), QString());
    EXPECT_EQ(link.value(QStringLiteral("search")).toString(), QString());
    const QJsonObject share = f.value(QStringLiteral("share")).toObject();
    EXPECT_EQ(share.value(QStringLiteral("path")).toString(),
              QStringLiteral("/site/") + QFileInfo(out.files[qsizetype(i)]).fileName());
    EXPECT_EQ(share.value(QStringLiteral("hash")).toString(), QString());
  }
}

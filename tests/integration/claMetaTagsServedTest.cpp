// Exported pages with a site icon and meta data, as browsers and checkers meet them: the head lines
// pass the Nu Html Checker, and served by PHP's web server the manifest reads without errors in
// Chromium and every icon it or the page names loads.
#include "PhpTestSite.h"
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claMedia.h"
#include "claPage.h"
#include "claProject.h"
#include "claTestTools.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The buffer writes straight into `bytes`, so the encoded picture is complete once `save` returns
// and no file is needed. Only the size varies between calls; the colour is fixed.
QByteArray Png(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(QColor(200, 40, 90));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

// GoogleTest builds a new fixture for each test, so both tests start from the same freshly filled
// project and neither sees what the other exported.
class MetaTagsServed : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  claProject project;
  // These pointers own nothing: `project.Page` holds the pages by `unique_ptr`, so they stay valid
  // while later pages are added, but not beyond the project.
  claPage* index = nullptr;
  claPage* news = nullptr;
  claPage* deep = nullptr;

  void SetUp() override {
    // The ids and parents form a small tree: 1 is the index, 2 (news) and 4 (folder) lie under it,
    // and 3 (deep) lies under 4. This puts deep at `/folder/deep.html`, one folder below the root.
    index = Add(1, 0, QStringLiteral("index"));
    index->Dyn().Assign(u"HasSubPages", true);
    news = Add(2, 1, QStringLiteral("news"));
    Add(4, 1, QStringLiteral("folder"))->Dyn().Assign(u"HasSubPages", true);
    deep = Add(3, 4, QStringLiteral("deep"));
    claDynamicVariables& g = project.Dyn();
    g.Assign(u"PageUrl", QStringLiteral("https://example.com/"));
    // The variable holds the media id, not the picture. At 300 x 200 the icon is deliberately not
    // square.
    g.Assign(u"MetaTagIcon", Picture(QStringLiteral("icon.png"), Png(300, 200)));
    g.Assign(u"MetaTagBackgroundColor", claColor(30, 60, 90));
    // The ampersand, apostrophe and quotes here, and the blanks and tag in the description, have
    // to survive being written into the head lines.
    g.Assign(u"MetaTagTitle", QStringLiteral("Tom & Jerry's \"site\""));
    g.Assign(u"MetaTagDescription", QStringLiteral("  two  blanks <b>"));
    g.Assign(u"MetaTagLanguage", QStringLiteral("en"));
    g.Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex"));
    g.Assign(u"MetaTagRobotsFollow", QStringLiteral("follow"));
    g.Assign(u"MetaTagRevisitAfter", QStringLiteral("7 days"));
    g.Assign(u"MetaTagPreviewPicture", Picture(QStringLiteral("share.png"), Png(120, 63)));
    // Page own values, another icon on one page.
    deep->Dyn().Assign(u"MetaTagTitle", QStringLiteral("Deep"));
    // With its own icon, deep names other icon files than the index, so the browser test covers
    // two sets.
    deep->Dyn().Assign(u"MetaTagIcon", Picture(QStringLiteral("deep.png"), Png(64, 64)));
    deep->Dyn().Assign(u"MetaTagHasBackgroundColor", true);
    deep->Dyn().Assign(u"MetaTagBackgroundColor", claColor(255, 255, 0));
  }
  claPage* Add(qint64 id, qint64 parent, const QString& name) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, name));
    project.Page.back()->Dyn().Assign(u"Title", QString(QStringLiteral("Page ") + name));
    return project.Page.back().get();
  }
  // The bytes are decoded again because the media store takes the encoded file and the image
  // together. The returned id is what the icon and preview variables refer to.
  qint64 Picture(const QString& name, const QByteArray& bytes) {
    return project.Media().InsertMedia(bytes, name, QImage::fromData(bytes), QString());
  }
};
}  // namespace

TEST_F(MetaTagsServed, HeadLinesPassTheNuHtmlChecker) {
  QString why;
  SOLVANTO_REQUIRE_TOOL(claHtmlChecker::Available(&why), why);
  const claExportedPages built = claExportPages(project, temp.path() + QStringLiteral("/site"));
  // Four pages must give four files. Without this check, an empty export would run the loop zero
  // times and leave the checker nothing to complain about.
  ASSERT_EQ(built.files.size(), 4);
  for (const QString& file : built.files) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Valid HTML alone would not show that the meta data was written, so each page must also link
    // its manifest.
    EXPECT_TRUE(f.readAll().contains("rel=\"manifest\"")) << file.toStdString();
  }
  const auto errors = claHtmlChecker::Errors(claHtmlChecker::Check(built.files));
  EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
}

TEST_F(MetaTagsServed, ChromiumReadsTheManifestAndLoadsEveryIcon) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  PhpTestSite server;
  // The pages are exported into the server's root before it starts, so they are in place for the
  // first request.
  claExportPages(project, server.Root());
  QString why;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();

  claBrowserProbe browser;
  // The two pages sit at different depths, so relative addresses in the head are resolved once
  // from the root and once from a subfolder.
  for (const char* path : {"/", "/folder/deep.html"}) {
    SCOPED_TRACE(path);
    claBrowserProbe::Options options;
    options.devtools = {QStringLiteral("Page.getAppManifest")};
    // Every icon the page and its manifest name, with the status it loads with.
    options.script = QStringLiteral(
        "const status = async (href) => (await fetch(href, {cache: 'no-store'})).status;\n"
        "const out = {};\n"
        "for (const link of document.querySelectorAll('link[rel~=\"icon\"], link[rel=\"apple-touch-icon\"]'))\n"
        "  out[link.href] = await status(link.href);\n"
        "const manifest = document.querySelector('link[rel=\"manifest\"]').href;\n"
        "const json = await (await fetch(manifest)).json();\n"
        "for (const icon of json.icons) { const at = new URL(icon.src, manifest).href; out[at] = await status(at); }\n"
        "const config = document.querySelector('meta[name=\"msapplication-config\"]').content;\n"
        "const configUrl = new URL(config, location.href).href;\n"
        "const xml = new DOMParser().parseFromString(await (await fetch(configUrl)).text(), 'application/xml');\n"
        "const logo = xml.querySelector('square150x150logo').getAttribute('src');\n"
        "out[new URL(logo, configUrl).href] = await status(new URL(logo, configUrl).href);\n"
        "return out;");
    // The script resolves manifest icons against the manifest's address and the logo against the
    // config file's, not against the page. Its results are keyed by absolute address, so an icon
    // named twice counts once.
    const claBrowserProbe::Result r =
        browser.Open(QUrl(QStringLiteral("http://") + server.Host() + QString::fromLatin1(path)), options);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
    const QJsonObject manifest = r.devtools.value(QStringLiteral("Page.getAppManifest")).toObject();
    // A missing DevTools answer would become an empty object with an empty error list; the checks
    // of `url` and `data` keep that from passing.
    EXPECT_TRUE(manifest.value(QStringLiteral("url")).toString().contains(QStringLiteral("/support/manifest_")));
    EXPECT_TRUE(manifest.value(QStringLiteral("errors")).toArray().isEmpty())
        << QJsonDocument(manifest.value(QStringLiteral("errors")).toArray()).toJson().toStdString();
    EXPECT_FALSE(manifest.value(QStringLiteral("data")).toString().isEmpty());
    const QJsonObject statuses = r.value.toObject();
    // The exact count keeps the loop below from passing on too few icons. A status that is not a
    // number reads as 0 and fails there.
    EXPECT_EQ(statuses.size(), 7) << QJsonDocument(statuses).toJson().toStdString();
    for (auto it = statuses.begin(); it != statuses.end(); ++it) EXPECT_EQ(it.value().toInt(), 200) << it.key().toStdString();
  }
  // Read after both pages have loaded, so a PHP message caused by either one fails the test.
  EXPECT_EQ(server.ErrorLog(), QString());
}

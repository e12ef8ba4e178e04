// A new site from each design that ships, with a page added as the user adds one: every exported
// page shows the design's shared areas and menu, looks like the design's preview in the browser,
// declares its language and passes axe-core without a critical or serious violation.
#include "Multilingual.h"
#include "PhpTestSite.h"
#include "claBrowserProbe.h"
#include "claDesignSite.h"
#include "claHtmlChecker.h"
#include "claBorder.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claItemFactory.h"
#include "claItemMenu.h"
#include "claMenuEntry.h"
#include "claPadding.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claSpace.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claProjectPageCommands.h"
#include "claStartLayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The two colours that fill most of a picture's opaque pixels: the page and its areas.
std::vector<QRgb> MainColours(const QImage& picture) {
  QHash<QRgb, int> counts;
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255) ++counts[image.pixel(x, y) | 0xff000000u];
  std::vector<std::pair<int, QRgb>> ranked;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) ranked.emplace_back(it.value(), it.key());
  std::sort(ranked.rbegin(), ranked.rend());
  std::vector<QRgb> colours;
  for (size_t i = 0; i < std::min<size_t>(2, ranked.size()); ++i) colours.push_back(ranked[i].second);
  return colours;
}

// The share of a screenshot's pixels within two steps of `colour` on every channel.
double Share(const QImage& screenshot, QRgb colour) {
  const QImage image = screenshot.convertToFormat(QImage::Format_ARGB32);
  qint64 near = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) <= 2 && std::abs(qGreen(p) - qGreen(colour)) <= 2 &&
          std::abs(qBlue(p) - qBlue(colour)) <= 2)
        ++near;
    }
  return double(near) / double(std::max<qint64>(1, qint64(image.width()) * image.height()));
}

// Puts an item of `type` into `area` as a palette drop would, below what is there.
claPageItem& AddItem(claProject& project, claPageArea& area, const char* type, qint64 top, qint64 height) {
  auto item = claItemFactory::Create(QString::fromLatin1(type), &project, nullptr);
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"Id", project.GetId());
  d.Assign(u"Left", qint64(20));
  d.Assign(u"Top", top);
  d.Assign(u"Width", qint64(300));
  d.Assign(u"Height", height);
  item->CallSetBase(&project);
  claPageItem& added = *item;
  area.Space[0]->Item.push_back(std::move(item));
  return added;
}

}  // namespace

TEST(DesignsInBrowser, ANewSiteFromEachDesignLooksLikeItsPreviewAndPassesAxeAndTheCheckerOnADesktopAndAPhone) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  SOLVANTO_REQUIRE_TOOL(!claBrowserProbe::AccessibilityEngine().isEmpty(),
                        QStringLiteral("axe-core is not installed (scripts/install.sh installs it)"));
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_EQ(files, (QStringList{"Harbour.svd", "Meadow.svd", "Stack.svd"}));
  claBrowserProbe probe;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    QFile file(designs.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    claProjectFile::ReadResult read = claProjectFile::Read(file, true, name);
    ASSERT_TRUE(read.project) << read.error.toStdString();
    claProject& project = *read.project;
    claMetaTags::SetNewSiteLanguage(project);
    claSelectedStartPage view;
    ASSERT_TRUE(claProjectPageCommands(project, view).Add(claProjectPageCommands::AddPage));
    claPage& added = *project.Page.back();
    const QString addedName = added.Dyn().GetString(u"Name");
    // What a user puts on an added page first, each in its own colours: a text with a link, a
    // sitemap and a form.
    claPageArea* main = claMainArea(project, added);
    ASSERT_NE(main, nullptr) << "the added page has no main area";
    AddItem(project, *main, "Text", 120, 40)
        .Dyn()
        .Assign(u"Text", QByteArray("See the start page\r|d~1|f~Arial|x~0|q~0\t0\t1\t0|t~0~20~0|\\"));
    AddItem(project, *main, "Path", 170, 80);
    AddItem(project, *main, "Form", 260, 200).Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));

    PhpTestSite server;
    QString why;
    ASSERT_TRUE(claBuildAndServe(project, server, &why)) << why.toStdString();
    const std::vector<QRgb> colours = MainColours(project.PreviewPicture);
    ASSERT_EQ(colours.size(), 2u) << "the design has no preview";

    QStringList pages;
    // Every page a visitor can open, those of sub-folders (a design's phone pages) too; the site's
    // own scripts in the support folder and the index files that keep the support and media
    // folders from being listed are no pages.
    const QString media = project.GetMediaFolderName() + u'/';
    QDirIterator it(server.Root(), {QStringLiteral("*.html"), QStringLiteral("*.php")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString page = it.next();
      const QString path = QDir(server.Root()).relativeFilePath(page);
      if (!path.startsWith(u"support/") && !path.startsWith(media)) pages << page;
    }
    pages.sort();
    if (QString why; claHtmlChecker::Available(&why)) {
      // A PHP page is checked as the server answers it.
      QStringList checked;
      for (const QString& page : pages) {
        if (!page.endsWith(u".php")) {
          checked << page;
          continue;
        }
        const QString path = QDir(server.Root()).relativeFilePath(page);
        const PhpTestSite::Response answer = server.Request("GET", "/" + path.toUtf8());
        ASSERT_EQ(answer.status, 200) << path.toStdString();
        const QString copy = server.Temp() + u'/' + QString(path).replace(u'/', u'_') + QStringLiteral(".html");
        QFile out(copy);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(answer.body);
        checked << copy;
      }
      const QList<claHtmlChecker::Message> errors = claHtmlChecker::Errors(claHtmlChecker::Check(checked));
      EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
    } else {
      ADD_FAILURE() << "the Nu Html Checker is missing: " << why.toStdString();
    }
    ASSERT_GE(pages.size(), 2) << pages.join(u' ').toStdString();
    int menuLinks = -1;
    struct Viewport {
      const char* name;
      int width, height;
    };
    for (const Viewport& viewport : {Viewport{"desktop", 1280, 900}, Viewport{"phone", 375, 812}})
      for (const QString& page : pages) {
        const QString path = QDir(server.Root()).relativeFilePath(page);
        SCOPED_TRACE(path.toStdString() + " on a " + viewport.name);
        const bool desktop = viewport.width > 1000;
        claBrowserProbe::Options options;
        options.width = viewport.width;
        options.height = viewport.height;
        options.accessibility = true;
        options.screenshot = desktop;
        // The links of the site's menu (one to each page of the site), the main headings and the
        // main landmarks.
        options.script = QStringLiteral(
            "return {menu: document.querySelectorAll('[role=navigation] a[href], [role=banner] a[href]').length,"
            " h1: document.querySelectorAll('h1').length,"
            " main: document.querySelectorAll('main, [role=main]').length};");
        const claBrowserProbe::Result r =
            probe.Open(QUrl(QStringLiteral("http://%1/%2").arg(server.Host(), path)), options);
        ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
        // With SOLVANTO_SCREENSHOTS set, each page is also written there for a look beside the preview.
        if (const QString folder = qEnvironmentVariable("SOLVANTO_SCREENSHOTS"); !folder.isEmpty() && desktop) {
          QDir().mkpath(folder);
          const QString stem = QFileInfo(name).completeBaseName() + u'-' + QFileInfo(page).completeBaseName();
          r.screenshot.save(QDir(folder).filePath(stem + QStringLiteral(".png")));
          project.PreviewPicture.save(QDir(folder).filePath(QFileInfo(name).completeBaseName() + QStringLiteral("-preview.png")));
        }
        EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
        const QStringList serious = claBrowserProbe::SeriousViolations(r);
        EXPECT_TRUE(serious.isEmpty()) << serious.join(u'\n').toStdString();
        EXPECT_TRUE(r.dom.contains(QStringLiteral("<html lang=\"en\""))) << r.dom.left(200).toStdString();
        const QJsonObject seen = r.value.toObject();
        EXPECT_EQ(seen[QStringLiteral("h1")].toInt(), 1) << "a page has one main heading";
        EXPECT_EQ(seen[QStringLiteral("main")].toInt(), 1) << "a page has one main landmark";
        // Every page has the design's menu, with the same entries.
        const int links = seen[QStringLiteral("menu")].toInt();
        EXPECT_GE(links, 2) << "no menu with the site's pages";
        if (menuLinks < 0) menuLinks = links;
        EXPECT_EQ(links, menuLinks);
        if (desktop)
          for (const QRgb colour : colours)
            EXPECT_GT(Share(r.screenshot, colour), 0.03)
                << "the preview's colour " << QColor(colour).name().toStdString() << " is missing from the page";
      }
    EXPECT_TRUE(std::any_of(pages.cbegin(), pages.cend(),
                            [&](const QString& p) { return QFileInfo(p).completeBaseName() == addedName; }))
        << "the added page " << addedName.toStdString() << " was not exported";
  }
}

// Each design's menus with few and many pages: a site of 5, 9 and 25 pages made as the user makes
// them ("New Page" with the start page selected), built and opened from a web server on a desktop
// and on a phone. Every entry of every menu, on the start page, the last page and the phone page,
// lies inside the area it belongs to and takes a click at its middle; the phone page's menu
// reaches every page of the site.
TEST(DesignsInBrowser, EveryMenuEntryOfEachDesignStaysInsideItsAreaForFiveNineAndTwentyFivePages) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  claBrowserProbe probe;
  // Each entry's box (the menu's entry, not only its words), whether it lies inside the box of
  // the area around it, and whether the element at its middle, scrolled into view, is the entry.
  const QString entries = QStringLiteral(
      "const notice = document.querySelector('#cookiesWarning button');"
      // The cookie notice, fixed at the foot of the window, is what a visitor closes first.
      "if (notice) {"
      "  notice.click();"
      "  await waitFor(() => { const b = box('#cookiesWarning'); return !b || !b.visible; }, 'the cookie notice to close');"
      "}"
      "const out = [];"
      "for (const a of document.querySelectorAll('.navigationMenuPart a[href]')) {"
      "  const entry = a.parentElement, area = a.closest('[role]');"
      "  entry.scrollIntoView({block: 'center', inline: 'center'});"
      "  const r = entry.getBoundingClientRect(), ar = area ? area.getBoundingClientRect() : null;"
      "  const inside = !!ar && r.left >= ar.left - 0.5 && r.right <= ar.right + 0.5 &&"
      "                 r.top >= ar.top - 0.5 && r.bottom <= ar.bottom + 0.5;"
      "  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
      "  out.push({title: a.textContent, href: new URL(a.getAttribute('href'), location.href).pathname,"
      "            role: area ? area.getAttribute('role') : '', inside: inside, reached: !!hit && entry.contains(hit),"
      "            hit: hit ? hit.outerHTML.slice(0, 120) : ''});"
      "}"
      "return out;");
  for (const QString& name : files)
    for (const int pageCount : {5, 9, 25}) {
      SCOPED_TRACE(name.toStdString() + " with " + std::to_string(pageCount) + " pages");
      QFile file(designs.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      claProjectFile::ReadResult read = claProjectFile::Read(file, true, name);
      ASSERT_TRUE(read.project) << read.error.toStdString();
      claProject& project = *read.project;
      claMetaTags::SetNewSiteLanguage(project);
      claSelectedStartPage view;
      for (int p = 1; p < pageCount; ++p)
        ASSERT_TRUE(claProjectPageCommands(project, view).Add(claProjectPageCommands::AddPage));
      const QString lastName = project.Page.back()->Dyn().GetString(u"Name");

      PhpTestSite server;
      QString why;
      ASSERT_TRUE(claBuildAndServe(project, server, &why)) << why.toStdString();
      const QString start = claStartPageOf(server.Root());
      const QString phone = QStringLiteral("mobile/index.html");
      ASSERT_TRUE(QFile::exists(server.Root() + u'/' + phone)) << "the design carries no phone page";
      struct Look {
        QString page;
        int width, height;
      };
      const Look looks[] = {{start, 1280, 900}, {lastName + QStringLiteral(".html"), 1280, 900},
                            {start, 375, 812}, {phone, 375, 812}};
      for (const Look& look : looks) {
        SCOPED_TRACE(look.page.toStdString() + " " + std::to_string(look.width) + " wide");
        claBrowserProbe::Options options;
        options.width = look.width;
        options.height = look.height;
        options.script = entries;
        const claBrowserProbe::Result r =
            probe.Open(QUrl(QStringLiteral("http://%1/%2").arg(server.Host(), look.page)), options);
        ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
        const QJsonArray seen = r.value.toArray();
        ASSERT_EQ(seen.size(), pageCount) << "the menu does not name every page";
        QSet<QString> targets;
        for (const QJsonValue& v : seen) {
          const QJsonObject e = v.toObject();
          const std::string title = e[QStringLiteral("title")].toString().toStdString();
          EXPECT_TRUE(e[QStringLiteral("inside")].toBool())
              << "the entry " << title << " lies outside its " << e[QStringLiteral("role")].toString().toStdString();
          EXPECT_TRUE(e[QStringLiteral("reached")].toBool())
              << "a click on the entry " << title << " lands on " << e[QStringLiteral("hit")].toString().toStdString();
          targets.insert(e[QStringLiteral("href")].toString());
        }
        EXPECT_EQ(targets.size(), pageCount) << "the menu does not reach every page";
      }
    }
}

// Every text a shipped design puts on its pages stands whole inside its own box, and the box inside
// the area holding it, on a desktop and on a phone, in each language the program ships: a box
// wider than its column or shorter than its words cuts them, the longer name a user types too.
TEST(DesignsInBrowser, EveryTextOfEachDesignFitsItsBoxInEveryLanguage) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  // Each text node of an item: its letters' box against the item's box and the area's, in CSS
  // pixels, a pixel of rounding allowed.
  const QString script = QStringLiteral(R"(
    const owner = (el, pattern) => {
      for (let e = el; e; e = e.parentElement)
        if ([...e.classList].some(c => pattern.test(c))) return e;
      return null;
    };
    const outside = (inner, outer) => inner.left < outer.left - 1 || inner.top < outer.top - 1 ||
                                      inner.right > outer.right + 1 || inner.bottom > outer.bottom + 1;
    const cut = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const el = n.parentElement;
      if (!n.textContent.trim() || !el || !el.checkVisibility({visibilityProperty: true})) continue;
      const item = owner(el, /^pageItem\d+$/);
      if (!item) continue;
      const range = document.createRange();
      range.selectNodeContents(n);
      const letters = range.getBoundingClientRect();
      if (letters.width === 0 || letters.height === 0) continue;
      const area = owner(item, /^pageArea[0-9a-f]{16}$/);
      const box = item.getBoundingClientRect();
      // A box reaching out of its area cuts what a longer text would put there.
      if (outside(letters, box) || (area && outside(box, area.getBoundingClientRect())))
        cut.push(n.textContent.trim().slice(0, 40) + ' in ' + Math.round(box.width) + 'x' + Math.round(box.height));
    }
    return cut;)");
  claBrowserProbe probe;
  for (const char* language : {"01 en", "02 de"}) {
    Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QString::fromLatin1(language));
    for (const QString& name : files) {
      SCOPED_TRACE(name.toStdString() + " in " + language);
      QFile file(designs.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      claProjectFile::ReadResult read = claProjectFile::Read(file, true, name);
      ASSERT_TRUE(read.project) << read.error.toStdString();
      claProject& project = *read.project;
      // As the program opens a design: its texts in the user's language, then a page added.
      claStartLayout::SpeakUserLanguage(project);
      claMetaTags::SetNewSiteLanguage(project);
      claSelectedStartPage view;
      ASSERT_TRUE(claProjectPageCommands(project, view).Add(claProjectPageCommands::AddPage));
      PhpTestSite server;
      QString why;
      ASSERT_TRUE(claBuildAndServe(project, server, &why)) << why.toStdString();
      QStringList pages;
      QDirIterator it(server.Root(), {QStringLiteral("*.html"), QStringLiteral("*.php")}, QDir::Files,
                      QDirIterator::Subdirectories);
      const QString media = project.GetMediaFolderName() + u'/';
      while (it.hasNext()) {
        const QString path = QDir(server.Root()).relativeFilePath(it.next());
        if (!path.startsWith(u"support/") && !path.startsWith(media)) pages << path;
      }
      ASSERT_GE(pages.size(), 2);
      for (const int width : {1280, 375})
        for (const QString& path : pages) {
          SCOPED_TRACE(path.toStdString() + " at " + std::to_string(width));
          claBrowserProbe::Options options;
          options.width = width;
          options.height = 900;
          options.script = script;
          const claBrowserProbe::Result r = probe.Open(QUrl(QStringLiteral("http://%1/%2").arg(server.Host(), path)), options);
          ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
          QStringList cut;
          for (const QJsonValue& v : r.value.toArray()) cut << v.toString();
          EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
        }
    }
  }
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
}

// The menu of each shipped design holds an owner's usual page titles in each language the program
// ships (the German "Datenschutzerklärung" among them): on a five-page site every title stands
// whole inside its entry's box, no entry overlaps another, and none reaches past the page's edge.
TEST(DesignsInBrowser, TheUsualPageTitlesOfEveryLanguageFitTheMenuEntriesOfEachDesign) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  const QString script = QStringLiteral(R"(
    const notice = document.querySelector('#cookiesWarning button');
    if (notice) notice.click();
    const wrong = [], seen = [];
    const edge = document.documentElement.clientWidth;
    for (const a of document.querySelectorAll('.navigationMenuPart a[href]')) {
      const entry = a.parentElement;
      if (!entry.checkVisibility()) continue;
      const title = a.textContent.trim();
      const r = entry.getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(a);
      const letters = range.getBoundingClientRect();
      if (a.scrollWidth > a.clientWidth || entry.scrollWidth > entry.clientWidth ||
          letters.left < r.left - 1 || letters.right > r.right + 1 || letters.bottom > r.bottom + 1)
        wrong.push(title + ' overflows its entry of ' + Math.round(r.width) + 'x' + Math.round(r.height));
      if (r.right > edge + 0.5 || r.left < -0.5) wrong.push(title + ' reaches past the page at ' + Math.round(r.right));
      for (const [other, o] of seen)
        if (r.left < o.right - 0.5 && o.left < r.right - 0.5 && r.top < o.bottom - 0.5 && o.top < r.bottom - 0.5)
          wrong.push(title + ' overlaps ' + other);
      seen.push([title, r]);
    }
    return {entries: seen.length, wrong: wrong};)");
  claBrowserProbe probe;
  for (const char* language : {"01 en", "02 de"}) {
    Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QString::fromLatin1(language));
    const QStringList titles = Multilingual::GetString(QStringLiteral("DesignsUsualMenuTitles")).split(u'|');
    ASSERT_EQ(titles.size(), 5) << language;
    for (const QString& name : files) {
      SCOPED_TRACE(name.toStdString() + " in " + language);
      QFile file(designs.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      claProjectFile::ReadResult read = claProjectFile::Read(file, true, name);
      ASSERT_TRUE(read.project) << read.error.toStdString();
      claProject& project = *read.project;
      claStartLayout::SpeakUserLanguage(project);
      claMetaTags::SetNewSiteLanguage(project);
      claSelectedStartPage view;
      for (int p = 1; p < titles.size(); ++p)
        ASSERT_TRUE(claProjectPageCommands(project, view).Add(claProjectPageCommands::AddPage));
      // The start page and the pages added, named as an owner names them.
      claNameSitePages(project, titles);
      PhpTestSite server;
      QString why;
      ASSERT_TRUE(claBuildAndServe(project, server, &why)) << why.toStdString();
      claBrowserProbe::Options options;
      options.width = 1280;
      options.height = 900;
      options.script = script;
      const claBrowserProbe::Result r = probe.Open(claStartPageUrl(server), options);
      ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
      const QJsonObject seen = r.value.toObject();
      EXPECT_EQ(seen[QStringLiteral("entries")].toInt(), titles.size()) << "the menu does not show every page";
      QStringList wrong;
      for (const QJsonValue& v : seen[QStringLiteral("wrong")].toArray()) wrong << v.toString();
      EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("; ")).toStdString();
    }
  }
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
}

// A label wider than its entry breaks on the canvas where the browser breaks it on the site: in
// each design's menu, narrowed so that titles do not fit, every label stands in as many lines in
// the editor's drawing as in the browser.
TEST(DesignsInBrowser, AMenuLabelBreaksIntoTheSameLinesInTheEditorAndOnTheSite) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  const QStringList titles = {QStringLiteral("Team"), QStringLiteral("Privacy policy and terms of use"),
                              QStringLiteral("Datenschutzerklärung"), QStringLiteral("Our work in pictures")};
  // Each label's lines: its letters' boxes, one per line.
  const QString script = QStringLiteral(R"(
    const out = {};
    for (const a of document.querySelectorAll('.navigationMenuPart a[href]')) {
      const range = document.createRange();
      range.selectNodeContents(a);
      const tops = new Set([...range.getClientRects()].filter(r => r.width > 0).map(r => Math.round(r.top)));
      out[a.textContent.trim()] = tops.size;
    }
    return out;)");
  claBrowserProbe probe;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    QFile file(designs.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    claProjectFile::ReadResult read = claProjectFile::Read(file, true, name);
    ASSERT_TRUE(read.project) << read.error.toStdString();
    claProject& project = *read.project;
    claMetaTags::SetNewSiteLanguage(project);
    claSelectedStartPage view;
    for (int p = 1; p < titles.size(); ++p)
      ASSERT_TRUE(claProjectPageCommands(project, view).Add(claProjectPageCommands::AddPage));
    claNameSitePages(project, titles);
    // The design's menu, narrowed, and its labels' lines as the editor draws them.
    claItemMenu* const menu = claSharedMenu(project);
    ASSERT_NE(menu, nullptr) << "the design has no menu on its shared areas";
    menu->Dyn().Assign(u"MainMenuWidth", qint64(110));
    menu->Dyn().Assign(u"MainMenuHeight", qint64(80));
    const claMenuEntry::Look look = menu->MainMenu().NormalLook();
    const claBorder::Widths b = look.border->SideWidths();
    const claPadding::Sides pad = look.padding->Values();
    QImage scratch(10, 10, QImage::Format_ARGB32_Premultiplied);
    claGraphics g(scratch, 1.0);
    look.font->SetGraphics(g);
    const double content = double(110 - b.left - b.right - pad.left - pad.right);

    PhpTestSite server;
    QString why;
    ASSERT_TRUE(claBuildAndServe(project, server, &why)) << why.toStdString();
    claBrowserProbe::Options options;
    options.width = 1280;
    options.height = 900;
    options.script = script;
    const claBrowserProbe::Result r = probe.Open(claStartPageUrl(server), options);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    const QJsonObject site = r.value.toObject();
    for (const QString& title : titles) {
      SCOPED_TRACE(title.toStdString());
      ASSERT_TRUE(site.contains(title)) << "the site's menu does not show the title: " << QJsonDocument(site).toJson(QJsonDocument::Compact).toStdString();
      EXPECT_EQ(int(claItemMenu::LabelLines(g, title, content).size()), site[title].toInt())
          << claItemMenu::LabelLines(g, title, content).join(u'/').toStdString();
    }
  }
}

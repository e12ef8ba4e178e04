// The site search as a visitor uses it: a built site served by PHP's built-in server and a preview
// opened from its files, in headless Chromium, with words typed on the keyboard into the field.
#include "../integration/PhpTestSite.h"
#include "claBrowserProbe.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claItemSearch.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSpace.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct SearchSite {
  claProject project;
  // The words that stand on one page each, by the page's file.
  struct Word {
    const char* word;
    const char* file;  // empty: the page must not be found
    const char* title;
  };
  static constexpr Word kWords[] = {
      {"giraffe", "index.html", "Home"},
      {"walrus", "walrus.html", "Walrus"},
      {"pelican", "pelican.html", "Pelican"},
      {"otter", "otter.html", "Otter"},
      {"hippo", "hippo.html", "<img src=x onerror=alert(1)>"},
      {"treasure", "", "Vault"},    // behind a password
      {"phantom", "", "Draft"},     // not active
  };

  claPage* AddPage(qint64 id, const char* name, const Word& w) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, id == 1 ? 0 : 1, QString::fromLatin1(name)));
    claPage* page = project.Page.back().get();
    page->Dyn().Assign(u"HasSubPages", id == 1);
    page->Dyn().Assign(u"MenuTitle", QString::fromUtf8(w.title));
    page->Dyn().Assign(u"Title", QString(QString::fromUtf8(w.title) + u' ' + QString::fromUtf8(w.word)));
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 100 + id, QStringLiteral("A")));
    return page;
  }
  void AddSearch(claPage* page, qint64 id, qint64 type) {
    auto item = claItemFactory::Create(QStringLiteral("Search"), &project, nullptr);
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", id);
    d.Assign(u"Left", qint64(20));
    d.Assign(u"Top", qint64(20));
    d.Assign(u"Width", qint64(300));
    d.Assign(u"Height", qint64(28));
    d.Assign(u"Type", type);
    page->Area[1]->Space[0]->Item.push_back(std::move(item));
  }
  SearchSite() {
    claPage* home = AddPage(1, "index", kWords[0]);
    AddSearch(home, 50, 0);
    AddPage(2, "walrus", kWords[1]);
    claPage* pelican = AddPage(3, "pelican", kWords[2]);
    AddSearch(pelican, 51, 1);
    AddPage(4, "otter", kWords[3]);
    AddPage(5, "hippo", kWords[4]);
    claDynamicVariables& vault = AddPage(6, "vault", kWords[5])->Dyn();
    vault.Assign(u"HasPasswordProtection", true);
    vault.Assign(u"PasswordProtectionType", qint64(0));
    vault.Assign(u"PasswordProtectionPassword", QStringLiteral("open sesame"));
    AddPage(7, "draft", kWords[6])->Dyn().Assign(u"Active", false);
  }
};

// The links a typed word lists: below the field, or in the overlay; each with whether its address
// answers with the page that holds the word.
// Counts the page's requests from its first script on: the search lists its hits in the same task
// in which the last request of its index ends, so once none is open (and one was made) the list
// shows what the search found, an empty one included.
const char* kRequestCounter = R"JS(
window.__requests = {started: 0, open: 0};
const send = XMLHttpRequest.prototype.send;
XMLHttpRequest.prototype.send = function () {
  window.__requests.started++;
  window.__requests.open++;
  this.addEventListener('loadend', () => window.__requests.open--);
  return send.apply(this, arguments);
};
)JS";
// The probe script's wait for the search's answer.
const char* kAnswered =
    "await waitFor(() => window.__requests.started > 0 && window.__requests.open === 0, 'the search to read its index');";

QString TypeAndList(const QString& field, const QString& results) {
  return QString::fromLatin1(kAnswered) + QStringLiteral(R"(
    const word = document.getElementById('%1').value;
    const links = [];
    for (const a of document.querySelectorAll('#%2 a')) {
      const answer = await fetch(a.href);
      const text = await answer.text();
      links.push({text: a.textContent, href: a.href, ok: answer.ok && text.toLowerCase().includes(word),
                  markup: a.innerHTML, cls: a.className});
    }
    return {word, links, images: document.querySelectorAll('#%2 img').length};
  )").arg(field, results);
}
}  // namespace

TEST(SearchServed, EveryIndexedPageIsFoundByItsWordAndOthersAreNot) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  PhpTestSite php;
  SearchSite site;
  const claExportedPages out = claExportPages(site.project, php.Root());
  QString why;
  ASSERT_TRUE(php.Start(&why)) << why.toStdString();
  claBrowserProbe browser;
  for (const SearchSite::Word& w : SearchSite::kWords) {
    for (const bool overlay : {false, true}) {
      claBrowserProbe::Options options;
      options.clicks = {overlay ? QStringLiteral("#search51Field") : QStringLiteral("#search50Field")};
      options.keys = QString::fromLatin1(w.word);
      options.preload = QString::fromLatin1(kRequestCounter);
      options.script = TypeAndList(overlay ? QStringLiteral("search51Field") : QStringLiteral("search50Field"),
                                   overlay ? QStringLiteral("search51OverlayResults") : QStringLiteral("search50Results"));
      options.screenshot = qEnvironmentVariableIsSet("SOLVANTO_KEEP_SCREENSHOTS");
      const QString page = overlay ? QStringLiteral("/pelican.html") : QStringLiteral("/");
      const claBrowserProbe::Result r = browser.Open(QUrl(QStringLiteral("http://") + php.Host() + page), options);
      ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
      if (options.screenshot)
        r.screenshot.save(QString::fromLocal8Bit(qgetenv("SOLVANTO_KEEP_SCREENSHOTS")) +
                          QStringLiteral("/search-%1-%2.png").arg(QLatin1String(w.word), overlay ? "overlay" : "list"));
      EXPECT_TRUE(r.errors.isEmpty()) << w.word << ": " << r.ErrorsText().toStdString();
      const QJsonObject value = r.value.toObject();
      EXPECT_EQ(value.value(QStringLiteral("word")).toString(), QLatin1String(w.word));  // typed, key by key
      const QJsonArray links = value.value(QStringLiteral("links")).toArray();
      SCOPED_TRACE(std::string(w.word) + (overlay ? " in the overlay" : " below the field"));
      if (w.file[0] == 0) {
        EXPECT_TRUE(links.isEmpty()) << QJsonDocument(links).toJson().toStdString();
        continue;
      }
      ASSERT_EQ(links.size(), 1) << QJsonDocument(links).toJson().toStdString();
      const QJsonObject link = links[0].toObject();
      EXPECT_EQ(link.value(QStringLiteral("text")).toString(), QString::fromUtf8(w.title));
      EXPECT_TRUE(link.value(QStringLiteral("ok")).toBool()) << link.value(QStringLiteral("href")).toString().toStdString();
      EXPECT_TRUE(link.value(QStringLiteral("cls")).toString().startsWith(u"searchFieldResults"));
      EXPECT_EQ(value.value(QStringLiteral("images")).toInt(), 0);  // a title is text, never markup
    }
  }
  EXPECT_TRUE(php.ErrorLog().isEmpty()) << php.ErrorLog().toStdString();

  // The index lists only the index, whatever else lies in its folder.
  php.Write(QStringLiteral("support/search/indexes/notes.bak"), "secret");
  const PhpTestSite::Response list = php.Request("GET", "/support/search/indexes/indexList.php");
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.body, "website.txt");
}

TEST(SearchServed, ThePagesWithSearchFieldsPassTheChecker) {
  SOLVANTO_REQUIRE_CHECKER();
  QTemporaryDir temp;
  SearchSite site;
  const claExportedPages out = claExportPages(site.project, temp.path());
  QStringList withSearch;
  for (const QString& file : out.files)
    if (file.endsWith(u"/index.html") || file.endsWith(u"/pelican.html")) withSearch << file;
  ASSERT_EQ(withSearch.size(), 2);
  const auto errors = claHtmlChecker::Errors(claHtmlChecker::Check(withSearch));
  EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
  // The overlay's opacity is written with the two alpha filters of older browsers as well, which
  // the checker's CSS profile does not know; every other declaration passes.
  QFile css(out.stylesheet);
  ASSERT_TRUE(css.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(css.readAll()).split(u'\n');
  QList<claHtmlChecker::Message> cssErrors;
  int filters = 0;
  for (const claHtmlChecker::Message& m : claHtmlChecker::Errors(claHtmlChecker::CheckCss({out.stylesheet}))) {
    // The checker reports the filter's line and, recovering, the one after it.
    const auto holdsFilter = [&](int line) {
      return line >= 1 && line <= lines.size() && lines[line - 1].contains(u"filter:alpha (opacity=80)");
    };
    if (holdsFilter(m.line) || holdsFilter(m.line - 1)) ++filters;
    else cssErrors << m;
  }
  EXPECT_LE(filters, 3);
  EXPECT_TRUE(cssErrors.isEmpty()) << claHtmlChecker::Text(cssErrors).toStdString();
}

TEST(SearchServed, APreviewSearchesFromItsFiles) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  SearchSite site;
  const claExportedPages out = claExportPages(site.project, temp.path(), {}, BuildKind::Preview);
  // The preview pane lets its local pages read the files beside them; so does this browser.
  claBrowserProbe browser({QStringLiteral("--allow-file-access-from-files")});
  for (const char* word : {"otter", "phantom"}) {  // a preview shows inactive pages too
    claBrowserProbe::Options options;
    options.clicks = {QStringLiteral("#search50Field")};
    options.keys = QString::fromLatin1(word);
    options.preload = QString::fromLatin1(kRequestCounter);
    options.script = QString::fromLatin1(kAnswered) + QStringLiteral(R"(
      return [...document.querySelectorAll('#search50Results a')].map(a => a.getAttribute('href') === null ? '' : a.href);
    )");
    const claBrowserProbe::Result r = browser.OpenFile(out.files[0], options);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
    const QJsonArray links = r.value.toArray();
    ASSERT_EQ(links.size(), 1) << word;
    const QString expected = QString::fromLatin1(word) == u"otter" ? QStringLiteral("/otter.html") : QStringLiteral("/draft.html");
    EXPECT_TRUE(links[0].toString().startsWith(u"file://")) << links[0].toString().toStdString();
    EXPECT_TRUE(links[0].toString().endsWith(expected)) << links[0].toString().toStdString();
  }
}

// PHP's built-in server declares every page UTF-8 whatever the page says, so the Latin-1 site is
// opened as the preview pane opens it: from its files, in the character set its pages declare.
TEST(SearchServed, ALatin1SiteFindsItsAccentedWords) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  SearchSite site;
  site.project.Dyn().Assign(u"CodeFileEncoding", qint64(1));
  site.project.Page[4]->Dyn().Assign(u"MenuTitle", QStringLiteral("Herr Müller"));
  site.project.Page[4]->Dyn().Assign(u"Title", QStringLiteral("Familie Müller"));
  const claExportedPages out = claExportPages(site.project, temp.path(), {}, BuildKind::Preview);
  claBrowserProbe browser({QStringLiteral("--allow-file-access-from-files")});
  claBrowserProbe::Options options;
  options.clicks = {QStringLiteral("#search50Field")};
  options.keys = QStringLiteral("müller");
  options.preload = QString::fromLatin1(kRequestCounter);
  options.script = QString::fromLatin1(kAnswered) + QStringLiteral(R"(
    return {charset: document.characterSet, word: document.getElementById('search50Field').value,
            links: [...document.querySelectorAll('#search50Results a')].map(a => ({text: a.textContent, href: a.href}))};
  )");
  const claBrowserProbe::Result r = browser.OpenFile(out.files[0], options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  const QJsonObject value = r.value.toObject();
  EXPECT_EQ(value.value(QStringLiteral("charset")).toString(), "windows-1252");
  const QJsonArray links = value.value(QStringLiteral("links")).toArray();
  ASSERT_EQ(links.size(), 1) << QJsonDocument(value).toJson().toStdString();
  EXPECT_EQ(links[0].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Herr Müller"));
  EXPECT_TRUE(links[0].toObject().value(QStringLiteral("href")).toString().endsWith(u"/otter.html"));
}

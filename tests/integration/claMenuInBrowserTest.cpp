// Navigation menus in a visitor's browser: every entry leads to its page, the entries the rules
// make active carry the active class, every entry stands where the editor draws it, drop-downs,
// the drawer and the picture strip answer the mouse, and the pages pass the Nu Html Checker.
#include "RecordingCanvasView.h"
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claServerPorts.h"
#include "claHtmlChecker.h"
#include "claItemMenu.h"
#include "claMenuEntry.h"
#include "claMenuFixture.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claTestTools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The exported fixture site, served from its folder by PHP's built-in server on a free loopback
// port: pages with absolute addresses need a site root.
class MenuSite : public ::testing::Test {
 protected:
  // Serves both as the export's target and as the server's document root. Members are destroyed in
  // reverse order, so the server object is gone before this folder is removed.
  QTemporaryDir temp;
  claProject project;
  // `pages[i]` and `menus[i][m]` belong together: `i` is the page, `m` the index into
  // claMenuFixture::kMenus. The tests pick their menus by that second index.
  claMenuFixture::Site fixture;
  claExportedPages out;
  QProcess server;
  // Stays 0 until SetUp has read the port from the server's output. UrlOf builds on it, so no
  // address is valid before that.
  quint16 port = 0;
  claBrowserProbe probe;

  // The order matters: the server starts on the still empty folder, the port it chose is read, the
  // site address is set from it, and only then are the pages exported. Port 0 in the command lets
  // the system pick a free port, so parallel runs do not collide.
  void SetUp() override {
    fixture = claMenuFixture::Build(project, true);
    const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
    ASSERT_FALSE(php.isEmpty()) << "php is not installed (scripts/install.sh)";
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(php, {QStringLiteral("-S"), QStringLiteral("127.0.0.1:0"), QStringLiteral("-t"), temp.path()});
    ASSERT_TRUE(server.waitForStarted(10000));
    QString printed, why;
    // The callback returns the text gathered so far, not just the latest piece, so an announcement
    // that arrives split over two reads can still be recognised. The merged channels make it
    // irrelevant whether PHP prints it on standard output or standard error.
    port = claWaitForPhpPort(server, [&] { return printed += QString::fromUtf8(server.readAll()); }, &why);
    ASSERT_NE(port, 0) << why.toStdString();
    // The port is known only now, and the export below takes the address from the project, so the
    // assignment has to stand between the two.
    project.Dyn().Assign(u"PageUrl", QStringLiteral("http://127.0.0.1:%1").arg(port));
    out = claExportPages(project, temp.path());
  }
  // Runs even when SetUp stopped at an assertion. The server is ended before the folder goes away.
  // With the environment variable set, a failed test keeps its folder and reports the path; the
  // extra failure is added only where the test has failed already, so it cannot turn a passing
  // test red.
  void TearDown() override {
    server.kill();
    server.waitForFinished(5000);
    if (HasFailure() && qEnvironmentVariableIsSet("SOLVANTO_KEEP_OUTPUT")) {
      temp.setAutoRemove(false);
      ADD_FAILURE() << "kept " << temp.path().toStdString();
    }
  }
  // Usable once SetUp has filled `out`, since the exported website is what knows which file a page
  // was written to.
  QString FileOf(const claPage* page) { return out.website->GetFileOfPage(page); }
  // Shared by the two drop-down tests below. The menu at this index must show Products with
  // Widgets and Tools under it and Gadget under Widgets, because the box ids are derived from
  // those positions.
  void ReachEveryLevel(size_t menu);
  QUrl UrlOf(const QString& file) {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port) + QDir(temp.path()).relativeFilePath(file));
  }
  static bool Active(const claPage* p) { return p->Dyn().GetBool(u"Active"); }
  // Returns null for an id no fixture page has. The walk up the ancestors in ExpectedActive relies
  // on this to end above the topmost page.
  claPage* ById(qint64 id) {
    for (claPage* p : fixture.pages)
      if (p->Dyn().GetInt(u"Id") == id) return p;
    return nullptr;
  }
  // The browser reports entries by their text, so the title is the key back to the page. The first
  // match wins, which requires the menu titles in the fixture to be unique.
  claPage* ByTitle(const QString& title) {
    for (claPage* p : fixture.pages)
      if (p->Dyn().GetString(u"MenuTitle") == title) return p;
    return nullptr;
  }
  // The rules of the active entry, written out from the tree: the page itself, by the mode its
  // parent or every ancestor but the level's folder; a link to a page of the site stands for it.
  bool ExpectedActive(const claPage* entry, const claPage* current, qint64 mode) {
    // The folder is taken before a link is replaced by its target, because it describes the level
    // the entry stands in, not the level of the page it points to. Page 1 counts as its own
    // folder, being the entry of the base folder itself.
    const qint64 folder = entry->Dyn().GetInt(u"Id") == 1 ? 1 : entry->Dyn().GetInt(u"Parent");
    const claDynamicVariables& e = entry->Dyn();
    // The link's fields are separated by tabs: "0" in the first means a page of the site, the
    // third holds the page's id, the fourth an anchor. A link with an anchor, such as section2, is
    // not replaced by its target and so does not count as the current page here.
    if (e.GetBool(u"IsExternalMenuLink") && e.GetBool(u"UseExternalMenuLink")) {
      const QStringList link = e.GetString(u"ExternalMenuLink").split(u'\t');
      if (link.value(0) == u"0" && (link.value(3).isEmpty() || link.value(3) == u"0"))
        if (claPage* target = ById(link.value(2).toLongLong())) entry = target;
    }
    // Mode 3 marks nothing, so it has to be decided before the comparison with the current page. A
    // mode other than 1, 2 or 3 marks just the page itself.
    if (mode == 3) return false;
    if (entry == current) return true;
    const qint64 id = entry->Dyn().GetInt(u"Id");
    // The folder entry is active only on its own page. Without this line the home page, an
    // ancestor of the others, would be marked on every page below it in mode 2.
    if (id == folder) return false;
    if (mode == 1) return current->Dyn().GetInt(u"Parent") == id;
    if (mode != 2) return false;
    // Follows the parents up to the top. On Gadget, which lies under Widgets under Products, mode
    // 1 marks Gadget and Widgets, while mode 2 marks Products as well.
    for (const claPage* p = ById(current->Dyn().GetInt(u"Parent")); p; p = ById(p->Dyn().GetInt(u"Parent")))
      if (p == entry) return true;
    return false;
  }
  // The address the browser should report for an entry. A link to a page of the site is resolved
  // by calling this again for the target, so a link to a link ends at the last page. The fully
  // encoded form is used because the browser's `href` property is percent-encoded too.
  QString ExpectedHref(const claPage* entry) {
    const claDynamicVariables& e = entry->Dyn();
    if (e.GetBool(u"IsExternalMenuLink")) {
      // A label has no anchor element, so the script reports null for its href. That reads as an
      // empty string in the test and equals this empty result.
      if (!e.GetBool(u"UseExternalMenuLink")) return {};
      const QStringList link = e.GetString(u"ExternalMenuLink").split(u'\t');
      if (link.value(0) == u"0") return ExpectedHref(ById(link.value(2).toLongLong()));
      return QUrl(link.value(2)).toString(QUrl::FullyEncoded);
    }
    return UrlOf(FileOf(entry)).toString(QUrl::FullyEncoded);
  }
};

// Per menu item id: its entries with title, link, active flag and box, and the drawer's handle.
const char* kEntriesScript = R"(
const out = {};
for (const menu of document.querySelectorAll('[class*="pageItem"]')) {
  const id = (/(?:^| )pageItem(\d+)(?: |$)/.exec(menu.className) || [])[1];
  if (!id || !menu.querySelector('.navigationMenu, .openDrawerMenu')) continue;
  const rect = (e) => { const r = e.getBoundingClientRect();
    return {x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height,
            visible: e.checkVisibility({checkOpacity: true, checkVisibilityCSS: true})}; };
  const entries = [];
  for (const box of menu.querySelectorAll('div.navigationMenuPart > div[class^="menuItem"]')) {
    const link = box.firstElementChild;
    const part = box.parentElement;
    entries.push(Object.assign(rect(box), {
      title: link.textContent.trim(), href: link.tagName === 'A' ? link.href : null,
      active: link.classList.contains(part.getAttribute('data-linkActiveClass')),
      plain: link.classList.contains(part.getAttribute('data-linkClass')), id: box.id}));
  }
  const handle = menu.querySelector('img.openDrawerMenu');
  out[id] = {entries, handle: handle ? rect(handle) : null};
}
return {menus: out, pwned: window.pwned === 1};
)";

// The editor works in whole pixels while browser boxes can have fractions, so one pixel either way
// is allowed, the limit included: 41.0 matches 40, 41.5 does not.
bool Near(double a, qint64 b) { return std::abs(a - double(b)) <= 1.0; }

// Three sources are compared for each exported page: the rules written out in ExpectedActive and
// ExpectedHref, the editor's last drawing of the menus, and what the browser reports. Menus are
// matched by item id, entries by title.
TEST_F(MenuSite, EveryEntryLeadsToItsPageShowsTheRulesAndStandsWhereTheEditorDrawsIt) {
  SOLVANTO_REQUIRE_CHROMIUM();
  RecordingCanvasView view;
  project.Editor = &view;
  int pagesSeen = 0;
  for (size_t i = 0; i < fixture.pages.size(); ++i) {
    claPage* page = fixture.pages[i];
    // Menu links and labels are entries, not pages with a file.
    if (!Active(page) || page->Dyn().GetBool(u"IsExternalMenuLink")) continue;
    SCOPED_TRACE(page->Dyn().GetString(u"Name").toStdString());
    view.page = page;
    // The layout has to run before the browser results are compared, since the drawing it causes
    // is what LastDrawing returns further down. It also supplies the window width, so that editor
    // and browser place the page in the same width.
    const claSiteFixtures::Geometry geometry = claSiteFixtures::Layout(*page);  // draws the menus
    claBrowserProbe::Options options;
    options.width = int(geometry.windowWidth);
    options.height = 900;
    options.script = QString::fromLatin1(kEntriesScript);
    const claBrowserProbe::Result r = probe.Open(UrlOf(FileOf(page)), options);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
    EXPECT_FALSE(r.value[QStringLiteral("pwned")].toBool()) << "a menu title ran as a script";
    const QJsonObject menus = r.value[QStringLiteral("menus")].toObject();
    // A menu whose id is not in the answer would only give an empty object below, and the loop
    // over its entries would check nothing. The count is therefore compared first.
    ASSERT_EQ(menus.size(), qsizetype(claMenuFixture::kMenus.size()));
    ++pagesSeen;

    for (size_t m = 0; m < claMenuFixture::kMenus.size(); ++m) {
      const claMenuFixture::MenuSpec& spec = claMenuFixture::kMenus[m];
      claItemMenu* menu = fixture.menus[i][m];
      SCOPED_TRACE("menu type " + std::to_string(spec.type));
      const QJsonObject seen = menus.value(QString::number(menu->Dyn().GetInt(u"Id"))).toObject();
      const QJsonArray entries = seen.value(QStringLiteral("entries")).toArray();
      // Holds just the entries the browser shows. Entries in closed levels still get their link
      // and classes checked, but have no position to compare.
      QHash<QString, QJsonObject> visible;
      for (const QJsonValue& v : entries) {
        const QJsonObject e = v.toObject();
        const QString title = e.value(QStringLiteral("title")).toString();
        const claPage* entry = ByTitle(title);
        ASSERT_TRUE(entry) << title.toStdString();
        EXPECT_TRUE(Active(entry)) << "an inactive page is left out";
        const QString href = e.value(QStringLiteral("href")).toString();
        const QString expected = ExpectedHref(entry);
        // A link to an index file may name its folder alone, with or without the closing "/".
        const QString folder = expected.endsWith(QStringLiteral("/index.html")) ? expected.chopped(10) : QString();
        EXPECT_TRUE(href == expected || (!folder.isEmpty() && (href == folder || href == folder.chopped(1))))
            << title.toStdString() << ": " << href.toStdString() << " for " << expected.toStdString();
        const bool active = ExpectedActive(entry, page, spec.highlight);
        EXPECT_EQ(e.value(QStringLiteral("active")).toBool(), active) << title.toStdString();
        // The plain class has to be the exact opposite of the active one, so an entry with both
        // classes or with neither fails here or in the line above.
        EXPECT_NE(e.value(QStringLiteral("plain")).toBool(), active) << title.toStdString();
        if (e.value(QStringLiteral("visible")).toBool()) visible.insert(title, e);
      }
      // Type 5 shows only its handle at rest. The handle stands at the item's position in the
      // layout, in the menu's minimum size, and the comparison with the drawn entries is skipped
      // because no entry may be visible yet.
      if (spec.type == 5) {
        const QJsonObject handle = seen.value(QStringLiteral("handle")).toObject();
        const claSiteFixtures::ItemBox* box = geometry.Item(menu->Dyn().GetInt(u"Id"));
        ASSERT_TRUE(box);
        EXPECT_TRUE(Near(handle.value(QStringLiteral("x")).toDouble(), box->box.x) &&
                    Near(handle.value(QStringLiteral("y")).toDouble(), box->box.y) &&
                    Near(handle.value(QStringLiteral("width")).toDouble(), menu->MinWidth) &&
                    Near(handle.value(QStringLiteral("height")).toDouble(), menu->MinHeight))
            << QJsonDocument(handle).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_TRUE(visible.isEmpty()) << "the drawer starts closed";
        continue;
      }
      // Every entry the editor draws stands there in the browser, and every other visible one is
      // a box of the picture strip past its clipping edge.
      QSet<QString> drawn;
      for (const claItemMenu::DrawnEntry& d : menu->LastDrawing()) {
        // The exported menus leave inactive pages out, so a drawn entry of such a page has no
        // counterpart in the browser.
        if (!Active(d.page)) continue;
        const QString title = d.page->Dyn().GetString(u"MenuTitle");
        drawn.insert(title);
        // A title that is not visible gives an empty object. It is reported once and then skipped,
        // so that its position does not produce more failures.
        const QJsonObject e = visible.value(title);
        EXPECT_FALSE(e.isEmpty()) << title.toStdString() << " is drawn but not shown";
        if (e.isEmpty()) continue;
        EXPECT_TRUE(Near(e.value(QStringLiteral("x")).toDouble(), d.left) &&
                    Near(e.value(QStringLiteral("y")).toDouble(), d.top) &&
                    Near(e.value(QStringLiteral("width")).toDouble(), d.width) &&
                    Near(e.value(QStringLiteral("height")).toDouble(), d.height))
            << title.toStdString() << " at " << QJsonDocument(e).toJson(QJsonDocument::Compact).toStdString()
            << ", drawn at " << d.left << "," << d.top << " " << d.width << "x" << d.height;
        // The browser's flag was compared with the written-out rules above. Comparing it with the
        // editor's flag as well ties all three together.
        EXPECT_EQ(e.value(QStringLiteral("active")).toBool(), d.active) << title.toStdString();
      }
      // The reverse direction: nothing may show that the editor did not draw. Type 4 is exempt
      // because `checkVisibility` does not consider clipping, so boxes of the strip beyond its
      // edge still count as visible.
      if (spec.type != 4)
        for (const QString& title : visible.keys()) EXPECT_TRUE(drawn.contains(title)) << title.toStdString() << " shown, not drawn";
      // Guards against a comparison that passes because there was nothing to compare.
      EXPECT_FALSE(drawn.isEmpty());
    }
  }
  // The loop skips inactive pages, links and labels. The fixed count makes sure it did not skip
  // more than those, and has to be adapted when the fixture gains or loses an exported page.
  EXPECT_EQ(pagesSeen, 7);
  // The project belongs to the test fixture and lives longer than the local view.
  project.Editor = nullptr;
}

}  // namespace

namespace {

// The boxes of a menu's drop-down entries by id, once the entries `%2` show and those of `%3` do
// not. The menu's script opens a level in the handler of the pointer's move and closes it from a
// timer, so the entries awaited to show prove the hover was handled, and the others, shown or
// not, were decided by the same handler.
const char* kDropDownScript = R"(
const boxesNow = () => {
  const out = {};
  for (const box of document.querySelectorAll('div[id^="%1"]')) {
    const r = box.getBoundingClientRect();
    out[box.id] = {x: r.left + scrollX, y: r.top + scrollY, visible: box.checkVisibility({checkOpacity: true})};
  }
  return out;
};
const shown = %2, hidden = %3;
const settled = () => {
  const b = boxesNow();
  return shown.every((id) => b[id] && b[id].visible) && hidden.every((id) => !b[id] || !b[id].visible);
};
await waitFor(settled, () => 'the menu to show ' + JSON.stringify(shown) + ' and hide ' + JSON.stringify(hidden)
  + ', seen ' + JSON.stringify(boxesNow()), 10000);
return boxesNow();
)";

// A JavaScript array of the ids.
QString IdList(const QStringList& ids) {
  // Two ids give ['a', 'b'], an empty list gives []. For the empty array `every` is true at once,
  // so the script then waits for nothing on that side. The ids are not escaped, which suits names
  // made of letters, digits and underscores.
  return QStringLiteral("[") + (ids.isEmpty() ? QString() : QStringLiteral("'") + ids.join(QStringLiteral("', '")) + u'\'') +
         u']';
}

void Shot(const claBrowserProbe::Result& r, const QString& name) {
  // Screenshots are written only when the variable names a folder; the folder is not created here.
  // Runs without a picture pass a null image and leave no file.
  const QString folder = qEnvironmentVariable("SOLVANTO_MENU_SCREENSHOTS");
  if (!folder.isEmpty() && !r.screenshot.isNull()) r.screenshot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Each run loads the home page anew and repeats the pointer's whole path from the start, so no
// open level carries over from the run before.
TEST_F(MenuSite, DropDownsOpenOnHoverThreeLevelsDeepAndCloseWhenThePointerLeaves) {
  SOLVANTO_REQUIRE_CHROMIUM();
  claPage* home = fixture.pages[0];
  for (size_t m : {size_t(2), size_t(3)}) {
    claItemMenu* menu = fixture.menus[0][m];
    const bool right = menu->MenuType() == 2;
    SCOPED_TRACE(right ? "right" : "below");
    // Box ids are the menu's id followed by the 1-based position on each level. For a menu with id
    // 12 and a folder entry, Products is menuItem12_3, Widgets menuItem12_3_1, Tools
    // menuItem12_3_2 and Gadget menuItem12_3_1_1.
    const QString prefix = QStringLiteral("menuItem%1_").arg(menu->Dyn().GetInt(u"Id"));
    // Products is the third entry after the folder entry, the second without it.
    const QString products = prefix + (menu->Dyn().GetBool(u"ShowBaseFolderEntry") ? u"3" : u"2");
    const QString widgets = products + QStringLiteral("_1"), tools = products + QStringLiteral("_2");
    const QString gadget = widgets + QStringLiteral("_1");
    const auto run = [&](const QStringList& hovers, const QStringList& awaitShown, const QStringList& awaitHidden,
                         const QString& shot) {
      claBrowserProbe::Options options;
      options.width = 980;
      options.height = 700;
      options.hovers = hovers;
      // The three texts are inserted in a single pass, so the order of the markers in the script
      // does not matter and the inserted ids are not searched for markers again.
      options.script = QString::fromLatin1(kDropDownScript).arg(prefix, IdList(awaitShown), IdList(awaitHidden));
      options.screenshot = !shot.isEmpty();
      const claBrowserProbe::Result r = probe.Open(UrlOf(FileOf(home)), options);
      EXPECT_TRUE(r.Ran()) << r.failure.toStdString();
      EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
      Shot(r, shot);
      return r.value.toObject();
    };
    const auto shown = [](const QJsonObject& boxes, const QString& id) {
      return boxes.value(id)[QStringLiteral("visible")].toBool();
    };
    // The entries are as tall as their tallest label needs (the fixture's hostile title wraps).
    const std::vector<claPage*> level = claItemMenu::LevelEntries(
        *claMenuTree::OfProject(project), menu->Dyn().GetInt(u"BaseFolder"), menu->Dyn().GetBool(u"ShowBaseFolderEntry"), false);
    const qint64 w = menu->MainMenu().Width(), h = claItemMenu::EntryHeight(menu->MainMenu(), level);
    const qint64 sw = menu->SubMenu().Width();

    // Gadget is not part of the awaited state, but it is read from the same snapshot as Widgets
    // and Tools: hovering Products may open one level only.
    QJsonObject boxes = run({QLatin1Char('#') + products}, {widgets, tools}, {}, right ? "dropdown_right" : "dropdown_below");
    EXPECT_TRUE(shown(boxes, widgets) && shown(boxes, tools));
    EXPECT_FALSE(shown(boxes, gadget));
    const QJsonObject p = boxes.value(products).toObject(), wb = boxes.value(widgets).toObject();
    const double px = p[QStringLiteral("x")].toDouble(), py = p[QStringLiteral("y")].toDouble();
    // With Products at 20,60, a width of 200, a height of 30, an entry gap of 5 and a row gap of
    // 4, the first sub-entry is expected at 225,60 when the menu opens to the right and at 20,94
    // when it opens below.
    EXPECT_TRUE(Near(wb[QStringLiteral("x")].toDouble(), right ? qint64(px) + w + menu->EntryGap() : qint64(px)));
    EXPECT_TRUE(Near(wb[QStringLiteral("y")].toDouble(), right ? qint64(py) : qint64(py) + h + menu->RowGap()));

    // The pointer has to pass over Products first, because Widgets is not shown and cannot be
    // hovered until that level is open.
    boxes = run({QLatin1Char('#') + products, QLatin1Char('#') + widgets}, {widgets, gadget}, {},
                right ? "dropdown_right_3" : "dropdown_below_3");
    EXPECT_TRUE(shown(boxes, widgets) && shown(boxes, gadget)) << "three levels";
    const QJsonObject g = boxes.value(gadget).toObject(), w2 = boxes.value(widgets).toObject();
    // Measured from Widgets as seen in this run, and with the width of the sub-menu instead of the
    // main menu, since Widgets is itself an entry of the second level. The rule is the same for
    // both menu types.
    EXPECT_TRUE(Near(g[QStringLiteral("x")].toDouble(), qint64(w2[QStringLiteral("x")].toDouble()) + sw + menu->EntryGap()))
        << "deeper levels open to the right";

    // Out onto the simple menu, which opens nothing.
    const QString away = QStringLiteral(".pageItem%1").arg(fixture.menus[0][0]->Dyn().GetInt(u"Id"));
    // The levels close from the timer the move away started; the script awaits it.
    boxes = run({QLatin1Char('#') + products, QLatin1Char('#') + widgets, away}, {products}, {widgets, tools, gadget},
                QString());
    EXPECT_FALSE(shown(boxes, widgets) || shown(boxes, tools) || shown(boxes, gadget));
    EXPECT_TRUE(shown(boxes, products));
  }
}

// What the keyboard and touch runs look at: the focused element's entry box and address, whether
// the boxes of the levels show, and the aria state of the entries that open levels.
const char* kFocusScript = R"(
const focused = document.activeElement;
const entry = focused && focused.closest('div[id^="%1"]');
const shown = {}, aria = {};
for (const box of document.querySelectorAll('div[id^="%1"]')) {
  shown[box.id] = box.checkVisibility({checkOpacity: true});
  const link = box.firstElementChild;
  if (link && link.hasAttribute('aria-expanded')) aria[box.id] = link.getAttribute('aria-expanded');
}
const first = document.getElementById('%1' + '1'), second = document.getElementById('%1' + '2');
const row = !!first && !!second && Math.abs(first.getBoundingClientRect().top - second.getBoundingClientRect().top) < 1;
return {entry: entry ? entry.id : '', href: focused && focused.href ? focused.href : '', shown, aria, row,
        page: location.href};
)";

// Every level of the drop-down menu `m` of the home page by keyboard, without script, and by touch.
void MenuSite::ReachEveryLevel(size_t m) {
  claPage* home = fixture.pages[0];
  const QString homeUrl = UrlOf(FileOf(home)).toString(QUrl::FullyEncoded);
  const QString gadgetUrl = UrlOf(FileOf(ByTitle(QStringLiteral("Gadget")))).toString(QUrl::FullyEncoded);
  {
    claItemMenu* menu = fixture.menus[0][m];
    const QString prefix = QStringLiteral("menuItem%1_").arg(menu->Dyn().GetInt(u"Id"));
    const QString products = prefix + (menu->Dyn().GetBool(u"ShowBaseFolderEntry") ? u"3" : u"2");
    const QString widgets = products + QStringLiteral("_1"), tools = products + QStringLiteral("_2");
    const QString gadget = widgets + QStringLiteral("_1");
    // The keyboard starts at the entry box before Products: opened by its id in the address, the
    // box is where the browser's Tab goes on from (the first Tab focuses its link).
    const QString before = prefix + (menu->Dyn().GetBool(u"ShowBaseFolderEntry") ? u"2" : u"1");
    // With a condition, the script runs once the tab's document meets it (a page the input opens).
    const auto run = [&](bool javascript, const QStringList& inputs, const QString& arrived = QString()) {
      claBrowserProbe::Options options;
      options.width = 980;
      options.height = 700;
      options.javascript = javascript;
      options.inputs = inputs;
      options.scriptWhen = arrived;
      // The script writes '%1' + '1' for the first entry's id because "%11" would be read as
      // marker number 11. All occurrences of the marker are replaced by this one argument.
      options.script = QString::fromLatin1(kFocusScript).arg(prefix);
      QUrl start = UrlOf(FileOf(home));
      start.setFragment(before);
      const claBrowserProbe::Result r = probe.Open(start, options);
      EXPECT_TRUE(r.Ran()) << r.failure.toStdString();
      EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
      return r.value.toObject();
    };
    const auto dump = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); };
    const auto text = [](const QJsonObject& o, const char* key) { return o[QLatin1String(key)].toString().toStdString(); };
    const auto shown = [](const QJsonObject& o, const QString& id) { return o[QStringLiteral("shown")][id].toBool(); };
    // Gives an empty string for an entry without the attribute, so a missing state matches neither
    // "true" nor "false".
    const auto expanded = [](const QJsonObject& o, const QString& id) {
      return o[QStringLiteral("aria")][id].toString().toStdString();
    };
    const QString tab = QStringLiteral("key:Tab");

    // At rest the levels are closed, with or without the script.
    for (bool javascript : {false, true}) {
      const QJsonObject at = run(javascript, {});
      EXPECT_FALSE(shown(at, widgets) || shown(at, tools) || shown(at, gadget)) << dump(at);
    }
    // Whether the main level is a row is measured from the tops of its first two entries and not
    // derived from the menu type. The arrow key that opens the level depends on it.
    const bool row = run(true, {})[QStringLiteral("row")].toBool();
    // Tab alone, with or without script: onto Products, into its level, into the third level, and
    // Enter follows the link there.
    for (bool javascript : {false, true}) {
      SCOPED_TRACE(javascript ? "with script" : "without script");
      // The first Tab lands on the link of the entry before Products, the second on Products, the
      // third on Widgets and the fourth on Gadget. Each level has to open as soon as its parent
      // has the focus, or the next Tab would pass it by.
      QJsonObject at = run(javascript, {tab, tab, tab, tab});
      EXPECT_EQ(text(at, "entry"), gadget.toStdString()) << dump(at);
      EXPECT_TRUE(shown(at, widgets) && shown(at, gadget)) << dump(at);
      EXPECT_FALSE(shown(at, prefix + u"1_1")) << "only the focused branch opens";
      // The condition makes the script wait for the address to change and the new document to
      // finish loading. Otherwise it could still read the home page, where Enter was pressed.
      at = run(javascript, {tab, tab, tab, tab, QStringLiteral("key:Enter")},
               QStringLiteral("location.href === '%1' && document.readyState === 'complete'").arg(gadgetUrl));
      EXPECT_EQ(text(at, "page"), gadgetUrl.toStdString()) << "Enter follows the third level's link";
    }

    // The menu's own keys: each level opens with the arrow across it (Down below a row, Right
    // beside a column; the second level is a column), Escape goes back to the level's entry.
    const QStringList arrows{tab, tab, row ? QStringLiteral("key:ArrowDown") : QStringLiteral("key:ArrowRight"),
                             QStringLiteral("key:ArrowRight")};
    // The keys go from the entry before Products to Products, Widgets and Gadget in turn. Both
    // entries on the way have to announce their open level through `aria-expanded`.
    QJsonObject at = run(true, arrows);
    EXPECT_EQ(text(at, "entry"), gadget.toStdString()) << dump(at);
    EXPECT_EQ(expanded(at, products), "true") << dump(at);
    EXPECT_EQ(expanded(at, widgets), "true") << dump(at);
    // Escape goes back one level only: focus returns to Widgets, whose own level stays open while
    // the one below it closes. The keys are copied first because `arrows` is used again.
    at = run(true, QStringList(arrows) << QStringLiteral("key:Escape"));
    EXPECT_EQ(text(at, "entry"), widgets.toStdString()) << dump(at);
    EXPECT_FALSE(shown(at, gadget)) << "Escape closes the level";
    EXPECT_TRUE(shown(at, widgets));
    EXPECT_EQ(expanded(at, widgets), "false") << dump(at);
    // The same way as before as far as Widgets, but the last key runs along the column instead of
    // across it and so reaches Tools, not Gadget.
    at = run(true, QStringList{arrows[0], arrows[1], arrows[2], QStringLiteral("key:ArrowDown")});
    EXPECT_EQ(text(at, "entry"), tools.toStdString()) << "the arrow along a level moves to the next entry " << dump(at);

    // A finger: the first tap on Products opens its level and stays on the page, the second, once
    // the level shows, follows the link.
    const QString tap = QStringLiteral("tap:#") + products + QStringLiteral(" > a");
    at = run(true, {tap});
    EXPECT_TRUE(shown(at, widgets)) << dump(at);
    // Only the paths are compared, because the page was opened with a fragment and its full
    // address therefore differs from `homeUrl` even when the tap did not leave it.
    EXPECT_EQ(QUrl(at[QStringLiteral("page")].toString()).path().toStdString(), QUrl(homeUrl).path().toStdString());
    // Stands between the two taps as an input of its own, so that the second tap does not arrive
    // while the level is still opening.
    const QString levelShown =
        QStringLiteral("until:document.getElementById('%1').checkVisibility({checkOpacity: true})").arg(widgets);
    at = run(true, {tap, levelShown, tap},
             QStringLiteral("location.pathname !== '%1' && document.readyState === 'complete'").arg(QUrl(homeUrl).path()));
    EXPECT_TRUE(QUrl(at[QStringLiteral("page")].toString()).path().startsWith(QLatin1String("/products/"))) << dump(at);
  }
}

TEST_F(MenuSite, ADropDownOpeningRightIsReachedByKeyboardWithoutScriptAndByTouch) {
  SOLVANTO_REQUIRE_CHROMIUM();
  // ReachEveryLevel takes an index, not a type. This check stops the test if the order of the
  // fixture's menus changes and index 2 no longer opens to the right.
  ASSERT_EQ(fixture.menus[0][2]->MenuType(), 2);
  ReachEveryLevel(2);
}

TEST_F(MenuSite, ADropDownOpeningBelowIsReachedByKeyboardWithoutScriptAndByTouch) {
  SOLVANTO_REQUIRE_CHROMIUM();
  // The same check of the order for index 3, which has to be the menu opening below.
  ASSERT_EQ(fixture.menus[0][3]->MenuType(), 3);
  ReachEveryLevel(3);
}

// The same options object is used for four page loads, each starting from a closed drawer. Inputs
// left from one step would be repeated in the next, so each step replaces or clears them.
TEST_F(MenuSite, TheDrawerOpensAndClosesOnItsHandleAndItsPicturesSwap) {
  SOLVANTO_REQUIRE_CHROMIUM();
  claPage* home = fixture.pages[0];
  claItemMenu* drawer = fixture.menus[0][5];
  const QString content = QStringLiteral("div.menu%1Content").arg(drawer->Dyn().GetInt(u"Id"));
  // Both the content box and its first entry are queried, since an open box alone would not prove
  // that the entries inside are visible.
  const QString script = QStringLiteral(
                             "const c = document.querySelector('%1');\n"
                             "const first = c.querySelector('div[class^=\"menuItem\"]');\n"
                             "const handle = document.querySelector('img.openDrawerMenu');\n"
                             "return {open: c.checkVisibility(), entry: first.checkVisibility(), "
                             "src: handle.getAttribute('src'), background: getComputedStyle(c).backgroundColor};")
                             .arg(content);
  claBrowserProbe::Options options;
  options.width = 980;
  options.height = 700;
  options.script = script;
  options.clicks = {QStringLiteral("img.openDrawerMenu")};
  options.screenshot = true;
  claBrowserProbe::Result r = probe.Open(UrlOf(FileOf(home)), options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  Shot(r, QStringLiteral("drawer_open"));
  EXPECT_TRUE(r.value[QStringLiteral("open")].toBool());
  EXPECT_TRUE(r.value[QStringLiteral("entry")].toBool());
  // The computed style is reported in rgb() form however the stylesheet writes the colour, so the
  // text can be compared directly.
  EXPECT_EQ(r.value[QStringLiteral("background")].toString(), QStringLiteral("rgb(44, 50, 63)"));

  // Two clicks on a fresh page: the first opens the drawer, the second closes it again.
  options.clicks = {QStringLiteral("img.openDrawerMenu"), QStringLiteral("img.openDrawerMenu")};
  options.screenshot = false;
  r = probe.Open(UrlOf(FileOf(home)), options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_FALSE(r.value[QStringLiteral("open")].toBool());

  // Hover and press are checked in separate loads, so that each picture is proved to come from its
  // own event and not from a click or hover before it.
  options.clicks.clear();
  options.hovers = {QStringLiteral("img.openDrawerMenu")};
  r = probe.Open(UrlOf(FileOf(home)), options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.value[QStringLiteral("src")].toString().endsWith(QStringLiteral("About.png"))) << "hover picture";
  options.hovers.clear();
  options.presses = {QStringLiteral("img.openDrawerMenu")};
  r = probe.Open(UrlOf(FileOf(home)), options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.value[QStringLiteral("src")].toString().endsWith(QStringLiteral("Products.jpeg"))) << "pressed picture";
}

TEST_F(MenuSite, ThePictureMenuButtonsScrollToTheLastAndTheFirstEntry) {
  SOLVANTO_REQUIRE_CHROMIUM();
  claPage* home = fixture.pages[0];
  claItemMenu* strip = fixture.menus[0][4];
  const QString item = QStringLiteral(".pageItem%1").arg(strip->Dyn().GetInt(u"Id"));
  // The strip's state once `awaited` holds (a JavaScript condition over the entries' boxes `l`,
  // the strip's box `outer` and `inside`): its clicks scroll it with an animation.
  const auto script = [&](const QString& awaited, const QString& what) {
    // The strip's own box is measured once, the entries again on each poll, because scrolling
    // moves only them. The condition is inserted as code and the description as a quoted string,
    // so the description must not contain an apostrophe.
    return QStringLiteral(
                             "const outer = document.querySelector('%1 [class^=\"menuOuterWrapper\"]').getBoundingClientRect();\n"
                             "const entries = () => [...document.querySelectorAll('%1 div.navigationMenuPart > div')].map(e => e.getBoundingClientRect());\n"
                             "const inside = (b) => b.left >= outer.left - 1 && b.right <= outer.right + 1;\n"
                             "await waitFor(() => { const l = entries(); return %2; }, %3);\n"
                             "const list = entries();\n"
                             "return {first: inside(list[0]), last: inside(list[list.length - 1]), count: list.length,\n"
                             "  firstAtLeft: Math.abs(list[0].left - outer.left) <= 1,\n"
                             "  buttonsAtEdges: Math.abs(document.querySelector('%1 img.imageBoxMenuRight').getBoundingClientRect().right - outer.right) <= 1 &&\n"
                             "    Math.abs(document.querySelector('%1 img.imageBoxMenuLeft').getBoundingClientRect().left - outer.left) <= 1,\n"
                             "  src: document.querySelector('%1 img.imageBoxMenuLeft').getAttribute('src')};")
        .arg(item, awaited, QStringLiteral("'%1'").arg(what));
  };
  const QString right = item + QStringLiteral(" img.imageBoxMenuRight"), left = item + QStringLiteral(" img.imageBoxMenuLeft");
  claBrowserProbe::Options options;
  options.width = 980;
  options.height = 700;
  options.script = script(QStringLiteral("inside(l[l.length - 1])"), QStringLiteral("the strip to scroll to its last entry"));
  options.clicks = {right, right, right, right};
  options.screenshot = true;
  claBrowserProbe::Result r = probe.Open(UrlOf(FileOf(home)), options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  Shot(r, QStringLiteral("picture_menu_end"));
  EXPECT_EQ(r.value[QStringLiteral("count")].toInt(), 7);
  EXPECT_TRUE(r.value[QStringLiteral("last")].toBool()) << "the last entry is reachable";
  EXPECT_TRUE(r.value[QStringLiteral("buttonsAtEdges")].toBool()) << "the buttons stay at the strip's edges";
  // Shows that the strip really moved: if all seven entries fitted side by side, the last would be
  // visible without any scrolling.
  EXPECT_FALSE(r.value[QStringLiteral("first")].toBool());

  // The clicks to the left are added after the four to the right. A run with the left clicks alone
  // would start with the first entry already at the edge and prove nothing.
  options.clicks << left << left << left << left;
  options.script = script(QStringLiteral("Math.abs(l[0].left - outer.left) <= 1"), QStringLiteral("the strip to scroll back to its first entry"));
  r = probe.Open(UrlOf(FileOf(home)), options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.value[QStringLiteral("firstAtLeft")].toBool());

  options.clicks.clear();
  options.hovers = {left};
  // The marker in this condition is filled here, because `script` inserts its arguments in one
  // pass and would leave a marker inside them as it is.
  options.script = script(QStringLiteral("document.querySelector('%1 img.imageBoxMenuLeft').getAttribute('src').endsWith('BackHover.png')").arg(item),
                          QStringLiteral("the left button to show its hover picture"));
  r = probe.Open(UrlOf(FileOf(home)), options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.value[QStringLiteral("src")].toString().endsWith(QStringLiteral("BackHover.png"))) << "hover picture";
}

TEST_F(MenuSite, TheFixturePagesPassTheNuChecker) {
  SOLVANTO_REQUIRE_CHECKER();
  QStringList files;
  // The same selection as in the browser test: links, labels and inactive pages have no file that
  // could be checked.
  for (claPage* page : fixture.pages)
    if (Active(page) && !page->Dyn().GetBool(u"IsExternalMenuLink")) files << FileOf(page);
  const auto html = claHtmlChecker::Errors(claHtmlChecker::Check(files));
  EXPECT_TRUE(html.isEmpty()) << claHtmlChecker::Text(html).toStdString();
  const auto css = claHtmlChecker::Errors(claHtmlChecker::CheckCss({out.stylesheet}));
  EXPECT_TRUE(css.isEmpty()) << claHtmlChecker::Text(css).toStdString();
}

}  // namespace

namespace {

// Needs no server: one page is exported and opened straight from its file. The link's class is
// read at rest, after scrolling to the anchor, and after scrolling back to the menu.
TEST(MenuInBrowser, AnEntryOfAnAnchorShowsActiveWhileTheAnchorIsInView) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  claProject project;
  claPage* home = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), true);
  claPage* jump = claSiteFixtures::AddPage(project, 1, QStringLiteral("jump"), QStringLiteral("Jump"));
  jump->Dyn().Assign(u"MenuTitle", QStringLiteral("Jump"));
  jump->Dyn().Assign(u"IsExternalMenuLink", true);
  // The fields read: a page of the site, page id 1 in the third, and the anchor section2 in the
  // fourth. The anchor has to equal the HtmlId given to the second area below.
  jump->Dyn().Assign(u"ExternalMenuLink", QStringLiteral("0\t0\t1\tsection2"));
  // This area is 1500 high and the window only 700, so the second area starts out of sight and the
  // link can be seen changing in both directions.
  claPageArea* top = claSiteFixtures::AddArea(project, *home, 980, 1500);
  claItemMenu* menu = claMenuFixture::AddMenu(project, *top, 2, 20, 20, 200, 200);
  // Without the folder entry the Jump link is the first link in the menu, which is the one the
  // script picks.
  menu->Dyn().Assign(u"ShowBaseFolderEntry", false);
  claSiteFixtures::AddArea(project, *home, 980, 400)->Dyn().Assign(u"HtmlId", QStringLiteral("section2"));
  const claExportedPages out = claExportPages(project, temp.path(), {home});
  // Only the home page is passed to the export, so one file is expected; the check also protects
  // the access to the first file below.
  ASSERT_EQ(out.files.size(), 1);
  claBrowserProbe probe;
  claBrowserProbe::Options options;
  options.width = 1000;
  options.height = 700;
  // The classes change some time after a scroll, so both changes are awaited. The conditions end
  // in `&& state()` so that the wait yields the state's name instead of true. "neither" keeps a
  // link that lost both classes apart from a plain one.
  options.script = QStringLiteral(
      "const link = document.querySelector('div.navigationMenu a');\n"
      "const part = link.closest('div.navigationMenuPart');\n"
      "const state = () => link.classList.contains(part.getAttribute('data-linkActiveClass')) ? 'active' :\n"
      "  link.classList.contains(part.getAttribute('data-linkClass')) ? 'link' : 'neither';\n"
      "const before = state();\n"
      "document.getElementById('section2').scrollIntoView();\n"
      "const inView = await waitFor(() => state() === 'active' && state(), () => 'the link to turn active (' + state() + ')');\n"
      "link.scrollIntoView();\n"
      "const after = await waitFor(() => state() === 'link' && state(), () => 'the link to turn plain again (' + state() + ')');\n"
      "return {before, inView, after, href: link.getAttribute('href')};");
  const claBrowserProbe::Result r = probe.OpenFile(out.files[0], options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  EXPECT_EQ(r.value[QStringLiteral("before")].toString(), QStringLiteral("link"));
  EXPECT_EQ(r.value[QStringLiteral("inView")].toString(), QStringLiteral("active"))
      << r.value[QStringLiteral("href")].toString().toStdString();
  EXPECT_EQ(r.value[QStringLiteral("after")].toString(), QStringLiteral("link"));
}

}  // namespace

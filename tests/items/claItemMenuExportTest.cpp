// The navigation menu on an exported page: its markup, CSS, support files and pictures, what it makes
// of hostile titles, damaged trees and odd sizes, and golden pages of every type.
#include "claGolden.h"
#include "export/BuildFixture.h"

#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claItemMenu.h"
#include "claMedia.h"
#include "claMenuEntry.h"
#include "claMenuFixture.h"
#include "claPageArea.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>

namespace {
// The macro is a string literal, so it joins the text beside it at compile time. The path ends in
// a slash, and callers append a bare file name to it.
QString GoldenFolder() { return QStringLiteral(SOLVANTO_TESTS_DIR "/items/golden/"); }

// Holds one build run and the page being written in it. A test fills the project first, calls
// NewRun, exports items through Content, and then reads the markup from html and the CSS from
// site.
class MenuExport : public BuildFixture {
 protected:
  // The order of these three matters. Members are destroyed from the last to the first, so html,
  // which is built on a raw pointer to file, goes before file, and both go before site.
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  // Starts a build from scratch. The page objects of the last run are dropped before their site is
  // replaced, and the CSS and header that a test reads afterwards come from the new run.
  void NewRun(claPage* on, bool preview = false) {
    html.reset();
    file.reset();
    site = Context(preview ? BuildKind::Preview : BuildKind::Export);
    Open(on);
  }
  // Another page of the same run.
  void Open(claPage* on) {
    // The old html was given a raw pointer to the old file, and the next assignment destroys that
    // file, so html has to go first.
    html.reset();
    file = std::make_unique<claTextFile>(site->GetFileOfPage(on), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), on, &project);
  }
  // What the item wrote inside its content element.
  QString Content(claPageItem& item) { return ItemContent(item, *html, *site); }
  // Returns the first rule of a class, from its dot to the closing brace, or an empty string when
  // the stylesheet has none. The space and brace in the search text keep menuItem9_1 from matching
  // the rule of menuItem9_10.
  QString Rule(const QString& cls) const {
    const QString css = site->Style->ExportStyle();
    const qsizetype at = css.indexOf(u'.' + cls + QStringLiteral(" {"));
    return at < 0 ? QString() : css.mid(at, css.indexOf(u'}', at) - at + 1);
  }
  // The name takes the page count from before the page is added, so names differ as long as no
  // page is removed. Parent 0 puts a page at the top. The tests rely on ids counting up from 1:
  // the first page made is 1, and its children are added with that literal.
  claPage* Page(qint64 parent, const QString& title, bool folder = false) {
    claPage* p = claSiteFixtures::AddPage(project, parent, QStringLiteral("page%1").arg(project.Page.size()), title, folder);
    p->Dyn().Assign(u"MenuTitle", title);
    return p;
  }
  // Uses the page's second area if there is one and otherwise adds an area of 980 by 600. Menus
  // added to a page that already has two areas therefore share the second one.
  claItemMenu* Menu(claPage* on, qint64 type, qint64 width = 200, qint64 height = 400) {
    claPageArea* area = on->Area.size() > 1 ? on->Area[1].get() : claSiteFixtures::AddArea(project, *on, 980, 600);
    return claMenuFixture::AddMenu(project, *area, type, 0, 0, width, height);
  }
};

// Joins markup and stylesheet: each entry's class is read from the body and its position from the
// rule of that name. The pattern wants the closing quote right after the class, so an element with
// further classes is not counted as an entry box.
QStringList Boxes(const QString& css, const QString& body) {
  // "left,top" of each entry box, in the order of the markup.
  QStringList out;
  const QRegularExpression entry(QStringLiteral("<div class=\"(menuItem[^\" ]*)\""));
  for (auto it = entry.globalMatch(body); it.hasNext();) {
    const QString cls = it.next().captured(1);
    const qsizetype at = css.indexOf(u'.' + cls + QStringLiteral(" {"));
    const QString rule = css.mid(at, css.indexOf(u'}', at) - at);
    // A rule without a pixel value for left or top leaves that half empty, so a missing position
    // shows up as a bare comma in the comparison and does not pass for 0.
    const auto left = QRegularExpression(QStringLiteral("left:(-?\\d+)px")).match(rule);
    const auto top = QRegularExpression(QStringLiteral("top:(-?\\d+)px")).match(rule);
    out << left.captured(1) + u',' + top.captured(1);
  }
  return out;
}

// With 200 pixels available, the three entries each land on a row of their own. The tops 0, 35 and
// 70 are 35 apart, which is 30 for the entry and 5 for the gap. The height is 70 + 30 = 100, with
// no gap after the last row.
TEST_F(MenuExport, RowsWrapAtTheAvailableWidthAndTheLevelAnswersItsHeight) {
  claPage* home = Page(0, QStringLiteral("Home"), true);
  for (const char* t : {"A", "B", "C"}) Page(1, QString::fromLatin1(t));
  claItemMenu* menu = Menu(home, 0);
  menu->Dyn().Assign(u"ShowBaseFolderEntry", false);
  menu->Dyn().Assign(u"MarginHorizontal", qint64(5));
  NewRun(home);
  claItemMenu::ExportWalk walk;
  // Calls the level writer directly, not through Content, because its return value is under test.
  // The class prefix is passed by hand here, and Boxes finds the entries by it.
  const qint64 height = menu->ExportMenu(*html, *site, 1, false, 0, QStringLiteral("menuItem9_"), menu->MainMenu(), 0, 0,
                                         200, walk);
  EXPECT_EQ(height, 100);
  EXPECT_EQ(Boxes(site->Style->ExportStyle(), html->BodyText()), (QStringList{"0,0", "0,35", "0,70"}));
  // The path must be empty again once the level is done, or entries from this level would still be
  // on it for whatever uses the same walk next.
  EXPECT_TRUE(walk.path.empty());
}

TEST_F(MenuExport, DropDownsNumberTheirEntriesAndHideTheirSubLevels) {
  claPage* home = Page(0, QStringLiteral("Home"), true);
  Page(1, QStringLiteral("A"));
  claPage* b = Page(1, QStringLiteral("B"), true);
  claPage* skipped = Page(1, QStringLiteral("Skipped"));
  // A page without a menu title must not use up a number: C comes after it and is still expected
  // as 3, not 4.
  skipped->Dyn().Assign(u"HasMenuTitle", false);
  claPage* b1 = Page(b->Dyn().GetInt(u"Id"), QStringLiteral("B1"), true);
  Page(b1->Dyn().GetInt(u"Id"), QStringLiteral("B11"));
  Page(1, QStringLiteral("C"));
  claItemMenu* menu = Menu(home, 3, 980, 40);
  menu->Dyn().Assign(u"ShowBaseFolderEntry", false);
  menu->Dyn().Assign(u"MarginVertical", qint64(4));
  menu->Dyn().Assign(u"MarginHorizontal", qint64(2));
  menu->Dyn().Assign(u"MainMenuWidth", qint64(100));
  menu->Dyn().Assign(u"SubMenuWidth", qint64(180));
  menu->Dyn().Assign(u"SubMenuHeight", qint64(25));
  NewRun(home);
  const QString body = Content(*menu);
  const QString id = QString::number(menu->Dyn().GetInt(u"Id"));
  const QString p = QStringLiteral("menuItem") + id + u'_';
  // Collects the ids in markup order, which puts a sub-level right after the entry that opens it.
  // The space before id in the pattern keeps attributes such as data-id out.
  const QStringList ids = [&] {
    QStringList out;
    for (auto it = QRegularExpression(QStringLiteral(" id=\"([^\"]+)\"")).globalMatch(body); it.hasNext();)
      out << it.next().captured(1);
    return out;
  }();
  EXPECT_EQ(ids, (QStringList{p + "1", p + "2", p + "2_1", p + "2_1_1", p + "3"})) << body.toStdString();
  // Two levels start hidden, the one below B and the one below B1. The first level has no such
  // style, since nothing would open it.
  EXPECT_EQ(body.count(QStringLiteral("style=\"display:none;\"")), 2);
  EXPECT_EQ(body.count(QStringLiteral("pulldownMenu ")), 5);
  // Across, the first level steps by 100 + 4, giving 0, 104 and 208. B1 starts at the left edge of
  // B, 104. B11 stands to the right of B1, at 104 + 180 + 4 = 288. C comes last in the list
  // because the markup finishes B's sub-levels first.
  const QString css = site->Style->ExportStyle();
  // Below the first level's entry (its first entry, wider than the entry above, wraps a row gap
  // down), then to the right of the sub-level's.
  EXPECT_EQ(Boxes(css, body), (QStringList{"0,0", "104,0", "104,34", "288,34", "208,0"}));
  // Both sub-levels carry the raised z-index, matching the two hidden ones counted above.
  EXPECT_EQ(css.count(QStringLiteral("z-index:20000;left:")), 2);
  EXPECT_TRUE(html->HeaderCode().contains(QStringLiteral("menu.js\"></script>")));
  EXPECT_TRUE(QFileInfo::exists(site->GetSupportFolder() + QStringLiteral("/menu.js")));
}

TEST_F(MenuExport, ALoopOfParentsEndsTheDropDownRecursion) {
  claPage* home = Page(0, QStringLiteral("Home"), true);
  claPage* a = Page(1, QStringLiteral("A"), true);
  claPage* b = Page(0, QStringLiteral("B"), true);
  // A damaged file: A and B are each other's parent.
  a->Dyn().Assign(u"Parent", b->Dyn().GetInt(u"Id"));
  // B is now a child of A and A a child of B. Going down from the base folder A, or up from the
  // exported page A, comes back to A without meeting a top page, so any walk needs its own way to
  // stop.
  b->Dyn().Assign(u"Parent", a->Dyn().GetInt(u"Id"));
  claItemMenu* menu = Menu(home, 2);
  menu->Dyn().Assign(u"BaseFolder", a->Dyn().GetInt(u"Id"));
  menu->Dyn().Assign(u"HighlightParentEntry", qint64(2));
  NewRun(a);
  const QString body = Content(*menu);
  // Two parts are expected and no more, and equal counts of opening and closing div tags show that
  // stopping early does not leave a level open.
  EXPECT_EQ(body.count(QStringLiteral("navigationMenuPart")), 2) << body.toStdString();
  EXPECT_EQ(body.count(QStringLiteral("<div")), body.count(QStringLiteral("</div>")));
}

// Puts quotes, angle brackets and script text into every place a user can type: the menu title,
// the page title, the picture's file name and the typed address.
TEST_F(MenuExport, TitlesAndAddressesCannotBreakOutOfTheirAttributes) {
  claPage* home = Page(0, QStringLiteral("Home"), true);
  claPage* evil = Page(1, QStringLiteral("\"><script>alert(1)</script>"));
  evil->Dyn().Assign(u"Title", QStringLiteral("\" onload=\"alert(2)"));
  evil->Dyn().Assign(u"HasMenuPicture", true);
  evil->Dyn().Assign(u"MenuPicture", project.Media().InsertMedia(claMenuFixture::Png(40, 40, 0xff0000),
                                                                 QStringLiteral("my \"pic\" #1.png"), QImage(), {}));
  claPage* typed = Page(1, QStringLiteral("Typed"));
  typed->Dyn().Assign(u"IsExternalMenuLink", true);
  // The value holds three fields separated by tabs, with the address last. Its quote would end the
  // href if it were written unescaped, and the tag after it would become markup.
  typed->Dyn().Assign(u"ExternalMenuLink", QStringLiteral("3\t0\thttps://example.org/?q=\"><b>x</b>"));
  claItemMenu* menu = Menu(home, 0);
  NewRun(home);
  const QString body = Content(*menu);
  EXPECT_FALSE(body.contains(QStringLiteral("<script"))) << body.toStdString();
  EXPECT_FALSE(body.contains(QStringLiteral("<b>"))) << body.toStdString();
  EXPECT_FALSE(body.contains(QStringLiteral("\" onload"))) << body.toStdString();
  // Shows that the title did reach the page in escaped form. Without this, the checks above would
  // also pass on an empty body.
  EXPECT_TRUE(body.contains(QStringLiteral("&quot;&gt;&lt;script&gt;"))) << body.toStdString();
  const auto src = QRegularExpression(QStringLiteral("<img src=\"([^\"]*)\"")).match(body);
  ASSERT_TRUE(src.hasMatch()) << body.toStdString();
  // The capture ends at the first quote, so src is what a browser would read as the address. The
  // space and the # of the file name must be encoded in it.
  EXPECT_FALSE(src.captured(1).contains(u' '));
  EXPECT_FALSE(src.captured(1).contains(u'#')) << "a file name's # is no fragment";
}

// The strip's size has to follow from the entries really written. Home, A and B make 3 in an
// export, and the inactive Draft makes 4 in a preview.
TEST_F(MenuExport, ThePictureStripCountsTheEntriesTheLevelWrites) {
  claPage* home = Page(0, QStringLiteral("Home"), true);
  Page(1, QStringLiteral("A"));
  Page(1, QStringLiteral("B"));
  claPage* draft = Page(1, QStringLiteral("Draft"));
  draft->Dyn().Assign(u"Active", false);
  claItemMenu* menu = Menu(home, 4, 400, 160);
  menu->Dyn().Assign(u"MarginVertical", qint64(10));
  for (bool preview : {false, true}) {
    NewRun(home, preview);
    const QString body = Content(*menu);
    const qint64 n = preview ? 4 : 3;
    const QString css = site->Style->ExportStyle();
    // An entry and its gap take 140, and the gap is 10. The strip ends without a gap, so it is 3 *
    // 140 - 10 = 410 wide in an export and 550 in a preview. The offset in the next check keeps
    // the last gap: 420 and 560.
    EXPECT_TRUE(css.contains(QStringLiteral("width:%1px;").arg(n * 140 - 10))) << preview;
    EXPECT_EQ(body.count(QStringLiteral(" offset_%1").arg(n * 140)), 2) << body.toStdString();
    EXPECT_EQ(body.count(QStringLiteral("<div class=\"menuItem")), n);
  }
  menu->Dyn().Assign(u"BaseFolder", qint64(2));  // a folder without entries
  menu->Dyn().Assign(u"ShowBaseFolderEntry", false);
  NewRun(home);
  const QString body = Content(*menu);
  EXPECT_EQ(body.count(QStringLiteral(" offset_0")), 2);
  // With no entries the same sum would give 0 * 140 - 10 = -10, so the empty strip needs a lower
  // limit.
  EXPECT_FALSE(site->Style->ExportStyle().contains(QStringLiteral("width:-"))) << "no negative CSS size";
}

TEST_F(MenuExport, SizesBelowOneAndNegativeGapsWriteNoNegativeCss) {
  claPage* home = Page(0, QStringLiteral("Home"), true);
  Page(1, QStringLiteral("A"));
  claItemMenu* menu = Menu(home, 0);
  claDynamicVariables& d = menu->Dyn();
  d.Assign(u"MainMenuWidth", qint64(-5));
  d.Assign(u"MainMenuHeight", qint64(0));
  d.Assign(u"MarginVertical", qint64(-40));
  d.Assign(u"MarginHorizontal", qint64(-40));
  // The padding is wider than the entry. Taking 30 from an entry of one pixel would give a
  // negative inner width if it were not limited too.
  d.Assign(u"MainMenuPaddingLeft", qint64(30));
  NewRun(home);
  Content(*menu);
  const QString css = site->Style->ExportStyle();
  // The pattern has no anchor before the names, so it also catches longer ones that end in them,
  // such as padding-left or max-width.
  EXPECT_FALSE(QRegularExpression(QStringLiteral("(width|height|left|top):-")).match(css).hasMatch()) << css.toStdString();
  EXPECT_TRUE(css.contains(QStringLiteral("left:1px;"))) << "the second entry one pixel on, no gap";
  // The limits apply to what is written. The stored setting keeps the value the user entered, so
  // exporting does not change the project.
  EXPECT_EQ(d.GetInt(u"MainMenuWidth"), -5);
}

TEST_F(MenuExport, AGifPictureIsWrittenAsPng) {
  claPage* home = Page(0, QStringLiteral("Home"), true);
  claPage* a = Page(1, QStringLiteral("A"));
  a->Dyn().Assign(u"HasMenuPicture", true);
  a->Dyn().Assign(u"MenuPicture", project.Media().InsertMedia(claMenuFixture::Gif(40, 20), QStringLiteral("Anim.gif"), QImage(), {}));
  claItemMenu* menu = Menu(home, 0);
  NewRun(home);
  const QString body = Content(*menu);
  const auto src = QRegularExpression(QStringLiteral("<img src=\"([^\"]*)\"")).match(body);
  ASSERT_TRUE(src.hasMatch()) << body.toStdString();
  EXPECT_TRUE(src.captured(1).endsWith(QStringLiteral("Anim_1.png"))) << src.captured(1).toStdString();
  const QImage written(site->GetMediaFolder() + QStringLiteral("/Anim_1.png"));
  // A picture that is missing or cannot be read gives a null QImage with size 0 by 0, so this one
  // check covers the file's existence as well as its size.
  EXPECT_EQ(written.size(), QSize(40, 20));
}

TEST_F(MenuExport, AnExportIntoAUsedFolderShowsTheNewPictureAndScript) {
  claPage* home = Page(0, QStringLiteral("Home"), true);
  claPage* a = Page(1, QStringLiteral("A"));
  claMedia& media = project.Media();
  const qint64 red = media.InsertMedia(claMenuFixture::Png(40, 20, 0xff0000), QStringLiteral("Logo.png"), QImage(), {});
  project.Dyn().Assign(u"Retina", false);
  a->Dyn().Assign(u"HasMenuPicture", true);
  a->Dyn().Assign(u"MenuPicture", red);
  claItemMenu* menu = Menu(home, 2);
  NewRun(home);
  Content(*menu);
  const QString picture = site->GetMediaFolder() + QStringLiteral("/Logo_1.png");
  // Confirms that the first run wrote the red picture under exactly this name. Otherwise the file
  // planted next might not be the one the second run has to replace.
  ASSERT_EQ(QImage(picture).pixel(0, 0), qRgb(255, 0, 0));
  // What an earlier export of another project, or of other pictures, left under the same names:
  // every run numbers its pictures from 1 again.
  WriteFile(picture, claMenuFixture::Png(40, 20, 0x0000ff));
  WriteFile(site->GetSupportFolder() + QStringLiteral("/menu.js"), "stale");
  // Exports into the same folder again. A build that kept files already present would leave the
  // blue picture and the stale script in place.
  NewRun(home);
  Content(*menu);
  EXPECT_EQ(QImage(picture).pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(Read(site->GetSupportFolder() + QStringLiteral("/menu.js")), Read(QStringLiteral(SOLVANTO_DATA_FOLDER "/menu.js")));
}

TEST_F(MenuExport, TheDrawerWritesItsOwnHandleOnlyWhenItShowsIt) {
  claPage* home = Page(0, QStringLiteral("Home"), true);
  Page(1, QStringLiteral("A"));
  // Both sides are odd on purpose of the later checks: half of 45 by 31 is 22.5 by 15.5, and a
  // whole-number division would give 22 by 15.
  const qint64 handle = project.Media().InsertMedia(claMenuFixture::Png(45, 31, 0xff), QStringLiteral("Handle.png"), QImage(), {});
  claItemMenu* menu = Menu(home, 5);
  // The picture is chosen but its switch is still off, so the standard handle is linked and the
  // chosen picture is not copied to the media folder.
  menu->Dyn().Assign(u"DrawerMenuPictureId", handle);
  NewRun(home);
  QString body = Content(*menu);
  EXPECT_TRUE(body.contains(QStringLiteral("drawerMenu/menuHandle.svg"))) << body.toStdString();
  EXPECT_FALSE(QFileInfo::exists(site->GetMediaFolder() + QStringLiteral("/Handle.png")));
  menu->Dyn().Assign(u"HasDrawerMenuPicture", true);
  project.Dyn().Assign(u"Retina", true);
  NewRun(home);
  body = Content(*menu);
  EXPECT_TRUE(body.contains(QStringLiteral("Handle.png"))) << body.toStdString();
  // The class name is taken from the markup and then looked up in the stylesheet, so the test does
  // not depend on how the item numbers its classes.
  const auto cls = QRegularExpression(QStringLiteral("class=\"(drawerMenuPicture[^\" ]*)")).match(body).captured(1);
  EXPECT_TRUE(Rule(cls).contains(QStringLiteral("width:22.5px;"))) << Rule(cls).toStdString();
  EXPECT_TRUE(Rule(cls).contains(QStringLiteral("height:15.5px;")));
  EXPECT_TRUE(html->RequiresChangeImage);
}

TEST_F(MenuExport, EachTypeLinksItsScriptsOncePerPage) {
  claPage* home = Page(0, QStringLiteral("Home"), true);
  Page(1, QStringLiteral("A"));
  // One menu type, the value given to HighlightItemEntries, and the scripts expected in the page
  // header, in order. With that setting on, types 2 and 4 add the highlight script, while 0, 1 and
  // -1 still link nothing.
  struct Row {
    qint64 type;
    bool itemEntries;
    QStringList scripts;
  };
  const Row rows[] = {
      {0, true, {}},
      {1, true, {}},
      {2, true, {"support/menu.js", "support/menuHighlight.js"}},
      {3, false, {"support/menu.js"}},
      {4, true, {"support/imageBoxMenu/menu.js", "support/menuHighlight.js"}},
      {5, false, {"support/drawerMenu/script.js"}},
      {7, false, {"support/menu.js"}},
      {-1, true, {}},
  };
  // Two menus of the same type go on one page, so a script linked by each of them would show up
  // twice in the list. Menus of earlier rows stay in the project but are not exported again, and
  // NewRun starts a new header.
  for (const Row& r : rows) {
    claItemMenu* first = Menu(home, r.type);
    claItemMenu* second = Menu(home, r.type);
    for (claItemMenu* m : {first, second}) m->Dyn().Assign(u"HighlightItemEntries", r.itemEntries);
    NewRun(home);
    Content(*first);
    Content(*second);
    QStringList scripts;
    const QRegularExpression src(QStringLiteral("<script type=\"text/javascript\" src=\"([^\"]+)\""));
    for (auto it = src.globalMatch(html->HeaderCode()); it.hasNext();) scripts << it.next().captured(1);
    EXPECT_EQ(scripts, r.scripts) << "type " << r.type;
    for (const QString& script : r.scripts) EXPECT_TRUE(QFileInfo::exists(temp.path() + QStringLiteral("/out/") + script)) << script.toStdString();
  }
}

TEST_F(MenuExport, AMissingFolderStillClosesTheWrappers) {
  claPage* home = Page(0, QStringLiteral("Home"), true);
  for (qint64 type : {4, 5}) {
    claItemMenu* menu = Menu(home, type);
    // No page has this id. The item must leave out the menu itself and still close whatever it
    // opened around it.
    menu->Dyn().Assign(u"BaseFolder", qint64(404));
    NewRun(home);
    const QString body = Content(*menu);
    EXPECT_FALSE(body.contains(QStringLiteral("navigationMenu"))) << type;
    EXPECT_EQ(body.count(QStringLiteral("<div")), body.count(QStringLiteral("</div>"))) << type;
  }
}

// Every page of the fixture site with its six menus, as one build writes them; once without and
// once with double-resolution pictures, and once as a preview (the inactive page shows).
TEST(MenuGolden, EveryTypeOnEveryPage) {
  struct Run {
    const char* name;
    bool retina, preview;
  };
  for (const Run& run : {Run{"menu", false, false}, Run{"menu_retina", true, false}, Run{"menu_preview", false, true}}) {
    // Folder, project and site are made anew for each run, so picture numbers, CSS and files of
    // one run cannot show up in the golden files of the next.
    QTemporaryDir temp;
    claProject project;
    const claMenuFixture::Site fixture = claMenuFixture::Build(project, true);
    project.Dyn().Assign(u"Retina", run.retina);
    claCreateWebsite site(&project, temp.path(), run.preview ? BuildKind::Preview : BuildKind::Export);
    QString out;
    // The pages and the menu lists run in parallel: menus[i] holds the menus of pages[i]. One site
    // serves all pages, so the stylesheet compared below is the sum of them all.
    for (size_t i = 0; i < fixture.pages.size(); ++i) {
      claPage* page = fixture.pages[i];
      claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
      claHtmlFile html(&file, page, &project);
      for (claItemMenu* menu : fixture.menus[i]) menu->CallExport(html, site);
      out += QStringLiteral("==== ") + page->Dyn().GetString(u"Name") + u'\n' + html.HeaderCode() + QStringLiteral("----\n") +
             html.BodyText();
    }
    // The temporary folder has a different name each time. Replacing it with a fixed mark keeps
    // the text comparable with the stored one.
    out.replace(temp.path(), QStringLiteral("@OUT"));
    claExpectGolden(GoldenFolder() + QString::fromLatin1(run.name) + QStringLiteral(".html"), out);
    claExpectGolden(GoldenFolder() + QString::fromLatin1(run.name) + QStringLiteral("_style.css"), site.Style->ExportStyle());
    QString files;
    for (QDirIterator it(temp.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
      const QString f = it.next();
      // The pages are left out of the file list because their header and body are already compared
      // above.
      if (f.endsWith(QStringLiteral(".html"))) continue;
      // A file that is no picture loads as a null image and is listed by path alone. SVG files get
      // no size either, since whether Qt can load them depends on an installed plugin.
      const QImage picture(f);
      files += QDir(temp.path()).relativeFilePath(f) +
               (picture.isNull() || f.endsWith(QStringLiteral(".svg")) ? QString()
                                                                        : QStringLiteral(" %1x%2").arg(picture.width()).arg(picture.height())) +
               u'\n';
    }
    // A directory iterator promises no order, so the lines are sorted before the comparison.
    // Skipping empty parts drops the piece after the last line break.
    QStringList sorted = files.split(u'\n', Qt::SkipEmptyParts);
    sorted.sort();
    claExpectGolden(GoldenFolder() + QString::fromLatin1(run.name) + QStringLiteral("_files.txt"), sorted.join(u'\n') + u'\n');
  }
}

// The drawer with the program's own handle, and the picture strip's forward button with a picture
// of its own that swaps while it is pressed: on the home page and on one three levels down, whose
// addresses are absolute.
TEST(MenuGolden, DefaultHandleAndPressedButtonSwap) {
  QTemporaryDir temp;
  claProject project;
  const claMenuFixture::Site fixture = claMenuFixture::Build(project, false);
  // The two pictures have the same size but different colours and names, so a mix-up of the normal
  // and the pressed one shows in the addresses.
  const qint64 forward = project.Media().InsertMedia(claMenuFixture::Png(60, 120, 0x405030), QStringLiteral("Forward.png"), QImage(), {});
  const qint64 pressed = project.Media().InsertMedia(claMenuFixture::Png(60, 120, 0x708060), QStringLiteral("ForwardPressed.png"), QImage(), {});
  claCreateWebsite site(&project, temp.path(), BuildKind::Export);
  QString out;
  for (size_t i = 0; i < fixture.pages.size(); ++i) {
    claPage* page = fixture.pages[i];
    const QString name = page->Dyn().GetString(u"Name");
    // Skips inside the loop and does not build a shorter page list, because i must also pick the
    // matching menus.
    if (name != u"index" && name != u"gadget") continue;
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    for (claItemMenu* menu : fixture.menus[i]) {
      const qint64 type = menu->Dyn().GetInt(u"MenuType");
      // The button settings are made on each strip right before its export, as every page brings
      // its own menu objects. Both switches are set along with their picture ids.
      if (type == 4) {
        claDynamicVariables& d = menu->Dyn();
        d.Assign(u"HasImageMenuRightPicture", true);
        d.Assign(u"ImageMenuRightPictureId", forward);
        d.Assign(u"ImageMenuRightPictureActiveChangePicture", true);
        d.Assign(u"ImageMenuRightPictureActivePicture", pressed);
      }
      // Only the strip and the drawer are written, so changes to other menu types leave these
      // golden files alone.
      if (type == 4 || type == 5) menu->CallExport(html, site);
    }
    out += QStringLiteral("==== ") + name + u'\n' + html.HeaderCode() + QStringLiteral("----\n") + html.BodyText();
  }
  out.replace(temp.path(), QStringLiteral("@OUT"));
  // These two checks name the features the test is about, so a failure says which one is gone
  // before the long text comparison does.
  EXPECT_TRUE(out.contains(QStringLiteral("drawerMenu/menuHandle.svg")));
  EXPECT_TRUE(out.contains(QStringLiteral("data-mousedownsrc=\"")));
  claExpectGolden(GoldenFolder() + QStringLiteral("menu_defaults.html"), out);
  claExpectGolden(GoldenFolder() + QStringLiteral("menu_defaults_style.css"), site.Style->ExportStyle());
  QStringList files;
  for (QDirIterator it(temp.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString f = it.next();
    // The list holds paths without picture sizes here. Pages are left out, as their text is
    // compared above.
    if (!f.endsWith(QStringLiteral(".html"))) files << QDir(temp.path()).relativeFilePath(f);
  }
  files.sort();
  claExpectGolden(GoldenFolder() + QStringLiteral("menu_defaults_files.txt"), files.join(u'\n') + u'\n');
}

}  // namespace

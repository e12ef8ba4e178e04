/*
 * Checks how claStartLayout fills a new project: the built-in layouts, the optional mobile start
 * page, the phone site added to a design, and the translation of built-in names. The expected
 * results stand in the LayoutCases table as offsets from the id counter, so the same rows serve
 * with different starting counters. NewProject sets that counter, a call to claStartLayout
 * follows, and the tests then read the project's lists, where index 0 is a reserved slot and real
 * entries begin at 1. The language tests also depend on Multilingual, whose loaded language is
 * shared by the whole process.
 */
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claItemMenu.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claStartLayout.h"

#include <QDir>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A new project as the New command leaves it: one first page, the id counter at `n` afterwards.
std::unique_ptr<claProject> NewProject(qint64 n) {
  // The first page draws its id from the fresh counter and so gets 1. The counter must be
  // overwritten after that, not before; the next id given out is then n + 1.
  auto project = std::make_unique<claProject>();
  project->Page.push_back(
      std::make_unique<claPage>(project.get(), std::make_unique<claDynamicVariables>(project.get()),
                                project->GetId(), 0, QString()));
  project->Dyn().Assign(u"IdCounter", n);
  return project;
}

// Short readers for the stored id, used to compare objects with the expected offsets.
qint64 Id(const claPage& p) { return p.Dyn().GetInt(u"Id"); }
qint64 Id(const claPageArea& a) { return a.Dyn().GetInt(u"Id"); }

// Expected values of one area template. With n = 40, offset 2 means id 42.
struct TemplateRow {
  qint64 offset;  // id - n
  const char* nameKey;
  qint64 width, height;
  qint64 left, right, top, bottom;
};

// One built-in layout with everything Build should make of it.
struct LayoutCase {
  const char* name;
  qint64 layout;
  std::vector<TemplateRow> templates;
  // For each page area: its id - n and the id - n of its template.
  std::vector<std::pair<qint64, qint64>> areas;
  qint64 areaHeight;
  qint64 pageMargin;
  // One id for the template page plus one for each template and each area: layout 0 takes 1 + 4 +
  // 4 = 9, layout 3 takes 1 + 1 + 3 = 5.
  qint64 idsUsed;
};

// Rows are in creation order. Template and area ids alternate after the template page: 2 is a
// template, 3 its area, 4 the next template. StackedMain differs: its three areas 3, 4 and 5 share
// template 2. Widths of columns side by side add up to the page's 1000, such as 300 + 700 or 300 +
// 400 + 300.
const std::vector<LayoutCase>& LayoutCases() {
  static const std::vector<LayoutCase> cases = {
      {"HeaderNavigationMainFooter", 0,
       {{2, "DesignsHeader", 1000, 200, 0, 0, 0, 5},
        {4, "DesignsNavigation", 300, 300, 0, 5, 0, 0},
        {6, "DesignsMain", 700, 300, 0, 0, 0, 0},
        {8, "DesignsFooter", 1000, 50, 0, 0, 5, 0}},
       {{3, 2}, {5, 4}, {7, 6}, {9, 8}}, 500, 15, 9},
      {"HeaderMainFooter", 1,
       {{2, "DesignsHeader", 1000, 200, 0, 0, 0, 5},
        {4, "DesignsMain", 1000, 300, 0, 0, 0, 0},
        {6, "DesignsFooter", 1000, 50, 0, 0, 5, 0}},
       {{3, 2}, {5, 4}, {7, 6}}, 500, 15, 7},
      {"ThreeColumnsFooter", 2,
       {{2, "DesignsNavigation", 300, 500, 0, 5, 0, 0},
        {4, "DesignsMain", 400, 500, 0, 0, 0, 0},
        {6, "DesignsSideColumn", 300, 500, 5, 0, 0, 0},
        {8, "DesignsFooter", 1000, 50, 0, 0, 5, 0}},
       {{3, 2}, {5, 4}, {7, 6}, {9, 8}}, 500, 15, 9},
      {"StackedMain", 3, {{2, "DesignsMain", 1000, 250, 0, 0, 0, 5}}, {{3, 2}, {4, 2}, {5, 2}}, 250, 0, 5},
      {"MainAlone", 4, {{2, "DesignsMain", 1000, 500, 0, 0, 0, 0}}, {{3, 2}}, 500, 15, 3},
  };
  return cases;
}

}  // namespace

TEST(claStartLayout, EachLayoutBuildsItsTemplatesAndAreasWithConsecutiveIds) {
  // Well above the first page's id 1, so an id that ignored the counter would show up.
  const qint64 n = 40;
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    auto project = NewProject(n);
    claStartLayout::Build(*project, c.layout, false);
    const claPage& first = *project->Page[1];

    // The reserved slot plus the one master page.
    ASSERT_EQ(project->TemplatePage.size(), 2u);
    const claPage& templatePage = *project->TemplatePage[1];
    EXPECT_EQ(Id(templatePage), n + 1);
    EXPECT_EQ(templatePage.Dyn().GetString(u"Name"), Multilingual::GetString(QStringLiteral("DesignsMasterPage")));
    EXPECT_EQ(templatePage.Dyn().GetInt(u"Width"), 1000);
    for (const char16_t* m : {u"MarginLeft", u"MarginRight", u"MarginTop", u"MarginBottom"})
      EXPECT_EQ(templatePage.Dyn().GetInt(m), c.pageMargin);
    EXPECT_EQ(first.Dyn().GetInt(u"TemplatePage"), n + 1);
    // The stored type is checked as well as the number: template references and template sizes are
    // integers, while the widths of page areas further down are doubles.
    EXPECT_TRUE(first.Dyn().Value(u"TemplatePage").IsInteger());

    ASSERT_EQ(project->TemplateArea.size(), c.templates.size() + 1);
    for (size_t i = 0; i < c.templates.size(); ++i) {
      const TemplateRow& row = c.templates[i];
      const claDynamicVariables& t = project->TemplateArea[i + 1]->Dyn();
      EXPECT_EQ(t.GetInt(u"Id"), n + row.offset);
      EXPECT_EQ(t.GetString(u"Name"), Multilingual::GetString(QString::fromLatin1(row.nameKey)));
      EXPECT_TRUE(t.Value(u"Width").IsInteger());
      EXPECT_TRUE(t.Value(u"Height").IsInteger());
      EXPECT_EQ(t.GetInt(u"Width"), row.width);
      EXPECT_EQ(t.GetInt(u"Height"), row.height);
      EXPECT_EQ(t.GetInt(u"MarginLeft"), row.left);
      EXPECT_EQ(t.GetInt(u"MarginRight"), row.right);
      EXPECT_EQ(t.GetInt(u"MarginTop"), row.top);
      EXPECT_EQ(t.GetInt(u"MarginBottom"), row.bottom);
      // Only the stacked layout, number 3, stretches its backgrounds.
      EXPECT_EQ(t.GetBool(u"StretchBackgroundToBorder"), c.layout == 3);
    }

    // Areas are linked to their templates by id, not by index, so the row gives both the area's
    // own id and the id it refers to.
    ASSERT_EQ(first.Area.size(), c.areas.size() + 1);
    for (size_t i = 0; i < c.areas.size(); ++i) {
      const claDynamicVariables& a = first.Area[i + 1]->Dyn();
      EXPECT_EQ(a.GetInt(u"Id"), n + c.areas[i].first);
      EXPECT_EQ(a.GetInt(u"TemplateArea"), n + c.areas[i].second);
      EXPECT_TRUE(a.Value(u"Width").IsDouble());
      EXPECT_DOUBLE_EQ(a.GetDouble(u"Width"), 500.0);
      EXPECT_EQ(a.GetInt(u"Height"), c.areaHeight);
      EXPECT_EQ(a.GetString(u"Name"), QString());
    }
    // The counter must end exactly on the last id used, for layout 0 at 40 + 9 = 49, so that the
    // next object neither repeats an id nor leaves a gap.
    EXPECT_EQ(project->Dyn().GetInt(u"IdCounter"), n + c.idsUsed);
    EXPECT_EQ(project->Page.size(), 2u);
  }
}

TEST(claStartLayout, AreasTakeHalfTheFirstPagesWidthAndEarlierTemplatesStayInFront) {
  auto project = NewProject(10);
  project->Page[1]->Dyn().Assign(u"Width", qint64(800));
  // A template that exists before Build. The new one is appended behind it, which gives three
  // entries: the reserved slot, "old" and the layout's own.
  project->TemplateArea.push_back(std::make_unique<claPageArea>(project.get(), nullptr, 3, QStringLiteral("old")));
  claStartLayout::Build(*project, 4, false);
  ASSERT_EQ(project->TemplateArea.size(), 3u);
  EXPECT_EQ(project->TemplateArea[1]->Dyn().GetString(u"Name"), QStringLiteral("old"));
  // Half of 800. The width is read from the first page at build time and not taken as a fixed 500.
  EXPECT_DOUBLE_EQ(project->Page[1]->Area[1]->Dyn().GetDouble(u"Width"), 400.0);
}

TEST(claStartLayout, MobileStartPageAfterEachLayoutUsesTheNextFiveIds) {
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    const qint64 start = 7;
    auto project = NewProject(start);
    claStartLayout::Build(*project, c.layout, true);
    // The counter stands at n when the mobile steps begin.
    const qint64 n = start + c.idsUsed;
    // Reserved slot, first page, folder and link page, in this order.
    ASSERT_EQ(project->Page.size(), 4u);
    const claPage& first = *project->Page[1];
    const claPage& folder = *project->Page[2];
    const claPage& link = *project->Page[3];
    ASSERT_EQ(project->TemplatePage.size(), 3u);
    const claPage& mobileTemplate = *project->TemplatePage[2];
    // The layout's templates, the reserved slot and the mobile area template, which comes last.
    ASSERT_EQ(project->TemplateArea.size(), c.templates.size() + 2);
    const claPageArea& mobileAreaTemplate = *project->TemplateArea.back();

    EXPECT_EQ(Id(folder), n + 1);
    EXPECT_EQ(Id(mobileTemplate), n + 2);
    EXPECT_EQ(Id(link), n + 3);
    EXPECT_EQ(Id(mobileAreaTemplate), n + 4);
    ASSERT_EQ(folder.Area.size(), 2u);
    const claPageArea& area = *folder.Area[1];
    EXPECT_EQ(Id(area), n + 5);

    EXPECT_EQ(folder.Dyn().GetString(u"Name"), QStringLiteral("mobile"));
    // The folder hangs below the first page and the link page below the folder. The folder stays
    // out of the menu while the link page shows there and leads back to the folder.
    EXPECT_EQ(folder.Dyn().GetInt(u"Parent"), Id(first));
    EXPECT_TRUE(folder.Dyn().GetBool(u"HasSubPages"));
    EXPECT_TRUE(folder.Dyn().GetBool(u"Directory"));
    EXPECT_FALSE(folder.Dyn().GetBool(u"HasMenuTitle"));
    EXPECT_EQ(folder.Dyn().GetInt(u"TemplatePage"), n + 2);
    EXPECT_EQ(folder.Dyn().GetInt(u"Width"), 1000);
    EXPECT_EQ(folder.Dyn().GetInt(u"MarginLeft"), 15);

    EXPECT_EQ(mobileTemplate.Dyn().GetString(u"Name"), Multilingual::GetString(QStringLiteral("DesignsMobilePage")));
    EXPECT_EQ(mobileTemplate.Dyn().GetInt(u"Width"), 500);
    for (const char16_t* m : {u"MarginLeft", u"MarginRight", u"MarginTop", u"MarginBottom"})
      EXPECT_EQ(mobileTemplate.Dyn().GetInt(m), 0);

    // Four fields parted by tabs, the third being the folder's id; from the example above it reads
    // 0, 0, 17, 0. The link page and the first page's phone redirect both carry this same text, so
    // both must follow the folder's id.
    const QString expectedLink = QStringLiteral("0\t0\t%1\t0").arg(n + 1);
    EXPECT_EQ(link.Dyn().GetString(u"Name"), QStringLiteral("mobile"));
    EXPECT_EQ(link.Dyn().GetInt(u"Parent"), n + 1);
    EXPECT_TRUE(link.Dyn().GetBool(u"IsExternalMenuLink"));
    EXPECT_TRUE(link.Dyn().GetBool(u"UseExternalMenuLink"));
    EXPECT_TRUE(link.Dyn().GetBool(u"HasMenuTitle"));
    // The link page only forwards, so it refers to no template page.
    EXPECT_EQ(link.Dyn().GetInt(u"TemplatePage"), 0);
    EXPECT_EQ(link.Dyn().GetString(u"ExternalMenuLink"), expectedLink);

    EXPECT_EQ(mobileAreaTemplate.Dyn().GetString(u"Name"),
              Multilingual::GetString(QStringLiteral("DesignsMobileArea")));
    EXPECT_TRUE(mobileAreaTemplate.Dyn().Value(u"Width").IsInteger());
    EXPECT_EQ(mobileAreaTemplate.Dyn().GetInt(u"Width"), 500);
    EXPECT_EQ(mobileAreaTemplate.Dyn().GetInt(u"Height"), 500);
    EXPECT_TRUE(area.Dyn().Value(u"Width").IsDouble());
    EXPECT_DOUBLE_EQ(area.Dyn().GetDouble(u"Width"), 500.0);
    EXPECT_EQ(area.Dyn().GetInt(u"Height"), 500);
    EXPECT_EQ(area.Dyn().GetInt(u"TemplateArea"), n + 4);

    EXPECT_TRUE(first.Dyn().GetBool(u"HasRedirect1"));
    EXPECT_EQ(first.Dyn().GetString(u"RedirectType1"), QStringLiteral("devicePhone"));
    EXPECT_EQ(first.Dyn().GetString(u"RedirectLink1"), expectedLink);
    // Only the first redirect slot is taken; the second stays off.
    EXPECT_FALSE(first.Dyn().GetBool(u"HasRedirect2"));
    EXPECT_EQ(project->Dyn().GetInt(u"IdCounter"), n + 5);
  }
}

TEST(claStartLayout, ChoiceOutsideTheLayoutsBuildsNothingButStillHonoursTheMobileBox) {
  // Valid layouts run from 0 to 4, so these are the values just outside either end and one far
  // away.
  for (qint64 layout : {qint64(-1), qint64(5), qint64(99)}) {
    auto plain = NewProject(3);
    claStartLayout::Build(*plain, layout, false);
    EXPECT_EQ(plain->TemplatePage.size(), 1u);
    EXPECT_EQ(plain->TemplateArea.size(), 1u);
    EXPECT_EQ(plain->Page[1]->Area.size(), 1u);
    EXPECT_EQ(plain->Dyn().GetInt(u"IdCounter"), 3);

    auto mobile = NewProject(3);
    claStartLayout::Build(*mobile, layout, true);
    ASSERT_EQ(mobile->Page.size(), 4u);
    // No layout used an id, so the folder gets the very next one after 3.
    EXPECT_EQ(mobile->Page[2]->Dyn().GetInt(u"Id"), 4);
  }
}

// A failure half-way must not leave a half-built project behind.
TEST(claStartLayout, AFailureLeavesTheProjectAsItWas) {
  // Three ids are left before qint64 runs out, but layout 0 with the mobile page needs 9 + 5 = 14,
  // so Build cannot finish and has to throw.
  auto project = NewProject(std::numeric_limits<qint64>::max() - 3);
  const qint64 counter = project->Dyn().GetInt(u"IdCounter");
  EXPECT_ANY_THROW(claStartLayout::Build(*project, 0, true));
  EXPECT_EQ(project->TemplatePage.size(), 1u);
  EXPECT_EQ(project->TemplateArea.size(), 1u);
  EXPECT_EQ(project->Page.size(), 2u);
  EXPECT_EQ(project->Page[1]->Area.size(), 1u);
  // The first page must not keep a reference to a template that was taken back, nor a redirect to
  // a folder that does not exist. The counter is restored too.
  EXPECT_EQ(project->Page[1]->Dyn().GetInt(u"TemplatePage"), 0);
  EXPECT_FALSE(project->Page[1]->Dyn().GetBool(u"HasRedirect1"));
  EXPECT_EQ(project->Dyn().GetInt(u"IdCounter"), counter);

  // A bare project has only the reserved slot in its page list, so there is no first page to lay
  // out.
  auto noPage = std::make_unique<claProject>();
  EXPECT_ANY_THROW(claStartLayout::Build(*noPage, 0, false));
  EXPECT_EQ(noPage->TemplatePage.size(), 1u);
}

// A design's phone site: the mobile start page the built-in layouts make, and on it a header of its
// own with the design's heading and a copy of its menu over the same pages, above the mobile area
// (the main landmark); a project without a first page is refused and left as it was.
TEST(claStartLayout, AMobileSiteForADesignHasItsOwnHeaderWithTheDesignsHeadingAndMenu) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  auto project = NewProject(3);
  claStartLayout::Build(*project, 1, false);
  claPageArea& header = *project->TemplateArea[1];
  ASSERT_EQ(header.Dyn().GetString(u"LandmarkRole"), QStringLiteral("banner"));
  // Puts an item into the header template the way a design would hold it: id and position first,
  // then CallSetBase, then the hand-over to the space. The returned reference stays good after
  // more items are added, because the vector moves only the pointers.
  const auto add = [&](const char* type, qint64 top) -> claPageItem& {
    auto item = claItemFactory::Create(QString::fromLatin1(type), project.get(),
                                       std::make_unique<claDynamicVariables>(project.get()));
    item->Dyn().Assign(u"Id", project->GetId());
    item->Dyn().Assign(u"Top", top);
    item->CallSetBase(project.get());
    header.Space[0]->Item.push_back(std::move(item));
    return *header.Space[0]->Item.back();
  };
  add("Text", 20).Dyn().Assign(u"Text", QByteArray("Stack\r|t~1~20~0|\\"));
  // Set to false on the design's menu so that the check on the phone menu can tell that the
  // setting was carried over.
  add("Menu", 100).Dyn().Assign(u"ShowBaseFolderEntry", false);
  project->Page[1]->Dyn().Assign(u"HasSubPages", true);
  // Six children of the first page give the menu a known number of entries. They are appended
  // directly, which is why HasSubPages is set by hand above.
  for (int p = 0; p < 6; ++p)
    project->Page.push_back(std::make_unique<claPage>(project.get(),
                                                      std::make_unique<claDynamicVariables>(project.get()),
                                                      project->GetId(), Id(*project->Page[1]),
                                                      QStringLiteral("p%1").arg(p)));
  // Counted after Build, so the difference below is what AddMobileToDesign added: the mobile area
  // template and the phone header's template.
  const size_t templates = project->TemplateArea.size();

  claStartLayout::AddMobileToDesign(*project);
  ASSERT_EQ(project->TemplateArea.size(), templates + 2);
  // The folder is second from the end because its link page is added after it.
  const claPage& folder = *project->Page[project->Page.size() - 2];
  EXPECT_EQ(folder.Dyn().GetString(u"Name"), QStringLiteral("mobile"));
  EXPECT_TRUE(project->Page[1]->Dyn().GetBool(u"HasRedirect1")) << "phones are not sent to the phone page";
  // Index 0 is reserved, the header is 1 and the mobile area 2; this order puts the header on top.
  ASSERT_EQ(folder.Area.size(), 3u) << "the phone page has a header and the mobile area";
  const claPageArea* phoneHeader = project->GetTemplateArea(folder.Area[1]->Dyn().GetInt(u"TemplateArea"));
  const claPageArea* phoneMain = project->GetTemplateArea(folder.Area[2]->Dyn().GetInt(u"TemplateArea"));
  ASSERT_TRUE(phoneHeader && phoneMain);
  EXPECT_EQ(phoneHeader->Dyn().GetString(u"LandmarkRole"), QStringLiteral("banner"));
  EXPECT_EQ(phoneMain->Dyn().GetString(u"LandmarkRole"), QStringLiteral("main"));
  // Item lists keep index 0 reserved as well, so the heading is item 1 and the menu item 2.
  ASSERT_EQ(phoneHeader->Space[0]->Item.size(), 3u);
  const claPageItem& heading = *phoneHeader->Space[0]->Item[1];
  EXPECT_EQ(heading.Dyn().GetString(u"Text"), QStringLiteral("Stack\r|t~1~20~0|\\"));
  const auto* menu = dynamic_cast<const claItemMenu*>(phoneHeader->Space[0]->Item[2].get());
  ASSERT_NE(menu, nullptr);
  // 1 is the id NewProject gave the first page, so the phone menu lists the pages below the start
  // page and not those below the mobile folder.
  EXPECT_EQ(menu->Dyn().GetInt(u"BaseFolder"), 1);
  EXPECT_FALSE(menu->Dyn().GetBool(u"ShowBaseFolderEntry")) << "the phone menu reaches other pages than the design's";
  // One entry a row for each of the six pages below the start page, inside the phone's width.
  EXPECT_EQ(menu->Dyn().GetInt(u"Height"), 6 * 40);
  EXPECT_LE(menu->Dyn().GetInt(u"Left") + menu->Dyn().GetInt(u"Width"), 500);
  // The header has to reach at least to the lower edge of the menu, or the menu would run into the
  // area below. The cast is needed because GetAreaHeight is not a const method.
  EXPECT_GE(const_cast<claPageArea*>(phoneHeader)->GetAreaHeight(),
            menu->Dyn().GetInt(u"Top") + menu->Dyn().GetInt(u"Height"));

  auto noPage = std::make_unique<claProject>();
  EXPECT_ANY_THROW(claStartLayout::AddMobileToDesign(*noPage));
  EXPECT_EQ(noPage->TemplateArea.size(), 1u);
}

// A design made under English opened by a German user: the names and texts the program gave it
// come out German; what the design's author named stays. Without this the German site showed
// "New Page", "Welcome" and "Master Page" in its menu, pages and template list.
TEST(claStartLayout, ADesignMadeInEnglishSpeaksTheUsersLanguage) {
  const QDir multilingual(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual"));
  // English has to be active before Build and AddMobileToDesign, because both store the names as
  // plain text in the language of that moment.
  Multilingual::Initialize(multilingual, QStringLiteral("01 en"));
  std::unique_ptr<claProject> project = NewProject(1);
  claStartLayout::Build(*project, 0, false);
  claStartLayout::AddMobileToDesign(*project);
  claPageArea& header = *project->TemplateArea[1];
  auto welcome = claItemFactory::Create(QStringLiteral("Text"), project.get(), std::make_unique<claDynamicVariables>(project.get()));
  // This text is exactly the built-in greeting, followed by its formatting.
  welcome->Dyn().Assign(u"Text", QByteArray("Welcome\r|d~1|f~Arial|s~26|\\"));
  claPageArea& main = *project->Page[1]->Area[1];
  main.Space[0]->Item.push_back(std::move(welcome));
  auto own = claItemFactory::Create(QStringLiteral("Text"), project.get(), std::make_unique<claDynamicVariables>(project.get()));
  // Begins with the same word but is the author's own sentence. It must stay as it is, so a match
  // on the beginning would be too loose.
  own->Dyn().Assign(u"Text", QByteArray("Welcome aboard\r|d~1|\\"));
  main.Space[0]->Item.push_back(std::move(own));
  // Index 2 is the navigation template of layout 0; the new name makes it the author's own and it
  // must survive the translation.
  project->TemplateArea[2]->Dyn().Assign(u"Name", QStringLiteral("Contact"));
  // Confirms that the project really starts out in English; otherwise the German results below
  // would prove nothing.
  ASSERT_EQ(header.Dyn().GetString(u"Name"), "Header");
  ASSERT_EQ(project->Page[1]->Dyn().GetString(u"Title"), "New Page");

  // Switching the language does not touch names already stored in the project; SpeakUserLanguage
  // compares and replaces them afterwards.
  Multilingual::Initialize(multilingual, QStringLiteral("02 de"));
  claStartLayout::SpeakUserLanguage(*project);
  QStringList templates;
  // Template pages go in first and area templates second, each from index 1. The expected list
  // therefore ends with the mobile area and then the phone header, in the order they were created.
  for (size_t i = 1; i < project->TemplatePage.size(); ++i) templates << project->TemplatePage[i]->Dyn().GetString(u"Name");
  for (size_t i = 1; i < project->TemplateArea.size(); ++i) templates << project->TemplateArea[i]->Dyn().GetString(u"Name");
  EXPECT_EQ(templates, QStringList({"Musterseite", "Mobile Seite", "Kopf", "Contact", "Hauptbereich", "Fuß",
                                    "Mobiler Bereich", "Mobiler Kopfbereich"}));
  // Covers the first page, the mobile folder and the link page.
  for (size_t i = 1; i < project->Page.size(); ++i) {
    const claDynamicVariables& d = project->Page[i]->Dyn();
    SCOPED_TRACE(d.GetString(u"Name").toStdString());
    EXPECT_NE(d.GetString(u"Title"), "New Page");
    EXPECT_NE(d.GetString(u"MenuTitle"), "New Page");
  }
  EXPECT_EQ(project->Page[1]->Dyn().GetString(u"Title"), "Neue Seite");
  // The greeting is the item before the last. Comparing the whole string shows that only the words
  // change and the formatting behind them is kept.
  EXPECT_EQ(main.Space[0]->Item[main.Space[0]->Item.size() - 2]->Dyn().GetString(u"Text"),
            QString::fromUtf8("Willkommen\r|d~1|f~Arial|s~26|\\"));
  EXPECT_EQ(main.Space[0]->Item.back()->Dyn().GetString(u"Text"), QString::fromUtf8("Welcome aboard\r|d~1|\\"));
  // Sets the process-wide language back to English so that tests running later do not meet German
  // names.
  Multilingual::Initialize(multilingual, QStringLiteral("01 en"));
}

// The shared sites of the export's tests and benchmarks hold what they promise, and their editor
// geometry is the editor's layout: rows broken by the template page's width, centred, areas placed
// by their template's margins and borders, items at their area's content origin.
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claLink.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claRedirect.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {
using Fixtures = claSiteFixtures;

// A std::tuple has its own == and googletest can print it, so one EXPECT_EQ compares all four
// numbers of a box and a failure shows them together. The order is x, y, width, height, as in the
// boxes written out below.
std::tuple<qint64, qint64, qint64, qint64> Tuple(const Fixtures::Box& b) { return {b.x, b.y, b.width, b.height}; }
}  // namespace

// Compares the computed layout with boxes worked out by hand: first the page's content box, then
// each area's row, outer box and content box.
TEST(SiteFixtures, FixtureAIsLaidOutInFourCentredRowsOnItsTemplatePage) {
  claProject project;
  const Fixtures::FixtureA a = Fixtures::BuildFixtureA(project);
  EXPECT_EQ(a.page->Dyn().GetInt(u"Id"), 1);
  const Fixtures::Geometry g = Fixtures::Layout(*a.page);

  // The template page's width and margins, not the page's own 1000.
  EXPECT_EQ(g.windowWidth, 20 + 980 + 20);
  // The content box starts where the first row does, and its height is the sum of the four row
  // heights, 800. A change to one area's height in the fixture therefore moves this number and the
  // y of each row below it.
  EXPECT_EQ(Tuple(g.pageContent), std::tuple(20, 40, 980, 120 + 180 + 200 + 300));

  // One expected area. `outer` is the whole place it takes in its row; `content` is what its
  // template's margins and borders leave, so the two are equal for an area without a template.
  struct Row {
    const claPageArea* area;
    int row;
    Fixtures::Box outer, content;
  };
  // In the order of the layout's areas, as the loop compares by index. Each row starts where the
  // one before ends: y is 40, then 40 + 120 = 160, 160 + 180 = 340 and 340 + 200 = 540. The
  // templated area needs only 164 of its row's 180 but is given the full height; its margins and
  // borders then take 2 * (10 + 2) = 24 from the width and 2 * (5 + 2) = 14 from the height. The
  // last row's 600 + 380 fills the 980 exactly, so centring moves nothing.
  const Row rows[] = {
      {a.ordinary, 0, {20, 40, 980, 120}, {20, 40, 980, 120}},
      // Row height 180 (the stretched area); the templated one is 150 + margins 10 + borders 4.
      {a.templated, 1, {20, 160, 490, 180}, {20 + 10 + 2, 160 + 5 + 2, 490 - 24, 180 - 14}},
      {a.stretched, 1, {510, 160, 490, 180}, {510, 160, 490, 180}},
      // 700 + 600 > 980: the multi-space area is alone in its row, centred: (980 - 700) / 2.
      {a.multiSpace, 2, {20 + 140, 340, 700, 200}, {160, 340, 700, 200}},
      {a.blog, 3, {20, 540, 600, 300}, {20, 540, 600, 300}},
      {a.besideBlog, 3, {620, 540, 380, 300}, {620, 540, 380, 300}},
  };
  // Must stop the test on a mismatch, since the loop below indexes `g.areas` by the number of
  // rows.
  ASSERT_EQ(g.areas.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Fixtures::AreaBox& box = g.areas[i];
    EXPECT_EQ(box.area, rows[i].area) << i;
    EXPECT_EQ(box.row, rows[i].row) << i;
    EXPECT_EQ(Tuple(box.outer), Tuple(rows[i].outer)) << i;
    EXPECT_EQ(Tuple(box.content), Tuple(rows[i].content)) << i;
  }
}

// An item's place on the page is its area's content origin plus its own offset. The areas' origins
// come from the layout test above, so a wrong origin there shows up here as well.
TEST(SiteFixtures, FixtureAItemsSitAtTheirAreasContentOriginInEverySpace) {
  claProject project;
  const Fixtures::FixtureA a = Fixtures::BuildFixtureA(project);
  const Fixtures::Geometry g = Fixtures::Layout(*a.page);

  // The pointer belongs to the space's list and stays valid only while the project keeps the item.
  // `k` is a raw index into that list.
  auto item = [](const claPageArea* area, size_t space, size_t k) { return area->Space[space]->Item[k].get(); };
  struct Expected {
    const claPageItem* item;
    Fixtures::Box box;
    qint64 space;
    bool shown, fromTemplate;
  };
  // Subtracting the area's origin gives the item's offset: in the templated area (182, 187) - (32,
  // 167) is (150, 20), and in the second space (260, 370) - (160, 340) is (100, 30). Items of
  // spaces 1 and 2 still get a box from the same origin and are merely marked as not shown.
  const Expected expected[] = {
      {item(a.ordinary, 0, 1), {40, 60, 200, 80}, 0, true, false},
      {item(a.ordinary, 0, 3), {470, 70, 300, 60}, 0, true, false},  // the frame holds border and padding
      // The template's item lies beneath the area's own, at the same origin (32, 167).
      {item(a.areaTemplate, 0, 1), {42, 177, 100, 50}, 0, true, true},
      {item(a.templated, 0, 1), {182, 187, 200, 100}, 0, true, false},
      {item(a.stretched, 0, 1), {550, 200, 120, 120}, 0, true, false},
      {item(a.multiSpace, 0, 2), {160 + 380, 380, 250, 110}, 0, true, false},
      {item(a.multiSpace, 1, 1), {260, 370, 500, 140}, 1, false, false},
      {item(a.multiSpace, 2, 1), {360, 390, 300, 100}, 2, false, false},
  };
  // Items are looked up by id, not by position, so the order in which the layout lists them does
  // not matter here.
  for (const Expected& e : expected) {
    const Fixtures::ItemBox* box = g.Item(e.item->Dyn().GetInt(u"Id"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Tuple(box->box), Tuple(e.box)) << box->id;
    EXPECT_EQ(box->space, e.space) << box->id;
    EXPECT_EQ(box->shown, e.shown) << box->id;
    EXPECT_EQ(box->fromTemplate, e.fromTemplate) << box->id;
  }
  // Four items of the ordinary area, the template's and the area's own, one stretched, five in
  // the slide show; the blog and the area beside it show none.
  EXPECT_EQ(g.items.size(), 4u + 2u + 1u + 5u);
  // A set drops repeats, so equal sizes mean that no id was laid out twice. That holds because one
  // area alone uses the template; an area template used twice gives the same id twice, as the test
  // of the differences shows.
  std::set<qint64> ids;
  for (const Fixtures::ItemBox& b : g.items) ids.insert(b.id);
  EXPECT_EQ(ids.size(), g.items.size());
}

TEST(SiteFixtures, FixtureAHoldsEveryKindOfArea) {
  claProject project;
  const Fixtures::FixtureA a = Fixtures::BuildFixtureA(project);
  EXPECT_EQ(a.templated->GetTemplateArea(), a.areaTemplate);
  EXPECT_TRUE(a.stretched->Dyn().GetBool(u"StretchBackgroundToBorder"));
  EXPECT_TRUE(a.multiSpace->IsMultiSpace());
  EXPECT_EQ(a.multiSpace->Space.size(), 3u);
  EXPECT_TRUE(a.multiSpace->Dyn().GetBool(u"MultiSpaceShowPages"));
  EXPECT_TRUE(a.multiSpace->Dyn().GetBool(u"MultiSpaceHasLeftPicture"));
  EXPECT_FALSE(a.multiSpace->Dyn().GetBool(u"MultiSpaceHasRightPicture"));
  // The slide show refers to its button picture by id, so the id has to match and the project's
  // media must also hold a picture under it.
  EXPECT_EQ(a.multiSpace->Dyn().GetInt(u"MultiSpaceLeftPictureId"), a.buttonPicture);
  EXPECT_FALSE(project.Media().GetMedia(a.buttonPicture).isEmpty());
  EXPECT_TRUE(a.blog->IsBlog());
  EXPECT_FALSE(a.besideBlog->IsGuestbook());  // one blog or guestbook a page
  EXPECT_TRUE(a.templatePage->Dyn().GetBool(u"FixFirstRow"));
  EXPECT_EQ(a.page->GetSuffix(), QStringLiteral("php"));  // blog and guestbook need the server
}

TEST(SiteFixtures, FixtureBProtectsAFolderWithAUserListAndRedirectsIt) {
  claProject project;
  const Fixtures::FixtureB b = Fixtures::BuildFixtureB(project);
  EXPECT_EQ(b.plain->Dyn().GetInt(u"Id"), 1);
  const claDynamicVariables& m = b.members->Dyn();

  EXPECT_TRUE(b.members->Redirect().HasRedirect());
  // What one numbered set of redirect variables must hold; `n` is the number at the end of their
  // names. A null `target` means that the link is not looked at.
  struct Rule {
    int n;
    bool on;
    QString condition;
    const claPage* target;
  };
  // The third rule is switched off yet keeps its condition, so a set condition alone does not mean
  // that a rule applies.
  const Rule rules[] = {{1, true, QStringLiteral("devicePhone"), b.phone},
                        {2, true, QStringLiteral("languageFr"), b.french},
                        {3, false, QStringLiteral("deviceDesktop"), nullptr}};
  for (const Rule& r : rules) {
    EXPECT_EQ(m.GetBool(QStringLiteral("HasRedirect%1").arg(r.n)), r.on) << r.n;
    EXPECT_EQ(m.GetString(QStringLiteral("RedirectType%1").arg(r.n)), r.condition) << r.n;
    const QString link = m.GetString(QStringLiteral("RedirectLink%1").arg(r.n));
    if (!r.target) continue;
    EXPECT_EQ(claLink::Field(link, 1), QStringLiteral("0")) << r.n;  // a page of the site
    // Field 3 of the link holds the target page's id as text; it is turned into a number and
    // looked up in the project.
    EXPECT_EQ(project.GetPage(claLink::IntegerValue(claLink::Field(link, 3))), r.target) << r.n;
  }

  EXPECT_TRUE(m.GetBool(u"HasPasswordProtection"));
  EXPECT_EQ(m.GetInt(u"PasswordProtectionType"), 1);
  // The user list is a single string: a carriage return between users, a tab between the two
  // fields of each. Two users therefore mean exactly one carriage return, with none at the end.
  const QStringList users = m.GetString(u"PasswordProtectionPasswordList").split(u'\r');
  ASSERT_EQ(users.size(), 2);
  for (const QString& user : users) EXPECT_EQ(user.split(u'\t').size(), 2) << user.toStdString();

  for (const claPage* page : {b.members, b.phone, b.french}) EXPECT_EQ(page->Dyn().GetInt(u"Parent"), 1);
  EXPECT_EQ(b.inside->Dyn().GetInt(u"Parent"), m.GetInt(u"Id"));
  // Protection is inherited through the parent: the page below `members` finds it, while the phone
  // page, beside it under the start page, finds none. Both redirect targets are such siblings.
  EXPECT_EQ(project.GetPasswordProtecionParent(b.inside), b.members);
  EXPECT_EQ(project.GetPasswordProtecionParent(b.phone), nullptr);
  EXPECT_EQ(b.inside->GetSuffix(), QStringLiteral("php"));
  EXPECT_EQ(b.plain->GetSuffix(), QStringLiteral("html"));
  for (const claPage* page : {b.plain, b.members, b.inside, b.phone, b.french}) EXPECT_EQ(page->Area.size(), 2u);

  // One file each: the protected folder once took the start page's place at the top of the site.
  QTemporaryDir temp;
  claCreateWebsite website(&project, temp.path(), BuildKind::Export);
  // Having the start page as parent adds no folder, so the phone and French pages lie at the top.
  // The protected page has a page below it and becomes the index of its own folder, which also
  // holds that page.
  const std::pair<const claPage*, const char*> files[] = {{b.plain, "index.html"},
                                                          {b.members, "members/index.php"},
                                                          {b.inside, "members/inside.php"},
                                                          {b.phone, "phone.html"},
                                                          {b.french, "francais.html"}};
  for (const auto& [page, file] : files)
    EXPECT_EQ(website.GetFileOfPage(page), temp.path() + u'/' + QLatin1String(file)) << file;
}

TEST(SiteFixtures, TheGeneratedSiteHasItsPagesFoldersAndPairedMobileBranch) {
  struct Case {
    int pages;
    int mobile;  // the "mobile" page and its sub-pages
  };
  // The mobile count includes the branch's own page: 3 pages give that page alone, 12 give it and
  // 2 sub-pages, 101 give it and 20. Below 3 there is no branch.
  const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {12, 3}, {101, 21}};
  for (const Case& c : cases) {
    claProject project;
    const Fixtures::GeneratedSite site = Fixtures::BuildGeneratedSite(project, c.pages, 2, 3);
    // The first entry of `Page` is not one of the generated pages, so the count is one less and
    // the loops start at 1. The same goes for areas and items: 2 and 3 were asked for, and the
    // sizes checked below are 3 and 4.
    ASSERT_EQ(int(project.Page.size()) - 1, c.pages) << c.pages;
    ASSERT_EQ(int(site.mobile.size()), c.mobile) << c.pages;
    if (c.pages == 0) continue;
    EXPECT_EQ(project.Page[1]->Dyn().GetInt(u"Id"), 1) << c.pages;

    // A name has to be unique only among pages with the same parent, so a mobile page may share
    // its desktop twin's name. Names are compared in lower case, because on some file systems two
    // that differ only in case would be the same file.
    std::set<std::pair<qint64, QString>> names;
    std::set<qint64> ids;
    for (size_t i = 1; i < project.Page.size(); ++i) {
      claPage& page = *project.Page[i];
      const claDynamicVariables& d = page.Dyn();
      EXPECT_TRUE(names.insert({d.GetInt(u"Parent"), d.GetString(u"Name").toLower()}).second) << c.pages;
      EXPECT_TRUE(ids.insert(d.GetInt(u"Id")).second) << c.pages;
      const qint64 parent = d.GetInt(u"Parent");
      if (parent != 0) {
        EXPECT_TRUE(project.GetPage(parent)->Dyn().GetBool(u"HasSubPages")) << c.pages;
      }
      ASSERT_NE(project.GetTemplatePage(d.GetInt(u"TemplatePage")), nullptr) << c.pages;
      ASSERT_EQ(page.Area.size(), 3u) << c.pages;
      for (size_t k = 1; k < page.Area.size(); ++k) EXPECT_EQ(page.Area[k]->Item().size(), 4u) << c.pages;
    }
    // Every page has a file of its own: a folder at the top of the tree once took the start page's.
    QTemporaryDir temp;
    claCreateWebsite website(&project, temp.path(), BuildKind::Export);
    std::set<QString> files;
    for (size_t i = 1; i < project.Page.size(); ++i) files.insert(website.GetFileOfPage(project.Page[i].get()));
    EXPECT_EQ(files.size(), project.Page.size() - 1) << c.pages;
    // Without a branch `site.mobile` is empty, and the lines below read its first entry.
    if (c.mobile == 0) continue;
    EXPECT_EQ(site.mobile[0]->Dyn().GetString(u"Name"), QStringLiteral("mobile"));
    EXPECT_EQ(project.GetTemplatePage(site.mobile[0]->Dyn().GetInt(u"TemplatePage")), site.mobileTemplate);
    for (size_t k = 1; k < site.mobile.size(); ++k) {
      const claDynamicVariables& mobile = site.mobile[k]->Dyn();
      EXPECT_EQ(mobile.GetInt(u"Parent"), site.mobile[0]->Dyn().GetInt(u"Id"));
      // Counts the desktop pages that share both name and title, each match adding 1. Exactly one
      // is wanted: 0 would leave the mobile page without a partner, and 2 would make the pairing
      // ambiguous.
      int twins = 0;
      for (const claPage* desktop : site.desktop)
        twins += desktop->Dyn().GetString(u"Name") == mobile.GetString(u"Name") &&
                 desktop->Dyn().GetString(u"Title") == mobile.GetString(u"Title");
      EXPECT_EQ(twins, 1) << mobile.GetString(u"Name").toStdString();
    }
  }
}

TEST(SiteFixtures, EveryGeneratedAreaFitsItsItemsAndItsTemplatePage) {
  claProject project;
  const Fixtures::GeneratedSite site = Fixtures::BuildGeneratedSite(project, 7);
  for (const std::vector<claPage*>* pages : {&site.desktop, &site.mobile})
    for (claPage* page : *pages) {
      const Fixtures::Geometry g = Fixtures::Layout(*page);
      // Without the two counts given in the test above, each page gets 5 areas and 50 items.
      ASSERT_EQ(g.areas.size(), 5u);
      ASSERT_EQ(g.items.size(), 50u);
      for (size_t i = 0; i < g.areas.size(); ++i) EXPECT_EQ(g.areas[i].row, int(i));  // one area a row
      for (const Fixtures::ItemBox& item : g.items) {
        // `areaIndex` counts from 1, while `g.areas` starts at 0.
        const Fixtures::Box& area = g.areas[size_t(item.areaIndex - 1)].content;
        EXPECT_GE(item.box.x, area.x);
        EXPECT_LE(item.box.x + item.box.width, area.x + area.width);
        EXPECT_LE(item.box.y + item.box.height, area.y + area.height);
      }
    }
}

// Takes the layout as the truth, builds the measurements a matching page would give, spoils them
// in one way per case and checks which lines `Differences` returns.
TEST(SiteFixtures, DifferencesNameEveryItemThePageMissesHidesOrMoves) {
  claProject project;
  claPage* page = Fixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Index"));
  project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QStringLiteral("T")));
  claPageArea* areaTemplate = project.TemplateArea.back().get();
  areaTemplate->Dyn().Assign(u"Width", qint64(500));
  const qint64 shared = Fixtures::AddItem(project, *areaTemplate, 0, 10, 10, 50, 50, claColor(1, 2, 3))->Dyn().GetInt(u"Id");
  // Both areas use the one template, so its single item is laid out twice under the same id. With
  // the two items of the slide show that makes the 4 boxes expected below.
  for (int i = 0; i < 2; ++i) Fixtures::AddArea(project, *page, 500, 100)->Dyn().Assign(u"TemplateArea", areaTemplate->Id());
  claPageArea* slides = Fixtures::AddArea(project, *page, 1000, 100);
  slides->Dyn().Assign(u"MultiSpace", true);
  const qint64 first = Fixtures::AddItem(project, *slides, 0, 0, 0, 100, 40, claColor(4, 5, 6))->Dyn().GetInt(u"Id");
  const qint64 second = Fixtures::AddItem(project, *slides, 1, 0, 0, 100, 40, claColor(7, 8, 9))->Dyn().GetInt(u"Id");
  const Fixtures::Geometry g = Fixtures::Layout(*page);
  ASSERT_EQ(g.items.size(), 4u);

  // The page as the editor has it: the template's item once per area, the second space hidden.
  auto box = [](const Fixtures::Box& b, bool visible = true) {
    return QJsonObject{{"x", double(b.x)}, {"y", double(b.y)}, {"width", double(b.width)},
                       {"height", double(b.height)}, {"visible", visible}};
  };
  // Builds the measurements of a page that matches the layout. Boxes with the same id are gathered
  // in one list under their class, in layout order, so the template item's first box is area 1's
  // and its second area 2's. Inside, `page` is the JSON object and hides the page of the project.
  auto exact = [&] {
    QJsonObject page;
    for (const Fixtures::ItemBox& item : g.items) {
      const QString key = QStringLiteral(".pageItem%1").arg(item.id);
      QJsonArray list = page.value(key).toArray();
      list.append(box(item.box, item.shown));
      page.insert(key, list);
    }
    return page;
  };
  struct Case {
    const char* name;
    std::function<void(QJsonObject&)> change;
    QStringList expected;  // the start of each line
  };
  const QString sharedKey = QStringLiteral(".pageItem%1").arg(shared);
  const QString firstKey = QStringLiteral(".pageItem%1").arg(first);
  // Shifts of 0.5 and of exactly 1.0 pass, 2 does not. Dropping the last box of the shared item is
  // reported for area 2, as boxes are matched in order. With nothing measured there are three
  // lines and not four, because the second space's item is not shown and is left out by default.
  const Case cases[] = {
      {"asTheEditor", [](QJsonObject&) {}, {}},
      {"withinAPixel",
       [&](QJsonObject& p) {
         // Qt hands out JSON arrays and objects as copies, so the changed box has to be put back
         // into the list and the list back into the page, or the change would be lost.
         QJsonArray list = p.value(firstKey).toArray();
         QJsonObject b = list[0].toObject();
         b.insert("x", b.value("x").toDouble() + 0.5);
         b.insert("width", b.value("width").toDouble() - 1.0);
         list[0] = b;
         p.insert(firstKey, list);
       },
       {}},
      {"movedTwoPixels",
       [&](QJsonObject& p) {
         QJsonArray list = p.value(firstKey).toArray();
         QJsonObject b = list[0].toObject();
         b.insert("y", b.value("y").toDouble() + 2);
         list[0] = b;
         p.insert(firstKey, list);
       },
       {QStringLiteral("item %1 (area 3, space 0): the page shows it at").arg(first)}},
      {"templateItemOnlyOnce",
       [&](QJsonObject& p) {
         QJsonArray list = p.value(sharedKey).toArray();
         list.removeLast();
         p.insert(sharedKey, list);
       },
       {QStringLiteral("item %1 (area 2, space 0): not in the page").arg(shared)}},
      {"shownItemHidden",
       [&](QJsonObject& p) {
         QJsonArray list = p.value(firstKey).toArray();
         QJsonObject b = list[0].toObject();
         b.insert("visible", false);
         list[0] = b;
         p.insert(firstKey, list);
       },
       {QStringLiteral("item %1 (area 3, space 0): hidden in the page").arg(first)}},
      {"nothingMeasured", [](QJsonObject& p) { p = QJsonObject(); },
       {QStringLiteral("item %1 (area 1").arg(shared), QStringLiteral("item %1 (area 2").arg(shared),
        QStringLiteral("item %1 (area 3").arg(first)}},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh matching page, so no change carries over to the next.
    QJsonObject measured = exact();
    c.change(measured);
    const QStringList differences = Fixtures::Differences(g, measured);
    ASSERT_EQ(differences.size(), c.expected.size()) << c.name << ":\n" << differences.join(u'\n').toStdString();
    for (qsizetype i = 0; i < differences.size(); ++i)
      EXPECT_TRUE(differences[i].startsWith(c.expected[i])) << c.name << ": " << differences[i].toStdString();
  }
  // The items of another space are compared when asked for, as after a change of space.
  const QStringList hidden = Fixtures::Differences(g, exact(), 1.0, [](const Fixtures::ItemBox& item) { return !item.shown; });
  // The filter picks only the second space's item. Its box matches but is measured as not visible,
  // and an item that is compared has to be visible, so it is reported as hidden.
  ASSERT_EQ(hidden.size(), 1);
  EXPECT_TRUE(hidden[0].startsWith(QStringLiteral("item %1 (area 3, space 1): hidden").arg(second)));
  // The script asks for every item's class once.
  const QString script = Fixtures::ItemsScript(g);
  // Four boxes but three different ids: the shared item's class is asked for once and brings both
  // its boxes, and the item of the hidden space is asked for too.
  EXPECT_EQ(script.count(QStringLiteral("= boxes('.pageItem")), 3);
}

// The navigation menu's model: its settings and styles, the level width, menu pictures, the rules
// that mark entries active, its panel rows and its drawing on the canvas.
#include "export/BuildFixture.h"

#include "Multilingual.h"
#include "RecordingCanvasView.h"
#include "claBackground.h"
#include "claEffects.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claItemFactory.h"
#include "claItemMenu.h"
#include "claMedia.h"
#include "claMenuEntry.h"
#include "claMenuFixture.h"
#include "claPageArea.h"
#include "claPropertyRows.h"
#include "claPropertySections.h"
#include "claSiteFixtures.h"
#include "claToolItem.h"
#include "claUsedMedia.h"

#include <QImage>
#include <any>

namespace {

// Both helpers work on the fixture's one project, so a menu made by NewMenu sees the pages that
// Page added, whichever came first. MenuRules and MenuDrawing build on this class and add a ready
// page tree or a canvas.
class MenuModel : public BuildFixture {
 protected:
  std::unique_ptr<claItemMenu> NewMenu(std::unique_ptr<claDynamicVariables> store = nullptr) {
    // A test that brings its own store passes a record with some keys already set. The others get
    // an empty store, so the values they read back are the menu's defaults.
    if (!store) store = std::make_unique<claDynamicVariables>(&project);
    std::unique_ptr<claPageItem> item = claItemFactory::Create(QStringLiteral("Menu"), &project, std::move(store));
    auto* menu = dynamic_cast<claItemMenu*>(item.get());
    if (!menu) return nullptr;
    // Ownership is let go only after the cast has succeeded. With an item of another type the
    // function returns earlier, while item still owns the object and destroys it.
    item.release();
    return std::unique_ptr<claItemMenu>(menu);
  }
  // The tests choose the ids themselves, because settings such as BaseFolder and the expected
  // strings name pages by number. The title follows from the id: page 2 is called "Page 2". A
  // parent of 0 puts the page at the top of the tree.
  claPage* Page(qint64 id, qint64 parent, bool folder = false) {
    claPage* p = AddPage(id, parent, QStringLiteral("p%1").arg(id), folder);
    p->Dyn().Assign(u"MenuTitle", QStringLiteral("Page %1").arg(id));
    return p;
  }
};

TEST_F(MenuModel, ANewMenuHasTheDefaultsOfItsKeysAndStyles) {
  auto menu = NewMenu();
  ASSERT_TRUE(menu) << "the factory makes a menu for \"Menu\"";
  const claDynamicVariables& d = menu->Dyn();
  EXPECT_EQ(menu->Type(), QStringLiteral("Menu"));
  struct Row {
    const char16_t* key;
    claValue value;
  };
  // The integers are spelled as qint64 so that each row builds a claValue holding an integer,
  // while true and false build one holding a bool. A default changed in the menu has to be changed
  // here too.
  const Row rows[] = {
      {u"MenuType", qint64(1)},
      {u"BaseFolder", qint64(1)},
      {u"ShowBaseFolderEntry", true},
      {u"HighlightParentEntry", qint64(1)},
      {u"HighlightItemEntries", true},
      {u"MarginHorizontal", qint64(0)},
      {u"MainMenuWidth", qint64(200)},
      {u"MainMenuHeight", qint64(30)},
      {u"MainMenuPaddingTop", qint64(8)},
      {u"MainMenuPaddingLeft", qint64(0)},
      {u"MainMenuAlignment", qint64(1)},
      {u"MainMenuHoverChangeBackground", true},
      {u"MainMenuActiveChangeBackground", true},
      {u"MainMenuVisitedChangeBackground", false},
      {u"MainMenuHoverChangeFont", false},
      {u"MainMenuHoverPaddingTop", qint64(0)},
      {u"MainMenuBackgroundColor", claColor(0xc8, 0xc8, 0xc8)},
      {u"MainMenuHoverBackgroundColor", claColor(0x96, 0x96, 0x96)},
      {u"MainMenuActiveBackgroundColor", claColor(0x4e, 0x71, 0xf2)},
      {u"MainMenuVisitedBackgroundColor", claColor(0x78, 0x00, 0xff)},
      {u"SubMenuWidth", qint64(200)},
      {u"SubMenuBackgroundColor", claColor(0xd9, 0xd9, 0xd9)},
      {u"SubMenuHoverBackgroundColor", claColor(0xa8, 0xa8, 0xa8)},
      {u"SubMenuActiveBackgroundColor", claColor(0x78, 0x90, 0xed)},
      {u"SubMenuVisitedBackgroundColor", claColor(0x9e, 0x6e, 0xfa)},
      {u"ImageBoxWidth", qint64(130)},
      {u"ImageBoxHeight", qint64(140)},
      {u"ImageBoxBackgroundColor", claColor(0xc8, 0xc8, 0xc8)},
      {u"HasDrawerMenuPicture", false},
      {u"DrawerMenuPictureId", qint64(0)},
      {u"DrawerMenuPictureHoverChangePicture", false},
      {u"ImageMenuRightPictureActivePicture", qint64(0)},
      {u"DrawerHasBackgroundColor", true},
      {u"DrawerBackgroundColor", claColor(0x2c, 0x32, 0x3f)},
  };
  // All rows share this one expectation, so the key is printed to tell which default differs.
  for (const Row& r : rows)
    EXPECT_EQ(d.Value(r.key), r.value) << QString::fromUtf16(r.key).toStdString();
  // The state fonts fall back to the style's own font.
  for (claMenuEntry* style : {&menu->MainMenu(), &menu->SubMenu(), &menu->ImageBox()})
    for (claItemPart* f : {style->Effects().HoverFont, style->Effects().ActiveFont, style->Effects().VisitedFont})
      EXPECT_EQ(static_cast<claFont*>(f)->ParentFont, &style->Font());
}

// Two keys are stored before the menu exists and two are not. The constructor has to leave 180 and
// 300 alone and still fill in the alignment 1 and the highlight switch, as a record that lacks
// keys needs.
TEST_F(MenuModel, ARecordKeepsItsValuesAndGetsTheKeysItLacks) {
  auto store = std::make_unique<claDynamicVariables>(&project);
  store->Assign(u"MainMenuWidth", qint64(180));
  store->Assign(u"ImageBoxWidth", qint64(300));
  auto menu = NewMenu(std::move(store));
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->Dyn().GetInt(u"MainMenuWidth"), 180);
  EXPECT_EQ(menu->Dyn().GetInt(u"MainMenuAlignment"), 1);
  EXPECT_EQ(menu->Dyn().GetInt(u"ImageBoxWidth"), 300);
  EXPECT_TRUE(menu->Dyn().GetBool(u"HighlightItemEntries"));
}

TEST_F(MenuModel, ThePaletteEntryMakesAMenuOfItsSize) {
  claToolItemMenu tool;
  EXPECT_EQ(tool.Width, 200);
  EXPECT_EQ(tool.Height, 360);
  EXPECT_EQ(tool.HelpTag, Multilingual::GetString(QStringLiteral("MenuToolMenu")));
  std::any made = tool.MakeObject();
  // The pointer form of any_cast gives null for another content type instead of throwing, so a
  // wrong kind of object ends in the failed assertion below.
  const auto* parked = std::any_cast<claParkedItem>(&made);
  ASSERT_TRUE(parked);
  // Two levels are checked before the last line goes through both: the holder itself and the item
  // pointer inside it.
  ASSERT_TRUE(*parked && **parked);
  EXPECT_TRUE(dynamic_cast<claItemMenu*>((*parked)->get())) << "no placeholder";
}

// Of the pages made here, 2, 3 and 4 count for folder 1. Page 5 has no menu title, page 6 lies a
// level deeper and page 7 is inactive, so each stands for one reason to be left out.
TEST_F(MenuModel, TheLevelWidthCountsTheEntriesOfTheLevel) {
  claPage* home = Page(1, 0, true);
  for (qint64 id : {2, 3, 4}) Page(id, 1);
  claPage* hidden = Page(5, 1);
  hidden->Dyn().Assign(u"HasMenuTitle", false);
  Page(6, 2);  // deeper: not on the level
  claPage* inactive = Page(7, 1);
  inactive->Dyn().Assign(u"Active", false);
  auto menu = NewMenu();
  // Despite its name, MarginVertical is the gap between entries standing side by side. With the
  // default box width of 130, each entry takes 130 + 10 = 140.
  menu->Dyn().Assign(u"MarginVertical", qint64(10));
  // Borders and paddings lie inside the entry's width.
  menu->Dyn().Assign(u"ImageBoxBorderLeftWidth", qint64(5));
  menu->Dyn().Assign(u"ImageBoxPaddingLeft", qint64(8));
  const auto tree = claMenuTree::OfProject(project);
  const claMenuEntry& box = menu->ImageBox();
  // Three entries with a gap only between them: 3 * 140 less the last gap of 10 is 410.
  EXPECT_EQ(menu->CalculateMenuWidth(*tree, box, 1, false, false), 3 * 140 - 10);
  // The first flag adds the folder's own entry to the level, which makes four entries and a width
  // of 550.
  EXPECT_EQ(menu->CalculateMenuWidth(*tree, box, 1, true, false), 4 * 140 - 10);
  EXPECT_EQ(menu->CalculateMenuWidth(*tree, box, 1, false, true), 4 * 140 - 10) << "a preview shows the inactive page";
  // The same tree is used on after this change, so the count has to read the page's keys when it
  // is called. Without a menu title the folder's own entry falls out even though the flag asks for
  // it.
  home->Dyn().Assign(u"HasMenuTitle", false);
  EXPECT_EQ(menu->CalculateMenuWidth(*tree, box, 1, true, false), 3 * 140 - 10);
  // Plain arithmetic would give 0 * 140 - 10 = -10 for a folder without entries, hence the case of
  // its own.
  EXPECT_EQ(menu->CalculateMenuWidth(*tree, box, 99, false, false), 0) << "no entry is no width, not minus a gap";
  menu->Dyn().Assign(u"MarginVertical", qint64(-20));
  EXPECT_EQ(menu->CalculateMenuWidth(*tree, box, 1, false, false), 3 * 130) << "a negative gap counts as none";
}

TEST_F(MenuModel, MenuPicturesFitTheirBoxAndAreNeverEnlarged) {
  auto menu = NewMenu();
  const qint64 big = project.Media().InsertMedia(claMenuFixture::Png(400, 300, 0xff0000), QStringLiteral("big.png"), QImage(), {});
  const qint64 small = project.Media().InsertMedia(claMenuFixture::Png(50, 20, 0xff0000), QStringLiteral("small.png"), QImage(), {});
  struct Row {
    const char* name;
    qint64 key, w, h;
    bool twice;
    QSize expected;
  };
  // The smaller of the two ratios decides. For 400 by 300 in a box of 100 by 60 these are 0.25 and
  // 0.2, so the picture becomes 80 by 60. Twice as large means a box of 200 by 120, a ratio of 0.4
  // and 160 by 120. The 50 by 20 picture would have to grow to fill its box and is left as it is.
  const Row rows[] = {
      {"scaled down", big, 100, 60, false, {80, 60}},
      {"scaled down twice as large", big, 100, 60, true, {160, 120}},
      {"kept when it fits", small, 100, 60, false, {50, 20}},
      {"no media", 0, 100, 60, false, {}},
      {"no width", big, 0, 60, false, {}},
      {"negative height", big, 100, -3, true, {}},
  };
  for (const Row& r : rows) {
    const QImage picture = menu->GetMenuPicture(r.key, r.w, r.h, r.twice);
    // A null QImage reports a size of 0 by 0, whereas the empty size in the table is Qt's invalid
    // QSize of -1 by -1. The null picture is therefore mapped to QSize() before comparing.
    EXPECT_EQ(picture.isNull() ? QSize() : picture.size(), r.expected) << r.name;
  }
}

// The tree is home(1) > a(2) > b(3) > c(4), with page 5 and three link entries beside a. The
// members are public because the test table forms pointers such as &MenuRules::c, which a derived
// test class may not do for a protected member of its base.
class MenuRules : public MenuModel {
 public:
  claPage *home, *a, *b, *c, *other, *linkToB, *anchorToB, *mailLink;
  std::unique_ptr<claItemMenu> menu;
  std::unique_ptr<claMenuTree> tree;

 protected:
  void SetUp() override {
    home = Page(1, 0, true);
    a = Page(2, 1, true);
    b = Page(3, 2, true);
    c = Page(4, 3);
    other = Page(5, 1);
    linkToB = Page(6, 1);
    linkToB->Dyn().Assign(u"IsExternalMenuLink", true);
    // The link is one text of four fields separated by tabs. A first field of 0 marks a link to a
    // page, the third is the page's id, here 3 for b, and the fourth is the anchor, with 0 for
    // none.
    linkToB->Dyn().Assign(u"ExternalMenuLink", QStringLiteral("0\t0\t3\t0"));
    anchorToB = Page(7, 1);
    anchorToB->Dyn().Assign(u"IsExternalMenuLink", true);
    // This has the same target as linkToB but a name in the anchor field, so it points into page b
    // and does not stand for the page as a whole.
    anchorToB->Dyn().Assign(u"ExternalMenuLink", QStringLiteral("0\t0\t3\tIntro"));
    mailLink = Page(8, 1);
    mailLink->Dyn().Assign(u"IsExternalMenuLink", true);
    // The page id is again 3, but the first field makes it another kind of link. The id must then
    // be ignored.
    mailLink->Dyn().Assign(u"ExternalMenuLink", QStringLiteral("1\t0\t3\t0"));
    menu = NewMenu();
    // The tree is taken once all pages exist. A test that adds pages afterwards has to take it
    // again.
    tree = claMenuTree::OfProject(project);
  }
  // Asks the menu about each of the eight entries and joins the ids of the active ones in the
  // fixed order of the list. All ids have one digit, so "346" reads as pages 3, 4 and 6. The mode
  // stays set on the menu after the call.
  QString Active(const claPage* current, qint64 mode, qint64 folder = 1) {
    menu->Dyn().Assign(u"HighlightParentEntry", mode);
    QString names;
    for (claPage* p : {home, a, b, c, other, linkToB, anchorToB, mailLink})
      if (menu->HighlightEntry(*tree, *p, current, folder)) names += QString::number(p->Dyn().GetInt(u"Id"));
    return names;
  }
};

TEST_F(MenuRules, TheModeSaysWhichRelativesOfThePageAreActive) {
  struct Row {
    const char* name;
    qint64 mode;
    claPage* MenuRules::*current;
    const char* active;  // ids of the active entries
  };
  // With page c shown, mode 0 gives its own entry 4. Mode 1 adds its parent 3 and with it entry 6,
  // the link to page 3. Mode 2 goes on up to page 2 but leaves out page 1, because Active passes
  // folder 1 as the level's folder.
  const Row rows[] = {
      {"page only", 0, &MenuRules::c, "4"},
      {"page and parent (and the link to the parent)", 1, &MenuRules::c, "346"},
      {"every ancestor, not the level's folder", 2, &MenuRules::c, "2346"},
      {"nothing", 3, &MenuRules::c, ""},
      {"an unknown mode is the page only", 4, &MenuRules::c, "4"},
      {"the start page itself", 1, &MenuRules::home, "1"},
      {"a link to a page stands for it", 0, &MenuRules::b, "36"},
      {"an anchor or another kind of link does not", 0, &MenuRules::a, "2"},
  };
  for (const Row& r : rows) EXPECT_EQ(Active(this->*r.current, r.mode), QString::fromLatin1(r.active)) << r.name;
  EXPECT_EQ(Active(nullptr, 0), QString()) << "no current page";
  menu->Dyn().Assign(u"HighlightParentEntry", qint64(2));
  // The same page and mode as in the ancestor row of the table, but with folder 0. Page 1 is then
  // no longer the level's own folder and becomes active.
  EXPECT_TRUE(menu->HighlightEntry(*tree, *home, c, 0)) << "on a level of folder 0 the start page is an ancestor";
}

// Without a stop, the walk from page 20 would go 21, 20, 21 and so on, and the test would hang
// instead of failing. Page 21 is still found as the parent before the loop closes, while the start
// page is never reached.
TEST_F(MenuRules, ALoopOfParentsEndsTheAncestorWalk) {
  // A damaged file: pages 20 and 21 are each other's parent.
  claPage* x = Page(20, 21);
  claPage* y = Page(21, 20);
  tree = claMenuTree::OfProject(project);
  menu->Dyn().Assign(u"HighlightParentEntry", qint64(2));
  EXPECT_TRUE(menu->HighlightEntry(*tree, *y, x, 1));
  EXPECT_FALSE(menu->HighlightEntry(*tree, *home, x, 1));
  // The shortest loop is a page that is its own parent. The tree is taken anew because the page
  // was added after the last one.
  claPage* self = Page(22, 22);
  tree = claMenuTree::OfProject(project);
  EXPECT_FALSE(menu->HighlightEntry(*tree, *home, self, 1));
}

// Unlike HighlightEntry, this rule depends on what is scrolled into view, so the test sets the
// area's IsInView by hand. Three things must agree: the shown page is the link's target, the
// anchor names the area and the area is in view.
TEST_F(MenuRules, AnAnchorLinkIsActiveWhileItsAnchorIsInView) {
  b->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 50, QString()));
  claPageArea& area = *b->Area.back();
  // The link stores "Intro" and the area "intro", so the match below also shows that the
  // comparison ignores case.
  area.Dyn().Assign(u"HtmlId", QStringLiteral("intro"));
  EXPECT_FALSE(menu->HighlightEntryToItem(*anchorToB, b, nullptr)) << "out of view";
  area.IsInView = true;
  EXPECT_TRUE(menu->HighlightEntryToItem(*anchorToB, b, nullptr)) << "letter case does not matter";
  EXPECT_FALSE(menu->HighlightEntryToItem(*anchorToB, c, nullptr)) << "another page";
  EXPECT_FALSE(menu->HighlightEntryToItem(*linkToB, b, nullptr)) << "no anchor";
  EXPECT_FALSE(menu->HighlightEntryToItem(*mailLink, b, nullptr)) << "not a page link";
  // The anchor is still in view and the stored link unchanged, so the switch alone makes the
  // difference.
  anchorToB->Dyn().Assign(u"UseExternalMenuLink", false);
  EXPECT_FALSE(menu->HighlightEntryToItem(*anchorToB, b, nullptr)) << "link switched off";
}

// Fields are counted from 1. Reading stops at the first character that does not belong to a whole
// number: "12abc" is 12 and "7.9" is 7. A field that starts with no number, or that the text does
// not have, reads as 0.
TEST(MenuLinkFields, FieldsReadAsTheNumberTheyBeginWith) {
  EXPECT_EQ(claItemMenu::LinkNumber(QStringLiteral("0\t0\t12abc\t0"), 3), 12);
  EXPECT_EQ(claItemMenu::LinkNumber(QStringLiteral("0\t0\t-1\t0"), 3), -1);
  EXPECT_EQ(claItemMenu::LinkNumber(QStringLiteral("0\t0\t7.9\t0"), 3), 7);
  EXPECT_EQ(claItemMenu::LinkNumber(QStringLiteral("x\t0"), 1), 0);
  EXPECT_EQ(claItemMenu::LinkNumber(QStringLiteral("0"), 4), 0);
  EXPECT_EQ(claItemMenu::LinkField(QStringLiteral("0\t0"), 4), QString());
}

// The sections and rows of the panel, one letter a row: L line, P popup, C check box, T number,
// F picture file, R a part's rows; sections separated by "|".
QString Shape(claPropertySections& sections) {
  QString shape;
  // Sections are numbered from 1, so the loop includes Count() itself.
  for (qsizetype s = 1; s <= sections.Count(); ++s) {
    if (s > 1) shape += u'|';
    for (const claPropertyRow& row : sections.Section(s)->rows.Rows()) {
      switch (row.kind) {
        case claPropertyRow::Kind::Line: shape += u'L'; break;
        case claPropertyRow::Kind::Popup:
        case claPropertyRow::Kind::PopupRebuild: shape += u'P'; break;
        case claPropertyRow::Kind::Checkbox: shape += u'C'; break;
        case claPropertyRow::Kind::Text: shape += u'T'; break;
        case claPropertyRow::Kind::File: shape += u'F'; break;
        case claPropertyRow::Kind::PartRows: shape += u'R'; break;
        // A kind without a letter shows up as a question mark and breaks the comparison, where
        // skipping it would hide a new row.
        default: shape += u'?';
      }
    }
  }
  return shape;
}

// The panel is built again for each row from one and the same menu, so the shape has to follow
// from the current keys alone.
TEST_F(MenuModel, ThePanelFollowsTheMenuType) {
  Page(1, 0, true);
  Page(2, 1);
  auto menu = NewMenu();
  struct Row {
    qint64 type;
    const char* has;  // switches of the button and handle pictures that are on
    const char* shape;
  };
  // For type 4 each side has a file row, and turning on a side's picture adds its part rows and
  // further file rows right after it. Types out of range still get a panel: -1 has the shape of
  // type 0, and 6 that of types 1 to 3.
  const Row rows[] = {
      {0, "", "PLPCPCTT|R"},
      {1, "", "PLPCPCTT|R|R"},
      {2, "", "PLPCPCTT|R|R"},
      {3, "", "PLPCPCTT|R|R"},
      {4, "", "PLPCPCTTLFF|R"},
      {4, "HasImageMenuLeftPicture", "PLPCPCTTLFRLF|R"},
      {4, "HasImageMenuRightPicture", "PLPCPCTTLFFR|R"},
      {5, "", "PLPCPCTTLRLF|R|R"},
      {5, "HasDrawerMenuPicture", "PLPCPCTTLRLFR|R|R"},
      {-1, "", "PLPCPCTT|R"},
      {6, "", "PLPCPCTT|R|R"},
  };
  for (const Row& r : rows) {
    claDynamicVariables& d = menu->Dyn();
    d.Assign(u"MenuType", r.type);
    // All three switches are written for each row, so none stays on from the row before. An empty
    // name matches no key and turns all of them off.
    for (const char16_t* key : {u"HasImageMenuLeftPicture", u"HasImageMenuRightPicture", u"HasDrawerMenuPicture"})
      d.Assign(key, QString::fromUtf16(key) == QLatin1String(r.has));
    claPropertySections sections;
    menu->CallBuildPropertiesSelected(&sections);
    QString shape = Shape(sections);
    // If there were no separator, indexOf would give -1 and the whole shape would be kept, so the
    // comparison would show it in full.
    shape = shape.mid(shape.indexOf(u'|') + 1);  // after the common item section
    EXPECT_EQ(shape, QString::fromLatin1(r.shape)) << "type " << r.type << " " << r.has;
  }
}

TEST_F(MenuModel, AFolderThatNoLongerQualifiesStaysNamedAsMissing) {
  Page(1, 0, true);
  Page(2, 1, true);
  Page(3, 2);
  auto menu = NewMenu();
  // Builds a new panel on each call and returns the row as a copy, since the sections end with the
  // call. If no such row exists, the empty row fails the size check that follows.
  const auto folderRow = [&]() {
    claPropertySections sections;
    menu->CallBuildPropertiesSelected(&sections);
    for (qsizetype s = 1; s <= sections.Count(); ++s)
      for (const claPropertyRow& row : sections.Section(s)->rows.Rows())
        if (row.key == u"BaseFolder") return row;
    return claPropertyRow{};
  };
  claPropertyRow row = folderRow();
  // The choices are the folders 1 and 2; page 3 is no folder and is not offered. The size is
  // asserted before the second entry is read.
  ASSERT_EQ(row.entries.size(), 2u);
  EXPECT_EQ(row.entries[1].value, claValue(qint64(2)));
  // No page has the id 9. The panel must add it as a third choice, because a list without the
  // stored value could not show what is set.
  menu->Dyn().Assign(u"BaseFolder", qint64(9));
  row = folderRow();
  ASSERT_EQ(row.entries.size(), 3u);
  EXPECT_EQ(row.entries[2].value, claValue(qint64(9))) << "the stored folder stays offered";
  EXPECT_EQ(row.entries[2].captionKey, QStringLiteral("MenuPropertyBaseFolderMissing"));
  // Building the panel must not replace the stored folder, even though it names no page.
  EXPECT_EQ(menu->Dyn().GetInt(u"BaseFolder"), 9);
}

TEST_F(MenuModel, ACopyIntoAnotherProjectCarriesItsPictures) {
  auto menu = NewMenu();
  claMedia& media = project.Media();
  const qint64 handle = media.InsertMedia(claMenuFixture::Png(10, 10, 0xff), QStringLiteral("h.png"), QImage(), {});
  const qint64 box = media.InsertMedia(claMenuFixture::Png(12, 10, 0xff00), QStringLiteral("b.png"), QImage(), {});
  claDynamicVariables& d = menu->Dyn();
  d.Assign(u"DrawerMenuPictureId", handle);
  // One picture is named by two keys. In the copy both have to lead to a single entry again and
  // not to two copies of it.
  d.Assign(u"ImageBoxBackgroundImage", box);
  d.Assign(u"MainMenuActiveBackgroundImage", box);
  d.Assign(u"ImageMenuLeftPictureId", qint64(777));  // no such entry
  claProject other;
  // Media keys are valid only within their own project, so the copy cannot keep the numbers. Each
  // picture is inserted into the target's media and the key rewritten; 777, which names nothing,
  // becomes 0 for no picture.
  auto copy = menu->CallDuplicate(&other, &media, &other.Media(), 0);
  const claDynamicVariables& c = copy->Dyn();
  const qint64 copied = c.GetInt(u"DrawerMenuPictureId");
  EXPECT_GE(copied, 1);
  EXPECT_EQ(other.Media().GetName(copied), QStringLiteral("h.png"));
  EXPECT_GE(c.GetInt(u"ImageBoxBackgroundImage"), 1);
  EXPECT_EQ(c.GetInt(u"ImageBoxBackgroundImage"), c.GetInt(u"MainMenuActiveBackgroundImage"));
  EXPECT_EQ(c.GetInt(u"ImageMenuLeftPictureId"), 0);
  auto again = menu->CallDuplicate(&other, &media, &other.Media(), 0);
  EXPECT_EQ(again->Dyn().GetInt(u"DrawerMenuPictureId"), copied) << "the same entry is used again";
  // Source and target media are the same here, so nothing is inserted and the key stays as it was.
  auto inside = menu->CallDuplicate(&project, &media, &media, 0);
  EXPECT_EQ(inside->Dyn().GetInt(u"DrawerMenuPictureId"), handle);

  claUsedMedia used;
  d.Assign(u"HasDrawerMenuPicture", false);
  menu->CallUseMedia(&used);
  EXPECT_EQ(used.GetCounter(handle), 1) << "counted while stored, whatever the switch says";
}

// Drawing asks the project's editor which page is shown, so the tests choose it by setting
// view.page. All sizes are in canvas pixels at a scale of 1.
class MenuDrawing : public MenuModel {
 protected:
  RecordingCanvasView view;
  QImage canvas{1000, 800, QImage::Format_ARGB32_Premultiplied};
  void SetUp() override { project.Editor = &view; }
  // The view belongs to this class and is destroyed before the base class's project, which must
  // not be left pointing at it.
  void TearDown() override { project.Editor = nullptr; }
  // The entries as "id@left,top" in drawing order, active ones marked with "*".
  QString Draw(claItemMenu& menu, qint64 width, qint64 height = 400) {
    claGraphics g(canvas, 1.0);
    menu.CallUpdate(g, 0, 0, width, height, false);
    QString out;
    for (const auto& e : menu.LastDrawing())
      out += QStringLiteral("%1@%2,%3%4 ").arg(e.page->Dyn().GetInt(u"Id")).arg(e.left).arg(e.top).arg(e.active ? "*" : "");
    return out.trimmed();
  }
};

TEST_F(MenuDrawing, EntriesFlowIntoRowsAndTheShownPageOpensItsSubLevel) {
  Page(1, 0, true);
  claPage* a = Page(2, 1, true);
  Page(3, 1);
  claPage* a1 = Page(4, 2);
  Page(5, 2);
  auto menu = NewMenu();
  menu->Dyn().Assign(u"MarginHorizontal", qint64(5));
  menu->Dyn().Assign(u"MarginVertical", qint64(4));
  menu->Dyn().Assign(u"ShowBaseFolderEntry", false);
  menu->Dyn().Assign(u"SubMenuWidth", qint64(180));
  // Two entries of 200 and the gap of 4 fill exactly 404, so both still fit into one row. The
  // minimum size is then one entry, 200 by 30.
  EXPECT_EQ(Draw(*menu, 404), QStringLiteral("2@0,0 3@204,0"));
  EXPECT_EQ(menu->MinHeight, 30);
  EXPECT_EQ(menu->MinWidth, 200);
  view.page = a1;
  // A column: the sub-level of the entry of the shown page's parent opens under it and pushes the
  // next entry down.
  EXPECT_EQ(Draw(*menu, 200), QStringLiteral("2@0,0* 4@0,35* 5@0,70 3@0,105"));
  // Four rows of 30 and three gaps of 5 make 135. The gap between rows is MarginHorizontal.
  EXPECT_EQ(menu->MinHeight, 135);
  view.page = a;
  menu->Dyn().Assign(u"MenuType", qint64(0));
  // With menu type 0 the shown page stays active but its sub-level does not open, and page 3 moves
  // up to 30 + 5 = 35.
  EXPECT_EQ(Draw(*menu, 200), QStringLiteral("2@0,0* 3@0,35"));
  EXPECT_EQ(Draw(*menu, 100), QStringLiteral("2@0,5* 3@0,40")) << "too narrow: the first row starts a gap down";
}

// The editor draws an entry's label as the site's entry shows it: a title too long for one line
// breaks at its blanks into lines one font size apart, each aligned on its own; a single word wider
// than the entry stays whole on its line rather than being cut or broken inside.
TEST_F(MenuDrawing, ALabelThatDoesNotFitItsEntryBreaksAsTheSiteBreaksIt) {
  Page(1, 0, true);
  Page(2, 1);
  auto menu = NewMenu();
  menu->Dyn().Assign(u"ShowBaseFolderEntry", false);
  menu->Dyn().Assign(u"MainMenuWidth", qint64(110));
  menu->Dyn().Assign(u"MainMenuHeight", qint64(60));
  QImage scratch(10, 10, QImage::Format_ARGB32_Premultiplied);
  claGraphics measure(scratch, 1.0);
  // The font is set on a separate graphics object so that widths are measured with the very font
  // the label is drawn in, without touching the canvas.
  menu->MainMenu().Font().SetGraphics(measure);
  const double size = double(measure.TextSize);
  // The size is the divisor when lines are counted below, so a font that was not set must end the
  // test here.
  ASSERT_GT(size, 4);
  const struct {
    const char* title;
    int lines;  // in an entry 110 wide
  } rows[] = {
      {"Team", 1},
      {"About our whole team", 2},
      // Words wider than the entry: broken inside, as the page's overflow-wrap breaks them.
      {"Datenschutzerklärung", 2},
      {"Zur Datenschutzerklärung", 3},
      {"Donaudampfschifffahrtsgesellschaftskapitänsmützenaufbewahrun", 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    const QString title = QString::fromUtf8(row.title);
    project.GetPage(2)->Dyn().Assign(u"MenuTitle", title);
    const QStringList lines = claItemMenu::LabelLines(measure, title, 110);
    // Blanks are removed on both sides because a break may take the place of one. What is left
    // must be the same letters in the same order.
    EXPECT_EQ(lines.join(QString()).remove(u' '), QString(title).remove(u' ')) << "every letter shown, none twice";
    for (const QString& line : lines) EXPECT_LE(measure.StringWidth(line), 110.5) << line.toStdString();
    // The canvas is shared by all rows, and dark pixels of the label before would be counted along
    // with the new ones.
    canvas.fill(Qt::white);
    Draw(*menu, 400);
    // The rows the label's letters take, and how far right they reach.
    int first = -1, last = -1, rightmost = -1;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 400; ++x) {
        const QRgb p = canvas.pixel(x, y);
        // The default entry background has a channel sum of 600 and the white canvas 765, so a sum
        // below 300 leaves the dark pixels of the letters.
        if (qRed(p) + qGreen(p) + qBlue(p) < 300) {
          if (first < 0) first = y;
          last = y;
          rightmost = std::max(rightmost, x);
        }
      }
    ASSERT_GE(first, 0) << "no label drawn";
    // Lines are one font size apart, and dividing by 1.2 sizes allows for letters that do not fill
    // their line exactly. At size 10, one line about 10 high gives 1 + 0, two about 20 high give 1
    // + 1 and four about 40 high give 1 + 3.
    const int drawn = 1 + int((last - first + 1) / (size * 1.2));
    EXPECT_EQ(drawn, row.lines) << "rows " << first << " to " << last << " at size " << size;
    // Never past the entry's side: a word wider than the entry breaks inside it.
    EXPECT_LE(rightmost, 110) << "reaching to " << rightmost;
  }
}

TEST_F(MenuDrawing, ThePictureMenuStopsAtTheFirstBoxThatDoesNotFit) {
  Page(1, 0, true);
  for (qint64 id = 2; id <= 6; ++id) Page(id, 1);
  auto menu = NewMenu();
  menu->Dyn().Assign(u"MenuType", qint64(4));
  menu->Dyn().Assign(u"ShowBaseFolderEntry", false);
  // Boxes are 130 wide, so three end at 390 and the fourth would end at 520, past the width of
  // 400. Pages 5 and 6 are not drawn at all.
  EXPECT_EQ(Draw(*menu, 400, 200), QStringLiteral("2@0,0 3@130,0 4@260,0"));
  EXPECT_EQ(menu->MinHeight, 140);
  EXPECT_EQ(menu->MinWidth, 130);
}

TEST_F(MenuDrawing, TheDrawerShowsItsHandleAtHalfItsPixelSize) {
  Page(1, 0, true);
  project.Dyn().Assign(u"Retina", false);
  auto menu = NewMenu();
  menu->Dyn().Assign(u"MenuType", qint64(5));
  Draw(*menu, 200);
  // These are the measures of the built-in handle, since no picture of its own has been set yet.
  EXPECT_EQ(menu->MinWidth, 40);
  EXPECT_EQ(menu->MinHeight, 32);
  const qint64 own = project.Media().InsertMedia(claMenuFixture::Png(90, 60, 0xff), QStringLiteral("h.png"), QImage(), {});
  menu->Dyn().Assign(u"DrawerMenuPictureId", own);
  Draw(*menu, 200);
  EXPECT_EQ(menu->MinWidth, 40) << "the own picture shows only while its switch is on";
  menu->Dyn().Assign(u"HasDrawerMenuPicture", true);
  Draw(*menu, 200);
  EXPECT_EQ(menu->MinWidth, 90);
  // The picture is 90 by 60 pixels. With Retina off it takes 90 by 60, and with it on half of
  // that, 45 by 30.
  project.Dyn().Assign(u"Retina", true);
  Draw(*menu, 200);
  EXPECT_EQ(menu->MinWidth, 45);
  EXPECT_EQ(menu->MinHeight, 30);
}

// Each setting is out of range in its own way, and the shown page is part of a parent loop while
// the ancestor mode is on. Drawing has to read the values as usable ones and finish.
TEST_F(MenuDrawing, DamagedSettingsAndTreesStillDraw) {
  Page(1, 0, true);
  Page(2, 3, true);  // 2 and 3 are each other's parent, and 4 its own
  Page(3, 2, true);
  Page(4, 4, true);
  Page(5, 1);
  auto menu = NewMenu();
  claDynamicVariables& d = menu->Dyn();
  d.Assign(u"MainMenuWidth", qint64(-50));
  d.Assign(u"MainMenuHeight", qint64(0));
  d.Assign(u"MarginVertical", qint64(-30));
  d.Assign(u"HighlightParentEntry", qint64(2));
  view.page = project.Page[2].get();
  // The width of -50 and the height of 0 both count as 1 and the gap of -30 as 0, so the second
  // entry starts at 1.
  EXPECT_EQ(Draw(*menu, 10), QStringLiteral("1@0,0 5@1,0")) << "sizes of 1, no gap";
  EXPECT_EQ(d.GetInt(u"MainMenuWidth"), -50) << "the stored value stays";
  // Here the damaged folders themselves are the base of the menu. No result is compared, since it
  // is enough that each drawing returns.
  for (qint64 folder : {2, 3, 4}) {
    d.Assign(u"BaseFolder", folder);
    Draw(*menu, 500);
  }
  d.Assign(u"BaseFolder", qint64(99));
  EXPECT_EQ(Draw(*menu, 500), QString());
  // A menu with nothing to draw keeps a minimum size of 1 by 1 and not 0.
  EXPECT_EQ(menu->MinWidth, 1);
  EXPECT_EQ(menu->MinHeight, 1);
}

}  // namespace

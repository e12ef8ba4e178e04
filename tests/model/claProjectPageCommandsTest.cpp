#include "PageCommandsFixture.h"

#include "claContextMenu.h"
#include "claPropertySections.h"
#include "claHost.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {
claPage* Last(claProject& p) { return p.Page.back().get(); }
}  // namespace

TEST_F(PageCommands, AddMenuOffersTheSixKindsInGroupsAndRunsTheirTags) {
  claContextMenu menu;
  std::vector<qint64> run;
  claProjectPageCommands::BuildAddMenu(menu, [&](qint64 tag) { run.push_back(tag); });
  QStringList captions;
  for (const auto& e : menu.Entries()) {
    captions << (e.separator ? QStringLiteral("-") : e.caption);
    if (!e.separator) {
      EXPECT_TRUE(e.enabled);
      e.action();
    }
  }
  EXPECT_EQ(captions, (QStringList{T("DocumentAddPage"), "-", T("DocumentAddPageTemplate"), T("DocumentAddAreaTemplate"),
                                   T("DocumentAddMenuLink"), "-", T("DocumentAddExternalFile"),
                                   T("DocumentAddExternalFolder")}));
  EXPECT_EQ(run, (std::vector<qint64>{1, 2, 3, 4, 5, 6}));
}

// Where a new entry goes and what it is called, for each kind and each sort of selection.
TEST_F(PageCommands, AddPlacesEachKindAfterTheSelectionWithAFreeName) {
  AddPage(2, 1, QStringLiteral("folder"), true);
  AddPage(3, 1, QStringLiteral("dir"))->Dyn().Assign(u"Directory", true);
  AddPage(4, 2, QStringLiteral("plain"));
  AddTemplatePage(5, QStringLiteral("tpl"));
  AddTemplateArea(6, QStringLiteral("area"));
  QTemporaryDir dir;
  QFile(dir.filePath("logo.png")).open(QIODevice::WriteOnly);
  QFile(dir.filePath("README")).open(QIODevice::WriteOnly);
  const QString logo = dir.filePath("logo.png");

  struct Case {
    qint64 selected;
    qint64 tag;
    QString chosen;
    qint64 parent;
    QString name;
  };
  const Case cases[] = {
      {0, 1, {}, 1, "page"},          // the project entry: below the start page
      {5, 1, {}, 1, "page_1"},        // a template page as well; the name counts the first one
      {6, 4, {}, 1, "link"},          // an area template as well
      {2, 1, {}, 2, "page"},          // a page with sub-pages takes it inside
      {3, 1, {}, 3, "page"},          // a directory takes a new page inside ...
      {3, 4, {}, 1, "link_1"},        // ... but a menu link beside it
      {3, 5, logo, 1, "logo.png"},    // ... and an external entry too
      {0, 5, logo, 1, "logo_1.png"},  // the same file again
      {4, 6, dir.path(), 2, QFileInfo(dir.path()).fileName()},  // a plain page: beside it
      {4, 5, dir.filePath("README"), 2, "README"},
      {4, 5, dir.filePath("README"), 2, "README_1"},  // no dot: the number goes at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("tag %1 with %2 selected").arg(c.tag).arg(c.selected).toStdString());
    view.listId = c.selected;
    view.chosen = c.chosen;
    ASSERT_TRUE(Commands().Add(c.tag));
    const claDynamicVariables& d = Last(project)->Dyn();
    EXPECT_EQ(d.GetInt(u"Parent"), c.parent);
    EXPECT_EQ(d.GetString(u"Name"), c.name);
    EXPECT_EQ(d.GetBool(u"IsExternalMenuLink"), c.tag == 4);
    EXPECT_EQ(d.GetBool(u"AliasIsFolder"), c.tag == 6);
    EXPECT_EQ(view.shown.back(), d.GetInt(u"Id"));
  }
  EXPECT_EQ(view.chooserFolder, (std::vector<bool>{false, false, true, false, false}));

  view.listId = 4;
  ASSERT_TRUE(Commands().Add(2));
  ASSERT_TRUE(Commands().Add(2));
  ASSERT_TRUE(Commands().Add(3));
  ASSERT_TRUE(Commands().Add(3));
  EXPECT_EQ(project.TemplatePage.back()->Dyn().GetString(u"Name"), T("ProjectGetDefaultPageTemplateName") + " 1");
  EXPECT_EQ(project.TemplatePage.back()->Dyn().GetInt(u"Parent"), 0);
  const claDynamicVariables& area = project.TemplateArea.back()->Dyn();
  EXPECT_EQ(area.GetString(u"Name"), T("ProjectGetDefaultAreaTemplateName") + " 1");
  EXPECT_EQ(area.GetInt(u"Width"), 1000);
  EXPECT_EQ(area.GetInt(u"Height"), 500);
  EXPECT_EQ(view.shown.back(), area.GetInt(u"Id"));
  // The parent's own mark is left as it is.
  EXPECT_FALSE(project.GetPage(3)->Dyn().GetBool(u"HasSubPages"));
}

TEST_F(PageCommands, MenuLinkAndExternalEntriesCarryTheirKeys) {
  ASSERT_TRUE(Commands().Add(4));
  EXPECT_EQ(Last(project)->Dyn().GetString(u"MenuTitle"), T("PageDefaultMenuLinkMenuTitle"));
  EXPECT_TRUE(Last(project)->Dyn().GetBool(u"UseExternalMenuLink"));

  QTemporaryDir dir;
  const QString file = dir.filePath("my logo.png");
  QFile(file).open(QIODevice::WriteOnly);
  view.chosen = file;
  // Never saved: the whole address, which the first save makes relative.
  ASSERT_TRUE(Commands().Add(5));
  EXPECT_EQ(Last(project)->Dyn().GetString(u"Alias"), QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
  EXPECT_EQ(claHost::ResolveSaveInfo(Last(project)->Dyn().GetString(u"Alias"), QString()), file);
  // Saved beside a folder: relative to the project file, as the export reads it back.
  QDir(dir.path()).mkdir("site");
  view.projectFile = dir.filePath("site/web.svp");
  QFile(view.projectFile).open(QIODevice::WriteOnly);
  ASSERT_TRUE(Commands().Add(5));
  EXPECT_EQ(Last(project)->Dyn().GetString(u"Alias"), QStringLiteral("../my logo.png"));
  EXPECT_EQ(claHost::ResolveSaveInfo(Last(project)->Dyn().GetString(u"Alias"), view.projectFile), file);
}

TEST_F(PageCommands, EachAddIsOneStepAndUndoneIdsAreNotHandedOutAgain) {
  AddPage(2, 1, QStringLiteral("a"), true);
  AddTemplatePage(3, QStringLiteral("t"));
  view.listId = 2;
  QTemporaryDir dir;
  view.chosen = dir.path();
  for (qint64 tag = 1; tag <= 6; ++tag) {
    SCOPED_TRACE(tag);
    ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Add(tag)); }, T("UndoInsert"));
  }
  const qint64 newest = project.Dyn().GetInt(u"IdCounter");
  Journal().Undo();
  ASSERT_TRUE(Commands().Add(1));
  EXPECT_EQ(Id(*Last(project)), newest + 1);
  EXPECT_EQ(view.changedMarks, 7);
  EXPECT_EQ(view.repaints, 7);
}

// A command that would change nothing leaves the journal, the date and the changed mark alone.
TEST_F(PageCommands, NothingToDoOpensNoStepAndMarksNothing) {
  AddPage(2, 1, QStringLiteral("a"));
  AddTemplatePage(3, QStringLiteral("t"));
  project.Dyn().Assign(u"MaxFilenameLength", qint64(8));
  project.Dyn().Assign(u"ModificationDate", claDate{5.0});
  QTemporaryDir dir;
  const QString longExtension = dir.filePath("x.extension");
  QFile(longExtension).open(QIODevice::WriteOnly);

  struct Case {
    const char* what;
    qint64 selected;
    std::function<bool(claProjectPageCommands&)> run;
    QString chosen;
  };
  const Case cases[] = {
      {"cancelled file", 2, [](claProjectPageCommands& c) { return c.Add(5); }, {}},
      {"cancelled folder", 2, [](claProjectPageCommands& c) { return c.Add(6); }, {}},
      {"no name fits", 2, [](claProjectPageCommands& c) { return c.Add(5); }, longExtension},
      {"unknown tag", 2, [](claProjectPageCommands& c) { return c.Add(7); }, {}},
      {"duplicate nothing", 99, [](claProjectPageCommands& c) { return c.Duplicate(); }, {}},
      {"remove nothing", 99, [](claProjectPageCommands& c) { return c.Remove(); }, {}},
      {"remove the project", 0, [](claProjectPageCommands& c) { return c.Remove(); }, {}},
      {"remove the start page", 1, [](claProjectPageCommands& c) { return c.Remove(); }, {}},
      {"switch a template", 3, [](claProjectPageCommands& c) { return c.ToggleActivate(); }, {}},
      {"switch the start page", 1, [](claProjectPageCommands& c) { return c.ToggleActivate(); }, {}},
  };
  const QByteArray before = Masked();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.listId = c.selected;
    view.chosen = c.chosen;
    claProjectPageCommands commands = Commands();
    EXPECT_FALSE(c.run(commands));
    EXPECT_EQ(Journal().Records(), 0);
    EXPECT_EQ(Masked(), before);
    EXPECT_EQ(project.Dyn().GetDate(u"ModificationDate").seconds, 5.0);
    EXPECT_EQ(view.changedMarks, 0);
    EXPECT_TRUE(view.shown.empty());
  }
  // Only the name that could not be made is told.
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains("x.extension"));
}

// P(2) has C1(3) with G(5), and C2(4); C1 sits in the list before its parent.
TEST_F(PageCommands, DuplicateCopiesTheSubtreeBelowTheCopyInOneStep) {
  AddPage(3, 2, QStringLiteral("c1"), true);
  claPage* p = AddPage(2, 1, QStringLiteral("p"), true);
  p->Dyn().Assign(u"Active", false);
  p->Dyn().Assign(u"HasPasswordProtection", true);
  AddPage(4, 2, QStringLiteral("c2"));
  AddPage(5, 3, QStringLiteral("g"));
  AddPage(6, 4, QStringLiteral("not copied"));  // c2 has no "HasSubPages": its child stays behind
  AddPage(7, 1, QStringLiteral("page"));
  view.listId = 2;
  const size_t count = project.Page.size();
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Duplicate()); }, T("UndoDuplicate"));

  EXPECT_EQ(Shape(count), (QStringList{"g<c1", "c1<page_1", "c2<page_1", "page_1<index"}));
  const claDynamicVariables& copy = Last(project)->Dyn();
  EXPECT_FALSE(copy.GetBool(u"Active"));
  EXPECT_TRUE(copy.GetBool(u"HasPasswordProtection"));
  EXPECT_EQ(view.shown, (std::vector<qint64>{copy.GetInt(u"Id")}));
  // Areas and items of the copies are new objects with ids of their own.
  EXPECT_NE(Last(project)->Area[1]->Dyn().GetInt(u"Id"), p->Area[1]->Dyn().GetInt(u"Id"));
}

TEST_F(PageCommands, DuplicateOfTheStartPageGoesBelowItWithEveryPage) {
  project.Page[1]->Dyn().Assign(u"HasSubPages", true);
  AddPage(2, 1, QStringLiteral("page"));
  AddPage(3, 1, QStringLiteral("b"));
  view.listId = 1;
  ASSERT_TRUE(Commands().Duplicate());
  EXPECT_EQ(Shape(4), (QStringList{"page<page_1", "b<page_1", "page_1<index"}));
}

// Parent links of a damaged file: a page under itself, and two pages under each other.
TEST_F(PageCommands, ParentLoopsEndEveryWalk) {
  AddPage(2, 2, QStringLiteral("self"), true);
  AddPage(3, 4, QStringLiteral("a"), true);
  AddPage(4, 3, QStringLiteral("b"), true);

  view.listId = 2;
  ASSERT_TRUE(Commands().Duplicate());
  EXPECT_EQ(Shape(5), QStringList{"page<self"});
  view.listId = 3;
  ASSERT_TRUE(Commands().Duplicate());
  EXPECT_EQ(Shape(6), (QStringList{"b<page", "page<b"}));

  view.listId = 3;
  ASSERT_TRUE(Commands().ToggleActivate());
  EXPECT_FALSE(project.GetPage(3)->Dyn().GetBool(u"Active"));
  EXPECT_FALSE(project.GetPage(4)->Dyn().GetBool(u"Active"));
  view.listId = 2;
  ASSERT_TRUE(Commands().ToggleActivate());
  EXPECT_FALSE(project.GetPage(2)->Dyn().GetBool(u"Active"));

  view.listId = 3;
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Remove()); }, T("UndoDelete"));
  EXPECT_FALSE(project.GetPage(3));
  EXPECT_FALSE(project.GetPage(4));
  EXPECT_TRUE(project.GetPage(2));
}

TEST_F(PageCommands, DuplicateOfTemplatesAppendsNamedCopies) {
  AddTemplatePage(2, T("ProjectGetDefaultPageTemplateName"));
  AddTemplateArea(3, QStringLiteral("area"))->Dyn().Assign(u"Height", qint64(77));
  view.listId = 2;
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Duplicate()); }, T("UndoDuplicate"));
  EXPECT_EQ(project.TemplatePage.back()->Dyn().GetString(u"Name"), T("ProjectGetDefaultPageTemplateName") + " 1");
  EXPECT_EQ(view.shown.back(), project.TemplatePage.back()->Dyn().GetInt(u"Id"));
  view.listId = 3;
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Duplicate()); }, T("UndoDuplicate"));
  EXPECT_EQ(project.TemplateArea.back()->Dyn().GetString(u"Name"), T("ProjectGetDefaultAreaTemplateName"));
  EXPECT_EQ(project.TemplateArea.back()->Dyn().GetInt(u"Height"), 77);
  EXPECT_EQ(project.TemplateArea.size(), 3u);
}

// The sub-page sits before its parent and the tree is two levels deep; the list's order comes
// back exactly, with the mark of the page that lost its last sub-page.
TEST_F(PageCommands, RemoveTakesTheSubtreeAndUndoRestoresTheListAndMarks) {
  AddPage(3, 2, QStringLiteral("c1"), true);
  AddPage(8, 1, QStringLiteral("keep"));
  AddPage(2, 7, QStringLiteral("p"), true);
  AddPage(5, 3, QStringLiteral("g"));
  AddPage(4, 2, QStringLiteral("c2"));
  AddPage(7, 1, QStringLiteral("holder"), true);
  AddPage(9, 8, QStringLiteral("other"));
  view.listId = 2;
  view.previous = 8;
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Remove()); }, T("UndoDelete"));
  EXPECT_EQ(Shape(), (QStringList{"index<", "keep<index", "holder<index", "other<keep"}));
  EXPECT_FALSE(project.GetPage(7)->Dyn().GetBool(u"HasSubPages"));
  EXPECT_EQ(view.shown, std::vector<qint64>{8});
  EXPECT_EQ(Journal().RecordCount(), 5);  // four removals and the mark

  // The start page keeps its mark when its last page goes.
  project.Page[1]->Dyn().Assign(u"HasSubPages", true);
  view.listId = 8;
  ASSERT_TRUE(Commands().Remove());
  view.listId = 7;
  ASSERT_TRUE(Commands().Remove());
  EXPECT_EQ(Shape(), QStringList{"index<"});
  EXPECT_TRUE(project.Page[1]->Dyn().GetBool(u"HasSubPages"));
}

TEST_F(PageCommands, RemoveOfTemplatesKeepsThePagesThatUseThem) {
  AddTemplatePage(2, QStringLiteral("t1"));
  AddTemplatePage(3, QStringLiteral("t2"));
  AddTemplateArea(4, QStringLiteral("a1"));
  AddPage(5, 1, QStringLiteral("user"))->Dyn().Assign(u"TemplatePage", qint64(3));
  view.listId = 3;
  view.previous = 2;
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Remove()); }, T("UndoDelete"));
  EXPECT_EQ(project.TemplatePage.size(), 2u);
  EXPECT_EQ(project.GetPage(5)->Dyn().GetInt(u"TemplatePage"), 3);
  view.listId = 4;
  view.previous = 0;
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Remove()); }, T("UndoDelete"));
  EXPECT_EQ(project.TemplateArea.size(), 1u);
  EXPECT_EQ(view.shown, (std::vector<qint64>{2, 0}));
}

TEST_F(PageCommands, ActivateSwitchesTheSubtreeAndUndoBringsTheMixBack) {
  AddPage(2, 1, QStringLiteral("p"), true);
  AddPage(3, 2, QStringLiteral("c"), true)->Dyn().Assign(u"Active", false);
  AddPage(4, 3, QStringLiteral("g"));
  AddPage(5, 2, QStringLiteral("leaf"));           // no "HasSubPages": hands nothing down
  AddPage(6, 5, QStringLiteral("below the leaf"));
  auto active = [&] {
    QString s;
    for (size_t i = 2; i < project.Page.size(); ++i) s += project.Page[i]->Dyn().GetBool(u"Active") ? '1' : '0';
    return s;
  };
  view.listId = 2;
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().ToggleActivate()); }, T("UndoDeactivate"));
  EXPECT_EQ(active(), QStringLiteral("00001"));
  EXPECT_EQ(Journal().RecordCount(), 4);  // one change a switched page, the unchanged one too
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().ToggleActivate()); }, T("UndoActivate"));
  EXPECT_EQ(active(), QStringLiteral("11111"));
  Journal().Undo();
  Journal().Undo();
  EXPECT_EQ(active(), QStringLiteral("10111"));
  EXPECT_TRUE(view.shown.empty());  // the selection stays
}

TEST_F(PageCommands, ActivateInAVariantSetWritesItsOverride) {
  AddPage(2, 1, QStringLiteral("p"));
  view.listId = 2;
  claDynamicVariables::SetVarSet(2);
  ASSERT_TRUE(Commands().ToggleActivate());
  claDynamicVariables::SetVarSet(0);
  EXPECT_TRUE(project.GetPage(2)->Dyn().GetBool(u"Active"));
  claDynamicVariables::SetVarSet(2);
  EXPECT_FALSE(project.GetPage(2)->Dyn().GetBool(u"Active"));
}

TEST_F(PageCommands, PreviousEntryFollowsTheExpandedDrawOrder) {
  AddPage(2, 1, QStringLiteral("a"), true);
  AddPage(4, 1, QStringLiteral("b"));
  AddPage(3, 2, QStringLiteral("a1"));
  AddTemplatePage(10, QStringLiteral("t1"));
  AddTemplatePage(11, QStringLiteral("t2"));
  AddTemplateArea(12, QStringLiteral("x"));
  const std::pair<qint64, qint64> cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {10, 0}, {11, 10}, {12, 0}, {99, 0}};
  for (const auto& [id, previous] : cases) EXPECT_EQ(claProjectPageCommands::PreviousEntryExpanded(project, id), previous) << id;
}

// Regression: new pages started without template page and areas, so only the start page of a site
// made from a design had its header and menu. A new page takes the layout of the page beside it:
// its template page and, in order, an area for each shared area, without that page's own content.
TEST_F(PageCommands, ANewPageTakesTheTemplateAndSharedAreasOfThePageBesideIt) {
  AddTemplatePage(3, QStringLiteral("Master"));
  AddTemplateArea(10, QStringLiteral("Header"));
  AddTemplateArea(11, QStringLiteral("Footer"));
  claPage& start = *project.Page[1];
  start.Dyn().Assign(u"TemplatePage", qint64(3));
  const auto shared = [&](claPage& page, qint64 templateId) {
    auto area = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project),
                                              project.GetId(), QString());
    area->Dyn().Assign(u"Width", qint64(980));
    area->Dyn().Assign(u"TemplateArea", templateId);
    page.Area.push_back(std::move(area));
  };
  shared(start, 10);  // before the start page's own area with its text
  std::rotate(start.Area.begin() + 1, start.Area.end() - 1, start.Area.end());
  shared(start, 11);
  shared(start, 77);  // names no area template: a damaged file
  claPage* link = AddPage(4, 1, QStringLiteral("elsewhere"));
  link->Dyn().Assign(u"IsExternalMenuLink", true);
  claPage* plain = AddPage(5, 1, QStringLiteral("plain"));

  const struct {
    const char* name;
    qint64 selected;
    qint64 templatePage;
    std::vector<qint64> areas;  // the template each new area follows
  } cases[] = {
      {"the start page selected", 1, 3, {10, 11}},
      {"the project entry selected", 0, 3, {10, 11}},
      {"a menu link selected: the start page's layout", 4, 3, {10, 11}},
      {"a page without a layout selected", 5, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.listId = c.selected;
    ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Add(claProjectPageCommands::AddPage)); }, T("UndoInsert"));
    const claPage& made = *Last(project);
    EXPECT_EQ(made.Dyn().GetInt(u"TemplatePage"), c.templatePage);
    std::vector<qint64> areas;
    for (size_t i = 1; i < made.Area.size(); ++i) {
      areas.push_back(made.Area[i]->Dyn().GetInt(u"TemplateArea"));
      EXPECT_EQ(made.Area[i]->Dyn().GetInt(u"Width"), 980);
      EXPECT_EQ(made.Area[i]->Space[0]->Item.size(), 1u) << "the new area holds items of its own";
    }
    EXPECT_EQ(areas, c.areas);
  }
  EXPECT_EQ(start.Area.size(), 5u);
  EXPECT_EQ(plain->Area.size(), 2u);
}

// A menu lists the pages the commands add and copy. Once they no longer fit its rows it grows a
// row in the command's own step, its area grows with it, and one Undo returns the project byte for
// byte; a page that still fits changes no size.
TEST_F(PageCommands, AMenuGivenMorePagesGrowsWithItsAreaInTheCommandsStep) {
  claPage& start = *project.Page[1];
  start.Dyn().Assign(u"HasSubPages", true);
  claPageArea& area = *start.Area[1];
  area.Dyn().Assign(u"Height", qint64(30));
  auto made = claItemFactory::Create(QStringLiteral("Menu"), &project, std::make_unique<claDynamicVariables>(&project));
  claPageItem& menu = *made;
  for (const auto& [key, value] : {std::pair{u"Id", project.GetId()}, std::pair{u"Width", qint64(450)},
                                   std::pair{u"Height", qint64(30)}, std::pair{u"MainMenuWidth", qint64(200)},
                                   std::pair{u"MainMenuHeight", qint64(30)}, std::pair{u"MarginHorizontal", qint64(10)}})
    menu.Dyn().Assign(key, value);
  area.Space[0]->Item.push_back(std::move(made));
  view.listId = 1;
  const auto height = [&] { return menu.Dyn().GetInt(u"Height"); };

  // The start page and one page below it: one row of two.
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Add(claProjectPageCommands::AddPage)); }, T("UndoInsert"));
  EXPECT_EQ(height(), 30);
  // A third entry opens the second row.
  const qint64 areaBefore = area.GetAreaHeight();
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Add(claProjectPageCommands::AddPage)); }, T("UndoInsert"));
  EXPECT_EQ(height(), 70);
  EXPECT_EQ(area.GetAreaHeight() - areaBefore, 40);
  // A copy of the fourth entry fits the second row; the fifth, a copy too, opens the third.
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Duplicate()); }, T("UndoDuplicate"));
  EXPECT_EQ(height(), 70);
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Duplicate()); }, T("UndoDuplicate"));
  EXPECT_EQ(height(), 110);
  Journal().Undo();
  EXPECT_EQ(height(), 70);
  EXPECT_EQ(area.GetAreaHeight() - areaBefore, 40);
}

// A page given a menu title in its panel is one more entry of the menus that list it: the row's
// change grows them in its own step, and one Undo takes both back.
TEST_F(PageCommands, AMenuTitleGivenInThePanelGrowsTheMenusThatListThePage) {
  claPage& start = *project.Page[1];
  start.Dyn().Assign(u"HasSubPages", true);
  claPage& hidden = *AddPage(2, 1, QStringLiteral("hidden"));
  hidden.Dyn().Assign(u"HasMenuTitle", false);
  claPageArea& area = *start.Area[1];
  area.Dyn().Assign(u"Height", qint64(30));
  auto made = claItemFactory::Create(QStringLiteral("Menu"), &project, std::make_unique<claDynamicVariables>(&project));
  claPageItem& menu = *made;
  for (const auto& [key, value] : {std::pair{u"Id", project.GetId()}, std::pair{u"Width", qint64(200)},
                                   std::pair{u"Height", qint64(30)}, std::pair{u"MainMenuWidth", qint64(200)},
                                   std::pair{u"MainMenuHeight", qint64(30)}, std::pair{u"MarginHorizontal", qint64(10)}})
    menu.Dyn().Assign(key, value);
  area.Space[0]->Item.push_back(std::move(made));

  claPropertySections sections;
  hidden.CallBuildProperties(&sections);
  const claPropertyRow* title = nullptr;
  for (qsizetype i = 1; i <= sections.Count() && !title; ++i)
    for (const claPropertyRow& row : sections.Section(i)->rows.Rows())
      if (row.kind == claPropertyRow::Kind::TextMenuTitle) title = &row;
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(title->changed);
  const QByteArray before = Masked();
  const qint64 areaBefore = area.GetAreaHeight();
  // What the row's check box does: the step, the value, then the row's follow-up.
  title->changed();
  EXPECT_EQ(Masked(), before) << "a row that recorded nothing grows nothing";
  Journal().StopStep(T("UndoModification"));
  hidden.Dyn().SetValue(u"HasMenuTitle", true);
  title->changed();
  EXPECT_EQ(menu.Dyn().GetInt(u"Height"), 70);
  EXPECT_EQ(area.GetAreaHeight() - areaBefore, 40);
  Journal().Undo();
  EXPECT_EQ(Masked(), before);
}

// A menu in a shared area grows by a row when a new page passes its last row, in the step of the
// page's addition, so that the area holds every entry; it never shrinks and a drawer keeps its
// handle's size.
TEST_F(PageCommands, ANewPageGrowsEveryMenuItPassesInTheSameStep) {
  AddTemplatePage(3, QStringLiteral("Master"));
  claPageArea* header = AddTemplateArea(10, QStringLiteral("Header"));
  project.Page[1]->Dyn().Assign(u"HasSubPages", true);
  const struct {
    const char* name;
    qint64 type, width, height;
    std::vector<qint64> heights;  // after each of four added pages (the start page is the first entry)
  } cases[] = {
      {"two entries a row", 0, 240, 30, {30, 60, 60, 90}},
      {"one entry a row", 1, 120, 30, {60, 90, 120, 150}},
      {"taller than its entries: kept", 0, 240, 200, {200, 200, 200, 200}},
      {"a drawer", 5, 120, 40, {40, 40, 40, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (project.Page.size() > 2) project.Page.pop_back();
    header->Space[0]->Item.resize(1);
    auto item =
        claItemFactory::Create(QStringLiteral("Menu"), &project, std::make_unique<claDynamicVariables>(&project));
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", project.GetId());
    d.Assign(u"Top", qint64(100));
    d.Assign(u"Width", c.width);
    d.Assign(u"Height", c.height);
    d.Assign(u"MenuType", c.type);
    d.Assign(u"MainMenuWidth", qint64(120));
    d.Assign(u"MainMenuHeight", qint64(30));
    item->CallSetBase(&project);
    header->Space[0]->Item.push_back(std::move(item));
    const claDynamicVariables& menu = header->Space[0]->Item.back()->Dyn();
    view.listId = 1;
    for (const qint64 expected : c.heights) {
      ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().Add(claProjectPageCommands::AddPage)); }, T("UndoInsert"));
      EXPECT_EQ(menu.GetInt(u"Height"), expected);
      EXPECT_GE(header->GetAreaHeight(), 100 + expected) << "the area does not hold the menu";
      view.listId = 1;
    }
  }
}

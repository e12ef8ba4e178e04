/*
 * Checks what claProject::ShowItemById finds for an id and which calls it makes on the attached
 * claItemView. A recording view writes each call down as text and also changes the page and area
 * state, because later steps of the same search build on it. Each test starts from the small Site
 * below, looks up an id and compares the found pointers, the call list or the resulting selection.
 * The order of the calls matters: the page is shown first, then editing starts, then the space is
 * changed, and the selection is updated last.
 */
#include "claDynamicVariables.h"
#include "claException.h"
#include "claItemView.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <gtest/gtest.h>

namespace {
// Stands in for the project list and canvas: records the calls and follows Show like the list does.
class RecordingView : public claItemView {
 public:
  explicit RecordingView(claProject& p) : mProject(p) {}
  // Only the id is written down, not refresh. Ordinary pages are searched before page templates,
  // and an id that is neither, such as area template 40, leaves no page shown.
  void Show(qint64 id, bool refresh) override {
    calls.push_back(QStringLiteral("Show %1").arg(id));
    shown = mProject.GetPage(id);
    if (!shown) shown = mProject.GetTemplatePage(id);
  }
  claPage* ShownPage() const override { return shown; }
  void StartEdit(claPage& page, bool) override {
    calls.push_back(QStringLiteral("StartEdit"));
    page.EditSeletedArea = true;
    // Indexes with SelectedArea unchecked, so the area must have been selected on the page before
    // editing starts.
    page.Area[page.SelectedArea]->Edit = true;
  }
  void SkipToSpace(claPageArea& area, qint64 index) override {
    calls.push_back(QStringLiteral("SkipToSpace %1").arg(index));
    area.SpacePos = index;
    // Drops the old selection but keeps the entry at index 0. An item selected afterwards
    // therefore stands at index 1; selecting it before this call would lose it.
    area.Selected.resize(1);
  }
  void UpdateSelection(bool refresh) override { calls.push_back(QStringLiteral("Update %1").arg(refresh)); }

  QStringList calls;
  claPage* shown = nullptr;

 private:
  claProject& mProject;
};

class PlainItem : public claPageItem {};

// Adds spaces until the wanted index exists, so asking for space 2 also creates an empty space 1.
// The space owns the item; the returned pointer is only for looking at it.
claPageItem* AddItem(claProject& p, claPageArea& area, size_t space, qint64 id) {
  while (area.Space.size() <= space) area.Space.push_back(std::make_unique<claSpace>(&area));
  area.Space[space]->Item.push_back(claPageItem::New<PlainItem>(&p, nullptr, id));
  return area.Space[space]->Item.back().get();
}

claPageArea* AddArea(claProject& p, claPage& page, qint64 id) {
  page.Area.push_back(std::make_unique<claPageArea>(&p, nullptr, id, QString()));
  return page.Area.back().get();
}

// Pages 1 and 2; page 2 has areas 20 and 21, area 21 items 30 (space 0) and 31 (space 2);
// area template 40 with item 41; page template 50 with area 51 and item 52. Id 60 is twice:
// on a page template's item and on an area template's item.
struct Site {
  // Declared before the view, because the view is constructed with a reference to it.
  claProject p;
  RecordingView view{p};
  Site() {
    p.ItemView = &view;
    p.Page.push_back(std::make_unique<claPage>(&p, nullptr, 1, 0, QStringLiteral("index")));
    p.Page.push_back(std::make_unique<claPage>(&p, nullptr, 2, 1, QStringLiteral("b")));
    AddArea(p, *p.Page[2], 20);
    claPageArea* area = AddArea(p, *p.Page[2], 21);
    AddItem(p, *area, 0, 30);
    AddItem(p, *area, 2, 31);
    p.TemplateArea.push_back(std::make_unique<claPageArea>(&p, nullptr, 40, QStringLiteral("t")));
    AddItem(p, *p.TemplateArea[1], 0, 41);
    AddItem(p, *p.TemplateArea[1], 0, 60);
    p.TemplatePage.push_back(std::make_unique<claPage>(&p, nullptr, 50, 0, QStringLiteral("tp")));
    claPageArea* templateArea = AddArea(p, *p.TemplatePage[1], 51);
    AddItem(p, *templateArea, 0, 52);
    AddItem(p, *templateArea, 0, 60);
  }
};
}  // namespace

TEST(ProjectShowItem, NegativeIdSelectsTheProject) {
  // Any negative id stands for the project, so -7 is shown as -1 too.
  for (qint64 id : {-1, -7}) {
    Site s;
    auto found = s.p.ShowItemById(id, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Dyn, &s.p.Dyn());
    EXPECT_EQ(found->Page, nullptr);
    EXPECT_EQ(s.view.calls, QStringList{QStringLiteral("Show -1")});
  }
}

TEST(ProjectShowItem, UnknownIdFindsNothingAndShowsNothing) {
  for (qint64 id : {0, 999}) {
    Site s;
    EXPECT_FALSE(s.p.ShowItemById(id, true));
    EXPECT_TRUE(s.view.calls.isEmpty());
  }
}

TEST(ProjectShowItem, FoundObjectsAndWhatTheViewIsAsked) {
  // The expected calls are joined with "|", and the four flags say which pointers of the result
  // are set. Item 31 lies in space 2 of an area on page 2, so its page is shown, editing starts
  // and the space is changed. Item 41 belongs to an area template, which has no page, so StartEdit
  // is missing there.
  struct Case {
    qint64 id;
    const char* calls;
    bool page, area, space, item;
  } cases[] = {
      {2, "Show 2", true, false, false, false},
      {21, "Show 2|Update 0", true, true, false, false},
      {31, "Show 2|StartEdit|SkipToSpace 2|Update 0", true, true, true, true},
      {40, "Show 40|Update 0", false, true, false, false},
      {41, "Show 40|SkipToSpace 0|Update 0", false, true, true, true},
      {50, "Show 50", true, false, false, false},
      {51, "Show 50|Update 0", true, true, false, false},          // an area of a page template
      {52, "Show 50|StartEdit|SkipToSpace 0|Update 0", true, true, true, true},
      {60, "Show 40|SkipToSpace 0|Update 0", false, true, true, true},  // area templates come first
  };
  for (const Case& c : cases) {
    Site s;
    auto found = s.p.ShowItemById(c.id, false);
    ASSERT_TRUE(found) << c.id;
    EXPECT_EQ(s.view.calls.join(u'|'), QString::fromLatin1(c.calls)) << c.id;
    EXPECT_EQ(found->Page != nullptr, c.page) << c.id;
    EXPECT_EQ(found->Area != nullptr, c.area) << c.id;
    EXPECT_EQ(found->Space != nullptr, c.space) << c.id;
    EXPECT_EQ(found->Item != nullptr, c.item) << c.id;
    ASSERT_NE(found->Dyn, nullptr);
    // Dyn belongs to the innermost object found: for an item it is the item's record, not that of
    // its area or page.
    EXPECT_EQ(found->Dyn->GetInt(u"Id"), c.id);
  }
}

TEST(ProjectShowItem, ItemBecomesTheOnlySelectionInItsShownSpace) {
  Site s;
  claPage& page = *s.p.Page[2];
  claPageArea& area = *page.Area[2];
  // This selection in space 0 must be gone afterwards, which the size of 2 below confirms: the
  // fixed first entry and the item found.
  area.Selected.push_back(area.Space[0]->Item[1].get());  // another item was selected
  auto found = s.p.ShowItemById(31, true);
  ASSERT_TRUE(found);
  EXPECT_EQ(page.SelectedArea, 2);
  EXPECT_TRUE(page.EditSeletedArea);
  EXPECT_TRUE(area.Edit);
  EXPECT_EQ(area.SpacePos, 2);
  ASSERT_EQ(area.Selected.size(), 2u);
  EXPECT_EQ(area.Selected[1], area.Space[2]->Item[1].get());
  EXPECT_EQ(found->Space, area.Space[2].get());
  EXPECT_EQ(found->Item, area.Space[2]->Item[1].get());
  // The refresh argument arrives at UpdateSelection, here as 1.
  EXPECT_EQ(s.view.calls.last(), QStringLiteral("Update 1"));

  // An area of a page: selected, not edited.
  Site t;
  auto areaFound = t.p.ShowItemById(20, false);
  // Index 1 is the first area added, since index 0 is already taken in a new page.
  EXPECT_EQ(t.p.Page[2]->SelectedArea, 1);
  EXPECT_FALSE(t.p.Page[2]->EditSeletedArea);
  EXPECT_EQ(areaFound->Area, t.p.Page[2]->Area[1].get());
}

TEST(ProjectShowItem, WithoutAWindowFailsOnlyWhenSomethingIsToBeShown) {
  Site s;
  s.p.ItemView = nullptr;
  // An unknown id is answered before the view is needed, so a missing view does no harm here.
  EXPECT_FALSE(s.p.ShowItemById(999, false));
  EXPECT_THROW(s.p.ShowItemById(2, false), claNilObjectException);
  EXPECT_THROW(s.p.ShowItemById(-1, false), claNilObjectException);
}

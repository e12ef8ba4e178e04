// Where a growth may reach on a page: a frame fitted to its content moves what lies below it in
// its own area down by exactly its growth and nothing sideways, widens only into the room its
// area and the item beside it leave, and the work of a push follows its own area, not the size of
// the project.
#include "RecordingCanvasView.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claItemGrowth.h"
#include "claItemShape.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

#include <gtest/gtest.h>
#include <vector>

using claItemGrowth::Box;

namespace {

// A rectangle shape whose drawn outline asks for `needs` pixels each way (an odd number).
claPageItem* AddGrower(claProject& project, claPageArea& area, Box frame, qint64 needs) {
  claPageItem* item =
      claSiteFixtures::AddTypedItem(project, area, QStringLiteral("Shape"), frame.left, frame.top, frame.width, frame.height);
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"HasShape", true);
  d.Assign(u"Shape", qint64(claItemShape::Rectangle));
  d.Assign(u"HasBorder", true);
  d.Assign(u"BorderWidth", (needs - 1) / 2);
  return item;
}

Box FrameOf(const claPageItem& item) {
  const claPageItem::FrameBox f = item.OuterFrame();
  return {f.left, f.top, f.width, f.height};
}

class GrowthPlaces : public ::testing::Test {
 public:
  claProject project;
  claPage* page = nullptr;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claDynamicVariables::SetVarSet(0);
    project.Dyn().Assign(u"IdCounter", qint64(100));
    page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"));
  }
  void TearDown() override { claDynamicVariables::SetVarSet(0); }
};

}  // namespace

// Each row: one item that must grow (from `grown` to what its outline needs), the items around
// it in its own area and in the area beside it, and where each must end. Whatever the row, no
// item moves sideways, none lies past its area's right edge, and no two items that were apart
// before overlap after.
TEST_F(GrowthPlaces, AGrowthMovesOnlyWhatLiesBelowInItsOwnAreaAndOnlyDown) {
  struct Neighbour {
    bool ownArea;
    Box before, after;
  };
  const struct Case {
    const char* name;
    Box grown;
    qint64 needs;
    Box grownAfter;
    std::vector<Neighbour> around;
  } cases[] = {
      {"an item below in its own area moves down by the growth", {100, 100, 101, 41}, 101, {100, 100, 101, 101},
       {{true, {100, 160, 200, 40}, {100, 220, 200, 40}}}},
      {"an item below in the area beside stays", {100, 100, 101, 41}, 101, {100, 100, 101, 101},
       {{false, {100, 160, 200, 40}, {100, 160, 200, 40}}}},
      {"an item beside it stays, and the widening stops at its left edge", {100, 100, 41, 41}, 101, {100, 100, 80, 101},
       {{true, {180, 100, 60, 60}, {180, 100, 60, 60}}, {true, {100, 150, 60, 20}, {100, 210, 60, 20}}}},
      {"an item in another column below stays", {100, 100, 41, 41}, 101, {100, 100, 101, 101},
       {{true, {400, 200, 60, 60}, {400, 200, 60, 60}}}},
      {"an item below the one pushed moves with it", {100, 100, 101, 41}, 101, {100, 100, 101, 101},
       {{true, {100, 160, 300, 40}, {100, 220, 300, 40}}, {true, {350, 210, 40, 40}, {350, 270, 40, 40}}}},
      {"an item above and one overlapping it already stay", {100, 100, 101, 41}, 101, {100, 100, 101, 101},
       {{true, {100, 20, 200, 40}, {100, 20, 200, 40}}, {true, {150, 120, 30, 100}, {150, 120, 30, 100}}}},
      {"at the area's right edge it widens up to that edge only", {440, 100, 41, 41}, 101, {440, 100, 60, 101},
       {{true, {440, 160, 60, 30}, {440, 220, 60, 30}}}},
      {"at the area's bottom it grows the area, pushing below the edge", {100, 340, 101, 41}, 101,
       {100, 340, 101, 101}, {{true, {100, 390, 101, 10}, {100, 450, 101, 10}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->Area.resize(1);
    claPageArea* own = claSiteFixtures::AddArea(project, *page, 500, 400);
    claPageArea* beside = claSiteFixtures::AddArea(project, *page, 480, 400);
    claPageItem* grown = AddGrower(project, *own, c.grown, c.needs);
    std::vector<claPageItem*> around;
    for (const Neighbour& n : c.around)
      around.push_back(claSiteFixtures::AddItem(project, n.ownArea ? *own : *beside, 0, n.before.left, n.before.top,
                                                n.before.width, n.before.height, claColor(200, 0, 0)));
    const qint64 areaBefore = own->GetAreaHeight();

    ASSERT_EQ(claItemGrowth::FitAll(project), 1);
    EXPECT_EQ(FrameOf(*grown), c.grownAfter);
    for (size_t i = 0; i < around.size(); ++i) {
      const Box after = FrameOf(*around[i]);
      EXPECT_EQ(after, c.around[i].after) << "item " << i << " at " << after.left << ", " << after.top;
      EXPECT_EQ(after.left, c.around[i].before.left) << "item " << i << " moved sideways";
    }
    std::vector<Box> was{c.grown}, is{FrameOf(*grown)};
    for (size_t i = 0; i < around.size(); ++i)
      if (c.around[i].ownArea) {
        was.push_back(c.around[i].before);
        is.push_back(FrameOf(*around[i]));
      }
    for (size_t i = 0; i < is.size(); ++i) {
      EXPECT_LE(is[i].Right(), own->Width()) << "item " << i << " past its area's edge";
      for (size_t j = i + 1; j < is.size(); ++j)
        if (!was[i].Overlaps(was[j])) EXPECT_FALSE(is[i].Overlaps(is[j])) << i << " and " << j;
    }
    qint64 lowest = 0;
    for (const Box& b : is) lowest = std::max(lowest, b.Bottom());
    EXPECT_GE(own->GetAreaHeight(), std::max(areaBefore, lowest)) << "the area holds its lowest item";
  }
}

// A push looks into its own area: fitting ten times the pages, each with frames that must grow,
// looks into about ten times the areas (a walk of the project for each growth would look into a
// hundred times as many), and an edit's growth on the page its canvas shows looks into that
// page's areas only, however large the project.
TEST_F(GrowthPlaces, APushLooksIntoItsOwnAreaWhateverTheSizeOfTheProject) {
  const auto build = [](claProject& p, int pages) {
    p.Dyn().Assign(u"IdCounter", qint64(100));
    std::vector<claPageItem*> growers;
    for (int i = 0; i < pages; ++i) {
      claPage* pg = claSiteFixtures::AddPage(p, 0, QStringLiteral("p%1").arg(i), QStringLiteral("P%1").arg(i));
      claPageArea* area = claSiteFixtures::AddArea(p, *pg, 980, 400);
      claSiteFixtures::AddArea(p, *pg, 980, 100);
      for (int k = 0; k < 3; ++k) growers.push_back(AddGrower(p, *area, {20 + 200 * k, 20, 21, 21}, 61));
      claSiteFixtures::AddItem(p, *area, 0, 20, 60, 900, 20, claColor(0, 0, 200));
    }
    return growers;
  };
  const auto looked = [&](int pages) {
    claProject p;
    build(p, pages);
    const quint64 before = claItemGrowth::AreasLookedAt();
    EXPECT_EQ(claItemGrowth::FitAll(p), 3 * pages);
    return claItemGrowth::AreasLookedAt() - before;
  };
  const quint64 small = looked(10), large = looked(100);
  ASSERT_GT(small, 0u);
  EXPECT_LT(double(large) / double(small), 20.0) << small << " areas for 10 pages, " << large << " for 100";

  RecordingCanvasView canvas;
  claProject shown(&canvas);
  const std::vector<claPageItem*> growers = build(shown, 100);
  claPageItem& edited = *growers[3 * 60 + 1];
  canvas.page = shown.Page[61].get();
  canvas.area = canvas.page->Area[1].get();
  const quint64 before = claItemGrowth::AreasLookedAt();
  ASSERT_TRUE(edited.GrowToContent());
  EXPECT_LE(claItemGrowth::AreasLookedAt() - before, 4u) << "an edit's growth looked beyond its page";
}

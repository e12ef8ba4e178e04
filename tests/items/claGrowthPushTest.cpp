// An item that grows keeps clear of its neighbours: what lies below it moves down by as much, in
// the growth's own undo step; what lies beside it stays; two items that did not overlap before do
// not overlap after. The rule as geometry first, then every kind of growth on a page.
#include "RecordingCanvasView.h"
#include "model/PageCommandsFixture.h"

#include "Multilingual.h"
#include "PictureFixture.h"
#include "claBrowserProbe.h"
#include "claColor.h"
#include "claCreateWebsite.h"
#include "claDragItemStore.h"
#include "claExportPages.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claGalleryAddFilesThread.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claImportConfirmed.h"
#include "claItemForm.h"
#include "claItemGallery.h"
#include "claDropFit.h"
#include "claItemGrowth.h"
#include "claItemMenu.h"
#include "claItemText.h"
#include "claMediaDialogs.h"
#include "claMediaImportDialog.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProjectPageCommands.h"
#include "claPropertyRows.h"
#include "claPropertySections.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claTestTools.h"
#include "claToolItem.h"
#include "claToolItemFormElement.h"
#include "claTools.h"
#include "claUndoManager.h"
#include "claWaitFor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using claItemGrowth::Box;
using claItemGrowth::Move;

// Each row: the item's frame before and after, one neighbour, and where it must go: only ever
// down, by how far the frame's bottom went down.
TEST(GrowthRule, MovesWhatLiesBelowOrBesideAndNothingElse) {
  const Box before{100, 100, 200, 100};
  const Box taller{100, 100, 200, 160};
  const Box wider{100, 100, 260, 100};
  const struct Case {
    const char* name;
    Box after, other;
    Move move;
  } cases[] = {
      {"below, within its span", taller, {120, 220, 50, 50}, {0, 60}},
      {"below, touching its bottom", taller, {100, 200, 200, 10}, {0, 60}},
      {"below, partly under it", taller, {250, 300, 200, 40}, {0, 60}},
      {"below, outside its span", taller, {320, 220, 50, 50}, {0, 0}},
      {"beside it on the right", taller, {320, 150, 50, 50}, {0, 0}},
      {"above it", taller, {100, 20, 200, 50}, {0, 0}},
      {"overlapping it already", taller, {150, 150, 50, 100}, {0, 0}},
      {"to the left", taller, {10, 120, 50, 200}, {0, 0}},
      {"beside it, reached by its widening", wider, {320, 150, 50, 20}, {0, 0}},
      {"beside it, beyond its widening", wider, {400, 150, 50, 20}, {0, 0}},
      {"below it, within its widened span", wider, {320, 250, 50, 20}, {0, 0}},
      {"beside it, above its row", wider, {320, 20, 50, 20}, {0, 0}},
      {"a damaged frame of no size", taller, {150, 250, 0, 0}, {0, 60}},
      {"below it, its frame lowered by its top", {100, 160, 200, 100}, {120, 220, 50, 50}, {0, 60}},
      {"below it, its frame grown up by its top", {100, 40, 200, 160}, {120, 220, 50, 50}, {0, 0}},
      {"below it, its frame shrunk from below", {100, 100, 200, 40}, {120, 220, 50, 50}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Move> moves = claItemGrowth::Pushes(before, c.after, {c.other});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], c.move) << moves[0].dx << ", " << moves[0].dy;
  }
}

// A pushed item pushes what lies below it in turn, also outside the grown item's span, and no
// two items that were apart before overlap after.
TEST(GrowthRule, APushedItemPushesWhatLiesBelowIt) {
  const Box before{0, 0, 100, 100};
  const Box after{0, 0, 100, 180};
  const std::vector<Box> others{
      {0, 110, 300, 50},   // below the grown item, wider than it
      {250, 170, 80, 40},  // below the first one only
      {400, 170, 80, 40},  // below neither
      {200, 0, 40, 120},   // beside the grown item, beside the first one's span too
  };
  const std::vector<Move> moves = claItemGrowth::Pushes(before, after, others);
  EXPECT_EQ(moves, (std::vector<Move>{{0, 80}, {0, 80}, {0, 0}, {0, 0}}));
  std::vector<Box> placed = others;
  for (size_t i = 0; i < placed.size(); ++i) placed[i].top += moves[i].dy;
  placed.push_back(after);
  std::vector<Box> was = others;
  was.push_back(before);
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j)
      if (!was[i].Overlaps(was[j])) EXPECT_FALSE(placed[i].Overlaps(placed[j])) << i << " and " << j;
}

// A frame given its size by a command (Original size, its file's size) may widen over an item
// beside it: that item moves below the new frame, with what lies below it; for a growth that
// covers nothing new the moves are the plain growth's.
TEST(GrowthRule, AGivenSizeMovesWhatItNewlyCoversBelowIt) {
  const Box before{100, 100, 200, 100};
  const struct Case {
    const char* name;
    Box after;
    std::vector<Box> others;
    std::vector<Move> moves;
  } cases[] = {
      {"taller only: as a growth", {100, 100, 200, 160}, {{120, 220, 50, 50}, {320, 150, 50, 50}}, {{0, 60}, {0, 0}}},
      {"wider over the item beside", {100, 100, 260, 100}, {{320, 150, 50, 20}}, {{0, 50}}},
      {"wider and taller over the item beside and what lies below both",
       {100, 100, 400, 300},
       {{320, 150, 50, 20}, {320, 250, 50, 20}, {600, 175, 50, 20}, {100, 20, 100, 50}},
       {{0, 250}, {0, 250}, {0, 0}, {0, 0}}},
      {"overlapping it already stays", {100, 100, 260, 100}, {{250, 150, 50, 20}}, {{0, 0}}},
      {"smaller: nothing moves", {100, 100, 100, 50}, {{120, 220, 50, 50}}, {{0, 0}}},
      {"nothing around it", {100, 100, 400, 300}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Move> moves = claItemGrowth::PushesClear(before, c.after, c.others);
    EXPECT_EQ(moves, c.moves);
    std::vector<Box> placed = c.others;
    for (size_t i = 0; i < placed.size() && i < moves.size(); ++i) placed[i].top += moves[i].dy;
    for (size_t i = 0; i < placed.size(); ++i) {
      if (!c.others[i].Overlaps(before)) {
        EXPECT_FALSE(placed[i].Overlaps(c.after)) << i;
      }
      for (size_t j = i + 1; j < placed.size(); ++j) {
        if (!c.others[i].Overlaps(c.others[j])) {
          EXPECT_FALSE(placed[i].Overlaps(placed[j])) << i << " and " << j;
        }
      }
    }
  }
}

// New items move straight down together, as little as it takes for none of them to cover what
// lies there, and keep their places to one another.
TEST(GrowthRule, NewItemsLandTogetherBelowWhatTheyWouldCover) {
  const struct Case {
    const char* name;
    std::vector<claDropFit> boxes, others;
    qint64 down;
  } cases[] = {
      {"on an empty spot", {{0, 0, 100, 100}}, {{200, 0, 50, 50}}, 0},
      {"over one item", {{0, 0, 100, 100}}, {{50, 50, 100, 30}}, 80},
      {"over one item and onto the next below it", {{0, 0, 100, 100}}, {{50, 50, 100, 30}, {0, 120, 40, 40}}, 160},
      {"touching an item's bottom", {{0, 80, 100, 100}}, {{50, 50, 100, 30}}, 0},
      {"two together, the second over an item",
       {{0, 0, 100, 40}, {0, 60, 100, 40}},
       {{300, 0, 50, 50}, {20, 90, 20, 20}},
       50},
      {"beside an item", {{0, 0, 100, 100}}, {{100, 0, 50, 200}}, 0},
      {"nothing there", {{0, 0, 100, 100}}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 down = claDropFit::ClearDown(c.boxes, c.others);
    EXPECT_EQ(down, c.down);
    for (claDropFit b : c.boxes) {
      b.top += down;
      for (const claDropFit& o : c.others)
        EXPECT_FALSE(Box({b.left, b.top, b.width, b.height}).Overlaps({o.left, o.top, o.width, o.height}));
    }
  }
}

// Each row: the widest the item may become beside the others of its area.
TEST(GrowthRule, AWideningStaysInTheAreaAndShortOfTheItemBeside) {
  const Box item{100, 100, 200, 100};
  const struct Case {
    const char* name;
    qint64 areaWidth;
    std::vector<Box> others;
    qint64 room;
  } cases[] = {
      {"alone in a wide area", 980, {}, 880},
      {"at the area's right edge", 300, {}, 200},
      {"already past the area's right edge", 250, {}, 200},
      {"an item beside it on the right", 980, {{350, 120, 50, 50}}, 250},
      {"the nearest of two beside it", 980, {{500, 100, 50, 50}, {320, 190, 10, 30}}, 220},
      {"touching its right edge", 980, {{300, 100, 50, 50}}, 200},
      {"beside it but above its top", 980, {{350, 20, 50, 80}}, 880},
      {"beside it but below its bottom", 980, {{350, 200, 50, 80}}, 880},
      {"overlapping it already", 980, {{250, 120, 100, 50}}, 880},
      {"to its left", 980, {{10, 100, 50, 100}}, 880},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(claItemGrowth::Room(item, c.areaWidth, c.others), c.room);
  }
}

namespace {

// A start page with sub pages and one wide area, shown on a canvas that records what the model
// asks of it; the item that grows, a block below it (wider than it), a block beside it, and a
// block below the first block only.
class GrowingNeighbours : public ::testing::Test {
 public:
  RecordingCanvasView canvas;
  claProject project{&canvas};
  FakePageCommandView view;
  claPage* page = nullptr;
  claPageArea* area = nullptr;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claDynamicVariables::SetVarSet(0);
    project.Dyn().Assign(u"IdCounter", qint64(100));
    page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), true);
    area = claSiteFixtures::AddArea(project, *page, 980, 100);
    canvas.page = page;
    canvas.area = area;
    view.listId = page->Dyn().GetInt(u"Id");
  }
  void TearDown() override {
    claMediaDialogs::Install(nullptr);
    Host().DragItem().DragEnded();
    claDynamicVariables::SetVarSet(0);
  }
  claUndoManager& Journal() { return *project.UndoManager(); }

  template <class T>
  T* Put(std::unique_ptr<T> item, qint64 width, qint64 height) {
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Left", qint64(40));
    d.Assign(u"Top", qint64(20));
    d.Assign(u"Width", width);
    d.Assign(u"Height", height);
    T* raw = item.get();
    area->Item().push_back(std::move(item));
    return raw;
  }
  claItemMenu* AddMenu() {
    auto made = claPageItem::New<claItemMenu>(&project, nullptr, project.GetId());
    for (const auto& [key, value] : {std::pair{u"MainMenuWidth", qint64(200)}, std::pair{u"MainMenuHeight", qint64(30)},
                                     std::pair{u"MarginHorizontal", qint64(10)},
                                     std::pair{u"BaseFolder", page->Dyn().GetInt(u"Id")}})
      made->Dyn().Assign(key, value);
    return Put(std::move(made), 450, 30);
  }
  claItemGallery* AddGallery(int pictures) {
    auto made = claPageItem::New<claItemGallery>(&project, nullptr, project.GetId());
    for (int i = 0; i < pictures; ++i) made->SourceId.push_back(Photo(i));
    made->SaveContent();
    return Put(std::move(made), 400, 130);
  }
  qint64 Photo(int i) {
    return project.Media().InsertMedia(picture_fixture::Encode(picture_fixture::Quarters(40 + i, 30), "jpeg"),
                                       QStringLiteral("photo%1.jpg").arg(i), QImage(), QString());
  }
  claItemForm* AddForm() {
    auto made = claPageItem::New<claItemForm>(&project, nullptr, project.GetId());
    claToolItemForm::SetDefaultElements(*made);
    made->SaveContent();
    made->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
    made->Dyn().Assign(u"HasPrivacyOptIn", false);
    return Put(std::move(made), 400, 340);
  }
  claItemText* AddText() {
    auto store = std::make_unique<claDynamicVariables>(&project);
    store->Assign(u"Text", QStringLiteral("Hello|d~1|f~Arial|x~0|c~000000000|s~14|z~8|t~0~20~0|\\").toUtf8());
    return Put(claPageItem::New<claItemText>(&project, std::move(store), project.GetId()), 300, 40);
  }
  // The canvas's paint of the area: what the items drew last is what the model then knows.
  void Paint() {
    QImage surface(1000, 1400, QImage::Format_ARGB32_Premultiplied);
    claGraphics g(surface, 1.0);
    area->Update(g, 0, 0, 980, area->GetAreaHeight(), false);
  }
  void AddField(claItemForm& form) {
    area->Selected = {nullptr, &form};
    ASSERT_TRUE(form.CallEditActivate(-32000, -32000));
    claTools tools;
    tools.Editor = &canvas;
    form.CallBuildTools(&tools);
    ASSERT_GT(tools.Tools().size(), 2u);
    claToolDrag drag = tools.Tools()[2]->PrepareDrag(QPoint(200, 100));
    ASSERT_NE(drag.data, nullptr);
    form.CallDropObject(drag.data.get(), 0);
    form.CallEditDeactivate(-32000, -32000);
  }
  // Every item's frame, in list order.
  std::vector<Box> Frames() const {
    std::vector<Box> out;
    for (size_t i = 1; i < area->Item().size(); ++i) {
      const claPageItem::FrameBox f = area->Item()[i]->OuterFrame();
      out.push_back({f.left, f.top, f.width, f.height});
    }
    return out;
  }
};

}  // namespace

// Each kind of growth, each with a block below the item, one beside it and one below the first
// block only: the item grows, the blocks below move down by as much, the block beside stays, no
// two items that were apart overlap, the area grows with its lowest item, the whole is one step
// and one Undo returns every frame.
TEST_F(GrowingNeighbours, EveryGrowthMovesWhatLiesBelowInItsOwnStep) {
  struct Case {
    const char* name;
    std::function<claPageItem*(GrowingNeighbours&)> make;
    std::function<void(GrowingNeighbours&, claPageItem&)> grow;
  };
  const Case cases[] = {
      {"a menu given two pages", [](GrowingNeighbours& t) -> claPageItem* { return t.AddMenu(); },
       [](GrowingNeighbours& t, claPageItem&) {
         for (int i = 0; i < 2; ++i) {
           t.view.listId = t.page->Dyn().GetInt(u"Id");
           ASSERT_TRUE(claProjectPageCommands(t.project, t.view).Add(claProjectPageCommands::AddPage));
         }
       }},
      {"a gallery given pictures", [](GrowingNeighbours& t) -> claPageItem* { return t.AddGallery(3); },
       [](GrowingNeighbours& t, claPageItem& item) {
         std::vector<qint64> keys;
         for (int i = 3; i < 8; ++i) keys.push_back(t.Photo(i));
         static_cast<claItemGallery&>(item).PlaceImported(keys);
       }},
      {"a gallery given a folder", [](GrowingNeighbours& t) -> claPageItem* { return t.AddGallery(3); },
       [](GrowingNeighbours& t, claPageItem& item) {
         claMediaDialogs::Install(std::make_unique<claImportConfirmed>());
         QTemporaryDir folder;
         ASSERT_TRUE(folder.isValid());
         for (int i = 0; i < 5; ++i) {
           QFile out(QDir(folder.path()).filePath(QStringLiteral("photo%1.jpg").arg(i)));
           ASSERT_TRUE(out.open(QIODevice::WriteOnly));
           out.write(picture_fixture::Encode(picture_fixture::Quarters(60 + i, 40), "jpeg"));
         }
         auto& gallery = static_cast<claItemGallery&>(item);
         ASSERT_TRUE(gallery.CallEditActivate(-32000, -32000));
         const auto job = gallery.AddFromFolder(folder.path());
         ASSERT_NE(job, nullptr);
         ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }, kEventTurn, "the folder's import"));
         ASSERT_EQ(gallery.Count(), 8);
         gallery.CallEditDeactivate(-32000, -32000);
       }},
      {"a gallery given wider thumbnails in its panel, so fewer columns and more rows",
       [](GrowingNeighbours& t) -> claPageItem* { return t.AddGallery(3); },
       [](GrowingNeighbours& t, claPageItem& item) {
         claPropertySections sections;
         item.CallBuildPropertiesSelected(&sections);
         const claPropertyRow* width = nullptr;
         for (qsizetype i = 1; i <= sections.Count() && !width; ++i)
           for (const claPropertyRow& row : sections.Section(i)->rows.Rows())
             if (row.store == &item.Dyn() && row.key == u"IconWidth") width = &row;
         ASSERT_NE(width, nullptr);
         ASSERT_TRUE(width->changed);
         // What the row's field does: the step, the value, then the row's follow-up.
         t.Journal().StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
         item.Dyn().SetValue(u"IconWidth", qint64(190));
         width->changed();
       }},
      {"a form given a field", [](GrowingNeighbours& t) -> claPageItem* { return t.AddForm(); },
       [](GrowingNeighbours& t, claPageItem& item) { t.AddField(static_cast<claItemForm&>(item)); }},
      {"a text given lines", [](GrowingNeighbours& t) -> claPageItem* { return t.AddText(); },
       [](GrowingNeighbours&, claPageItem& item) {
         auto& text = static_cast<claItemText&>(item);
         ASSERT_TRUE(text.CallEditActivate(-32000, -32000));
         text.Text().SetSelection(0, text.Text().GetCharCount());
         QMimeData drop;
         drop.setText(QStringLiteral("Words enough to need more lines than the frame has. ").repeated(8));
         text.CallDropObject(&drop, 0);
         text.CallEditDeactivate(-32000, -32000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    area->Item().resize(1);
    area->Selected.resize(1);
    claPageItem* grown = c.make(*this);
    const claPageItem::FrameBox g = grown->OuterFrame();
    const qint64 right = g.left + g.width, bottom = g.top + g.height;
    claSiteFixtures::AddItem(project, *area, 0, g.left, bottom + 10, g.width + 150, 40, claColor(200, 0, 0));
    claSiteFixtures::AddItem(project, *area, 0, right + 20, g.top, 100, g.height, claColor(0, 200, 0));
    claSiteFixtures::AddItem(project, *area, 0, right + 60, bottom + 60, 80, 40, claColor(0, 0, 200));
    Paint();
    const std::vector<Box> before = Frames();
    const qint64 areaBefore = area->GetAreaHeight();
    const qint64 steps = Journal().Pos();

    c.grow(*this, *grown);
    if (::testing::Test::HasFatalFailure()) return;
    const std::vector<Box> after = Frames();
    ASSERT_EQ(after.size(), 4u);
    const qint64 grew = after[0].height - before[0].height;
    ASSERT_GT(grew, 0) << "the item grew";
    EXPECT_EQ(after[1].top - before[1].top, grew) << "the block below moves down by as much";
    EXPECT_EQ(after[2], before[2]) << "the block beside stays";
    EXPECT_EQ(after[3].top - before[3].top, grew) << "the block below the first moves with it";
    for (size_t i = 0; i < after.size(); ++i)
      for (size_t j = i + 1; j < after.size(); ++j)
        if (!before[i].Overlaps(before[j])) EXPECT_FALSE(after[i].Overlaps(after[j])) << i << " and " << j;
    EXPECT_EQ(area->GetAreaHeight() - areaBefore, grew) << "the area grows with its lowest item";
    // Each edit with its growth and its pushes is one step: one Undo per edit returns the journal
    // to where it stood.
    const int edits = std::string(c.name).starts_with("a menu") ? 2 : 1;
    for (int i = 0; i < edits; ++i) Journal().Undo();
    EXPECT_EQ(Journal().Pos(), steps) << "each edit and its growth are one step";
    EXPECT_EQ(Frames(), before) << "Undo returns every frame";
    EXPECT_EQ(area->GetAreaHeight(), areaBefore);
  }
}

// A menu in a shared area (an area template) is drawn under the items of every area that shows
// the template: what those areas hold below the menu moves down with its growth, in its step.
TEST_F(GrowingNeighbours, AMenuInASharedAreaMovesWhatTheAreasOverItHoldBelowIt) {
  project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project),
                                                               project.GetId(), QStringLiteral("Header")));
  claPageArea& shared = *project.TemplateArea.back();
  shared.Dyn().Assign(u"Width", qint64(980));
  shared.Dyn().Assign(u"Height", qint64(100));
  area->Dyn().Assign(u"TemplateArea", shared.Id());
  claItemMenu* menu = AddMenu();
  // AddMenu put it into the page's area; it belongs to the template.
  shared.Space[0]->Item.push_back(std::move(area->Item().back()));
  area->Item().pop_back();
  claPageItem* below = claSiteFixtures::AddItem(project, *area, 0, 40, 60, 300, 40, claColor(200, 0, 0));
  claPageItem* beside = claSiteFixtures::AddItem(project, *area, 0, 600, 20, 100, 30, claColor(0, 200, 0));
  const qint64 pos = Journal().Pos();
  for (int i = 0; i < 2; ++i) {
    view.listId = page->Dyn().GetInt(u"Id");
    ASSERT_TRUE(claProjectPageCommands(project, view).Add(claProjectPageCommands::AddPage));
  }
  const qint64 grew = menu->Dyn().GetInt(u"Height") - 30;
  ASSERT_GT(grew, 0);
  EXPECT_EQ(below->Dyn().GetInt(u"Top"), 60 + grew);
  EXPECT_EQ(beside->Dyn().GetInt(u"Top"), 20);
  Journal().Undo();
  Journal().Undo();
  EXPECT_EQ(Journal().Pos(), pos);
  EXPECT_EQ(below->Dyn().GetInt(u"Top"), 60);
  EXPECT_EQ(menu->Dyn().GetInt(u"Height"), 30);
}

// The page as a visitor meets it: a menu above a gallery is given two pages, and the
// gallery a folder of five pictures, with a footer area below. In the exported page the point at
// the middle of every menu entry belongs to that entry, and every thumbnail lies inside its area,
// uncovered.
TEST_F(GrowingNeighbours, AfterPagesAndPicturesEveryEntryIsReachableAndEveryThumbnailInItsArea) {
  SOLVANTO_REQUIRE_CHROMIUM();
  claItemMenu* menu = AddMenu();
  claItemGallery* gallery = AddGallery(3);
  gallery->Dyn().Assign(u"Top", qint64(60));
  claPageArea* footer = claSiteFixtures::AddArea(project, *page, 980, 120);
  claSiteFixtures::AddItem(project, *footer, 0, 0, 0, 980, 120, claColor(40, 40, 40));
  Paint();
  for (int i = 0; i < 2; ++i) {
    view.listId = page->Dyn().GetInt(u"Id");
    ASSERT_TRUE(claProjectPageCommands(project, view).Add(claProjectPageCommands::AddPage));
  }
  ASSERT_GT(menu->Dyn().GetInt(u"Height"), 30) << "the menu grew a row";
  claMediaDialogs::Install(std::make_unique<claImportConfirmed>());
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (int i = 0; i < 5; ++i) {
    QFile out(QDir(folder.path()).filePath(QStringLiteral("photo%1.jpg").arg(i)));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(picture_fixture::Encode(picture_fixture::Quarters(60 + i, 40), "jpeg"));
  }
  ASSERT_TRUE(gallery->CallEditActivate(-32000, -32000));
  const auto job = gallery->AddFromFolder(folder.path());
  ASSERT_NE(job, nullptr);
  ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }, kEventTurn, "the folder's import"));
  gallery->CallEditDeactivate(-32000, -32000);
  ASSERT_EQ(gallery->Count(), 8);

  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  const claExportedPages pages = claExportPages(project, out.path(), {page});
  ASSERT_EQ(pages.files.size(), 1);
  claBrowserProbe browser;
  claBrowserProbe::Options o;
  o.height = 1200;
  o.script = QStringLiteral(
                 "const inBox = (r, b) => r.left >= b.left - 0.5 && r.right <= b.right + 0.5 &&"
                 "                        r.top >= b.top - 0.5 && r.bottom <= b.bottom + 0.5;"
                 "const owns = (e, x, y) => { const hit = document.elementFromPoint(x, y); return !!hit && e.contains(hit); };"
                 "const menu = document.querySelector('.pageItem%1');"
                 "const gallery = document.querySelector('.pageItem%2');"
                 "if (!menu || !gallery) return {found: false};"
                 "const entries = [...menu.querySelectorAll('a')].map(a => {"
                 "  const r = a.getBoundingClientRect();"
                 "  return {text: a.textContent.trim(), reached: owns(a, r.left + r.width / 2, r.top + r.height / 2)};"
                 "});"
                 "const area = gallery.parentElement.getBoundingClientRect();"
                 "const thumbs = [...gallery.querySelectorAll('img')].map((img, n) => {"
                 "  const r = img.getBoundingClientRect();"
                 "  return {n, inside: inBox(r, area), seen: owns(img, r.left + r.width / 2, r.top + r.height / 2)};"
                 "});"
                 "return {found: true, entries, thumbs};")
                 .arg(menu->Dyn().GetInt(u"Id"))
                 .arg(gallery->Dyn().GetInt(u"Id"));
  const claBrowserProbe::Result r = browser.OpenFile(pages.files[0], o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonObject v = r.value.toObject();
  ASSERT_TRUE(v.value(QStringLiteral("found")).toBool());
  const QJsonArray entries = v.value(QStringLiteral("entries")).toArray();
  EXPECT_EQ(entries.size(), 3) << "the start page and the two new pages";
  for (const QJsonValue& e : entries)
    EXPECT_TRUE(e.toObject().value(QStringLiteral("reached")).toBool())
        << "the middle of the entry " << e.toObject().value(QStringLiteral("text")).toString().toStdString()
        << " belongs to another element";
  const QJsonArray thumbs = v.value(QStringLiteral("thumbs")).toArray();
  EXPECT_EQ(thumbs.size(), 8);
  for (const QJsonValue& t : thumbs) {
    const QJsonObject thumb = t.toObject();
    const int n = thumb.value(QStringLiteral("n")).toInt();
    EXPECT_TRUE(thumb.value(QStringLiteral("inside")).toBool()) << "thumbnail " << n << " outside its area";
    EXPECT_TRUE(thumb.value(QStringLiteral("seen")).toBool()) << "thumbnail " << n << " covered";
  }
}

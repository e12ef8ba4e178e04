// What comes back into a document after a font template grew (a deletion undone, an addition
// redone, a copy pasted) holds its content as the template now lays it out: its texts grow down
// and push what lies below them in their own area, in the step that brings them back, so that
// Undo and Redo then go back and forth between the same two states however often.
#include "RecordingCanvasView.h"
#include "core/claFontTestSupport.h"

#include "Multilingual.h"
#include "claClipboard.h"
#include "claColor.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHost.h"
#include "claItemGrowth.h"
#include "claItemText.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claUndoManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

using claItemGrowth::Box;

// Where the text and the block below it live, and how they come back.
enum class Place {
  // The places differ in how the text leaves the document and which journal call returns it: Undo
  // for the deletions, Redo for the added page, a paste for the copies.
  DeletedPage,
  DeletedPageBeforeAnotherStep,
  DeletedTemplatePage,
  DeletedAreaTemplate,
  DeletedItem,
  // A second text, in another area of the home page, stays in the document and grows with the
  // template, so the journal holds a growth that does not touch the restored item's area.
  DeletedItemWhileOthersGrew,
  AddedPageRedone,
  PastedArea,
  PastedItem
};

// The name is a readable sentence; the suite's name generator below turns it into the test's
// suffix, so two names must differ in their letters or digits.
struct Case {
  const char* name;
  Place place;
};
// GoogleTest finds this overload through the argument's namespace and prints the sentence instead
// of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each case starts from a project with one page, one empty area of 980 x 60 and one font template
// of size 14. Items are tracked by id through ItemOf and Frames, because the objects themselves
// are destroyed and made anew during a test.
class RestoredFit : public ::testing::TestWithParam<Case> {
 public:
  RecordingCanvasView canvas;
  std::unique_ptr<claProject> project;
  // Both pointers are borrowed from the project. They stay valid because no case takes the home
  // page or its first area out.
  claPage* home = nullptr;
  claPageArea* homeArea = nullptr;
  // Id of the template "Body", written into the text's runs and used again to find the template
  // when it is enlarged.
  qint64 body = 0;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claDynamicVariables::SetVarSet(0);
    project = std::make_unique<claProject>(&canvas);
    project->Dyn().Assign(u"IdCounter", qint64(100));
    home = claSiteFixtures::AddPage(*project, 0, QStringLiteral("index"), QStringLiteral("Home"));
    homeArea = claSiteFixtures::AddArea(*project, *home, 980, 60);
    canvas.page = home;
    canvas.area = homeArea;
    claFontTemplates& templates = project->FontTemplates();
    auto [style, store] = templates.NewTemplateStyle();
    store->Assign(u"SizeEnabled", true);
    store->Assign(u"Size", qint64(14));
    body = templates.AddFont(std::move(style), std::move(store), QStringLiteral("Body"));
  }
  // The clipboard is reached through the host and not through the project, so a copy made by one
  // case has to be cleared before the next. GoogleTest runs this before the fixture's members are
  // destroyed, so the project is still alive here.
  void TearDown() override {
    Host().ClipBoard().Clear();
    claDynamicVariables::SetVarSet(0);
  }
  claUndoManager& Journal() { return *project->UndoManager(); }
  // Called before the change is recorded or made. The caption comes from the language table, which
  // is why SetUp loads one first.
  void Step(const char* key) { Journal().StopStep(Multilingual::GetString(QString::fromLatin1(key))); }

  // A text whose runs take their size from the template, at 40, 20, fitted to it, and a block 10
  // below it.
  std::pair<qint64, qint64> TextAndBlock(claPageArea& area) {
    // The %1 in the run data takes the template's id. That ties the text to the template, so that
    // raising the template's size makes this text need more height.
    auto d = std::make_unique<claDynamicVariables>(project.get());
    d->Assign(u"Text", (QStringLiteral("A text of a few lines that wraps in its box as the owner typed it, every word "
                                       "of it shown.|d~1|x~%1|c~000000000|z~8|t~0~20~0|\\")
                            .arg(body))
                           .toUtf8());
    // The raw pointer is taken before the item moves into the list; moving the unique_ptr leaves
    // the item where it is, so the pointer stays good.
    auto made = claPageItem::New<claItemText>(project.get(), std::move(d), project->GetId());
    claPageItem* text = made.get();
    area.Space[0]->Item.push_back(std::move(made));
    text->Dyn().Assign(u"Left", qint64(40));
    text->Dyn().Assign(u"Top", qint64(20));
    text->Dyn().Assign(u"Width", qint64(200));
    text->Dyn().Assign(u"Height", qint64(10));
    // The fit must come before the block is made, since the block's top is read from the fitted
    // bottom: a text ending at 90 puts the block at 100.
    EXPECT_TRUE(text->FitNewFrame());
    claPageItem* block =
        claSiteFixtures::AddItem(*project, area, 0, 40, FrameOf(*text).Bottom() + 10, 300, 30, claColor(200, 0, 0));
    // Ids and not pointers, as the text may be destroyed and restored as another object.
    return {text->Dyn().GetInt(u"Id"), block->Dyn().GetInt(u"Id")};
  }
  // The template's size raised in the template dialog, as its style dialog writes it.
  void EnlargeTemplate() {
    // The scripted interface stands in for the dialog: the script raises the size from 14 to 30
    // and marks the dialog as changed. The interface installed before is put back afterwards,
    // because the script captures this call's scope and must not outlive it.
    auto ui = std::make_shared<claScriptedFontUi>();
    ui->TemplatesScript = [&](claFontTemplatesDialog& dialog) {
      dialog.FontTemplates->GetFont(body)->Dyn()->Assign(u"Size", qint64(30));
      dialog.Changed = true;
    };
    const std::shared_ptr<claFontUi> previous = claFontUi::Install(ui);
    EXPECT_TRUE(project->FontTemplates().ShowFontTemplatesEditor());
    claFontUi::Install(previous);
  }

  // Visits what is in the document now: pages, template pages and area templates. Loops start at 1
  // because the first slot of these lists holds no element; an area with a text and a block has an
  // item list of size 3.
  template <class F>
  void EachItem(F&& f) {
    const auto area = [&](claPageArea& a) {
      for (const auto& space : a.Space)
        for (size_t i = 1; i < space->Item.size(); ++i) f(*space->Item[i], a);
    };
    for (auto* pages : {&project->Page, &project->TemplatePage})
      for (size_t i = 1; i < pages->size(); ++i)
        for (size_t j = 1; j < (*pages)[i]->Area.size(); ++j) area(*(*pages)[i]->Area[j]);
    for (size_t i = 1; i < project->TemplateArea.size(); ++i) area(*project->TemplateArea[i]);
  }
  // Gives null for an item that is not in the document, which the test uses to check that a
  // deletion took effect.
  claPageItem* ItemOf(qint64 id) {
    claPageItem* found = nullptr;
    EachItem([&](claPageItem& item, claPageArea&) {
      if (item.Dyn().GetInt(u"Id") == id) found = &item;
    });
    return found;
  }
  // Every frame of the document by item id.
  std::map<qint64, Box> Frames() {
    // Comparing two of these maps checks the set of items as well as their frames: an item too
    // many or too few makes them unequal, while the order in the lists does not matter.
    std::map<qint64, Box> frames;
    EachItem([&](claPageItem& item, claPageArea&) { frames[item.Dyn().GetInt(u"Id")] = FrameOf(item); });
    return frames;
  }
  static Box FrameOf(const claPageItem& item) {
    const claPageItem::FrameBox f = item.OuterFrame();
    return {f.left, f.top, f.width, f.height};
  }
  // Measures first, so that MinHeight belongs to the current template size. With a content of 90,
  // paddings of 5 and borders of 1 the result is 1 + 5 + 90 + 5 + 1 = 102.
  static qint64 NeededHeight(claPageItem& item) {
    item.MeasureContent();
    const claDynamicVariables& d = item.Dyn();
    return d.GetInt(u"BorderTopWidth") + d.GetInt(u"PaddingTop") + item.MinHeight + d.GetInt(u"PaddingBottom") +
           d.GetInt(u"BorderBottomWidth");
  }
};

}  // namespace

TEST_P(RestoredFit, WhatComesBackAfterATemplateGrewHoldsItsTextInTheStepThatBringsIt) {
  const Case& c = GetParam();
  std::pair<qint64, qint64> ids;
  std::unique_ptr<claPage> gonePage;
  std::unique_ptr<claPageArea> goneArea;
  std::unique_ptr<claPageItem> goneItem;
  qint64 movedId = 0;
  // Set up, then taken out (or copied) before the template's change.
  switch (c.place) {
    case Place::DeletedPage:
    case Place::DeletedPageBeforeAnotherStep:
    case Place::AddedPageRedone: {
      claPage* page = claSiteFixtures::AddPage(*project, 0, QStringLiteral("about"), QStringLiteral("About"));
      ids = TextAndBlock(*claSiteFixtures::AddArea(*project, *page, 980, 60));
      // The index the page has in the list: with the empty first slot and the home page before it,
      // the new page is at 2.
      const qint64 at = qint64(project->Page.size()) - 1;
      if (c.place != Place::AddedPageRedone) {
        Step("UndoDelete");
        // Recorded while the page is still in the list and alive; only then is it moved out.
        Journal().ChangeRemovePage(*page, at);
        gonePage = std::move(project->Page.back());
        project->Page.pop_back();
        if (c.place == Place::DeletedPageBeforeAnotherStep) {
          // A later step, which the Undo of the deletion leaves in the redo tail.
          claPageItem* moved = claSiteFixtures::AddItem(*project, *homeArea, 0, 500, 20, 50, 50, claColor(0, 0, 200));
          movedId = moved->Dyn().GetInt(u"Id");
          Step("UndoModification");
          // Changed inside the step just opened, so that Undo brings Left back to 500 and Redo to
          // 600.
          moved->Dyn().SetValue(u"Left", qint64(600));
        }
      } else {
        // Added in a step of its own, as the page list's Add does, and taken back by Undo.
        gonePage = std::move(project->Page.back());
        project->Page.pop_back();
        Step("UndoInsert");
        Journal().ChangeAddPage(*gonePage, at);
        project->Page.push_back(std::move(gonePage));
        Journal().Undo();
        // Left are the empty first slot and the home page.
        ASSERT_EQ(project->Page.size(), size_t(2));
      }
      break;
    }
    case Place::DeletedTemplatePage: {
      claPage* layout = claSiteFixtures::AddTemplatePage(*project, QStringLiteral("Layout"), 980);
      ids = TextAndBlock(*claSiteFixtures::AddArea(*project, *layout, 980, 60));
      Step("UndoDelete");
      Journal().ChangeRemoveTemplatePage(*layout, qint64(project->TemplatePage.size()) - 1);
      gonePage = std::move(project->TemplatePage.back());
      project->TemplatePage.pop_back();
      break;
    }
    case Place::DeletedAreaTemplate: {
      auto shared = std::make_unique<claPageArea>(project.get(), std::make_unique<claDynamicVariables>(project.get()),
                                                  project->GetId(), QStringLiteral("Header"));
      shared->Dyn().Assign(u"Width", qint64(980));
      shared->Dyn().Assign(u"Height", qint64(60));
      project->TemplateArea.push_back(std::move(shared));
      ids = TextAndBlock(*project->TemplateArea.back());
      Step("UndoDelete");
      Journal().ChangeRemoveTemplateArea(*project->TemplateArea.back(), qint64(project->TemplateArea.size()) - 1);
      goneArea = std::move(project->TemplateArea.back());
      project->TemplateArea.pop_back();
      break;
    }
    case Place::DeletedItem:
    case Place::DeletedItemWhileOthersGrew: {
      // The block stays in the area; only the text goes, as the area's Delete takes it.
      ids = TextAndBlock(*homeArea);
      if (c.place == Place::DeletedItemWhileOthersGrew) TextAndBlock(*claSiteFixtures::AddArea(*project, *home, 980, 60));
      auto& list = homeArea->Item();
      ASSERT_EQ(list.size(), size_t(3));
      Step("UndoDelete");
      // The text is at 1, behind the empty first slot. After the move its slot holds null, so the
      // erase is needed to close the gap; the block then moves from 2 to 1.
      Journal().ChangeRemoveItem(*list[1], *homeArea, 1);
      goneItem = std::move(list[1]);
      list.erase(list.begin() + 1);
      break;
    }
    case Place::PastedArea: {
      ids = TextAndBlock(*homeArea);
      home->SelectedArea = 1;
      home->CopyToClipboard();
      break;
    }
    case Place::PastedItem: {
      claPageArea* second = claSiteFixtures::AddArea(*project, *home, 980, 60);
      ids = TextAndBlock(*second);
      // The selection has an empty first entry as the other lists do, so the text is entered at 1.
      second->Selected = {nullptr, ItemOf(ids.first)};
      second->CallMenuEditCopy();
      second->DeselectAll();
      break;
    }
  }
  // The removed objects are destroyed before the template grows. What returns later must therefore
  // be rebuilt from the journal, not be the old object put back.
  gonePage.reset();
  goneArea.reset();
  goneItem.reset();

  EnlargeTemplate();
  // Taken after the growth, so that it already holds the larger frames of whatever stayed in the
  // document. This is the state each later removal has to reach again.
  std::map<qint64, Box> before = Frames();
  const qsizetype steps = Journal().StepNames().size();

  // It comes back: a deletion by Undo, an addition by Redo, a copy by the paste.
  const bool pasted = c.place == Place::PastedArea || c.place == Place::PastedItem;
  // The condition groups as (pasted or added) ? Undo : Redo. A copy or an added page is taken away
  // by Undo; a deletion that was undone is taken away by Redo.
  const auto away = pasted || c.place == Place::AddedPageRedone ? &claUndoManager::Undo : &claUndoManager::Redo;
  const auto again = away == &claUndoManager::Undo ? &claUndoManager::Redo : &claUndoManager::Undo;
  qint64 textId = ids.first, blockId = ids.second;
  switch (c.place) {
    case Place::PastedArea:
      home->SelectedArea = 0;
      // The page's paste is given its step here, while the area's menu paste below is called
      // without one. Either way the count further down expects exactly one step more.
      Step("UndoPaste");
      home->PasteFromClipboard();
      ASSERT_EQ(home->Area.size(), size_t(3)) << "the copy is pasted";
      ASSERT_EQ(home->Area[2]->Item().size(), size_t(3));
      // Read from the pasted area, so that the checks look at the copy and not at the original,
      // which is still on the page.
      textId = home->Area[2]->Item()[1]->Dyn().GetInt(u"Id");
      blockId = home->Area[2]->Item()[2]->Dyn().GetInt(u"Id");
      break;
    case Place::PastedItem:
      homeArea->CallMenuEditPaste();
      ASSERT_EQ(homeArea->Item().size(), size_t(2)) << "the copy is pasted";
      textId = homeArea->Item()[1]->Dyn().GetInt(u"Id");
      // Only the text was copied, so 0 turns the checks on the block off.
      blockId = 0;
      break;
    default:
      if (c.place == Place::DeletedPageBeforeAnotherStep) {
        // The first Undo takes back only the later move. The reference frames are then taken anew,
        // since the moved item is back at 500.
        Journal().Undo();
        ASSERT_EQ(ItemOf(movedId)->Dyn().GetInt(u"Left"), 500);
        before = Frames();
      }
      (Journal().*again)();
      break;
  }
  claPageItem* text = ItemOf(textId);
  ASSERT_NE(text, nullptr) << "the text is back";
  EXPECT_GE(FrameOf(*text).height, NeededHeight(*text)) << "it holds its text at the template's new size";
  if (blockId != 0) {
    claPageItem* block = ItemOf(blockId);
    ASSERT_NE(block, nullptr);
    // The gap must be exactly the 10 of the setup: less means an overlap, more means the block was
    // pushed too far.
    EXPECT_EQ(FrameOf(*block).top - FrameOf(*text).Bottom(), 10) << "what lies below it moved clear";
    EXPECT_EQ(FrameOf(*block).left, 40) << "and only down";
  }
  // Undo and Redo leave the number of steps as it was and a paste adds one. A fit recorded by
  // itself would make the count one too high.
  EXPECT_EQ(Journal().StepNames().size(), steps + (pasted ? 1 : 0))
      << "the fit is no step of its own";

  // The step, fit and all, goes back and forth whole, and nothing drifts at each turn.
  const std::map<qint64, Box> restored = Frames();
  // Several turns, because a fit that adds a little each time would not have to show in the first
  // one.
  for (int turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    (Journal().*away)();
    EXPECT_EQ(Frames(), before) << "one step takes it away again, with what it pushed";
    (Journal().*again)();
    EXPECT_EQ(Frames(), restored) << "and brings it back as it came";
  }
  EXPECT_EQ(claItemGrowth::FitAll(*project), 0) << "every frame holds its content";
  if (movedId != 0) {
    // The step after it is still there to bring back, after the deletion.
    Journal().Redo();
    // The first Redo repeats the deletion, so the text is gone again; the second repeats the move
    // to 600. Two times Undo then has to lead back to the restored frames.
    EXPECT_EQ(ItemOf(ids.first), nullptr);
    Journal().Redo();
    EXPECT_EQ(ItemOf(movedId)->Dyn().GetInt(u"Left"), 600) << "the later step is kept whole";
    Journal().Undo();
    Journal().Undo();
    EXPECT_EQ(Frames(), restored);
  }
}

// One case for each value of Place; a new place needs an entry here to be run.
INSTANTIATE_TEST_SUITE_P(
    Places, RestoredFit,
    ::testing::Values(Case{"a page's deletion undone", Place::DeletedPage},
                      Case{"a page's deletion undone behind a later step", Place::DeletedPageBeforeAnotherStep},
                      Case{"a template page's deletion undone", Place::DeletedTemplatePage},
                      Case{"an area template's deletion undone", Place::DeletedAreaTemplate},
                      Case{"an item's deletion undone, the block below it stayed", Place::DeletedItem},
                      Case{"the same while a text on the page grew", Place::DeletedItemWhileOthersGrew},
                      Case{"a page's addition redone", Place::AddedPageRedone},
                      Case{"an area pasted from before the change", Place::PastedArea},
                      Case{"an item pasted from before the change", Place::PastedItem}),
    [](const ::testing::TestParamInfo<Case>& info) {
      // GoogleTest accepts no spaces or punctuation in test names, so only letters and digits are
      // kept: "a page's addition redone" becomes "apagesadditionredone". The cast matters because
      // isalnum is undefined for negative char values.
      std::string name;
      for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// The Edit and Arrange commands and the keys on an area's items, run through the real canvas: each
// change is one undo step whose undo gives the project's bytes before it and whose redo gives
// those after it; refused and empty commands leave no step and nothing changed.
#include "AreaPointerFixture.h"

#include "claClipboard.h"
#include "claTestUserInterface.h"
#include "claContextMenu.h"
#include "claItemGroup.h"
#include "claMedia.h"
#include "claMenuBar.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <gtest/gtest.h>
#include <functional>
#include <map>

namespace {

// Reads the property as an integer, which suits positions that land on whole pixels; Val below
// hands back the stored value, so that a fraction such as 149.5 can be checked exactly.
qint64 Int(const claPageItem& item, const char16_t* key) { return item.Dyn().GetInt(key); }
claValue Val(const claPageItem& item, const char16_t* key) { return item.Dyn().Value(key); }

// A page area with a plain item pair, a locked item, a group of two, an item half a pixel off
// the grid and a second space with an item of its own.
struct CommandsFixture : AreaPointerFixture {
  // Builds the stack, from back to front: a, b, locked, group, half. The two small items leave the
  // stack when they are grouped, so five items remain, and the expected counts in the tests below
  // start from that five.
  CommandsFixture() {
    // The clipboard belongs to the host and outlives a fixture, so it is emptied here and again in
    // the destructor; otherwise a copy made by one case would enable Paste in the next.
    Host().ClipBoard().Clear();
    // Link areas are drawn at their stored size: the frames align and distribute read are those.
    a = &Add(10, 20, 100, 50, "LinkShape");
    b = &Add(200, 5, 30, 300, "LinkShape");
    locked = &Add(400, 300, 40, 40);
    locked->Dyn().Assign(u"Locked", true);
    claPageItem& m1 = Add(50, 400, 20, 20);
    claPageItem& m2 = Add(90, 430, 20, 20);
    Select({&m1, &m2});
    canvas->RunCommand("FormatGroup");
    // The list of selected items keeps an empty first slot, so the group that the command has just
    // selected is at index 1.
    group = area->Selected.at(1);
    half = &Add(0, 100, 51, 20);
    // The fraction is written directly to the property, so the arrow and group tests can show that
    // moves keep the half pixel.
    half->Dyn().Assign(u"Left", 149.5);
    // The second space is not shown; nothing may touch it.
    area->Space.push_back(std::make_unique<claSpace>(area));
    // This item goes straight into the second space, so it gets its Id by hand. With the empty
    // first slot the space then counts 2 entries, the number the table test expects after every
    // command.
    auto other = claItemFactory::Create("Shape", &project, std::make_unique<claDynamicVariables>(&project));
    other->Dyn().Assign(u"Id", project.GetId());
    area->Space[1]->Item.push_back(std::move(other));
    area->DeselectAll();
    // Align and distribute work from the drawn frames, so the items have to be painted once before
    // a command runs.
    Paint();
  }
  ~CommandsFixture() { Host().ClipBoard().Clear(); }

  // The event is sent, not posted: the canvas has handled it by the time this returns, and the
  // caller can check the model at once.
  void Key(int key, bool autoRepeat = false, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent e(type, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(canvas, &e);
  }
  // A full key stroke. An arrow moves the items on the press, but the undo step is written only on
  // the release, so a press alone would leave the step count as it was.
  void Tap(int key) {
    Key(key);
    Key(key, false, QEvent::KeyRelease);
  }
  // The shown space's items from back to front, without the empty first slot. Indexes therefore
  // shift by one: Stack()[0] is Item()[1].
  std::vector<claPageItem*> Stack() {
    std::vector<claPageItem*> order;
    for (size_t i = 1; i < area->Item().size(); ++i) order.push_back(area->Item()[i].get());
    return order;
  }

  claPageItem* a = nullptr;
  claPageItem* b = nullptr;
  claPageItem* locked = nullptr;
  claPageItem* group = nullptr;
  claPageItem* half = nullptr;
};

}  // namespace

// One table over every command and key: the steps it adds and what it did to the model; the
// bytes before come back with undo and those after with redo.
TEST(AreaCommands, EveryCommandIsOneUndoStepOrNoneAndUndoRedoGiveTheBytesBack) {
  using F = CommandsFixture;
  // Each row gets a new fixture, so selection, run and check take the fixture as an argument and
  // hold no item pointers of their own. The selection function may also prepare the model, since
  // it runs before the bytes are recorded.
  struct Case {
    const char* name;
    std::function<std::vector<claPageItem*>(F&)> selection;
    std::function<void(F&)> run;
    int steps;
    std::function<void(F&)> check;
  };
  // Names items by pointer to member, because the items do not exist until the row's fixture is
  // built. The list is copied into a vector: the array behind an initializer_list is gone by the
  // time the returned function runs. The order given is kept, as duplicate and distribute depend
  // on it.
  const auto sel = [](std::initializer_list<claPageItem* F::*> members) {
    std::vector<claPageItem* F::*> list(members);
    return [list](F& f) {
      std::vector<claPageItem*> items;
      for (auto m : list) items.push_back(f.*m);
      return items;
    };
  };
  const auto command = [](const char* name) { return [name](F& f) { f.canvas->RunCommand(name); }; };
  const auto key = [](int k) { return [k](F& f) { f.Tap(k); }; };
  const auto none = [](F&) {};
  // The align rows follow from a spanning 10..110 by 20..70 and b spanning 200..230 by 5..305,
  // with a common box of 10..230 by 5..305. Right: a goes to 230 - 100 = 130. Center: the middle
  // is 120, so b goes to 120 - 15 = 105. Middle: 155 - 25 = 130 for a. Bottom: 305 - 50 = 255.
  // Distributing a and b vertically leaves 300 - 350 = -50 of free height, so b lands at 5 + 50 -
  // 50 = 5: the gap may be negative.
  const Case cases[] = {
      // Selection, copying and Escape change nothing in the document.
      {"select all", sel({}), command("EditSelectAll"), 0, [](F& f) { EXPECT_EQ(f.area->Selected.size(), 6u); }},
      {"deselect all", sel({&F::a}), command("EditDeselectAll"), 0, [](F& f) { EXPECT_EQ(f.area->Selected.size(), 1u); }},
      {"copy", sel({&F::a, &F::locked}), command("EditCopy"), 0,
       [](F& f) { EXPECT_TRUE(Host().ClipBoard().Contains("PageItem")); }},
      {"escape", sel({&F::a}), key(Qt::Key_Escape), 0, none},
      // Changes.
      {"cut", sel({&F::a}), command("EditCut"), 1, [](F& f) {
         // One of five items is gone, and the clipboard holds it: Cut is a copy and a removal in a
         // single step.
         EXPECT_EQ(f.Stack().size(), 4u);
         EXPECT_TRUE(Host().ClipBoard().Contains("PageItem"));
       }},
      {"clear", sel({&F::a, &F::b}), command("EditClear"), 1, [](F& f) { EXPECT_EQ(f.Stack().size(), 3u); }},
      {"duplicate a locked item", sel({&F::locked, &F::a}), command("EditDuplicate"), 1, [](F& f) {
         // Two copies on top of five items. They follow the order of selection, not of stacking:
         // locked was selected first, so its copy comes first, although a lies below it in the
         // stack.
         ASSERT_EQ(f.Stack().size(), 7u);
         claPageItem& copy = *f.Stack()[5];
         // The copy of a locked item comes out unlocked, while the source keeps its lock. That is
         // why Duplicate may run on a selection that Cut and Clear refuse.
         EXPECT_FALSE(copy.Dyn().GetBool(u"Locked"));
         EXPECT_TRUE(f.locked->Dyn().GetBool(u"Locked"));
         // The copy lies exactly over its source, at the same Left of 400, with no offset.
         EXPECT_EQ(Int(copy, u"Left"), 400);
         EXPECT_NE(Int(copy, u"Id"), Int(*f.locked, u"Id"));
         // The copies replace the old selection, so a following move acts on them and not on the
         // sources.
         EXPECT_EQ(f.area->Selected, (std::vector<claPageItem*>{nullptr, f.Stack()[5], f.Stack()[6]}));
       }},
      {"bring to front", sel({&F::a}), command("FormatBringToFront"), 1,
       [](F& f) { EXPECT_EQ(f.Stack().back(), f.a); }},
      {"bring forward", sel({&F::a}), command("FormatBringForward"), 1, [](F& f) { EXPECT_EQ(f.Stack()[1], f.a); }},
      {"send backward", sel({&F::half}), command("FormatSendBackward"), 1,
       [](F& f) { EXPECT_EQ(f.Stack()[3], f.half); }},
      {"send to back", sel({&F::half}), command("FormatSendToBack"), 1, [](F& f) { EXPECT_EQ(f.Stack()[0], f.half); }},
      {"lock", sel({&F::a, &F::locked}), command("FormatLock"), 1,
       [](F& f) { EXPECT_TRUE(f.a->Dyn().GetBool(u"Locked")); }},
      {"unlock", sel({&F::a, &F::locked}), command("FormatUnlock"), 1,
       [](F& f) { EXPECT_FALSE(f.locked->Dyn().GetBool(u"Locked")); }},
      {"group", sel({&F::b, &F::a}), command("FormatGroup"), 1, [](F& f) {
         // Two items leave the stack and one group enters it: 5 - 2 + 1 = 4. The group's own list
         // has an empty first slot too, hence 3 entries for two members.
         ASSERT_EQ(f.Stack().size(), 4u);
         auto* g = dynamic_cast<claItemGroup*>(f.Stack().back());
         ASSERT_TRUE(g);
         EXPECT_EQ(g->Item.size(), 3u);
       }},
      {"ungroup", sel({&F::group}), command("FormatUngroup"), 1, [](F& f) {
         // The group gives way to its two members, 5 - 1 + 2 = 6, and both are selected after the
         // empty slot.
         EXPECT_EQ(f.Stack().size(), 6u);
         EXPECT_EQ(f.area->Selected.size(), 3u);
       }},
      {"align left", sel({&F::a, &F::b}), command("AlignObjectsLeft"), 1,
       [](F& f) { EXPECT_EQ(Int(*f.b, u"Left"), 10); }},
      {"align center", sel({&F::a, &F::b}), command("AlignObjectsCenter"), 1,
       [](F& f) { EXPECT_EQ(Val(*f.b, u"Left"), claValue(105.0)); }},
      {"align right", sel({&F::a, &F::b}), command("AlignObjectsRight"), 1,
       [](F& f) { EXPECT_EQ(Int(*f.a, u"Left"), 130); }},
      {"align top", sel({&F::a, &F::b}), command("AlignObjectsTop"), 1, [](F& f) { EXPECT_EQ(Int(*f.a, u"Top"), 5); }},
      {"align middle", sel({&F::a, &F::b}), command("AlignObjectsMiddle"), 1,
       [](F& f) { EXPECT_EQ(Val(*f.a, u"Top"), claValue(5.0 + 125.0)); }},
      {"align bottom", sel({&F::a, &F::b}), command("AlignObjectsBottom"), 1,
       [](F& f) { EXPECT_EQ(Int(*f.a, u"Top"), 255); }},
      {"distribute horizontally", sel({&F::b, &F::a, &F::half}), command("DistributeObjectsHorizontally"), 1,
       [](F& f) { EXPECT_EQ(Int(*f.b, u"Left"), 10); }},
      {"distribute vertically", sel({&F::a, &F::b}), command("DistributeObjectsVertically"), 1,
       [](F& f) { EXPECT_EQ(Int(*f.b, u"Top"), 5); }},
      {"distribute evenly", sel({&F::b, &F::a}), command("DistributeObjectsEvenly"), 1,
       [](F& f) { EXPECT_EQ(Int(*f.a, u"Left"), 10 + 30 + 90); }},
      {"left arrow", sel({&F::a}), key(Qt::Key_Left), 1, [](F& f) { EXPECT_EQ(Int(*f.a, u"Left"), 9); }},
      {"right arrow on a half pixel", sel({&F::half}), key(Qt::Key_Right), 1,
       [](F& f) { EXPECT_EQ(Val(*f.half, u"Left"), claValue(150.5)); }},
      {"up arrow", sel({&F::a, &F::b}), key(Qt::Key_Up), 1, [](F& f) { EXPECT_EQ(Int(*f.b, u"Top"), 4); }},
      {"down arrow", sel({&F::group}), key(Qt::Key_Down), 1, [](F& f) { EXPECT_EQ(Int(*f.group, u"Top"), 401); }},
      {"backspace", sel({&F::a, &F::group}), key(Qt::Key_Backspace), 1, [](F& f) { EXPECT_EQ(f.Stack().size(), 3u); }},
      {"delete acts as backspace", sel({&F::b}), key(Qt::Key_Delete), 1, [](F& f) { EXPECT_EQ(f.Stack().size(), 4u); }},
      // Refused: a locked item pins the selection whatever reaches the handler.
      {"arrow with a locked item", sel({&F::a, &F::locked}), key(Qt::Key_Right), 0,
       [](F& f) { EXPECT_EQ(Int(*f.a, u"Left"), 10); }},
      {"backspace with a locked item", sel({&F::a, &F::locked}), key(Qt::Key_Backspace), 0, none},
      {"cut with a locked item", sel({&F::locked}), command("EditCut"), 0,
       [](F& f) { EXPECT_FALSE(Host().ClipBoard().Contains("PageItem")); }},
      {"clear with a locked item", sel({&F::a, &F::locked}), command("EditClear"), 0, none},
      {"front with a locked item", sel({&F::locked, &F::a}), command("FormatBringToFront"), 0, none},
      {"group with a locked item", sel({&F::locked, &F::a}), command("FormatGroup"), 0, none},
      {"align with a locked item", sel({&F::locked, &F::a}), command("AlignObjectsLeft"), 0, none},
      {"ungroup a locked group", sel({&F::group}), [](F& f) {
         // The lock is set and removed inside the run, because the recorded bytes have the group
         // unlocked; left on, it would look like a change made by the command. Assigning a
         // property directly adds no undo step.
         f.group->Dyn().Assign(u"Locked", true);
         f.canvas->RunCommand("FormatUngroup");
         f.group->Dyn().Assign(u"Locked", false);
       }, 0, none},
      // Refused: the condition fails or nothing would change.
      {"ungroup a plain item", sel({&F::a}), command("FormatUngroup"), 0, none},
      {"group one item", sel({&F::a}), command("FormatGroup"), 0, none},
      {"paste without items on the clipboard", sel({}), command("EditPaste"), 0, none},
      {"paste with an area on the clipboard", sel({}), [](F& f) {
         // The clipboard holds a null item under another type name, so the refusal has to come
         // from the name alone.
         Host().ClipBoard().SetItem(std::shared_ptr<int>(), "PageArea");
         f.canvas->RunCommand("EditPaste");
       }, 0, none},
      {"front of the top item", sel({&F::half}), command("FormatBringToFront"), 0, none},
      {"lock with nothing selected", sel({}), command("FormatLock"), 0, none},
      {"align with nothing selected", sel({}), command("AlignObjectsCenter"), 0, none},
      {"align what is aligned",
       [](F& f) {
         // This runs before the bytes are recorded, so the move of b to 10 belongs to the starting
         // state and the command finds nothing to change.
         f.b->Dyn().Assign(u"Left", qint64(10));
         return std::vector<claPageItem*>{f.a, f.b};
       },
       command("AlignObjectsLeft"), 0, none},
      {"arrow there and back", sel({&F::a}), [](F& f) {
         // Two presses and a single release form one move. It goes from 10 to 9 and back to 10,
         // and a move that ends where it began must leave no step.
         f.Key(Qt::Key_Left);
         f.Key(Qt::Key_Right);
         f.Key(Qt::Key_Right, false, QEvent::KeyRelease);
       }, 0, [](F& f) { EXPECT_EQ(Int(*f.a, u"Left"), 10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    F f;
    // Grouping in the fixture's constructor was itself a change, so the counter starts again from
    // zero here, and the step count is likewise compared with its value just before the run.
    f.saveChanges = 0;
    f.area->DeselectAll();
    // The items are added straight after the empty slot that DeselectAll leaves, which gives the
    // handler exactly the row's order and mix of locks.
    for (claPageItem* item : c.selection(f)) f.area->Selected.push_back(item);
    const QByteArray before = f.Bytes();
    const int steps = f.Steps();
    c.run(f);
    // The check runs before undo, while the model still shows the result of the command.
    c.check(f);
    // This has to stop the test: if the command left no step, the undo below would take back the
    // grouping done by the fixture and the later comparisons would mean nothing.
    ASSERT_EQ(f.Steps(), steps + c.steps);
    EXPECT_EQ(f.saveChanges, c.steps);
    EXPECT_EQ(f.area->Space[1]->Item.size(), 2u);
    if (c.steps == 0) {
      // Comparing the bytes also catches a refused command that changed something without
      // recording it. The rows for Select All and Escape pass here too, as the selection is not
      // part of the bytes.
      EXPECT_EQ(f.Bytes(), before);
      continue;
    }
    const QByteArray after = f.Bytes();
    EXPECT_NE(after, before);
    // The check that follows compares addresses only, so a selected pointer to an item that no
    // longer exists fails the test without being read.
    f.project.UndoManager()->Undo();
    EXPECT_EQ(f.Bytes(), before);
    // No item that undo took out stays selected.
    for (size_t i = 1; i < f.area->Selected.size(); ++i)
      EXPECT_NE(std::find_if(f.area->Item().begin() + 1, f.area->Item().end(),
                             [&](const auto& item) { return item.get() == f.area->Selected[i]; }),
                f.area->Item().end());
    // Redo has to bring back the same bytes, so items that the command created return with the ids
    // they had the first time.
    f.project.UndoManager()->Redo();
    EXPECT_EQ(f.Bytes(), after);
  }
}

// Forward puts the block just above the item over its topmost member: C and E pass F, giving
// ABDFCEG. Backward puts it just below the item under its lowest member: C and E go below B,
// giving ACEBDFG. A member already at the end does not stop the others: with G and A selected,
// Forward leaves G on top and brings A up beside it, giving BCDEFAG.
TEST(AreaCommands, StackingMovesTheSelectionAsOneBlockInItsOldOrder) {
  struct Case {
    const char* command;
    // Some rows list the indexes out of stacking order, such as {4, 2}, to show that C still ends
    // up below E.
    std::vector<int> selected;  // indexes into A..G
    const char* order;
  } cases[] = {
      {"FormatBringToFront", {2, 4}, "ABDFGCE"}, {"FormatBringForward", {2, 4}, "ABDFCEG"},
      {"FormatSendBackward", {2, 4}, "ACEBDFG"}, {"FormatSendToBack", {4, 2}, "CEABDFG"},
      {"FormatBringForward", {2}, "ABDCEFG"},    {"FormatSendBackward", {2}, "ACBDEFG"},
      {"FormatBringForward", {6, 0}, "BCDEFAG"}, {"FormatSendBackward", {0, 3}, "ADBCEFG"},
  };
  for (const auto& c : cases) {
    AreaPointerFixture f;
    // Letters are looked up by item address, so the commands have to move the items themselves; a
    // recreated item would have no letter and spoil the order string.
    std::map<claPageItem*, char> names;
    std::vector<claPageItem*> items;
    for (int i = 0; i < 7; ++i) {
      items.push_back(&f.Add(10 * i, 0, 10, 10));
      names[items.back()] = char('A' + i);
    }
    f.area->DeselectAll();
    for (int i : c.selected) f.area->Selected.push_back(items[size_t(i)]);
    // The block follows stacking order, but the selection list itself has to keep both its members
    // and the order in which they were selected.
    const std::vector<claPageItem*> selection = f.area->Selected;
    const QByteArray before = f.Bytes();
    f.canvas->RunCommand(c.command);
    std::string order;
    for (size_t i = 1; i < f.area->Item().size(); ++i) order += names[f.area->Item()[i].get()];
    EXPECT_EQ(order, c.order) << c.command;
    EXPECT_EQ(f.area->Selected, selection) << c.command;
    f.project.UndoManager()->Undo();
    EXPECT_EQ(f.Bytes(), before) << c.command;
  }
}

// The enabling table of the Edit and Arrange commands.
TEST(AreaCommands, MenuEnablingFollowsSelectionLocksGroupsAndTheClipboard) {
  struct Case {
    const char* name;
    std::vector<claPageItem* CommandsFixture::*> selection;
    const char* clipboard;
    QStringList enabled;
  };
  using F = CommandsFixture;
  // These need a selection without a single locked item. One item is enough, even for aligning and
  // distributing.
  const QStringList unlocked = {"EditCut", "EditClear", "FormatBringForward", "FormatBringToFront",
                                "FormatSendBackward", "FormatSendToBack", "AlignObjectsLeft", "AlignObjectsCenter",
                                "AlignObjectsRight", "AlignObjectsTop", "AlignObjectsMiddle", "AlignObjectsBottom",
                                "DistributeObjectsHorizontally", "DistributeObjectsVertically",
                                "DistributeObjectsEvenly"};
  // These need only a selection, locked or not. Copy and Duplicate leave the source alone, so a
  // lock does not stand in their way.
  const QStringList any = {"EditCopy", "EditDuplicate", "EditDeselectAll"};
  // Lock is offered while an unlocked item is selected and Unlock while a locked one is, so a
  // mixed selection gets both. Group wants at least two items and no lock, Ungroup a lone unlocked
  // group. Select All drops out once every item is selected.
  const Case cases[] = {
      {"nothing", {}, nullptr, {"EditSelectAll"}},
      {"nothing, items on the clipboard", {}, "PageItem", {"EditSelectAll", "EditPaste"}},
      {"nothing, an area on the clipboard", {}, "PageArea", {"EditSelectAll"}},
      {"one", {&F::a}, nullptr, QStringList{"EditSelectAll"} + any + unlocked + QStringList{"FormatLock"}},
      {"two", {&F::a, &F::b}, nullptr,
       QStringList{"EditSelectAll"} + any + unlocked + QStringList{"FormatLock", "FormatGroup"}},
      {"three, one locked", {&F::a, &F::b, &F::locked}, nullptr,
       QStringList{"EditSelectAll"} + any + QStringList{"FormatLock", "FormatUnlock"}},
      {"all locked", {&F::locked}, nullptr, QStringList{"EditSelectAll"} + any + QStringList{"FormatUnlock"}},
      {"a group", {&F::group}, nullptr,
       QStringList{"EditSelectAll"} + any + unlocked + QStringList{"FormatLock", "FormatUngroup"}},
      {"a group and an item", {&F::group, &F::a}, nullptr,
       QStringList{"EditSelectAll"} + any + unlocked + QStringList{"FormatLock", "FormatGroup"}},
      {"every item", {&F::a, &F::b, &F::locked, &F::group, &F::half}, nullptr,
       any + QStringList{"FormatLock", "FormatUnlock"}},
  };
  for (const Case& c : cases) {
    F f;
    if (c.clipboard) Host().ClipBoard().SetItem(std::shared_ptr<int>(), c.clipboard);
    f.area->DeselectAll();
    for (auto m : c.selection) f.area->Selected.push_back(f.*m);
    // Only membership counts here, so both lists are sorted before they are compared.
    QStringList expected = c.enabled, actual = f.area->EnabledCommands();
    expected.sort();
    actual.sort();
    EXPECT_EQ(actual, expected) << c.name;
  }
  // Locked group: neither group command.
  F f;
  f.group->Dyn().Assign(u"Locked", true);
  f.Select({f.group});
  EXPECT_FALSE(f.area->CommandEnabled("FormatUngroup"));
  EXPECT_FALSE(f.area->CommandEnabled("FormatGroup"));
}

// Each handler's guard answers for its own command alone; it must answer as the enabling list
// does for every command, whatever mix of locks, groups and clipboard contents it meets.
TEST(AreaCommands, EachCommandsGuardAgreesWithTheEnablingList) {
  using F = CommandsFixture;
  struct Case {
    const char* name;
    std::vector<claPageItem* F::*> selection;
    bool clipboard;
  };
  // The locked item stands first in one row and last in another, so a guard that looks only at one
  // end of the selection disagrees with the list.
  const Case cases[] = {
      {"nothing", {}, false},
      {"nothing, items on the clipboard", {}, true},
      {"one unlocked", {&F::a}, false},
      {"one locked", {&F::locked}, true},
      {"locked first, then unlocked", {&F::locked, &F::a, &F::b}, false},
      {"unlocked, then locked last", {&F::a, &F::b, &F::locked}, false},
      {"a group", {&F::group}, false},
      {"a group and an item", {&F::group, &F::half}, false},
      {"every item", {&F::a, &F::b, &F::locked, &F::group, &F::half}, true},
  };
  for (const bool lockedGroup : {false, true}) {
    for (const Case& c : cases) {
      F f;
      if (lockedGroup) f.group->Dyn().Assign(u"Locked", true);
      // The stored pointer is null; the type name alone has to enable Paste.
      if (c.clipboard) Host().ClipBoard().SetItem(std::shared_ptr<int>(), "PageItem");
      f.area->DeselectAll();
      for (auto m : c.selection) f.area->Selected.push_back(f.*m);
      const QStringList enabled = f.area->EnabledCommands();
      // Goes through the editor's whole list of names, so a command that the area does not offer
      // must be refused by its guard as well.
      for (const QString& name : claEditor::CommandNames())
        EXPECT_EQ(f.area->CommandEnabled(name), enabled.contains(name)) << c.name << ", " << name.toStdString()
                                                                        << (lockedGroup ? ", locked group" : "");
      EXPECT_FALSE(f.area->CommandEnabled("NoSuchCommand")) << c.name;
    }
  }
}

// The contextual menu holds the menu bar's own actions: one enabling pass serves both.
TEST(AreaCommands, TheContextualMenuSharesTheMenuBarsActions) {
  CommandsFixture f;
  claMenuBar bar;
  f.canvas->SetMenuBar(&bar);
  // The window's enabling pass starts with every entry off.
  QObject::connect(&bar, &claMenuBar::MenusAboutToShow, [&bar] {
    for (const QString& name : claEditor::CommandNames())
      if (bar.HasItem(name)) bar.Item(name)->setEnabled(false);
  });
  f.Select({f.group});
  QMenu menu;
  ASSERT_TRUE(f.canvas->Event_ConstructContextualMenu(&menu, 1, 1));
  QStringList names;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator() || action->objectName().startsWith("Help") || action->objectName().startsWith("Edit") ||
        action->objectName() == "claContexualMenuDestructionHelper")
      continue;
    names << action->objectName();
    // The name must exist in the bar before Item is asked for it. The next check compares
    // pointers: a second action with the same name would not do.
    ASSERT_TRUE(bar.HasItem(action->objectName()));
    EXPECT_EQ(action, bar.Item(action->objectName()));
  }
  EXPECT_EQ(names, (QStringList{"FormatBringForward", "FormatBringToFront", "FormatSendBackward", "FormatSendToBack",
                                "ArrangeAlignObjects", "ArrangeDistributeObjects", "FormatLock", "FormatUnlock",
                                "FormatGroup", "FormatUngroup"}));
  // A lone unlocked group is selected: it can be ungrouped, there is no second item to group it
  // with, and nothing is locked that could be unlocked.
  EXPECT_TRUE(bar.Item("FormatUngroup")->isEnabled());
  EXPECT_FALSE(bar.Item("FormatGroup")->isEnabled());
  EXPECT_FALSE(bar.Item("FormatUnlock")->isEnabled());
  // The bar is declared after the fixture and so is destroyed before it; the canvas has to let go
  // of the bar while both still exist.
  f.canvas->SetMenuBar(nullptr);

  // A single editable item adds its entry to edit the content; a locked one does not.
  claContextMenu data;
  f.Select({f.a});
  f.area->CallConstructContexualMenu(&data, 1, 1);
  ASSERT_EQ(data.Entries().size(), 14u);
  EXPECT_TRUE(data.Entries()[0].menuItem);
  EXPECT_FALSE(data.Entries()[9].enabled);  // FormatUnlock
}

// The first press and nine repeats make ten moves of one pixel, so a goes from 10 to 20 and b from
// 200 to 210, all in one step.
TEST(AreaCommands, AHeldArrowKeyIsOneStepAndAReleaseJournalsByItem) {
  CommandsFixture f;
  f.Select({f.a, f.b});
  const QByteArray before = f.Bytes();
  const int steps = f.Steps();
  f.Key(Qt::Key_Right);
  for (int i = 0; i < 9; ++i) {
    // A held key arrives as pairs of release and press marked as repeats. A repeated release must
    // not end the move, or each pair would become a step of its own.
    f.Key(Qt::Key_Right, true, QEvent::KeyRelease);
    f.Key(Qt::Key_Right, true);
  }
  EXPECT_EQ(f.Steps(), steps);
  // The selection changes during the move: the release still journals each moved item by itself.
  f.Select({f.b});
  f.Key(Qt::Key_Right, false, QEvent::KeyRelease);
  EXPECT_EQ(f.Steps(), steps + 1);
  EXPECT_EQ(Int(*f.a, u"Left"), 20);
  EXPECT_EQ(Int(*f.b, u"Left"), 210);
  // One undo has to bring back a as well, although it was no longer selected when the key was
  // released.
  f.project.UndoManager()->Undo();
  EXPECT_EQ(f.Bytes(), before);
}

TEST(AreaCommands, KeyMovesUnderAVariantSetMoveThatSetsPositions) {
  CommandsFixture f;
  claVarSetScope scope(3);
  // a already has a Left of 500 in set 3 while its base value stays 10; b has no value of its own
  // there and shows the base value of 200.
  f.a->Dyn().ValueXXX(u"Left", claValue(qint64(500)));
  f.Select({f.a, f.b});
  const QByteArray before = f.Bytes();
  // The move starts from the values visible in set 3 and writes its results there: 500 becomes 499
  // for a, and b gets a new entry of 199.
  f.Tap(Qt::Key_Left);
  EXPECT_EQ(Int(*f.a, u"Left"), 499);
  EXPECT_EQ(Int(*f.b, u"Left"), 199);
  {
    // Reads the base values, which the move must not touch. The inner scope ends with the braces,
    // so the undo below runs under set 3 again.
    claVarSetScope base(0);
    EXPECT_EQ(Int(*f.a, u"Left"), 10);
    EXPECT_EQ(Int(*f.b, u"Left"), 200);
  }
  f.project.UndoManager()->Undo();
  EXPECT_EQ(f.Bytes(), before);
  // Undo must remove the entry that the move added for b; writing 200 into the set would look the
  // same but cut b off from later changes to the base.
  EXPECT_FALSE(f.b->Dyn().HasKeyVs(u"Left"));
}

TEST(AreaCommands, GroupThenUngroupGivesEveryMemberItsGeometryBackExactly) {
  CommandsFixture f;
  f.a->Dyn().Assign(u"Left", qint64(10));
  f.a->Dyn().Assign(u"Top", qint64(20));
  f.b->Dyn().Assign(u"Left", qint64(200));
  f.b->Dyn().Assign(u"Top", qint64(5));
  f.Select({f.b, f.a});
  f.canvas->RunCommand("FormatGroup");
  auto* g = dynamic_cast<claItemGroup*>(f.area->Selected.at(1));
  ASSERT_TRUE(g);
  // The group's frame is the union of 10..110 by 20..70 and 200..230 by 5..305, which gives Left
  // 10, Top 5, Width 220 and Height 300.
  EXPECT_EQ(Int(*g, u"Left"), 10);
  EXPECT_EQ(Int(*g, u"Top"), 5);
  EXPECT_EQ(Int(*g, u"Width"), 220);
  EXPECT_EQ(Int(*g, u"Height"), 300);
  EXPECT_EQ(Int(*g, u"GroupWidth"), 220);
  EXPECT_EQ(Int(*g, u"GroupHeight"), 300);
  ASSERT_EQ(g->Item.size(), 3u);
  EXPECT_EQ(g->Item[1].get(), f.a);  // drawing order, not selection order
  // Members are stored relative to the group's corner: a becomes 10 - 10 = 0 and 20 - 5 = 15, and
  // b becomes 200 - 10 = 190.
  EXPECT_EQ(Int(*f.a, u"Left"), 0);
  EXPECT_EQ(Int(*f.a, u"Top"), 15);
  EXPECT_EQ(Int(*f.b, u"Left"), 190);
  EXPECT_EQ(Int(*f.b, u"Group"), Int(*g, u"Id"));
  // Moved and widened, then taken apart: members keep their offsets, unscaled.
  g->Dyn().Assign(u"Left", qint64(50));
  g->Dyn().Assign(u"Top", qint64(50));
  g->Dyn().Assign(u"Width", qint64(400));
  f.canvas->RunCommand("FormatUngroup");
  // Ungroup adds the group's new corner to the stored offsets: 50 + 0 and 50 + 15 for a, 50 + 190
  // = 240 for b. Scaling by 400/220 would have put b near 395 instead.
  EXPECT_EQ(Int(*f.a, u"Left"), 50);
  EXPECT_EQ(Int(*f.a, u"Top"), 65);
  EXPECT_EQ(Int(*f.b, u"Left"), 240);
  EXPECT_EQ(Int(*f.b, u"Top"), 50);
  EXPECT_EQ(Int(*f.a, u"Group"), 0);
  EXPECT_EQ(f.area->Selected, (std::vector<claPageItem*>{nullptr, f.a, f.b}));

  // A half pixel from Align Center survives a group and an ungroup as it was.
  f.Select({f.half, f.a});
  // The group starts at 50, the Left of a, so half is held at an offset of 99.5, and 50 + 99.5
  // gives 149.5 again. Rounding the offset on the way in or out would lose the half.
  f.canvas->RunCommand("FormatGroup");
  f.canvas->RunCommand("FormatUngroup");
  EXPECT_EQ(Val(*f.half, u"Left"), claValue(149.5));
  EXPECT_EQ(Val(*f.a, u"Left"), claValue(qint64(50)));
}

TEST(AreaCommands, GroupingDeeperThanTheStreamReadsIsRefusedWithAMessage) {
  CommandsFixture f;
  claPageItem* inner = f.group;
  // Nest the group into new groups until it is as deep as a file may hold.
  while (claItemGroup::NestingDepth(*inner) < claSpace::kMaxGroupDepth) {
    // Group needs two items, so every round adds a small partner; the new group then holds the
    // previous one and is one level deeper.
    claPageItem& partner = f.Add(0, 0, 5, 5);
    f.Select({inner, &partner});
    f.canvas->RunCommand("FormatGroup");
    inner = f.area->Selected.at(1);
  }
  claPageItem& partner = f.Add(0, 0, 5, 5);
  f.Select({inner, &partner});
  // Recorded after the last partner was added, since adding an item changes the bytes too.
  const QByteArray before = f.Bytes();
  const int steps = f.Steps();
  // Messages from the setup are dropped, so the one counted below comes from the refused command.
  TestUserInterface().Clear();
  f.canvas->RunCommand("FormatGroup");
  EXPECT_EQ(f.Steps(), steps);
  EXPECT_EQ(f.Bytes(), before);
  const QStringList messages = TestUserInterface().Messages();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages.front().contains("64")) << messages.front().toStdString();
}

// The frames span 100..150, 10..40 and 300..340, together 10..340. Right: 340 less each width
// gives 290, 310 and 300. Center: the middle is 175, giving 150, 160 and 155. Distribute: 330 -
// 120 = 210 is free, 105 for each gap, giving 10, then 10 + 50 + 105 = 165, then 165 + 30 + 105 =
// 300. The items are laid out in order of selection, so a comes first although b was further left.
TEST(AreaCommands, AlignAndDistributeFollowTheWorkedExample) {
  struct Case {
    const char* command;
    claValue a, b, c;
  } cases[] = {
      {"AlignObjectsLeft", qint64(10), qint64(10), qint64(10)},
      {"AlignObjectsRight", qint64(290), qint64(310), qint64(300)},
      {"AlignObjectsCenter", 150.0, 160.0, 155.0},
      {"DistributeObjectsHorizontally", qint64(10), qint64(165), qint64(300)},
  };
  for (const Case& c : cases) {
    AreaPointerFixture f;
    claPageItem& a = f.Add(100, 0, 50, 10, "LinkShape");
    claPageItem& b = f.Add(10, 20, 30, 10, "LinkShape");
    claPageItem& cc = f.Add(300, 40, 40, 10, "LinkShape");
    // A turned item is aligned by its own frame, not by the box of its turned corners.
    cc.Dyn().Assign(u"Rotation", qint64(45));
    f.Paint();
    f.Select({&a, &b, &cc});
    // Makes sure the frame in use is the item's own width of 40 and not the box around the turned
    // item, which would change the results expected below.
    ASSERT_EQ(cc.DrawWidth, 40);
    f.canvas->RunCommand(c.command);
    EXPECT_EQ(Val(a, u"Left"), c.a) << c.command;
    EXPECT_EQ(Val(b, u"Left"), c.b) << c.command;
    EXPECT_EQ(Val(cc, u"Left"), c.c) << c.command;
  }
  AreaPointerFixture f;
  claPageItem& a = f.Add(100, 0, 51, 10, "LinkShape");
  claPageItem& b = f.Add(10, 20, 30, 10, "LinkShape");
  claPageItem& c = f.Add(299, 40, 41, 10, "LinkShape");
  f.Paint();
  f.Select({&a, &b, &c});
  f.canvas->RunCommand("AlignObjectsCenter");
  // The common middle is 175 and the width is 51, so Left is 175 - 25.5 = 149.5: centering keeps
  // the half pixel.
  EXPECT_EQ(Val(a, u"Left"), claValue(149.5));
  a.Dyn().Assign(u"Left", qint64(100));
  a.Dyn().Assign(u"Width", qint64(50));
  b.Dyn().Assign(u"Left", qint64(10));
  c.Dyn().Assign(u"Left", qint64(299));
  // Positions and a width were assigned directly, so a new paint has to refresh the frames before
  // the next command reads them.
  f.Paint();
  f.canvas->RunCommand("DistributeObjectsHorizontally");  // free width 209 over two gaps: 104
  // The half pixel of each gap is dropped: 10, then 10 + 50 + 104 = 164, then 164 + 30 + 104 =
  // 298. The last item thus ends one pixel short of where it stood at 299.
  EXPECT_EQ(Int(a, u"Left"), 10);
  EXPECT_EQ(Int(b, u"Left"), 164);
  EXPECT_EQ(Int(c, u"Left"), 298);
}

// Copies travel with their pictures: a file three items use arrives once, and a second paste
// finds it there.
TEST(AreaCommands, CopyInOneProjectPasteIntoAnotherCarriesEachPictureOnce) {
  AreaPointerFixture source;
  QByteArray png;
  {
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
  }
  const qint64 key = source.project.Media().InsertMedia(png, "red.png", QImage(), QString());
  std::vector<claPageItem*> pictures;
  for (int i = 0; i < 3; ++i) {
    claPageItem& p = source.Add(10 * i, 0, 4, 4, "Picture");
    p.Dyn().Assign(u"FileId", key);
    pictures.push_back(&p);
  }
  source.Select({pictures[0], pictures[1], pictures[2]});
  source.canvas->RunCommand("EditCopy");
  // The copy brings the file along into the clipboard's own media library, once for the three
  // items that share it.
  EXPECT_EQ(Host().ClipBoard().Media().Count(), 1);

  AreaPointerFixture target;
  // Counted before the paste, so the checks do not depend on what a new project's library holds to
  // begin with.
  const qsizetype entries = target.project.Media().Count();
  target.canvas->RunCommand("EditPaste");
  ASSERT_EQ(target.area->Item().size(), 4u);
  EXPECT_EQ(target.project.Media().Count(), entries + 1);
  // The file id is read back from the pasted item, because the target project may number the file
  // differently from the source; the content is what has to match.
  const qint64 pasted = target.area->Item()[1]->Dyn().GetInt(u"FileId");
  EXPECT_EQ(target.project.Media().GetMedia(pasted), png);
  target.canvas->RunCommand("EditPaste");
  EXPECT_EQ(target.area->Item().size(), 7u);
  // The second paste adds three more items but no file, and all six items have to refer to the one
  // stored by the first paste.
  EXPECT_EQ(target.project.Media().Count(), entries + 1);
  for (size_t i = 1; i < target.area->Item().size(); ++i)
    EXPECT_EQ(target.area->Item()[i]->Dyn().GetInt(u"FileId"), pasted);
  // New ids each time; the copies in the clipboard stay unbound to the project that pasted.
  EXPECT_NE(target.area->Item()[1]->Dyn().GetInt(u"Id"), target.area->Item()[4]->Dyn().GetInt(u"Id"));
  // A new copy replaces the clipboard's library: it keeps only what the new content uses.
  target.Select({target.area->Item()[1].get()});
  // The item no longer refers to a file, so the copy that follows needs none and the clipboard's
  // library has to end up empty.
  target.area->Item()[1]->Dyn().Assign(u"FileId", qint64(0));
  target.canvas->RunCommand("EditCopy");
  EXPECT_EQ(Host().ClipBoard().Media().Count(), 0);
  Host().ClipBoard().Clear();
}

namespace {
// The program's host, with the system clipboard's text as it is set through the host.
class ClipboardTextHost : public claHost {
 public:
  // The host in place is remembered before this one is installed, so that the destructor can put
  // it back; the data folder is taken over from it.
  ClipboardTextHost() : mBefore(&claHost::Current()) {
    SetDataFolder(mBefore->DataFolder());
    claHost::Install(this);
  }
  ~ClipboardTextHost() override { claHost::Install(mBefore); }
  void SetClipboardText(const QString& text) override {
    // Records the text and then passes it on, so a test can check both the calls made and what the
    // system clipboard really holds.
    texts << text;
    claHost::SetClipboardText(text);
  }
  QStringList texts;

 private:
  claHost* mBefore;
};
}  // namespace

// Copy and Cut of items empty the system clipboard's text: a paste into another program would
// otherwise bring what was copied there before, as if it were the items.
TEST(AreaCommands, CopyAndCutOfItemsEmptyTheSystemClipboardsText) {
  for (const char* command : {"EditCopy", "EditCut"}) {
    SCOPED_TRACE(command);
    // Declared before the fixture and so destroyed after it: the fixture's destructor still uses
    // the host.
    ClipboardTextHost host;
    CommandsFixture f;
    // Set directly through Qt and not through the host, so it does not show up in the recorded
    // texts.
    QGuiApplication::clipboard()->setText(QStringLiteral("stale text"));
    f.Select({f.a, f.b});
    f.canvas->RunCommand(command);
    EXPECT_TRUE(Host().ClipBoard().Contains("PageItem"));
    // Exactly one call with an empty text is expected, for Cut as well as for Copy.
    EXPECT_EQ(host.texts, QStringList{QString()});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
  }
  // Nothing copied, nothing emptied.
  ClipboardTextHost host;
  CommandsFixture f;
  QGuiApplication::clipboard()->setText(QStringLiteral("kept text"));
  // The fixture's constructor ends with nothing selected, so Copy is refused here and must leave
  // the text of other programs alone.
  f.canvas->RunCommand("EditCopy");
  EXPECT_FALSE(Host().ClipBoard().Contains("PageItem"));
  EXPECT_TRUE(host.texts.isEmpty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept text"));
  // The system clipboard is shared by the whole process, so the text is removed before the next
  // test.
  QGuiApplication::clipboard()->clear();
}

// Two area templates naming each other (a damaged file): dropping the cached drawings ends.
TEST(AreaCommands, ClearingBuffersEndsOnATemplateChainThatComesBack) {
  AreaPointerFixture f;
  claProject& p = f.project;
  p.TemplateArea.push_back(
      std::make_unique<claPageArea>(&p, std::make_unique<claDynamicVariables>(&p), p.GetId(), QStringLiteral("B")));
  claPageArea* b = p.TemplateArea.back().get();
  f.area->Dyn().Assign(u"TemplateArea", b->Id());
  b->Dyn().Assign(u"TemplateArea", f.area->Id());
  // The chain lists two areas and stops where it would come back to one it has already listed.
  ASSERT_EQ(f.area->TemplateChain().size(), 2u);
  // There is no result to compare: the test passes when both calls return. It starts once from
  // each area, as either can be the entry into the loop.
  f.area->CallClearBuffer();
  b->CallClearBuffer();
}

// A pasted group is new all through: new ids for it and its members, which name the new group.
TEST(AreaCommands, APastedGroupAndItsMembersTakeNewIdsAndStayTogether) {
  CommandsFixture f;
  auto* source = dynamic_cast<claItemGroup*>(f.group);
  ASSERT_TRUE(source);
  f.Select({f.group});
  f.canvas->RunCommand("EditCopy");
  f.canvas->RunCommand("EditPaste");
  // A pasted item goes on top of the stack, so the new group is the last entry.
  auto* copy = dynamic_cast<claItemGroup*>(f.area->Item().back().get());
  ASSERT_TRUE(copy);
  ASSERT_NE(copy, source);
  ASSERT_EQ(copy->Item.size(), 3u);
  const qint64 id = Int(*copy, u"Id");
  EXPECT_NE(id, Int(*source, u"Id"));
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_NE(Int(*copy->Item[i], u"Id"), Int(*source->Item[i], u"Id"));
    EXPECT_EQ(Int(*copy->Item[i], u"Group"), id);
    // Members are stored relative to their group, so their Left stays the same in the copy.
    EXPECT_EQ(Int(*copy->Item[i], u"Left"), Int(*source->Item[i], u"Left"));
  }
  // Only the group is selected after the paste, not its members.
  EXPECT_EQ(f.area->Selected, (std::vector<claPageItem*>{nullptr, copy}));
}

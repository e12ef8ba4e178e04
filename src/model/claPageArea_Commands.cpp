// The Edit and Arrange commands on the items of an area's shown space, and its keys.
//
// Each command that changes the document first checks the condition under which the menus offer
// it: shortcuts, scripts and a stale contextual menu reach the handlers as well, so menu enabling
// cannot be their only guard. A command that fails its condition or would change nothing opens no
// undo step and leaves the document unchanged. Copies are made before a step is opened, so a copy
// that fails leaves model and journal as they were.
#include "claPageArea.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claClipboard.h"
#include "claContextMenu.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claItemGroup.h"
#include "claMedia.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claUndoManager.h"

#include <algorithm>
#include <cmath>

namespace {

using ItemList = std::vector<std::unique_ptr<claPageItem>>;
// What the clipboard holds for items: shared, because the clipboard's value must be copyable.
using ClipboardItems = std::shared_ptr<ItemList>;

bool IsLocked(const claPageItem& item) { return item.Dyn().Lookup(u"Locked", false).ToBoolean(); }

// A sum of two positions keeps a half pixel: integers stay integers, anything else is a double.
claValue Add(const claValue& a, const claValue& b) {
  if (a.IsInteger() && b.IsInteger()) return claValue(a.ToInt64() + b.ToInt64());
  return claValue(a.ToDouble() + b.ToDouble());
}
claValue Subtract(const claValue& a, const claValue& b) {
  if (a.IsInteger() && b.IsInteger()) return claValue(a.ToInt64() - b.ToInt64());
  return claValue(a.ToDouble() - b.ToDouble());
}
claValue Position(const claPageItem& item, QStringView key) {
  const claValue v = item.Dyn().Value(key);
  return v.IsDouble() ? v : claValue(v.ToInt64());
}

const char* const kAlign[] = {"AlignObjectsLeft",  "AlignObjectsCenter", "AlignObjectsRight",
                              "AlignObjectsTop",   "AlignObjectsMiddle", "AlignObjectsBottom",
                              "DistributeObjectsHorizontally", "DistributeObjectsVertically",
                              "DistributeObjectsEvenly"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared steps

claItemSet claPageArea::SelectedSet() const { return claItemSet(Selected.begin() + 1, Selected.end()); }

bool claPageArea::AnySelectedLocked() const {
  for (size_t i = 1; i < Selected.size(); ++i)
    if (Selected[i] && IsLocked(*Selected[i])) return true;
  return false;
}

void claPageArea::OpenStep(const char* nameKey) {
  FinishKeyMove();
  if (claUndoManager* journal = mProject ? mProject->UndoManager() : nullptr)
    journal->StopStep(Multilingual::GetString(QString::fromLatin1(nameKey)));
}

void claPageArea::CommandDone(bool refresh, bool selectionChanged) {
  if (selectionChanged) SelectionChanged();
  if (claCanvasView* view = mProject ? mProject->Editor : nullptr) {
    if (refresh) view->Refresh(false);
    view->CallSetUndoStep();
    view->CallSetSaveChanges();
  }
  SetModified();
}

// One item at a time (an undo takes items out one by one): plain comparisons, no set to build.
void claPageArea::ForgetItem(const claPageItem* item) {
  const auto same = [item](const claPageItem* other) { return other == item; };
  if (Selected.size() > 1 && same(Selected[1])) Selected[1]->claEditorPart::Edit = false;
  Selected.erase(std::remove_if(Selected.begin() + 1, Selected.end(), same), Selected.end());
  mGestureStart.erase(std::remove_if(mGestureStart.begin(), mGestureStart.end(),
                                     [&](const GestureStart& s) { return same(s.item); }),
                      mGestureStart.end());
  for (auto* list : {&mKeyMoveLeft, &mKeyMoveTop})
    list->erase(std::remove_if(list->begin(), list->end(), [&](const KeyMoveStart& s) { return same(s.item); }),
                list->end());
}

void claPageArea::ForgetItems(const claItemSet& gone) {
  if (gone.empty()) return;
  const auto in = [&gone](const claPageItem* item) { return gone.count(item) != 0; };
  if (Selected.size() > 1 && in(Selected[1])) Selected[1]->claEditorPart::Edit = false;
  Selected.erase(std::remove_if(Selected.begin() + 1, Selected.end(), in), Selected.end());
  mGestureStart.erase(
      std::remove_if(mGestureStart.begin(), mGestureStart.end(), [&](const GestureStart& s) { return in(s.item); }),
      mGestureStart.end());
  for (auto* list : {&mKeyMoveLeft, &mKeyMoveTop})
    list->erase(std::remove_if(list->begin(), list->end(), [&](const KeyMoveStart& s) { return in(s.item); }),
                list->end());
}

ItemList claPageArea::TakeSelection() {
  ItemList& items = Item();
  const auto selected = SelectedSet();
  ItemList taken;
  if (selected.empty()) return taken;
  // Top-most first, each at the index it has at that moment: undo puts them back bottom first.
  if (claUndoManager* journal = mProject ? mProject->UndoManager() : nullptr)
    for (size_t n = items.size() - 1; n >= 1; --n)
      if (selected.count(items[n].get())) journal->ChangeRemoveItem(*items[n], *this, qint64(n));
  ItemList kept;
  kept.reserve(items.size());
  kept.push_back(std::move(items[0]));
  for (size_t n = 1; n < items.size(); ++n)
    (selected.count(items[n].get()) ? taken : kept).push_back(std::move(items[n]));
  items = std::move(kept);
  // The selection itself is the caller's; only gestures must not keep the items taken, which are
  // exactly the selected ones.
  mGestureStart.erase(std::remove_if(mGestureStart.begin(), mGestureStart.end(),
                                     [&](const GestureStart& s) { return selected.count(s.item) != 0; }),
                      mGestureStart.end());
  return taken;
}

void claPageArea::InsertOnTop(ItemList items) {
  ItemList& list = Item();
  claUndoManager* journal = mProject ? mProject->UndoManager() : nullptr;
  list.reserve(list.size() + items.size());
  Selected.reserve(Selected.size() + items.size());
  for (auto& item : items) {
    if (journal) journal->ChangeAddItem(*item, *this, qint64(list.size()));
    Selected.push_back(item.get());
    list.push_back(std::move(item));
  }
}

// ---------------------------------------------------------------------------------------------
// Menu enabling

namespace {

// What a command needs of the area to be offered. One table serves both the list the menus are
// enabled from and the guard of each handler, so the two can never disagree.
enum class Needs : quint8 {
  ItemsLeftToSelect,
  ItemsOnClipboard,
  Selection,
  NoneLocked,         // a selection without a locked item
  SomeUnlocked,       // a selection with an item left to lock
  SomeLocked,
  SeveralNoneLocked,  // two or more, none locked
  OneUnlockedGroup,
};

struct Rule {
  const char* name;
  Needs needs;
};

constexpr Rule kEnabling[] = {
    {"EditSelectAll", Needs::ItemsLeftToSelect},
    {"EditPaste", Needs::ItemsOnClipboard},
    {"EditCopy", Needs::Selection},
    {"EditDuplicate", Needs::Selection},
    {"EditDeselectAll", Needs::Selection},
    {"EditCut", Needs::NoneLocked},
    {"EditClear", Needs::NoneLocked},
    {"FormatBringForward", Needs::NoneLocked},
    {"FormatBringToFront", Needs::NoneLocked},
    {"FormatSendBackward", Needs::NoneLocked},
    {"FormatSendToBack", Needs::NoneLocked},
    {"AlignObjectsLeft", Needs::NoneLocked},
    {"AlignObjectsCenter", Needs::NoneLocked},
    {"AlignObjectsRight", Needs::NoneLocked},
    {"AlignObjectsTop", Needs::NoneLocked},
    {"AlignObjectsMiddle", Needs::NoneLocked},
    {"AlignObjectsBottom", Needs::NoneLocked},
    {"DistributeObjectsHorizontally", Needs::NoneLocked},
    {"DistributeObjectsVertically", Needs::NoneLocked},
    {"DistributeObjectsEvenly", Needs::NoneLocked},
    {"FormatLock", Needs::SomeUnlocked},
    {"FormatUnlock", Needs::SomeLocked},
    {"FormatGroup", Needs::SeveralNoneLocked},
    {"FormatUngroup", Needs::OneUnlockedGroup},
};

// Whether `needs` holds for a selection (`selected`, its slot 0 unused) among `items` items.
// `locked` is the number of locked items selected when the caller has counted them all, else -1:
// a single command's guard then reads only as many locks as its own answer takes (Lock stops at
// the first unlocked item, Delete at the first locked one) and builds no list of names.
bool Holds(Needs needs, qint64 items, const std::vector<claPageItem*>& selected, qint64 locked) {
  const qint64 n = qint64(selected.size()) - 1;
  const auto noneLocked = [&] {
    if (locked >= 0) return locked == 0;
    return std::none_of(selected.begin() + 1, selected.end(), [](const claPageItem* i) { return IsLocked(*i); });
  };
  switch (needs) {
    case Needs::ItemsLeftToSelect: return items >= 1 && n < items;
    case Needs::ItemsOnClipboard: return Host().ClipBoard().Contains(QString::fromLatin1(claClipboard::kPageItem));
    case Needs::Selection: return n >= 1;
    case Needs::NoneLocked: return n >= 1 && noneLocked();
    case Needs::SomeUnlocked:
      if (locked >= 0) return locked < n;
      return std::any_of(selected.begin() + 1, selected.end(), [](const claPageItem* i) { return !IsLocked(*i); });
    case Needs::SomeLocked: return n >= 1 && !noneLocked();
    case Needs::SeveralNoneLocked: return n >= 2 && noneLocked();
    case Needs::OneUnlockedGroup:
      return n == 1 && !IsLocked(*selected[1]) && dynamic_cast<const claItemGroup*>(selected[1]);
  }
  return false;
}

}  // namespace

QStringList claPageArea::EnabledCommands() const {
  QStringList names;
  if (EditedItem()) return names;
  const qint64 m = qint64(const_cast<claPageArea&>(*this).Item().size()) - 1;
  // Most rules ask about locks: counted once for the whole list.
  qint64 locked = 0;
  for (size_t i = 1; i < Selected.size(); ++i)
    if (IsLocked(*Selected[i])) ++locked;
  for (const Rule& rule : kEnabling)
    if (Holds(rule.needs, m, Selected, locked)) names << QString::fromLatin1(rule.name);
  return names;
}

bool claPageArea::CommandEnabled(const QString& name) const {
  if (EditedItem()) return false;
  for (const Rule& rule : kEnabling)
    if (name == QLatin1StringView(rule.name))
      return Holds(rule.needs, qint64(const_cast<claPageArea&>(*this).Item().size()) - 1, Selected, -1);
  return false;
}

void claPageArea::Event_EnableMenuItems() {
  if (claPageItem* item = EditedItem()) return item->CallEnableMenuItems();
  claCanvasView* view = mProject ? mProject->Editor : nullptr;
  if (!view) return;
  for (const QString& name : EnabledCommands()) view->EnableMenuItem(name);
}

void claPageArea::Event_ConstructContexualMenu(claContextMenu* base, int x, int y) {
  if (!base) return;
  if (Selected.size() == 2 && Selected[1]) {
    claPageItem* item = Selected[1];
    item->CallConstructContexualMenu(base, x, y);
    if (item->CallIsEditable() && !item->claEditorPart::Edit && !IsLocked(*item)) {
      base->AddEntry(QStringLiteral("claMenuEditContentPageItem"),
                     Multilingual::GetString(QStringLiteral("ContexualMenuEditContent")),
                     [this] { StartEdit(-32000, -32000); });
      base->AddSeparator();
    }
  }
  const QStringList enabled = EnabledCommands();
  const auto entry = [&](const char* name) {
    base->AddMenuItem(QString::fromLatin1(name), enabled.contains(QString::fromLatin1(name)));
  };
  entry("FormatBringForward");
  entry("FormatBringToFront");
  entry("FormatSendBackward");
  entry("FormatSendToBack");
  base->AddSeparator();
  // A sub-menu is offered while one of its entries is.
  base->AddMenuItem(QStringLiteral("ArrangeAlignObjects"), enabled.contains(QStringLiteral("AlignObjectsLeft")));
  base->AddMenuItem(QStringLiteral("ArrangeDistributeObjects"),
                    enabled.contains(QStringLiteral("DistributeObjectsHorizontally")));
  base->AddSeparator();
  entry("FormatLock");
  entry("FormatUnlock");
  base->AddSeparator();
  entry("FormatGroup");
  entry("FormatUngroup");
  base->AddSeparator();
}

// ---------------------------------------------------------------------------------------------
// Clipboard, deletion, duplicates

void claPageArea::DeleteSelection() {
  ItemList& items = Item();
  const claItemSet gone = SelectedSet();
  // The lists that name the items let go of them first, while the items are still there.
  DeselectAll();
  ForgetItems(gone);
  claUndoManager* journal = mProject ? mProject->UndoManager() : nullptr;
  // Top-most first, each at the index it has at that moment: undo puts them back bottom first.
  // Each item is freed right after its record is written, while its store is still in the
  // processor's cache: freed in a pass of their own, the stores of thousands of items would all
  // be read from memory a second time.
  const auto closeGaps = [&items] { items.erase(std::remove(items.begin() + 1, items.end(), nullptr), items.end()); };
  try {
    for (size_t n = items.size() - 1; n >= 1; --n) {
      if (!gone.contains(items[n].get())) continue;
      if (journal) journal->ChangeRemoveItem(*items[n], *this, qint64(n));
      items[n].reset();
    }
  } catch (...) {
    closeGaps();
    throw;
  }
  closeGaps();
  CommandDone(false, true);
}

void claPageArea::CopyToClipboard() {
  if (Selected.size() < 2 || !mProject) return;
  // Items travel through the program's own clipboard alone. Text that another program put on the
  // system's would otherwise stay there, and a paste over there would bring it back instead.
  Host().SetClipboardText(QString());
  // A library of its own for each copy: it holds only what these items use, and the clipboard
  // keeps what it had until every copy is made.
  auto media = std::make_shared<claMedia>(nullptr);
  auto copies = std::make_shared<ItemList>(1);
  for (size_t i = 1; i < Selected.size(); ++i) {
    claPageItem* item = Selected[i];
    auto copy = item->CallDuplicate(nullptr, &mProject->Media(), media.get(), item->Dyn().GetInt(u"Id"));
    copy->Dyn().Assign(u"Locked", false);
    copies->push_back(std::move(copy));
  }
  Host().ClipBoard().SetItem(ClipboardItems(std::move(copies)), QString::fromLatin1(claClipboard::kPageItem),
                             std::move(media));
}

ItemList claPageArea::MakePasteCopies() {
  ItemList made;
  claClipboard& clipboard = Host().ClipBoard();
  if (!mProject || !clipboard.Contains(QString::fromLatin1(claClipboard::kPageItem))) return made;
  const auto* held = std::any_cast<ClipboardItems>(&clipboard.GetItem());
  if (!held || !*held || (*held)->size() < 2) return made;
  claMedia& target = mProject->Media();
  const QList<qint64> before = target.Keys();
  try {
    for (size_t i = 1; i < (*held)->size(); ++i) {
      claPageItem& entry = *(**held)[i];
      // Bound only while it is copied: the clipboard outlives the project that pastes.
      entry.CallSetBase(mProject);
      std::unique_ptr<claPageItem> copy;
      try {
        copy = entry.CallDuplicate(mProject, &clipboard.Media(), &target, 0);
      } catch (...) {
        entry.CallSetBase(nullptr);
        throw;
      }
      entry.CallSetBase(nullptr);
      copy->CallSetBase(mProject);
      made.push_back(std::move(copy));
    }
  } catch (...) {
    // The files copied for the items made so far go with them.
    const QList<qint64> after = target.Keys();
    for (qint64 key : after)
      if (!before.contains(key)) target.RemoveMedia(key);
    throw;
  }
  return made;
}

namespace {

std::vector<claPageItem*> ItemsOf(const ItemList& list) {
  std::vector<claPageItem*> items;
  items.reserve(list.size());
  for (const auto& item : list) items.push_back(item.get());
  return items;
}

}  // namespace

bool claPageArea::PasteFromClipBoard() {
  ItemList copies = MakePasteCopies();
  if (copies.empty()) return false;
  // The copies may have been made under other fonts and templates (before a template's change,
  // in another project), and where they were copied from something may lie now (their originals):
  // they land holding their content, clear of what is there, as dropped items do.
  Land(ItemsOf(copies));
  DeselectAll();
  InsertOnTop(std::move(copies));
  CommandDone(false, true);
  return true;
}

bool claPageArea::Event_MenuEditClear() {
  if (claPageItem* item = EditedItem()) return item->CallMenuEditClear();
  if (!CommandEnabled(QStringLiteral("EditClear"))) return false;
  OpenStep("UndoDelete");
  DeleteSelection();
  return false;
}

bool claPageArea::Event_MenuEditCopy() {
  if (claPageItem* item = EditedItem()) return item->CallMenuEditCopy();
  if (!CommandEnabled(QStringLiteral("EditCopy"))) return false;
  for (size_t i = 1; i < Selected.size(); ++i) Selected[i]->CallSave(false);
  CopyToClipboard();
  return false;
}

bool claPageArea::Event_MenuEditCut() {
  if (claPageItem* item = EditedItem()) return item->CallMenuEditCut();
  if (!CommandEnabled(QStringLiteral("EditCut"))) return false;
  for (size_t i = 1; i < Selected.size(); ++i) Selected[i]->CallSave(false);
  CopyToClipboard();
  OpenStep("UndoCut");
  DeleteSelection();
  return false;
}

bool claPageArea::Event_MenuEditPaste() {
  if (claPageItem* item = EditedItem()) return item->CallMenuEditPaste();
  if (!CommandEnabled(QStringLiteral("EditPaste"))) return false;
  ItemList copies = MakePasteCopies();
  if (copies.empty()) return false;
  OpenStep("UndoPaste");
  Land(ItemsOf(copies));
  DeselectAll();
  InsertOnTop(std::move(copies));
  CommandDone(false, true);
  return false;
}

bool claPageArea::Event_MenuEditDuplicate() {
  if (claPageItem* item = EditedItem()) return item->CallMenuEditDuplicate();
  if (!CommandEnabled(QStringLiteral("EditDuplicate")) || !mProject) return false;
  ItemList copies;
  copies.reserve(Selected.size());
  for (size_t i = 1; i < Selected.size(); ++i) {
    claPageItem* item = Selected[i];
    item->CallSave(false);
    auto copy = item->CallDuplicate(mProject, &mProject->Media(), &mProject->Media(), 0);
    copy->CallSetBase(mProject);
    copy->Dyn().Assign(u"Locked", false);
    copies.push_back(std::move(copy));
  }
  OpenStep("UndoDuplicate");
  // Beside its original a duplicate would lie on it: it lands below, as a paste does.
  Land(ItemsOf(copies));
  DeselectAll();
  InsertOnTop(std::move(copies));
  CommandDone(false, true);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Keys

bool claPageArea::Event_KeyDown(const QString& key) {
  if (claPageItem* item = EditedItem()) {
    if (item->CallKeyDown(key)) return true;
    if (key.size() == 1 && key.at(0).unicode() == 27) {
      StopEdit(-32000, -32000);
      return true;
    }
    return false;
  }
  if (key.size() != 1) return false;
  const char16_t code = key.at(0).unicode();
  const bool arrow = code >= 28 && code <= 31;
  // Delete acts as Backspace does.
  if (!arrow && code != 8 && code != 127) return false;
  if (AnySelectedLocked()) return false;
  if (!arrow) {
    if (Selected.size() > 1) {
      OpenStep("UndoDelete");
      DeleteSelection();
    }
    return true;
  }
  const bool vertical = code >= 30;
  const qint64 delta = (code == 28 || code == 30) ? -1 : 1;
  const QStringView name = vertical ? QStringView(u"Top") : QStringView(u"Left");
  std::vector<KeyMoveStart>& starts = vertical ? mKeyMoveTop : mKeyMoveLeft;
  // The first press of a move keeps each item's position from before it; repeats keep those.
  std::unordered_set<const claPageItem*> kept;
  kept.reserve(starts.size());
  for (const KeyMoveStart& s : starts) kept.insert(s.item);
  const bool varSet = claDynamicVariables::VarSet() != 0;
  for (size_t k = 1; k < Selected.size(); ++k) {
    claPageItem* item = Selected[k];
    claDynamicVariables& d = item->Dyn();
    // The value the user sees is the one moved: the active variant set's own when it has one.
    const claValue now = d.Value(name);
    if (kept.insert(item).second) starts.push_back(KeyMoveStart{item, now, varSet && d.HasKeyVs(name)});
    d.ValueXXX(name, now.IsDouble() ? claValue(now.ToDouble() + double(delta)) : claValue(now.ToInt64() + delta));
  }
  if (claCanvasView* view = mProject ? mProject->Editor : nullptr) view->Refresh(false);
  return true;
}

void claPageArea::Event_KeyUp(const QString&) { FinishKeyMove(); }

void claPageArea::FinishKeyMove() {
  claUndoManager* journal = mProject ? mProject->UndoManager() : nullptr;
  const bool varSet = claDynamicVariables::VarSet() != 0;
  const auto finish = [&](std::vector<KeyMoveStart>& starts, QStringView name) {
    bool moved = false;
    for (const KeyMoveStart& s : starts) moved = moved || !(s.item->Dyn().Value(name) == s.value);
    bool opened = false;
    for (const KeyMoveStart& s : starts) {
      claDynamicVariables& d = s.item->Dyn();
      const claValue now = d.Value(name);
      // Back to the state before the first press, then the journaled write of the end position.
      if (varSet && !s.hadOverride)
        d.RemoveVs(name);
      else
        d.ValueXXX(name, s.value);
      if (now == s.value) continue;
      if (!opened && journal) {
        journal->StopStep(Multilingual::GetString(QStringLiteral("UndoMove")));
        opened = true;
      }
      d.SetValue(name, now);
    }
    starts.clear();
    return moved;
  };
  const bool left = finish(mKeyMoveLeft, u"Left");
  const bool top = finish(mKeyMoveTop, u"Top");
  if (!left && !top) return;
  if (claCanvasView* view = mProject ? mProject->Editor : nullptr) {
    view->CallSetUndoStep();
    view->CallSetSaveChanges();
    view->RefreshProperties();
  }
  SetModified();
}

// ---------------------------------------------------------------------------------------------
// Stacking order

void claPageArea::Restack(Stacking order) {
  ItemList& items = Item();
  const auto selected = SelectedSet();
  std::vector<size_t> picked;  // old indexes of the selected items, ascending
  for (size_t n = 1; n < items.size(); ++n)
    if (selected.count(items[n].get())) picked.push_back(n);
  if (picked.empty()) return;
  const size_t k = picked.size();
  const size_t left = items.size() - 1 - k;  // the items that stay where they are, in order
  size_t base = 0;
  switch (order) {
    case Stacking::ToFront: base = left; break;
    case Stacking::ToBack: base = 0; break;
    case Stacking::Forward: base = picked.back() - k + (picked.back() - k < left ? 1 : 0); break;
    case Stacking::Backward: base = picked.front() >= 2 ? picked.front() - 2 : 0; break;
  }
  // Already a block at its place: the order would not change.
  bool same = true;
  for (size_t i = 0; i < k && same; ++i) same = picked[i] == base + 1 + i;
  if (same) return;

  OpenStep("UndoModification");
  if (claUndoManager* journal = mProject ? mProject->UndoManager() : nullptr) {
    for (size_t i = k; i-- > 0;) journal->ChangeRemoveItem(*items[picked[i]], *this, qint64(picked[i]));
    for (size_t i = 0; i < k; ++i) journal->ChangeAddItem(*items[picked[i]], *this, qint64(base + 1 + i));
  }
  ItemList moved, rest;
  moved.reserve(k);
  rest.reserve(left);
  for (size_t n = 1; n < items.size(); ++n) (selected.count(items[n].get()) ? moved : rest).push_back(std::move(items[n]));
  ItemList result;
  result.reserve(items.size());
  result.push_back(std::move(items[0]));
  for (size_t i = 0; i < base; ++i) result.push_back(std::move(rest[i]));
  for (auto& item : moved) result.push_back(std::move(item));
  for (size_t i = base; i < rest.size(); ++i) result.push_back(std::move(rest[i]));
  items = std::move(result);
  CommandDone(true, false);
}

#define CLA_STACKING(Handler, Dispatcher, Name, Order)          \
  bool claPageArea::Handler() {                                 \
    if (claPageItem* item = EditedItem()) return item->Dispatcher(); \
    if (CommandEnabled(QStringLiteral(Name))) Restack(Order);   \
    return false;                                               \
  }
CLA_STACKING(Event_MenuFormatBringToFront, CallMenuFormatBringToFront, "FormatBringToFront", Stacking::ToFront)
CLA_STACKING(Event_MenuFormatBringForward, CallMenuFormatBringForward, "FormatBringForward", Stacking::Forward)
CLA_STACKING(Event_MenuFormatSendBackward, CallMenuFormatSendBackward, "FormatSendBackward", Stacking::Backward)
CLA_STACKING(Event_MenuFormatSendToBack, CallMenuFormatSendToBack, "FormatSendToBack", Stacking::ToBack)
#undef CLA_STACKING

// ---------------------------------------------------------------------------------------------
// Locks

void claPageArea::SetLocked(bool locked) {
  std::vector<claPageItem*> changing;
  for (size_t i = 1; i < Selected.size(); ++i)
    if (IsLocked(*Selected[i]) != locked) changing.push_back(Selected[i]);
  if (changing.empty()) return;
  OpenStep("UndoModification");
  for (claPageItem* item : changing) item->Dyn().SetValue(u"Locked", locked);
  CommandDone(false, true);
}

bool claPageArea::Event_MenuFormatLock() {
  if (claPageItem* item = EditedItem()) return item->CallMenuFormatLock();
  if (CommandEnabled(QStringLiteral("FormatLock"))) SetLocked(true);
  return false;
}

bool claPageArea::Event_MenuFormatUnlock() {
  if (claPageItem* item = EditedItem()) return item->CallMenuFormatUnlock();
  if (CommandEnabled(QStringLiteral("FormatUnlock"))) SetLocked(false);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Groups

void claPageArea::Group() {
  if (Selected.size() < 2 || !mProject) return;
  ItemList& items = Item();
  const auto selected = SelectedSet();
  // One pass reads all the group needs of its members before anything changes: how deep they
  // nest, and the box of their stored frames (a half pixel of a position is kept, so that taking
  // the group apart again gives every member exactly its place back). The lowest member met first
  // wins a tie, as its position then names the group's.
  int depth = 0;
  bool first = true;
  claValue left, top;
  double right = 0, bottom = 0;
  for (size_t n = 1; n < items.size(); ++n) {
    claPageItem& m = *items[n];
    if (!selected.count(&m)) continue;
    depth = std::max(depth, claItemGroup::NestingDepth(m));
    const claValue l = Position(m, u"Left"), t = Position(m, u"Top");
    const double r = l.ToDouble() + double(m.Dyn().GetInt(u"Width"));
    const double b = t.ToDouble() + double(m.Dyn().GetInt(u"Height"));
    if (first || l.ToDouble() < left.ToDouble()) left = l;
    if (first || t.ToDouble() < top.ToDouble()) top = t;
    right = first ? r : std::max(right, r);
    bottom = first ? b : std::max(bottom, b);
    first = false;
  }
  if (first) return;
  // The stream reads groups back only so deep; a deeper one would make the file unreadable.
  if (depth + 1 > claSpace::kMaxGroupDepth) {
    Host().Error(Multilingual::GetString(QStringLiteral("GroupTooDeep"), QString::number(claSpace::kMaxGroupDepth)));
    return;
  }
  right = std::max(right, left.ToDouble());
  bottom = std::max(bottom, top.ToDouble());
  auto group = claPageItem::New<claItemGroup>(mProject, std::make_unique<claDynamicVariables>(mProject),
                                              mProject->GetId());
  const qint64 width = qint64(std::ceil(right - left.ToDouble()));
  const qint64 height = qint64(std::ceil(bottom - top.ToDouble()));
  claDynamicVariables& g = group->Dyn();
  g.Assign(u"Left", left);
  g.Assign(u"Top", top);
  g.Assign(u"Width", width);
  g.Assign(u"Height", height);
  g.Assign(u"GroupWidth", width);
  g.Assign(u"GroupHeight", height);
  const qint64 id = g.GetInt(u"Id");

  OpenStep("UndoGroup");
  DeselectAll();
  mGestureStart.erase(std::remove_if(mGestureStart.begin(), mGestureStart.end(),
                                     [&](const GestureStart& s) { return selected.count(s.item) != 0; }),
                      mGestureStart.end());
  // Top-most first, each at the index it has at that moment (undo puts them back bottom first);
  // each member is recorded as it was and made relative to the group at once, in one visit.
  claUndoManager* journal = mProject->UndoManager();
  ItemList members;
  members.reserve(selected.size());
  for (size_t n = items.size() - 1; n >= 1; --n) {
    if (!selected.count(items[n].get())) continue;
    if (journal) journal->ChangeRemoveItem(*items[n], *this, qint64(n));
    claPageItem& m = *items[n];
    claDynamicVariables& d = m.Dyn();
    d.Assign(u"Left", Subtract(Position(m, u"Left"), left));
    d.Assign(u"Top", Subtract(Position(m, u"Top"), top));
    d.Assign(u"Group", id);
    members.push_back(std::move(items[n]));
  }
  items.erase(std::remove(items.begin() + 1, items.end(), nullptr), items.end());
  for (auto it = members.rbegin(); it != members.rend(); ++it) group->Item.push_back(std::move(*it));
  ItemList added;
  added.push_back(std::move(group));
  InsertOnTop(std::move(added));
  CommandDone(false, true);
}

void claPageArea::Ungroup() {
  if (Selected.size() != 2 || !dynamic_cast<claItemGroup*>(Selected[1])) return;
  OpenStep("UndoUngroup");
  ItemList taken = TakeSelection();
  DeselectAll();
  auto* group = static_cast<claItemGroup*>(taken.front().get());
  const claValue left = Position(*group, u"Left"), top = Position(*group, u"Top");
  ItemList members;
  for (size_t i = 1; i < group->Item.size(); ++i) {
    claPageItem& m = *group->Item[i];
    claDynamicVariables& d = m.Dyn();
    d.Assign(u"Left", Add(Position(m, u"Left"), left));
    d.Assign(u"Top", Add(Position(m, u"Top"), top));
    d.Assign(u"Group", qint64(0));
    members.push_back(std::move(group->Item[i]));
  }
  group->Item.resize(1);
  InsertOnTop(std::move(members));
  CommandDone(false, true);
}

bool claPageArea::Event_MenuFormatGroup() {
  if (claPageItem* item = EditedItem()) return item->CallMenuFormatGroup();
  if (!CommandEnabled(QStringLiteral("FormatGroup"))) return false;
  Group();
  return true;
}

bool claPageArea::Event_MenuFormatUngroup() {
  if (claPageItem* item = EditedItem()) return item->CallMenuFormatUngroup();
  if (!CommandEnabled(QStringLiteral("FormatUngroup"))) return false;
  Ungroup();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Align and distribute

void claPageArea::AlignObjects(int mode) {
  const size_t n = Selected.size() - 1;
  if (n < 1 || mode < 0 || mode > 8) return;
  // The reference box: the content box for one item, else the stored positions with the frames
  // as last drawn (unturned: a rotated item is aligned by its own frame).
  qint64 l = 0, t = 0, r = DrawContentWidth, b = DrawContentHeight;
  if (n > 1) {
    for (size_t i = 1; i <= n; ++i) {
      const claPageItem& item = *Selected[i];
      const qint64 x = item.Dyn().GetInt(u"Left"), y = item.Dyn().GetInt(u"Top");
      if (i == 1 || x < l) l = x;
      if (i == 1 || y < t) t = y;
      if (i == 1 || x + item.DrawWidth > r) r = x + item.DrawWidth;
      if (i == 1 || y + item.DrawHeight > b) b = y + item.DrawHeight;
    }
  }
  const qint64 w = r - l, h = b - t;
  struct Write {
    claPageItem* item;
    QStringView key;
    claValue value;
  };
  std::vector<Write> writes;
  writes.reserve(mode == 8 ? 2 * n : n);
  if (mode <= 5) {
    for (size_t i = 1; i <= n; ++i) {
      claPageItem* item = Selected[i];
      const qint64 width = item->Dyn().GetInt(u"Width"), height = item->Dyn().GetInt(u"Height");
      switch (mode) {
        case 0: writes.push_back({item, u"Left", claValue(l)}); break;
        case 1: writes.push_back({item, u"Left", claValue(double(l) + double(w - width) * 0.5)}); break;
        case 2: writes.push_back({item, u"Left", claValue(r - width)}); break;
        case 3: writes.push_back({item, u"Top", claValue(t)}); break;
        case 4: writes.push_back({item, u"Top", claValue(double(t) + double(h - height) * 0.5)}); break;
        case 5: writes.push_back({item, u"Top", claValue(b - height)}); break;
      }
    }
  } else {
    qint64 freeWidth = w, freeHeight = h;
    for (size_t i = 1; i <= n; ++i) {
      freeWidth -= Selected[i]->DrawWidth;
      freeHeight -= Selected[i]->DrawHeight;
    }
    const qint64 gapX = n > 1 ? qint64(std::trunc(double(freeWidth) / double(n - 1))) : 0;
    const qint64 gapY = n > 1 ? qint64(std::trunc(double(freeHeight) / double(n - 1))) : 0;
    qint64 x = l, y = t;
    for (size_t i = 1; i <= n; ++i) {
      claPageItem* item = Selected[i];
      if (mode == 6 || mode == 8) {
        writes.push_back({item, u"Left", claValue(x)});
        x += item->DrawWidth + gapX;
      }
      if (mode == 7 || mode == 8) {
        writes.push_back({item, u"Top", claValue(y)});
        y += item->DrawHeight + gapY;
      }
    }
  }
  writes.erase(std::remove_if(writes.begin(), writes.end(),
                              [](const Write& wr) { return wr.item->Dyn().Value(wr.key) == wr.value; }),
               writes.end());
  if (writes.empty()) return;
  OpenStep("UndoModification");
  for (const Write& wr : writes) wr.item->Dyn().SetValue(wr.key, wr.value);
  CommandDone(true, false);
  if (claCanvasView* view = mProject ? mProject->Editor : nullptr) view->RefreshProperties();
}

#define CLA_ALIGN(Handler, Dispatcher, Mode)                                 \
  bool claPageArea::Handler() {                                              \
    if (claPageItem* item = EditedItem()) return item->Dispatcher();         \
    if (CommandEnabled(QString::fromLatin1(kAlign[Mode]))) AlignObjects(Mode); \
    return false;                                                            \
  }
CLA_ALIGN(Event_MenuAlignObjectsLeft, CallMenuAlignObjectsLeft, 0)
CLA_ALIGN(Event_MenuAlignObjectsCenter, CallMenuAlignObjectsCenter, 1)
CLA_ALIGN(Event_MenuAlignObjectsRight, CallMenuAlignObjectsRight, 2)
CLA_ALIGN(Event_MenuAlignObjectsTop, CallMenuAlignObjectsTop, 3)
CLA_ALIGN(Event_MenuAlignObjectsMiddle, CallMenuAlignObjectsMiddle, 4)
CLA_ALIGN(Event_MenuAlignObjectsBottom, CallMenuAlignObjectsBottom, 5)
CLA_ALIGN(Event_MenuDistributeObjectsHorizontally, CallMenuDistributeObjectsHorizontally, 6)
CLA_ALIGN(Event_MenuDistributeObjectsVertically, CallMenuDistributeObjectsVertically, 7)
CLA_ALIGN(Event_MenuDistributeObjectsEvenly, CallMenuDistributeObjectsEvenly, 8)
#undef CLA_ALIGN

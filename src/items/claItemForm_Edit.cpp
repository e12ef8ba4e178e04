/*
 * Takes the form through edit mode: activation locks the undo journal, changes from keys, menus,
 * paste and drops run through Edited() or set ItemEdited, and deactivation stores what changed and
 * releases the lock. Elements are addressed by position from 1, and 0 means that no element is
 * meant. A drag that starts in the form parks its element's position under LastDragItemId, and the
 * drag handlers know it again by that key. While it is over the form, DragDontDraw is the position
 * of the hidden element and DragSpace that of the gap drawn for it. SelectedElement is a raw
 * pointer into Element, so it is cleared whenever the element may be deleted.
 */
#include "claItemForm.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claClipboard.h"
#include "claContextMenu.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claHost.h"
#include "claProject.h"
#include "claToolItemFormElement.h"
#include "claTools.h"
#include "claUndoManager.h"

#include <QMimeData>

namespace {
// Null when the item has no project or the project has no view, so callers test the result before
// using it.
claCanvasView* ViewOf(const claPageItem& item) { return item.Base() ? item.Base()->Editor : nullptr; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Edit mode

bool claItemForm::Event_EditActivate(int x, int y) {
  if (claEditorPart::Edit) return false;
  FollowRecord();
  // The marks start clear, so one found set in Event_EditDeactivate stems from this edit session.
  for (size_t i = 1; i < Element.size(); ++i) Element[i]->Record().SetModified(false);
  if (claUndoManager* journal = Base() ? Base()->UndoManager() : nullptr) {
    journal->SetUndoLock(true);
    // The journal is remembered because the release must reach the one that was locked, without
    // asking Base() again.
    mLockedJournal = journal;
    mUndoLockHeld = true;
  }
  claEditorPart::Edit = true;
  CheckCursor(x, y);
  return true;
}

// May be called repeatedly: the flag and the pointer are cleared, so a second call does nothing
// and cannot undo a lock somebody else has set since.
void claItemForm::ReleaseUndoLock() {
  if (mUndoLockHeld && mLockedJournal) mLockedJournal->SetUndoLock(false);
  mUndoLockHeld = false;
  mLockedJournal = nullptr;
}

bool claItemForm::Event_EditDeactivate(int, int) {
  // However leaving ends (a failed store included), the journal is free again and the form is out
  // of edit mode.
  struct Leave {
    claItemForm& form;
    ~Leave() {
      // This runs after the store and CallSetUndoStep below, which therefore still see Edit set
      // and the journal locked.
      form.ReleaseUndoLock();
      form.claEditorPart::Edit = false;
      form.ItemEdited = false;
      form.DragDontDraw = 0;
      form.DragSpace = 0;
      form.SelectedElement = nullptr;
      form.mEditStepOpen = false;
      if (claCanvasView* view = ViewOf(form)) view->SetCursorShape(Qt::ArrowCursor);
    }
  } leave{*this};
  // Finds changes written straight to an element's record, which never passed through Edited().
  for (size_t i = 1; i < Element.size(); ++i)
    if (Element[i]->Record().Modified()) ItemEdited = true;
  if (ItemEdited) {
    StoreEdit();
    SetModified();
    if (claCanvasView* view = ViewOf(*this)) view->CallSetUndoStep();
  }
  return false;
}

void claItemForm::StoreEdit() {
  // The first store of a session names the undo step; later ones find mEditStepOpen set and just
  // save and grow. Three fields dropped in one session thus make one StopStep call, until leaving
  // edit mode resets the flag.
  if (!mEditStepOpen)
    if (claUndoManager* journal = Base() ? Base()->UndoManager() : nullptr)
      journal->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
  mEditStepOpen = true;
  SaveContent();
  // Fields added or made larger need room the frame may not give: the growth is part of the
  // step, so the Send button never ends up under the next area.
  GrowToContent();
}

bool claItemForm::Event_KeyDown(const QString& key) {
  // Character 8 is the backspace control character; any other key leaves the form untouched.
  if (key.size() != 1 || key.at(0).unicode() != 8) return false;
  for (qint64 p = 1; p <= Count(); ++p)
    if (Element[size_t(p)].get() == SelectedElement) {
      DeleteElement(p);
      break;
    }
  // Cleared before Edited(), which updates the selection in the view and must not meet a pointer
  // to the deleted element.
  SelectedElement = nullptr;
  Edited();
  return false;
}

void claItemForm::Edited() {
  // The lit frame follows the form while it is edited: a field dropped in gets its room at once.
  if (claEditorPart::Edit) StoreEdit();
  // Comes after StoreEdit(), as GrowToContent() may have changed the frame that the selection
  // shows.
  if (claCanvasView* view = ViewOf(*this)) view->UpdateSelection(true);
  ItemEdited = true;
  if (claCanvasView* view = ViewOf(*this)) view->CallSetSaveChanges();
  SetModified();
}

// ---------------------------------------------------------------------------------------------
// Contextual menu, Edit commands, clipboard

qint64 claItemForm::MenuPosition() const {
  claCanvasView* view = ViewOf(*this);
  if (!view) return 0;
  const QVariant data = view->MenuClickData();
  bool ok = false;
  const qint64 p = data.toLongLong(&ok);
  // Click data that is no number, as when the menu was opened beside the elements, gives 0: Clear,
  // Copy, Cut and Duplicate then do nothing, and Paste appends.
  return ok ? p : 0;
}

void claItemForm::Event_ConstructContexualMenu(claContextMenu* base, int x, int y) {
  if (!base) return;
  const qint64 p = GetIndexFromMousePosition(x, y);
  if (p < 1 || !claEditorPart::Edit) return;
  // The copies of the Edit items take the bar items' state and carry the element's position.
  if (claCanvasView* view = ViewOf(*this))
    for (const char* name : {"EditClear", "EditCopy", "EditCut", "EditDuplicate"}) view->EnableMenuItem(QString::fromLatin1(name));
  base->SetClickData(QVariant(p));
  base->AddSeparator();
}

void claItemForm::Event_EnableMenuItems() {
  if (!Host().ClipBoard().Contains(QString::fromLatin1(claClipboard::kFormElement))) return;
  if (claCanvasView* view = ViewOf(*this)) view->EnableMenuItem(QStringLiteral("EditPaste"));
}

bool claItemForm::Event_MenuEditClear() {
  const qint64 p = MenuPosition();
  // The position was taken when the menu was built, so it is checked against the present count
  // before it is used as an index.
  if (p < 1 || p > Count()) return false;
  DeleteElement(p);
  SelectedElement = nullptr;
  Edited();
  return false;
}

bool claItemForm::Event_MenuEditCopy() {
  // Copying takes nothing from the form: no step, no change mark.
  const qint64 p = MenuPosition();
  if (p >= 1 && p <= Count()) CopyToClipboard(p);
  return false;
}

bool claItemForm::Event_MenuEditCut() {
  const qint64 p = MenuPosition();
  if (p < 1 || p > Count()) return false;
  // Copying has to come first: after the deletion the same position names the following element,
  // or none.
  CopyToClipboard(p);
  DeleteElement(p);
  SelectedElement = nullptr;
  Edited();
  return false;
}

bool claItemForm::Event_MenuEditDuplicate() {
  const qint64 p = MenuPosition();
  if (p < 1 || p > Count()) return false;
  const qint64 n = LowestFreeDefaultNumber();
  std::unique_ptr<claFormElement> copy = Element[size_t(p)]->CallDuplicate();
  // The copy gets a free default name but keeps the original's display name, unlike a dropped
  // element, which gets both anew.
  copy->Record().Assign(u"Name", DefaultName(n));
  Insert(p, std::move(copy));
  Edited();
  return false;
}

bool claItemForm::Event_MenuEditPaste() {
  if (!Host().ClipBoard().Contains(QString::fromLatin1(claClipboard::kFormElement))) return false;
  PasteFromClipboard(MenuPosition());
  Edited();
  return false;
}

void claItemForm::CopyToClipboard(qint64 position) {
  if (position < 1 || position > Count()) return;
  // The clipboard gets a duplicate, so later edits or deletion of the element do not reach it. The
  // shared_ptr around the unique_ptr makes the parked item copyable, which std::any demands.
  Host().ClipBoard().SetItem(claParkedFormElement(std::make_shared<std::unique_ptr<claFormElement>>(
                                 Element[size_t(position)]->CallDuplicate())),
                             QString::fromLatin1(claClipboard::kFormElement));
}

void claItemForm::PasteFromClipboard(qint64 position) {
  const auto* parked = std::any_cast<claParkedFormElement>(&Host().ClipBoard().GetItem());
  // Three cases end here: an item of another type, an empty holder, and a holder whose element has
  // been moved out.
  if (!parked || !*parked || !**parked) return;
  const qint64 n = LowestFreeDefaultNumber();
  // Duplicated once more, so the clipboard keeps its element and can be pasted again.
  std::unique_ptr<claFormElement> copy = (**parked)->CallDuplicate();
  copy->Record().Assign(u"Name", DefaultName(n));
  copy->CallSetBase(Base());
  // Taken before the move, which leaves copy null.
  claFormElement* pasted = copy.get();
  // Without a position the element goes last: in a form of three elements it is inserted at 4.
  Insert(position >= 1 ? position : Count() + 1, std::move(copy));
  SelectedElement = pasted;
}

QString claItemForm::DefaultName(qint64 n) {
  return Multilingual::GetString(QStringLiteral("FormPropertyDefaultName"), QString::number(n));
}

QString claItemForm::DefaultDisplayName(qint64 n) {
  return Multilingual::GetString(QStringLiteral("FormPropertyDefaultDisplayName"), QString::number(n));
}

qint64 claItemForm::LowestFreeDefaultNumber() const {
  // With the default names of 1 and 3 in use, the result is 2. The loop ends as long as
  // DefaultName differs for each number, since n elements can block at most n of them. Case is
  // ignored in the comparison.
  for (qint64 n = 1;; ++n) {
    const QString name = DefaultName(n);
    bool taken = false;
    for (size_t i = 1; i < Element.size() && !taken; ++i)
      taken = Element[i]->Record().GetString(u"Name").compare(name, Qt::CaseInsensitive) == 0;
    if (!taken) return n;
  }
}

// ---------------------------------------------------------------------------------------------
// Palette

void claItemForm::Event_BuildTools(claTools* tools) {
  if (!tools) return;
  tools->AddTool(std::make_unique<claToolItemFormText>());
  tools->AddTool(std::make_unique<claToolItemFormTextarea>());
  tools->AddTool(std::make_unique<claToolItemFormSelect>());
  tools->AddTool(std::make_unique<claToolItemFormCheckbox>());
  tools->AddTool(std::make_unique<claToolItemFormNote>());
  tools->AddTool(std::make_unique<claToolItemFormFile>());
}

// ---------------------------------------------------------------------------------------------
// Pointer

bool claItemForm::Event_MouseDown(int x, int y) {
  mPressX = x;
  mPressY = y;
  claFormElement* before = SelectedElement;
  // A press beside the elements leaves nothing selected.
  SelectedElement = nullptr;
  const qint64 p = GetIndexFromMousePosition(x, y);
  if (p > 0) SelectedElement = Element[size_t(p)].get();
  claCanvasView* view = ViewOf(*this);
  if (view) view->Refresh(true);
  if (view && SelectedElement != before) view->UpdateSelection(true);
  return true;
}

void claItemForm::Event_MouseDrag(int x, int y) {
  // The element under the press point: a quick move can leave it before the drag begins.
  const qint64 p = GetIndexFromMousePosition(mPressX >= 0 ? mPressX : x, mPressX >= 0 ? mPressY : y);
  if (p < 1) return;
  claCanvasView* view = ViewOf(*this);
  if (!view) return;
  // The press point serves one drag; -1 makes the next call fall back on the pointer's own
  // position until another press sets it.
  mPressX = mPressY = -1;
  // What is parked is the position as text, not the element, which stays in the form until the
  // drop moves it.
  LastDragItemId = Host().DragItem().AddItem(QString::number(p));
  auto data = std::make_unique<QMimeData>();
  claDragItemStore::AddKey(*data, LastDragItemId);
  view->RunItemDrag(std::move(data));
}

void claItemForm::Event_MouseMove(int x, int y) { CheckCursor(x, y); }

// ---------------------------------------------------------------------------------------------
// Drags over the form

namespace {
bool IsOwnKey(const QStringList& keys, const QString& own) {
  // Before the form's first drag there is no own key, and an empty one must not match.
  if (own.isEmpty()) return false;
  for (const QString& k : keys)
    if (k.compare(own, Qt::CaseInsensitive) == 0) return true;
  return false;
}
}  // namespace

bool claItemForm::Event_DragEnter(const QMimeData* drag, int) {
  const QStringList keys = drag ? claDragItemStore::Keys(*drag) : QStringList();
  if (keys.isEmpty()) return true;
  if (!IsOwnKey(keys, LastDragItemId)) return false;
  const std::any parked = Host().DragItem().GetItem(LastDragItemId);
  const auto* text = std::any_cast<QString>(&parked);
  const qint64 p = text ? text->toLongLong() : 0;
  if (p < 1 || p > Count()) return false;
  // Hiding the element and opening the gap at the same position leaves the layout as it was until
  // the pointer moves on.
  DragDontDraw = p;
  DragSpace = p;
  if (claCanvasView* view = ViewOf(*this)) view->Refresh(false);
  return false;
}

bool claItemForm::Event_DragOver(int x, int y, const QMimeData* drag, int) {
  const QStringList keys = drag ? claDragItemStore::Keys(*drag) : QStringList();
  if (keys.isEmpty()) return true;
  if (!IsOwnKey(keys, LastDragItemId) || DragDontDraw < 1) return false;
  qint64 p = GetIndexFromMousePosition(x, y);
  // Away from the elements the gap returns to where the dragged element came from.
  if (p < 1) p = DragDontDraw;
  if (p != DragSpace) {
    DragSpace = p;
    if (claCanvasView* view = ViewOf(*this)) view->Refresh(false);
  }
  return false;
}

void claItemForm::Event_DragExit(const QMimeData*, int) {
  // LastDragItemId stays, so the same drag is recognised when it enters the form again.
  if (DragDontDraw <= 0 && DragSpace <= 0) return;
  DragDontDraw = 0;
  DragSpace = 0;
  if (claCanvasView* view = ViewOf(*this)) view->Refresh(false);
}

void claItemForm::Event_DropObject(const QMimeData* drag, int) {
  if (!drag) return;
  claCanvasView* view = ViewOf(*this);
  for (const QString& key : claDragItemStore::Keys(*drag)) {
    std::any parked = Host().DragItem().GetItem(key);
    if (auto* element = std::any_cast<claParkedFormElement>(&parked); element && *element && **element) {
      const qint64 n = LowestFreeDefaultNumber();
      // Moves the element out of the shared holder. The stored item then holds a null pointer, so
      // dropping the same key again fails the test above instead of adding the element twice.
      std::unique_ptr<claFormElement> e = std::move(**element);
      e->CallSetBase(Base());
      e->Record().Assign(u"Name", DefaultName(n));
      e->Record().Assign(u"DisplayName", DefaultDisplayName(n));
      SelectedElement = Append(std::move(e));
      if (view) {
        const QPoint at = view->DropPoint();
        CheckCursor(at.x(), at.y());
      }
      Edited();
      continue;
    }
    if (key.compare(LastDragItemId, Qt::CaseInsensitive) != 0 || LastDragItemId.isEmpty()) continue;
    const qint64 from = DragDontDraw, to = DragSpace;
    // Count() + 1 is a valid target and means behind the last element.
    if (from >= 1 && from <= Count() && to >= 1 && to <= Count() + 1 && to != from) {
      std::unique_ptr<claFormElement> moved = std::move(Element[size_t(from)]);
      Element.insert(Element.begin() + to, std::move(moved));
      // The move left an empty slot at from, which an insertion before it pushes up by one. With A
      // B C D, from 2 to 4 gives A, empty, C, B, D and slot 2 goes; from 4 to 2 gives A, D, B, C,
      // empty and slot 5 goes.
      Element.erase(Element.begin() + (to < from ? from + 1 : from));
      // Nothing is stored here; the flag makes Event_EditDeactivate do it.
      ItemEdited = true;
      if (view) view->CallSetSaveChanges();
      SetModified();
    }
    // Reset even when nothing moved, or the element would stay hidden.
    DragDontDraw = 0;
    DragSpace = 0;
    if (view) view->Refresh(false);
  }
}

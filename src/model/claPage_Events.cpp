// The page's handling of the canvas's events: selecting, moving, deleting, dropping, copying and
// pasting whole areas outside area editing mode, and relaying everything to the edited area in it.
#include "claPage.h"
#include "claThreadLocals.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claBackground.h"
#include "claFont.h"
#include "claMetaTags.h"
#include "claRedirect.h"
#include "claUndoManager.h"
#include "claClipboard.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claContextMenu.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claTools.h"

#include <QMimeData>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The area parked under `key` by a palette tool; none when the key parks something else.
std::unique_ptr<claPageArea>* ParkedArea(const QString& key) {
  const std::any value = Host().DragItem().GetItem(key);
  const auto* holder = std::any_cast<claParkedArea>(&value);
  // There are three ways to have nothing: the entry is of another type, its holder is empty, or
  // the area was already moved out by a drop.
  if (!holder || !*holder || !**holder) return nullptr;
  // The result points at the parked unique_ptr itself, so that the caller can move the area out of
  // it; it must not be used once the key is removed.
  return holder->get();
}

bool IsAreaDrag(const QMimeData* drag) {
  if (!drag) return false;
  const QStringList keys = claDragItemStore::Keys(*drag);
  return !keys.isEmpty() && ParkedArea(keys.first());
}

// How wide the area a drag parks will lie on the page: its template's width, else the size the
// drop gives it, else its own.
qint64 DroppedWidth(const QMimeData& drag, claProject* project) {
  const QStringList keys = claDragItemStore::Keys(drag);
  std::unique_ptr<claPageArea>* parked = keys.isEmpty() ? nullptr : ParkedArea(keys.first());
  if (!parked) return 0;
  // A template's width goes first because the page's layout reads widths from the governing area,
  // not from the area itself.
  const qint64 templateId = (*parked)->Dyn().GetInt(u"TemplateArea");
  if (claPageArea* governing = templateId != 0 && project ? project->GetTemplateArea(templateId) : nullptr)
    return governing->GetTemplateArea()->Dyn().GetInt(u"Width");
  const QSize size = claDragItemStore::DropSize(drag);
  return size.width() > 0 ? qint64(size.width()) : (*parked)->Dyn().GetInt(u"Width");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pointer and keys

void claPage::Event_MouseMove(int x, int y) {
  // While an area is edited the page passes the event on and does nothing more; the pointer
  // handlers below make the same test.
  if (claPageArea* edited = EditedArea()) {
    edited->CallMouseMove(x, y);
    return;
  }
  // Without the lower bound, a point over no area (0) would match an empty selection (0).
  SetCursorShape(SelectedArea >= 1 && GetPageAreaOfPosition(x, y) == SelectedArea);
}

bool claPage::Event_MouseDown(int x, int y) {
  if (claPageArea* a = EditedArea()) {
    // The edges count as inside: with the content from x 100 and 300 wide, 400 is inside and 401
    // outside.
    const bool outside = x < a->DrawContentX || x > a->DrawContentX + a->DrawContentWidth || y < a->DrawContentY ||
                         y > a->DrawContentY + a->DrawContentHeight;
    // A true answer from the area keeps the mode open, and the press goes on to it. On false the
    // mode ends, and the press is used up without selecting the area under it.
    if (outside && !a->CallEditDeactivate(x, y)) {
      StopEdit();
      return true;
    }
    return a->CallMouseDown(x, y);
  }
  ChangeSelection(GetPageAreaOfPosition(x, y));
  AllowDrag = true;
  return true;
}

void claPage::Event_MouseDrag(int x, int y) {
  if (claPageArea* edited = EditedArea()) {
    edited->CallMouseDrag(x, y);
    return;
  }
  // AllowDrag is set by a press and cleared by a release or a double-click, so a drag without its
  // own press moves nothing.
  if (SelectedArea < 1 || !AllowDrag || !SelectedAreaObject()) return;
  const qint64 t = GetPageAreaOfPosition(x, y);
  // PreviousDrag is the place the area has just left. Ignoring it stops two areas of different
  // size from swapping back and forth while the pointer stays over that place.
  if (t == 0 || t == SelectedArea || t == PreviousDrag) return;
  // PreviousDrag is zero until the first move of a drag, so StopStep runs once however many places
  // the area passes through.
  if (PreviousDrag == 0) StopStep("UndoMove");
  const qint64 s = SelectedArea;
  std::unique_ptr<claPageArea> area = std::move(Area[size_t(s)]);
  if (mProject && mProject->UndoManager()) mProject->UndoManager()->ChangeRemoveArea(*area, *this, s);
  Area.erase(Area.begin() + s);
  PreviousDrag = s;
  // The place counts in the list without the area: when B of A B C D is dragged onto C, the erase
  // leaves A C D, and inserting at 3 makes A C B D.
  InsertArea(std::move(area), t);
  ChangeSelection(t);
  Journaled();
  if (claCanvasView* editor = Editor()) editor->Refresh(false);
}

void claPage::Event_MouseUp(int x, int y) {
  if (claPageArea* edited = EditedArea()) {
    edited->CallMouseUp(x, y);
    return;
  }
  SetCursorShape(SelectedArea >= 1 && GetPageAreaOfPosition(x, y) == SelectedArea);
  // The next drag then starts with no place to ignore and with a StopStep of its own.
  PreviousDrag = 0;
  AllowDrag = false;
}

bool claPage::Event_KeyDown(const QString& key) {
  if (claPageArea* a = EditedArea()) {
    if (a->CallKeyDown(key)) return true;
    // Character 27 is Escape, and the point passed on lies far outside the area's box. As with a
    // press outside, a true answer keeps the mode open.
    if (key.size() == 1 && key.at(0).unicode() == 27) {
      if (!a->CallEditDeactivate(-9999999, -9999999)) {
        StopEdit();
        return true;
      }
    }
    return false;
  }
  if (!key.isEmpty() && key.at(0).unicode() == 8 && SelectedAreaObject()) {
    StopStep("UndoDelete");
    DeleteSelection();
    return true;
  }
  return false;
}

void claPage::Event_DoubleClick(int x, int y) {
  if (claPageArea* edited = EditedArea()) {
    edited->CallDoubleClick(x, y);
    return;
  }
  AllowDrag = false;
  const qint64 d = GetPageAreaOfPosition(x, y);
  // The area can refuse to be edited, and then the double-click just selects it. Over no area d is
  // 0, which must not reach the list and clears the selection below.
  if (d >= 1 && Area[size_t(d)]->CallEditActivate(x, y)) {
    // The press before the double-click has selected area d; set it here as well, so the mode
    // opens on the double-clicked area whatever came before.
    SelectedArea = d;
    StartEdit(true);
  }
  ChangeSelection(d);
}

void claPage::Event_MouseEnter() {
  if (claPageArea* edited = EditedArea()) edited->CallMouseEnter();
}

void claPage::Event_MouseExit() {
  if (claPageArea* edited = EditedArea()) edited->CallMouseExit();
}

bool claPage::Event_MouseWheel(int x, int y, int deltaX, int deltaY) {
  if (claPageArea* edited = EditedArea()) return edited->CallMouseWheel(x, y, deltaX, deltaY);
  return false;
}

void claPage::Event_KeyUp(const QString& key) {
  if (claPageArea* edited = EditedArea()) edited->CallKeyUp(key);
}

// ---------------------------------------------------------------------------------------------
// Dropping new areas

std::vector<qint64> claPage::AreaRows(const std::vector<qint64>& widths, qint64 pageWidth) {
  // The same row breaking as in CalculateAreaLine, on bare widths: 400, 400 and 300 on 900 give 0,
  // 0, 1. An oversized first area stays in row 0, as a break before it would leave that row empty.
  std::vector<qint64> rows;
  rows.reserve(widths.size());
  qint64 row = 0, rowWidth = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    if (i > 0 && pageWidth < rowWidth + widths[i]) {
      ++row;
      rowWidth = 0;
    }
    rowWidth += widths[i];
    rows.push_back(row);
  }
  return rows;
}

// True when the new area gets a row to itself and the others keep their grouping. On 900 with 400,
// 400 and 300, a width of 900 at index 2 gives rows 0, 0, 1, 2 and passes; at index 1 it parts the
// two 400s and fails. The index counts from 0.
bool claPage::LandsAlone(const std::vector<qint64>& widths, qint64 pageWidth, size_t index, qint64 width) {
  index = std::min(index, widths.size());
  std::vector<qint64> with = widths;
  with.insert(with.begin() + qint64(index), width);
  const std::vector<qint64> before = AreaRows(widths, pageWidth);
  const std::vector<qint64> after = AreaRows(with, pageWidth);
  // Gives the row of an old area after the insertion by its old index: those from the new place on
  // have moved up by one.
  const auto afterOf = [&](size_t i) { return after[i < index ? i : i + 1]; };
  if (index > 0 && afterOf(index - 1) == after[index]) return false;
  if (index < widths.size() && afterOf(index) == after[index]) return false;
  // Pairs are compared for sharing a row, not by row number, since a new row shifts the numbers
  // behind it.
  for (size_t i = 1; i < widths.size(); ++i)
    if ((before[i] == before[i - 1]) != (afterOf(i) == afterOf(i - 1))) return false;
  return true;
}

qint64 claPage::DropIndex(qint64 x, qint64 y, qint64 width) {
  // The areas as the page lays them out: the template page's width, each area its template's.
  claPage* templatePage = mProject ? mProject->GetTemplatePage(mDyn->GetInt(u"TemplatePage")) : nullptr;
  const qint64 pageWidth = (templatePage ? templatePage->Dyn() : *mDyn).GetInt(u"Width");
  std::vector<qint64> widths;
  for (size_t i = 1; i < Area.size(); ++i) widths.push_back(Area[i]->GetTemplateArea()->Dyn().GetInt(u"Width"));
  const std::vector<qint64> rows = AreaRows(widths, pageWidth);
  // Row boundaries as DragArea counts (an area's index is its place in `widths` plus one).
  std::vector<qint64> boundaries{1};
  // Rows 0, 0, 1 give the boundaries 1, 3 and 4, with the start and the end included.
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i] != rows[i - 1]) boundaries.push_back(qint64(i) + 1);
  if (!widths.empty()) boundaries.push_back(qint64(widths.size()) + 1);

  const qint64 at = GetPageAreaOfPosition(x, y);
  qint64 wanted = qint64(Area.size());
  if (at > 0) {
    const qint64 row = rows[size_t(at - 1)];
    // The place is widened to the whole row, so that the wanted place is not in the middle of it.
    // Pointing at area 1 in rows 0, 0, 1 gives first 1 and after 3; the upper half of the pointed
    // area picks first, the lower half after.
    qint64 first = at, after = at + 1;
    while (first > 1 && rows[size_t(first - 2)] == row) --first;
    while (after < qint64(Area.size()) && rows[size_t(after - 1)] == row) ++after;
    const claPageArea& pointed = *Area[size_t(at)];
    wanted = y <= pointed.DrawY + pointed.DrawHeight / 2 ? first : after;
  }
  // LandsAlone counts from 0, hence the shift by one. An empty page has nothing to land beside and
  // gives place 1.
  if (widths.empty() || LandsAlone(widths, pageWidth, size_t(wanted - 1), width)) return wanted;
  // The nearest boundary where it lands alone; of two as near, the one below.
  std::stable_sort(boundaries.begin(), boundaries.end(), [wanted](qint64 a, qint64 b) {
    const qint64 da = std::abs(a - wanted), db = std::abs(b - wanted);
    return da != db ? da < db : a > b;
  });
  // For wanted 3 and the boundaries 1, 3 and 4 the order tried is 3, 4, 1. A narrow area may join
  // a row at all of them, and then the wanted place stands.
  for (qint64 boundary : boundaries)
    if (LandsAlone(widths, pageWidth, size_t(boundary - 1), width)) return boundary;
  return wanted;
}

bool claPage::Event_DragEnter(const QMimeData* drag, int action) {
  if (claPageArea* edited = EditedArea()) return edited->CallDragEnter(drag, action);
  return !IsAreaDrag(drag);
}

bool claPage::Event_DragOver(int x, int y, const QMimeData* drag, int action) {
  if (claPageArea* edited = EditedArea()) return edited->CallDragOver(x, y, drag, action);
  if (!IsAreaDrag(drag)) return true;
  // UpdateTop draws the insertion bar from this value and Event_DropObject inserts at it, so a
  // drop goes to the place found last.
  DragArea = DropIndex(x, y, DroppedWidth(*drag, mProject));
  if (claCanvasView* editor = Editor()) editor->Refresh(false);
  return false;
}

// The canvas gives no other sign that a drag ended without a drop here: the insertion bar goes.
void claPage::Event_DragExit(const QMimeData* drag, int action) {
  if (claPageArea* edited = EditedArea()) {
    edited->CallDragExit(drag, action);
    return;
  }
  if (DragArea == 0) return;
  DragArea = 0;
  if (claCanvasView* editor = Editor()) editor->Refresh(false);
}

void claPage::Event_DropObject(const QMimeData* drag, int action) {
  if (claPageArea* edited = EditedArea()) {
    edited->CallDropObject(drag, action);
    return;
  }
  if (!drag) return;
  const QSize size = claDragItemStore::DropSize(*drag);
  bool inserted = false;
  for (const QString& key : claDragItemStore::Keys(*drag)) {
    std::unique_ptr<claPageArea>* parked = ParkedArea(key);
    // DragArea is cleared after an insertion, so of several parked areas one goes in.
    if (parked && DragArea > 0 && mProject && IsSitePage()) {
      // This empties the parked entry, which ParkedArea reports as no area from here on.
      std::unique_ptr<claPageArea> area = std::move(*parked);
      area->SetBase(mProject);
      if (size.width() > 0 && size.height() > 0) {
        area->Dyn().Assign(u"Width", qint64(size.width()));
        area->Dyn().Assign(u"Height", qint64(size.height()));
      }
      area->Dyn().Assign(u"Id", mProject->GetId());
      StopStep("UndoInsert");
      const qint64 index = DragArea;
      InsertArea(std::move(area), index);
      ChangeSelection(index);
      DragArea = 0;
      Host().DragItem().RemoveItem(key);
      inserted = true;
      if (claCanvasView* editor = Editor()) editor->Refresh(false);
      Journaled();
    }
    QThread::yieldCurrentThread();
  }
  // A drop that inserted nothing leaves the document as it was: only the insertion bar goes.
  if (!inserted && DragArea != 0) {
    DragArea = 0;
    if (claCanvasView* editor = Editor()) editor->Refresh(false);
  }
}

// ---------------------------------------------------------------------------------------------
// Edit commands

void claPage::Event_EnableMenuItems() {
  if (claPageArea* edited = EditedArea()) {
    edited->CallEnableMenuItems();
    return;
  }
  claCanvasView* editor = Editor();
  if (!editor) return;
  auto enable = [editor](const char* name) { editor->EnableMenuItem(QString::fromLatin1(name)); };
  if (Host().ClipBoard().Contains(QString::fromLatin1(claClipboard::kPageArea))) enable("EditPaste");
  if (SelectedAreaObject())
    for (const char* name : {"EditCut", "EditClear", "EditCopy", "EditDuplicate", "EditDeselectAll"}) enable(name);
}

bool claPage::Event_MenuEditCopy() {
  if (claPageArea* edited = EditedArea()) return edited->CallMenuEditCopy();
  if (SelectedAreaObject()) CopyToClipboard();
  return false;
}

bool claPage::Event_MenuEditCut() {
  if (claPageArea* edited = EditedArea()) return edited->CallMenuEditCut();
  if (!SelectedAreaObject()) return false;
  StopStep("UndoCut");
  // Copied first, as DeleteSelection takes away what the copy is made from.
  CopyToClipboard();
  DeleteSelection();
  return false;
}

bool claPage::Event_MenuEditClear() {
  if (claPageArea* edited = EditedArea()) return edited->CallMenuEditClear();
  if (!SelectedAreaObject()) return false;
  StopStep("UndoDelete");
  DeleteSelection();
  return false;
}

bool claPage::Event_MenuEditPaste() {
  if (claPageArea* edited = EditedArea()) return edited->CallMenuEditPaste();
  // Checked before StopStep, so a clipboard without an area leaves the undo steps alone.
  if (!Host().ClipBoard().Contains(QString::fromLatin1(claClipboard::kPageArea))) return false;
  StopStep("UndoPaste");
  PasteFromClipboard();
  return false;
}

// The copy goes in before its source and becomes the selected area, so that the user works on
// what the command made.
bool claPage::Event_MenuEditDuplicate() {
  if (claPageArea* edited = EditedArea()) return edited->CallMenuEditDuplicate();
  claPageArea* source = SelectedAreaObject();
  if (!source || !mProject) return false;
  const qint64 k = SelectedArea;
  StopStep("UndoDuplicate");
  std::unique_ptr<claPageArea> copy = source->Duplicate(mProject, &mProject->Media(), &mProject->Media(), 0, QString());
  copy->SetBase(mProject);
  // Inserting at k moves the source to k + 1, so selecting k picks the copy.
  InsertArea(std::move(copy), k);
  ChangeSelection(k);
  Journaled();
  return false;
}

bool claPage::Event_MenuEditDeselectAll() {
  if (claPageArea* edited = EditedArea()) return edited->CallMenuEditDeselectAll();
  ChangeSelection(0);
  return false;
}

// For commands that the page has no action of its own for: without an edited area the handler does
// nothing and answers false.
#define CLA_FORWARD(Handler, Dispatcher)                              \
  bool claPage::Handler() {                                           \
    if (claPageArea* edited = EditedArea()) return edited->Dispatcher(); \
    return false;                                                     \
  }

CLA_FORWARD(Event_MenuEditSelectAll, CallMenuEditSelectAll)
CLA_FORWARD(Event_MenuFormatBringForward, CallMenuFormatBringForward)
CLA_FORWARD(Event_MenuFormatBringToFront, CallMenuFormatBringToFront)
CLA_FORWARD(Event_MenuFormatSendBackward, CallMenuFormatSendBackward)
CLA_FORWARD(Event_MenuFormatSendToBack, CallMenuFormatSendToBack)
CLA_FORWARD(Event_MenuFormatLock, CallMenuFormatLock)
CLA_FORWARD(Event_MenuFormatUnlock, CallMenuFormatUnlock)
CLA_FORWARD(Event_MenuEditPasteAndMatchStyle, CallMenuEditPasteAndMatchStyle)
CLA_FORWARD(Event_MenuFormatGroup, CallMenuFormatGroup)
CLA_FORWARD(Event_MenuFormatUngroup, CallMenuFormatUngroup)
CLA_FORWARD(Event_MenuAlignObjectsBottom, CallMenuAlignObjectsBottom)
CLA_FORWARD(Event_MenuAlignObjectsCenter, CallMenuAlignObjectsCenter)
CLA_FORWARD(Event_MenuAlignObjectsLeft, CallMenuAlignObjectsLeft)
CLA_FORWARD(Event_MenuAlignObjectsMiddle, CallMenuAlignObjectsMiddle)
CLA_FORWARD(Event_MenuAlignObjectsRight, CallMenuAlignObjectsRight)
CLA_FORWARD(Event_MenuAlignObjectsTop, CallMenuAlignObjectsTop)
CLA_FORWARD(Event_MenuDistributeObjectsEvenly, CallMenuDistributeObjectsEvenly)
CLA_FORWARD(Event_MenuDistributeObjectsHorizontally, CallMenuDistributeObjectsHorizontally)
CLA_FORWARD(Event_MenuDistributeObjectsVertically, CallMenuDistributeObjectsVertically)

#undef CLA_FORWARD

void claPage::Event_ConstructContexualMenu(claContextMenu* base, int x, int y) {
  if (claPageArea* edited = EditedArea()) {
    edited->CallConstructContexualMenu(base, x, y);
    return;
  }
  claPageArea* selected = SelectedAreaObject();
  if (!base || !selected) return;
  if (selected->Dyn().GetBool(u"Blog") || selected->Dyn().GetBool(u"Guestbook")) return;
  // The entry keeps a pointer to this page and starts editing with the selection of the moment it
  // is picked, so the page has to outlive the menu.
  base->AddEntry(QStringLiteral("claMenuEditContentPageArea"),
                 Multilingual::GetString(QStringLiteral("ContexualMenuEditContent")), [this] { StartEdit(true); });
  base->AddSeparator();
}

// ---------------------------------------------------------------------------------------------
// Palette and caches

void claPage::Event_BuildTools(claTools* tools) {
  if (!tools) return;
  if (claPageArea* edited = EditedArea()) {
    edited->CallBuildTools(tools);
    return;
  }
  // Pages that stand for something else or have their content disabled get no area tools, nor do
  // those that IsSitePage turns down. Event_DropObject checks that last point again.
  if (!mDyn->GetString(u"Alias").isEmpty() || mDyn->GetBool(u"DisableContent") ||
      mDyn->GetBool(u"IsExternalMenuLink") || !IsSitePage())
    return;
  tools->AddTool(std::make_unique<claToolPageArea>(nullptr));
  tools->AddTool(std::make_unique<claToolPageAreaMultiSpace>());
  tools->AddTool(std::make_unique<claToolPageAreaBlog>());
  tools->AddTool(std::make_unique<claToolPageAreaNewsletter>());
  tools->AddTool(std::make_unique<claToolPageAreaGuestbook>());
  if (!mProject) return;
  for (size_t i = 1; i < mProject->TemplateArea.size(); ++i)
    if (mProject->TemplateArea[i]) tools->AddTool(std::make_unique<claToolPageArea>(mProject->TemplateArea[i].get()));
}

namespace {
// The pages whose buffers the thread clears: template pages naming each other (a damaged file)
// must not recurse without end.
claThreadLocal<std::vector<const claPage*>> tClearing;
}  // namespace

void claPage::Event_ClearBuffer() {
  std::vector<const claPage*>& inProgress = *tClearing;
  if (std::find(inProgress.begin(), inProgress.end(), this) != inProgress.end()) return;
  // The list holds the pages in progress, not those done, so pages sharing a template clear it
  // each time. With A and B as each other's template, A clears B, and the call back to A returns
  // at once.
  inProgress.push_back(this);
  // The destructor takes the entry off however the method is left, also by an exception. Nested
  // calls push and pop in pairs, so the last entry is this page.
  struct Pop {
    ~Pop() { tClearing->pop_back(); }
  } pop;
  if (mProject)
    if (claPage* templatePage = mProject->GetTemplatePage(mDyn->GetInt(u"TemplatePage"))) templatePage->CallClearBuffer();
  for (size_t i = 1; i < Area.size(); ++i) Area[i]->CallClearBuffer();
  mBackground->CallClearBuffer();
  mMetaTags->CallClearBuffer();
  mPasswordProtectionFont->CallClearBuffer();
  mRedirect->CallClearBuffer();
  mPasswordProtectionBackground->CallClearBuffer();
}

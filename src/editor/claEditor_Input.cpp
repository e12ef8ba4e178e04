/*
 * Carries the user's input from Qt to the page or area on the canvas. The Qt handlers round
 * positions to whole pixels and call the Event_ methods, which look up the receiver anew on each
 * call and pass the event on. Edit and Arrange commands take a separate route, from an entry name
 * through a handler table to a receiver chosen by looser rules. A press decides through
 * mPressTaken whether its drag and release are delivered, and mDrag and mDropPoint keep what later
 * steps of a drag need. In the drag methods an answer of true means refusal, while in the key,
 * wheel and command methods it means handled.
 */
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claContextMenu.h"
#include "claItemPicture.h"
#include "claMenuBar.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProperties.h"
#include "claPropertiesEdit.h"
#include "claPropertyEditFile.h"
#include "claPropertyEditSection.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {
// Gives the receiver one string per key: named keys become a single control character, so Left
// arrives as character 28 and Return and Enter both as 13. Other keys pass on the text Qt
// composed, which is empty for a bare modifier.
QString KeyText(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left: return QString(QChar(28));
    case Qt::Key_Right: return QString(QChar(29));
    case Qt::Key_Up: return QString(QChar(30));
    case Qt::Key_Down: return QString(QChar(31));
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Delete: return QString(QChar(127));
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Return:
    case Qt::Key_Enter: return QString(QChar(13));
    case Qt::Key_Tab: return QString(QChar(9));
    // The codes of the classic keyboards, which the items read as they read the arrows.
    case Qt::Key_Home: return QString(QChar(1));
    case Qt::Key_End: return QString(QChar(4));
    default: return event->text();
  }
}

// One wheel notch is one unit; the framework counts downward turns as positive.
int WheelUnits(int angle) {
  if (angle == 0) return 0;
  // Division truncates toward zero, so 240 gives 2 and 180 gives 1. A fine-grained wheel may
  // report only 40, which would give 0 and be lost; it is raised to one unit in its own direction.
  const int units = angle / 120;
  return units != 0 ? units : (angle > 0 ? 1 : -1);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Routing

namespace {

// The one item a drop left selected, when it is a picture placed without its file.
claItemPicture* PictureAwaitingFile(claPage* page, claPageArea* area) {
  // A shown page replaces the area passed in with the area selected on it, which may be null.
  if (page) area = page->SelectedAreaObject();
  // Items are counted from index 1, so a size of 2 means exactly one selected item.
  if (!area || area->Selected.size() != 2) return nullptr;
  auto* picture = dynamic_cast<claItemPicture*>(area->Selected[1]);
  return picture && picture->AwaitsFile ? picture : nullptr;
}

// Runs the chooser of the panel's first enabled file row bound to `key`, its section opened.
void ChooseFileOfRow(claPropertiesEdit& panel, const QString& key) {
  // Sections and rows are numbered from 1, hence the inclusive upper bounds.
  claProperties& content = panel.Properties();
  for (qsizetype i = 1; i <= content.SectionCount(); ++i) {
    claPropertyEditSection* section = content.Section(i);
    for (qsizetype r = 1; r <= section->RowCount(); ++r) {
      auto* row = dynamic_cast<claPropertyEditFile*>(section->Row(r));
      if (!row || !row->Enabled() || row->FileId().compare(key, Qt::CaseInsensitive) != 0) continue;
      // Called for a closed section only, so one that is already open stays untouched.
      if (!content.IsOpen(i)) panel.OpenCloseSection(i);
      row->Choose();
      // Stops at the first match, so one call opens at most one chooser. With no matching row
      // nothing happens.
      return;
    }
  }
}

}  // namespace

// At most one of mPage and mArea is set, so returning mArea for a page that is held back yields
// null, and callers treat that as no receiver.
claEditorPart* claEditor::Receiver() const {
  if (!mPage) return mArea;
  const claDynamicVariables& d = mPage->Dyn();
  if (!d.GetString(u"Alias").isEmpty() || d.GetBool(u"DisableContent") || d.GetBool(u"IsExternalMenuLink")) return mArea;
  return mPage;
}

claEditorPart* claEditor::CommandReceiver() const {
  // The alias, disabled-content and external-link checks of Receiver are left out on purpose of
  // the command: such a page can still be given a cut or a paste though it gets no pointer or key
  // input.
  if (mPage) return mPage;
  return mArea;
}

bool claEditor::AcceptsDrag(const QMimeData* data) {
  if (!data) return false;
  if (data->hasFormat(QLatin1String(kPrivateDragType)) || data->hasImage()) return true;
  // Dropped files come with their names as text too: the file types decide for them.
  if (!data->hasUrls()) return data->hasText();
  // One unsuitable file refuses the whole drag: photo.PNG alone passes because the suffix is
  // lowercased, but photo.PNG together with notes.txt does not. Remote addresses are refused
  // whatever their suffix.
  for (const QUrl& url : data->urls()) {
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (!url.isLocalFile() || !(suffix == "gif" || suffix == "jpg" || suffix == "jpeg" || suffix == "png" || suffix == "svg"))
      return false;
  }
  return true;
}

bool claEditor::Event_MouseDown(int x, int y, bool contextualClick) {
  // Focus is taken before the press is routed, and for a contextual click too, because the
  // commands are reached while the canvas has the focus.
  setFocus(Qt::MouseFocusReason);
  // The false answer ends up in mPressTaken, so a right press is followed by neither drag nor
  // release calls.
  if (contextualClick) return false;
  claEditorPart* r = Receiver();
  return r ? r->CallMouseDown(x, y) : false;
}

// Works out the edge step first, lets the receiver handle the drag, then scrolls if the receiver
// asked for it. On a canvas 800 wide, x = 5 gives -10, x = 790 gives 0 and x = 791 gives 10. Each
// call moves a bar by at most one step, and the bar itself clamps the value to its range.
void claEditor::Event_MouseDrag(int x, int y) {
  // Cleared before the receiver runs, as RequestEdgeScroll only ever sets it; a request left from
  // an earlier drag event would otherwise scroll again.
  DoScroll = false;
  ScrollValueX = 0;
  ScrollValueY = 0;
  if (x <= 9)
    ScrollValueX = -10;
  else if (x > width() - 10)
    ScrollValueX = 10;
  if (y <= 9)
    ScrollValueY = -10;
  else if (y > height() - 10)
    ScrollValueY = 10;
  if (claEditorPart* r = Receiver()) r->CallMouseDrag(x, y);
  if (DoScroll) {
    if (mBarX) mBarX->setValue(mBarX->value() + int(ScrollValueX));
    if (mBarY) mBarY->setValue(mBarY->value() + int(ScrollValueY));
  }
}

void claEditor::Event_MouseUp(int x, int y) {
  if (claEditorPart* r = Receiver()) r->CallMouseUp(x, y);
}
void claEditor::Event_MouseMove(int x, int y) {
  if (claEditorPart* r = Receiver()) r->CallMouseMove(x, y);
}
void claEditor::Event_MouseEnter() {
  if (claEditorPart* r = Receiver()) r->CallMouseEnter();
}
void claEditor::Event_MouseExit() {
  if (claEditorPart* r = Receiver()) r->CallMouseExit();
}
void claEditor::Event_DoubleClick(int x, int y) {
  if (claEditorPart* r = Receiver()) r->CallDoubleClick(x, y);
}

bool claEditor::Event_MouseWheel(int x, int y, int deltaX, int deltaY) {
  // What is shown gets the wheel first; the window's handler runs only if that declines or there
  // is no receiver.
  if (claEditorPart* r = Receiver())
    if (r->CallMouseWheel(x, y, deltaX, deltaY)) return true;
  return MouseWheelHandler ? MouseWheelHandler(x, y, deltaX, deltaY) : false;
}

bool claEditor::Event_KeyDown(const QString& key) {
  claEditorPart* r = Receiver();
  return r ? r->CallKeyDown(key) : false;
}
void claEditor::Event_KeyUp(const QString& key) {
  if (claEditorPart* r = Receiver()) r->CallKeyUp(key);
}

bool claEditor::Event_DragEnter(const QMimeData* drag, int action) {
  claEditorPart* r = Receiver();
  // True refuses the drag, so a canvas without a receiver turns it away.
  return r ? r->CallDragEnter(drag, action) : true;
}
bool claEditor::Event_DragOver(int x, int y, const QMimeData* drag, int action) {
  claEditorPart* r = Receiver();
  return r ? r->CallDragOver(x, y, drag, action) : true;
}
void claEditor::Event_DragExit(const QMimeData* drag, int action) {
  if (claEditorPart* r = Receiver()) r->CallDragExit(drag, action);
}
void claEditor::Event_DropObject(const QMimeData* drag, int action) {
  if (claEditorPart* r = Receiver()) r->CallDropObject(drag, action);
}

void claEditor::Event_EnableMenuItems() {
  if (claEditorPart* r = Receiver()) r->CallEnableMenuItems();
}

bool claEditor::Event_ConstructContextualMenu(QMenu* base, int x, int y) {
  // A page that Receiver holds back gets no contextual menu at all, and base stays empty.
  if (!Receiver()) return false;
  if (mTextEdit && mTextEdit->isVisible()) mTextEdit->setFocus(Qt::PopupFocusReason);
  // Both enabling calls must come before the entries are added below, since the Edit copies take
  // over the state the items have at that moment.
  if (mMenuBar) mMenuBar->RunEnablingPass();
  Event_EnableMenuItems();
  claContextMenu offered;
  if (mPage)
    mPage->CallConstructContexualMenu(&offered, x, y);
  else if (mArea)
    mArea->CallConstructContexualMenu(&offered, x, y);
  // Copies of the Edit items, with the state the pass above gave the items; the click data of the
  // element under the pointer rides in the copies, so it goes with this menu and a later command
  // from the menu bar never acts on it.
  if (mMenuBar) mMenuBar->AddContextualMenuEdit(base, offered.ClickData());
  base->addSeparator();
  for (const claContextMenu::Entry& e : offered.Entries()) {
    if (e.separator) {
      base->addSeparator();
      continue;
    }
    // QMenu does not take ownership of an action added this way, so the bar's item outlives this
    // menu. Without a bar, or with a name it lacks, the entry is skipped.
    if (e.menuItem) {
      // The bar's own item (with its sub-menu), so both run the same command with one state.
      if (mMenuBar && mMenuBar->HasItem(e.name)) base->addAction(mMenuBar->Item(e.name));
      continue;
    }
    QAction* entry = base->addAction(e.caption);
    entry->setObjectName(e.name);
    entry->setEnabled(e.enabled);
    // The connection holds its own copy of the action, which it needs: offered is gone by the time
    // the menu is executed. With the entry as context, the connection ends when the menu deletes
    // the entry.
    QObject::connect(entry, &QAction::triggered, entry, e.action);
  }
  if (mMenuBar) mMenuBar->AddContextualMenuHelp(base);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Commands: the page gets them whatever it is, else the area.

#define CLA_COMMAND(Handler, Dispatcher)            \
  bool claEditor::Handler() {                       \
    claEditorPart* r = CommandReceiver();           \
    return r ? r->Dispatcher() : false;             \
  }
// Without a receiver a handler returns false, which reports the command as not handled.
CLA_COMMAND(EditCut_Action, CallMenuEditCut)
CLA_COMMAND(EditCopy_Action, CallMenuEditCopy)
CLA_COMMAND(EditPaste_Action, CallMenuEditPaste)
CLA_COMMAND(EditPasteAndMatchStyle_Action, CallMenuEditPasteAndMatchStyle)
CLA_COMMAND(EditClear_Action, CallMenuEditClear)
CLA_COMMAND(EditDuplicate_Action, CallMenuEditDuplicate)
CLA_COMMAND(EditSelectAll_Action, CallMenuEditSelectAll)
CLA_COMMAND(EditDeselectAll_Action, CallMenuEditDeselectAll)
CLA_COMMAND(FormatBringForward_Action, CallMenuFormatBringForward)
CLA_COMMAND(FormatBringToFront_Action, CallMenuFormatBringToFront)
CLA_COMMAND(FormatSendBackward_Action, CallMenuFormatSendBackward)
CLA_COMMAND(FormatSendToBack_Action, CallMenuFormatSendToBack)
CLA_COMMAND(FormatLock_Action, CallMenuFormatLock)
CLA_COMMAND(FormatUnlock_Action, CallMenuFormatUnlock)
CLA_COMMAND(FormatGroup_Action, CallMenuFormatGroup)
CLA_COMMAND(FormatUngroup_Action, CallMenuFormatUngroup)
CLA_COMMAND(AlignObjectsLeft_Action, CallMenuAlignObjectsLeft)
CLA_COMMAND(AlignObjectsCenter_Action, CallMenuAlignObjectsCenter)
CLA_COMMAND(AlignObjectsRight_Action, CallMenuAlignObjectsRight)
CLA_COMMAND(AlignObjectsTop_Action, CallMenuAlignObjectsTop)
CLA_COMMAND(AlignObjectsMiddle_Action, CallMenuAlignObjectsMiddle)
CLA_COMMAND(AlignObjectsBottom_Action, CallMenuAlignObjectsBottom)
CLA_COMMAND(DistributeObjectsHorizontally_Action, CallMenuDistributeObjectsHorizontally)
CLA_COMMAND(DistributeObjectsVertically_Action, CallMenuDistributeObjectsVertically)
CLA_COMMAND(DistributeObjectsEvenly_Action, CallMenuDistributeObjectsEvenly)
#undef CLA_COMMAND

const QStringList& claEditor::CommandNames() {
  // The order is part of the contract: RunCommand uses a name's position here as the index into
  // its handler table.
  static const QStringList names = {
      "EditCut", "EditCopy", "EditPaste", "EditPasteAndMatchStyle", "EditClear", "EditDuplicate", "EditSelectAll",
      "EditDeselectAll", "FormatBringForward", "FormatBringToFront", "FormatSendBackward", "FormatSendToBack",
      "FormatLock", "FormatUnlock", "FormatGroup", "FormatUngroup", "AlignObjectsLeft", "AlignObjectsCenter",
      "AlignObjectsRight", "AlignObjectsTop", "AlignObjectsMiddle", "AlignObjectsBottom",
      "DistributeObjectsHorizontally", "DistributeObjectsVertically", "DistributeObjectsEvenly"};
  return names;
}

bool claEditor::RunCommand(const QString& entryName) {
  using Handler = bool (claEditor::*)();
  // Must match CommandNames in order and length. "FormatLock" is at index 12 there, and
  // FormatLock_Action is at index 12 here. A new command needs its entry at the same place in both
  // lists.
  static const Handler handlers[] = {
      &claEditor::EditCut_Action, &claEditor::EditCopy_Action, &claEditor::EditPaste_Action,
      &claEditor::EditPasteAndMatchStyle_Action, &claEditor::EditClear_Action, &claEditor::EditDuplicate_Action,
      &claEditor::EditSelectAll_Action, &claEditor::EditDeselectAll_Action, &claEditor::FormatBringForward_Action,
      &claEditor::FormatBringToFront_Action, &claEditor::FormatSendBackward_Action, &claEditor::FormatSendToBack_Action,
      &claEditor::FormatLock_Action, &claEditor::FormatUnlock_Action, &claEditor::FormatGroup_Action,
      &claEditor::FormatUngroup_Action, &claEditor::AlignObjectsLeft_Action, &claEditor::AlignObjectsCenter_Action,
      &claEditor::AlignObjectsRight_Action, &claEditor::AlignObjectsTop_Action, &claEditor::AlignObjectsMiddle_Action,
      &claEditor::AlignObjectsBottom_Action, &claEditor::DistributeObjectsHorizontally_Action,
      &claEditor::DistributeObjectsVertically_Action, &claEditor::DistributeObjectsEvenly_Action};
  // The match is exact and case-sensitive. An unknown name gives -1 and runs nothing, returning
  // false just as a declined command does.
  const qsizetype i = CommandNames().indexOf(entryName);
  return i >= 0 ? (this->*handlers[i])() : false;
}

// ---------------------------------------------------------------------------------------------
// Qt's events, turned into whole canvas pixels here and nowhere else.

void claEditor::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The answer is kept for the rest of the press: move and release events consult it before
  // calling the receiver.
  mPressTaken = Event_MouseDown(p.x(), p.y(), event->button() == Qt::RightButton);
  event->accept();
}

void claEditor::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->buttons() != Qt::NoButton) {
    // While a button is held after a press nobody took, the movement is dropped; it is not
    // reported as a plain move either.
    if (mPressTaken) Event_MouseDrag(p.x(), p.y());
  } else {
    Event_MouseMove(p.x(), p.y());
  }
}

void claEditor::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (mPressTaken) Event_MouseUp(p.x(), p.y());
  mPressTaken = false;
}

void claEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  Event_DoubleClick(p.x(), p.y());
  // A double click is also a press: the second press asks again for its drag and release.
  mPressTaken = Event_MouseDown(p.x(), p.y(), event->button() == Qt::RightButton);
}

void claEditor::wheelEvent(QWheelEvent* event) {
  const QPoint p = event->position().toPoint();
  const QPoint angle = event->angleDelta();
  // Qt reports a turn toward the user as a negative angle, so the sign is flipped: -120 becomes
  // one unit downward.
  if (Event_MouseWheel(p.x(), p.y(), WheelUnits(-angle.x()), WheelUnits(-angle.y())))
    event->accept();
  else
    event->ignore();
}

void claEditor::keyPressEvent(QKeyEvent* event) {
  // A key the receiver declines goes to the base class, which leaves it unaccepted so that Qt
  // passes it to the parent widget.
  if (!Event_KeyDown(KeyText(event))) QWidget::keyPressEvent(event);
}

// A held key repeats its release with every press; only the real release ends a keyboard move.
void claEditor::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  Event_KeyUp(KeyText(event));
}

void claEditor::enterEvent(QEnterEvent*) { Event_MouseEnter(); }
void claEditor::leaveEvent(QEvent*) { Event_MouseExit(); }

void claEditor::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  // exec blocks until the menu closes, so the menu can live on the stack.
  if (Event_ConstructContextualMenu(&menu, event->pos().x(), event->pos().y())) menu.exec(event->globalPos());
}

void claEditor::dragEnterEvent(QDragEnterEvent* event) {
  // Remembered because Qt's leave event carries no data, while the receiver's exit call expects
  // it. The pointer is borrowed from the drag and is cleared on leave and on drop.
  mDrag = event->mimeData();
  // The type check comes first, so the receiver never hears of the entry of a drag with an
  // unaccepted type. A true answer from Event_DragEnter refuses as well.
  if (!AcceptsDrag(mDrag) || Event_DragEnter(mDrag, int(event->proposedAction()))) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void claEditor::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint p = event->position().toPoint();
  if (Event_DragOver(p.x(), p.y(), event->mimeData(), int(event->proposedAction())))
    event->ignore();
  else
    event->acceptProposedAction();
}

void claEditor::dragLeaveEvent(QDragLeaveEvent*) {
  Event_DragExit(mDrag, int(Qt::IgnoreAction));
  mDrag = nullptr;
}

void claEditor::dropEvent(QDropEvent* event) {
  // Stored before the drop is delivered: Event_DropObject passes no coordinates, and the receiver
  // can ask for them through DropPoint.
  mDropPoint = event->position().toPoint();
  Event_DropObject(event->mimeData(), int(event->dropAction()));
  mDrag = nullptr;
  event->acceptProposedAction();
  // A picture placed from the palette is of no use without its file: its chooser opens at once,
  // once the drag has ended; a cancelled chooser leaves the placeholder as it was dropped.
  if (PictureAwaitingFile(mPage, mArea))
    QTimer::singleShot(0, this, [this] {
      // Checked again because the selection or the panel may have changed before the timer fires.
      // With the canvas as the timer's context, the call is dropped if the canvas is destroyed
      // first.
      if (PictureAwaitingFile(mPage, mArea) && mProperties) ChooseFileOfRow(*mProperties, QStringLiteral("FileId"));
    });
}

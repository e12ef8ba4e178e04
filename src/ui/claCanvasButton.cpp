/*
 * Runs the press, drag and release cycle and the drop-down menu of a self-drawn button, and leaves
 * the drawing to Event_Paint. A press goes to Event_MouseDown, whose result decides whether the
 * drags and the release after it are handled. A menu button answers false: its menu is rebuilt
 * through ConstructingMenu and shown within the press itself. The menu methods share mMenu, which
 * is null until StartMenu first runs.
 */
#include "claCanvasButton.h"

#include "claCanvasButtonMenu.h"
#include "claCanvasButtonMenuItem.h"
#include "claException.h"

#include <QMouseEvent>
#include <QPainter>

claCanvasButton::claCanvasButton(QWidget* parent) : QWidget(parent) {
  // Transparent over its window.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAutoFillBackground(false);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

claCanvasButton::~claCanvasButton() = default;

void claCanvasButton::EnsureOpen() {
  if (mOpen) return;
  // Set before Event_Open, so that an Open handler calling EnsureOpen again does not open the
  // button twice.
  mOpen = true;
  Event_Open();
}

void claCanvasButton::showEvent(QShowEvent* event) {
  EnsureOpen();
  QWidget::showEvent(event);
}

void claCanvasButton::Event_Open() { Q_EMIT Open(); }

// The drop-down machinery.

void claCanvasButton::StartMenu() {
  // The previous menu may still be on screen (an owner rebuilding from a handler), so it goes
  // once control returns to the event loop.
  if (mMenu) mMenu->deleteLater();
  mMenu = new claCanvasButtonMenu(this);
}

void claCanvasButton::ConstructMenu() {
  mMenuItemCount = 0;
  StartMenu();
  Q_EMIT ConstructingMenu();
  // Titled after the handlers ran, so a help tag they change is already in the title.
  mMenu->setTitle(HelpTag());
}

void claCanvasButton::RequireMenu() const {
  if (!mMenu)
    throw claNilObjectException(QStringLiteral("%1: menu entries added before the button opened")
                                    .arg(QLatin1String(metaObject()->className())));
}

void claCanvasButton::AddMenuItem(const QString& caption, bool enabled, const QVariant& tag) {
  RequireMenu();
  ++mMenuItemCount;
  // Entries with a tag of their own are counted too: after one of them, the next untagged entry
  // gets 2. Separators do not count.
  auto* item = new claCanvasButtonMenuItem(caption, QVariant(mMenuItemCount), mMenu);
  item->Parent = this;
  item->setEnabled(enabled);
  if (tag.isValid()) item->setData(tag);
  mMenu->addAction(item);
}

void claCanvasButton::AddSeperator() {
  RequireMenu();
  mMenu->addSeparator();
}

void claCanvasButton::CallAction() {
  if (isEnabled()) Q_EMIT Action();
}

claCanvasButtonMenu* claCanvasButton::GetMenu() {
  ConstructMenu();
  mMenu->setEnabled(isEnabled());
  return mMenu;
}

void claCanvasButton::CallMenuAction(const QVariant& tag) {
  if (isEnabled()) Q_EMIT MenuAction(tag);
}

qint64 claCanvasButton::GetMenuLength() const { return mMenu ? mMenu->actions().size() : 0; }

void claCanvasButton::MenuItemEnabled(qint64 tag, bool enabled) {
  if (!mMenu) return;
  for (QAction* action : mMenu->actions()) {
    // Separators carry no tag and count as 0, as every entry's tag is taken as an integer here.
    if (action->data().toLongLong() == tag) {
      // Only the first entry with the tag changes; later ones sharing it keep their state.
      action->setEnabled(enabled);
      return;
    }
  }
}

// Mouse handling. Qt delivers drags and the release of an accepted press to the pressed widget.

bool claCanvasButton::Inside(int x, int y) const { return x >= 1 && x <= width() && y >= 1 && y <= height(); }

bool claCanvasButton::Event_MouseDown(int, int) {
  mActive = true;
  update();
  if (!IsMenuButton()) return true;
  ConstructMenu();
  PopUpMenu(mMenu, mapToGlobal(QPoint(0, height())));
  // The menu's exec returns once it has closed, so the pressed look lasts as long as the menu is
  // shown.
  mActive = false;
  update();
  return false;
}

void claCanvasButton::PopUpMenu(claCanvasButtonMenu* menu, const QPoint& screenPoint) { menu->exec(screenPoint); }

void claCanvasButton::Event_MouseDrag(int x, int y) {
  mActive = Inside(x, y);
  update();
}

void claCanvasButton::Event_MouseUp(int x, int y) {
  // Dropped before Action, so a handler finds IsActive false.
  mActive = false;
  if (Inside(x, y)) Q_EMIT Action();
  update();
}

void claCanvasButton::mousePressEvent(QMouseEvent* event) {
  // Accepted for every mouse button, so that a right press does not travel on to the parent
  // widget.
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  mTracking = Event_MouseDown(p.x(), p.y());
}

void claCanvasButton::mouseMoveEvent(QMouseEvent* event) {
  if (!mTracking) return;
  const QPoint p = event->position().toPoint();
  Event_MouseDrag(p.x(), p.y());
}

void claCanvasButton::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go of another button while the left one is held does not end the press.
  if (!mTracking || event->button() != Qt::LeftButton) return;
  mTracking = false;
  const QPoint p = event->position().toPoint();
  Event_MouseUp(p.x(), p.y());
}

void claCanvasButton::paintEvent(QPaintEvent*) {
  QPainter g(this);
  Event_Paint(g);
}

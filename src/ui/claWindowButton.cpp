#include "claWindowButton.h"

#include "claControlPictures.h"
#include "claControlServices.h"
#include "claException.h"
#include "claUiColor.h"
#include "claWindowButtonMenu.h"
#include "claWindowButtonMenuItem.h"

#include <QMouseEvent>
#include <QPainter>

claWindowButton::claWindowButton(QWidget* parent) : QWidget(parent) {
  resize(31, 23);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

claWindowButton::~claWindowButton() = default;

void claWindowButton::EnsureOpen() {
  if (mOpen) return;
  mOpen = true;
  Event_Open();
}

void claWindowButton::showEvent(QShowEvent* event) {
  EnsureOpen();
  QWidget::showEvent(event);
}

claWindowButton::ColourBuffer claWindowButton::MakeBuffer(const QSize& size, const QColor& colour) {
  ColourBuffer buffer;
  buffer.picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
  buffer.picture.fill(colour);
  buffer.mask = QImage(size, QImage::Format_RGB32);
  buffer.mask.fill(Qt::white);
  buffer.colour = colour;
  return buffer;
}

void claWindowButton::Event_Open() {
  const QImage add = claControlPictures::picIconAdd();
  if (add.isNull()) throw claNilObjectException(QStringLiteral("claWindowButton: the add icon picture is missing"));
  // The icon colours are fixed from here on; the rule and background follow later appearance changes.
  const std::shared_ptr<const claUiColor> colours = claControlServices::Current().UiColor();
  mIconBuffer = MakeBuffer(add.size(), colours->WindowButtonText.ToQColor());
  mIconSelectedBuffer = MakeBuffer(add.size(), colours->WindowButtonTextActive.ToQColor());
  mIconDisabledBuffer = MakeBuffer(add.size(), colours->WindowButtonTextDisabled.ToQColor());
  Q_EMIT Open();
  ConstructMenu();
}

// The drop-down machinery.

void claWindowButton::ConstructMenu() {
  mMenuItemCount = 0;
  // The previous menu may still be on screen, so it goes once control returns to the event loop.
  if (mMenu) mMenu->deleteLater();
  mMenu = new claWindowButtonMenu(this);
  Q_EMIT ConstructingMenu();
  mMenu->setTitle(HelpTag());
}

void claWindowButton::RequireMenu() const {
  if (!mMenu) throw claNilObjectException(QStringLiteral("claWindowButton: menu entries added before the button opened"));
}

void claWindowButton::AddMenuItem(const QString& caption) {
  RequireMenu();
  ++mMenuItemCount;
  auto* item = new claWindowButtonMenuItem(caption, mMenuItemCount, mMenu);
  item->Parent = this;
  mMenu->addAction(item);
}

void claWindowButton::AddSeperator() {
  RequireMenu();
  mMenu->addSeparator();
}

void claWindowButton::CallAction() {
  if (isEnabled()) Q_EMIT Action();
}

claWindowButtonMenu* claWindowButton::GetMenu() {
  ConstructMenu();
  mMenu->setEnabled(isEnabled());
  return mMenu;
}

void claWindowButton::CallMenuAction(qint64 tag) {
  if (isEnabled()) Q_EMIT MenuAction(tag);
}

// Mouse handling: column 0 and row 0 count as outside, column W and row H as inside.

bool claWindowButton::Inside(int x, int y) const { return x >= 1 && x <= width() && y >= 1 && y <= height(); }

bool claWindowButton::Event_MouseDown(int, int) {
  mActive = true;
  update();
  if (Type != MenuButton) return true;
  ConstructMenu();
  PopUpMenu(mMenu, mapToGlobal(QPoint(0, height())));
  mActive = false;
  update();
  return false;
}

void claWindowButton::PopUpMenu(claWindowButtonMenu* menu, const QPoint& screenPoint) { menu->exec(screenPoint); }

void claWindowButton::Event_MouseDrag(int x, int y) {
  mActive = Inside(x, y);
  update();
}

void claWindowButton::Event_MouseUp(int x, int y) {
  mActive = false;
  if (Inside(x, y)) Q_EMIT Action();
  update();
}

void claWindowButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  mTracking = Event_MouseDown(p.x(), p.y());
}

void claWindowButton::mouseMoveEvent(QMouseEvent* event) {
  if (!mTracking) return;
  const QPoint p = event->position().toPoint();
  Event_MouseDrag(p.x(), p.y());
}

void claWindowButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!mTracking || event->button() != Qt::LeftButton) return;
  mTracking = false;
  const QPoint p = event->position().toPoint();
  Event_MouseUp(p.x(), p.y());
}

// Drawing: everything the button looks like is decided here.

void claWindowButton::paintEvent(QPaintEvent*) {
  QPainter g(this);
  Event_Paint(g);
}

void claWindowButton::Event_Paint(QPainter& g) {
  const int w = width();
  const int h = height();
  const std::shared_ptr<const claUiColor> colours = claControlServices::Current().UiColor();
  g.fillRect(QRect(0, 0, w, 1), colours->BorderGrey.ToQColor());
  g.fillRect(QRect(0, 1, w, h - 1), colours->WindowButtonBackground.ToQColor());
  if (Icon.isNull() || !mOpen) return;

  ColourBuffer& buffer = !isEnabled() ? mIconDisabledBuffer : mActive ? mIconSelectedBuffer : mIconBuffer;
  claControlPictures::StampIcon(buffer.picture, buffer.mask, Icon, buffer.colour);
  // The buffer is at double resolution: drawn at half its pixel size, centred below the rule.
  const qreal bw = buffer.picture.width() / 2.0;
  const qreal bh = buffer.picture.height() / 2.0;
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(QRectF(((w - 1) - bw) / 2.0, ((h - 1) - bh) / 2.0 + 1, bw, bh), buffer.picture);
}

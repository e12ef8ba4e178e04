#include "claMiniButton.h"

#include "claControlPictures.h"
#include "claException.h"
#include "claMiniButtonMenu.h"
#include "claMiniButtonMenuItem.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kDisabledInk(0x97, 0x97, 0x97);
constexpr int kCaptionPixelSize = 13;
}  // namespace

claMiniButton* claMiniButton::CreateListButton(QWidget* parent, const QString& name, const QString& iconName,
                                               const QString& helpTag) {
  auto* button = new claMiniButton(parent);
  button->setObjectName(name);
  button->Icon = claControlPictures::Resource(iconName + QStringLiteral(".png"));
  button->SetHelpTag(helpTag);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

claMiniButton::claMiniButton(QWidget* parent) : QWidget(parent) {
  resize(22, 22);
  // Transparent over its window, and the owner may not add a contextual menu.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAutoFillBackground(false);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

claMiniButton::~claMiniButton() = default;

void claMiniButton::EnsureOpen() {
  if (mOpen) return;
  mOpen = true;
  Event_Open();
}

void claMiniButton::showEvent(QShowEvent* event) {
  EnsureOpen();
  QWidget::showEvent(event);
}

void claMiniButton::Event_Open() {
  mMenu = new claMiniButtonMenu(this);
  mIconBuffer = QImage(qMax(1, width() * 2), qMax(1, height() * 2), QImage::Format_ARGB32_Premultiplied);
  mIconMask = QImage(mIconBuffer.size(), QImage::Format_RGB32);
  Q_EMIT Open();
}

// The drop-down machinery.

void claMiniButton::ConstructMenu() {
  mMenuItemCount = 0;
  // The previous menu may still be on screen (an owner rebuilding from a handler), so it goes
  // once control returns to the event loop.
  if (mMenu) mMenu->deleteLater();
  mMenu = new claMiniButtonMenu(this);
  Q_EMIT ConstructingMenu();
  mMenu->setTitle(HelpTag());
}

void claMiniButton::RequireMenu() const {
  if (!mMenu) throw claNilObjectException(QStringLiteral("claMiniButton: menu entries added before the button opened"));
}

void claMiniButton::AddMenuItem(const QString& caption, bool enabled, const QVariant& tag) {
  RequireMenu();
  ++mMenuItemCount;
  auto* item = new claMiniButtonMenuItem(caption, QVariant(mMenuItemCount), mMenu);
  item->Parent = this;
  item->setEnabled(enabled);
  if (tag.isValid()) item->setData(tag);
  mMenu->addAction(item);
}

void claMiniButton::AddSeperator() {
  RequireMenu();
  mMenu->addSeparator();
}

void claMiniButton::CallAction() {
  if (isEnabled()) Q_EMIT Action();
}

claMiniButtonMenu* claMiniButton::GetMenu() {
  ConstructMenu();
  mMenu->setEnabled(isEnabled());
  return mMenu;
}

void claMiniButton::CallMenuAction(const QVariant& tag) {
  if (isEnabled()) Q_EMIT MenuAction(tag);
}

qint64 claMiniButton::GetMenuLength() const { return mMenu ? mMenu->actions().size() : 0; }

void claMiniButton::MenuItemEnabled(qint64 tag, bool enabled) {
  if (!mMenu) return;
  for (QAction* action : mMenu->actions()) {
    // Separators carry no tag and count as 0, as every entry's tag is taken as an integer here.
    if (action->data().toLongLong() == tag) {
      action->setEnabled(enabled);
      return;
    }
  }
}

// Mouse handling. Qt delivers drags and the release of an accepted press to the pressed widget.

bool claMiniButton::Inside(int x, int y) const { return x >= 1 && x <= width() && y >= 1 && y <= height(); }

bool claMiniButton::Event_MouseDown(int, int) {
  mActive = true;
  update();
  if (Type != MenuButton) return true;
  ConstructMenu();
  PopUpMenu(mMenu, mapToGlobal(QPoint(0, height())));
  mActive = false;
  update();
  return false;
}

void claMiniButton::PopUpMenu(claMiniButtonMenu* menu, const QPoint& screenPoint) { menu->exec(screenPoint); }

void claMiniButton::Event_MouseDrag(int x, int y) {
  mActive = Inside(x, y);
  update();
}

void claMiniButton::Event_MouseUp(int x, int y) {
  mActive = false;
  if (Type == ToggleButton) Value = !Value;
  if (Inside(x, y)) Q_EMIT Action();
  update();
}

void claMiniButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  const QPoint p = event->position().toPoint();
  mTracking = Event_MouseDown(p.x(), p.y());
  event->accept();
}

void claMiniButton::mouseMoveEvent(QMouseEvent* event) {
  if (!mTracking) return;
  const QPoint p = event->position().toPoint();
  Event_MouseDrag(p.x(), p.y());
}

void claMiniButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!mTracking || event->button() != Qt::LeftButton) return;
  mTracking = false;
  const QPoint p = event->position().toPoint();
  Event_MouseUp(p.x(), p.y());
}

// Drawing: everything the button looks like is decided here.

void claMiniButton::paintEvent(QPaintEvent*) {
  QPainter g(this);
  Event_Paint(g);
}

void claMiniButton::Event_Paint(QPainter& g) {
  const QRectF whole(0, 0, width(), height());
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  const bool enabled = isEnabled();
  if (enabled) {
    const QImage background =
        (Value || mActive) ? claControlPictures::picMiniButtonPressed() : claControlPictures::picMiniButton();
    if (!background.isNull()) g.drawImage(whole, background);
    if (!Icon.isNull()) g.drawImage(whole, Icon);
  } else {
    const QImage background = claControlPictures::picMiniButtonDisabled();
    if (!background.isNull()) g.drawImage(whole, background);
    if (!Icon.isNull()) DrawDisabledIcon(g);
  }

  if (!Caption.isEmpty()) {
    QFont font = g.font();
    font.setPixelSize(kCaptionPixelSize);
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    g.setFont(font);
    g.setPen(enabled ? QColor(Qt::black) : kDisabledInk);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(Caption);
    g.drawText(QPointF((width() - textWidth) * 0.5, kCaptionPixelSize + 3), Caption);
  }

  if (Type == MenuButton) {
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(enabled ? QColor(Qt::black) : kDisabledInk);
    const QPointF marker[] = {{14, 16}, {20, 16}, {17, 20}};
    g.drawPolygon(marker, 3);
  }
}

// The icon is stamped at its own pixel size: one drawn at twice the button's size fills it.
void claMiniButton::DrawDisabledIcon(QPainter& g) {
  if (mIconBuffer.isNull()) return;
  claControlPictures::StampIcon(mIconBuffer, mIconMask, Icon, kDisabledInk);
  g.drawImage(QRectF(0, 0, width(), height()), mIconBuffer);
}

/*
 * Paints the tile and turns mouse input into Action. The press, move and release handlers share
 * mPressed, which lasts from press to release, and mActive, which follows whether the pointer is
 * inside meanwhile; enter and leave keep mHover. The handlers request a repaint, and paintEvent
 * reads the state back through ShadeOpacity and places icon and texts with PlaceIcon.
 */
#include "claStartWindowButton.h"

#include "claGraphics.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

claStartWindowButton::claStartWindowButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover, true);
  setMouseTracking(true);
}

claStartWindowButton::IconPlace claStartWindowButton::PlaceIcon(const QImage& icon, int height) {
  IconPlace place;
  if (icon.isNull()) return place;
  if (icon.devicePixelRatio() > 1.0) {
    // A picture 128 pixels wide at ratio 2 takes 64 points, whatever the tile's height, and the
    // texts start at 84.
    const QSize points = (QSizeF(icon.size()) / icon.devicePixelRatio()).toSize();
    place.Target = QRect(QPoint(10, 10), points);
    place.TextX = points.width() + 20;
    return place;
  }
  // At height 80 the square is 60. A 120 x 240 icon first becomes 60 x 120, then 30 x 60, and the
  // texts start at 50. A smaller icon is not enlarged.
  const int side = height - 20;
  qint64 w = icon.width();
  qint64 h = icon.height();
  if (side < w) {
    h = qint64(double(side) / double(w) * double(h));
    w = side;
  }
  if (side < h) {
    w = qint64(double(side) / double(h) * double(w));
    h = side;
  }
  place.Target = QRect(10, 10, int(w), int(h));
  place.TextX = int(w) + 20;
  return place;
}

bool claStartWindowButton::Inside(const QPoint& p) const {
  return p.x() >= 1 && p.x() < width() && p.y() >= 1 && p.y() < height();
}

void claStartWindowButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  claGraphics g(painter, 1.0);
  const int w = width();
  const int h = height();

  // The opacity applies to a background picture as well as to the plain shade; it is reset below
  // so that icon and texts are drawn solid.
  painter.setOpacity(ShadeOpacity() / 100.0);
  if (!Background.isNull()) {
    g.DrawPicture(Background, 0, 0, Background.width() / 2, Background.height() / 2, 0, 0, Background.width(),
                  Background.height());
  } else {
    g.ForeColor = claColor(0, 0, 0);
    g.FillRect(0, 0, w, h);
  }
  painter.setOpacity(1.0);

  const IconPlace icon = PlaceIcon(Icon, h);
  if (!icon.Target.isEmpty())
    g.DrawPicture(Icon, icon.Target.x(), icon.Target.y(), icon.Target.width(), icon.Target.height(), 0, 0,
                  Icon.width(), Icon.height());
  const int x = icon.TextX;
  g.ForeColor = claColor(0, 0, 0);
  // Stays at least 1 when the icon leaves no room for text.
  const qint64 wrap = std::max<qint64>(1, w - 10 - x);

  // The text block stands centred on the tile's height; a block taller than the tile is cut at
  // both ends.
  qint64 free = h;
  if (!Title.isEmpty()) {
    // Size and weight must be set before measuring, and again before drawing, since the
    // explanation changes them in between.
    g.TextSize = 14;
    g.Bold = true;
    free = qint64(double(free) - double(g.TextHeight()));
  }
  if (!Explanation.isEmpty()) {
    g.TextSize = 12;
    g.Bold = false;
    free = qint64(double(free) - g.StringHeight(Explanation, wrap));
  }
  // With a height of 100, a title of 20 and an explanation of 40, 40 is left and the block starts
  // at 20. A block that is too tall makes this negative.
  const qint64 top = free / 2;
  qint64 next = top;
  if (!Title.isEmpty()) {
    g.TextSize = 14;
    g.Bold = true;
    g.DrawString(Title, x, top + 14);
    next = top + g.TextHeight();
  }
  if (!Explanation.isEmpty()) {
    g.TextSize = 12;
    g.Bold = false;
    g.DrawString(Explanation, x, next + 12, wrap);
  }
}

void claStartWindowButton::enterEvent(QEnterEvent* event) {
  if (isEnabled()) {
    mHover = true;
    update();
  }
  QWidget::enterEvent(event);
}

void claStartWindowButton::leaveEvent(QEvent* event) {
  mHover = false;
  update();
  QWidget::leaveEvent(event);
}

void claStartWindowButton::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  mPressed = true;
  mActive = true;
  update();
}

void claStartWindowButton::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking also delivers moves without a press; those do not matter here.
  if (!mPressed) return;
  const bool inside = Inside(event->position().toPoint());
  if (inside && !mActive) {
    mActive = true;
    update();
  } else if (!inside && mActive) {
    // mPressed stays set, so dragging back inside arms the tile again.
    mActive = false;
    update();
  }
}

void claStartWindowButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!mPressed || event->button() != Qt::LeftButton) return;
  // Cleared before Action, so moves arriving while a handler runs a dialog are ignored. mActive is
  // still set then, and a tile released inside keeps its pressed look until the handler returns.
  mPressed = false;
  // The handler may close the window that holds the tile and with it the tile.
  QPointer<claStartWindowButton> self = this;
  if (Inside(event->position().toPoint())) Q_EMIT Action();
  if (!self) return;
  mActive = false;
  update();
}

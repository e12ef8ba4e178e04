#include "claScreenPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

QRect claScreenPlacement::AvailableArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

QSize claScreenPlacement::FrameExtra(const QWidget* window) {
  if (window) {
    if (const QWindow* handle = window->windowHandle()) {
      const QMargins m = handle->frameMargins();
      if (!m.isNull()) return QSize(m.left() + m.right(), m.top() + m.bottom());
    }
  }
  // Before the first show the window system has not told the frame yet.
  const QStyle* style = window ? window->style() : QApplication::style();
  return QSize(0, style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0);
}

QSize claScreenPlacement::FitSize(const QSize& remembered, const QSize& frame, const QRect& available,
                                  const QSize& minimum) {
  const int width = std::max(std::min(available.width() - frame.width(), remembered.width()), minimum.width());
  const int height = std::max(std::min(available.height() - frame.height(), remembered.height()), minimum.height());
  return QSize(width, height);
}

QPoint claScreenPlacement::CentredPosition(const QSize& size, const QSize& frame, const QRect& available) {
  const int left = available.left() + std::max(0, (available.width() - frame.width() - size.width()) / 2);
  const int top = available.top() + std::max(0, (available.height() - frame.height() - size.height()) / 2);
  return QPoint(left, top);
}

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
  // The frame of the last window the window system told us about: windows of one program get the
  // same decoration, so it is the best guess for a window that is not shown yet.
  static QSize lastKnown;
  if (window) {
    if (const QWindow* handle = window->windowHandle()) {
      const QMargins m = handle->frameMargins();
      if (!m.isNull()) {
        lastKnown = QSize(m.left() + m.right(), m.top() + m.bottom());
        return lastKnown;
      }
    }
  }
  if (lastKnown.isValid()) return lastKnown;
  // Before any window was shown: a title bar.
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

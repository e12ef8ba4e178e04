#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Sizing and centring of top-level windows on the main screen's available area (without panels
// and docks). Sizes are client sizes; `frame` is what the window frame adds around them (title
// bar, borders), so a window never reaches past the available area with its frame.
class claScreenPlacement {
 public:
  // The available area of the main screen, whatever screen a window's parent is on.
  static QRect AvailableArea();

  // What the frame adds to the client size of `window`: the real margins once the window system
  // has told them; before that those of the last window shown, or a title bar.
  static QSize FrameExtra(const QWidget* window);

  // The remembered size limited to the available area; `minimum` wins over the limit.
  static QSize FitSize(const QSize& remembered, const QSize& frame, const QRect& available,
                       const QSize& minimum = QSize(0, 0));

  // The frame's top-left corner that centres a window of client size `size` on the available
  // area; a window larger than the area stands at its left or top edge.
  static QPoint CentredPosition(const QSize& size, const QSize& frame, const QRect& available);
};

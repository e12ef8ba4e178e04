#pragma once

#include "claItemView.h"

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QVariant>
#include <Qt>
#include <memory>

class QMimeData;
class QObject;
class QPainter;
class claTextEdit;

// What a page and its areas ask of the canvas that shows them: repaint, rebuild the panel for the
// selection, the pointer's shape, the undo step and the changed state of the document, the
// canvas's size, the selection marks, and which menu entries apply. The editor's canvas
// implements it; the model knows the canvas only through this, so it runs without a window.
class claCanvasView : public claItemView {
 public:
  // What is shown: one page, one area template or nothing.
  virtual claPage* Page() const = 0;
  virtual claPageArea* Area() const = 0;

  // Repaints the whole canvas.
  virtual void Refresh(bool eraseBackground) = 0;
  // Repaints only the given box of the canvas (the blinking caret); a canvas without partial
  // repaints repaints everything.
  virtual void RefreshRect(const QRect& box) { Refresh(false); }
  // Redraws the property panel's rows from the values without rebuilding it.
  virtual void RefreshProperties() = 0;
  virtual void SetCursorShape(Qt::CursorShape shape) = 0;
  // The document gained an undo step / has unsaved changes; the window updates its menus and title.
  virtual void CallSetUndoStep() = 0;
  virtual void CallSetSaveChanges() = 0;
  // The shown page's title changed.
  virtual void CallTitleChanged() = 0;

  // The visible canvas in canvas pixels.
  virtual QSize CanvasSize() const = 0;
  // Draws a selection mark around the box: 0 highlight frame, 1 handle frame, 2 edit mask,
  // 3 locked frame, 4 marquee. Nothing while printing.
  virtual void DrawSelection(QPainter& g, int x, int y, int width, int height, int kind, bool printing) = 0;
  // Whether the distances to the neighbours of a dragged object are shown.
  virtual bool ShowsDistanceMeasurements() const = 0;

  // Marks the menu entry `name` as applicable while the menus are enabled for the shown object.
  virtual void EnableMenuItem(const QString& name) = 0;

  // The web text editor laid over the canvas; none where the window has none.
  virtual claTextEdit* WebTextEdit() const { return nullptr; }
  // The backing scale of the window that shows the canvas (2 on a high-resolution screen); 1
  // without a window.
  virtual double ScalingFactor() const { return 1.0; }

  // --- Pointer editing of an area's items.
  // Alignment guides are switched on in this canvas: shown, snapped to, pulled from the rulers.
  virtual bool UsesAlignmentGuides() const { return false; }
  // The canvas point lies beyond the document window's left, right or bottom edge, or above the
  // canvas itself: a move of items there turns into a system drag.
  virtual bool IsOutsideWindow(int x, int y) const { return false; }
  // Runs the system drag of `data` (the keys of parked copies); returns once it is over.
  virtual void RunItemDrag(std::unique_ptr<QMimeData> data) {}
  // The document window the canvas shows in, for the progress sheet of a job the model starts;
  // none without a window.
  virtual QObject* DocumentWindow() const { return nullptr; }
  // The canvas point at which the drop being delivered was released.
  virtual QPoint DropPoint() const { return {}; }
  // The click data of the contextual-menu entry whose command runs now (what the object under the
  // pointer put into its menu); invalid for a command from the menu bar.
  virtual QVariant MenuClickData() const { return {}; }
  // Repaints only `region`; a canvas without partial repaints repaints everything.
  virtual void RefreshRegion(const QRegion& region) { Refresh(false); }
  // Items are being moved: the canvas scrolls by its edge step once the drag event is handled.
  virtual void RequestEdgeScroll() {}
};

#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QDrag;
class QTimer;
class QScrollBar;
class claClips;
class claTool;
class claTools;

// The tool palette below the canvas: the entries of what the canvas shows (claTools) in a grid of
// cells, and, when they are the item entries of an area, the installed picture clips below them.
// A press on an entry or a clip starts its drag; the page, area or form under the pointer takes
// the object.
//
// Coordinates: view coordinates are the widget's; content coordinates add the scroll bar's value
// to y. The bar is a sibling at the palette's right edge that covers the palette while shown.
class claToolPalette : public QWidget {
  Q_OBJECT

 public:
  explicit claToolPalette(QWidget* parent = nullptr);
  ~claToolPalette() override;

  // Repaints every palette of the program (deferred), e.g. when clip icons came in.
  static void UpdateAll();

  // The content; the window owns it and the canvas fills it on every selection change.
  void SetTools(claTools* tools);
  claTools* Tools() const { return mTools; }
  void SetBar(QScrollBar* bar);
  QScrollBar* Bar() const;
  void SetClips(claClips* clips) { mClips = clips; }
  claClips* Clips() const { return mClips; }

  // The grid, from the current width and content (a narrow palette still has one column).
  qint64 Columns() const;
  qint64 ContentHeight() const;
  // Item mode: the first entry is the text entry, and the clips follow the entries.
  bool ItemMode() const;
  qint64 ClipsStartY() const;
  // The entry or clip number under a point in view coordinates; 0 for none.
  qint64 GetToolOfPosition(int x, int y) const;
  qint64 GetClipOfPosition(int x, int y) const;
  // The box a cell's paint covers, hovered caption included, in view coordinates.
  QRect CellPaintRect(qint64 tool, qint64 clip) const;
  // Entry `tool`'s square (from 1) in view coordinates, where a press picks it up.
  QRect EntrySquare(qint64 tool) const;
  // Picture clip `clip`'s square (from 1) in view coordinates; null outside the item mode.
  QRect ClipSquare(qint64 clip) const;

  // Sizes and shows the scroll bar for the content; the canvas's rebuild and every resize call it.
  void Invalidate();

  // Cells drawn by the paints so far, for measuring what a mouse move repaints.
  qint64 PaintedCells() const { return mPaintedCells; }

  // The palette's own MouseDown: a press that hits neither an entry nor a clip; answers whether
  // the press is taken. Unset: not taken.
  std::function<bool(int x, int y)> MouseDownHandler;
  // Runs a drag to its end; unset, the drag store runs it. Tests deliver the drop themselves.
  std::function<void(QDrag* drag)> DragRunner;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The top left of cell `n` (from 1) of the section whose first row starts at `sectionTop`.
  QPoint CellOrigin(qint64 n, qint64 sectionTop) const;
  qint64 UsableWidth() const;
  qint64 ContentHeightFor(qint64 width) const;
  qint64 ScrollValue() const;
  void MouseMove(int x, int y);
  bool MouseDown(int x, int y);
  void RunDrag(claTool& tool, QPoint windowPoint);
  // One cell; `captionOnly` draws only the hovered caption on its pill.
  void DrawTool(QPainter& g, int x, int y, const QImage& icon, const QString& caption, bool hovered, bool captionOnly);

  claTools* mTools = nullptr;
  QPointer<QScrollBar> mBar;
  claClips* mClips = nullptr;
  qint64 mClipsStartY = 0;
  // The hovered cell as the current paint drew it; x −1 when none was drawn.
  int mSelectedToolDrawX = -1;
  int mSelectedToolDrawY = 0;
  QString mSelectedToolDrawText;
  qint64 mPaintedCells = 0;
};

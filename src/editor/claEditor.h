#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>
#include "claCanvasView.h"
#include <functional>
#include <memory>

class QImage;
class QMenu;
class QMimeData;
class claEditorPart;
#include "claMenuBar.h"
class claPage;
class claPageArea;
class claProject;
class claProperties;
class claPropertiesEdit;
class claTools;
class claUpdateScrollbars;

// The page canvas of a document window: shows one page, one area template or nothing, passes the
// user's input to what it shows, paints it with rulers, rebuilds the property panel for the
// selection and tells its window what happened.
//
// Coordinates: the canvas draws at scale 1, so a canvas pixel is a page unit. Qt's event points
// are turned into whole canvas pixels once, in the event handlers, and everything behind them
// (pages, areas, items) works in those. The scroll bars are separate controls of the window,
// attached by its Open handler; until both are there the canvas paints nothing.
class claEditor : public QWidget, public claCanvasView {
  Q_OBJECT
 public:
  explicit claEditor(QWidget* parent = nullptr);
  ~claEditor() override;

  // --- What is shown. At most one of the two is set; both change only through SetItem.
  claPage* Page() const override { return mPage; }
  claPageArea* Area() const override { return mArea; }

  // --- The window's other controls and the project, attached by the window.
  claPropertiesEdit* Properties() const { return mProperties; }
  void SetProperties(claPropertiesEdit* panel) { mProperties = panel; }
  claTools* Tools() const { return mTools; }
  void SetTools(claTools* tools) { mTools = tools; }
  QWidget* PagesList() const { return mPagesList; }
  void SetPagesList(QWidget* list) { mPagesList = list; }
  claProject* Project() const { return mProject; }
  // With nothing on the canvas the panel shows the project's settings: a change of project
  // rebuilds it, so that no row outlives the project it edits.
  void SetProject(claProject* project);
  QScrollBar* BarX() const { return mBarX; }
  QScrollBar* BarY() const { return mBarY; }
  void SetBars(QScrollBar* horizontal, QScrollBar* vertical) {
    mBarX = horizontal;
    mBarY = vertical;
  }
  // The window's menu bar, whose Edit and Help entries the contextual menu copies; may be none.
  claMenuBar* MenuBar() const { return mMenuBar; }
  void SetMenuBar(claMenuBar* bar) { mMenuBar = bar; }
  // The in-place web text editor laid over the canvas; may be none.
  QWidget* TextEdit() const { return mTextEdit; }
  void SetTextEdit(QWidget* view) { mTextEdit = view; }
  // The same editor as the text items reach it; set with the view, by the window that makes it.
  claTextEdit* WebTextEdit() const override { return mWebTextEdit; }
  void SetWebTextEdit(claTextEdit* editor) { mWebTextEdit = editor; }
  double ScalingFactor() const override { return devicePixelRatioF(); }

  // --- Geometry left by the last paint (canvas pixels).
  qint64 RulerZeroX = 0;  // nothing sets these: the rulers count from their origin
  qint64 RulerZeroY = 0;
  qint64 RulerOffsetX = 0;
  qint64 RulerOffsetY = 0;
  qint64 ScrollValueX = 0;  // edge-scroll step of the drag event in progress
  qint64 ScrollValueY = 0;
  bool DoScroll = false;    // set by the area while it drags items
  bool AlignmentGuideUse = false;
  bool DistanceMeasurementsShow = false;
  qint64 BarXHeight = 0;
  qint64 BarYWidth = 0;
  bool BarXVisible = false;
  qint64 BarXMaximum = 0;
  qint64 BarYMaximum = 0;
  bool BarYVisible = false;
  qint64 DrawHeight = 0;
  qint64 DrawWidth = 0;
  claUpdateScrollbars* BarUpdate() const { return mBarUpdate.get(); }

  // The window's handler of the canvas's MouseWheel event; answers true when handled.
  std::function<bool(int x, int y, int deltaX, int deltaY)> MouseWheelHandler;

  // --- Opening: drop types, the two switches from the preferences, then the Open signal.
  void Event_Open();
  // The drag types the canvas lets through to what it shows.
  static bool AcceptsDrag(const QMimeData* data);
  static constexpr const char* kPrivateDragType = "application/x-solvanto-svtp";
  // The rulers' band along the top and the left edge on screen; what lies under it is hidden.
  static constexpr int kRulerSide = 16;

  // --- Input, in canvas pixels (the Qt handlers below convert and call these).
  bool Event_ConstructContextualMenu(QMenu* base, int x, int y);
  void Event_DoubleClick(int x, int y);
  bool Event_DragEnter(const QMimeData* drag, int action);
  void Event_DragExit(const QMimeData* drag, int action);
  bool Event_DragOver(int x, int y, const QMimeData* drag, int action);
  bool Event_KeyDown(const QString& key);
  bool Event_MouseDown(int x, int y, bool contextualClick);
  void Event_MouseDrag(int x, int y);
  void Event_MouseEnter();
  void Event_MouseExit();
  void Event_MouseMove(int x, int y);
  void Event_MouseUp(int x, int y);
  bool Event_MouseWheel(int x, int y, int deltaX, int deltaY);
  void Event_DropObject(const QMimeData* drag, int action);
  void Event_EnableMenuItems();
  void Event_KeyUp(const QString& key);

  // --- The Edit and Arrange commands, reached while the canvas has the focus. The menu entry's
  // name selects the handler; true marks the command as handled.
  bool RunCommand(const QString& entryName);
  static const QStringList& CommandNames();
  bool EditSelectAll_Action();
  bool EditClear_Action();
  bool EditCut_Action();
  bool EditCopy_Action();
  bool EditDuplicate_Action();
  bool EditPaste_Action();
  bool EditDeselectAll_Action();
  bool FormatBringForward_Action();
  bool FormatSendBackward_Action();
  bool FormatSendToBack_Action();
  bool FormatBringToFront_Action();
  bool FormatLock_Action();
  bool FormatUnlock_Action();
  bool EditPasteAndMatchStyle_Action();
  bool FormatGroup_Action();
  bool FormatUngroup_Action();
  bool AlignObjectsBottom_Action();
  bool AlignObjectsLeft_Action();
  bool AlignObjectsCenter_Action();
  bool AlignObjectsMiddle_Action();
  bool AlignObjectsRight_Action();
  bool AlignObjectsTop_Action();
  bool DistributeObjectsEvenly_Action();
  bool DistributeObjectsHorizontally_Action();
  bool DistributeObjectsVertically_Action();

  // --- Selection and panel.
  // Shows `page` or `area` (or neither), ends in-place editing of what was shown, rebuilds the
  // panel and reports the change.
  void SetItem(claPage* page, claPageArea* area, bool refresh);
  // Empties the panel's content and the palette, lets what is shown fill both anew, opens the
  // default section when every section is closed; with refresh repaints the panels and the canvas.
  void UpdateSelection(bool refresh) override;
  int UpdateSelectionCount() const { return mUpdateSelectionCount; }
  // Draws a selection mark around the box: 0 highlight frame, 1 handle frame, 2 edit mask,
  // 3 locked frame, 4 marquee. Nothing while printing.
  void DrawSelection(QPainter& g, int x, int y, int width, int height, int kind, bool printing) override;
  void CallSetUndoStep() override { Q_EMIT SetUndoStep(); }
  // Every change of the document may change what a panel row shows (a frame a command resized, a
  // growth): the rows read the store when drawn, so the panel is drawn again after each.
  void CallSetSaveChanges() override;
  void CallTitleChanged() override { Q_EMIT TitleChanged(); }
  // Repaints the panel without rebuilding it, for values the model corrected by itself.
  void RefreshProperties() override;
  void SetCursorShape(Qt::CursorShape shape) override { setCursor(shape); }
  QSize CanvasSize() const override { return size(); }
  bool ShowsDistanceMeasurements() const override { return DistanceMeasurementsShow; }
  void EnableMenuItem(const QString& name) override;
  bool UsesAlignmentGuides() const override { return AlignmentGuideUse; }
  bool IsOutsideWindow(int x, int y) const override;
  void RunItemDrag(std::unique_ptr<QMimeData> data) override;
  QObject* DocumentWindow() const override { return window(); }
  QPoint DropPoint() const override { return mDropPoint; }
  QVariant MenuClickData() const override;
  // The drop point of a drop delivered through Event_DropObject rather than Qt's drop event.
  void SetDropPoint(QPoint point) { mDropPoint = point; }
  void RefreshRegion(const QRegion& region) override;
  void RequestEdgeScroll() override { DoScroll = true; }

  // --- What the search by id asks of the canvas: the object of an id shown, editing started.
  void Show(qint64 id, bool refresh) override;
  claPage* ShownPage() const override { return mPage; }
  void StartEdit(claPage& page, bool refresh) override;
  void SkipToSpace(claPageArea& area, qint64 index) override;
  void ClearBuffer();
  // Repaints the canvas at once.
  void Refresh(bool eraseBackground) override;
  // Repaints only the given box of the canvas (the blinking caret).
  void RefreshRect(const QRect& box) override;
  void RefreshVarSets();

  // --- Painting. Paints the whole canvas into `g`: on screen, or with printing into a picture.
  virtual void Update(QPainter& g, bool printing);
  // The on-screen paint onto an off-screen picture of the canvas's size (tests, benchmarks); with
  // a region, only what the canvas repaints when that region is invalidated.
  void PaintTo(QImage& image, const QRegion& region = QRegion());

  // The pictures the canvas draws: the empty canvas's logo, the tile behind an area template and
  // the handle of a locked item.
  static const QImage& LogoPicture();
  static const QImage& TransparentBackgroundPicture();
  static const QImage& LockedSelectionPicture();

 Q_SIGNALS:
  void ItemChanged(claPage* page, claPageArea* area);
  // Show put up the object of `id` (0: the project's own entry, nothing on the canvas), whoever
  // asked for it: the project list follows, so that what it highlights is what the canvas shows.
  void Shown(qint64 id);
  // The palette's content was rebuilt for a new selection; the palette shows it anew.
  void ToolsRebuilt();
  // The shown page's title changed; the window rebuilds its title bar text.
  void TitleChanged();
  void Open();
  void SetUndoStep();
  void SetSaveChanges();
  void VarSetsChange(const QStringList& names);

 public:
  // While a job's worker reads the project (claPerformThread), the canvas shows the picture it
  // showed when the job started and reads nothing of the model. Counted, as jobs may overlap.
  void Freeze();
  void Thaw();

 protected:
  // Fills the emptied panel content for what is shown (the shown page, the area template, or the
  // project's settings).
  virtual void FillProperties(claProperties& content);

  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QPixmap mFrozen;
  int mFrozenDepth = 0;
  // The object that receives pointer, key, drag, wheel, enabling and contextual-menu events:
  // the area template, or the page unless it is an alias, has its content disabled or is an
  // external menu link; none while nothing is shown.
  claEditorPart* Receiver() const;
  // The object that receives the Edit and Arrange commands: the page whatever it is, else the area.
  claEditorPart* CommandReceiver() const;
  void PaintRulers(QPainter& g);

  claPage* mPage = nullptr;
  claPageArea* mArea = nullptr;
  claPropertiesEdit* mProperties = nullptr;  // the window owns it and outlives the canvas
  claTools* mTools = nullptr;
  QPointer<QWidget> mPagesList;
  claProject* mProject = nullptr;
  QPointer<QScrollBar> mBarX;
  QPointer<QScrollBar> mBarY;
  QPointer<QWidget> mTextEdit;
  claTextEdit* mWebTextEdit = nullptr;
  QPointer<claMenuBar> mMenuBar;
  std::unique_ptr<claUpdateScrollbars> mBarUpdate;
  int mUpdateSelectionCount = 0;
  bool mPressTaken = false;         // the receiver asked for the drag and up events of this press
  const QMimeData* mDrag = nullptr;  // the data of the drag over the canvas, for its exit
  bool mOpened = false;
  QPoint mDropPoint;
};

// A plain window around a canvas with its two scroll bars, for use until the document window
// exists: the bars sit over the canvas's right and bottom edges and scroll it, the wheel moves
// them, and the Edit and Arrange commands are window shortcuts that reach the canvas.
QWidget* claNewEditorTestWindow(claProject* project, claEditor** canvas = nullptr);

/*
 * Lays out, paints and hit-tests a scrolling grid of tool entries, with a section of picture clips
 * below it in item mode, and starts drags from it. Mouse moves store the hovered numbers in the
 * claTools object, and both the paint and a press read them there. Invalidate decides on the
 * scroll bar, which narrows the grid, and refreshes the cached top of the clip section that hit
 * tests and cell boxes rely on. It therefore has to run after a change of content or size.
 */
#include "claToolPalette.h"

#include "Multilingual.h"
#include "claClipPicture.h"
#include "claClips.h"
#include "claDragItemStore.h"
#include "claException.h"
#include "claHost.h"
#include "claToolItem.h"
#include "claToolItemText.h"
#include "claToolPicture.h"
#include "claTools.h"
#include "claUiColor.h"

#include <QDrag>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
// The grid, in pixels: cells 50 square in columns 80 apart from x 30, rows 82 apart from y 25.
constexpr int kLeft = 30;
constexpr int kColumn = 80;
constexpr int kRow = 82;
constexpr int kTop = 25;
constexpr int kSquare = 50;
constexpr int kCaptionBaseline = 63;
constexpr int kCaptionBand = 65;  // from 7 left of the square to 8 right of it
constexpr int kTextSize = 10;

QColor Colour(const claColor& c) { return QColor(c.Red(), c.Green(), c.Blue()); }

claUiColor Colours() {
  const std::shared_ptr<const claUiColor> current = Host().UiColor();
  return current ? *current : claUiColor();
}

QFont PaletteFont(const QFont& base, bool bold) {
  QFont f = base;
  f.setPixelSize(kTextSize + 1);  // a point of the design is a pixel here; one more reads better
  f.setBold(bold);
  return f;
}

// Rounds up for counts from 0: 7 entries in 3 columns give (7 + 2) / 3 = 3 rows, and 0 entries
// give none.
qint64 CeilDiv(qint64 a, qint64 b) { return b > 0 ? (a + b - 1) / b : 0; }
}  // namespace

namespace {
// Every live palette, for the program-wide repaints (main thread only).
QList<claToolPalette*>& Palettes() {
  static QList<claToolPalette*> palettes;
  return palettes;
}
}  // namespace

claToolPalette::claToolPalette(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers every pixel
  mClips = &claClips::Shared();
  Palettes().push_back(this);
}

// Leaving the list here keeps UpdateAll from reaching a destroyed palette.
claToolPalette::~claToolPalette() { Palettes().removeOne(this); }

void claToolPalette::UpdateAll() {
  for (claToolPalette* palette : Palettes()) palette->update();
}

void claToolPalette::SetTools(claTools* tools) {
  mTools = tools;
  Invalidate();
}

void claToolPalette::SetBar(QScrollBar* bar) {
  mBar = bar;
  // The cells are painted, not child widgets, and the paint reads the bar's value itself, so
  // scrolling needs no more than a repaint.
  if (mBar) connect(mBar, &QScrollBar::valueChanged, this, [this] { update(); });
}

QScrollBar* claToolPalette::Bar() const { return mBar.data(); }

qint64 claToolPalette::ScrollValue() const { return mBar && mBar->isVisible() ? mBar->value() : 0; }

// Asks isHidden rather than isVisible: a bar already shown inside a window that isn't on screen
// yet takes its width from the grid too.
qint64 claToolPalette::UsableWidth() const {
  // While shown, the bar lies over the palette's right edge; the grid ends one pixel under it.
  if (mBar && !mBar->isHidden() && mBar->parentWidget() == parentWidget()) return mBar->x() - x() + 1;
  return width();
}

// A usable width of 350 gives (350 - 30) / 80 = 4 columns, while 349 gives 3.
qint64 claToolPalette::Columns() const {
  // At least one column: a palette narrower than one cell still offers its entries.
  return std::max<qint64>(1, qint64(std::floor((double(UsableWidth()) - kLeft) / kColumn)));
}

bool claToolPalette::ItemMode() const {
  return mTools && !mTools->Tools().empty() && dynamic_cast<claToolItemText*>(mTools->Tools().front().get());
}

// Takes the width as an argument because Invalidate also has to know the height for the palette
// without its bar. With 7 entries in 3 columns the entries need 3 * 82 + 15 = 261. Item mode adds
// 25 for the heading, then the rows of clips, or another 25 when there are none.
qint64 claToolPalette::ContentHeightFor(qint64 width) const {
  const qint64 cols = std::max<qint64>(1, qint64(std::floor((double(width) - kLeft) / kColumn)));
  const qint64 n = mTools ? qint64(mTools->Tools().size()) : 0;
  qint64 h = CeilDiv(n, cols) * kRow + 15;
  if (ItemMode()) {
    const qint64 clips = mClips ? mClips->TotalClipsPicture() : 0;
    h += kTextSize + 15;
    h += clips < 1 ? kTextSize + 15 : CeilDiv(clips, cols) * kRow;
  }
  return h;
}

qint64 claToolPalette::ContentHeight() const { return ContentHeightFor(UsableWidth()); }

// A content coordinate, so scrolling doesn't change it: 7 entries in 3 columns give 10 + 25 + 3 *
// 82 + 15 = 296.
qint64 claToolPalette::ClipsStartY() const {
  const qint64 n = mTools ? qint64(mTools->Tools().size()) : 0;
  return kTextSize + kTop + CeilDiv(n, Columns()) * kRow + 15;
}

void claToolPalette::Invalidate() {
  mClipsStartY = ClipsStartY();
  if (mBar && mBar->parentWidget() == parentWidget()) {
    // The need for a bar is judged on the width without it. Judged on the narrowed grid, a bar
    // could stay merely because its own presence takes a column away and so adds rows.
    const qint64 full = ContentHeightFor(mBar->isHidden() ? width() : mBar->x() + mBar->width() - x());
    if (height() - 10 >= full) {
      if (!mBar->isHidden()) {
        mBar->hide();
        mBar->setValue(0);
      }
    } else {
      if (mBar->isHidden()) {
        mBar->setValue(0);
        mBar->show();
        mBar->raise();
      }
      // The bar is no longer hidden here, so ContentHeight counts with the narrowed grid and the
      // range covers any extra rows. Content of 400 in a palette 300 high gives a maximum of 110.
      mBar->setMaximum(int(std::max<qint64>(0, ContentHeight() - height() + 10)));
    }
    // Worked out again because the bar may just have come or gone, which can change the columns
    // and with them the clips' top.
    mClipsStartY = ClipsStartY();
  }
  update();
}

void claToolPalette::resizeEvent(QResizeEvent*) { Invalidate(); }

qint64 claToolPalette::GetToolOfPosition(int x, int y) const {
  if (!mTools) return 0;
  const qint64 cols = Columns();
  const qint64 v = ScrollValue();
  // Remainders keep the dividend's sign, so points left of or above the grid never hit.
  if (x % kColumn < 31 || x >= cols * kColumn) return 0;
  const qint64 dy = v + y - 10;
  if (dy % kRow < 16) return 0;
  // With 3 columns and no scrolling, the point (115, 120) has the remainder 35 across and dy 110,
  // which leaves 28 down, so it hits: row 1, column 1, number 1 * 3 + 1 + 1 = 5. An empty place in
  // the last row gives a number beyond the list and counts as no hit.
  const qint64 number = (dy / kRow) * cols + x / kColumn + 1;
  return number > qint64(mTools->Tools().size()) ? 0 : number;
}

qint64 claToolPalette::GetClipOfPosition(int x, int y) const {
  if (!ItemMode() || !mClips) return 0;
  const qint64 cols = Columns();
  const qint64 v = ScrollValue();
  if (x % kColumn < 31 || x >= cols * kColumn) return 0;
  const qint64 dy = v + y - mClipsStartY;
  // Offsets 1 to 66 from a row's top hit, the same span as for the entries: 66 + 15 = 81 passes,
  // while 67 + 15 = 82 leaves 0. Points above the section stay below 16 as well, so they never
  // reach the row calculation.
  if ((dy + 15) % kRow < 16) return 0;
  const qint64 number = qint64(std::floor(double(dy) / kRow)) * cols + x / kColumn + 1;
  return number < 1 || number > mClips->TotalClipsPicture() ? 0 : number;
}

QRect claToolPalette::CellPaintRect(qint64 tool, qint64 clip) const {
  const qint64 n = tool > 0 ? tool : clip;
  // With neither number set the box is null and adds nothing to the region a caller builds.
  if (n < 1) return {};
  const QPoint at = CellOrigin(n, tool > 0 ? kTop : mClipsStartY);
  const int x = at.x(), y = at.y();
  QRect box(x - 7, y, kCaptionBand, 67);
  // The hovered caption's pill may reach beyond the band.
  QString caption;
  if (tool > 0 && mTools) {
    if (claTool* t = mTools->Tool(tool)) caption = t->HelpTag;
  } else if (mClips) {
    if (claClip* c = mClips->PictureClip(clip)) caption = c->Name;
  }
  const int w = QFontMetrics(PaletteFont(font(), false)).horizontalAdvance(caption);
  // The pill is centred on the square, so a long caption sticks out on both sides. A text 90 wide
  // makes a pill from x - 27 to x + 77, and this box adds one pixel around it. If it were smaller,
  // the pill's ends would remain on screen after the hover moved on.
  box |= QRect((kSquare - w) / 2 + x - 8, y + 51, w + 16, 17);
  return box;
}

QRect claToolPalette::EntrySquare(qint64 tool) const {
  if (tool < 1) return {};
  return QRect(CellOrigin(tool, kTop), QSize(kSquare, kSquare));
}

QRect claToolPalette::ClipSquare(qint64 clip) const {
  if (clip < 1 || !ItemMode() || !mClips || clip > mClips->TotalClipsPicture()) return {};
  return QRect(CellOrigin(clip, mClipsStartY), QSize(kSquare, kSquare));
}

// Turns a cell number into view coordinates. In 3 columns, unscrolled and with the section at 25,
// number 5 lies at x 30 + 80 * 1 = 110 and y 25 + 82 * 1 = 107. Callers must turn away numbers
// below 1, which would land outside the grid.
QPoint claToolPalette::CellOrigin(qint64 n, qint64 sectionTop) const {
  const qint64 cols = Columns();
  return QPoint(int(kLeft + kColumn * ((n - 1) % cols)), int(sectionTop + kRow * ((n - 1) / cols) - ScrollValue()));
}

void claToolPalette::MouseMove(int x, int y) {
  if (!mTools) return;
  const qint64 oldTool = mTools->SelectedTool, oldClip = mTools->SelectedClip;
  mTools->SelectedTool = GetToolOfPosition(x, y);
  // An entry wins over a clip, so a move leaves at most one of the two numbers above 0.
  mTools->SelectedClip = mTools->SelectedTool == 0 ? GetClipOfPosition(x, y) : 0;
  const Qt::CursorShape shape =
      mTools->SelectedTool > 0 || mTools->SelectedClip > 0 ? Qt::OpenHandCursor : Qt::ArrowCursor;
  if (cursor().shape() != shape) setCursor(shape);
  // Only the cells whose look changed are painted again.
  if (oldTool != mTools->SelectedTool || oldClip != mTools->SelectedClip) {
    QRegion dirty;
    dirty += CellPaintRect(oldTool, oldClip);
    dirty += CellPaintRect(mTools->SelectedTool, mTools->SelectedClip);
    // repaint draws before it returns, unlike the deferred update used when the pointer leaves or
    // a press ends.
    repaint(dirty);
  }
}

void claToolPalette::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  MouseMove(p.x(), p.y());
}

void claToolPalette::leaveEvent(QEvent*) {
  if (!mTools) return;
  // The box has to be taken before the numbers are cleared, since it is worked out from them.
  const QRegion dirty = QRegion(CellPaintRect(mTools->SelectedTool, mTools->SelectedClip));
  mTools->SelectedTool = 0;
  mTools->SelectedClip = 0;
  update(dirty);
}

void claToolPalette::wheelEvent(QWheelEvent* event) {
  if (mBar && mBar->isVisible()) {
    // Pixel deltas win where the device sends them. Otherwise a usual wheel notch of 120 moves the
    // content by 30 pixels. The sign is turned because a positive delta means scrolling up,
    // towards smaller bar values.
    const int delta = !event->pixelDelta().isNull() ? -event->pixelDelta().y() : -event->angleDelta().y() / 4;
    mBar->setValue(mBar->value() + delta);
  }
  event->ignore();  // the wheel is not consumed
}

bool claToolPalette::MouseDown(int x, int y) {
  const QPoint window = mapTo(this->window(), QPoint(x, y));
  // The press acts on the hover of the last move; a number beyond a rebuilt list names nothing.
  if (mTools && mTools->SelectedTool >= 1) {
    if (claTool* tool = mTools->Tool(mTools->SelectedTool)) RunDrag(*tool, window);
    // The number is read again after the drag: if a leave event was handled meanwhile it is 0, the
    // box is null and nothing needs repainting.
    const QRect dirty = CellPaintRect(mTools->SelectedTool, 0);
    mTools->SelectedTool = 0;
    update(dirty);
    return true;
  }
  if (mTools && mTools->SelectedClip >= 1) {
    if (claClip* clip = mClips ? mClips->PictureClip(mTools->SelectedClip) : nullptr) {
      // The library's picture clips keep their bytes for the run; a clip listed by other code is
      // read for this drag.
      auto* picture = dynamic_cast<claClipPicture*>(clip);
      claToolItemClip tool = picture ? claToolItemClip(*picture) : claToolItemClip(*clip);
      // This temporary entry doesn't come from the list in mTools, so its parent is set by hand
      // before the drag is prepared.
      tool.Parent = mTools;
      RunDrag(tool, window);
    }
    const QRect dirty = CellPaintRect(0, mTools->SelectedClip);
    mTools->SelectedClip = 0;
    update(dirty);
    return true;
  }
  // Presses with nothing hovered end here, and so do presses while no tools are set.
  return MouseDownHandler ? MouseDownHandler(x, y) : false;
}

void claToolPalette::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const QPoint p = event->position().toPoint();
  if (MouseDown(p.x(), p.y())) event->accept();
  else event->ignore();
}

void claToolPalette::RunDrag(claTool& tool, QPoint windowPoint) {
  claToolDrag prepared;
  try {
    prepared = tool.PrepareDrag(windowPoint);
  } catch (const claException& e) {
    // The entry could not make its object (its file is missing, say): the user is told why, and
    // no drag starts.
    Host().Error(e.Message());
    return;
  }
  // An entry may answer without data, and then no drag starts. As after an error, the press still
  // counts as taken, because MouseDown doesn't look at the outcome.
  if (!prepared.data) return;
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data, hence the release.
  drag->setMimeData(prepared.data.release());
  if (!prepared.picture.isNull()) {
    drag->setPixmap(QPixmap::fromImage(prepared.picture));
    // Keeps the picture under the pointer as it was picked up, provided the rectangle is in window
    // coordinates like the point. A press at (120, 310) on a rectangle starting at (100, 300)
    // gives the hot spot (20, 10).
    drag->setHotSpot(windowPoint - prepared.rect.topLeft());
  }
  drag->setDragCursor(QCursor(Qt::ClosedHandCursor).pixmap(), Qt::CopyAction);
  claDragItemStore& store = Host().DragItem();
  if (DragRunner) {
    DragRunner(drag);
    // The store didn't run this drag, so it has to be told of the end here, before the drag object
    // is deleted.
    store.DragEnded();
    delete drag;
  } else {
    store.Drag(drag, Qt::CopyAction);
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void claToolPalette::DrawTool(QPainter& g, int x, int y, const QImage& icon, const QString& caption, bool hovered,
                              bool captionOnly) {
  const claUiColor colours = Colours();
  const QColor fill = Colour(hovered ? colours.ComponentsItemSelected : colours.ComponentsItem);
  if (!captionOnly) {
    ++mPaintedCells;
    g.setPen(Qt::NoPen);
    g.setBrush(fill);
    g.drawRoundedRect(QRectF(x, y, kSquare, kSquare), 4, 4);
    if (icon.isNull()) {
      const QImage loading = claToolPicture(QStringLiteral("picToolBoxLoading"));
      if (!loading.isNull()) g.drawImage(QPointF(x, y), loading);
    } else {
      // Icons are drawn at half their pixel size and centred: one 64 wide takes 32 and starts at x
      // + 9.
      const double w = icon.width() / 2.0, h = icon.height() / 2.0;
      g.drawImage(QRectF(x + (kSquare - w) / 2, y + (kSquare - h) / 2, w, h), icon);
    }
    if (hovered) {
      // The caption comes last, above the neighbouring cells.
      mSelectedToolDrawX = x;
      mSelectedToolDrawY = y;
      mSelectedToolDrawText = caption;
      return;
    }
  }
  g.setFont(PaletteFont(font(), false));
  const QFontMetrics metrics = g.fontMetrics();
  const int w = metrics.horizontalAdvance(caption);
  if (hovered) {
    g.setPen(Qt::NoPen);
    g.setBrush(fill);
    g.drawRoundedRect(QRectF((kSquare - w) / 2 + x - 7, y + 52, w + 14, 15), 7.5, 7.5);
    g.setPen(Colour(colours.ComponentsFont));
    g.drawText(QPointF((kSquare - w) / 2 + x, y + kCaptionBaseline), caption);
    return;
  }
  // A caption that isn't hovered is cut to the band and centred in it: a text 45 wide starts at x
  // - 7 + 10. The lower limit of 0 keeps a text that is still too wide from starting left of the
  // band.
  const QString shown = metrics.elidedText(caption, Qt::ElideRight, kCaptionBand);
  const int sw = metrics.horizontalAdvance(shown);
  g.setPen(Colour(colours.ComponentsFont));
  g.drawText(QPointF(x - 7 + std::max(0, (kCaptionBand - sw) / 2), y + kCaptionBaseline), shown);
}

void claToolPalette::paintEvent(QPaintEvent* event) {
  QPainter g(this);
  g.setRenderHint(QPainter::Antialiasing);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  const claUiColor colours = Colours();
  const QRegion dirty = event->region();
  mSelectedToolDrawX = -1;
  // The widget is declared opaque, so Qt clears nothing beforehand and old pixels would show
  // through without this fill. Painting is clipped to the exposed region.
  g.fillRect(rect(), Colour(colours.ComponentsBackground));
  const qint64 v = ScrollValue();
  const qint64 cols = Columns();
  const qint64 selectedTool = mTools ? mTools->SelectedTool : 0;
  const qint64 selectedClip = mTools ? mTools->SelectedClip : 0;
  auto visible = [&](int x, int y) { return dirty.intersects(QRect(x - 8, y, kCaptionBand + 2, 68)); };

  const qint64 n = mTools ? qint64(mTools->Tools().size()) : 0;
  for (qint64 j = 1; j <= n; ++j) {
    const int x = int(kLeft + kColumn * ((j - 1) % cols));
    const int y = int(kTop + kRow * ((j - 1) / cols) - v);
    // The hovered cell is drawn even when its own box is outside the exposed region, because its
    // wider pill may reach in and DrawTool has to record where it goes.
    if (!visible(x, y) && j != selectedTool) continue;
    const claTool& tool = *mTools->Tool(j);
    DrawTool(g, x, y, tool.Icon, tool.HelpTag, j == selectedTool, false);
  }
  // Refreshed with each paint, so that the next hit test agrees with what is on screen.
  mClipsStartY = ClipsStartY();

  if (ItemMode()) {
    g.setFont(PaletteFont(font(), true));
    g.setPen(Colour(colours.ComponentsFont));
    g.drawText(QPointF(kLeft, mClipsStartY - 15 - v), Multilingual::GetString(QStringLiteral("ToolsSolvantoClips")));
    const qint64 total = mClips ? mClips->TotalClipsPicture() : 0;
    if (total > 0) {
      // Only the rows that reach into the view: the clip list may be long.
      const qint64 firstRow = std::max<qint64>(0, qint64(std::floor(double(v - mClipsStartY + 15) / kRow)));
      // With the section at 296 and a scroll of 500 the first row is floor(219 / 82) = 2, drawn
      // from y -40. The loop ends at the first row below the view or past the last clip.
      for (qint64 row = firstRow;; ++row) {
        const qint64 top = mClipsStartY + row * kRow - v;
        if (top > height()) break;
        const qint64 first = row * cols + 1;
        if (first > total) break;
        for (qint64 i = first; i <= std::min(total, first + cols - 1); ++i) {
          const int x = int(kLeft + kColumn * (i - first));
          if (!visible(x, int(top)) && i != selectedClip) continue;
          const claClip* clip = mClips->PictureClip(i);
          DrawTool(g, x, int(top), clip ? clip->Icon : QImage(), clip ? clip->Name : QString(), i == selectedClip, false);
        }
      }
    } else if (mClips && mClips->LoaderFinished) {
      // Until LoaderFinished is set, an empty section shows just its heading.
      g.setFont(PaletteFont(font(), false));
      g.setPen(Colour(colours.ComponentsFont));
      g.drawText(QPointF(kLeft, mClipsStartY + kTextSize - v),
                 Multilingual::GetString(QStringLiteral("ToolsSolvantoClipsInstall")));
    }
  }
  // Cells start at x 30 or further right, so -1 can stand for no hovered cell. This second call
  // draws only the caption and its pill, over everything painted before.
  if (mSelectedToolDrawX >= 0)
    DrawTool(g, mSelectedToolDrawX, mSelectedToolDrawY, QImage(), mSelectedToolDrawText, true, true);
}


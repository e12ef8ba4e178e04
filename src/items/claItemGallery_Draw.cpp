// The gallery on the canvas: its minimum size, the grid drawing, the thumbnail renderer, the hit
// test and the cursor.
#include "claItemGallery.h"

#include "claBackground.h"
#include "claBorder.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claMedia.h"
#include "claOutOfMemory.h"
#include "claProject.h"
#include "claToolPicture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
const claColor kPlaceholder(0, 0, 255, 128);

QImage CloseWidget() { return claToolPicture(QStringLiteral("picCloseWidget")); }
QImage PlaceholderIcon() { return claToolPicture(QStringLiteral("picToolIconPicture")); }

// The entry's picture, or none when the library cannot supply it (no entry, undecodable bytes).
QImage PictureOf(claProject* project, qint64 mediaId) {
  // Ids below 1 can stand in the list, as LoadContent keeps unreadable fields as 0; they are
  // turned away before the library is asked.
  if (!project || mediaId < 1 || !project->Media().HasEntry(mediaId)) return {};
  const QImage picture = project->Media().GetPicture(mediaId, 0, 0);
  // Copies of a QImage that share their data have the same cacheKey, so this recognises the
  // library's damaged-file icon without comparing pixels.
  if (picture.isNull() || picture.cacheKey() == claMedia::DamagedFileIcon().cacheKey()) return {};
  return picture;
}

bool IsSvg(const QString& type) { return type.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0; }
}  // namespace

void claItemGallery::Event_CalculateMinMax() {
  SyncList();
  const Settings s = Read();
  const claDynamicVariables& d = Dyn();
  const qint64 contentWidth = d.GetInt(u"Width") - d.GetInt(u"BorderLeftWidth") - d.GetInt(u"PaddingLeft") -
                              d.GetInt(u"PaddingRight") - d.GetInt(u"BorderRightWidth");
  const qint64 columns = s.Columns(contentWidth);
  qint64 shown = 0;
  // An empty gallery counts as one box, which makes room for the placeholder. With a limit of 5,
  // three pictures count as 3 and eight as 5; a limit of 0 leaves no box at all.
  if (s.showType == 2 || !s.hasIconLimit)
    shown = std::max<qint64>(1, Count());
  else
    shown = s.iconLimit < 1 ? 0 : std::max<qint64>(1, std::min(Count(), s.iconLimit));
  qint64 minHeight = 0;
  if (s.showType == 3) minHeight = s.slideShowAreaHeight + (shown >= 1 ? s.marginHorizontal : 0);
  MinWidth = s.BoxOuterWidth();
  if (shown >= 1) {
    // Rounds up to whole rows, and the last row has no gap below it. Seven boxes in 3 columns make
    // (7 + 2) / 3 = 3 rows; with a row pitch of 130 and a gap of 10 the grid is 380 high.
    const qint64 rows = (shown + columns - 1) / columns;
    minHeight += rows * s.RowPitch() - s.marginHorizontal;
  }
  MinHeight = std::max<qint64>(1, minHeight);
}

QImage claItemGallery::DrawIcon(const QImage& source, const QString& mediaType, qint64 left, qint64 top, qint64 width,
                                qint64 height, qint64 iconMode, claGraphics* target, bool retina) {
  if (source.isNull() || width < 1 || height < 1) return {};
  const double sw = source.width(), sh = source.height();
  const double W = double(width), H = double(height);
  qint64 dw = width, dh = height, ox = 0, oy = 0;
  qint64 srcX = 0, srcY = 0, srcW = source.width(), srcH = source.height();
  // Mode 1 fills the box with a centred cut-out of the source. Mode 2 enters neither branch and
  // stretches the whole source over the box. Any other mode keeps the aspect ratio.
  if (iconMode == 1) {
    // A source wider in shape than the box loses its sides, any other its top and bottom. For 400
    // x 200 in a box of 100 x 100, srcW becomes 100 * (200 / 100) = 200 and srcX 100, while the
    // full height is used.
    if (sw / sh > W / H) {
      srcW = std::max<qint64>(1, qint64(W * (sh / H)));
      srcX = qint64((sw - double(srcW)) * 0.5);
    } else {
      srcH = std::max<qint64>(1, qint64(H * (sw / W)));
      srcY = qint64((sh - double(srcH)) * 0.5);
    }
  } else if (iconMode != 2) {
    // On the canvas a double-resolution picture shows at half its pixels; a file keeps them, as
    // its page shows it at half the size.
    const double divisor = target ? ((retina || IsSvg(mediaType)) ? 2.0 : 1.0) : ((!retina && IsSvg(mediaType)) ? 2.0 : 1.0);
    dw = std::max<qint64>(1, qint64(sw / divisor));
    dh = std::max<qint64>(1, qint64(sh / divisor));
    // Pictures are shrunk to fit but not enlarged: with a divisor of 1, one of 50 x 40 in a 120 x
    // 120 box keeps its size and is centred by the offsets 35 and 40.
    if (W < double(dw)) {
      dh = qint64(std::max(W / double(dw) * double(dh), 1.0));
      dw = width;
    }
    // Works on the result of the width test, so that both limits hold in the end. A 480 x 960
    // picture in a 120 x 120 box becomes 120 x 240 first and 60 x 120 here.
    if (H < double(dh)) {
      dw = qint64(std::max(H / double(dh) * double(dw), 1.0));
      dh = height;
    }
    ox = qint64((W - double(dw)) * 0.5);
    oy = qint64((H - double(dh)) * 0.5);
  }
  if (target) {
    target->DrawPicture(source, left + ox, top + oy, dw, dh, srcX, srcY, srcW, srcH);
    return {};
  }
  // Sizes that fit the source: a picture Qt does not make is memory that ran short, never an
  // empty thumbnail.
  QImage out = claOutOfMemory::Made(QImage(int(dw), int(dh), QImage::Format_ARGB32_Premultiplied));
  // A new QImage starts with undefined pixels, which would show through wherever the source is
  // transparent.
  out.fill(Qt::transparent);
  // A partial copy is made only when the source was really cropped; otherwise the source itself is
  // scaled.
  const QImage part = (srcX == 0 && srcY == 0 && srcW == source.width() && srcH == source.height())
                          ? source
                          : claOutOfMemory::Made(source.copy(int(srcX), int(srcY), int(srcW), int(srcH)));
  // A large photo shrunk in one smooth step loses detail to aliasing less than through the
  // painter's bilinear filter.
  const QImage scaled = claOutOfMemory::Made(part.scaled(int(dw), int(dh), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.drawImage(QRect(0, 0, int(dw), int(dh)), scaled);
  p.end();
  return out;
}

void claItemGallery::Event_Update(claGraphics& g, qint64 left, qint64 top, qint64 width, qint64, bool plain) {
  SyncList();
  const Settings s = Read();
  claProject* project = Base();
  const bool retina = project && project->IsRetina();
  // Both count from the content's top left corner; `left` and `top` are added only when something
  // is drawn.
  qint64 boxLeft = 0, boxTop = 0;

  if (s.showType == 3 && Count() >= 1) {
    const QImage p = PictureOf(project, SourceId[1]);
    if (!p.isNull()) {
      const QString type = project->Media().GetType(SourceId[1]);
      const double divisor = (retina || IsSvg(type)) ? 2.0 : 1.0;
      qint64 dw = std::max<qint64>(1, qint64(p.width() / divisor));
      qint64 dh = std::max<qint64>(1, qint64(p.height() / divisor));
      // The first picture is shrunk to the area's width and then to its height, the same two steps
      // as in DrawIcon, so it stays whole and is not enlarged.
      if (width < dw) {
        dh = qint64(std::max(double(width) / double(dw) * double(dh), 1.0));
        dw = std::max<qint64>(1, width);
      }
      if (s.slideShowAreaHeight < dh) {
        dw = qint64(std::max(double(s.slideShowAreaHeight) / double(dh) * double(dw), 1.0));
        dh = s.slideShowAreaHeight;
      }
      g.DrawPicture(p, qint64((width - dw) * 0.5 + double(left)), qint64((s.slideShowAreaHeight - dh) * 0.5 + double(top)),
                    dw, dh, 0, 0, -1, -1);
    }
    // The grid begins below the slide show area and one row gap. GetIndexFromMousePosition
    // computes the same sum for its gridTop, so the two have to stay equal.
    boxTop = s.slideShowAreaHeight + s.marginHorizontal;
  }
  // Kept for the hit test, which prefers the box size last drawn to the current settings.
  IconDrawWidth = s.BoxOuterWidth();
  IconDrawHeight = s.BoxOuterHeight();

  // A null image means that no close widgets are drawn, as is the case outside editing and in
  // plain drawing.
  const QImage close = (claEditorPart::Edit && !plain) ? CloseWidget() : QImage();
  // The list is read afresh at every step: nothing else changes it while the canvas draws, and a
  // bound read once would outlive an edit made from within a drawing callback.
  for (qint64 i = 1; i <= Count(); ++i) {
    // While editing, the limit is ignored so that all pictures can be reached. Leaving the loop is
    // enough, because the limit hides all later entries as well.
    if (!claEditorPart::Edit && s.LimitHides(i)) break;
    // The gap after a box does not count towards the width: with boxes of 120, gaps of 10 and a
    // width of 380, the third box ends exactly at 380 and stays in its row, as Columns() reckons.
    if (width < boxLeft + s.BoxOuterWidth()) {
      boxLeft = 0;
      boxTop += s.RowPitch();
    }
    // Leaves an empty slot in front of this entry. The slot may use up the row, so the wrap test
    // has to be repeated.
    if (i == DragSpace) {
      boxLeft += s.ColumnPitch();
      if (width < boxLeft + s.BoxOuterWidth()) {
        boxLeft = 0;
        boxTop += s.RowPitch();
      }
    }
    // Skipped before boxLeft advances, so this entry takes up no slot and the ones behind it move
    // up.
    if (i == DragDontDraw) continue;
    const qint64 bx = left + boxLeft, by = top + boxTop;
    mIconBackground->Update(g, bx + s.borderLeft, by + s.borderTop, s.BoxWidth(), s.BoxHeight(), 0, 0);
    mIconBorder->Update(g, bx, by, s.BoxOuterWidth(), s.BoxOuterHeight());
    const qint64 mediaId = SourceId[size_t(i)];
    const QImage p = PictureOf(project, mediaId);
    if (p.isNull()) continue;
    DrawIcon(p, project->Media().GetType(mediaId), bx + s.borderLeft + s.paddingLeft, by + s.borderTop + s.paddingTop,
             s.iconWidth, s.iconHeight, s.iconMode, &g, retina);
    if (!close.isNull()) {
      const double cw = close.width(), ch = close.height();
      // The widget is drawn at half its pixel size, 3 in from the box's right edge and 3 below its
      // top. The hit test repeats these numbers, so a change here has to be made there too.
      g.DrawPicture(close, qint64(double(bx + s.BoxOuterWidth()) - cw * 0.5 - 3.0), by + 3, qint64(cw * 0.5),
                    qint64(ch * 0.5), 0, 0, -1, -1);
    }
    boxLeft += s.ColumnPitch();
  }

  if (Count() == 0) {
    const QImage icon = PlaceholderIcon();
    const double iw = icon.width() * 0.5, ih = icon.height() * 0.5;
    g.ForeColor = kPlaceholder;
    if (s.showType == 3) {
      g.FillRect(left, top, width, s.slideShowAreaHeight);
      // The icon is left out where it would not fit; the coloured area alone then marks the place.
      if (!icon.isNull() && double(width) >= iw && double(s.slideShowAreaHeight) >= ih)
        g.DrawPicture(icon, qint64((double(width) - iw) * 0.5 + double(left)),
                      qint64((double(s.slideShowAreaHeight) - ih) * 0.5 + double(top)), qint64(iw), qint64(ih), 0, 0,
                      -1, -1);
      boxTop = s.slideShowAreaHeight + s.marginHorizontal;
    }
    // With a limit of 0 in force the grid shows no box, not even a placeholder, in line with
    // Event_CalculateMinMax.
    if (!(s.showType != 2 && s.hasIconLimit && s.iconLimit < 1)) {
      g.FillRect(left, top + boxTop, s.BoxOuterWidth(), s.BoxOuterHeight());
      if (!icon.isNull() && double(s.BoxOuterWidth()) >= iw && double(s.BoxOuterHeight()) >= ih)
        g.DrawPicture(icon, qint64((double(s.BoxOuterWidth()) - iw) * 0.5 + double(left)),
                      qint64(double(top + boxTop) + (double(s.BoxOuterHeight()) - ih) * 0.5), qint64(iw), qint64(ih), 0,
                      0, -1, -1);
    }
  }
}

qint64 claItemGallery::GetIndexFromMousePosition(qint64 x, qint64 y, bool boxesOnly, bool closeWidgetOnly) const {
  const Settings s = Read();
  // Before the first drawing the box size is unknown: the settings give it.
  const qint64 boxW = IconDrawWidth > 0 ? IconDrawWidth : s.BoxOuterWidth();
  const qint64 boxH = IconDrawHeight > 0 ? IconDrawHeight : s.BoxOuterHeight();
  const qint64 gridTop = s.showType == 3 ? s.slideShowAreaHeight + s.marginHorizontal : 0;
  const qint64 colPitch = std::max<qint64>(1, s.marginVertical + boxW);
  const qint64 rowPitch = std::max<qint64>(1, s.marginHorizontal + boxH);
  const qint64 columns = std::max<qint64>(1, (s.marginVertical + DrawContentWidth) / colPitch);
  const qint64 dx = x - DrawContentX;
  const qint64 dy = y - gridTop - DrawContentY;
  // The position within one cell, which is a box plus the gap after it. The remainders are
  // negative for points left of or above the grid; the tests on x and dy below turn those away.
  const qint64 ox = dx % colPitch, oy = dy % rowPitch;
  // Anything beyond the box inside its cell is the gap, which counts as a miss only when the
  // caller asks for boxes.
  if (boxesOnly && (ox > boxW || oy > boxH)) return 0;
  if (x <= DrawContentX || x >= DrawContentX + columns * colPitch) return 0;
  if (dy < 0) return 0;
  // Column plus the full rows above. With 3 columns and pitches of 130, a point at dx 270 and dy
  // 140 lies in column 3 of the second row, which gives 3 + 3 * 1 = 6.
  qint64 index = qint64(double(dx) / double(colPitch) + 1.0) + columns * (qint64(double(dy) / double(rowPitch) + 1.0) - 1);
  if (index > Count()) return 0;
  if (DragDontDraw > 0 && DragDontDraw < index) ++index;
  if (closeWidgetOnly) {
    const QImage close = CloseWidget();
    const double cw = close.width(), ch = close.height();
    const double fx = double(ox), fy = double(oy);
    // The same rectangle as Event_Update draws: for a box 120 wide and a widget picture of 32 x
    // 32, x from 101 to 117 and y from 3 to 19 within the box.
    if (!(double(boxW) - 3.0 - cw * 0.5 <= fx && fx <= double(boxW) - 3.0 && 3.0 <= fy && fy <= ch * 0.5 + 3.0)) return 0;
  }
  return std::max<qint64>(0, index);
}

void claItemGallery::CheckCursor(qint64 x, qint64 y) {
  claProject* project = Base();
  if (!project || !project->Editor) return;
  // The first call finds gaps and empty space, the second the close widget; both show the arrow.
  // The open hand is left for the rest of a box.
  const bool arrow = GetIndexFromMousePosition(x, y, true, false) == 0 || GetIndexFromMousePosition(x, y, false, true) > 0;
  project->Editor->SetCursorShape(arrow ? Qt::ArrowCursor : Qt::OpenHandCursor);
}

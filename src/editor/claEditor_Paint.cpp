/*
 * Paints the editor canvas: a page, a page area or, with neither, a logo on white, then the
 * rulers. Screen paints and pictures both go through Update, which works out the sizes, decides
 * which scrollbars are needed, draws the content at the scrolled position and renews the scrollbar
 * update. Bar sizes and ruler offsets are members and carry over from one paint to the next. While
 * Freeze holds the canvas, paint events show a stored snapshot until Thaw has been called as
 * often.
 */
#include "claHost.h"
#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claGraphics.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claUiColor.h"
#include "claUpdateScrollbars.h"

#include <QFontDatabase>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>

namespace {
// The larger of two values taken as reals, truncated toward zero.
qint64 Larger(double a, double b) { return qint64(std::max(a, b)); }
}  // namespace

void claEditor::paintEvent(QPaintEvent* event) {
  if (!mBarX || !mBarY) return;
  QPainter g(this);
  if (mFrozenDepth > 0) {
    // A canvas frozen while hidden has no snapshot and paints nothing until it is thawed.
    if (!mFrozen.isNull()) g.drawPixmap(0, 0, mFrozen);
    return;
  }
  // The areas draw only what meets the region asked for (a moved item's old and new boxes).
  if (event && !event->region().isEmpty()) g.setClipRegion(event->region());
  Update(g, false);
}

// Calls nest: the first takes the snapshot, later ones only count. With the count raised first,
// paintEvent would take its frozen branch during grab() and the model would be absent.
void claEditor::Freeze() {
  // Taken before the count rises: grab() paints the model once more, on this thread.
  if (mFrozenDepth == 0) mFrozen = isVisible() ? grab() : QPixmap();
  ++mFrozenDepth;
}

void claEditor::Thaw() {
  // A Thaw without a Freeze is ignored. After two freezes the first Thaw leaves 1 and returns; the
  // second reaches 0, drops the snapshot and asks for a live paint.
  if (mFrozenDepth == 0 || --mFrozenDepth > 0) return;
  mFrozen = QPixmap();
  update();
}

// Paints as on screen, rulers and scroll position included, so it also rewrites the draw sizes in
// the members. An empty region means no clip.
void claEditor::PaintTo(QImage& image, const QRegion& region) {
  QPainter g(&image);
  if (!region.isEmpty()) g.setClipRegion(region);
  Update(g, false);
}

void claEditor::Update(QPainter& g, bool printing) {
  const qint64 R = printing ? 0 : kRulerSide;
  const qint64 SX = printing || !mBarX ? 0 : -mBarX->value();
  const qint64 SY = printing || !mBarY ? 0 : -mBarY->value();
  const qint64 canvasWidth = width(), canvasHeight = height();
  // A picture's size is in pixels; the canvas works in points, so a picture of scale 2 holds half.
  const QPaintDevice* device = g.device();
  // A picture 1600 pixels wide with a ratio of 2 gives a width of 800.
  const double pixelsPerPoint = device->devType() == QInternal::Image ? device->devicePixelRatioF() : 1.0;
  const qint64 graphicsWidth = qint64(device->width() / pixelsPerPoint);
  const qint64 graphicsHeight = qint64(device->height() / pixelsPerPoint);
  const bool onScreen = !printing && mBarX && mBarY;

  const bool pageMode = mPage && mPage->Dyn().GetString(u"Alias").isEmpty() && !mPage->Dyn().GetBool(u"DisableContent") &&
                        !mPage->Dyn().GetBool(u"IsExternalMenuLink");
  if (pageMode) {
    claPage* layout = mPage->Base() ? mPage->Base()->GetTemplatePage(mPage->Dyn().GetInt(u"TemplatePage")) : nullptr;
    if (!layout) layout = mPage;
    const claDynamicVariables& L = layout->Dyn();
    claGraphics wrapper(g, 1.0);
    const qint64 ML = L.GetInt(u"MarginLeft"), MR = L.GetInt(u"MarginRight");
    const qint64 MT = L.GetInt(u"MarginTop"), MB = L.GetInt(u"MarginBottom");
    const qint64 alignment = L.GetInt(u"Alignment");
    mPage->DrawContentWidth = L.GetInt(u"Width");
    mPage->DrawMarginLeft = ML;
    mPage->DrawMarginRight = MR;
    mPage->DrawMarginTop = MT;
    mPage->DrawMarginBottom = MB;
    DrawWidth = graphicsWidth;
    DrawHeight = graphicsHeight;
    if (onScreen) {
      // The vertical bar is decided further down, so BarYWidth still holds what the previous paint
      // left, while the height test there already uses the BarXHeight set here.
      if (canvasWidth < mPage->DrawContentWidth + ML + MR + R + BarYWidth) {
        // Both tops are in parent coordinates, so their difference is the bar's edge within the
        // canvas; the bar and the editor must share a parent.
        DrawHeight = mBarX->geometry().top() + 1 - geometry().top();
        BarXVisible = true;
        BarXHeight = mBarX->height();
      } else {
        BarXMaximum = 0;
        BarXVisible = false;
        BarXHeight = 0;
      }
    }
    // Alignment uses the width before a vertical bar takes its share: DrawWidth is cut for it only
    // later.
    const double A = double(DrawWidth - R);
    switch (alignment) {
      case 0: mPage->DrawContentX = ML + R + SX; break;
      // With A = 1000, a content width of 600 and a left margin of 20 the content starts 200 in;
      // with A = 620 the half is 10 and the margin wins.
      case 1: mPage->DrawContentX = Larger((A - mPage->DrawContentWidth) * 0.5, ML) + R + SX; break;
      case 2: mPage->DrawContentX = Larger(A - mPage->DrawContentWidth - MR, ML) + R + SX; break;
      default: break;
    }
    mPage->DrawContentY = MT + R + SY;
    // A short page is stretched to fill the canvas: at 600 high, with ruler and margins taking 60,
    // a page of 300 gets 540.
    mPage->DrawContentHeight = Larger(double(canvasHeight - R - MT - MB), double(mPage->GetPageHeight()));
    if (onScreen) {
      if (canvasHeight < mPage->DrawContentHeight + MT + MB + R + BarXHeight) {
        DrawWidth = mBarY->geometry().left() + 1 - geometry().left();
        BarYVisible = true;
        BarYWidth = mBarY->width();
      } else {
        BarYMaximum = 0;
        BarYVisible = false;
        BarYWidth = 0;
      }
      if (BarXVisible || BarYVisible) {
        // The maximum is what does not fit: 1200 in all with 1000 to draw in gives 200. The clamp
        // serves a direction where everything fits.
        BarXMaximum = std::max<qint64>(0, ML + MR + R + mPage->DrawContentWidth - DrawWidth);
        BarYMaximum = std::max<qint64>(0, MT + MB + R + mPage->DrawContentHeight - DrawHeight);
      }
      layout->Background().Update(wrapper, R, R, DrawWidth - R, DrawHeight - R, mBarX->value(), mBarY->value());
    } else {
      layout->Background().Update(wrapper, 0, 0, DrawWidth, DrawHeight, 0, 0);
    }
    mPage->Update(wrapper, mPage->DrawContentX, mPage->DrawContentY, mPage->DrawContentWidth, alignment, printing);
    mPage->UpdateTop(wrapper, RulerOffsetX, RulerOffsetY, printing);
  } else if (mArea) {
    claPageArea* T = mArea->GetTemplateArea();
    const claDynamicVariables& t = T->Dyn();
    claGraphics wrapper(g, 1.0);
    mArea->DrawWidth = t.GetInt(u"Width");
    mArea->DrawHeight = Larger(double(t.GetInt(u"Height")), double(mArea->CanvasAreaHeight()));
    mArea->DrawContentWidth = mArea->DrawWidth - (t.GetInt(u"MarginLeft") + t.GetInt(u"BorderLeftWidth") +
                                                  t.GetInt(u"BorderRightWidth") + t.GetInt(u"MarginRight"));
    mArea->DrawContentHeight = mArea->DrawHeight - (t.GetInt(u"MarginTop") + t.GetInt(u"BorderTopWidth") +
                                                    t.GetInt(u"BorderBottomWidth") + t.GetInt(u"MarginBottom"));
    DrawWidth = graphicsWidth;
    DrawHeight = graphicsHeight;
    if (onScreen) {
      if (canvasWidth < mArea->DrawWidth + R + BarYWidth) {
        DrawHeight = mBarX->geometry().top() + 1 - geometry().top();
        BarXVisible = true;
        BarXHeight = mBarX->height();
      } else {
        BarXMaximum = 0;
        BarXVisible = false;
        BarXHeight = 0;
      }
      if (canvasHeight < mArea->DrawHeight + R + BarXHeight) {
        DrawWidth = mBarY->geometry().left() + 1 - geometry().left();
        BarYVisible = true;
        BarYWidth = mBarY->width();
      } else {
        BarYMaximum = 0;
        BarYVisible = false;
        BarYWidth = 0;
      }
      if (BarXVisible || BarYVisible) {
        BarXMaximum = std::max<qint64>(0, R + mArea->DrawWidth - DrawWidth);
        BarYMaximum = std::max<qint64>(0, R + mArea->DrawHeight - DrawHeight);
      }
      const QImage& tile = TransparentBackgroundPicture();
      // Tiles start at the ruler's inner edge whatever the scroll position, so the pattern stays
      // still under a moving area. The steps are the tile's own size, so the picture must not be
      // empty.
      for (qint64 x = R; x <= DrawWidth; x += tile.width())
        for (qint64 y = R; y <= DrawHeight; y += tile.height()) g.drawImage(QPoint(int(x), int(y)), tile);
    }
    // Spare room is halved to centre the area: 600 left over gives 300. For an area larger than
    // the view the room becomes 0, and the scroll offset alone moves it.
    mArea->DrawX = Larger(double(DrawWidth - R - mArea->DrawWidth), 0) * 0.5 + R + SX;
    mArea->DrawY = Larger(double(DrawHeight - R - mArea->DrawHeight), 0) * 0.5 + R + SY;
    mArea->DrawContentX = mArea->DrawX + t.GetInt(u"MarginLeft") + t.GetInt(u"BorderLeftWidth");
    mArea->DrawContentY = mArea->DrawY + t.GetInt(u"MarginTop") + t.GetInt(u"BorderTopWidth");
    T->UpdateBack(wrapper, mArea->DrawX, mArea->DrawY, mArea->DrawWidth, mArea->DrawHeight, printing);
    mArea->Update(wrapper, mArea->DrawContentX, mArea->DrawContentY, mArea->DrawContentWidth, mArea->DrawContentHeight,
                  printing);
    DrawSelection(g, int(mArea->DrawContentX), int(mArea->DrawContentY), int(mArea->DrawContentWidth),
                  int(mArea->DrawContentHeight), 2, printing);
    mArea->UpdateTop(wrapper, mArea->DrawContentX, mArea->DrawContentY, mArea->DrawContentWidth,
                     mArea->DrawContentHeight, printing);
    // These positions contain the scroll offset, so the rulers' zero moves with the content.
    RulerOffsetX = mArea->DrawContentX;
    RulerOffsetY = mArea->DrawContentY;
  } else {
    DrawWidth = graphicsWidth;
    DrawHeight = graphicsHeight;
    if (onScreen) {
      BarXVisible = BarYVisible = false;
      BarXMaximum = BarYMaximum = 0;
    }
    g.fillRect(QRectF(0, 0, DrawWidth, DrawHeight), Qt::white);
    const QImage& logo = LogoPicture();
    const double w = logo.width() / 2.0, h = logo.height() / 2.0;
    g.drawImage(QRectF((DrawWidth - w) / 2, (DrawHeight - h) / 2, w, h), logo, QRectF(logo.rect()));
  }
  if (printing) return;
  PaintRulers(g);
  if (BarXVisible && BarYVisible) g.fillRect(int(canvasWidth - 15), int(canvasHeight - 15), 15, 15, Qt::white);
  mBarUpdate = std::make_unique<claUpdateScrollbars>(this);
}

void claEditor::PaintRulers(QPainter& g) {
  const int W = width(), H = height();
  const QColor grey = Host().UiColor()->BorderGrey.ToQColor();
  const QColor red(255, 0, 0);
  QFont font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
  font.setPixelSize(9);
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  g.setFont(font);

  g.fillRect(16, 0, W - 16, 15, Qt::white);
  g.fillRect(0, 15, W, 1, grey);
  const qint64 x0 = RulerOffsetX + RulerZeroX;
  // Ticks stand 10 units apart. Every tenth is full height and numbered n / 10, so n = 20 lies 200
  // from zero and reads 2. Numbers before zero carry no minus sign and are red instead.
  auto tickX = [&](qint64 x, qint64 n, bool backward) {
    const int ix = int(x);
    if (n % 10 == 0) {
      g.fillRect(ix, 0, 1, 16, grey);
      g.setPen(backward ? red : grey);
      g.drawText(ix + 2, 11, QString::number(n / 10));
    } else if (n % 10 == 5) {
      g.fillRect(ix, 8, 1, 8, grey);
    } else {
      g.fillRect(ix, 12, 1, 4, grey);
    }
  };
  // Ticks left of the canvas draw nothing, so the forward pass starts at the first visible one.
  for (qint64 n = x0 < 0 ? -x0 / 10 : 0; x0 + 10 * n <= W; ++n) tickX(x0 + 10 * n, n, false);
  // Starts at 1 because zero belongs to the forward pass, and stops at 16 to stay off the vertical
  // ruler.
  for (qint64 n = 1; x0 - 10 * n >= 16; ++n) tickX(x0 - 10 * n, n, true);

  g.fillRect(0, 16, 15, H - 16, Qt::white);
  g.fillRect(15, 0, 1, H, grey);
  const qint64 y0 = RulerOffsetY + RulerZeroY;
  auto tickY = [&](qint64 y, qint64 n, bool backward) {
    const int iy = int(y);
    if (n % 10 == 0) {
      g.fillRect(0, iy, 16, 1, grey);
      g.setPen(backward ? red : grey);
      // The narrow box with wrapping anywhere stacks the digits, 12 as 1 above 2. Subtracting the
      // ascent puts the first digit's baseline at iy + 11, as the drawText of the other ruler
      // does.
      g.drawText(QRect(2, iy + 11 - g.fontMetrics().ascent(), 10, 1000), Qt::TextWrapAnywhere,
                 QString::number(n / 10));
    } else if (n % 10 == 5) {
      g.fillRect(8, iy, 8, 1, grey);
    } else {
      g.fillRect(12, iy, 4, 1, grey);
    }
  };
  for (qint64 n = y0 < 0 ? -y0 / 10 : 0; y0 + 10 * n <= H; ++n) tickY(y0 + 10 * n, n, false);
  for (qint64 n = 1; y0 - 10 * n >= 16; ++n) tickY(y0 - 10 * n, n, true);
  // Comes last, because forward ticks and numbers of both rulers can start inside the corner and
  // have to be wiped there.
  g.fillRect(0, 0, 15, 15, Qt::white);
}

#include "claGraphics.h"

#include "claException.h"
#include "claGraphicsClip.h"
#include "claPixmapShape.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Toward zero, as every double that becomes a whole number here. Out-of-range values (a scale of 0
// makes infinities) are clamped instead of being undefined behaviour.
qint64 Trunc(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kMax = 9.2e18;
  if (v >= kMax) return std::numeric_limits<qint64>::max();
  if (v <= -kMax) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(v);
}

// Angle in radians of the buffer's turn: the constant 57.2958, not 180 / pi, so that turns match
// what the rest of the program computes from the same degrees.
constexpr double kDegreesPerRadian = 57.2958;

constexpr auto kRenderHints =
    QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing;

// Convex hull of a few points (monotone chain), for the area a rectangular pen sweeps.
QPolygonF ConvexHull(std::vector<QPointF> pts) {
  std::sort(pts.begin(), pts.end(), [](const QPointF& a, const QPointF& b) {
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
  });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return QPolygonF(QList<QPointF>(pts.begin(), pts.end()));
  auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
  };
  std::vector<QPointF> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  hull.resize(k - 1);
  return QPolygonF(QList<QPointF>(hull.begin(), hull.end()));
}

// The ring between an outer shape and the same shape inset by the pen; where the pen is as wide
// as the shape, the whole shape.
void FillRing(QPainter& p, const QPainterPath& outer, const QPainterPath& inner, const QColor& color) {
  QPainterPath ring = outer;
  ring.setFillRule(Qt::OddEvenFill);
  if (!inner.isEmpty()) ring.addPath(inner);
  p.fillPath(ring, color);
}

QPainterPath RoundRectPath(const QRectF& r, double arcWidth, double arcHeight) {
  QPainterPath path;
  if (r.width() <= 0 || r.height() <= 0) return path;
  // Arcs are the corner ellipse's full width and height; Qt wants radii.
  path.addRoundedRect(r, std::max(0.0, arcWidth * 0.5), std::max(0.0, arcHeight * 0.5), Qt::AbsoluteSize);
  return path;
}

QPainterPath OvalPath(const QRectF& r) {
  QPainterPath path;
  if (r.width() > 0 && r.height() > 0) path.addEllipse(r);
  return path;
}

}  // namespace

claGraphics::claGraphics(QPainter& g, double scale) : Scal(scale), mG(&g) {
  // Shapes, text and scaled pictures look alike on every surface the wrapper draws on.
  g.setRenderHints(kRenderHints);
}

claGraphics::claGraphics(QPaintDevice& device, double scale)
    : Scal(scale), mG(nullptr), mOwnPainter(std::make_unique<QPainter>()) {
  if (!mOwnPainter->begin(&device)) throw claException(QStringLiteral("Cannot draw on this surface."));
  mOwnPainter->setRenderHints(kRenderHints);
  mG = mOwnPainter.get();
}

claGraphics::claGraphics(QPainter& g, qint64 x, qint64 y, qint64 width, qint64 height, double scale,
                         qint64 rotation, qint64 opacity)
    : claGraphics(g, 1.0) {
  if (rotation > 0 || opacity < 100) {
    mLeft = x;
    mTop = y;
    Scal = scale;
    mRotaion = rotation;
    mOpacity = opacity;
    mBuffer = NewTransparentPicture(Trunc(scale * double(width)), Trunc(scale * double(height)));
    BeginBufferPainter();
  }
}

claGraphics::~claGraphics() {
  // The painters end before the pictures they draw on are released (member order).
}

std::unique_ptr<QImage> claGraphics::NewTransparentPicture(qint64 width, qint64 height) {
  // An item whose scaled size truncates to nothing still gets a one-pixel picture: a painter
  // cannot work on an empty picture, and a transparent pixel shows nothing.
  const qint64 w = std::max<qint64>(1, width);
  const qint64 h = std::max<qint64>(1, height);
  constexpr qint64 kLimit = 32767;  // the raster engine's limit per side
  std::unique_ptr<QImage> image;
  if (w <= kLimit && h <= kLimit)
    image = std::make_unique<QImage>(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
  if (!image || image->isNull())
    throw claException(QStringLiteral("Cannot make a picture of %1 x %2 pixels.").arg(w).arg(h));
  image->fill(Qt::transparent);
  return image;
}

void claGraphics::BeginBufferPainter() {
  mBufferPainter = std::make_unique<QPainter>();
  if (!mBufferPainter->begin(mBuffer.get()))
    throw claException(QStringLiteral("Cannot draw on the off-screen picture."));
  mBufferPainter->setRenderHints(kRenderHints);
  mG = mBufferPainter.get();
}

QRectF claGraphics::DeviceRect(qint64 x, qint64 y, qint64 width, qint64 height) const {
  return QRectF(DeviceX(x), DeviceY(y), Scal * double(width), Scal * double(height));
}

void claGraphics::FillRect(qint64 x, qint64 y, qint64 width, qint64 height) {
  g().fillRect(DeviceRect(x, y, width, height), ForeColor.ToQColor());
}

void claGraphics::FillOval(qint64 x, qint64 y, qint64 width, qint64 height) {
  g().fillPath(OvalPath(DeviceRect(x, y, width, height)), ForeColor.ToQColor());
}

void claGraphics::FillRoundRect(qint64 x, qint64 y, qint64 width, qint64 height, qint64 arcWidth,
                                qint64 arcHeight) {
  g().fillPath(RoundRectPath(DeviceRect(x, y, width, height), Scal * double(arcWidth), Scal * double(arcHeight)),
               ForeColor.ToQColor());
}

void claGraphics::FillPolygon(std::vector<qint64>& points) {
  const size_t last = points.empty() ? 0 : points.size() - 1;
  for (size_t i = 1; i <= last; ++i) {
    if (i % 2 == 1)
      points[i] = Trunc((double(points[i]) - double(mLeft)) * Scal);
    else
      points[i] = Trunc((double(points[i]) - double(mTop)) * Scal);
  }
  QPolygonF polygon;
  for (size_t i = 1; i + 1 <= last; i += 2) polygon << QPointF(double(points[i]), double(points[i + 1]));
  if (polygon.size() < 3) return;
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  path.addPolygon(polygon);
  path.closeSubpath();
  g().fillPath(path, ForeColor.ToQColor());
}

void claGraphics::DrawRect(qint64 x, qint64 y, qint64 width, qint64 height) {
  const QRectF r = DeviceRect(x, y, width, height);
  if (r.width() <= 0 || r.height() <= 0) return;
  const double pw = Scal * double(PenWidth), ph = Scal * double(PenHeight);
  QPainterPath outer, inner;
  outer.addRect(r);
  const QRectF in = r.adjusted(pw, ph, -pw, -ph);
  if (in.width() > 0 && in.height() > 0) inner.addRect(in);
  FillRing(g(), outer, inner, ForeColor.ToQColor());
}

void claGraphics::DrawOval(qint64 x, qint64 y, qint64 width, qint64 height) {
  const QRectF r = DeviceRect(x, y, width, height);
  const double pw = Scal * double(PenWidth), ph = Scal * double(PenHeight);
  FillRing(g(), OvalPath(r), OvalPath(r.adjusted(pw, ph, -pw, -ph)), ForeColor.ToQColor());
}

void claGraphics::DrawRoundRect(qint64 x, qint64 y, qint64 width, qint64 height, qint64 arcWidth,
                                qint64 arcHeight) {
  const QRectF r = DeviceRect(x, y, width, height);
  const double pw = Scal * double(PenWidth), ph = Scal * double(PenHeight);
  const double aw = Scal * double(arcWidth), ah = Scal * double(arcHeight);
  FillRing(g(), RoundRectPath(r, aw, ah), RoundRectPath(r.adjusted(pw, ph, -pw, -ph), aw - 2 * pw, ah - 2 * ph),
           ForeColor.ToQColor());
}

void claGraphics::FillLineSweep(double x1, double y1, double x2, double y2, double penWidth, double penHeight) {
  if (penWidth <= 0 || penHeight <= 0) return;
  const std::vector<QPointF> corners{{x1, y1},
                                     {x1 + penWidth, y1},
                                     {x1, y1 + penHeight},
                                     {x1 + penWidth, y1 + penHeight},
                                     {x2, y2},
                                     {x2 + penWidth, y2},
                                     {x2, y2 + penHeight},
                                     {x2 + penWidth, y2 + penHeight}};
  QPainterPath path;
  path.addPolygon(ConvexHull(corners));
  path.closeSubpath();
  g().fillPath(path, ForeColor.ToQColor());
}

void claGraphics::DrawLine(qint64 x1, qint64 y1, qint64 x2, qint64 y2) {
  FillLineSweep(DeviceX(x1), DeviceY(y1), DeviceX(x2), DeviceY(y2), double(PenWidth), double(PenHeight));
}

void claGraphics::DrawPicture(const QImage& image, qint64 x, qint64 y, qint64 width, qint64 height,
                              qint64 sourceX, qint64 sourceY, qint64 sourceWidth, qint64 sourceHeight) {
  const qint64 dw = width > 0 ? Trunc(Scal * double(width)) : Trunc(Scal * double(image.width()));
  const qint64 dh = height > 0 ? Trunc(Scal * double(height)) : Trunc(Scal * double(image.height()));
  if (sourceWidth < 0) sourceWidth = image.width();
  if (sourceHeight < 0) sourceHeight = image.height();
  double dx = DeviceX(x);
  double dy = DeviceY(y);
  SetBufferSize(Trunc(dx), Trunc(dx + double(dw)), Trunc(dy), Trunc(dy + double(dh)));
  // The buffer may have grown and moved the origin.
  dx = DeviceX(x);
  dy = DeviceY(y);
  g().drawImage(QRectF(dx, dy, double(dw), double(dh)), image,
                QRectF(double(sourceX), double(sourceY), double(sourceWidth), double(sourceHeight)));
}

void claGraphics::SetBufferSize(qint64 x1, qint64 x2, qint64 y1, qint64 y2) {
  if (!mBuffer) return;
  const qint64 oldWidth = mBuffer->width(), oldHeight = mBuffer->height();
  if (x1 >= 0 && x2 <= oldWidth && y1 >= 0 && y2 <= oldHeight) return;
  const qint64 growLeft = -std::min<qint64>(0, x1);
  const qint64 growRight = std::max(oldWidth, x2) - oldWidth;
  const qint64 growTop = -std::min<qint64>(0, y1);
  const qint64 growBottom = std::max(oldHeight, y2) - oldHeight;
  const qint64 growX = std::max(growLeft, growRight);
  const qint64 growY = std::max(growTop, growBottom);

  // Growing by the same amount on both sides keeps the buffer's centre, the pivot of DrawBuffer,
  // on the same page point.
  std::unique_ptr<QImage> grown = NewTransparentPicture(oldWidth + 2 * growX, oldHeight + 2 * growY);
  mBufferPainter->end();
  {
    QPainter copy(grown.get());
    copy.setCompositionMode(QPainter::CompositionMode_Source);
    copy.drawImage(QPointF(double(growX), double(growY)), *mBuffer);
  }
  mBuffer = std::move(grown);
  BeginBufferPainter();
  mLeft = Trunc(double(mLeft) - double(growX) / Scal);
  mTop = Trunc(double(mTop) - double(growY) / Scal);
}

void claGraphics::DrawBuffer(claGraphics& target) {
  if (!mBuffer) return;
  // What was drawn so far must be in the picture before it is laid down.
  mBufferPainter->end();
  {
    claPixmapShape shape(*mBuffer);
    shape.Scale = 1.0 / Scal;
    shape.Rotation = double(mRotaion) / kDegreesPerRadian;
    shape.Opacity = double(mOpacity);
    shape.X = double(mLeft) + double(mBuffer->width()) * 0.5 / Scal;
    shape.Y = double(mTop) + double(mBuffer->height()) * 0.5 / Scal;
    shape.Draw(target.g());
  }
  // The shape's share of the picture is gone, so the painter does not make the picture copy itself.
  BeginBufferPainter();
}

void claGraphics::PrepareFont() {
  const float size = float(double(TextSize) * Scal);
  // While the painter still holds the font set here (a new painter starts with its own), the device
  // and its resolution are the same too.
  if (mMetrics && mFontRequest.size == size && mFontRequest.bold == Bold && mFontRequest.italic == Italic &&
      mFontRequest.underline == Underline && mFontRequest.family == TextFont && g().font().isCopyOf(mPreparedFont))
    return;
  FontRequest request{TextFont, Bold, Italic, Underline, size, DeviceDpi()};
  mShapedNow = nullptr;
  for (const auto& shaped : mShaped)
    if (shaped->request == request) mShapedNow = shaped.get();
  if (!mShapedNow) {
    QFont font;  // the platform's default family and size, where the fields leave them open
    if (!TextFont.isEmpty()) font.setFamily(TextFont);
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    if (size > 0) font.setPointSizeF(double(size) * 72.0 / request.dpi);
    Fonts([&] {
      g().setFont(font);
      // Measured as the painter resolved it, as drawing sees it; the font is loaded here, with
      // room for it, rather than at the first measuring.
      QFontMetricsF metrics(g().font(), g().device());
      (void)metrics.ascent();
      mShaped.push_back(std::make_unique<ShapedText>(ShapedText{request, font, metrics, {}}));
    });
    mShapedNow = mShaped.back().get();
  } else {
    g().setFont(mShapedNow->font);
  }
  mPreparedFont = g().font();
  mMetrics = mShapedNow->metrics;
  mFontRequest = std::move(request);
}

namespace {
// Text whose glyphs one left-to-right run shapes as drawText does: no control characters, tabs, soft
// hyphens, right-to-left or complex scripts, nor characters outside the basic plane.
bool PlainText(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || u >= 0x0590) return false;
  }
  return true;
}
}  // namespace

namespace {
// The underline of a piece drawn as a glyph run, as drawText decorates a line of text: a flat-capped
// line of the font's thickness from the whole device pixel at or left of each end, half a pixel
// below the font's underline position rounded down, yet within the descent. The glyph run's own
// underline ends where its last glyph's box does, a pixel short of drawText's at some sizes.
void DrawUnderline(QPainter& p, const QFontMetricsF& metrics, const QPointF& at, double advance) {
  const double offset = metrics.underlinePos();
  double below = std::ceil(offset) + 0.5;
  if (offset <= metrics.descent()) below = std::min(below, metrics.descent() - 0.5);
  const QPen pen = p.pen();
  const QBrush brush = p.brush();
  QPen line = pen;
  line.setStyle(Qt::SolidLine);
  line.setWidthF(metrics.lineWidth());
  line.setCapStyle(Qt::FlatCap);
  p.setBrush(Qt::NoBrush);
  p.setPen(line);
  p.drawLine(QLineF(std::floor(at.x()), at.y() + below, std::floor(at.x() + advance), at.y() + below));
  p.setPen(pen);
  p.setBrush(brush);
}
}  // namespace

void claGraphics::DrawTextLine(const QPointF& at, const QString& text) {
  QPainter& p = g();
  // A glyph run lays down the pixels drawText gives for the same text (such text reads left to right
  // also when the painter leaves the direction open); right-to-left painters, turned or scaled
  // painters and other text take drawText itself.
  if (mShapedNow && !text.isEmpty() && p.layoutDirection() != Qt::RightToLeft &&
      p.transform().type() <= QTransform::TxTranslate) {
    auto shaped = mShapedNow->runs.constFind(text);
    if (shaped == mShapedNow->runs.cend()) {
      std::optional<QGlyphRun> run;
      if (PlainText(text)) {
        Fonts([&] {
          QTextLayout layout(text, mPreparedFont, p.device());
          QTextOption option;
          option.setWrapMode(QTextOption::NoWrap);
          option.setTextDirection(Qt::LeftToRight);
          layout.setTextOption(option);
          layout.beginLayout();
          QTextLine line = layout.createLine();
          if (line.isValid()) line.setLineWidth(1e9);
          layout.endLayout();
          const QList<QGlyphRun> runs = line.isValid() ? layout.glyphRuns() : QList<QGlyphRun>();
          if (runs.size() == 1) {
            // Positions from the baseline at the piece's start, as drawText places glyphs.
            QList<QPointF> positions = runs.front().positions();
            for (QPointF& point : positions) point.ry() -= line.ascent();
            run = runs.front();
            run->setPositions(positions);
            run->setUnderline(false);  // drawn below
          }
        });
      }
      // Bounded, so that a long session of varied text does not keep every piece it drew.
      if (mShapedNow->runs.size() >= 4096) mShapedNow->runs.clear();
      shaped = mShapedNow->runs.insert(text, std::move(run));
    }
    if (*shaped) {
      // A piece shaped before lies in fonts already loaded: laying its glyphs down asks the font
      // libraries for nothing new (no room asked, as each word of a long text would ask it).
      claOutOfMemory::Into([&] {
        p.drawGlyphRun(at, **shaped);
        // The run's box spans the pen's advance over the piece, the width drawText underlines.
        if (mPreparedFont.underline()) DrawUnderline(p, mShapedNow->metrics, at, (*shaped)->boundingRect().width());
      });
      return;
    }
  }
  Fonts([&] { p.drawText(at, text); });
}

double claGraphics::DeviceDpi() const {
  // Page units are pixels; the device's resolution turns them into the points QFont expects.
  const int dpi = g().device() ? g().device()->logicalDpiY() : 0;
  return dpi > 0 ? double(dpi) : 72.0;
}

double claGraphics::FontPixelSize() const {
  const float size = float(double(TextSize) * Scal);
  if (size > 0) return double(size);
  const QFont& font = g().font();
  if (font.pixelSize() > 0) return double(font.pixelSize());
  return font.pointSizeF() * DeviceDpi() / 72.0;
}

QStringList claGraphics::LayoutLines(const QString& text, double wrapWidth, bool condense) const {
  // Cut at CR LF, CR or LF, keeping empty paragraphs.
  QStringList paragraphs;
  qsizetype from = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n') continue;
    paragraphs << text.mid(from, i - from);
    if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    from = i + 1;
  }
  paragraphs << (from == 0 ? text : text.mid(from));
  if (wrapWidth <= 0) return paragraphs;
  const QFontMetricsF& metrics = Metrics();
  QStringList lines;
  Fonts([&] {
    for (const QString& paragraph : paragraphs) {
      if (condense) {
        lines << metrics.elidedText(paragraph, Qt::ElideRight, wrapWidth);
        continue;
      }
      if (paragraph.isEmpty()) {
        lines << QString();
        continue;
      }
      QTextLayout layout(paragraph, g().font(), g().device());
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrapWidth);
        lines << paragraph.mid(line.textStart(), line.textLength());
      }
      layout.endLayout();
    }
  });
  return lines;
}

void claGraphics::DrawString(const QString& text, qint64 x, qint64 y, qint64 wrapWidth, bool condense) {
  PrepareFont();
  const QColor color = ForeColor.ToQColor();
  g().setPen(color);
  const double X = DeviceX(x), Y = DeviceY(y);
  const QFontMetricsF& metrics = Metrics();
  const double wrap = Scal * double(wrapWidth);
  if (wrap <= 0 && !text.contains(u'\r') && !text.contains(u'\n')) {
    DrawTextLine(QPointF(X, Y), text);  // one line: the common case, without a list of lines
  } else {
    double baseline = Y;
    for (const QString& line : LayoutLines(text, wrap, condense)) {
      DrawTextLine(QPointF(X, baseline), line);
      baseline += metrics.lineSpacing();
    }
  }
  if (Strike) {
    // With TextSize 0 the size is the platform's, so the line goes through the text actually drawn.
    const double s = FontPixelSize();
    const double pen = std::max(1.0, 0.1 * s);
    const double w = Fonts([&] { return metrics.horizontalAdvance(text); });
    FillLineSweep(X, Y - 0.5 * s, X + w, Y - 0.5 * s, pen, pen);
  }
}

double claGraphics::StringWidth(const QString& text) {
  PrepareFont();
  return Fonts([&] { return Metrics().horizontalAdvance(text); }) / Scal;
}

double claGraphics::StringHeight(const QString& text, qint64 wrapWidth) {
  PrepareFont();
  // Wrapped at the same device width that DrawString wraps at, so the height measured is the
  // height drawn at any scale.
  const QStringList lines = LayoutLines(text, Scal * double(wrapWidth), false);
  return double(lines.size()) * Metrics().lineSpacing() / Scal;
}

qint64 claGraphics::TextHeight() {
  PrepareFont();
  return Trunc(Metrics().lineSpacing() / Scal);
}

qint64 claGraphics::TextAscent() {
  PrepareFont();
  return Trunc(Metrics().ascent() / Scal);
}

qint64 claGraphics::Height() {
  const QPaintDevice* device = g().device();
  return device ? Trunc(double(device->height()) / Scal) : 0;
}

claGraphicsClip claGraphics::Clip(qint64 x, qint64 y, qint64 width, qint64 height) {
  return claGraphicsClip(g(), DeviceRect(x, y, width, height));
}

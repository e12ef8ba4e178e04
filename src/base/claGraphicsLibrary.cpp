#include "claGraphicsLibrary.h"
#include "claOutOfMemory.h"

#include "claException.h"
#include "claGraphicsLibrary_Internal.h"

#include <QPainter>
#include <QTransform>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

using namespace claPictureInternal;

namespace {

// A picture that could not be made (its size is beyond what memory or QImage holds) is the caller's
// error, as every failed allocation is.
QImage Checked(QImage picture, qint64 width, qint64 height) {
  // No room for its pixels: memory ran short, the size is not at fault.
  if (picture.isNull() && !claOutOfMemory::RoomFor(claOutOfMemory::PictureBytes(width, height)))
    claOutOfMemory::ThrowShort();
  if (picture.isNull())
    throw claOutOfBoundsException(QStringLiteral("A picture of %1 x %2 pixels cannot be made.").arg(width).arg(height));
  return picture;
}

QImage NewFilled(qint64 width, qint64 height, QImage::Format format, QRgb fill) {
  if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX)
    throw claOutOfBoundsException(QStringLiteral("A picture of %1 x %2 pixels cannot be made.").arg(width).arg(height));
  QImage picture = Checked(QImage(int(width), int(height), format), width, height);
  picture.fill(fill);
  return picture;
}

// A colour drawn onto the opaque pixels of a masked picture: a translucent colour shows the white
// ground through it.
QRgb OverWhite(const QColor& colour) {
  const QRgb c = colour.rgba();
  const int a = qAlpha(c);
  auto blend = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
  return qRgb(blend(qRed(c)), blend(qGreen(c)), blend(qBlue(c)));
}

// Draws source rectangle src of picture scaled into target rectangle dst of target.
void DrawScaled(QImage& target, const QRectF& dst, const QImage& picture, const QRectF& src) {
  QPainter painter(&target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(dst, picture, src);
}

// The picture turned clockwise by angle degrees about its centre, into a picture just large enough
// to hold it; what the turned picture leaves uncovered has the fill.
QImage Rotated(const QImage& picture, double angle, QImage::Format format, QRgb fill) {
  QTransform turn;
  turn.rotate(angle);
  const QRectF bounds = turn.mapRect(QRectF(0, 0, picture.width(), picture.height()));
  const qint64 w = std::max<qint64>(1, qRound64(bounds.width()));
  const qint64 h = std::max<qint64>(1, qRound64(bounds.height()));
  QImage result = NewFilled(w, h, format, fill);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.translate(w / 2.0, h / 2.0);
  painter.rotate(angle);
  painter.drawImage(QPointF(-picture.width() / 2.0, -picture.height() / 2.0), picture);
  return result;
}

}  // namespace

namespace claPictureInternal {

MaskedParts SplitMasked(const QImage& masked) {
  const QImage source = masked.format() == QImage::Format_ARGB32 ? masked : masked.convertToFormat(QImage::Format_ARGB32);
  MaskedParts parts{QImage(source.size(), QImage::Format_RGB32), QImage(source.size(), QImage::Format_RGB32)};
  if (parts.colour.isNull() || parts.mask.isNull()) Checked(QImage(), source.width(), source.height());
  for (int y = 0; y < source.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    QRgb* colour = reinterpret_cast<QRgb*>(parts.colour.scanLine(y));
    QRgb* mask = reinterpret_cast<QRgb*>(parts.mask.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      colour[x] = in[x] | 0xFF000000u;
      const int grey = 255 - qAlpha(in[x]);
      mask[x] = qRgb(grey, grey, grey);
    }
  }
  return parts;
}

QImage JoinMasked(const QImage& colour, const QImage& mask) {
  QImage joined = Checked(QImage(colour.size(), QImage::Format_ARGB32), colour.width(), colour.height());
  for (int y = 0; y < colour.height(); ++y) {
    const QRgb* c = reinterpret_cast<const QRgb*>(colour.constScanLine(y));
    const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(joined.scanLine(y));
    for (int x = 0; x < colour.width(); ++x) out[x] = (quint32(255 - qGray(m[x])) << 24) | (c[x] & 0x00FFFFFFu);
  }
  return joined;
}

namespace {

// Division by the box size, as a multiplication: the blur's inner loops run once per pixel and pass.
struct Divider {
  explicit Divider(int n) : factor((quint64(1) << 32) / quint64(n) + 1), half(quint32(n) / 2) {}
  uchar operator()(quint32 sum) const { return uchar((quint64(sum + half) * factor) >> 32); }  // rounded
  quint64 factor;
  quint32 half;
};

// One box pass along rows: out[x] = mean of in[x - k .. x + k], pixels beyond the row counting 0.
void BoxRows(QImage& plane, int k) {
  const int w = plane.width();
  const Divider divide(2 * k + 1);
  std::vector<uchar> line(size_t(w), 0);
  for (int y = 0; y < plane.height(); ++y) {
    uchar* row = plane.scanLine(y);
    std::memcpy(line.data(), row, size_t(w));
    int sum = 0;
    for (int x = 0; x < std::min(k, w); ++x) sum += line[size_t(x)];
    for (int x = 0; x < w; ++x) {
      if (x + k < w) sum += line[size_t(x + k)];
      row[x] = divide(quint32(sum));
      if (x - k >= 0) sum -= line[size_t(x - k)];
    }
  }
}

// The same along columns, keeping one running sum per column so that rows are read in order.
void BoxColumns(QImage& plane, int k) {
  const int w = plane.width();
  const int h = plane.height();
  const Divider divide(2 * k + 1);
  const QImage source = plane.copy();
  std::vector<quint32> sums(size_t(w), 0);
  for (int y = 0; y < std::min(k, h); ++y) {
    const uchar* row = source.constScanLine(y);
    for (int x = 0; x < w; ++x) sums[size_t(x)] += row[x];
  }
  for (int y = 0; y < h; ++y) {
    if (y + k < h) {
      const uchar* add = source.constScanLine(y + k);
      for (int x = 0; x < w; ++x) sums[size_t(x)] += add[x];
    }
    uchar* out = plane.scanLine(y);
    for (int x = 0; x < w; ++x) out[x] = divide(sums[size_t(x)]);
    if (y - k >= 0) {
      const uchar* remove = source.constScanLine(y - k);
      for (int x = 0; x < w; ++x) sums[size_t(x)] -= remove[x];
    }
  }
}

}  // namespace

void BlurPlane(QImage& plane, int radius) {
  if (radius < 1 || plane.isNull()) return;
  const int first = radius / 3;
  const int second = (radius - first) / 2;
  const int third = radius - first - second;
  for (int k : {first, second, third}) {
    if (k < 1) continue;
    BoxRows(plane, k);
    BoxColumns(plane, k);
  }
}

}  // namespace claPictureInternal

bool claGraphicsLibrary::IsMaskedPicture(const QImage& picture) {
  return picture.format() == QImage::Format_ARGB32;
}

QImage claGraphicsLibrary::NewAlphaPicture(int width, int height) {
  return NewFilled(width, height, QImage::Format_ARGB32_Premultiplied, 0);
}

QImage claGraphicsLibrary::NewMaskedPicture(int width, int height) {
  return NewFilled(width, height, QImage::Format_ARGB32, 0xFFFFFFFFu);
}

QImage claGraphicsLibrary::CopyMask(const QImage& picture) {
  if (picture.isNull()) return {};
  const QImage alpha = picture.convertToFormat(QImage::Format_Alpha8);
  QImage mask = Checked(QImage(picture.size(), QImage::Format_Grayscale8), picture.width(), picture.height());
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* a = alpha.constScanLine(y);
    uchar* m = mask.scanLine(y);
    for (int x = 0; x < mask.width(); ++x) m[x] = uchar(255 - a[x]);
  }
  return mask;
}

QImage claGraphicsLibrary::ResizePicture(const QImage& picture, qint64 destW, qint64 destH, qint64 srcX, qint64 srcY,
                                         qint64 srcW, qint64 srcH, double angle) {
  if (picture.isNull() || destW < 1 || destH < 1 || srcW < 0 || srcH < 0) return {};
  if (srcW == 0) srcW = picture.width();
  if (srcH == 0) srcH = picture.height();
  const QRectF source{double(srcX), double(srcY), double(srcW), double(srcH)};
  const QRectF target(0.0, 0.0, double(destW), double(destH));

  if (IsMaskedPicture(picture)) {
    // Colour and mask are scaled apart, so the colour under hidden pixels never bleeds into the
    // visible ones, and the input stays as it was.
    const MaskedParts parts = SplitMasked(picture);
    QImage colour = NewFilled(destW, destH, QImage::Format_RGB32, 0xFFFFFFFFu);
    QImage mask = NewFilled(destW, destH, QImage::Format_RGB32, 0xFF000000u);
    DrawScaled(colour, target, parts.colour, source);
    DrawScaled(mask, target, parts.mask, source);
    if (angle > 0) {
      colour = Rotated(colour, angle, QImage::Format_RGB32, 0xFFFFFFFFu);
      mask = Rotated(mask, angle, QImage::Format_RGB32, 0xFFFFFFFFu);
    }
    return JoinMasked(colour, mask);
  }
  QImage result = NewFilled(destW, destH, QImage::Format_ARGB32_Premultiplied, 0);
  DrawScaled(result, target, picture, source);
  if (angle > 0) result = Rotated(result, angle, QImage::Format_ARGB32_Premultiplied, 0);
  return result;
}

QImage claGraphicsLibrary::ResizePictureToMax(const QImage& picture, qint64 maxW, qint64 maxH, qint64 srcX,
                                              qint64 srcY, qint64 srcW, qint64 srcH, double angle) {
  if (picture.isNull() || maxW < 1 || maxH < 1) return {};
  qint64 w = picture.width();
  qint64 h = picture.height();
  if (maxW < w) {
    h = qint64(std::max(double(maxW) / double(w) * double(h), 1.0));
    w = maxW;
  }
  if (maxH < h) {
    w = qint64(std::max(double(maxH) / double(h) * double(w), 1.0));
    h = maxH;
  }
  return ResizePicture(picture, w, h, srcX, srcY, srcW, srcH, angle);
}

QImage claGraphicsLibrary::DuplicatePicture(const QImage& picture) {
  if (picture.isNull()) return {};
  if (IsMaskedPicture(picture) || picture.format() == QImage::Format_ARGB32_Premultiplied)
    return Checked(picture.copy(), picture.width(), picture.height());
  return Checked(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), picture.width(), picture.height());
}

void claGraphicsLibrary::FlipPicture(QImage& picture, bool horizontal, bool vertical) {
  if (picture.isNull() || (!horizontal && !vertical)) return;
  // The mask lives in the same pixels, so it turns with them.
  picture.mirror(horizontal, vertical);
}

QImage claGraphicsLibrary::GetReflection(const QImage& picture, int strength) {
  if (picture.isNull()) return {};
  QImage copy = DuplicatePicture(picture);
  FlipPicture(copy, false, true);
  const int rows = int(std::max(copy.height() * 0.4, 1.0));
  QImage result = NewAlphaPicture(copy.width(), rows);
  QPainter painter(&result);
  for (int i = 0; i < rows; ++i) {
    const double transparency = 100.0 - (100.0 - 100.0 / rows * i) * strength / 100.0;
    painter.setOpacity(std::clamp((100.0 - transparency) / 100.0, 0.0, 1.0));
    painter.drawImage(QPoint(0, i), copy, QRect(0, i, copy.width(), 1));
  }
  return result;
}

QImage claGraphicsLibrary::GetShadow(const QImage& picture, const QColor& colour, qint64 blur, int opacity, int angle,
                                     qint64 distance, qint64& dx, qint64& dy) {
  if (picture.isNull()) return {};
  // A negative radius would make the shadow smaller than the picture; it means no blur.
  const qint64 radius = std::max<qint64>(blur, 0);
  const qint64 w = picture.width() + 2 * radius;
  const qint64 h = picture.height() + 2 * radius;
  if (w > INT_MAX || h > INT_MAX || radius > INT_MAX) Checked(QImage(), w, h);

  // The shape is the picture's opacity, padded by the radius so the blur has room to spread.
  QImage shape = NewFilled(w, h, QImage::Format_Alpha8, 0);
  const QImage alpha = picture.convertToFormat(QImage::Format_Alpha8);
  for (int y = 0; y < alpha.height(); ++y)
    std::memcpy(shape.scanLine(int(y + radius)) + radius, alpha.constScanLine(y), size_t(alpha.width()));
  BlurPlane(shape, int(radius));

  const int strength = std::clamp(opacity, 0, 100);
  const QRgb fill = OverWhite(colour) & 0x00FFFFFFu;
  QImage result = NewFilled(w, h, QImage::Format_ARGB32, 0);
  for (int y = 0; y < result.height(); ++y) {
    const uchar* s = shape.constScanLine(y);
    QRgb* out = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) out[x] = (quint32((s[x] * strength + 50) / 100) << 24) | fill;
  }

  const double radians = angle * 3.141592653589793 / 180.0;
  dx = qint64(std::trunc(std::sin(radians) * double(distance)));
  dy = qint64(std::trunc(std::cos(radians) * double(distance)));
  return result;
}

QImage claGraphicsLibrary::ColorizeIcon(const QImage& icon, const QColor& colour, const QWindow* window) {
  if (!window) throw claNilObjectException(QStringLiteral("ColorizeIcon needs a window."));
  return ColorizeIcon(icon, colour, window->devicePixelRatio());
}

QImage claGraphicsLibrary::ColorizeIcon(const QImage& icon, const QColor& colour, double scaleFactor) {
  if (icon.isNull()) throw claNilObjectException(QStringLiteral("ColorizeIcon needs an icon."));
  const qint64 w = qint64(scaleFactor * icon.width());
  const qint64 h = qint64(scaleFactor * icon.height());

  // The icon drawn over white is the mask: dark, opaque pixels make the colour show.
  QImage mask = NewFilled(w, h, QImage::Format_RGB32, 0xFFFFFFFFu);
  DrawScaled(mask, QRectF(0, 0, double(w), double(h)), icon, QRectF(icon.rect()));
  const QImage colourPart = NewFilled(w, h, QImage::Format_RGB32, OverWhite(colour));
  QImage result = JoinMasked(colourPart, mask);

  // More pixels at the same size in points: the resolution grows with the scale, and Qt draws a
  // picture at its pixel size divided by its device pixel ratio.
  result.setDotsPerMeterX(int(scaleFactor * icon.dotsPerMeterX()));
  result.setDotsPerMeterY(int(scaleFactor * icon.dotsPerMeterY()));
  result.setDevicePixelRatio(scaleFactor);
  return result;
}

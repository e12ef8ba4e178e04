// The picture item on the canvas: the cached rendering, its shadow and reflection, the placeholder,
// and crop mode's slider.
#include "claItemPicture.h"

#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claGraphicsLibrary.h"
#include "claHost.h"
#include "claMedia.h"
#include "claProject.h"

#include <QDataStream>
#include <QFileInfo>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// The picture tool's icon; drawn when the resource is missing.
const QImage& PictureToolIcon() {
  static const QImage icon = [] {
    QImage loaded;
    const QString path = Host().DataFolder().filePath(QStringLiteral("pictures/picToolIconPicture.png"));
    if (QFileInfo::exists(path)) loaded.load(path);
    if (!loaded.isNull()) return loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage drawn(64, 64, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(8, 12, 48, 40));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(12, 48), QPointF(28, 28), QPointF(40, 42), QPointF(46, 34), QPointF(52, 48)}));
    return drawn;
  }();
  return icon;
}

// The backing scale of what g draws on: its own scale times the device's pixel ratio.
double ScreenScale(claGraphics& g) {
  double s = g.Scal;
  if (QPaintDevice* device = g.g().device()) s *= device->devicePixelRatioF();
  return s > 0 && std::isfinite(s) ? s : 1.0;
}
}  // namespace

QByteArray claItemPicture::DrawingInputs() const {
  const claDynamicVariables& d = Dyn();
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  s << d.GetInt(u"FileId") << d.GetDouble(u"SourceLeft") << d.GetDouble(u"SourceTop") << d.GetDouble(u"SourceWidth")
    << d.GetDouble(u"SourceHeight") << d.GetBool(u"CalculatePicture") << d.GetBool(u"FlipHorizontal")
    << d.GetBool(u"FlipVertical") << d.GetBool(u"HasShadow") << d.GetColor(u"ShadowColor").packed
    << d.GetInt(u"ShadowBlur") << d.GetInt(u"ShadowOpacity") << d.GetInt(u"ShadowAngle") << d.GetInt(u"ShadowOffset")
    << d.GetBool(u"HasReflection") << d.GetInt(u"ReflectionSize");
  return out;
}

void claItemPicture::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool) {
  const claDynamicVariables& d = Dyn();
  const bool hasReflection = d.GetBool(u"HasReflection");
  const bool hasShadow = d.GetBool(u"HasShadow");
  const double s = Base() ? ScreenScale(g) : 1.0;

  const QByteArray inputs = DrawingInputs();
  const bool stale = BufferPicture.isNull() || (hasReflection && BufferReflection.isNull()) ||
                     (hasShadow && BufferShaddow.isNull()) || width != LastWidth || height != LastHeight ||
                     inputs != mBufferInputs;
  bool damaged = false;
  if (stale && Base()) {
    const qint64 pw = qint64(s * double(width));
    const qint64 ph = qint64(s * double(height));
    const QImage source = Base()->Media().GetPicture(d.GetInt(u"FileId"), int(std::min<qint64>(pw, 32000)),
                                                     int(std::min<qint64>(ph, 32000)));
    // Bytes that do not decode: the library's damaged-file mark, never cropped or scaled as if it
    // were the photo (which left the item empty). The library remembers the failure, so asking
    // again at the next repaint decodes nothing.
    damaged = !source.isNull() && source.cacheKey() == claMedia::DamagedFileIcon().cacheKey();
    if (damaged) {
      BufferPicture = QImage();
      mBufferInputs = inputs;
    } else if (source.isNull() && inputs != mBufferInputs) {
      // The picture was removed: the placeholder, not the picture it used to show.
      BufferPicture = QImage();
      mBufferInputs = inputs;
    } else if (!source.isNull()) {
      claGraphicsLibrary library;
      LastWidth = width;
      LastHeight = height;
      mBufferInputs = inputs;
      // The library's picture is shared; every step below makes a new one.
      BufferPicture = library.ResizePicture(source, std::min<qint64>(pw, 32000), std::min<qint64>(ph, 32000),
                                            d.GetInt(u"SourceLeft"), d.GetInt(u"SourceTop"),
                                            std::max<qint64>(0, d.GetInt(u"SourceWidth")),
                                            std::max<qint64>(0, d.GetInt(u"SourceHeight")));
      if (!BufferPicture.isNull()) {
        if (d.GetBool(u"CalculatePicture"))
          library.FlipPicture(BufferPicture, d.GetBool(u"FlipHorizontal"), d.GetBool(u"FlipVertical"));
        if (hasShadow)
          BufferShaddow = library.GetShadow(BufferPicture, d.GetColor(u"ShadowColor").ToQColor(), d.GetInt(u"ShadowBlur"),
                                            int(d.GetInt(u"ShadowOpacity")), int(d.GetInt(u"ShadowAngle")),
                                            d.GetInt(u"ShadowOffset"), ShadowX, ShadowY);
        if (hasReflection) BufferReflection = library.GetReflection(BufferPicture, int(d.GetInt(u"ReflectionSize")));
      }
    }
  }

  if (!BufferPicture.isNull()) {
    const double pw = BufferPicture.width() / s;
    const double ph = BufferPicture.height() / s;
    if (hasShadow && !BufferShaddow.isNull()) {
      const double sw = BufferShaddow.width() / s, sh = BufferShaddow.height() / s;
      g.DrawPicture(BufferShaddow, qint64(x + (width - sw) * 0.5 + ShadowX), qint64(y + (height - sh) * 0.5 + ShadowY),
                    qint64(sw), qint64(sh), 0, 0, -1, -1);
    }
    if (hasReflection && !BufferReflection.isNull()) {
      g.DrawPicture(BufferReflection, qint64(x + (width - pw) * 0.5), qint64(y + (height - ph) * 0.5 + ph),
                    qint64(BufferReflection.width() / s), qint64(BufferReflection.height() / s), 0, 0, -1, -1);
    }
    g.DrawPicture(BufferPicture, qint64(x + (width - pw) * 0.5), qint64(y + (height - ph) * 0.5), qint64(pw),
                  qint64(ph), 0, 0, -1, -1);
    return;
  }

  if (damaged) {
    // A pale box with the damaged-file mark in its middle, at the mark's own size where it fits.
    g.ForeColor = claColor(235, 235, 235);
    g.FillRect(x, y, width, height);
    const QImage& mark = claMedia::DamagedFileIcon();
    const double side = std::min({double(mark.width()), double(width), double(height)});
    const double mw = side, mh = mark.width() > 0 ? side * mark.height() / mark.width() : side;
    g.DrawPicture(mark, qint64(x + (width - mw) * 0.5), qint64(y + (height - mh) * 0.5), qint64(mw), qint64(mh), 0, 0,
                  -1, -1);
    return;
  }

  // No picture: a half transparent blue box with the tool's icon where it fits.
  g.ForeColor = claColor(0, 0, 255, 127);
  g.FillRect(x, y, width, height);
  const QImage& icon = PictureToolIcon();
  const double iw = icon.width() * 0.5, ih = icon.height() * 0.5;
  if (width >= iw && height >= ih)
    g.DrawPicture(icon, qint64(x + (width - iw) * 0.5), qint64(y + (height - ih) * 0.5), qint64(iw), qint64(ih), 0, 0,
                  -1, -1);
}

qint64 claItemPicture::SliderScale(double pictureWidth, double sourceWidth) {
  // A crop width of 0 stands for the whole picture (scale 100); so does a damaged value, rather than
  // an infinite or undefined quotient.
  if (!(sourceWidth > 0.0) || !std::isfinite(sourceWidth) || !std::isfinite(pictureWidth)) return 100;
  const double scale = std::round(pictureWidth * 100.0 / sourceWidth);
  return qint64(std::min(400.0, scale));
}

void claItemPicture::Event_UpdateTop(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) {
  if (!Edit || printing) return;
  const qint64 slider = std::max<qint64>(width, 100);
  ScalerWidth = slider;
  ScalerLeft = qint64(double(x) + double(width) * 0.5 - double(slider) * 0.5);
  DrawSlider(g, ScalerLeft, y + height + 10, ScalerWidth);
}

void claItemPicture::DrawSlider(claGraphics& g, qint64 left, qint64 top, qint64 width) {
  g.ForeColor = claColor(255, 255, 255);
  g.FillRoundRect(left, top + 2, width, 6, 4, 4);
  g.ForeColor = claColor(0, 0, 0);
  g.FillRoundRect(left + 1, top + 3, width - 2, 4, 4, 4);
  const QSize picture = SourcePictureSize();
  if (picture.isEmpty()) return;
  const qint64 scale = SliderScale(picture.width(), Dyn().GetDouble(u"SourceWidth"));
  const double knob = double(width) / 300.0 * double(scale - 100) + double(left);
  g.ForeColor = claColor(255, 255, 255);
  g.FillOval(qint64(knob - 5), top, 10, 10);
  g.ForeColor = claColor(0, 0, 0);
  g.FillOval(qint64(knob - 4), top + 1, 8, 8);
}

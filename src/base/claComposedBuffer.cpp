#include "claComposedBuffer.h"

#include "claGraphics.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

// The wrapper's degrees per radian, which DrawBuffer turns with.
constexpr double kDegreesPerRadian = 57.2958;

// Whether a picture made in device pixels of the painter's surface can be laid down again unchanged:
// the raster engine blending over, with no turn or shear between page and device.
bool ComposablePainter(const QPainter& p) {
  const QPaintEngine* engine = p.paintEngine();
  return engine && engine->type() == QPaintEngine::Raster && p.compositionMode() == QPainter::CompositionMode_SourceOver &&
         p.deviceTransform().type() <= QTransform::TxScale && p.worldTransform().isInvertible();
}

// The device mapping of a picture shape's pixels on the painter, built in the order the shape's
// drawing builds it (translate, rotate, scale), so that both land on the same numbers.
QTransform ShapeMapping(const QPainter& p, double x, double y, double scale, double rotation) {
  const QTransform world = p.worldTransform();
  QTransform placed = world;
  placed.translate(x, y);
  placed.rotate(qRadiansToDegrees(rotation));
  placed.scale(scale, scale);
  // What the painter puts between its world and the device (resolution, a widget's offset).
  return placed * (world.inverted() * p.deviceTransform());
}

QTransform WithTranslation(const QTransform& t, double dx, double dy) {
  return QTransform(t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), dx, dy, t.m33());
}

bool SameMapping(const QTransform& a, const QTransform& b) {
  return a.m11() == b.m11() && a.m12() == b.m12() && a.m13() == b.m13() && a.m21() == b.m21() && a.m22() == b.m22() &&
         a.m23() == b.m23() && a.m31() == b.m31() && a.m32() == b.m32() && a.m33() == b.m33();
}

}  // namespace

bool claComposedBuffer::Compose(const claGraphics& buffered, claGraphics& target, qint64 originX, qint64 originY) {
  const QImage* buffer = buffered.Buffer();
  if (!buffer || !ComposablePainter(target.g())) return false;
  // The raster engine has written every pixel drawn so far into the buffer; it is read as it is.
  const double w = buffer->width(), h = buffer->height();
  mScale = 1.0 / buffered.Scal;
  mRotation = double(buffered.Rotaion()) / kDegreesPerRadian;
  mPainterOpacity = target.g().opacity();
  mOpacity = mPainterOpacity * qBound(0.0, double(buffered.Opacity()) * 0.01, 1.0);
  const double x = double(buffered.Left()) + w * 0.5 / buffered.Scal;
  const double y = double(buffered.Top()) + h * 0.5 / buffered.Scal;
  mCentreX = x - double(originX);
  mCentreY = y - double(originY);
  const QTransform mapping = ShapeMapping(target.g(), x, y, mScale, mRotation);
  mPlacement = WithTranslation(mapping, mapping.dx() - std::floor(mapping.dx()), mapping.dy() - std::floor(mapping.dy()));
  const QRectF source(-w * 0.5, -h * 0.5, w, h);
  const QRectF bounds = mPlacement.mapRect(source);
  mCorner = QPoint(int(std::floor(bounds.left())) - 1, int(std::floor(bounds.top())) - 1);
  const QPoint end(int(std::ceil(bounds.right())) + 1, int(std::ceil(bounds.bottom())) + 1);
  mPicture = QImage(std::max(1, end.x() - mCorner.x()), std::max(1, end.y() - mCorner.y()),
                    QImage::Format_ARGB32_Premultiplied);
  mPicture.fill(Qt::transparent);
  if (mOpacity > 0.0) {
    QPainter p(&mPicture);
    p.setRenderHints(target.g().renderHints() | QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    p.setOpacity(mOpacity);
    p.setTransform(mPlacement * QTransform::fromTranslate(-mCorner.x(), -mCorner.y()));
    p.drawImage(source.topLeft(), *buffer);
  }
  return true;
}

bool claComposedBuffer::Record(claGraphics& target, qint64 x, qint64 y, qint64 width, qint64 height, qint64 margin,
                               const std::function<void(claGraphics&)>& draw) {
  QPainter& p = target.g();
  if (!ComposablePainter(p) || target.Scal != 1.0 || target.Left() != 0 || target.Top() != 0) return false;
  const QTransform device = p.deviceTransform();
  if (device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx()) ||
      device.dy() != std::floor(device.dy()) || width <= 0 || height <= 0 ||
      double(width + 2 * margin) * double(height + 2 * margin) > 4.0 * 1024 * 1024)
    return false;
  mScale = 1.0;
  mRotation = 0.0;
  mCentreX = mCentreY = 0.0;
  mPainterOpacity = p.opacity();
  mOpacity = 1.0;
  mPlacement = WithTranslation(ShapeMapping(p, double(x), double(y), 1.0, 0.0), 0.0, 0.0);
  mCorner = QPoint(int(-margin), int(-margin));
  mPicture = QImage(int(width + 2 * margin), int(height + 2 * margin), QImage::Format_ARGB32_Premultiplied);
  mPicture.fill(Qt::transparent);
  QPainter picture(&mPicture);
  picture.setRenderHints(p.renderHints());
  picture.setOpacity(p.opacity());
  picture.setFont(p.font());
  // Page point (x, y) at the picture's pixel (margin, margin).
  picture.setTransform(QTransform::fromTranslate(double(margin - x), double(margin - y)));
  claGraphics wrapper(picture, 1.0);
  draw(wrapper);
  return true;
}

bool claComposedBuffer::DrawOn(claGraphics& target, qint64 originX, qint64 originY) const {
  QPainter& p = target.g();
  if (mPicture.isNull() || !ComposablePainter(p) || p.opacity() != mPainterOpacity) return false;
  const QTransform mapping =
      ShapeMapping(p, double(originX) + mCentreX, double(originY) + mCentreY, mScale, mRotation);
  const double wholeX = std::floor(mapping.dx()), wholeY = std::floor(mapping.dy());
  if (!SameMapping(WithTranslation(mapping, mapping.dx() - wholeX, mapping.dy() - wholeY), mPlacement)) return false;
  if (mOpacity == 0.0) return true;
  // The picture's pixels onto device pixels one to one, whatever lies between world and device.
  const QTransform toDevice = p.worldTransform().inverted() * p.deviceTransform();
  p.save();
  p.setOpacity(1.0);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.setWorldTransform(QTransform::fromTranslate(wholeX + mCorner.x(), wholeY + mCorner.y()) * toDevice.inverted());
  p.drawImage(QPointF(0, 0), mPicture);
  p.restore();
  return true;
}

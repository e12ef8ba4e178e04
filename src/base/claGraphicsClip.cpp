/*
 * Pairs one painter save with one restore, so nested clips must end in reverse order.
 */
#include "claGraphicsClip.h"

#include <QPainter>
#include <QRectF>

claGraphicsClip::claGraphicsClip(QPainter& painter, const QRectF& rect)
    : mPainter(&painter), mWidth(rect.width()), mHeight(rect.height()) {
  painter.save();
  painter.translate(rect.topLeft());
  // Starts at 0, 0 because the origin has already moved; intersecting keeps an enclosing clip in
  // force.
  painter.setClipRect(QRectF(0.0, 0.0, rect.width(), rect.height()), Qt::IntersectClip);
}

claGraphicsClip::claGraphicsClip(claGraphicsClip&& other) noexcept
    : mPainter(other.mPainter), mWidth(other.mWidth), mHeight(other.mHeight) {
  // Otherwise both destructors would restore.
  other.mPainter = nullptr;
}

claGraphicsClip::~claGraphicsClip() {
  if (mPainter) mPainter->restore();
}

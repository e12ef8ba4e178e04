/*
 * Stacks move, turn and scale on the painter, then draws the picture once.
 */
#include "claPixmapShape.h"

#include <QPainter>
#include <QtMath>

void claPixmapShape::Draw(QPainter& painter) const {
  if (Image.isNull() || Opacity <= 0.0) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setOpacity(painter.opacity() * qBound(0.0, Opacity * 0.01, 1.0));
  // Points pass these in reverse, scaled and turned about the origin before the move to (X, Y).
  painter.translate(X, Y);
  painter.rotate(qRadiansToDegrees(Rotation));
  painter.scale(Scale, Scale);
  painter.drawImage(QPointF(-Image.width() * 0.5, -Image.height() * 0.5), Image);
  painter.restore();
}

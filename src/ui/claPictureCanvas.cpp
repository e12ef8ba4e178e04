/*
 * Looks its picture up by name at each paint and scales the whole of it to the widget's rectangle.
 */
#include "claPictureCanvas.h"

#include "claResources.h"

#include <QPainter>

claPictureCanvas::claPictureCanvas(const QString& picture, QWidget* parent) : QWidget(parent), mPicture(picture) {
  setFocusPolicy(Qt::NoFocus);
}

void claPictureCanvas::paintEvent(QPaintEvent*) {
  const QImage picture = claResources::Picture(mPicture);
  // Leaves before a painter exists, so the widget stays transparent.
  if (picture.isNull()) return;
  QPainter g(this);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(QRectF(rect()), picture, QRectF(picture.rect()));
}

/*
 * Makes a counter clip and its icon by scaling the whole digit strip so that its first part fills
 * the icon's width; the painter cuts off the rest.
 */
#include "claClipCounter.h"

#include <QFileInfo>
#include <QPainter>
#include <cmath>

claClipCounter::claClipCounter(const QString& file)
    : claClip(QFileInfo(file).fileName().section(QLatin1Char('.'), 0, 0), QImage(), file, Kind::Counter) {}

QImage claClipCounter::IconOf(const QImage& picture) {
  if (picture.isNull()) return {};
  const qint64 w = picture.width(), h = picture.height();
  // Ten digits side by side; the icon shows the first two (and the strip's odd pixels).
  const qint64 digit = w / 10;
  // A 402 x 60 strip has 40-pixel digits and covers 82, so the scale is 0.5: it is drawn 201 x 30
  // into an icon of 41 x 30.
  const qint64 covered = 2 * digit + w % 10;
  const double scale = double(kIconWidth) / double(covered);
  const int ih = int(std::trunc(scale * double(h)));
  const int drawnWidth = int(std::trunc(scale * double(w)));
  if (ih < 1 || drawnWidth < 1) return {};
  QImage icon(kIconWidth, ih, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(0, 0, drawnWidth, ih), picture);
  return icon;
}

QImage claClipCounter::Event_LoadIcon() const { return IconOf(ReadPicture(File)); }

/*
 * Makes a background clip and its icon, a fixed square cut from the picture's corner without
 * scaling.
 */
#include "claClipBackground.h"

#include <QFileInfo>
#include <QPainter>

claClipBackground::claClipBackground(const QString& file)
    : claClip(QFileInfo(file).fileName().section(QLatin1Char('.'), 0, 0), QImage(), file, Kind::Background) {}

QImage claClipBackground::IconOf(const QImage& picture) {
  if (picture.isNull()) return {};
  QImage icon(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, and a picture smaller than the icon would leave some
  // showing.
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.drawImage(QPoint(0, 0), picture);
  return icon;
}

QImage claClipBackground::Event_LoadIcon() const { return IconOf(ReadPicture(File)); }

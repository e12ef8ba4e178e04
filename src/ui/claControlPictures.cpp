/*
 * Fetches the small controls' pictures by file name and turns a dark icon into a tinted,
 * transparent one, with the caller's mask as scratch space.
 */
#include "claControlPictures.h"
#include "claBuiltInPicture.h"

#include <QHash>
#include <QPainter>

QImage claControlPictures::Resource(const QString& name) { return claBuiltInPicture(name); }

QImage claControlPictures::picMiniButton() { return Resource(QStringLiteral("picMiniButton.png")); }
QImage claControlPictures::picMiniButtonPressed() { return Resource(QStringLiteral("picMiniButtonPressed.png")); }
QImage claControlPictures::picMiniButtonDisabled() { return Resource(QStringLiteral("picMiniButtonDisabled.png")); }
QImage claControlPictures::picIconAdd() { return Resource(QStringLiteral("picIconAdd.png")); }
QImage claControlPictures::picIconButtonFile() { return Resource(QStringLiteral("picIconButtonFile.png")); }

void claControlPictures::StampIcon(QImage& buffer, QImage& mask, const QImage& icon, const QColor& ink) {
  // White shows through wherever the icon is transparent, so those pixels end up clear, and
  // nothing of an earlier stamp stays.
  mask.fill(Qt::white);
  {
    QPainter painter(&mask);
    painter.drawImage(0, 0, icon);
  }
  const int w = qMin(buffer.width(), mask.width());
  const int h = qMin(buffer.height(), mask.height());
  for (int y = 0; y < h; ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(buffer.scanLine(y));
    // Darkness becomes opacity: grey 0 gives alpha 255, grey 200 gives 55, white gives 0. The
    // ink's own alpha is ignored.
    for (int x = 0; x < w; ++x)
      out[x] = qPremultiply(qRgba(ink.red(), ink.green(), ink.blue(), 255 - qGray(in[x])));
  }
}

/*
 * Makes a picture clip, its palette icon and the size of the item it drops. The icon depends on
 * the pixels alone, while the item's size also takes the percentage in the file name and needs
 * Image, so CallLoad must have succeeded first.
 */
#include "claClipPicture.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>

claClipPicture::claClipPicture(const QString& file)
    : claClip(QFileInfo(file).fileName().section(QLatin1Char('.'), 0, 0), QImage(), file, Kind::Picture) {}

QImage claClipPicture::IconOf(const QImage& picture) {
  if (picture.isNull()) return {};
  const qint64 w = picture.width(), h = picture.height();
  qint64 iw = w, ih = h;
  // Width first, then the height that results: 240 x 480 becomes 60 x 120, then 30 x 60.
  if (iw > kIconSide) {
    ih = qint64(std::trunc(double(kIconSide) / double(iw) * double(ih)));
    iw = kIconSide;
  }
  if (ih > kIconSide) {
    iw = qint64(std::trunc(double(kIconSide) / double(ih) * double(iw)));
    ih = kIconSide;
  }
  if (iw < 1 || ih < 1) return {};
  if (iw == w && ih == h) return picture;
  return picture.scaled(int(iw), int(ih), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

double claClipPicture::SizePercent(const QString& fileName) {
  const QStringList fields = fileName.split(QLatin1Char('.'));
  // A decimal point would split the number: "Logo.12.5.png" has four fields and gives 100.
  if (fields.size() != 3) return 100;
  bool number = false;
  const double percent = fields.at(1).toDouble(&number);
  // NaN parses as a number and would pass through the clamp.
  if (!number || std::isnan(percent)) return 100;
  return std::clamp(percent, kMinPercent, kMaxPercent);
}

QSize claClipPicture::ScaledSize(QSize pixels, double percent) {
  auto side = [percent](int n) {
    // Clamped while still a double, so the cast to int cannot overflow.
    const double scaled = std::trunc(double(n) * percent / 100.0);
    return int(std::clamp(scaled, 1.0, double(kMaxPixels)));
  };
  return QSize(side(pixels.width()), side(pixels.height()));
}

QSize claClipPicture::ItemSize() const {
  if (Image.isNull()) return {};
  return ScaledSize(Image.size(), SizePercent(QFileInfo(File).fileName()));
}

QImage claClipPicture::Event_LoadIcon() const { return IconOf(ReadPicture(File)); }

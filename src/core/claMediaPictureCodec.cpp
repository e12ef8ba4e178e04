#include "claMediaPictureCodec.h"

#include "claDecoderWarnings.h"
#include "claOutOfMemory.h"
#include "claPictureCheck.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>
#include <cmath>

namespace {
QImage Refused(QString* why, const QString& reason) {
  if (why) *why = reason;
  return {};
}

// Whether a picture of `size` fits within what the decoders may allocate.
bool WithinDecodeLimit(const QSize& size) {
  const qint64 limitMb = QImageReader::allocationLimit();
  return limitMb <= 0 || qint64(size.width()) * size.height() * 4 <= limitMb * 1024 * 1024;
}

QString TooLarge(const QSize& size) {
  return QStringLiteral("at %1 x %2 pixels it is larger than a picture may be to be decoded")
      .arg(size.width())
      .arg(size.height());
}
}  // namespace

QImage claMediaPictureCodec::BinToPicture(const QByteArray& bytes, int width, int height, bool highResolution,
                                          int* orgWidth, int* orgHeight, QString* why, QString* damage) {
  if (orgWidth) *orgWidth = 0;
  if (orgHeight) *orgHeight = 0;
  if (why) why->clear();
  if (damage) damage->clear();
  if (bytes.startsWith("<?xml")) {
    // A drawing the site's export refuses (entities, which expand without bound; script; outside
    // references) is not drawn in the editor either.
    if (claPictureCheck::Check(bytes) == claPictureCheck::Problem::UnsafeSvg)
      return Refused(why, claPictureCheck::Reason(claPictureCheck::Problem::UnsafeSvg));
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
      return Refused(why, QStringLiteral("the SVG drawing is damaged or uses what the renderer refuses"));
    QSize declared = renderer.defaultSize();
    if (declared.isEmpty()) return Refused(why, QStringLiteral("the SVG drawing declares no size"));
    if (highResolution) declared *= 2;
    if (orgWidth) *orgWidth = declared.width();
    if (orgHeight) *orgHeight = declared.height();
    QSize size = declared;
    if (width >= 1 || height >= 1) {
      const double proportionalHeight = double(width) * declared.height() / declared.width();
      if (std::lround(proportionalHeight) <= height)
        size = QSize(width, std::max(1L, std::lround(proportionalHeight)));
      else
        size = QSize(std::max(1L, std::lround(double(height) * declared.width() / declared.height())), height);
    }
    if (size.width() < 1 || size.height() < 1) return Refused(why, QStringLiteral("the SVG drawing has no area"));
    // A few bytes of SVG may announce any size; the raster stays within what the decoders may take.
    if (!WithinDecodeLimit(size)) return Refused(why, TooLarge(size));
    claOutOfMemory::Require(claOutOfMemory::PictureBytes(size.width(), size.height()));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Within the decoders' limit, a raster that could not be had is memory that ran short.
    if (image.isNull()) claOutOfMemory::ThrowShort();
    image.fill(Qt::transparent);
    claOutOfMemory::Into([&] {
      QPainter painter(&image);
      renderer.render(&painter);
    });
    return image;
  }
  // Photos stand as their camera's orientation tag says, on the canvas as in the site.
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  claOutOfMemory::MakeHandler(reader);
  const QSize size = claOutOfMemory::Into([&] { return reader.size(); });
  if (size.isValid() && !WithinDecodeLimit(size)) return Refused(why, TooLarge(size));
  // The decoded picture and its copy in the program's format.
  const size_t pictureBytes = size.isValid() ? claOutOfMemory::PictureBytes(size.width(), size.height()) : 0;
  claOutOfMemory::Require(2 * pictureBytes);
  const claDecoderWarnings warnings;
  QImage image = claOutOfMemory::Into([&] { return reader.read(); });
  // The JPEG decoder warns only of damaged data; the PNG decoder warns of harmless things too (an
  // sRGB profile that is known to be incorrect), and what it cannot read it refuses.
  if (!image.isNull() && damage && bytes.startsWith(QByteArrayLiteral("\xff\xd8"))) *damage = warnings.Text();
  if (image.isNull()) {
    // A decoder that could not have the memory for the picture tells it no other way than damage.
    if (!claOutOfMemory::RoomFor(pictureBytes)) claOutOfMemory::ThrowShort();
    return Refused(why, QStringLiteral("its bytes are damaged or of no picture format (%1)").arg(reader.errorString()));
  }
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    claOutOfMemory::Into([&] { image.convertTo(QImage::Format_ARGB32_Premultiplied); });
  if (image.isNull()) claOutOfMemory::ThrowShort();
  return image;
}

QByteArray claMediaPictureCodec::PictureToBin(const QImage& picture, const QString& format) {
  if (picture.isNull()) return {};
  const QString f = format.toLower();
  if (f != QLatin1String("png") && f != QLatin1String("jpg")) return {};
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  // The encoded bytes take no more than the pixels, the encoder's rows little beside them.
  claOutOfMemory::Require(claOutOfMemory::PictureBytes(picture.width(), picture.height()));
  QImageWriter writer(&buffer, f == QLatin1String("png") ? "png" : "jpeg");
  claOutOfMemory::MakeHandler(writer);
  if (!claOutOfMemory::Into([&] { return writer.write(picture); })) return {};
  return out;
}

QImage claMediaPictureCodec::ResizePicture(const QImage& picture, int width, int height, double angle) {
  if (picture.isNull() || width < 1 || height < 1) return {};
  QImage out;
  if (picture.size() == QSize(width, height))
    out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  else
    out = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (angle > 0) {
    const double turns = angle / 90.0;
    // Quarter turns are exact; other angles go through the smooth transform.
    out = out.transformed(QTransform().rotate(angle),
                          turns == std::floor(turns) ? Qt::FastTransformation : Qt::SmoothTransformation);
  }
  return out;
}

QImage claMediaPictureCodec::FlipPicture(const QImage& picture, bool horizontal, bool vertical) {
  if (!horizontal && !vertical) return picture;
  return picture.mirrored(horizontal, vertical);
}

#include "claMediaPictureCodec.h"

#include "claDecoderWarnings.h"
#include "claGraphicsLibrary.h"
#include "claOutOfMemory.h"
#include "claPictureCheck.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>
#include <cmath>
#include <functional>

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

// What a failed read of raster bytes was, once Qt's reader answered it only as a read error, which
// it does for a failed allocation inside the decoder as for damage: damage is what the bytes show
// with memory out of the question, and anything else is memory that ran short (thrown, noted).
// A decoder that said its memory ran out tells it at once; a PNG is read again by libpng alone,
// which names what is wrong with damaged bytes, says "memory" for memory, and gives the picture
// of intact bytes; a JPEG is damaged only as its decoder's words say; other formats are read once
// more (`readAgain` fills `picture`), and count as damaged only when that read fails too while
// the room for their pixels is there. The reason
// for damaged bytes is returned, empty with `picture` filled.
QString DamageOrShort(const QByteArray& bytes, const claDecoderWarnings& warnings, size_t pictureBytes,
                      const std::function<QImage()>& readAgain, QImage& picture) {
  if (warnings.RanShort()) claOutOfMemory::ThrowShort();
  if (bytes.startsWith(QByteArrayLiteral("\x89PNG"))) {
    QString damage;
    const qint64 limitMb = QImageReader::allocationLimit();
    picture = claGraphicsLibrary::DecodeAs(bytes, "png", limitMb > 0 ? int(limitMb) : 1024, &damage);
    if (!picture.isNull()) return {};
    if (damage.isEmpty() || damage.contains(QLatin1String("memory"), Qt::CaseInsensitive)) claOutOfMemory::ThrowShort();
    return damage;
  }
  // The JPEG decoder tells every failure of its own in words: one that failed without a word
  // failed in Qt's part, which is the allocation of the picture's pixels.
  if (bytes.startsWith(QByteArrayLiteral("\xff\xd8"))) {
    if (warnings.Messages().isEmpty()) claOutOfMemory::ThrowShort();
    return warnings.Text();
  }
  const claDecoderWarnings again;
  picture = readAgain();
  if (!picture.isNull()) return {};
  if (again.RanShort() || !claOutOfMemory::RoomFor(2 * pictureBytes)) claOutOfMemory::ThrowShort();
  return QStringList{again.Text(), warnings.Text()}.join(u' ').trimmed();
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
  // What the decoder says from the header on: a JPEG's damage may show there already.
  const claDecoderWarnings warnings;
  claOutOfMemory::MakeHandler(reader);
  const QSize size = claOutOfMemory::Into([&] { return reader.size(); });
  if (size.isValid() && !WithinDecodeLimit(size)) return Refused(why, TooLarge(size));
  // The decoded picture and its copy in the program's format.
  const size_t pictureBytes = size.isValid() ? claOutOfMemory::PictureBytes(size.width(), size.height()) : 0;
  claOutOfMemory::Require(2 * pictureBytes);
  QImage image = claOutOfMemory::Into([&] { return reader.read(); });
  // The JPEG decoder warns only of damaged data; the PNG decoder warns of harmless things too (an
  // sRGB profile that is known to be incorrect), and what it cannot read it refuses.
  if (!image.isNull() && damage && bytes.startsWith(QByteArrayLiteral("\xff\xd8"))) *damage = warnings.Text();
  if (image.isNull()) {
    const QString readError = reader.errorString();
    const QString damaged = DamageOrShort(
        bytes, warnings, pictureBytes,
        [&] {
          QBuffer again;
          again.setData(bytes);
          again.open(QIODevice::ReadOnly);
          QImageReader second(&again);
          second.setAutoTransform(true);
          claOutOfMemory::MakeHandler(second);
          return claOutOfMemory::Into([&] { return second.read(); });
        },
        image);
    if (image.isNull()) {
      const QString reason = damaged.isEmpty() ? readError : QStringLiteral("%1: %2").arg(readError, damaged);
      return Refused(why, QStringLiteral("its bytes are damaged or of no picture format (%1)").arg(reason));
    }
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

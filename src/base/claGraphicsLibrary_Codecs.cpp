// Encoding and decoding of pictures, and picture files.

#include "claException.h"
#include "claDecoderWarnings.h"
#include "claGraphicsLibrary.h"
#include "claOutOfMemory.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <png.h>

namespace {

// The size of the last SVG decoded, per thread: see OrgWidth().
thread_local qint64 tOrgWidth = 0;
thread_local qint64 tOrgHeight = 0;

// Decoders hand back straight alpha, which is the masked kind here; decoded pictures are alpha pictures.
QImage AsAlphaPicture(const QImage& decoded) {
  if (decoded.isNull() || decoded.format() == QImage::Format_ARGB32_Premultiplied) return decoded;
  return decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Whether a raster of this size stays within the memory that Qt's own decoders may take for one
// picture; an SVG states its size itself, so a few bytes could otherwise ask for gigabytes.
bool WithinAllocationLimit(qint64 width, qint64 height) {
  if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX) return false;
  const qint64 limitMb = QImageReader::allocationLimit();
  return limitMb <= 0 || width * height * 4 <= limitMb * 1024 * 1024;
}

// "<?xml" opens most SVG files, but the prolog is optional: a file may start right at its root
// element, after a byte order mark or blanks.
bool LooksLikeSvg(const QByteArray& bytes) {
  if (bytes.startsWith("<?xml")) return true;
  qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (start < bytes.size() && QByteArrayView(" \t\r\n").contains(bytes.at(start))) ++start;
  const QByteArrayView rest = QByteArrayView(bytes).sliced(start);
  return rest.startsWith("<svg") || rest.startsWith("<?xml");
}

QString FormatName(const QString& format) {
  const QString name = format.toLower();
  if (name == u"png") return QStringLiteral("png");
  if (name == u"jpg") return QStringLiteral("jpeg");
  return {};
}

struct SvgRoot {
  QString width;
  QString height;
  QString viewBox;
};

// The attributes of the root element. Reading them as XML (rather than searching the text for
// ' width="') keeps a nested element's width from being taken for the drawing's.
std::optional<SvgRoot> ReadSvgRoot(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement) {
      if (xml.name() != u"svg") return std::nullopt;
      const QXmlStreamAttributes attributes = xml.attributes();
      return SvgRoot{attributes.value(QStringLiteral("width")).toString(), attributes.value(QStringLiteral("height")).toString(),
                     attributes.value(QStringLiteral("viewBox")).toString()};
    }
  }
  return std::nullopt;
}

// A length attribute in pixels: a number, or a number with an absolute CSS unit (px, pt, pc, mm,
// cm, in) converted at 96 pixels an inch. A percentage or anything else says nothing of the
// drawing's own size and gives no value.
std::optional<double> LengthInPixels(const QString& value) {
  static const QRegularExpression pattern(
      QStringLiteral("^\\s*([+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*(px|pt|pc|mm|cm|in)?\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(value);
  if (!match.hasMatch()) return std::nullopt;
  const double number = match.captured(1).toDouble();
  const QString unit = match.captured(2).toLower();
  double factor = 1.0;
  if (unit == u"pt") factor = 96.0 / 72.0;
  else if (unit == u"pc") factor = 16.0;
  else if (unit == u"mm") factor = 96.0 / 25.4;
  else if (unit == u"cm") factor = 96.0 / 2.54;
  else if (unit == u"in") factor = 96.0;
  return number * factor;
}

// Field index (0-based) of the viewBox "min-x min-y width height", whose numbers SVG separates
// by blanks and/or a comma.
std::optional<double> ViewBoxField(const QString& viewBox, int index) {
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
  const QStringList fields = viewBox.trimmed().split(separators, Qt::SkipEmptyParts);
  if (fields.size() != 4) return std::nullopt;
  bool ok = false;
  const double value = fields[index].toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The drawing's own size in one dimension: its attribute, or else its viewBox field.
std::optional<qint64> OwnSize(const QString& attribute, const QString& viewBox, int viewBoxIndex) {
  std::optional<double> value = LengthInPixels(attribute);
  if (!value) value = ViewBoxField(viewBox, viewBoxIndex);
  if (!value || *value < 0 || *value > double(INT_MAX)) return std::nullopt;
  return qRound64(*value);
}

QImage DecodeSvg(const QByteArray& bytes, qint64 width, qint64 height, bool doubleResolution) {
  const std::optional<SvgRoot> root = ReadSvgRoot(bytes);
  if (!root) return {};
  const qint64 factor = doubleResolution ? 2 : 1;
  const std::optional<qint64> ownWidth = OwnSize(root->width, root->viewBox, 2);
  if (!ownWidth) return {};
  tOrgWidth = *ownWidth * factor;
  const std::optional<qint64> ownHeight = OwnSize(root->height, root->viewBox, 3);
  if (!ownHeight) return {};
  tOrgHeight = *ownHeight * factor;
  const qint64 w0 = *ownWidth;
  const qint64 h0 = *ownHeight;

  QSvgRenderer renderer(bytes);
  if (!renderer.isValid()) return {};

  width = std::max<qint64>(width, 0);
  height = std::max<qint64>(height, 0);
  qint64 w = 0;
  qint64 h = 0;
  if (width > 0 || height > 0) {
    if (w0 <= 0 || h0 <= 0) {
      // Without its own proportions the drawing fills the box; a box given by one side is square.
      w = width > 0 ? width : height;
      h = height > 0 ? height : width;
    } else if (width > 0) {
      w = width;
      h = qint64(double(width) / double(w0) * double(h0));
      if (height > 0 && height < h) {
        w = qint64(double(height) / double(h) * double(width));
        h = height;
      }
    } else {
      h = height;
      w = qint64(double(height) / double(h0) * double(w0));
    }
    // A very thin drawing still gets a row or a column.
    w = std::max<qint64>(w, 1);
    h = std::max<qint64>(h, 1);
  } else if (w0 > 0 && h0 > 0) {
    w = w0 * factor;
    h = h0 * factor;
  } else if (w0 > 0 || h0 > 0) {
    return {};  // one side of no length: nothing to rasterise
  } else {
    const QSize own = renderer.defaultSize();
    w = qint64(own.width()) * factor;
    h = qint64(own.height()) * factor;
  }
  if (!WithinAllocationLimit(w, h)) return {};

  QImage raster(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
  if (raster.isNull()) return {};
  raster.fill(Qt::transparent);
  {
    QPainter painter(&raster);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, double(w), double(h)));
  }

  const qint64 canvasW = std::max(width, w);
  const qint64 canvasH = std::max(height, h);
  if (canvasW == w && canvasH == h) return raster;
  if (!WithinAllocationLimit(canvasW, canvasH)) return {};
  QImage canvas(int(canvasW), int(canvasH), QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return {};
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.drawImage(QPoint(int((canvasW - w) * 0.5), int((canvasH - h) * 0.5)), raster);
  return canvas;
}

QImage DecodeGif(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  claOutOfMemory::MakeHandler(reader);
  return AsAlphaPicture(claOutOfMemory::Into([&] { return reader.read(); }));
}

}  // namespace

qint64 claGraphicsLibrary::OrgWidth() const { return tOrgWidth; }
qint64 claGraphicsLibrary::OrgHeight() const { return tOrgHeight; }

QByteArray claGraphicsLibrary::PictureToBin(const QImage& picture, const QString& format) {
  const QString name = FormatName(format);
  if (picture.isNull() || name.isEmpty()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  claOutOfMemory::Require(claOutOfMemory::PictureBytes(picture.width(), picture.height()));
  QImageWriter writer(&buffer, name.toLatin1());
  claOutOfMemory::MakeHandler(writer);
  if (!claOutOfMemory::Into([&] { return writer.write(picture); }))
    throw claIOException(QStringLiteral("The picture could not be encoded as %1: %2").arg(format, writer.errorString()));
  return bytes;
}

QImage claGraphicsLibrary::BinToPicture(const QByteArray& bytes, qint64 width, qint64 height, bool doubleResolution) {
  tOrgWidth = 0;
  tOrgHeight = 0;
  try {
    if (LooksLikeSvg(bytes)) return DecodeSvg(bytes, width, height, doubleResolution);
    if (bytes.startsWith("GIF")) return DecodeGif(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);  // photos stand as their orientation tag says
    claOutOfMemory::MakeHandler(reader);
    const QSize size = claOutOfMemory::Into([&] { return reader.size(); });
    if (size.isValid()) claOutOfMemory::Require(2 * claOutOfMemory::PictureBytes(size.width(), size.height()));
    const claDecoderWarnings warnings;
    QImage picture = claOutOfMemory::Into([&] { return reader.read(); });
    // A decoder whose memory ran out read no picture: memory, not bytes that are none.
    if (picture.isNull() && warnings.RanShort()) claOutOfMemory::ThrowShort();
    return AsAlphaPicture(std::move(picture));
  } catch (const std::bad_alloc&) {
    // Memory, not the bytes: the caller's job ends with it.
    throw;
  } catch (...) {
    // Bytes come from files and the clipboard: whatever cannot be decoded is no picture.
    return {};
  }
}

QImage claGraphicsLibrary::OpenAsPicture(const QString& path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    tOrgWidth = 0;
    tOrgHeight = 0;
    return {};
  }
  const QByteArray bytes = file.readAll();
  file.close();
  return BinToPicture(bytes, 0, 0, false);
}

namespace {
// PNG bytes through libpng's own reading functions, which hand back what is wrong with damaged
// bytes ("IDAT: incorrect data check"): Qt's reader lets libpng print that on standard error and
// answers only that it could not read. Null, with `damage` told, for bytes that do not decode;
// null and no damage for a picture larger than `capBytes`.
QImage DecodePng(const QByteArray& bytes, qint64 capBytes, QString* damage) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const auto failed = [&image, damage](const char* otherwise) {
    const QString message = QString::fromUtf8(image.message[0] ? image.message : otherwise);
    png_image_free(&image);
    // libpng names a failed allocation ("Out of memory", "insufficient memory"): memory, not damage.
    if (message.contains(QLatin1String("memory"), Qt::CaseInsensitive)) claOutOfMemory::ThrowShort();
    if (damage) *damage = message;
    return QImage();
  };
  if (!png_image_begin_read_from_memory(&image, bytes.constData(), size_t(bytes.size())))
    return failed("no PNG picture");
  if (image.width < 1 || image.height < 1 || image.width > INT_MAX / 4 || image.height > INT_MAX / 4 ||
      qint64(image.width) * image.height * 4 > capBytes) {
    png_image_free(&image);
    return {};
  }
  // Four bytes a pixel in the order of QImage's ARGB32 words.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  image.format = PNG_FORMAT_BGRA;
#else
  image.format = PNG_FORMAT_ARGB;
#endif
  try {
    claOutOfMemory::Require(claOutOfMemory::PictureBytes(image.width, image.height));
  } catch (...) {
    png_image_free(&image);
    throw;
  }
  QImage out(int(image.width), int(image.height), QImage::Format_ARGB32);
  // Short of memory is no damage of the picture: the caller tells it as memory.
  if (out.isNull()) {
    png_image_free(&image);
    throw std::bad_alloc();
  }
  if (!png_image_finish_read(&image, nullptr, out.bits(), int(out.bytesPerLine()), nullptr))
    return failed("its pixels are damaged");
  png_image_free(&image);
  return out;
}
}  // namespace

QImage claGraphicsLibrary::DecodeAs(const QByteArray& bytes, const char* format, int limitMb, QString* damage) {
  if (damage) damage->clear();
  if (bytes.isEmpty()) return {};
  const qint64 qtLimitMb = QImageReader::allocationLimit();
  const qint64 capMb = qtLimitMb > 0 ? std::min<qint64>(qtLimitMb, limitMb) : limitMb;
  if (qstrcmp(format, "png") == 0) return DecodePng(bytes, capMb * 1024 * 1024, damage);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  // Without content detection the named plugin alone reads the bytes, whatever they start with.
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  claOutOfMemory::MakeHandler(reader);
  const QSize size = claOutOfMemory::Into([&] { return reader.size(); });
  if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() * 4 > capMb * 1024 * 1024) return {};
  claOutOfMemory::Require(claOutOfMemory::PictureBytes(size.width(), size.height()));
  try {
    // The other decoders tell damage by their warnings, which go with the picture's note.
    const claDecoderWarnings warnings;
    QImage image = claOutOfMemory::Into([&] { return reader.read(); });
    if (image.isNull() && warnings.RanShort()) claOutOfMemory::ThrowShort();
    if (damage) *damage = image.isNull() ? QStringList{reader.errorString(), warnings.Text()}.join(u' ').trimmed() : QString();
    return image;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return {};
  }
}

bool claGraphicsLibrary::SaveAsPicture(const QString& path, const QString& format, const QImage& picture,
                                       std::optional<claDate> date, int quality) {
  try {
    // An unknown format writes nothing, which is no success.
    const QString name = FormatName(format);
    if (name.isEmpty() || picture.isNull() || path.isEmpty()) return false;

    // Written beside and renamed over, so a failed write never leaves half a picture behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    claOutOfMemory::Require(claOutOfMemory::PictureBytes(picture.width(), picture.height()));
    QImageWriter writer(&file, name.toLatin1());
    if (name == u"jpeg") writer.setQuality(quality);
    claOutOfMemory::MakeHandler(writer);
    if (!claOutOfMemory::Into([&] { return writer.write(picture); })) {
      file.cancelWriting();
      return false;
    }
    if (!file.commit()) return false;

    if (date) {
      // Linux file systems keep a creation time that no call can set, so only the modification
      // time takes the date; asking for the creation time too would fail every dated save.
      const QDateTime when =
          QDateTime::fromMSecsSinceEpoch(qint64(std::llround(date->seconds * 1000.0)), QTimeZone::utc());
      QFile written(path);
      if (!written.open(QIODevice::ReadOnly)) return false;
      if (!written.setFileTime(when, QFileDevice::FileModificationTime)) return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return false;
  }
}

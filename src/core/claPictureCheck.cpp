#include "claPictureCheck.h"

#include "Multilingual.h"
#include "claOutOfMemory.h"

#include <QBuffer>
#include <QImageReader>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace {
bool FitsAllocationLimit(qint64 width, qint64 height) {
  if (width < 1 || height < 1) return false;
  const qint64 limitMb = QImageReader::allocationLimit();
  if (limitMb <= 0) return width <= 32767 && height <= 32767;
  return width * height * 4 <= limitMb * 1024 * 1024;
}

// A JPEG is whole when its segments lead to the end-of-image marker after the last scan. The markers
// are followed from the start, so a thumbnail's own end marker inside an APP segment does not
// count.
bool JpegComplete(const QByteArray& b) {
  const qsizetype n = b.size();
  qsizetype i = 2;
  auto byte = [&](qsizetype k) { return quint8(b.at(k)); };
  while (i + 1 < n) {
    if (byte(i) != 0xFF) return false;
    quint8 marker = byte(i + 1);
    if (marker == 0xFF) {  // fill bytes
      ++i;
      continue;
    }
    if (marker == 0xD9) return true;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    if (i + 3 >= n) return false;
    const qsizetype length = (qsizetype(byte(i + 2)) << 8) | byte(i + 3);
    if (length < 2) return false;
    i += 2 + length;
    if (marker != 0xDA) continue;
    // Entropy-coded data up to the next marker that is neither a stuffed zero nor a restart.
    while (i + 1 < n) {
      if (byte(i) == 0xFF) {
        const quint8 next = byte(i + 1);
        if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF) break;
      }
      ++i;
    }
  }
  return false;
}

bool PngComplete(const QByteArray& b) {
  // Chunks from the signature on: length, type, data, CRC; the last is IEND.
  qsizetype i = 8;
  while (i + 8 <= b.size()) {
    const quint32 length = (quint32(quint8(b.at(i))) << 24) | (quint32(quint8(b.at(i + 1))) << 16) |
                           (quint32(quint8(b.at(i + 2))) << 8) | quint32(quint8(b.at(i + 3)));
    if (length > 0x7FFFFFFFu) return false;
    const QByteArrayView type = QByteArrayView(b).sliced(i + 4, 4);
    const qsizetype end = i + 12 + qsizetype(length);
    if (end > b.size()) return false;
    if (type == "IEND") return true;
    i = end;
  }
  return false;
}

bool GifComplete(const QByteArray& b) {
  qsizetype end = b.size();
  while (end > 0 && b.at(end - 1) == '\0') --end;
  return end > 13 && b.at(end - 1) == ';';
}

// An address inside the document: a fragment, or an embedded raster picture.
bool InternalReference(QStringView value) {
  const QString v = value.trimmed().toString().toLower();
  if (v.isEmpty() || v.startsWith(u'#')) return true;
  return v.startsWith(u"data:image/png") || v.startsWith(u"data:image/jpeg") || v.startsWith(u"data:image/gif");
}

// CSS text (a style attribute, a style element, a paint attribute) that loads nothing from outside.
bool InternalCss(QStringView css) {
  const QString text = css.toString().toLower();
  if (text.contains(u"@import") || text.contains(u"expression(")) return false;
  qsizetype from = 0;
  while ((from = text.indexOf(u"url(", from)) >= 0) {
    from += 4;
    const qsizetype close = text.indexOf(u')', from);
    QString inner = text.mid(from, close < 0 ? -1 : close - from).trimmed();
    if (inner.startsWith(u'"') || inner.startsWith(u'\'')) inner = inner.mid(1);
    if (!InternalReference(inner)) return false;
  }
  return true;
}

claPictureCheck::Problem CheckSvg(const QByteArray& bytes) {
  using Problem = claPictureCheck::Problem;
  QXmlStreamReader xml(bytes);
  bool root = false;
  bool inStyle = false;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::DTD:
        // An internal subset may declare entities (external ones read files or addresses, nested
        // ones blow up); a plain public identifier is harmless and common.
        if (!xml.entityDeclarations().isEmpty() || xml.text().contains(QLatin1String("<!ENTITY"), Qt::CaseInsensitive))
          return Problem::UnsafeSvg;
        break;
      case QXmlStreamReader::EntityReference: return Problem::UnsafeSvg;
      case QXmlStreamReader::ProcessingInstruction:
        if (xml.processingInstructionTarget().compare(QLatin1String("xml-stylesheet"), Qt::CaseInsensitive) == 0)
          return Problem::UnsafeSvg;
        break;
      case QXmlStreamReader::StartElement: {
        const QString name = xml.name().toString().toLower();
        if (!root) {
          if (name != u"svg") return Problem::Unknown;
          root = true;
        }
        if (name == u"script" || name == u"foreignobject" || name == u"iframe" || name == u"embed" ||
            name == u"object")
          return Problem::UnsafeSvg;
        inStyle = name == u"style";
        for (const QXmlStreamAttribute& a : xml.attributes()) {
          const QString attribute = a.name().toString().toLower();
          if (attribute.startsWith(u"on")) return Problem::UnsafeSvg;
          if (attribute == u"href" || attribute == u"src") {
            if (!InternalReference(a.value())) return Problem::UnsafeSvg;
          } else if (!InternalCss(a.value())) {
            return Problem::UnsafeSvg;
          }
        }
        break;
      }
      case QXmlStreamReader::EndElement: inStyle = false; break;
      case QXmlStreamReader::Characters:
        if (inStyle && !InternalCss(xml.text())) return Problem::UnsafeSvg;
        break;
      default: break;
    }
  }
  if (xml.hasError()) {
    return xml.error() == QXmlStreamReader::PrematureEndOfDocumentError ? Problem::Truncated : Problem::Damaged;
  }
  if (!root) return Problem::Damaged;
  QSvgRenderer renderer(bytes);
  if (!renderer.isValid()) return Problem::Damaged;
  // The library rasterises a drawing at twice its own size.
  const QSize own = renderer.defaultSize();
  if (!own.isEmpty() && !FitsAllocationLimit(qint64(own.width()) * 2, qint64(own.height()) * 2)) return Problem::TooLarge;
  return Problem::None;
}
}  // namespace

bool claPictureCheck::LooksLikeSvg(const QByteArray& bytes) {
  qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (start < bytes.size() && QByteArrayView(" \t\r\n").contains(bytes.at(start))) ++start;
  const QByteArrayView rest = QByteArrayView(bytes).sliced(start);
  return rest.startsWith("<?xml") || rest.startsWith("<svg") || rest.startsWith("<!DOCTYPE svg") ||
         rest.startsWith("<!--");
}

claPictureCheck::Problem claPictureCheck::Check(const QByteArray& bytes) {
  if (bytes.isEmpty()) return Problem::Empty;
  if (LooksLikeSvg(bytes)) return CheckSvg(bytes);

  // The structure first: a file cut short may fail anywhere, its header included.
  bool complete = true;
  if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
    complete = PngComplete(bytes);
  else if (bytes.startsWith("\xFF\xD8"))
    complete = JpegComplete(bytes);
  else if (bytes.startsWith("GIF8"))
    complete = GifComplete(bytes);
  if (!complete) return Problem::Truncated;

  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  claOutOfMemory::MakeHandler(reader);
  if (!claOutOfMemory::Into([&] { return reader.canRead(); })) return Problem::Unknown;
  const QSize size = claOutOfMemory::Into([&] { return reader.size(); });
  if (!size.isValid()) return Problem::Damaged;
  if (!FitsAllocationLimit(size.width(), size.height())) return Problem::TooLarge;
  return Problem::None;
}

QString claPictureCheck::Reason(Problem problem) {
  const char* key = "PictureProblemDamaged";
  switch (problem) {
    case Problem::None: return {};
    case Problem::Empty: key = "PictureProblemEmpty"; break;
    case Problem::Unknown: key = "PictureProblemUnknown"; break;
    case Problem::Truncated: key = "PictureProblemTruncated"; break;
    case Problem::TooLarge: key = "PictureProblemTooLarge"; break;
    case Problem::UnsafeSvg: key = "PictureProblemUnsafeSvg"; break;
    case Problem::Damaged: break;
  }
  return Multilingual::GetString(QString::fromLatin1(key));
}

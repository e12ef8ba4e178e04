#pragma once

#include "claBinaryStream.h"
#include "claProjectFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <limits>

// The bytes of design file heads for the tests of the head reader and the design chooser.
namespace DesignHeadBytes {

inline QByteArray Encoded(int w, int h, const char* format) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

inline QByteArray Png(int w, int h) { return Encoded(w, h, "PNG"); }

// A small PNG whose header claims `w` x `h` pixels (its checksum made right), so that a decoder
// that trusts the header allocates that much.
inline QByteArray PngClaiming(quint32 w, quint32 h) {
  QByteArray bytes = Png(4, 4);
  // Signature (8), chunk length (4), "IHDR" (4), then width and height; the CRC covers type and data.
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = char(w >> (24 - 8 * i));
    bytes[20 + i] = char(h >> (24 - 8 * i));
  }
  quint32 crc = 0xFFFFFFFFu;
  for (int i = 12; i < 12 + 4 + 13; ++i) {
    crc ^= quint8(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) bytes[29 + i] = char(crc >> (24 - 8 * i));
  return bytes;
}

constexpr qint64 kOwnLength = std::numeric_limits<qint64>::min();

// A head as the project writer lays it out, with the preview's own length unless told another,
// followed by `rest`.
inline QByteArray Head(qint32 version, const QByteArray& preview, const QByteArray& info,
                       qint64 previewLength = kOwnLength, const QByteArray& rest = "body") {
  QByteArray bytes;
  claBinaryStream out(&bytes);
  out.WritePString(claProjectFile::HeaderText());
  out.WriteInt32(version);
  out.WriteInt32(previewLength == kOwnLength ? qint32(preview.size()) : qint32(previewLength));
  out.WriteBytes(preview);
  out.WritePString(info);
  out.WriteBytes(rest);
  return bytes;
}

}  // namespace DesignHeadBytes

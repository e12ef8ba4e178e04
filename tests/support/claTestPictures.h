#pragma once

// Small pictures for tests, as the bytes of media files: a PNG of one colour and an SVG of one
// rectangle, each of a given size in pixels.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <vector>

inline QByteArray claTestPng(int width, int height, QColor colour = Qt::red) {
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

inline QByteArray claTestSvg(int width, int height) {
  return QStringLiteral("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                        "<rect width=\"%1\" height=\"%2\" fill=\"red\"/></svg>")
      .arg(width)
      .arg(height)
      .toUtf8();
}

// Media bytes that name a picture but do not decode, each the way a user's file can be: a JPEG
// damaged right after its start marker, a PNG whose header announces 60000 x 60000 pixels (more
// than may be decoded), and an SVG that declares entities in its DOCTYPE, which the renderer refuses.
struct claUndecodablePicture {
  const char* name;  // the media file's name
  QByteArray bytes;
};

inline QByteArray claTestPngChunk(const char type[4], const QByteArray& data) {
  QByteArray chunk;
  const quint32 length = quint32(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) chunk.append(char((length >> shift) & 0xff));
  const QByteArray typed = QByteArray(type, 4) + data;
  quint32 crc = 0xffffffffu;
  for (const char byte : typed) {
    crc ^= quint8(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xffffffffu;
  chunk.append(typed);
  for (int shift = 24; shift >= 0; shift -= 8) chunk.append(char((crc >> shift) & 0xff));
  return chunk;
}

inline std::vector<claUndecodablePicture> claUndecodablePictures() {
  QByteArray jpeg("\xff\xd8\xff", 3);
  for (int i = 0; i < 64; ++i) jpeg.append(char((i * 73 + 41) & 0xff));
  QByteArray header;
  for (const quint32 side : {60000u, 60000u})
    for (int shift = 24; shift >= 0; shift -= 8) header.append(char((side >> shift) & 0xff));
  header.append(QByteArray("\x08\x06\x00\x00\x00", 5));  // 8 bits, RGBA, no interlace
  const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + claTestPngChunk("IHDR", header) +
                         claTestPngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
                         claTestPngChunk("IEND", {});
  const QByteArray svg =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"80\"><text y=\"20\">&b;</text></svg>";
  return {{"damaged.jpg", jpeg}, {"huge.png", png}, {"entities.svg", svg}};
}

// A JPEG damaged inside its data, the way a file cut in a download or a bad sector leaves one: a
// stretch of the middle of its scan is gone, its start and end markers are whole. The decoder
// gives a picture all the same, grey or shifted below the gap, and warns of the damage.
inline QByteArray claDamagedJpeg(int width = 64, int height = 48) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x * 4 % 256, y * 5 % 256, (x ^ y) * 3 % 256));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 90);
  const qsizetype scan = bytes.indexOf(QByteArray("\xff\xda", 2));
  if (scan < 0) return {};
  const qsizetype data = scan + 2 + ((uchar(bytes[scan + 2]) << 8) | uchar(bytes[scan + 3]));
  const qsizetype length = bytes.size() - 2 - data;  // the scan's data, before the end marker
  bytes.remove(data + length / 3, length / 3);
  return bytes;
}

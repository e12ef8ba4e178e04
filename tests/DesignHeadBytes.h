#pragma once

#include "claBinaryStream.h"
#include "claProjectFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <limits>

// The bytes of design file heads for the tests of the head reader and the design chooser.
namespace DesignHeadBytes {

inline QByteArray Png(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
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

#pragma once

// Small pictures for tests, as the bytes of media files: a PNG of one colour and an SVG of one
// rectangle, each of a given size in pixels.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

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

#pragma once

#include <QImage>
#include <QString>

class QIODevice;

// The head of a design or project file as the design chooser shows it: the format version, the
// preview picture and the information text, read from the start of the file and nothing after.
//
// Safe on any bytes: a length field is checked against the bytes left before anything is
// allocated, and every fault of the file ends as `valid` false, never as an exception. Runs on
// any thread; touches nothing but the device.
struct claDesignHead {
  // The format version lies within what this program reads, and the head was read whole.
  bool valid = false;
  qint32 version = 0;
  QString information;
  // Null when the file has no preview or its bytes do not decode.
  QImage preview;

  static claDesignHead Read(QIODevice& device);
  static claDesignHead Read(const QString& path);
};

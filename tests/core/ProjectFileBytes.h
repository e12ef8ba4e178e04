#pragma once

#include "claProject.h"
#include "claProjectFile.h"

#include <QBuffer>
#include <QByteArray>

// A project file held in memory: what saving the project would write, and opening such bytes.
inline QByteArray ProjectFileBytes(claProject& project, bool design = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  claProjectFile::Write(project, buffer, design);
  return bytes;
}

inline claProjectFile::ReadResult ReadProjectFileBytes(QByteArray bytes, bool design = false,
                                                       const QString& name = QStringLiteral("test.svp"),
                                                       claPageReading reading = claPageReading::Automatic) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return claProjectFile::Read(buffer, design, name, nullptr, reading);
}

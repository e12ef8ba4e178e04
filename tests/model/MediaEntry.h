#pragma once

#include "claMedia.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Adds an entry with its name to a library, as an import would leave it.
inline qint64 AddEntry(claMedia& media, const QByteArray& bytes, const QString& name) {
  return media.InsertMedia(bytes, name, QImage(), QString());
}

#pragma once

#include "claDynamicVariables.h"
#include "claMedia.h"

#include <QByteArray>
#include <QString>
#include <memory>

// Adds an entry with its name to a library, as an import would leave it.
inline qint64 AddEntry(claMedia& media, const QByteArray& bytes, const QString& name) {
  const qint64 key = media.GetKey();
  media.Media[key] = bytes;
  auto meta = std::make_unique<claDynamicVariables>();
  meta->Assign(u"Key", key);
  meta->Assign(u"Name", name);
  media.MetaData[key] = std::move(meta);
  return key;
}

#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "claColor.h"

// The product records that the product items of one build collect for the shop's product list:
// per product key a block of PHP lines that stores the product, in the order first added, and the
// newest modification date of the product items, which the merged product list carries as its date.
class claStoreProducts {
 public:
  // Stores the record under `key` (letter case ignored); a record under the same key is replaced
  // in its place.
  void Add(const QString& key, const QString& record) {
    for (qsizetype i = 0; i < Keys.size(); ++i)
      if (Keys[i].compare(key, Qt::CaseInsensitive) == 0) {
        Records[i] = record;
        return;
      }
    Keys.append(key);
    Records.append(record);
  }
  // Keeps the later of the stored date and `date`.
  void NoteModificationDate(claDate date) {
    if (!ModificationDate || ModificationDate->seconds < date.seconds) ModificationDate = date;
  }

  QStringList Keys;
  QStringList Records;
  std::optional<claDate> ModificationDate;
};

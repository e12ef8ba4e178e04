#pragma once

#include <QString>
#include <QStringList>
#include <QHash>
#include <QList>
#include <optional>

#include "claColor.h"

// The product records that the product items of one build collect for the shop's product list:
// per product a block of PHP lines that stores the product, in the order first added, and the
// newest modification date of the product items, which the merged product list carries as its date.
//
// A record is kept under its product id (letter case ignored) and the id of the item that made it:
// a product on a template shown on many pages adds its record once per page, and that is no second
// product. The date is kept apart from the records, so no product id can stand for it.
class claStoreProducts {
 public:
  // Stores the record of the product `key` made by the item `itemId`; a record of the same product
  // and item is replaced in its place, one of the same product and another item as well (the later
  // product wins in the shop), keeping its place.
  // `name` is the product's name, for the question about a product id used twice.
  void Add(const QString& key, qint64 itemId, const QString& record, const QString& name = QString()) {
    const qsizetype at = IndexOf(key);
    if (at >= 0) {
      Keys[at] = key;
      ItemIds[at] = itemId;
      Records[at] = record;
      Names[at] = name;
      return;
    }
    mIndex.insert(key.toCaseFolded(), Keys.size());
    Keys.append(key);
    ItemIds.append(itemId);
    Records.append(record);
    Names.append(name);
  }
  void Add(const QString& key, const QString& record) { Add(key, 0, record); }

  // Whether another item than `itemId` has stored a record under `key` (letter case ignored).
  bool HeldByOtherItem(const QString& key, qint64 itemId) const {
    const qsizetype at = IndexOf(key);
    return at >= 0 && ItemIds[at] != itemId;
  }
  bool Holds(const QString& key) const { return IndexOf(key) >= 0; }
  // The record and the product name stored under `key`; empty when there is none.
  QString Record(const QString& key) const {
    const qsizetype at = IndexOf(key);
    return at >= 0 ? Records[at] : QString();
  }
  QString Name(const QString& key) const {
    const qsizetype at = IndexOf(key);
    return at >= 0 ? Names[at] : QString();
  }

  // Keeps the later of the stored date and `date`.
  void NoteModificationDate(claDate date) {
    if (!ModificationDate || ModificationDate->seconds < date.seconds) ModificationDate = date;
  }

  QStringList Keys;
  QList<qint64> ItemIds;
  QStringList Records;
  QStringList Names;
  std::optional<claDate> ModificationDate;

 private:
  // A build may hold thousands of products: each is found by its folded id, not by a walk.
  qsizetype IndexOf(const QString& key) const { return mIndex.value(key.toCaseFolded(), -1); }

  QHash<QString, qsizetype> mIndex;
};

#pragma once

#include <QString>
#include <QStringList>
#include <QHash>
#include <QList>
#include <algorithm>
#include <optional>

#include "claColor.h"

// The product records that the product items of one build collect for the shop's product list:
// per product a block of PHP lines that stores the product, in the order first added, and the
// newest modification date of the product items, which the merged product list carries as its date.
//
// A record is kept under its product id and the id of the item that made it: a product on a
// template shown on many pages adds its record once per page, and that is no second product. Ids
// that differ in letter case only are distinct products, as the shop's script tells them apart,
// so each buy button finds its own; the question about an id used twice still asks about them.
// The date is kept apart from the records, so no product id can stand for it.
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
    mIndex.insert(key, Keys.size());
    mFolded.insert(key.toCaseFolded(), Keys.size());
    Keys.append(key);
    ItemIds.append(itemId);
    Records.append(record);
    Names.append(name);
  }
  void Add(const QString& key, const QString& record) { Add(key, 0, record); }

  // Whether another item than `itemId` has stored a record under `key` (letter case ignored).
  bool HeldByOtherItem(const QString& key, qint64 itemId) const {
    const QList<qsizetype> held = mFolded.values(key.toCaseFolded());
    return std::any_of(held.begin(), held.end(), [&](qsizetype at) { return ItemIds[at] != itemId; });
  }
  // Whether a record is stored under `key` (letter case ignored).
  bool Holds(const QString& key) const { return mFolded.contains(key.toCaseFolded()); }
  // The record stored under exactly `key`; empty when there is none.
  QString Record(const QString& key) const {
    const qsizetype at = IndexOf(key);
    return at >= 0 ? Records[at] : QString();
  }
  // The product name stored under `key`, letter case ignored: the first product of that id.
  QString Name(const QString& key) const {
    const QList<qsizetype> held = mFolded.values(key.toCaseFolded());
    return held.isEmpty() ? QString() : Names[*std::min_element(held.begin(), held.end())];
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
  // A build may hold thousands of products: each is found by its id, not by a walk.
  qsizetype IndexOf(const QString& key) const { return mIndex.value(key, -1); }

  QHash<QString, qsizetype> mIndex;
  QMultiHash<QString, qsizetype> mFolded;  // the records of each case-folded id
};

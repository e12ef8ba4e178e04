#pragma once

#include "claOnce.h"
#include "claPropertyKey.h"
#include "claValue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class claDynamicVariables;

// The keys of one kind of owner (a page, an area, an item type, a part under its prefix, the
// project) with their defaults, in the order the owner's records carry them, and where one exists
// the language key of the key's caption in the property panel.
//
// A table is declared once per kind by a function that adds its rows (claOwnerKind), parts adding
// theirs through their own declaring functions; a new store of the kind starts as a copy of the
// table's entries. Adding a key the table holds already (in any letter case) changes nothing, as a
// default registered twice in a store keeps the first: an owner may preset a key a part declares
// again. A design row is a key whose value a design file replaces (Load with `design`); a critical
// one is also written empty into a design (a password).
class claPropertyTable {
 public:
  struct Row {
    claPropertyKey key;
    claValue value;
    bool design = false;
    bool critical = false;
    const char* caption = nullptr;  // language key, or none
  };

  claPropertyTable();
  ~claPropertyTable();
  claPropertyTable(const claPropertyTable&) = delete;
  claPropertyTable& operator=(const claPropertyTable&) = delete;

  void Add(claPropertyKey key, const claValue& value, const char* caption = nullptr);
  void Add(QStringView key, const claValue& value) { Add(claPropertyKey(key), value); }
  // A part's setting `name` under `prefix`.
  void Add(QStringView prefix, QStringView name, const claValue& value) {
    Add(claPropertyKey(QString(prefix + name)), value);
  }
  void AddDesign(QStringView key, const claValue& value, bool critical);

  const std::vector<Row>& Rows() const { return mRows; }
  qsizetype Count() const { return qsizetype(mRows.size()); }

  // The entries a store of the kind starts with, built once from the rows (see claDynamicVariables).
  struct Prebuilt;
  const Prebuilt& Built() const;

 private:
  std::vector<Row> mRows;
  QSet<QString> mFolded;  // the rows' keys, folded
  mutable claOnce mBuiltOnce;
  mutable std::unique_ptr<Prebuilt> mBuilt;
};

// The table of a part's keys under one prefix and set of arguments (`variant` names both), declared
// by `declare` on first use and kept for the run. A part bound to a store its owner's table did not
// fill (a style over a scratch store) adds the rows the store lacks from it.
const claPropertyTable& claPartTable(const char* part, const QString& variant,
                                     const std::function<void(claPropertyTable&)>& declare);

// The table of one kind of owner, declared by `declare` on first use and declared again when the
// program's language changes (a default may be a localised text). Tables are kept for the run: a
// store made from one refers to it.
class claOwnerKind {
 public:
  using Declare = void (*)(claPropertyTable&);
  explicit claOwnerKind(Declare declare) : mDeclare(declare) {}
  claOwnerKind(const claOwnerKind&) = delete;
  claOwnerKind& operator=(const claOwnerKind&) = delete;

  const claPropertyTable& Table() const;

 private:
  Declare mDeclare;
  mutable std::mutex mLock;
  mutable std::vector<std::unique_ptr<const claPropertyTable>> mTables;  // the newest last
  mutable quint64 mLanguage = 0;
};

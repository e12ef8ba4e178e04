#pragma once

#include <QStringView>

class claDynamicVariables;
class claValue;

// Where a property store records its edits for undo. The store calls ChangeProperty1 before it
// writes a key and ChangeProperty2 after; the caller hands over the value before, so the journal
// never has to read an old value back out of the store.
class claPropertyJournal {
 public:
  virtual ~claPropertyJournal() = default;
  virtual void ChangeProperty1(const claDynamicVariables& store, QStringView key, const claValue& before) = 0;
  virtual void ChangeProperty2(const claDynamicVariables& store, QStringView key, const claValue& after) = 0;
};

// The owner of the stores of one document (the project): it says which journal records their
// edits now. A store holds its owner, not the journal itself, because the owner may replace its
// journal (a new one after a save) while the stores live on.
class claPropertyJournalOwner {
 public:
  virtual ~claPropertyJournalOwner() = default;
  // None while edits are not recorded.
  virtual claPropertyJournal* PropertyJournal() const = 0;
};

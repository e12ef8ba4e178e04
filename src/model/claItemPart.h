#pragma once

#include <QString>
#include <type_traits>

#include "claDynamicVariables.h"
#include "claPropertyTable.h"

class claProject;
class claPropertyRows;
class claUsedMedia;

// The base of the reusable blocks of settings (borders, paddings, backgrounds, text styles, shop
// settings, ...). A part keeps no values of its own: it reads and writes its owner's store under a
// key prefix, so its settings are saved, loaded, copied and undone with the owner's, and one owner
// can carry several parts of one class under different prefixes.
//
// The store is the owner's and outlives the part (an owner holds its parts), so it is not owned here.
// A part's keys and defaults are declared by its class's Declare, which the owner's kind table calls
// where the part's keys go in its records; the constructor only binds the part to the store.
class claItemPart {
 public:
  claItemPart(claDynamicVariables* store, const QString& prefix, claProject* project);
  virtual ~claItemPart();
  claItemPart(const claItemPart&) = delete;
  claItemPart& operator=(const claItemPart&) = delete;

  claDynamicVariables* Dyn() const { return mDyn; }
  const QString& Prefix() const { return mPrefix; }
  claProject* Base() const { return mBase; }

  // The store key of the part's setting `name`: the prefix directly followed by the name.
  QString KeyOf(QStringView name) const { return mPrefix + name; }
  // The part's setting `name` in place, valid until the store's next write.
  const claValue& SettingOf(QStringView name) const {
    if (mPrefix.isEmpty()) return mDyn->ValueRef(name);
    return mDyn->ValueRef(KeyOf(name));
  }

  // Whether the store holds its owner's kind table with the part's setting `name` in it: an owner's
  // table declares its parts whole, so the part's other keys are there too.
  bool OwnerTableHolds(QStringView name) const {
    return mDyn->HoldsItsTable() && mDyn->HasKey(mPrefix, name);
  }
  // Adds the rows of the part's table (claPartTable) that the store lacks, unless the owner's kind
  // table holds the part (named by its setting `first`). `variant` names the prefix and arguments
  // the table is declared under: a text, or a function making it, which runs only when needed.
  template <class Variant, class Declare>
  void AddPartDefaults(QStringView first, const char* part, const Variant& variant, const Declare& declare) {
    if (OwnerTableHolds(first)) return;
    if constexpr (std::is_invocable_v<Variant>)
      mDyn->AddDefaults(claPartTable(part, variant(), declare));
    else
      mDyn->AddDefaults(claPartTable(part, variant, declare));
  }

  // Appends the part's property rows; what `flag` selects is the part's own affair.
  void CallBuildProperties(claPropertyRows* rows, bool flag) { Event_BuildProperties(rows, flag); }
  // Base is replaced before the handler runs, so the handler already sees the new project.
  void CallSetBase(claProject* project) {
    mBase = project;
    Event_SetBase(project);
  }
  void CallUseMedia(claUsedMedia* used) { Event_UseMedia(used); }
  void CallLoaded() { Event_Loaded(); }
  void CallClearBuffer() { Event_ClearBuffer(); }

 protected:
  virtual void Event_BuildProperties(claPropertyRows* rows, bool flag) {}
  virtual void Event_SetBase(claProject* project) {}
  virtual void Event_UseMedia(claUsedMedia* used) {}
  virtual void Event_Loaded() {}
  virtual void Event_ClearBuffer() {}

 private:
  claDynamicVariables* mDyn;
  QString mPrefix;
  claProject* mBase;
};

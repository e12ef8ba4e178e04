#pragma once

#include "claLiteralKey.h"

#include <QString>

#include "claDynamicVariables.h"

class claProject;
class claPropertyRows;
class claUsedMedia;

// The base of the reusable blocks of settings (borders, paddings, backgrounds, text styles, shop
// settings, ...). A part keeps no values of its own: it reads and writes its owner's store under a
// key prefix, so its settings are saved, loaded, copied and undone with the owner's, and one owner
// can carry several parts of one class under different prefixes.
//
// The store is the owner's and outlives the part (an owner holds its parts), so it is not owned here.
class claItemPart {
 public:
  claItemPart(claDynamicVariables* store, const QString& prefix, claProject* project);
  virtual ~claItemPart();
  claItemPart(const claItemPart&) = delete;
  claItemPart& operator=(const claItemPart&) = delete;

  claDynamicVariables* Dyn() const { return mDyn; }
  const QString& Prefix() const { return mPrefix; }
  claProject* Base() const { return mBase; }

  // The store key of the part's setting `name`: the prefix directly followed by the name. (A
  // template only so that a literal, which converts to either, takes the literal's form.)
  template <class = void>
  QString KeyOf(QStringView name) const { return mPrefix + name; }
  // The same for a name that is a string literal. A part without a prefix (those of items) answers
  // the literal itself, which the store reads as a literal: an export of thousands of items reads
  // these many times.
  claPrefixedKey KeyOf(claLiteralKey name) const { return claPrefixedKey(mPrefix, name); }

  // The part's setting `name` (a string literal) in place, valid until the store's next write. A
  // part without a prefix (those of items) asks the store for the literal itself, without a key
  // string made and dropped for each read: an export reads a dozen of every item's.
  // Always in the caller: left to itself the compiler keeps it out of line for the joined key's
  // string, and every unprefixed read then pays a call of its own on top of the store's.
  [[gnu::always_inline]] const claValue& SettingOf(claLiteralKey name) const {
    if (mPrefix.isEmpty()) [[likely]] return mDyn->ValueRef(name);
    return PrefixedSettingOf(name);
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
  // SettingOf of a part with a prefix: the key joined in a string of its own.
  const claValue& PrefixedSettingOf(claLiteralKey name) const;

  claDynamicVariables* mDyn;
  QString mPrefix;
  claProject* mBase;
};

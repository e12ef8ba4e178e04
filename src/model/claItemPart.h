#pragma once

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

  // The store key of the part's setting `name`: the prefix directly followed by the name.
  QString KeyOf(QStringView name) const { return mPrefix + name; }
  // The same for a name that is a string literal. A part without a prefix (those of items) answers
  // the literal itself, uncopied: the store finds a key it met before by its address, which an
  // export of thousands of items reads many times.
  template <qsizetype N>
  QString KeyOf(const char16_t (&name)[N]) const {
    return mPrefix.isEmpty() ? QString::fromRawData(reinterpret_cast<const QChar*>(name), N - 1) : mPrefix + QStringView(name, N - 1);
  }

  // The part's setting `name` (a string literal) in place, valid until the store's next write. A
  // part without a prefix (those of items) asks the store for the literal itself, without a key
  // string made and dropped for each read: an export reads a dozen of every item's.
  template <qsizetype N>
  const claValue& SettingOf(const char16_t (&name)[N]) const {
    const QStringView literal(name, N - 1);
    return mPrefix.isEmpty() ? mDyn->ValueRef(literal) : mDyn->ValueRef(QString(mPrefix + literal));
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

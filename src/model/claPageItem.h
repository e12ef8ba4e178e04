#pragma once

#include <QtGlobal>
#include <memory>

class claBackground;
class claDynamicVariables;
class claMedia;
class claProject;

// The base of every page item type. An item keeps all its settings in its store; the item types
// take part by handling the Event_ handlers, which the Call operations raise.
class claPageItem {
 public:
  // Binds the item to `project` and `store` and stamps "Id" and "ModificationDate" whatever the
  // store held; every other key keeps a value the store already has.
  claPageItem(claProject* project, std::unique_ptr<claDynamicVariables> store, qint64 id);
  virtual ~claPageItem();
  claPageItem(const claPageItem&) = delete;
  claPageItem& operator=(const claPageItem&) = delete;

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Base() const { return mBase; }
  claBackground& Background() const { return *mBackground; }

  // A copy of the item for `project` with its media carried from `source` into `target`. The copy
  // keeps `id` when it is not 0 (or there is no project), else it takes the project's next id.
  // Throws when the item's type makes no copy.
  std::unique_ptr<claPageItem> CallDuplicate(claProject* project, claMedia* source, claMedia* target, qint64 id);
  // Whether the item needs the cookie notice on the exported site.
  bool CallUseCookies() const { return Event_UseCookies(); }

 protected:
  // The item type's copy: a new item of its class over a copy of this item's store, with the
  // media keys of its own settings carried over. None when the type cannot be copied.
  virtual std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
    return nullptr;
  }
  virtual bool Event_UseCookies() const { return false; }

 private:
  claProject* mBase;
  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claBackground> mBackground;
};

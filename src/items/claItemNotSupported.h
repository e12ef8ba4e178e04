#pragma once

#include "claPageItem.h"

// The stand-in for an item whose type this program cannot show: a type of a later version, a
// retired type such as "Comments", or a type whose class this build does not have yet. It keeps
// the item's whole record, so nothing of it is lost when the project is saved again.
//
// An unknown type is saved as "NotSupported" with the name it stands for in its record key
// "Type". A type the factory knows but has no class for (`pendingType`) is saved under its own
// name with its record untouched, so the file stays as it was and opens as that type once its
// class exists; when that type is "Group", the placeholder also keeps the group's items.
class claItemNotSupported : public claPageItem {
 public:
  static std::unique_ptr<claItemNotSupported> NewPending(claProject* project, std::unique_ptr<claDynamicVariables> store,
                                                         const QString& pendingType);

  // The type name this placeholder keeps for a known type without a class; empty otherwise.
  const QString& PendingType() const { return mPendingType; }

  std::vector<std::unique_ptr<claPageItem>>* GroupItems() override;

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Loaded() override;
  void Event_ItemClearBuffer() override;

 private:
  friend class claPageItem;
  claItemNotSupported() = default;
  bool IsPendingGroup() const;

  QString mPendingType;
  std::vector<std::unique_ptr<claPageItem>> mItems{1};  // a pending group's items; [0] empty
};

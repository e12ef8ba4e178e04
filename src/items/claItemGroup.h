#pragma once

#include "claPageItem.h"

#include <memory>
#include <vector>

class claPageArea;

// An item that holds other items. Its members keep their own records; their "Left" and "Top" are
// measured from the group's corner and their "Group" holds the group's "Id". "GroupWidth" and
// "GroupHeight" keep the size of the members' box when the group was made: the group is never
// drawn smaller than that, and its own "Width" and "Height" never scale the members.
class claItemGroup : public claPageItem {
 public:
  // The members in drawing order, element 0 empty.
  std::vector<std::unique_ptr<claPageItem>> Item{1};

  std::vector<std::unique_ptr<claPageItem>>* GroupItems() override { return &Item; }

  // How many levels of groups `item` is: 0 for an item that holds none, 1 for a group of plain
  // items, one more for each group it holds inside another.
  static int NestingDepth(claPageItem& item);

  // The area whose selection the ungroup button dissolves: the selected area of the page the
  // project's canvas shows, or the area it shows on its own; none without a canvas.
  claPageArea* EditedArea() const;

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_CalculateMinMax() override;
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Save(bool design) override;
  void Event_Loaded() override;
  void Event_ItemClearBuffer() override;
  QString Event_GetSearchIndexContent() override;
  bool Event_UseCookies() override;

 private:
  friend class claPageItem;
  claItemGroup() = default;
};

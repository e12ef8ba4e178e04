#pragma once

#include "claPageItem.h"

#include <memory>

class claCode;

// The user's own HTML, placed into its container on the page character for character: nothing is
// escaped, balanced, trimmed or added. Unbalanced markup is the user's to mend.
class claItemCode : public claPageItem {
 public:
  ~claItemCode() override;
  claCode& Code() const { return *mCode; }

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_SetBase(claProject* project) override;
  void Event_FillDragItem(QMimeData* drag) override;
  void Event_Loaded() override;

 private:
  friend class claPageItem;
  claItemCode();

  std::unique_ptr<claCode> mCode;
};

#pragma once

#include "claPageItem.h"

// A three-dimensional model shown in a three.js viewer on the exported page: the model file
// "3dFile" and up to ten helper files (textures, a material file), each slot a media key with its
// switch; lights, a turning of the model and the visitor's controls. Every setting lives in the
// store. The editor shows the item's icon; the model is rendered only in the browser.
class claItem3d : public claPageItem {
 public:
  static constexpr int kHelperSlots = 10;
  // The media key of helper slot 1 to 10, and its switch.
  static QString HelperKey(int slot) { return QStringLiteral("HelperFile%1").arg(slot); }
  static QString HasHelperKey(int slot) { return QStringLiteral("HasHelperFile%1").arg(slot); }

  // The viewer's folder in the support folder, copied from the data folder.
  static constexpr const char* kSupportFolder = "3d";

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;

 private:
  friend class claPageItem;
  claItem3d() = default;
};

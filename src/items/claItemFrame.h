#pragma once

#include "claPageItem.h"

#include <memory>

class claLink;

// An inline frame showing another page, a media file or a web address. The address is the link
// value under "ContentLink"; "FrameUrl" repeats a typed address for the readers of older files,
// and a non-empty one read back becomes the link again.
class claItemFrame : public claPageItem {
 public:
  ~claItemFrame() override;

  // The address a new frame shows.
  static QString DefaultAddress() { return QStringLiteral("https://www.example.com/"); }

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Loaded() override;
  void Event_Save(bool design) override;
  void Event_CalculateMinMax() override;

 private:
  friend class claPageItem;
  claItemFrame();

  std::unique_ptr<claLink> mContentLink;
};

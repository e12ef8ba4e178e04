#pragma once

#include "claPageItem.h"

#include <memory>

class claLink;

// An invisible clickable region: a circle, triangle or rectangle over the page. The editor shows
// it translucent blue with the tool's icon; the page gets a transparent picture stretched over the
// content box, wrapped in the link (rectangle) or carrying an image map of the figure.
//
// The saved link is the store's "Link"; the link object is a working copy filled before each use.
class claItemLinkShape : public claPageItem {
 public:
  enum Figure : qint64 { Circle = 0, Triangle = 1, Rectangle = 2 };

  ~claItemLinkShape() override;
  claLink& Link() const { return *mLink; }

  // The palette icon of the tool, drawn in the middle of the figure; loaded once.
  static QImage picToolIconLinkShape();

  // The transparent 1 x 1 picture every link area of a site shows, in the build's support folder:
  // written when the folder has none or one of other content, once per run. Answers its path;
  // throws claIOException when it cannot be written, so the build fails instead of referring to a
  // missing picture.
  static QString RequirePixel(claCreateWebsite& website);

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_CalculateMinMax() override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_SetBase(claProject* project) override;

 private:
  friend class claPageItem;
  claItemLinkShape();

  std::unique_ptr<claLink> mLink;
};

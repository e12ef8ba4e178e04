#pragma once

#include "claPageItem.h"

#include <QImage>

// A visit counter: the leftmost "Size" cells of a strip of ten digit cells (0 to 9 from the left).
// "Style" 1 to 7 picks a built-in strip, 0 the user's strip "FileId" from the media library. The
// built site asks the support script counter.php for the picture, which counts the visit.
class claItemCounter : public claPageItem {
 public:
  // The strip of a style; null for none.
  QImage GetPicture(qint64 style);
  // The strip's leftmost `digits` cells (and the pixels left over after the tenth), at half size
  // when `half`.
  static QImage GetPreviewPicture(const QImage& strip, qint64 digits, bool half);

  // The strip's scale on the page: built-in strips are drawn at double resolution, a user strip
  // only in a project that exports its pictures at double resolution.
  double ScaleFactor() const;
  double ScaleFactor(qint64 style) const;

  // The file beside counter.php that names the site's media folder: the script serves strips
  // from that folder alone.
  static constexpr const char* kMediaSettingsFile = "counter_media.php";

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_CalculateMinMax() override;
  bool Event_UseCookies() override { return true; }

 private:
  friend class claPageItem;
  claItemCounter() = default;
};

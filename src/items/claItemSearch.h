#pragma once

#include "claPageItem.h"

#include <memory>

class claEffects;
class claFont;

// A site search field. The store key "Type" is the result display (0 a list below the field, 1 an
// overlay over the page), not the item's type name. The result-link parts share the prefix "Link",
// so "LinkAlignment" is both the links' position and the link font's alignment.
//
// On the exported page the field hands the search to the support script "search/script.js", which
// reads the site's index "search/indexes/website.txt"; the settings reach the script as parameter
// classes on the field box. The index is written once per build run, replacing an older one.
class claItemSearch : public claPageItem {
 public:
  ~claItemSearch() override;

  claFont& Font() const { return *mFont; }
  claFont& LinkFont() const { return *mLinkFont; }
  claEffects& Effects() const { return *mEffects; }
  claBackground& LinkBackground() const { return *mLinkBackground; }
  claBorder& LinkBorder() const { return *mLinkBorder; }
  claPadding& LinkPadding() const { return *mLinkPadding; }
  claBackground& OverlayBackground() const { return *mOverlayBackground; }

  // Registers the result links' class with its link, visited, hover and active states in the run's
  // registry and answers its name ("searchFieldResults" and the registry's hash).
  QString ExportResultLink(claHtmlFile& file, claCreateWebsite& website);

  // After the pages of a run in which a search item was exported: writes the site's index of
  // every page's texts, dated by the first search item the pages met.
  static void ExportSearchIndex(claCreateWebsite& website);

  // The index files' folder inside the support folder, and the index the build writes there.
  static constexpr const char* kSupportFolder = "search";
  static constexpr const char* kIndexFile = "website.txt";
  static constexpr const char* kIndexList = "indexList.php";

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_CalculateMinMax() override;
  void Event_SetBase(claProject* project) override;
  void Event_Loaded() override;

 private:
  friend class claPageItem;
  claItemSearch();

  // Copies the support folder, once per run, and notes the date of the index.
  void ExportSupportFiles(claCreateWebsite& website);

  std::unique_ptr<claFont> mFont;
  std::unique_ptr<claEffects> mEffects;
  std::unique_ptr<claFont> mLinkFont;
  std::unique_ptr<claBackground> mLinkBackground;
  std::unique_ptr<claBorder> mLinkBorder;
  std::unique_ptr<claPadding> mLinkPadding;
  std::unique_ptr<claBackground> mOverlayBackground;
};

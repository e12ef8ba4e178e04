#pragma once

#include "claEditorPart.h"

#include <QString>
#include <memory>
#include <vector>

#include "claAlignmentGuide.h"
class claBackground;
class claBorder;
class claDynamicVariables;
class claGraphics;
class claMedia;
class claPageItem;
class claProject;
class claPropertiesOpen;
class claSpace;
class claUsedMedia;

// A horizontal band of a page holding items in one or more spaces; also an area template.
//
// The drawing fields are canvas pixels, written by whoever lays the area out before it draws
// (the page, or the canvas when it shows an area template alone).
class claPageArea : public claEditorPart {
 public:
  claPageArea(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, const QString& name);
  ~claPageArea() override;
  claPageArea(const claPageArea&) = delete;
  claPageArea& operator=(const claPageArea&) = delete;

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Project() const { return mProject; }
  claProject* Base() const { return mProject; }
  claBackground& Background() const { return *mBackground; }
  claBorder& Border() const { return *mBorder; }

  std::vector<std::unique_ptr<claSpace>> Space;  // from index 0: the first space; a new area has one
  qint64 SpacePos = 0;                           // index of the shown space
  // The item list of the shown space (the space's own list, not a copy).
  std::vector<std::unique_ptr<claPageItem>>& Item();
  std::vector<claPageItem*> Selected;            // [0] empty; items of the shown space
  // The area's own editing flag: the page sets it while it edits the area. It hides the editor
  // part's flag of the same name, which the dispatchers keep.
  bool Edit = false;
  std::shared_ptr<claPropertiesOpen> PropertiesOpen;
  std::vector<std::unique_ptr<claAlignmentGuide>> AlignmentGuide{1};  // [0] empty
  claAlignmentGuide* DragAlignmentGuide = nullptr;
  qint64 DragAlignmentGuideCorrection = 0;

  qint64 DrawX = 0;
  qint64 DrawY = 0;
  qint64 DrawWidth = 0;
  qint64 DrawHeight = 0;
  qint64 DrawContentX = 0;
  qint64 DrawContentY = 0;
  qint64 DrawContentWidth = 0;
  qint64 DrawContentHeight = 0;

  // The end of the area's "TemplateArea" chain: the first area on it without a template; the
  // area itself when it has none or an id names no template area. A chain that comes back to an
  // area it passed (a damaged file) ends there.
  claPageArea* GetTemplateArea();
  // The outer height: the template's "Height" grown to the lowest item bottom of every space,
  // plus the template's margins and border widths.
  qint64 GetAreaHeight();

  // Background and border inside the margins of the outer box.
  virtual void UpdateBack(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing);
  // The items of the shown space in the content box, rearmost first: each item's size limits,
  // its geometry from its settings, its frame and its content.
  virtual void Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing);
  // The area's top layer: the items' editing aids above all items.
  virtual void UpdateTop(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing);

  // A copy for `project` with its media carried from `source` into `target`. It takes `id` when
  // that is not 0 (and its items keep theirs), else fresh ids from `project`.
  std::unique_ptr<claPageArea> Duplicate(claProject* project, claMedia* source, claMedia* target, qint64 id,
                                         const QString& name) const;

  // Clears the in-place editing of the first selected item and empties the selection; no repaint.
  void DeselectAll();

  void UseMedia(claUsedMedia& used);
  bool UseCookies() const;

 private:
  claProject* mProject;
  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claBackground> mBackground;
  std::unique_ptr<claBorder> mBorder;
};

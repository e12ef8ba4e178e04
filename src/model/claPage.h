#pragma once

#include "claEditorPart.h"

#include <QString>
#include <memory>
#include <vector>

class claBackground;
class claDynamicVariables;
class claGraphics;
class claPageArea;
class claProject;
class claPropertiesOpen;
class claUsedMedia;

// One page of a site, or a page template.
//
// The drawing fields are canvas pixels, written by the canvas before the page draws itself.
class claPage : public claEditorPart {
 public:
  claPage(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, qint64 parent,
          const QString& name);
  ~claPage() override;
  claPage(const claPage&) = delete;
  claPage& operator=(const claPage&) = delete;

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Project() const { return mProject; }
  claProject* Base() const { return mProject; }
  claBackground& Background() const { return *mBackground; }

  std::vector<std::unique_ptr<claPageArea>> Area;  // [0] empty
  qint64 SelectedArea = 0;                         // index in Area of the selected area, 0 for none
  bool EditSeletedArea = false;                    // the selected area is being edited in place
  std::shared_ptr<claPropertiesOpen> PropertiesOpen;

  qint64 DrawContentX = 0;
  qint64 DrawContentY = 0;
  qint64 DrawContentWidth = 0;
  qint64 DrawContentHeight = 0;
  qint64 DrawMarginLeft = 0;
  qint64 DrawMarginRight = 0;
  qint64 DrawMarginTop = 0;
  qint64 DrawMarginBottom = 0;

  // The selected area (none when SelectedArea names no area).
  claPageArea* SelectedAreaObject() const;

  // Ends the in-place editing of the selected area and repaints the canvas.
  void StopEdit();
  // The height the page's rows of areas need.
  virtual qint64 GetPageHeight();
  // Lays the areas out from the content origin, one row each, and draws them with their items.
  virtual void Update(claGraphics& g, qint64 contentX, qint64 contentY, qint64 contentWidth, qint64 alignment,
                      bool printing);
  // Draws the top layer of the areas and sets the ruler origin: the content origin of the area
  // being edited, otherwise the page's.
  virtual void UpdateTop(claGraphics& g, qint64& rulerX, qint64& rulerY, bool printing);

  void UseMedia(claUsedMedia& used);
  bool UseCookies() const;

 private:
  claProject* mProject;
  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claBackground> mBackground;
};

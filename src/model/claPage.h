#pragma once

#include "claEditorPart.h"

#include <QString>
#include <memory>
#include <vector>

class claBackground;
class claCodeSnippets;
class claDynamicVariables;
class claGraphics;
class claMedia;
class claPageArea;
class claProject;
class claPropertiesOpen;
class claRedirect;
class claUsedMedia;

// One page of a site, or a page template.
//
// The drawing fields are canvas pixels, written by the canvas before the page draws itself.
class claPage : public claEditorPart {
 public:
  // Stamps "Id", "Parent", "Name" and "ModificationDate" whatever the record held; other keys
  // keep their values.
  claPage(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, qint64 parent,
          const QString& name);
  ~claPage() override;
  claPage(const claPage&) = delete;
  claPage& operator=(const claPage&) = delete;

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Project() const { return mProject; }
  claProject* Base() const { return mProject; }
  claRedirect& Redirect() const { return *mRedirect; }
  claBackground& Background() const { return *mBackground; }
  claBackground& PasswordProtectionBackground() const { return *mPasswordProtectionBackground; }
  // The user's own code placed into the page's generated code; a record of its own.
  claCodeSnippets& Snippets() const { return *mSnippets; }

  std::vector<std::unique_ptr<claPageArea>> Area;  // [0] empty
  qint64 SelectedArea = 0;                         // index in Area of the selected area; 0 for none
  bool EditSeletedArea = false;                    // the selected area is in editing mode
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

  // The extension of the page's file without the dot: "php" when the page needs server code (a
  // blog or guestbook area, its own or an inherited password protection, a redirect), else the
  // project's "CodeFileSuffix".
  QString GetSuffix() const;

  // A copy for `project` under `parent` and `name`, with its media carried from `source` into
  // `target`. It takes `id` when that is not 0 (and its areas and items keep theirs), else fresh
  // ids from `project`.
  std::unique_ptr<claPage> Duplicate(claProject* project, qint64 parent, claMedia* source, claMedia* target,
                                     qint64 id, const QString& name) const;
  void UseMedia(claUsedMedia& used);
  bool UseCookies() const;

 private:
  claProject* mProject;
  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claRedirect> mRedirect;
  std::unique_ptr<claBackground> mBackground;
  std::unique_ptr<claBackground> mPasswordProtectionBackground;
  std::unique_ptr<claCodeSnippets> mSnippets;
};

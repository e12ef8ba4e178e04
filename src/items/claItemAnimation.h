#pragma once

#include "claAnimationTrigger.h"
#include "claPageItem.h"

#include <memory>

class claLink;
class claPage;
class claPageArea;

// An invisible marker on the page that starts an animation of the page's objects: at once, when
// it scrolls into or out of view, on scrolling up or down, or only when something calls it. Its
// element id is its name reduced to identifier characters; placing it on a page where that id is
// taken, or with none, gives it a fresh name.
class claItemAnimation : public claPageItem, public claAnimationTrigger {
 public:
  ~claItemAnimation() override;
  QString GetAnimationName() const override;
  // The element id the page gets: the name's, or one made of the item's id when the name has no
  // identifier character left.
  QString ElementId() const;
  // The page event that starts the animation ("" for none) and whether it runs only once.
  static QString TriggerEvent(qint64 autoStart);
  static bool RunsOnce(qint64 autoStart, bool once);
  // Opens the project's animation editor on this item's animation, with the objects of the page
  // or area the canvas shows. True: the value was stored.
  bool EditAnimation();
  // Opens the project's animation editor on the value under `key` of `record`, with the objects
  // of `page` (or of `area` shown alone), lending the service this item's link for its link
  // steps. The service keeps neither once the editor has closed. False without a project.
  bool EditAnimation(claDynamicVariables& record, const QString& key, claPage* page, claPageArea* area);

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_SetBase(claProject* project) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_UseMedia(claUsedMedia* used) override;

 private:
  friend class claPageItem;
  claItemAnimation();

  std::unique_ptr<claLink> mLink;
};

#pragma once

#include "claPropertyEditButton.h"

class claItemAnimation;
class claPage;
class claPageArea;

// The animation item's button that opens the project's animation editor on the item's animation
// (the value under the row's key), offering the objects of the page the canvas showed when the
// panel was built, or of the area template shown alone. The editor has only an OK button, so every
// press stores the value and reports a change. Page, area and item belong to the project; the
// panel is rebuilt after every change, so they are current while the row is shown.
class claPropertyEditButtonAnimation : public claPropertyEditButton {
 public:
  claPropertyEditButtonAnimation(claDynamicVariables* record, const QString& caption, const QString& key,
                                 claItemAnimation* animation, claPage* page, claPageArea* area, claProject* project);

  claItemAnimation* Animation() const { return mAnimation; }
  const QString& AnimationProperty() const { return mAnimationProperty; }
  claPage* Page() const { return mPage; }
  claPageArea* Area() const { return mArea; }

 protected:
  bool Action() override;

 private:
  claPage* mPage;
  QString mAnimationProperty;
  claItemAnimation* mAnimation;
  claPageArea* mArea;
};

/*
 * Forwards a press of the button to the animation item's EditAnimation with the row's record, key,
 * page and area, and passes its answer on as the sign of an edit.
 */
#include "claPropertyEditButtonAnimation.h"

#include "claItemAnimation.h"

claPropertyEditButtonAnimation::claPropertyEditButtonAnimation(claDynamicVariables* record, const QString& caption,
                                                               const QString& key, claItemAnimation* animation,
                                                               claPage* page, claPageArea* area, claProject* project)
    : claPropertyEditButton(record, caption, QString(), project, QString()),
      mPage(page),
      mAnimationProperty(key),
      mAnimation(animation),
      mArea(area) {}

bool claPropertyEditButtonAnimation::Action() {
  // Without an item or a record nothing opens and no edit is reported.
  if (!mAnimation || !Dyn()) return false;
  return mAnimation->EditAnimation(*Dyn(), mAnimationProperty, mPage, mArea);
}

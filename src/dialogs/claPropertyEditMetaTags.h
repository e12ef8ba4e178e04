#pragma once

#include "claPropertyEditButton.h"

class claMetaTags;

// The button that opens the meta tag dialog of a page's or the project's meta tags.
class claPropertyEditMetaTags : public claPropertyEditButton {
 public:
  claPropertyEditMetaTags(claDynamicVariables* record, const QString& caption, claMetaTags* tags);

  claMetaTags* Tags() const { return mTags; }

 protected:
  // True when the dialog was confirmed (and wrote the tags in its own undo step).
  bool Action() override;

 private:
  claMetaTags* mTags;  // the owner's; not owned
};

#pragma once

#include "claPropertyEditButton.h"

class claItemGallery;

// The base of the gallery's in-place editing buttons: a button row on the gallery's record that
// keeps the gallery whose picture list it changes. The rows write nothing into the store (the
// gallery records its list when editing ends) and, like every button row, ignore presses while a
// responsive variant set is active. The gallery outlives its panel rows: the panel is rebuilt
// whenever the selection or the editing changes.
class claPropertyEditButtonGallery : public claPropertyEditButton {
 public:
  claPropertyEditButtonGallery(claDynamicVariables* record, const QString& caption, claProject* project,
                               claItemGallery* gallery, const QString& checkBoxKey);

  claItemGallery* Gallery() const { return mGallery; }

 private:
  claItemGallery* mGallery;  // not owned
};

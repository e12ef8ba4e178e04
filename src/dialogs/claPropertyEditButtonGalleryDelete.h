#pragma once

#include "claPropertyEditButtonGallery.h"

// Removes every picture of the gallery without asking: the editing session's one undo step
// brings them back.
class claPropertyEditButtonGalleryDelete : public claPropertyEditButtonGallery {
 public:
  claPropertyEditButtonGalleryDelete(claDynamicVariables* record, const QString& caption, claProject* project,
                                     claItemGallery* gallery, const QString& checkBoxKey);

 protected:
  bool Action() override;
};

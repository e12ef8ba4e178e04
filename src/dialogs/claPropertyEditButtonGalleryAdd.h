#pragma once

#include "claPropertyEditButtonGallery.h"

// Asks for one picture file (of `fileTypes`) and puts it first in the gallery. A cancelled
// chooser, or a file the media library does not take, changes nothing.
class claPropertyEditButtonGalleryAdd : public claPropertyEditButtonGallery {
 public:
  claPropertyEditButtonGalleryAdd(claDynamicVariables* record, const QString& caption, claProject* project,
                                  claItemGallery* gallery, const QString& checkBoxKey, const QString& fileTypes);

 protected:
  bool Action() override;

 private:
  QString mFileTypes;
};

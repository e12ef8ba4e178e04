#pragma once

#include "claPropertyEditFile.h"

// The picture of a page's navigation menu entry: a picture file of the project's media library
// under "MenuPicture", "HasMenuPicture" telling that one is set.
class claPropertyEditFileMenuPicture : public claPropertyEditFile {
 public:
  claPropertyEditFileMenuPicture(claDynamicVariables* record, claProject* project);

  // The picture types the row accepts, as a file type filter.
  static QString FileTypes();
};

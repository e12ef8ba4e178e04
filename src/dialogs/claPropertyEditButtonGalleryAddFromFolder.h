#pragma once

#include "claPropertyEditButtonGallery.h"

// Asks for a folder and starts the gallery's import of its picture files under the progress
// sheet; the button does not wait for it. A cancelled chooser changes nothing.
class claPropertyEditButtonGalleryAddFromFolder : public claPropertyEditButtonGallery {
 public:
  using claPropertyEditButtonGallery::claPropertyEditButtonGallery;

 protected:
  bool Action() override;
};

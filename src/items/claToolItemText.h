#pragma once

#include "claToolItem.h"

// The palette entry that makes text items: a new item of 350 x 200 pixels with the sample text.
class claToolItemText : public claToolItem {
 public:
  claToolItemText();

  // A new text item without a project and with id 0; the drop binds and places it.
  std::any MakeObject() override;
  static QImage picToolIconText();
};

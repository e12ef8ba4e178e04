#pragma once

#include "claItemPart.h"

// Four paddings (left, right, top, bottom) in whole pixels under the owner's prefix.
class claPadding : public claItemPart {
 public:
  // changeSize: editing a padding in the panel also changes the owner's "Width" or "Height".
  claPadding(claDynamicVariables* store, const QString& prefix, claProject* project, bool changeSize);

  bool ChangeSize() const { return mChangeSize; }

 private:
  bool mChangeSize;
};

#pragma once

#include "claPropertyEditPopup.h"

// The popup of a horizontal alignment: left, center and right, stored as 0, 1 and 2.
class claPropertyEditPopupAlignment : public claPropertyEditPopup {
 public:
  claPropertyEditPopupAlignment(claDynamicVariables* record, const QString& caption, const QString& key,
                                claProject* project, const QString& checkBoxKey, bool variantAware);
};

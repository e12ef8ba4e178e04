#pragma once

#include "claPropertyEdit.h"

// The value editor of a Boolean setting: its only control is the enabling check box, bound to the
// setting's key, with the caption across the whole row. A press anywhere in the row toggles it.
class claPropertyEditCheckbox : public claPropertyEdit {
 public:
  claPropertyEditCheckbox(claDynamicVariables* record, const QString& caption, const QString& key,
                          claProject* project, bool variantAware);
};

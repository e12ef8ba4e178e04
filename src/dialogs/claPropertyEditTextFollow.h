#pragma once

#include "claPropertyEditText.h"

// The profile id of one follow service of the social sharing item. A pasted profile address is
// cut to its id in the same undo step as the typed text, journaled as cut, so redo gives the id.
// Not editable per variant set.
class claPropertyEditTextFollow : public claPropertyEditText {
 public:
  claPropertyEditTextFollow(claDynamicVariables* record, const QString& caption, const QString& key,
                            claProject* project, const QString& checkBoxKey);

 protected:
  void ValueChanged() override;
};

#pragma once

#include "claPropertyEditText.h"

// The whole-number row of an item's "Width" or "Height". With the item's "KeepAspectRatio" set,
// a change scales the other dimension by the same factor (rounded), from the value the row held
// when the edit began.
class claPropertyEditTextItemSize : public claPropertyEditText {
 public:
  claPropertyEditTextItemSize(claDynamicVariables* record, const QString& caption, const QString& key,
                              claProject* project);

 protected:
  void Action() override;
  void ValueChanged() override;

 private:
  qint64 mRemembered = 0;
};

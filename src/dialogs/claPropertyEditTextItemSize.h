#pragma once

#include "claPropertyEditText.h"

// The whole-number row of an item's "Width" or "Height". With the item's "KeepAspectRatio" set,
// a change scales the other dimension by the same factor (rounded), from the value the row held
// when the edit began; both writes are journaled in the row's one undo step.
class claPropertyEditTextItemSize : public claPropertyEditText {
 public:
  claPropertyEditTextItemSize(claDynamicVariables* record, const QString& caption, const QString& key,
                              claProject* project);

  // The factor a change from `remembered` to `entered` scales the other dimension by; 0 when
  // either is not above 0, and then nothing is scaled.
  static double AspectFactor(qint64 remembered, qint64 entered);

 protected:
  void Action() override;
  void ValueChanged() override;

 private:
  qint64 mRemembered = 0;
};

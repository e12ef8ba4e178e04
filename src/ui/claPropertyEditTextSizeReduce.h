#pragma once

#include "claPropertyEditText.h"
#include "claPropertyRows.h"

// A whole-number row whose edits may also move the owner's unprefixed "Width" or "Height" by the
// same amount (paddings and border widths of page items, whose content keeps its size). The
// value it had when the user activated it is the base of that difference.
class claPropertyEditTextSizeReduce : public claPropertyEditText {
 public:
  explicit claPropertyEditTextSizeReduce(const claPropertyRow& row);

 protected:
  void Action() override;
  bool ChangeValue(const QString& text) override;

 private:
  claPropertyRow mRow;
  qint64 mRemembered = 0;
};

#pragma once

#include "claPropertyEditText.h"

// The page title row: a new title is shown in the document window's title bar at once.
class claPropertyEditTextTitle : public claPropertyEditText {
 public:
  using claPropertyEditText::claPropertyEditText;

 protected:
  void ValueChanged() override;
};

#pragma once

#include "claPropertyEditText.h"

// Web text editor: the list indent of the editor's selection, stored and sent as typed.
class claPropertyEditTextSelListPadding : public claPropertyEditText {
 public:
  using claPropertyEditText::claPropertyEditText;

 protected:
  void ValueChanged() override;
};

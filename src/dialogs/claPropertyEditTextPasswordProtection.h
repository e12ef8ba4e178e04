#pragma once

#include "claPropertyEditText.h"

// The single password of a protected page, shown and typed masked (the owner passes the password
// type); stored exactly as typed. A change also stamps the project's modification date.
class claPropertyEditTextPasswordProtection : public claPropertyEditText {
 public:
  using claPropertyEditText::claPropertyEditText;

 protected:
  void ValueChanged() override;
};

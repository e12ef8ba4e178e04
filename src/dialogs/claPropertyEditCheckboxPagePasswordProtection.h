#pragma once

#include "claPropertyEditCheckbox.h"

// The switch of a page's password protection. Protection changes what the site's server code
// does, so a toggle also stamps the project's modification date; it is never refused.
class claPropertyEditCheckboxPagePasswordProtection : public claPropertyEditCheckbox {
 public:
  using claPropertyEditCheckbox::claPropertyEditCheckbox;

 protected:
  bool CheckboxAction(bool value) override;
};

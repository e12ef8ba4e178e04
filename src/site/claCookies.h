#pragma once

#include "claItemPart.h"

// The cookie notice settings of a site or page.
class claCookies : public claItemPart {
 public:
  using claItemPart::claItemPart;
};

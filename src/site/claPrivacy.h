#pragma once

#include "claItemPart.h"

// The privacy link settings of a site.
class claPrivacy : public claItemPart {
 public:
  using claItemPart::claItemPart;
};

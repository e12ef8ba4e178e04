#pragma once

#include "claItemPart.h"

// Site-wide head data of a project or page: meta tags, site icon, share picture.
class claMetaTags : public claItemPart {
 public:
  using claItemPart::claItemPart;
};

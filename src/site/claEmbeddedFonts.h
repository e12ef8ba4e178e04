#pragma once

#include "claItemPart.h"

// The web fonts a site embeds; its value lives in the project key "EmbeddedFonts".
class claEmbeddedFonts : public claItemPart {
 public:
  using claItemPart::claItemPart;
};

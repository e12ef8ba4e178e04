#pragma once

#include "claItemPart.h"

// The animation service of a project, on the project record without a key prefix.
class claAnimation : public claItemPart {
 public:
  using claItemPart::claItemPart;
  // Raises "AnimationCounter" (bookkeeping, not journaled) and names the new animation after it.
  QString GetNewAnimationName();
};

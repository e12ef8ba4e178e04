#pragma once

#include "claItemPart.h"

// The shop settings of a project, under the key prefix "GlobalCart".
class claCartProperties : public claItemPart {
 public:
  using claItemPart::claItemPart;
};

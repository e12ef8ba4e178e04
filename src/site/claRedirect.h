#pragma once

#include "claItemPart.h"

// The conditional redirects of a page: ten rules, each switched on by "HasRedirect" + n.
class claRedirect : public claItemPart {
 public:
  static constexpr int kRuleCount = 10;

  // Registers the rule keys with their defaults; values a loaded page already holds stay.
  claRedirect(claDynamicVariables* store, const QString& prefix, claProject* project);

  // True as soon as one rule is switched on.
  bool HasRedirect() const;
};

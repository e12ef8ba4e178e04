#pragma once

#include "claItemPart.h"

class claMedia;

// The shop settings of a project, under the key prefix "GlobalCart".
class claCartProperties : public claItemPart {
 public:
  // The part's keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claCartProperties(claDynamicVariables* store, const QString& prefix, claProject* project);

  // Carries the shop button picture into `target` and stores its key there in `record`.
  void Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const;
};

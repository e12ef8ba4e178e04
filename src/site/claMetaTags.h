#pragma once

#include "claItemPart.h"

class claMedia;

// Site-wide head data of a project or page: meta tags, site icon, share picture.
class claMetaTags : public claItemPart {
 public:
  claMetaTags(claDynamicVariables* store, const QString& prefix, claProject* project);

  // Carries the site icon and the share picture into `target` and stores their keys there in `record`.
  void Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const;
};

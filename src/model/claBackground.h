#pragma once

#include "claItemPart.h"

class claMedia;

// The background of a page, area, item or of a part's box. Only the picture key is registered
// here so far; colour, video and the drawing come with the item parts.
class claBackground : public claItemPart {
 public:
  claBackground(claDynamicVariables* store, const QString& prefix, claProject* project);

  // Carries the background picture into `target`: stores under this part's "BackgroundImage" in
  // `record` the key the picture has there. Video and poster keys are not carried.
  void Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const;
};

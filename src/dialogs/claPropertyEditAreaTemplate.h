#pragma once

#include "claPropertyEditPopupRebuild.h"

// The area template of a page area or of an area template: "none" and every area template the
// area can take without becoming its own template, directly or through other templates, so a
// choice never makes a loop. A stored id that names no template shows as "none" and stays
// stored: building the row writes nothing. A choice rebuilds the panel at once, since the layout
// rows come and go with the template. Not editable per variant set.
class claPropertyEditAreaTemplate : public claPropertyEditPopupRebuild {
 public:
  claPropertyEditAreaTemplate(claDynamicVariables* record, const QString& caption, const QString& key,
                              claProject* project, const QString& checkBoxKey);
};

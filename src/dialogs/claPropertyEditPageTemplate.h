#pragma once

#include "claPropertyEditPopup.h"

// The page template of a page: "none" and every page template of the project. A stored id that
// names no page template any more reads as "none" until the user chooses; building the row writes
// nothing. A choice rebuilds the panel at once, since the layout rows come and go with the template.
class claPropertyEditPageTemplate : public claPropertyEditPopup {
 public:
  // `unused` is accepted for the callers' sake and has no effect.
  claPropertyEditPageTemplate(claDynamicVariables* record, const QString& caption, const QString& key,
                              claProject* project, bool unused, const QString& checkBoxKey);

 protected:
  bool PopupAction(const claValue& value) override;
};

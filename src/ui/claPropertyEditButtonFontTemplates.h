#pragma once

#include "claPropertyEditButton.h"

class claFontTemplates;

// The panel row of a project's font templates: its button opens the template dialog. The dialog
// changes the registry while it runs and has no cancel, so every run counts as an edit.
class claPropertyEditButtonFontTemplates : public claPropertyEditButton {
 public:
  claPropertyEditButtonFontTemplates(claDynamicVariables* record, const QString& caption, claFontTemplates* registry,
                                     const QString& buttonCaption);

  claFontTemplates* FontTemplates() const { return mFontTemplates; }

 protected:
  bool Action() override;

 private:
  claFontTemplates* mFontTemplates;  // not owned; the project holds it
};

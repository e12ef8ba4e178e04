#pragma once

#include "claPropertyEditButton.h"

class claEmbeddedFonts;

// The project's web fonts row: its button runs the embedded fonts dialog of the project's part,
// which stores the faces only when the dialog is confirmed. The row edits no single key.
class claPropertyEditButtonEmbeddedFonts : public claPropertyEditButton {
 public:
  claPropertyEditButtonEmbeddedFonts(claDynamicVariables* record, const QString& caption,
                                     const QString& buttonCaption, claProject* project,
                                     claEmbeddedFonts* part);

  claEmbeddedFonts* EmbeddedFonts() const { return mPart; }

 protected:
  // True when the dialog ended with OK and the faces were stored.
  bool Action() override;

 private:
  claEmbeddedFonts* mPart;  // not owned; the project holds it
};

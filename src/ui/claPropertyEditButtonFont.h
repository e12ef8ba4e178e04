#pragma once

#include "claPropertyEditButton.h"

#include <QHash>

class claFont;

// The panel row of one text style: its button opens the text style dialog on the style. The row
// keeps the record of the groups the user touched in the last run of the dialog, so an owner that
// applies a style to a selection carries over those groups only.
class claPropertyEditButtonFont : public claPropertyEditButton {
 public:
  claPropertyEditButtonFont(claDynamicVariables* record, const QString& caption, claFont* style, claProject* project,
                            const QString& buttonCaption);

  claFont* Font() const { return mFont; }
  QHash<QString, bool>& FontChanged() { return mFontChanged; }

 protected:
  // Runs the dialog; true (an edit the panel reports) when the user confirmed it.
  bool Action() override;
  // Raised after every run of the dialog, whatever it answered; for subclasses.
  virtual void Event_Action() {}

 private:
  claFont* mFont;  // not owned; the owner of the row's record holds it
  QHash<QString, bool> mFontChanged;
};

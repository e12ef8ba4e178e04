#pragma once

#include "claPropertyEditButton.h"

#include <QString>

// A longer text of a setting: the button opens the multi-line text dialog on the text stored
// under the row's key and writes the confirmed text back in one undo step.
class claPropertyEditButtonTextArea : public claPropertyEditButton {
 public:
  claPropertyEditButtonTextArea(claDynamicVariables* record, const QString& caption, const QString& key,
                                claProject* project, const QString& checkBoxKey);

  const QString& Key() const { return mKey; }

 protected:
  bool Action() override;
  // Lets the user edit the text; true with the edited text when confirmed. Runs the dialog; tests
  // answer instead.
  virtual bool EditText(QString& text);

 private:
  QString mKey;
};

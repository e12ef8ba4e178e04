#pragma once

#include "claPropertyEditText.h"

class claItemText;

// Canvas editing: the list indent of a text's selection, stored as typed. A committed change
// restyles the selected paragraphs with the row's group in one undo step.
class claPropertyEditTextTextSelectionFont : public claPropertyEditText {
 public:
  claPropertyEditTextTextSelectionFont(claDynamicVariables* record, const QString& caption, const QString& key,
                                       claItemText* itemText, const QString& selectionChangedValue, qint64 type,
                                       claProject* project, const QString& checkBoxKey);

 protected:
  void ValueChanged() override;
  bool CheckboxAction(bool value) override;

 private:
  claItemText* mItemText;  // not owned
  QString mSelectionChangedValue;
};

#pragma once

#include "claPropertyEditPopup.h"

class claItemText;

// Canvas editing: the paragraph type of a text's selection. A new choice restyles the selected
// paragraphs with the row's group in one undo step; choosing the shown value does nothing.
class claPropertyEditPopupTextSelectionFont : public claPropertyEditPopup {
 public:
  claPropertyEditPopupTextSelectionFont(claDynamicVariables* record, const QString& caption, const QString& key,
                                        claItemText* itemText, const QString& selectionChangedValue,
                                        claProject* project, const QString& checkBoxKey);

 protected:
  bool PopupAction(const claValue& value) override;

 private:
  claItemText* mItemText;  // not owned
  QString mSelectionChangedValue;
};

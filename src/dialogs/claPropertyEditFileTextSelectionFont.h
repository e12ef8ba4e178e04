#pragma once

#include "claPropertyEditFile.h"

class claItemText;

// Canvas editing: the bullet picture of a text's selection. A chosen or removed picture restyles
// the selected paragraphs with the row's group in one undo step; a cancelled choice does nothing.
class claPropertyEditFileTextSelectionFont : public claPropertyEditFile {
 public:
  claPropertyEditFileTextSelectionFont(claDynamicVariables* record, const QString& caption, const QString& key,
                                       claMedia* media, const QString& fileTypes, claItemText* itemText,
                                       const QString& selectionChangedValue, claProject* project,
                                       const QString& hasFileKey, bool nonRetina);

 protected:
  void Action(const QString& file) override;
  bool CheckboxAction(bool value) override;

 private:
  claItemText* mItemText;  // not owned
  QString mSelectionChangedValue;
};

/*
 * Restyles a text item's selection after the indent changes or its check box is toggled, both
 * times with the value name given at construction.
 */
#include "claPropertyEditTextTextSelectionFont.h"

#include "claSelectionRows.h"

// The item is not owned, so it has to outlive this row's last change.
claPropertyEditTextTextSelectionFont::claPropertyEditTextTextSelectionFont(
    claDynamicVariables* record, const QString& caption, const QString& key, claItemText* itemText,
    const QString& selectionChangedValue, qint64 type, claProject* project, const QString& checkBoxKey)
    : claPropertyEditText(record, caption, key, type, project, checkBoxKey, false),
      mItemText(itemText),
      mSelectionChangedValue(selectionChangedValue) {}

void claPropertyEditTextTextSelectionFont::ValueChanged() {
  claSelectionRows::Restyle(mItemText, {mSelectionChangedValue});
}

bool claPropertyEditTextTextSelectionFont::CheckboxAction(bool) {
  claSelectionRows::Restyle(mItemText, {mSelectionChangedValue});
  return false;
}

/*
 * Restyles a text item's selection after a popup choice, using the value name given at
 * construction; the chosen value itself is not passed along.
 */
#include "claPropertyEditPopupTextSelectionFont.h"

#include "claSelectionRows.h"

claPropertyEditPopupTextSelectionFont::claPropertyEditPopupTextSelectionFont(
    claDynamicVariables* record, const QString& caption, const QString& key, claItemText* itemText,
    const QString& selectionChangedValue, claProject* project, const QString& checkBoxKey)
    : claPropertyEditPopup(record, caption, key, project, checkBoxKey, false),
      mItemText(itemText),
      mSelectionChangedValue(selectionChangedValue) {}

// Returning false lets the new choice stand.
bool claPropertyEditPopupTextSelectionFont::PopupAction(const claValue&) {
  claSelectionRows::Restyle(mItemText, {mSelectionChangedValue});
  return false;
}

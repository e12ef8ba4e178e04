/*
 * Restyles a text item's selection after a file change or a check-box toggle, both times with the
 * one value name given at construction.
 */
#include "claPropertyEditFileTextSelectionFont.h"

#include "claSelectionRows.h"

// The item is kept as a plain pointer, so it has to outlive this row's last action.
claPropertyEditFileTextSelectionFont::claPropertyEditFileTextSelectionFont(
    claDynamicVariables* record, const QString& caption, const QString& key, claMedia* media,
    const QString& fileTypes, claItemText* itemText, const QString& selectionChangedValue, claProject* project,
    const QString& hasFileKey, bool nonRetina)
    : claPropertyEditFile(record, caption, key, media, fileTypes, project, hasFileKey, nonRetina, false),
      mItemText(itemText),
      mSelectionChangedValue(selectionChangedValue) {}

void claPropertyEditFileTextSelectionFont::Action(const QString&) {
  claSelectionRows::Restyle(mItemText, {mSelectionChangedValue});
}

bool claPropertyEditFileTextSelectionFont::CheckboxAction(bool) {
  claSelectionRows::Restyle(mItemText, {mSelectionChangedValue});
  return false;
}

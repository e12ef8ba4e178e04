/*
 * Runs the inherited font dialog on the selection's style, then applies the groups marked as
 * changed to the text item. A false result from the dialog stops before any restyling.
 */
#include "claPropertyEditButtonFontText.h"

#include "claSelectionRows.h"

claPropertyEditButtonFontText::claPropertyEditButtonFontText(claDynamicVariables* record, const QString& caption,
                                                             claFont* font, claItemText* itemText, claProject* project)
    : claPropertyEditButtonFont(record, caption, font, project, QString()), mItemText(itemText) {}

bool claPropertyEditButtonFontText::Action() {
  if (!claPropertyEditButtonFont::Action()) return false;
  claSelectionRows::Restyle(mItemText, claSelectionRows::Marked(FontChanged()), false);
  return true;
}

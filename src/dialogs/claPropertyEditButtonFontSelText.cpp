/*
 * Runs the inherited font dialog, then sends the groups marked as changed.
 */
#include "claPropertyEditButtonFontSelText.h"

#include "claSelectionRows.h"

bool claPropertyEditButtonFontSelText::Action() {
  if (!claPropertyEditButtonFont::Action()) return false;
  claSelectionRows::Send(Base(), claSelectionRows::Marked(FontChanged()));
  return true;
}

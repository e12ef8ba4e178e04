/*
 * Passes on the TextType key after a choice; returning false accepts it.
 */
#include "claPropertyEditPopupSelTextType.h"

#include "claSelectionRows.h"

bool claPropertyEditPopupSelTextType::PopupAction(const claValue&) {
  claSelectionRows::Send(Base(), {QStringLiteral("TextType")});
  return false;
}

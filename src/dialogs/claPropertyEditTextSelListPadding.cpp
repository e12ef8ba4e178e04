/*
 * Sends the ListPadding key after the row's value has changed.
 */
#include "claPropertyEditTextSelListPadding.h"

#include "claSelectionRows.h"

void claPropertyEditTextSelListPadding::ValueChanged() {
  claSelectionRows::Send(Base(), {QStringLiteral("ListPadding")});
}

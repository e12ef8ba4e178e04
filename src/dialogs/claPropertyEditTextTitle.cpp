#include "claPropertyEditTextTitle.h"

#include "claEditor.h"
#include "claProject.h"

// The window's title is made from the page on the canvas; the canvas tells its window.
void claPropertyEditTextTitle::ValueChanged() {
  if (Base() && Base()->Editor) Q_EMIT Base()->Editor->TitleChanged();
}

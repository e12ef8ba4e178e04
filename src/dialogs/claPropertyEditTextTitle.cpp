#include "claPropertyEditTextTitle.h"

#include "claCanvasView.h"
#include "claProject.h"

// The window's title is made from the page on the canvas; the canvas tells its window.
void claPropertyEditTextTitle::ValueChanged() {
  if (Base() && Base()->Editor) Base()->Editor->CallTitleChanged();
}

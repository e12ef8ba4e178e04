/*
 * Has the canvas update its selection after a choice and keeps the written value.
 */
#include "claPropertyEditPopupRebuild.h"

#include "claCanvasView.h"
#include "claProject.h"

bool claPropertyEditPopupRebuild::PopupAction(const claValue&) {
  if (Base() && Base()->Editor) Base()->Editor->UpdateSelection(true);
  return false;
}

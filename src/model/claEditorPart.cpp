#include "claEditorPart.h"

// Edit changes only after the handler has answered, so a handler that throws leaves it as it was.
bool claEditorPart::CallEditActivate(int x, int y) {
  if (!Event_EditActivate(x, y)) return false;
  claEditorPart::Edit = true;
  return true;
}

bool claEditorPart::CallEditDeactivate(int x, int y) {
  if (Event_EditDeactivate(x, y)) return true;
  claEditorPart::Edit = false;
  return false;
}

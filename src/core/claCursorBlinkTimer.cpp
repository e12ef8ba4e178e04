/*
 * Flips the caret's flag on each tick and asks the project's canvas for a repaint; without a
 * project or canvas the flag still flips.
 */
#include "claCursorBlinkTimer.h"

#include "claCanvasView.h"
#include "claProject.h"

claCursorBlinkTimer::claCursorBlinkTimer(claProject* base) : mBase(base) {
  setInterval(500);
  setSingleShot(false);
  connect(this, &QTimer::timeout, this, [this] { Event_Action(); });
}

void claCursorBlinkTimer::Activate() {
  CursorVisible = true;
  start();
}

void claCursorBlinkTimer::Deactivate() {
  // No repaint is requested here; only the flag changes.
  CursorVisible = false;
  stop();
}

void claCursorBlinkTimer::Event_Action() {
  CursorVisible = !CursorVisible;
  claCanvasView* canvas = mBase ? mBase->Editor : nullptr;
  if (!canvas) return;
  if (CaretRect.isValid())
    canvas->RefreshRect(CaretRect);
  else
    canvas->Refresh(false);
}

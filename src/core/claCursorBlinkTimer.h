#pragma once

#include <QRect>
#include <QTimer>

class claProject;

// Blinks the caret of in-canvas text editing: every 500 ms the caret flips between shown and
// hidden and the canvas of the project repaints the caret's box (CaretRect, canvas pixels, kept
// up to date by the text drawing) - not the whole canvas. Until a caret has been drawn its box
// is unknown and the whole canvas is repainted. It lives with the rich text in the document layer
// and reaches the canvas only through the project's canvas view.
class claCursorBlinkTimer : public QTimer {
 public:
  explicit claCursorBlinkTimer(claProject* base);

  bool CursorVisible = false;
  QRect CaretRect;
  claProject* Base() const { return mBase; }
  void SetBase(claProject* project) { mBase = project; }

  // Visible phase first, then blinking.
  void Activate();
  // Hidden, and no more repaints.
  void Deactivate();
  // The tick; public so that a test can run it without waiting.
  void Event_Action();

 private:
  claProject* mBase;
};

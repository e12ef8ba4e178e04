#pragma once

#include <QTimer>

class claEditor;

// Applies the scroll-bar geometry that the last paint left in the canvas's fields to its two
// scroll bars, once, as soon as the event loop runs again (painting never changes the controls
// itself). Each property is set only when it differs; the horizontal bar is sized before the
// vertical bar is hidden.
class claUpdateScrollbars : public QObject {
 public:
  explicit claUpdateScrollbars(claEditor* parent);

  claEditor* Parent() const { return mParent; }
  // The tick; public so that a test can run it without the event loop.
  void Event_Action();
  bool IsPending() const { return mTimer.isActive(); }

 private:
  claEditor* mParent;
  QTimer mTimer;
};

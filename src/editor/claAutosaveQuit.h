#pragma once

#include <QPointer>

#include "claMainThreadExecutor.h"

class winDocument;

// Asks again for the close that had to wait while a window's autosave copy was being written. Made on
// the main thread (with the autosave writer, or after an ordinary save) and run where that write
// ends (the writer's thread, or the main thread) through the main-thread executor. On the main thread the request is queued, not carried
// out at once: the write that ends may itself run inside a close of the window.
//
// A close that was part of a quit quits the program again; a close of the window alone closes that
// window alone. Either way the close guard then asks about unsaved changes as usual.
class claAutosaveQuit : public claMainThreadExecutor {
 public:
  // A guarded pointer: the window may go before the request runs. Made on the main thread.
  explicit claAutosaveQuit(QPointer<winDocument> window) : mWindow(std::move(window)) {}

 protected:
  void Event_RunInMainThread() override;

 private:
  QPointer<winDocument> mWindow;
};

#include "claAutosaveQuit.h"

#include <QCoreApplication>
#include <QTimer>

#include "winDocument.h"

void claAutosaveQuit::Event_RunInMainThread() {
  winDocument* window = mWindow.data();
  // The window went while its write stopped (closed through another path): nothing waits.
  if (!window || !window->QuitAfterSave) return;
  const bool quit = window->QuitAfterSaveApplication;
  window->QuitAfterSave = false;
  window->QuitAfterSaveApplication = false;
  if (quit) {
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
  } else {
    QPointer<winDocument> guard(window);
    QTimer::singleShot(0, window, [guard] {
      if (guard) guard->close();
    });
  }
}

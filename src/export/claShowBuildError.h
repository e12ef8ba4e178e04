#pragma once

#include "claMainThreadExecutor.h"

#include <QString>

class claCreateWebsite;

// A plain build-error report: the user reads it on the main thread while the reporting build thread
// waits, and the build run is cancelled, whichever way the dialog is closed. Constructing the object
// shows the report; it returns once the user has closed it.
class claShowBuildError : public claMainThreadExecutor {
 public:
  claShowBuildError(claCreateWebsite* website, const QString& message, const QString& explanation,
                    bool showInfoLink);

  QString Message;
  claCreateWebsite* Parent = nullptr;  // not owned: the context keeps its last report
  QString Explanation;
  bool ShowInfoLink = false;

 protected:
  void Event_RunInMainThread() override;
};

#pragma once

#include "claMainThreadExecutor.h"

#include <QString>
#include <functional>

class claUserInterface;

// The program's error message box, shown on the main thread from whichever thread reports the
// error; the constructor returns when the box has been dismissed. Host().Error creates one for
// every error it reports.
class claErrorMessage : public claMainThreadExecutor {
 public:
  // `ui` is where the box goes; null means Host().UserInterface(), looked up on the main thread.
  explicit claErrorMessage(const QString& message, claUserInterface* ui = nullptr);

  const QString& Message() const { return mMessage; }

  // Where the localised texts "AppErrorMessage" and "ButtonOK" come from (a key in, the text
  // out): the host's slot. Set once at start-up on the main thread; until then the language table
  // answers, or the key itself.
  using TextSource = std::function<QString(const QString& key)>;
  static void SetTextSource(TextSource source);

 protected:
  void Event_RunInMainThread() override;

 private:
  QString mMessage;
  claUserInterface* mUserInterface;
};

#pragma once

#include <QString>
#include <memory>

// The small services of the desktop around the program that the host holds: keeping the computer
// awake while a job works, and telling the user something through the system's notifications.
// The application installs the desktop's implementations; without them (tools, tests of the layers
// below the windows) the host has none and callers carry on without.

// A running activity that keeps the computer from idle sleep; destroying it ends the activity.
class claSystemActivity {
 public:
  virtual ~claSystemActivity() = default;
};

class claSleepInhibitor {
 public:
  virtual ~claSleepInhibitor() = default;
  // Begins an activity with `reason` as the system shows it; null when the system offers none.
  virtual std::unique_ptr<claSystemActivity> BeginActivity(const QString& reason) = 0;
};

// One notification: a title, a text, and an action button that opens an address.
struct claUserNotification {
  QString Title;
  QString Text;
  QString ActionCaption;  // empty: no action button
  QString ActionAddress;  // what the action button opens in the user's browser
};

class claUserNotifications {
 public:
  virtual ~claUserNotifications() = default;
  // Whether the desktop can show notifications at all.
  virtual bool Available() const = 0;
  // Shows the notification; main thread only.
  virtual void SendNotification(const claUserNotification& notification) = 0;
};

// The progress sheet of a background job over its document window; destroying it closes the sheet.
class claJobSheet {
 public:
  virtual ~claJobSheet() = default;
};

// A sound effect of the program: the file it plays. Made only for a file that can be opened as a
// sound, so holding one means there is something to play.
struct claSoundFile {
  QString File;
};

// Plays sound effects on the desktop's audio output; main thread only.
class claSoundOutput {
 public:
  virtual ~claSoundOutput() = default;
  virtual void Play(const claSoundFile& sound) = 0;
};

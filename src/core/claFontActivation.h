#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// Makes font files usable for drawing in this program run: each file is written into a folder
// under a name made from its content and added to Qt's application fonts, and the family the
// project declares is recorded (claFontList::SetActivatedFont) under the family Qt draws it as.
//
// Files are told apart by content, not by name, so two different fonts with one file name both
// activate, and the same bytes are written and added once per run whatever their names. Nothing
// is deactivated before the program ends.
//
// Threads: the font database is the main thread's. Activate runs there only; Post may be called
// from any thread.
class claFontActivation {
 public:
  struct Request {
    QString family;  // as the project declares it
    QString type;    // the file's extension, lower case
    QByteArray bytes;
  };

  // Main thread. Activates every request not activated before in this run and records its
  // family. A file that cannot be written or that Qt does not take is skipped silently (the
  // editor then draws with a fallback, the exported site is not affected); it is not retried.
  // Answers how many requests have a drawable family afterwards.
  static int Activate(const QList<Request>& requests, const QString& folder);

  // Activate on the main thread with the run's temporary folder, then `done` there. From the
  // main thread it runs at once; from another thread it is queued and this returns at once.
  // Without an application object nothing runs.
  static void Post(QList<Request> requests, std::function<void()> done);

  // How many files this run added to the font database.
  static qint64 AddedFiles();
};

#pragma once

#include "claMainThreadExecutor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>

// What the program error dialog tells about an exception that nothing handled on purpose: its type,
// its message, its error number and the call stack where it was caught. Built on the thread that
// caught it, so the stack is that thread's.
struct claProgramErrorReport {
  QString TypeName;
  QString Message;
  qint64 Number = 0;
  QStringList Stack;  // one call frame a line, innermost first

  // Type name, message and number, then the stack, one a line, with no line end after the last.
  QString Text() const;

  // The report of `error` (the exception being handled when null), with the caller's stack.
  static claProgramErrorReport FromException(std::exception_ptr error = std::current_exception());
  // The call stack of the calling thread; `skip` frames of the innermost are left out.
  static QStringList CurrentStack(int skip = 1);
};

// Reports an unexpected error: on the main thread, whichever thread reported it, the user sees the
// message with Send, Copy and Ignore; the constructor returns when the answer was carried out (or,
// for Send, the upload started). Nothing leaves the computer unless the user pressed Send, and the
// dialog shows the very text that Send uploads.
class claProgramError : public claMainThreadExecutor {
 public:
  // `message` empty: the default message.
  claProgramError(claProgramErrorReport report, const QString& message);

  const claProgramErrorReport& Report() const { return mReport; }
  const QString& Message() const { return mMessage; }

  // The upload's form body: stack, version, system and error, each value percent-encoded UTF-8.
  static QByteArray UploadBody(const claProgramErrorReport& report, const QString& version, const QString& system);
  // "<name> <long version> (64-Bit)".
  static QString GetAppVersion();
  // The operating system's name and version as the system gives it.
  static QString GetOsVersion();

 protected:
  void Event_RunInMainThread() override;

 private:
  claProgramErrorReport mReport;
  QString mMessage;
};

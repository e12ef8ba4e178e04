#pragma once

#include <QString>
#include <exception>

// Errors of the program's own code. They propagate to the event that started the work; the
// application's top level shows what escapes and carries on.
class claException : public std::exception {
 public:
  explicit claException(QString message) : mMessage(std::move(message)), mUtf8(mMessage.toUtf8()) {}
  const char* what() const noexcept override { return mUtf8.constData(); }
  const QString& Message() const noexcept { return mMessage; }

 private:
  QString mMessage;
  QByteArray mUtf8;
};

// A read of a key that a store does not hold.
class claKeyNotFoundException : public claException {
 public:
  explicit claKeyNotFoundException(const QString& key)
      : claException(QStringLiteral("Key not found: \"%1\"").arg(key)), mKey(key) {}
  const QString& Key() const noexcept { return mKey; }

 private:
  QString mKey;
};

// A required object (project, journal, stream, application) is missing.
class claNilObjectException : public claException {
 public:
  using claException::claException;
};

class claOutOfBoundsException : public claException {
 public:
  using claException::claException;
};

// A stream could not be read or written: the device failed, or the data ended early.
class claIOException : public claException {
 public:
  using claException::claException;
};

// Data that is not what it claims to be: a damaged or foreign record.
class claFormatException : public claException {
 public:
  using claException::claException;
};

class QFileDevice;

// A failure of the world around the program rather than of its code: the disk is full, a folder is
// read-only, missing or gone, the user may not write there. A build ends such a run as refused and
// tells the reason; only the program's own faults offer an error report.
class claFileSystemException : public claIOException {
 public:
  // `message` is the whole sentence the user reads, naming `path` and the system's `reason`.
  claFileSystemException(QString message, QString path, QString reason, int error)
      : claIOException(std::move(message)), mPath(std::move(path)), mReason(std::move(reason)), mError(error) {}
  // "<doing> <path>: <the system's text for error>", as in "Cannot write the file /a/b: No space left
  // on device".
  static claFileSystemException Of(const QString& doing, const QString& path, int error);
  // The same with the reason a Qt file device gives; where it gives none that says anything (Qt
  // loses the system's error between its buffer and its file engine), errno's, as Try keeps it.
  static claFileSystemException Of(const QString& doing, const QString& path, const QFileDevice& device, int error);

  // The reason of a failure of `device`: its own, or where it gives none that says anything,
  // `error`'s (errno as the failed call left it; 0: none known).
  static QString ReasonOf(const QFileDevice& device, int error);

  // Runs `call` on a file device with errno cleared and answers what it answered; a failure then
  // throws Of(doing, path, device, errno). For writes and commits of QFile and QSaveFile.
  template <typename Call>
  static void Try(const QString& doing, const QString& path, const QFileDevice& device, Call&& call);

  const QString& Path() const noexcept { return mPath; }
  const QString& Reason() const noexcept { return mReason; }
  int Error() const noexcept { return mError; }

 private:
  static int ClearError();
  static int LastError();

  QString mPath;
  QString mReason;
  int mError = 0;  // errno; 0 when the system said nothing
};

template <typename Call>
void claFileSystemException::Try(const QString& doing, const QString& path, const QFileDevice& device, Call&& call) {
  ClearError();
  if (!call()) throw Of(doing, path, device, LastError());
}

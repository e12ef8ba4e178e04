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

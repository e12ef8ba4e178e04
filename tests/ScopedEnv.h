#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Sets an environment variable for the scope and puts the old value back, or unsets it again.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value)
      : mName(name), mHad(qEnvironmentVariableIsSet(name)), mOld(qgetenv(name)) {
    qputenv(name, value);
  }
  ScopedEnv(const char* name, const QString& value) : ScopedEnv(name, value.toUtf8()) {}
  ScopedEnv(const char* name, const char* value) : ScopedEnv(name, QByteArray(value)) {}
  ~ScopedEnv() {
    if (mHad)
      qputenv(mName, mOld);
    else
      qunsetenv(mName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* mName;
  bool mHad;
  QByteArray mOld;
};

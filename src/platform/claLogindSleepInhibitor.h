#pragma once

#include "claSystemServices.h"

#include <QDBusConnection>

// Keeps the computer from idle sleep through systemd-logind: Inhibit("sleep:idle", ...) hands out a
// file descriptor that holds the lock until it is closed. Without a system bus or logind the
// activity is simply none.
class claLogindSleepInhibitor : public claSleepInhibitor {
 public:
  explicit claLogindSleepInhibitor(QDBusConnection bus = QDBusConnection::systemBus());
  std::unique_ptr<claSystemActivity> BeginActivity(const QString& reason) override;

 private:
  QDBusConnection mBus;
};

#pragma once

#include "claSystemServices.h"
#include "support/claWaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

// A shared log of what happened in which order: the jobs' handlers, sheets and activities write
// into it from any thread.
class claEventLog {
 public:
  void Add(const QString& entry) {
    QMutexLocker lock(&mMutex);
    mEntries << entry;
  }
  QStringList Entries() const {
    QMutexLocker lock(&mMutex);
    return mEntries;
  }
  void Clear() {
    QMutexLocker lock(&mMutex);
    mEntries.clear();
  }

 private:
  mutable QMutex mMutex;
  QStringList mEntries;
};

// A sleep inhibitor that notes each activity's begin (with its reason) and end.
class claRecordingSleepInhibitor : public claSleepInhibitor {
 public:
  explicit claRecordingSleepInhibitor(claEventLog& log) : mLog(log) {}
  std::unique_ptr<claSystemActivity> BeginActivity(const QString& reason) override {
    mLog.Add(QStringLiteral("activity begins: ") + reason);
    return std::make_unique<Activity>(mLog);
  }

 private:
  class Activity : public claSystemActivity {
   public:
    explicit Activity(claEventLog& log) : mLog(log) {}
    ~Activity() override { mLog.Add(QStringLiteral("activity ends")); }

   private:
    claEventLog& mLog;
  };
  claEventLog& mLog;
};

// Which thread the caller runs on, as the log notes it.
inline QString ThreadName() {
  return QThread::currentThread() == QCoreApplication::instance()->thread() ? QStringLiteral("main")
                                                                             : QStringLiteral("worker");
}

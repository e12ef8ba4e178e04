#pragma once

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

// Set while the web text editor closes an in-place edit and writes the page's HTML back into the
// text item. A build job must not read the project meanwhile: it waits, on its worker thread,
// until the write-back has cleared the mark, for a limited time only, so that a write-back that
// never ends cannot hang the job.
class claQuitEdit {
 public:
  void Set(bool quitting) {
    QMutexLocker lock(&mMutex);
    mQuitting = quitting;
    if (!quitting) mCleared.wakeAll();
  }
  bool IsSet() const {
    QMutexLocker lock(&mMutex);
    return mQuitting;
  }
  // True once the mark is clear (at once when it is); false when `ms` passed first.
  bool WaitCleared(int ms) const {
    QMutexLocker lock(&mMutex);
    QDeadlineTimer deadline(ms);
    while (mQuitting)
      if (!mCleared.wait(&mMutex, deadline)) return !mQuitting;
    return true;
  }

  // How long a build waits for the write-back.
  static constexpr int kWaitMs = 10000;

 private:
  mutable QMutex mMutex;
  mutable QWaitCondition mCleared;
  bool mQuitting = false;
};

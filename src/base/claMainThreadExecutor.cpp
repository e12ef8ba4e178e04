#include "claMainThreadExecutor.h"

#include "claException.h"

#include <QCoreApplication>
#include <exception>

void claMainThreadExecutor::Run() {
  if (mStarted) return;
  mStarted = true;

  QCoreApplication* const app = QCoreApplication::instance();
  if (!app) throw claNilObjectException(QStringLiteral("The application object does not exist."));

  if (QThread::currentThread() == app->thread()) {
    mCallerThread = nullptr;
    Event_RunInMainThread();
    return;
  }

  mCallerThread = QThread::currentThread();
  // Written on the main thread before the blocking call returns; the hand-off orders the reads.
  bool ran = false;
  std::exception_ptr error;
  const bool queued = QMetaObject::invokeMethod(
      app,
      [this, &ran, &error] {
        ran = true;
        try {
          Event_RunInMainThread();
        } catch (...) {
          error = std::current_exception();
        }
        mRunFinished.store(true, std::memory_order_release);
      },
      Qt::BlockingQueuedConnection);
  if (!queued) throw claException(QStringLiteral("The work could not be handed to the main thread."));
  if (error) std::rethrow_exception(error);
  // Qt releases a blocked caller when it discards the queued call unrun (application shutdown).
  if (!ran) throw claException(QStringLiteral("The main thread ended before it ran the work."));
}

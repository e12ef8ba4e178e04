#pragma once

#include <QPointer>
#include <QThread>
#include <atomic>

// Runs a piece of work on the main thread and waits until it has run. Each kind of work is a
// subclass: its constructor stores the inputs and calls Run() as its last step, the work is done
// in Event_RunInMainThread, and results are left in members the creator reads afterwards.
//
// Called on the main thread, Run() does the work at once (a blocking hand-off to ourselves would
// deadlock). Called on a worker, it queues the work to the main thread's event loop and blocks
// the worker until the work is done, so the work may show modal dialogs meanwhile. An exception
// thrown by the work is caught on the main thread and rethrown on the waiting worker, which is
// released either way.
class claMainThreadExecutor {
 public:
  virtual ~claMainThreadExecutor() = default;
  claMainThreadExecutor(const claMainThreadExecutor&) = delete;
  claMainThreadExecutor& operator=(const claMainThreadExecutor&) = delete;

  // Runs the work once and returns when it has run; later calls do nothing. Throws
  // claNilObjectException without an application object, and a claException when the main
  // thread dropped the work unrun (the application was shutting down).
  void Run();

  // The worker that ran this object; null when it ran on the main thread (or that worker's
  // QThread object no longer exists).
  QThread* CallerThread() const { return mCallerThread.data(); }
  // True once the main thread has finished the work for a waiting worker, also when the work
  // threw; stays false when the work ran directly on the main thread.
  bool RunFinished() const { return mRunFinished.load(std::memory_order_acquire); }

 protected:
  claMainThreadExecutor() = default;

  // The work, always raised on the main thread. A subclass without work runs nothing.
  virtual void Event_RunInMainThread() {}

 private:
  QPointer<QThread> mCallerThread;
  std::atomic<bool> mRunFinished{false};
  bool mStarted = false;
};

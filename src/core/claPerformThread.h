#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <exception>
#include <memory>

#include "claPerformProgress.h"
#include "claProgramError.h"

class QThread;
class claJobSheet;
class claSystemActivity;

// The base of every long piece of work on a document: a job. A subclass overrides up to three
// handlers: Event_ThreadStart runs on the main thread inside Run, before the worker exists (set-up
// that needs the user); Event_ThreadRun does the work on a worker thread and touches no window,
// reporting how far it came through Progress; Event_ThreadFinish runs on the main thread after the
// progress sheet has closed and hands the result to the interface.
//
// While the job runs its document window shows the progress sheet, the computer is kept from idle
// sleep, and Busy(document) answers true: the window then holds every input it is given (nothing
// else touches the project) and keeps its commands, a close included, for after the job. Both the sheet and the activity end whatever the handlers do:
// an exception that escapes Event_ThreadRun is reported in the program error dialog, after the
// sheet has closed, and Event_ThreadFinish still runs (with Failed() true) so that a job always
// hands back its outcome.
//
// Lifetime: a job is made with std::make_shared and keeps itself alive from Run until its finish
// has returned, whatever its creator keeps. Run, the finish and the destructor belong to the main
// thread.
class claPerformThread : public QObject, public std::enable_shared_from_this<claPerformThread> {
  Q_OBJECT
 public:
  // `document` is the window the job works for (the sheet's parent); null for none.
  claPerformThread(QObject* document, const QString& caption);
  ~claPerformThread() override;
  claPerformThread(const claPerformThread&) = delete;
  claPerformThread& operator=(const claPerformThread&) = delete;

  // Opens the sheet, begins the activity, raises ThreadStart and starts the worker; returns without
  // waiting for the work. Runs a job once; later calls do nothing. An exception of ThreadStart
  // closes the sheet, ends the activity and passes to the caller; the work is not started then.
  void Run();

  // The window the job works for. Written only by the constructor; the window stays open while
  // the job runs (it refuses to close), so the worker may read it.
  QObject* Document() const { return mDocument; }
  const QString& Caption() const { return mCaption; }
  // Written by the worker (absolute values), read by the sheet's poll.
  claPerformProgress Progress;

  // Between Run and the end of the finish.
  bool Running() const { return mState == State::Started; }
  bool IsFinished() const { return mState == State::Finished; }
  // Event_ThreadRun ended by an exception; valid in Event_ThreadFinish and afterwards.
  bool Failed() const { return static_cast<bool>(mError); }
  // Whether a job is running for `document`. Main thread only.
  static bool Busy(const QObject* document);
  // Sent to the document (QCoreApplication::sendEvent, main thread) just before the worker starts,
  // and after the finish. In between the worker reads the document's model: the window shows what
  // it showed and reads nothing of the model, whose caches the build fills.
  static QEvent::Type StartedEvent();
  static QEvent::Type EndedEvent();

 Q_SIGNALS:
  // After Event_ThreadFinish has returned and the activity has ended.
  void Finished();

 protected:
  virtual void Event_ThreadStart() {}
  virtual void Event_ThreadRun() {}
  virtual void Event_ThreadFinish() {}

 private:
  enum class State { Created, Started, Finished };
  void Event_Run();          // worker
  void CallThreadFinish();   // main thread, the hand-off of the end of the work
  void EndRun();

  QObject* mDocument;
  QPointer<QObject> mDocumentGuard;  // for unregistering a window that went meanwhile
  QString mCaption;
  State mState = State::Created;
  std::unique_ptr<QThread> mThread;
  std::unique_ptr<claJobSheet> mSheet;
  std::unique_ptr<claSystemActivity> mActivity;
  std::shared_ptr<claPerformThread> mKeepAlive;
  std::exception_ptr mError;           // written by the worker before the hand-off
  claProgramErrorReport mErrorReport;  // idem
  QString mStartFailure;               // the worker could not start: why, told at the finish
  bool mOutOfMemory = false;           // the work ended as memory ran out; written by the worker
  std::atomic<bool> mWorkDone{false};  // the hand-off: set by the worker after all it wrote
};

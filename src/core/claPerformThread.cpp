#include "claPerformThread.h"

#include "Multilingual.h"
#include "claException.h"
#include "claHost.h"
#include "claOutOfMemory.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

namespace {
// The windows with a running job and how many run for each; main thread only.
QHash<const QObject*, int>& BusyDocuments() {
  static QHash<const QObject*, int> documents;
  return documents;
}
}  // namespace

claPerformThread::claPerformThread(QObject* document, const QString& caption)
    : mDocument(document), mDocumentGuard(document), mCaption(caption) {}

claPerformThread::~claPerformThread() {
  // A job is released only after its finish, so its worker has ended; waiting covers a job that
  // is torn down with the application.
  if (mThread) mThread->wait();
}

bool claPerformThread::Busy(const QObject* document) { return document && BusyDocuments().value(document) > 0; }

void claPerformThread::Run() {
  if (mState != State::Created) return;
  if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
    throw claException(QStringLiteral("A job is started on the main thread."));
  // Throws std::bad_weak_ptr for a job that was not made by std::make_shared: it could not keep
  // itself alive then.
  mKeepAlive = shared_from_this();
  mState = State::Started;
  if (mDocument) ++BusyDocuments()[mDocument];

  mActivity = Host().BeginActivity(QStringLiteral("Solvanto ") + mCaption);
  mSheet = Host().OpenJobSheet(mDocument, mCaption, Progress);
  try {
    Event_ThreadStart();
  } catch (...) {
    EndRun();
    throw;
  }
  if (mDocument) {
    QEvent started(StartedEvent());
    QCoreApplication::sendEvent(mDocument, &started);
  }
  mThread.reset(QThread::create([this] { Event_Run(); }));
  mThread->start(QThread::NormalPriority);
  if (!mThread->isRunning() && !mThread->isFinished()) {
    // The system gave no thread (a task limit, no address space left): the job ends with that
    // reason at the next turn of the event loop, as a job whose work failed; nothing waits for it.
    mError = std::make_exception_ptr(claException(
        QStringLiteral("\"%1\" could not start: the system gave no thread for it.").arg(mCaption)));
    mStartFailure = QStringLiteral("\"%1\" could not start: the system gave no thread for it. Close other programs "
                                   "or windows and try again.")
                        .arg(mCaption);
    mWorkDone.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(this, &claPerformThread::CallThreadFinish, Qt::QueuedConnection);
  }
}

void claPerformThread::Event_Run() {
  try {
    Event_ThreadRun();
  } catch (const std::bad_alloc&) {
    // The machine's memory, not a fault of the program: its reason, with what to do, and no
    // report to send.
    claOutOfMemory::NoteShort();
    mError = std::current_exception();
    mOutOfMemory = true;
  } catch (...) {
    // Kept for the main thread, with the stack of the worker where the work broke off.
    mError = std::current_exception();
    mErrorReport = claProgramErrorReport::FromException(mError);
  }
  mWorkDone.store(true, std::memory_order_release);
  // The end of the work reaches the main thread at the next turn of its event loop.
  QMetaObject::invokeMethod(this, &claPerformThread::CallThreadFinish, Qt::QueuedConnection);
}

void claPerformThread::CallThreadFinish() {
  mThread->wait();
  // Qt's queue orders the worker's writes before this call; the acquire states that order where a
  // thread sanitizer sees it, which does not look into Qt's own locks.
  mWorkDone.load(std::memory_order_acquire);
  // The sheet goes first, so that the error dialog and whatever the finish shows are not under it.
  mSheet.reset();
  // A thread the system refused, or memory that ran out, is no fault of the program: its reason,
  // without an error report.
  if (!mStartFailure.isEmpty())
    Host().Error(mStartFailure);
  else if (mOutOfMemory)
    Host().Error(Multilingual::GetString(QStringLiteral("AppNoMemory"), mCaption));
  else if (mError)
    Host().ProgramError(mErrorReport);
  try {
    Event_ThreadFinish();
  } catch (...) {
    Host().ProgramError();
  }
  EndRun();
}

void claPerformThread::EndRun() {
  mSheet.reset();
  mActivity.reset();
  if (mDocumentGuard && mDocument) {
    auto it = BusyDocuments().find(mDocument);
    if (it != BusyDocuments().end() && --it.value() <= 0) BusyDocuments().erase(it);
  } else if (mDocument) {
    BusyDocuments().remove(mDocument);
  }
  mState = State::Finished;
  if (mDocumentGuard) {
    QEvent ended(EndedEvent());
    QCoreApplication::sendEvent(mDocumentGuard.data(), &ended);
  }
  Q_EMIT Finished();
  // Let go of itself once this call has returned, not inside it.
  std::shared_ptr<claPerformThread> keep = std::move(mKeepAlive);
  if (auto* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [keep = std::move(keep)] {}, Qt::QueuedConnection);
}

QEvent::Type claPerformThread::StartedEvent() {
  static const auto type = QEvent::Type(QEvent::registerEventType());
  return type;
}

QEvent::Type claPerformThread::EndedEvent() {
  static const auto type = QEvent::Type(QEvent::registerEventType());
  return type;
}

#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <type_traits>
#include <utility>

#include "claSftpClient.h"

// The SFTP session of one connection on a thread of its own. libssh waits for the server in
// every call, and a slow or silent server must not hold up the thread of the window: the owner
// hands the session one call at a time and goes on when its result arrives as a queued event on
// the owner's thread, as it does on a socket's signals.
//
// Calls run in the order given; the client (claSftpClient) is touched only on the worker thread,
// except Stop, Abort and QueueAddition, which are for the owner. A worker is not deleted but released: Release
// queues the end of the session (disconnect and free on the worker thread), drops every result
// not yet delivered, and the object deletes itself once its thread has ended. A session that does
// not end in time (a server that stopped answering) has its connection cut, so the thread never
// outlives its call by long.
class claSftpWorker : public QThread {
 public:
  // How long a released session may take to say goodbye before its connection is cut.
  static constexpr int kCloseGraceMs = 2000;

  claSftpWorker();

  // Runs `work(client)` on the worker thread after the calls given before it; `done(result)` then
  // runs on the owner's thread, unless the worker was released meanwhile.
  template <typename Work, typename Done>
  void Call(Work work, Done done) {
    using Result = std::invoke_result_t<Work&, claSftpClient&>;
    ++mPending;
    Post([this, work = std::move(work), done = std::move(done)]() mutable {
      // Over before its result is on its way: an owner that lets the worker go on that result
      // leaves no call under way.
      mInCall = true;
      Result result = work(mClient);
      mInCall = false;
      QMetaObject::invokeMethod(
          this,
          [this, done = std::move(done), result = std::move(result)]() mutable {
            --mPending;
            if (!mReleased) done(std::move(result));
          },
          Qt::QueuedConnection);
    });
  }

  // From the worker thread, inside a call: `news` runs on the owner's thread after what was told
  // before and before the call's result, unless the worker was released meanwhile. For a call
  // that tells its steps as they end (each file of a batch).
  void Tell(std::function<void()> news) {
    QMetaObject::invokeMethod(
        this,
        [this, news = std::move(news)] {
          if (!mReleased) news();
        },
        Qt::QueuedConnection);
  }

  // From the worker thread, inside a call that waits for the server: a descriptor that becomes
  // readable when another call is queued or the worker is released, and whether one waits (the
  // call then returns, and what it left unanswered is read by the next).
  int WakeFd() const { return mWakeFd; }
  bool CallWaiting();

  // A call under way: true from Call until its result reached the owner's thread.
  bool Busy() const { return mPending > 0; }
  // The transfer under way ends between two chunks; the session stays usable.
  void Stop() { mClient.Stop(); }
  // The connection is cut: the call under way fails at once, and every later one.
  void Abort() { mClient.Abort(); }
  // An addition for a batch under way to take into its stream (claSftpClient::QueueAddition);
  // a call that sends the queued ones follows it, for those no batch takes.
  void QueueAddition(const QByteArray& bytes, const QString& remote, claSftpClient::AppendTold told) {
    mClient.QueueAddition(bytes, remote, std::move(told));
  }
  // From the owner's thread; the pointer must not be used afterwards. `waitMs` > 0: waits that
  // long for the session's end (for an owner that goes), cutting the connection when it is late.
  void Release(int waitMs = 0);
  // For a process about to end, from its main thread: every released session whose thread still
  // runs has its connection cut and is waited for, up to `waitMs` in all. The process's library
  // clean-up at exit would otherwise pull the encryption's locks out from under a thread still
  // saying goodbye, and the process would crash after its work was done. No caller needs to call
  // it: the same end comes to every session still running, released or not, when the process
  // ends (from exit, before the encryption library's and libssh's own clean-up); a program may
  // call it earlier, to have it over before its other teardown.
  static void EndReleased(int waitMs = 10000);
  // How many calls the process's end (EndReleased, or the same end at exit) found still under
  // way, uncut, and had to cut and wait for: none, when every owner let go of its sessions as it
  // should (a released session's call is cut at its release, nobody wanting its result).
  static int CallsCutAtEnd() { return sCallsCutAtEnd; }

 protected:
  void run() override;

 private:
  ~claSftpWorker() override;
  void Post(std::function<void()> task);
  // The process ends: every worker whose thread still runs, released or not, is cut and waited for.
  friend class claSftpWorkersAtExit;
  // Cuts the connection of each worker named and ends its thread at its next wait, then waits up
  // to `waitMs` in all for them; `releasedOnly`: those released alone.
  static void EndRunning(bool releasedOnly, int waitMs);

  claSftpClient mClient;
  std::mutex mLock;
  std::condition_variable mWake;
  int mWakeFd = -1;            // an eventfd, written by Post and Release
  std::deque<std::function<void()>> mTasks;
  bool mQuit = false;          // under mLock
  bool mReleased = false;      // owner's thread
  std::atomic<bool> mInCall = false;  // a call's work runs on the worker thread
  // Every worker that exists, and of those the released ones whose thread has not ended yet; each
  // leaves them in its destructor.
  static std::mutex sEndingLock;
  static std::set<claSftpWorker*> sLiving;
  static std::set<claSftpWorker*> sEnding;
  static std::atomic<int> sCallsCutAtEnd;
  int mPending = 0;            // owner's thread
};

// For std::unique_ptr: a worker is released, never deleted by its owner.
struct claSftpWorkerRelease {
  void operator()(claSftpWorker* worker) const { worker->Release(); }
};

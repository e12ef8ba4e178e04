#include "claSftpWorker.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <libssh/libssh.h>
#include <openssl/crypto.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
void Wake(int fd) {
  const quint64 one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}
}  // namespace

// Made with the first worker: the end of the process ends the workers before the libraries they
// use. What exit does runs in the reverse order of its registration, and both libraries register
// their clean-up (OpenSSL's at exit, libssh's with its unloading, after every exit handler) when
// they are first set up: this object sets them up first, so its end, registered once it is made,
// comes before theirs.
class claSftpWorkersAtExit {
 public:
  claSftpWorkersAtExit() {
    // Asking for nothing would be answered without setting anything up.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    ssh_init();
  }
  ~claSftpWorkersAtExit() { claSftpWorker::EndRunning(false, kWaitMs); }

 private:
  // A worker's connection is cut first, so each ends within one libssh call.
  static constexpr int kWaitMs = 10000;
};

std::mutex claSftpWorker::sEndingLock;
std::set<claSftpWorker*> claSftpWorker::sLiving;
std::set<claSftpWorker*> claSftpWorker::sEnding;
std::atomic<int> claSftpWorker::sCallsCutAtEnd = 0;

claSftpWorker::claSftpWorker() : mWakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  static claSftpWorkersAtExit atExit;
  {
    const std::lock_guard<std::mutex> lock(sEndingLock);
    sLiving.insert(this);
  }
  start();
}

bool claSftpWorker::CallWaiting() {
  std::lock_guard<std::mutex> lock(mLock);
  return mQuit || !mTasks.empty();
}

claSftpWorker::~claSftpWorker() {
  // Only reached once the thread has ended (Release); the wait is for its last instructions.
  wait();
  if (mWakeFd >= 0) ::close(mWakeFd);
  const std::lock_guard<std::mutex> lock(sEndingLock);
  sEnding.erase(this);
  sLiving.erase(this);
}

void claSftpWorker::EndReleased(int waitMs) { EndRunning(true, waitMs); }

void claSftpWorker::EndRunning(bool releasedOnly, int waitMs) {
  std::set<claSftpWorker*> ending;
  {
    const std::lock_guard<std::mutex> lock(sEndingLock);
    ending = releasedOnly ? sEnding : sLiving;
  }
  // No event loop runs here, so none of them is deleted meanwhile. One not released is nobody's
  // any more either: the process ends.
  const QDeadlineTimer deadline(waitMs);
  for (claSftpWorker* worker : ending) {
    if (worker->mInCall && !worker->mClient.Aborted()) ++sCallsCutAtEnd;
    worker->Abort();
    {
      const std::lock_guard<std::mutex> lock(worker->mLock);
      worker->mQuit = true;
    }
    worker->mWake.notify_one();
    Wake(worker->mWakeFd);
  }
  for (claSftpWorker* worker : ending) worker->wait(deadline);
}

void claSftpWorker::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mTasks.push_back(std::move(task));
  }
  mWake.notify_one();
  Wake(mWakeFd);
}

void claSftpWorker::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mLock);
      mWake.wait(lock, [this] { return mQuit || !mTasks.empty(); });
      // Calls still queued at the release are nobody's any more: they are not made.
      if (mQuit) break;
      task = std::move(mTasks.front());
      mTasks.pop_front();
    }
    task();
  }
  mClient.Disconnect();
  // The thread's own encryption state (its random generator, its error queue) goes now, not in
  // the thread's exit: QThread says it finished before that exit has run, and a process that
  // ends meanwhile has the library torn down first, leaving the state of this thread unfreed.
  OPENSSL_thread_stop();
}

void claSftpWorker::Release(int waitMs) {
  mReleased = true;
  // Nobody wants the result of a call under way: it is cut now, so that no libssh call goes on
  // waiting for a server (a login, a request) that the owner's end, or the process's, would
  // then wait out. A session that is idle says its goodbye.
  if (Busy()) Abort();
  Stop();
  {
    std::lock_guard<std::mutex> lock(mLock);
    mQuit = true;
  }
  mWake.notify_one();
  Wake(mWakeFd);
  if (waitMs > 0) {
    if (!wait(QDeadlineTimer(qMin(waitMs, kCloseGraceMs)))) {
      Abort();
      wait(QDeadlineTimer(waitMs));
    }
    if (isFinished()) {
      delete this;
      return;
    }
  }
  // The thread ends on its own: a goodbye to a server that answers takes no time, and one that
  // does not answer gets its connection cut after the grace.
  {
    const std::lock_guard<std::mutex> lock(sEndingLock);
    sEnding.insert(this);
  }
  connect(this, &QThread::finished, this, &QObject::deleteLater);
  QTimer::singleShot(kCloseGraceMs, this, [this] { Abort(); });
  if (isFinished()) deleteLater();
}

#include "claQtPool.h"

#include <QPointer>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace {
constexpr uint kStackSize = 1u << 20;

// Whether the system starts a thread with a stack of `stackSize` bytes (0: the default) now.
// Asked before the pool is, since the pool cannot take back a thread it failed to start.
bool ThreadStarts(size_t stackSize) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  if (stackSize > 0) pthread_attr_setstacksize(&attributes, stackSize);
  pthread_t thread;
  std::atomic<pid_t> task{0};
  const bool started = pthread_create(
                           &thread, &attributes,
                           [](void* into) -> void* {
                             static_cast<std::atomic<pid_t>*>(into)->store(pid_t(::gettid()));
                             return nullptr;
                           },
                           &task) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  pthread_join(thread, nullptr);
  // The join returns before the system has let the task go: under a task limit with room for one
  // the pool's start right after would be refused for the probe's sake. Its entry goes with it.
  const QByteArray entry = "/proc/self/task/" + QByteArray::number(task.load());
  for (int tries = 0; tries < 1000 && ::access(entry.constData(), F_OK) == 0; ++tries) ::usleep(200);
  return true;
}

std::atomic<bool> refusedNow{false};
std::atomic<bool> everRefused{false};  // a start of the pool's, Settle's or a piece's
std::atomic<QtMessageHandler> previousHandler{nullptr};  // while the pool's start is watched

// Qt tells a refused start only by its warning.
bool RefusedStart(const QString& text) { return text.startsWith(QLatin1String("QThread::start: Thread creation error")); }

void WatchStarts(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (RefusedStart(text)) refusedNow = true;
  if (const QtMessageHandler previous = previousHandler.load()) previous(type, context, text);
}

std::atomic<void (*)()> lastResort{nullptr};
std::atomic<QtMessageHandler> beforeLastResort{nullptr};
thread_local bool tOwnStart = false;

// A refused start that is none of a thread of the program's own nor of Settle's probe: a piece
// of Qt's was handed to the pool, and the thread that handed it waits for it next.
void WatchPieces(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (RefusedStart(text) && !tOwnStart && !previousHandler.load()) {
    everRefused = true;
    if (void (*const end)() = lastResort.load()) end();
  }
  if (const QtMessageHandler previous = beforeLastResort.load()) previous(type, context, text);
}
}  // namespace

void claQtPool::SetLastResort(void (*end)()) {
  const bool watching = lastResort.exchange(end) != nullptr;
  if (end && !watching) beforeLastResort = qInstallMessageHandler(WatchPieces);
  if (!end && watching) qInstallMessageHandler(beforeLastResort.exchange(nullptr));
}

bool claQtPool::HasLastResort() { return lastResort.load() != nullptr; }

bool claQtPool::Refused() { return everRefused.load(); }

claQtPool::OwnStart::OwnStart() { tOwnStart = true; }

claQtPool::OwnStart::~OwnStart() { tOwnStart = false; }

bool claQtPool::Settle() {
  static std::mutex lock;
  // The pool settled, and the one whose own start was refused; under lock. An application made
  // anew (tests) comes with a pool of its own, settled anew.
  static QPointer<QThreadPool> settled, broken;
  const std::lock_guard<std::mutex> guard(lock);
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool) return false;
  if (pool == settled) return true;
  // The pieces need little: a small stack lets the thread start wherever the program can run at all.
  if (pool->stackSize() == 0) pool->setStackSize(kStackSize);
  if (pool == broken || !ThreadStarts(size_t(pool->stackSize()))) return false;
  pool->setMaxThreadCount(1);
  pool->setExpiryTimeout(-1);
  refusedNow = false;
  previousHandler = qInstallMessageHandler(WatchStarts);
  // The kept thread makes its records (Qt's event dispatcher among them) only once it runs, after
  // start returned: settled is a thread that ran its first piece, so that memory that runs short
  // later (a cap, a busy machine) cannot meet that start, which Qt ends the process for.
  auto ran = std::make_shared<QSemaphore>();
  pool->start([ran] { ran->release(); });
  qInstallMessageHandler(previousHandler.exchange(nullptr));
  if (!refusedNow) ran->acquire();
  (refusedNow ? broken : settled) = pool;
  if (refusedNow) everRefused = true;
  return !refusedNow;
}

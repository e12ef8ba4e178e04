#include "claThreadBudget.h"

#include "claOutOfMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>
#include <system_error>

namespace {
QByteArray ReadSmallFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(64 * 1024);
}

// The processors a quota of `quota` microseconds in every `period` gives, rounded up; 0 for none.
int ProcessorsOf(double quota, double period) {
  if (!(quota > 0) || !(period > 0)) return 0;
  return int(std::min(std::ceil(quota / period), double(std::numeric_limits<int>::max())));
}

// One cgroup hierarchy the process is in: the folder of its own group, and the mount it is below.
struct Group {
  QString folder;
  QString mount;
};

// The group folder of the process in the hierarchy of version 2, or in that of version 1 which
// holds `controller` ("cpu", "pids"), where mountinfo says it is mounted.
std::optional<Group> FindGroup(const QString& root, bool version2, const QByteArray& controller = "cpu") {
  QString path;
  bool found = false;
  for (const QByteArray& line : ReadSmallFile(root + QStringLiteral("/proc/self/cgroup")).split('\n')) {
    const QList<QByteArray> parts = line.split(':');
    if (parts.size() < 3) continue;
    const bool match = version2 ? parts[0] == "0" && parts[1].isEmpty() : parts[1].split(',').contains(controller);
    if (!match) continue;
    path = QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2));
    found = true;
    break;
  }
  if (!found) return std::nullopt;
  for (const QByteArray& line : ReadSmallFile(root + QStringLiteral("/proc/self/mountinfo")).split('\n')) {
    // id parent major:minor root mount-point options [optional fields] - type source super-options
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype dash = fields.indexOf("-");
    if (dash < 5 || dash + 3 >= fields.size()) continue;
    const QByteArray type = fields.value(dash + 1);
    if (version2 ? type != "cgroup2" : (type != "cgroup" || !fields.value(dash + 3).split(',').contains(controller)))
      continue;
    // A mount of a part of the tree (a container's own group) shows the paths below its root.
    const QString mountRoot = QString::fromUtf8(fields[3]);
    QString relative = path;
    if (mountRoot != u"/" && (relative == mountRoot || relative.startsWith(mountRoot + u'/')))
      relative = relative.mid(mountRoot.size());
    else if (mountRoot != u"/")
      relative = QString();
    const QString mount = root + QString::fromUtf8(fields[4]);
    return Group{QDir::cleanPath(mount + u'/' + relative), QDir::cleanPath(mount)};
  }
  return std::nullopt;
}

// The smallest quota of the group and the groups above it up to the mount; 0 when none is set.
int SmallestQuota(const Group& group, const std::function<int(const QString&)>& quotaOf) {
  int smallest = 0;
  QString folder = group.folder;
  for (;;) {
    const int here = quotaOf(folder);
    if (here > 0) smallest = smallest == 0 ? here : std::min(smallest, here);
    if (folder.size() <= group.mount.size()) break;
    folder = QFileInfo(folder).path();
  }
  return smallest;
}
}  // namespace

int claThreadBudget::QuotaProcessors(const QString& root) {
  const QString base = root == u"/" ? QString() : QDir::cleanPath(root);
  int quota = 0;
  const auto keep = [&quota](int q) {
    if (q > 0) quota = quota == 0 ? q : std::min(quota, q);
  };
  if (const auto group = FindGroup(base, true))
    keep(SmallestQuota(*group, [](const QString& folder) {
      // "max 100000" is no quota; "50000 100000" half a processor.
      const QList<QByteArray> parts = ReadSmallFile(folder + QStringLiteral("/cpu.max")).simplified().split(' ');
      if (parts.size() < 2 || parts[0] == "max") return 0;
      return ProcessorsOf(parts[0].toDouble(), parts[1].toDouble());
    }));
  if (const auto group = FindGroup(base, false))
    keep(SmallestQuota(*group, [](const QString& folder) {
      const QByteArray quota = ReadSmallFile(folder + QStringLiteral("/cpu.cfs_quota_us")).trimmed();
      const QByteArray period = ReadSmallFile(folder + QStringLiteral("/cpu.cfs_period_us")).trimmed();
      return ProcessorsOf(quota.toDouble(), period.toDouble());
    }));
  return quota;
}

namespace {
// The tasks the group `folder` and the groups above it up to `mount` still take: the least of
// pids.max less pids.current over them; -1 when none sets a bound.
qint64 GroupTaskRoom(const Group& group) {
  qint64 room = -1;
  QString folder = group.folder;
  for (;;) {
    const QByteArray most = ReadSmallFile(folder + QStringLiteral("/pids.max")).trimmed();
    bool number = false;
    const qint64 bound = most.toLongLong(&number);
    if (number) {
      const qint64 current = ReadSmallFile(folder + QStringLiteral("/pids.current")).trimmed().toLongLong();
      const qint64 here = std::max<qint64>(0, bound - current);
      room = room < 0 ? here : std::min(room, here);
    }
    if (folder.size() <= group.mount.size()) break;
    folder = QFileInfo(folder).path();
  }
  return room;
}

// The value of the field `name` ("Uid:", "Threads:") of a /proc status text: its first number, or
// its words.
QList<QByteArray> StatusField(const QByteArray& status, const QByteArray& name) {
  for (const QByteArray& line : status.split('\n'))
    if (line.startsWith(name)) return line.mid(name.size()).simplified().split(' ');
  return {};
}
}  // namespace

qint64 claThreadBudget::SpareTasks(const QString& root) {
  const QString base = root == u"/" ? QString() : QDir::cleanPath(root);
  qint64 room = std::numeric_limits<qint64>::max();
  // A cgroup's bound holds for everyone in it, the superuser too.
  for (const bool version2 : {true, false})
    if (const auto group = FindGroup(base, version2, "pids"))
      if (const qint64 here = GroupTaskRoom(*group); here >= 0) room = std::min(room, here);
  // The task limit counts every thread and process of the real user; the system does not hold the
  // superuser or a process allowed to raise its limits (CAP_SYS_ADMIN, CAP_SYS_RESOURCE) to it.
  const QByteArray self = ReadSmallFile(base + QStringLiteral("/proc/self/status"));
  const QList<QByteArray> uids = StatusField(self, "Uid:");
  const QList<QByteArray> capabilities = StatusField(self, "CapEff:");
  const quint64 effective = capabilities.isEmpty() ? 0 : capabilities.front().toULongLong(nullptr, 16);
  const bool exempt = uids.isEmpty() || uids.front() == "0" || (effective & ((quint64(1) << 21) | (quint64(1) << 24)));
  QByteArray limits = ReadSmallFile(base + QStringLiteral("/proc/self/limits"));
  qint64 limit = -1;
  for (const QByteArray& line : limits.split('\n'))
    if (line.startsWith("Max processes")) {
      bool number = false;
      limit = line.mid(int(qstrlen("Max processes"))).simplified().split(' ').value(0).toLongLong(&number);
      if (!number) limit = -1;  // "unlimited"
    }
  if (exempt || limit < 0) return room;
  qint64 tasks = 0;
  const QDir proc(base + QStringLiteral("/proc"));
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool pid = false;
    entry.toLongLong(&pid);
    if (!pid) continue;
    const QByteArray status = ReadSmallFile(proc.filePath(entry) + QStringLiteral("/status"));
    if (StatusField(status, "Uid:").value(0) != uids.front()) continue;
    tasks += StatusField(status, "Threads:").value(0).toLongLong();
  }
  return std::min(room, std::max<qint64>(0, limit - tasks));
}

int claThreadBudget::UsableProcessors() {
  // A container's quota does not change while the program runs; the affinity may (taskset -p).
  static const int quota = QuotaProcessors();
  int processors = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) processors = CPU_COUNT(&set);
  if (processors <= 0) processors = int(std::max(1u, std::thread::hardware_concurrency()));
  if (quota > 0) processors = std::min(processors, quota);
  return std::max(1, processors);
}

claThreadBudget& claThreadBudget::Process() {
  static claThreadBudget budget;
  return budget;
}

bool claThreadBudget::SettleThreadStacks() {
  static const bool settled = [] {
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0) return false;
    const bool set = pthread_attr_setstacksize(&attributes, kThreadStack) == 0 && pthread_setattr_default_np(&attributes) == 0;
    pthread_attr_destroy(&attributes);
    return set;
  }();
  return settled;
}

namespace {
// The call a stack of OnProgramStack's runs: makecontext passes its entry no pointer.
struct StackCall {
  const std::function<int()>& work;
  int status = 0;
  std::exception_ptr failure{};
  ucontext_t caller{}, callee{};
};
thread_local StackCall* tStackCall = nullptr;

void EnterStack() {
  StackCall& call = *tStackCall;
  // Nothing unwinds past this frame: it is the first of its stack.
  try {
    call.status = call.work();
  } catch (...) {
    call.failure = std::current_exception();
  }
}
}  // namespace

int claThreadBudget::OnProgramStack(const std::function<int()>& work) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kThreadStack)
    return work();
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  const size_t bytes = kThreadStack + page;
  void* const room = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (room == MAP_FAILED) return work();
  // The lowest page stays unmapped for use: an overrun faults there, as at a thread's guard.
  StackCall call{work};
  if (::mprotect(room, page, PROT_NONE) != 0 || ::getcontext(&call.callee) != 0) {
    ::munmap(room, bytes);
    return work();
  }
  call.callee.uc_stack.ss_sp = static_cast<char*>(room) + page;
  call.callee.uc_stack.ss_size = kThreadStack;
  call.callee.uc_link = &call.caller;
  ::makecontext(&call.callee, EnterStack, 0);
  StackCall* const outer = std::exchange(tStackCall, &call);
  const int switched = ::swapcontext(&call.caller, &call.callee);
  tStackCall = outer;
  ::munmap(room, bytes);
  if (switched != 0) return work();
  if (call.failure) std::rethrow_exception(call.failure);
  return call.status;
}

int claThreadBudget::Threads() const { return mFixed > 0 ? mFixed : UsableProcessors(); }

size_t claThreadBudget::Take(size_t most) {
  if (most == 0) return 0;
  const int room = Threads() - 1;
  int busy = mBusy.load(std::memory_order_relaxed);
  for (;;) {
    const int free = room - busy;
    if (free <= 0) return 0;
    const int taken = int(std::min<size_t>(most, size_t(free)));
    if (mBusy.compare_exchange_weak(busy, busy + taken, std::memory_order_relaxed)) {
      int peak = mPeak.load(std::memory_order_relaxed);
      while (busy + taken > peak && !mPeak.compare_exchange_weak(peak, busy + taken, std::memory_order_relaxed)) {
      }
      return size_t(taken);
    }
  }
}

void claThreadBudget::GiveBack(size_t count) {
  if (count > 0) mBusy.fetch_sub(int(count), std::memory_order_relaxed);
}

claThreadBudget::Helpers::Helpers(claThreadBudget& budget, size_t most, std::function<void()> work)
    : mBudget(budget), mWork(std::move(work)) {
  const size_t taken = mBudget.Take(most);
  mFailures = std::make_unique<std::exception_ptr[]>(taken);
  mThreads.reserve(taken);
  for (size_t t = 0; t < taken; ++t) {
    try {
      mThreads.emplace_back([this, t] {
        try {
          // Work of the budget meets Qt: its record of the thread is made first. Without room for
          // it this thread takes no share, and the others do the work, as with a thread the
          // system refused.
          if (claOutOfMemory::ThreadReadyForQt()) mWork();
        } catch (...) {
          mFailures[t] = std::current_exception();
        }
      });
      mBudget.mStarted.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
      // The system has no thread for it now (refused, or no memory for its start): the threads
      // there are share the work. Nothing leaves here while a started thread is not held.
      mBudget.GiveBack(taken - t);
      break;
    }
  }
}

claThreadBudget::Helpers::~Helpers() {
  try {
    Join();
  } catch (...) {
  }
}

void claThreadBudget::Helpers::Join() {
  for (std::thread& thread : mThreads)
    if (thread.joinable()) {
      thread.join();
      mBudget.GiveBack(1);
    }
  for (size_t t = 0; t < mThreads.size(); ++t)
    if (mFailures[t]) std::rethrow_exception(std::exchange(mFailures[t], nullptr));
}

size_t claThreadBudget::Run(size_t most, const std::function<void()>& work) {
  if (most > 0)
    if (Crew* crew = ClaimAnyCrew()) {
      struct Release {
        claThreadBudget& budget;
        ~Release() { budget.ReleaseCrew(); }
      } release{*this};
      return crew->Round(most, work);
    }
  return RunHelpers(most, work);
}

bool claThreadBudget::ClaimCrew(Crew& crew) {
  const std::lock_guard hold(mCrewLock);
  if (mCrew != &crew || mCrewClaimed) return false;
  mCrewClaimed = true;
  return true;
}

claThreadBudget::Crew* claThreadBudget::ClaimAnyCrew() {
  const std::lock_guard hold(mCrewLock);
  if (!mCrew || mCrewClaimed) return nullptr;
  mCrewClaimed = true;
  return mCrew;
}

void claThreadBudget::ReleaseCrew() {
  {
    const std::lock_guard hold(mCrewLock);
    mCrewClaimed = false;
  }
  mCrewIdle.notify_all();
}

size_t claThreadBudget::RunHelpers(size_t most, const std::function<void()>& work) {
  Helpers helpers(*this, most, work);
  // The helpers read what `work` reads until they are joined, whatever happens here.
  std::exception_ptr failure;
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  helpers.Join();
  if (failure) std::rethrow_exception(failure);
  return helpers.Count();
}

struct claThreadBudget::Crew::Shared {
  std::mutex lock;
  std::condition_variable wake, done;
  const std::function<void()>* work = nullptr;
  size_t waiting = 0;  // shares of this round no thread has taken yet
  size_t running = 0;  // shares of this round not yet returned
  bool stop = false;
  std::exception_ptr failure;
};

claThreadBudget::Crew::Crew(claThreadBudget& budget, size_t most)
    : mBudget(budget), mShared(std::make_unique<Shared>()) {
  mThreads.reserve(most);
  for (size_t t = 0; t < most; ++t) {
    try {
      mThreads.emplace_back([shared = mShared.get()] {
        // Without Qt's record of the thread it takes its shares and does none of their work: the
        // round's counter leaves that to the others, as with a thread the system refused.
        const bool ready = claOutOfMemory::ThreadReadyForQt();
        std::unique_lock hold(shared->lock);
        for (;;) {
          shared->wake.wait(hold, [shared] { return shared->stop || shared->waiting > 0; });
          if (shared->stop) return;
          --shared->waiting;
          const std::function<void()>* work = shared->work;
          hold.unlock();
          std::exception_ptr failure;
          try {
            if (ready) (*work)();
          } catch (...) {
            failure = std::current_exception();
          }
          hold.lock();
          if (failure && !shared->failure) shared->failure = failure;
          if (--shared->running == 0) shared->done.notify_all();
        }
      });
      mBudget.mStarted.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
      // Refused, or no memory for its start: the threads there are do the rounds.
      break;
    }
  }
  const std::lock_guard hold(mBudget.mCrewLock);
  if (!mBudget.mCrew && !mThreads.empty()) mBudget.mCrew = this;
}

claThreadBudget::Crew::~Crew() {
  {
    std::unique_lock hold(mBudget.mCrewLock);
    if (mBudget.mCrew == this) {
      mBudget.mCrewIdle.wait(hold, [this] { return !mBudget.mCrewClaimed; });
      mBudget.mCrew = nullptr;
    }
  }
  {
    const std::lock_guard hold(mShared->lock);
    mShared->stop = true;
  }
  mShared->wake.notify_all();
  for (std::thread& thread : mThreads) thread.join();
}

size_t claThreadBudget::Crew::Run(size_t most, const std::function<void()>& work) {
  if (mThreads.empty() || most == 0) return mBudget.RunHelpers(most, work);
  // Another thread's round of it under way (a crew is only ever asked for one at a time).
  if (!mBudget.ClaimCrew(*this)) return mBudget.RunHelpers(most, work);
  struct Release {
    claThreadBudget& budget;
    ~Release() { budget.ReleaseCrew(); }
  } release{mBudget};
  return Round(most, work);
}

size_t claThreadBudget::Crew::Round(size_t most, const std::function<void()>& work) {
  const size_t taken = mBudget.Take(std::min(most, mThreads.size()));
  if (taken > 0) {
    {
      const std::lock_guard hold(mShared->lock);
      mShared->work = &work;
      mShared->waiting = taken;
      mShared->running = taken;
      mShared->failure = nullptr;
    }
    mShared->wake.notify_all();
  }
  // The crew reads what `work` reads until its shares returned, whatever happens here.
  std::exception_ptr failure;
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  std::exception_ptr theirs;
  if (taken > 0) {
    std::unique_lock hold(mShared->lock);
    mShared->done.wait(hold, [this] { return mShared->running == 0; });
    mShared->work = nullptr;
    theirs = std::exchange(mShared->failure, nullptr);
  }
  mBudget.GiveBack(taken);
  if (failure) std::rethrow_exception(failure);
  if (theirs) std::rethrow_exception(theirs);
  return taken;
}

#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The threads that work of the program shares side by side: a build's pages, a gallery's
// renderings, the texts a build prepares, its pictures' pool and the lanes that write its files.
// As many run at once as the processors the process may use, counted over everything that asks,
// so that work started on a thread which is itself one of the budget's (a gallery on a page's
// thread) takes only what the rest left, and threads never outnumber the processors.
//
// Nothing waits for a thread: what the budget has no room for, and a thread the system refuses to
// start, is done by the threads that did start, the asking one among them. Work handed over must
// therefore take its share from common state until none is left (the next element of a counter),
// so that any number of threads, one alone included, finishes it.
//
// Any thread. The budget counts the threads it started while they run; the asking threads are
// not counted (each asks from a thread it runs on already).
class claThreadBudget {
 public:
  // A budget of `threads` in all, an asking thread counted; 0: as many as the processors the
  // process may use when it is asked (UsableProcessors).
  explicit claThreadBudget(int threads = 0) : mFixed(threads) {}
  claThreadBudget(const claThreadBudget&) = delete;
  claThreadBudget& operator=(const claThreadBudget&) = delete;

  // The program's budget, which every kind of work side by side shares.
  static claThreadBudget& Process();

  // The stack of every thread the program starts. The C library would give a new thread the
  // process's stack limit (ulimit -s): one of 64 KB is overrun by a page's export, and one of
  // terabytes cannot be mapped at all.
  static constexpr size_t kThreadStack = size_t(8) << 20;
  // Makes kThreadStack the stack of every thread started from now on that asks for no size of its
  // own (std::thread, QThread, Qt's pools); the process's first thread keeps the limit's. Once per
  // process, by main before any thread starts; later calls answer what the first did. False when
  // the system refused it: the threads then get the limit's size.
  static bool SettleThreadStacks();
  // Runs `work` on this thread and answers what it answered; on a stack of kThreadStack of its
  // own when the stack limit, which sizes the process's first thread, is below that. Under a
  // limit of 64 KB the first thread's own work of a run (Qt's start, a regular expression, which
  // takes 32 KB of the stack in its compiled form) overran it. The thread stays the one it is (Qt's
  // main thread, its thread-local objects); what it runs meanwhile sees the stack it has then.
  // Where that stack cannot be had (an address-space cap) the work meets the limit as it is. For
  // the process's first thread, whose stack is the limit's; a failure of `work` is rethrown.
  static int OnProgramStack(const std::function<int()>& work);

  // The processors the calling thread may run on (its affinity mask, which the threads it starts
  // inherit), no more than the cgroup's quota leaves (cgroup v2 cpu.max, v1 cpu.cfs_quota_us
  // over cpu.cfs_period_us, rounded up), at least one. Pools of their own are sized by it too.
  static int UsableProcessors();
  // The processors a cgroup quota leaves the process, read below `root` (the file system's root;
  // a test gives a folder laid out as proc/self and the cgroup mounts); 0 when no quota is set.
  static int QuotaProcessors(const QString& root = QStringLiteral("/"));

  // The threads and processes the system would start for the process now, however many are
  // asked at once: the least of what its cgroups' pids.max leave (version 2 and version 1) and
  // what the task limit (RLIMIT_NPROC, which counts every task of the real user) leaves; the
  // largest qint64 when nothing bounds them. Read below `root`, as QuotaProcessors is. A part
  // that aborts when a thread is refused gets work only while this leaves it room.
  static qint64 SpareTasks(const QString& root = QStringLiteral("/"));

  // Threads in all, an asking thread counted.
  int Threads() const;

  // Runs `work` on this thread and on up to `most` threads more, as many as the budget has room
  // for, and returns when every one has returned. The first failure of `work` on any of them is
  // rethrown then. Answers how many threads more ran.
  size_t Run(size_t most, const std::function<void()>& work);

  // Threads of the budget running `work` while the thread that made them does something else;
  // Join (or the destructor, which drops a failure) waits for them.
  class Helpers {
   public:
    Helpers(claThreadBudget& budget, size_t most, std::function<void()> work);
    ~Helpers();
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    size_t Count() const { return mThreads.size(); }
    // Waits for every helper; rethrows the first failure of `work` on one of them.
    void Join();

   private:
    claThreadBudget& mBudget;
    std::function<void()> mWork;
    std::vector<std::thread> mThreads;
    std::unique_ptr<std::exception_ptr[]> mFailures;
  };

  // Threads of the budget started once and kept for work that comes in rounds (a build's windows
  // of pages, the texts and frames of each), so that a round costs no thread starts. Between rounds
  // they sleep and hold none of the budget's room: each round takes what room there is then.
  // Threads the system refused at the start are simply not there; the ones that started, and the
  // asking thread, do every round. While it lives, the budget's Run asked while the crew is idle,
  // from any thread, is a round of it; asked while it is busy, Run starts helpers as ever. The
  // destructor wakes and joins its threads, whichever way the work ended.
  class Crew {
   public:
    // Starts up to `most` threads.
    Crew(claThreadBudget& budget, size_t most);
    ~Crew();
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;
    size_t Count() const { return mThreads.size(); }
    // As claThreadBudget::Run, on this thread and on up to `most` of the crew's threads. Only
    // from the thread that made the crew, never from inside `work`.
    size_t Run(size_t most, const std::function<void()>& work);

   private:
    friend class claThreadBudget;
    struct Shared;
    size_t Round(size_t most, const std::function<void()>& work);
    claThreadBudget& mBudget;
    std::unique_ptr<Shared> mShared;
    std::vector<std::thread> mThreads;
  };

  // The threads the budget started so far, by Helpers, Run and crews alike (for tests).
  quint64 Started() const { return mStarted.load(std::memory_order_relaxed); }

  // The room of one thread for a pool of its own whose threads run while work waits for them:
  // true when the budget had it (the thread then gives it back with GiveBackOne as it ends).
  bool TakeOne() { return Take(1) == 1; }
  void GiveBackOne() { GiveBack(1); }

  // The threads of the budget running now, and the most that ran at once so far (for tests).
  int Busy() const { return mBusy.load(std::memory_order_relaxed); }
  int PeakBusy() const { return mPeak.load(std::memory_order_relaxed); }

 private:
  // Takes room for up to `most` threads; answers how many it took.
  size_t Take(size_t most);
  void GiveBack(size_t count);

  size_t RunHelpers(size_t most, const std::function<void()>& work);
  // The crew Run hands its work to, and whether a round of it is under way.
  bool ClaimCrew(Crew& crew);
  Crew* ClaimAnyCrew();
  void ReleaseCrew();

  const int mFixed;
  std::mutex mCrewLock;
  std::condition_variable mCrewIdle;
  Crew* mCrew = nullptr;
  bool mCrewClaimed = false;
  std::atomic<int> mBusy{0};
  std::atomic<int> mPeak{0};
  std::atomic<quint64> mStarted{0};
};

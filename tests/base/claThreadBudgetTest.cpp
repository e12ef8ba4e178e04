// The one budget of threads that work side by side shares: never more threads than it holds,
// nested work taking only what the rest left, a refused thread's share done by the others, and
// its size from the processors the process may use and the cgroup's quota.
#include "claThreadBudget.h"
#include "NoThreadStarts.h"
#include "support/claAddressSpaceRoom.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace {
// Work of `items` elements shared by whoever runs it, recording the threads that took part.
struct SharedWork {
  explicit SharedWork(size_t n) : items(n) {}
  size_t items;
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::mutex lock;
  std::set<std::thread::id> threads;
  void operator()() {
    {
      const std::lock_guard guard(lock);
      threads.insert(std::this_thread::get_id());
    }
    for (size_t i = next.fetch_add(1); i < items; i = next.fetch_add(1)) done.fetch_add(1);
  }
};

void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}
}  // namespace

// This binary's own operator new, ahead of the C++ library's: it fails on demand, on the thread
// that asked, after a number of allocations went through, as an allocation fails short of memory.
// Under the address sanitizer the sanitizer's own operators stay: it pairs every release with its
// allocation, and a delete of ours would free what its nothrow new made.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOLVANTO_SANITIZER_OPERATORS 1
#endif
#endif
namespace {
thread_local int tNewsLeft = -1;  // allocations let through before every further one fails; -1 all
}  // namespace

#ifndef SOLVANTO_SANITIZER_OPERATORS
void* operator new(size_t size) {
  if (tNewsLeft == 0) throw std::bad_alloc();
  if (tNewsLeft > 0) --tNewsLeft;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#endif

TEST(ThreadBudget, WorkNestedInWorkTakesOnlyWhatTheBudgetHasLeft) {
  claThreadBudget budget(4);
  std::atomic<size_t> innerDone{0};
  std::atomic<int> running{0}, mostRunning{0};
  std::atomic<size_t> nextOuter{0};
  const auto outer = [&] {
    for (size_t o = nextOuter.fetch_add(1); o < 8; o = nextOuter.fetch_add(1)) {
      // A gallery on a page's thread: its renderings share what the pages left.
      SharedWork inner(50);
      budget.Run(16, [&] {
        const int now = running.fetch_add(1) + 1;
        for (int seen = mostRunning.load(); now > seen && !mostRunning.compare_exchange_weak(seen, now);) {
        }
        inner();
        running.fetch_sub(1);
      });
      innerDone += inner.done;
    }
  };
  budget.Run(16, outer);
  EXPECT_EQ(innerDone.load(), size_t(8 * 50));
  EXPECT_LE(budget.PeakBusy(), 3) << "three threads beside the asking one";
  EXPECT_LE(mostRunning.load(), 4);
  // All of it given back: the next ask has the whole room again.
  SharedWork again(1000);
  EXPECT_LE(budget.Run(16, std::ref(again)), size_t(3));
  EXPECT_EQ(again.done.load(), size_t(1000));
}

TEST(ThreadBudget, ABudgetOfOneRunsEverythingOnTheAskingThread) {
  claThreadBudget budget(1);
  SharedWork work(100);
  EXPECT_EQ(budget.Run(8, std::ref(work)), size_t(0));
  EXPECT_EQ(work.done.load(), size_t(100));
  EXPECT_EQ(work.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

// A thread the system cannot start leaves its share to the threads there are: the work is done,
// nothing ends the program, and the budget's room comes back.
TEST(ThreadBudget, AThreadThatCannotStartLeavesItsShareToTheOthers) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  // The sanitizer's runtime maps room for every thread's stack frames itself, and ends the
  // process when it cannot: the limit that refuses a thread would end the test.
  GTEST_SKIP() << "the address sanitizer cannot run under the address-space limit that refuses a thread";
#endif
#endif
  claThreadBudget budget(8);
  SharedWork work(100);
  size_t started = 0;
  {
    // No room for another thread's stack.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    QFile status(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    qint64 mapped = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmSize:")) mapped = line.mid(7).trimmed().split(' ').front().toLongLong() * 1024;
    ASSERT_GT(mapped, 0);
    rlimit capped = before;
    capped.rlim_cur = rlim_t(mapped + (1 << 20));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    started = budget.Run(7, std::ref(work));
    setrlimit(RLIMIT_AS, &before);
  }
  // (A thread may still start on a stack the C library kept from an ended one.)
  EXPECT_LT(started, size_t(7));
  EXPECT_EQ(work.done.load(), size_t(100));
  SharedWork later(100);
  EXPECT_GT(budget.Run(7, std::ref(later)), size_t(0)) << "the room of the threads that did not start is back";
}

TEST(ThreadBudget, AFailureOnAHelperReachesTheAskingThreadAfterEveryThreadEnded) {
  claThreadBudget budget(4);
  std::atomic<int> ended{0};
  const std::thread::id asking = std::this_thread::get_id();
  EXPECT_THROW(budget.Run(3,
                          [&] {
                            if (std::this_thread::get_id() != asking) {
                              ended.fetch_add(1);
                              throw std::runtime_error("a helper's failure");
                            }
                          }),
               std::runtime_error);
  EXPECT_EQ(ended.load(), budget.PeakBusy());
}

TEST(ThreadBudget, ACrewStartsItsThreadsOnceForEveryRound) {
  claThreadBudget budget(4);
  const quint64 before = budget.Started();
  claThreadBudget::Crew crew(budget, 3);
  ASSERT_EQ(budget.Started() - before, quint64(crew.Count()));
  std::set<std::thread::id> seen;
  for (int round = 0; round < 20; ++round) {
    SharedWork work(200);
    crew.Run(3, std::ref(work));
    EXPECT_EQ(work.done.load(), size_t(200));
    seen.insert(work.threads.begin(), work.threads.end());
    // Between rounds the crew holds none of the budget's room.
    EXPECT_EQ(budget.Busy(), 0);
  }
  // Work asked of the budget itself while the crew is idle is a round of it too.
  SharedWork asked(200);
  budget.Run(3, std::ref(asked));
  EXPECT_EQ(asked.done.load(), size_t(200));
  seen.insert(asked.threads.begin(), asked.threads.end());
  EXPECT_EQ(budget.Started() - before, quint64(crew.Count()));
  EXPECT_LE(seen.size(), crew.Count() + 1);
  EXPECT_LE(budget.PeakBusy(), 3);
}

TEST(ThreadBudget, WorkNestedInACrewsRoundGetsHelpersOfItsOwn) {
  claThreadBudget budget(4);
  claThreadBudget::Crew crew(budget, 1);
  SharedWork inner(100);
  std::atomic<int> outer{0};
  crew.Run(1, [&] {
    if (outer.fetch_add(1) == 0) budget.Run(2, std::ref(inner));
  });
  EXPECT_EQ(inner.done.load(), size_t(100));
}

TEST(ThreadBudget, ACrewWhoseThreadsCannotStartLeavesTheWorkToTheAskingThread) {
  SOLVANTO_REQUIRE_THREAD_REFUSAL();
  claThreadBudget budget(8);
  std::optional<claThreadBudget::Crew> crew;
  {
    const NoThreadStarts refused;
    ASSERT_TRUE(refused.Set());
    crew.emplace(budget, 7);
  }
  // (A thread may still start on a stack the C library kept from an ended one.)
  EXPECT_LT(crew->Count(), size_t(7));
  for (int round = 0; round < 3; ++round) {
    SharedWork work(100);
    crew->Run(7, std::ref(work));
    EXPECT_EQ(work.done.load(), size_t(100));
  }
  crew.reset();
  EXPECT_EQ(budget.Busy(), 0);
}

TEST(ThreadBudget, AFailureInACrewsRoundReachesTheAskingThreadAndTheCrewGoesOn) {
  claThreadBudget budget(4);
  claThreadBudget::Crew crew(budget, 3);
  const std::thread::id asking = std::this_thread::get_id();
  const size_t crewThreads = crew.Count();
  if (crewThreads > 0)
    EXPECT_THROW(crew.Run(3,
                          [&] {
                            if (std::this_thread::get_id() != asking) throw std::runtime_error("a crew thread's failure");
                          }),
                 std::runtime_error);
  SharedWork after(100);
  crew.Run(3, std::ref(after));
  EXPECT_EQ(after.done.load(), size_t(100));
}

// Sized from the processors this thread may run on, which the threads it starts inherit.
namespace {
// Takes about `bytes` of the stack, in frames the compiler cannot fold away; answers their sum.
int DeepWork(size_t bytes) {
  volatile char frame[4096];
  for (size_t i = 0; i < sizeof frame; i += 512) frame[i] = char(i);
  return bytes <= sizeof frame ? frame[512] : frame[512] + DeepWork(bytes - sizeof frame);
}
}  // namespace

// Under a small stack limit the first thread of a run overran it with its own work. The work gets
// a stack of the program's size, on the same thread, and its answer and its failure come back.
TEST(ThreadBudget, WorkUnderASmallStackLimitHasTheProgramsStackOnItsOwnThread) {
  // Its runtime follows a switch of stacks only in part and warns that reports may be false.
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer does not follow a stack switched to";
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_STACK, &before), 0);
  // Only the soft limit: the stack this thread has already stays mapped.
  const rlimit small{rlim_t(64) << 10, before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_STACK, &small), 0);
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id ranOn;
  // 2 MB of frames, far past the limit, well inside the program's 8 MB.
  const int answer = claThreadBudget::OnProgramStack([&] {
    ranOn = std::this_thread::get_id();
    return DeepWork(size_t(2) << 20) * 0 + 42;
  });
  bool rethrown = false;
  try {
    claThreadBudget::OnProgramStack([]() -> int { throw std::runtime_error("refused"); });
  } catch (const std::runtime_error& e) {
    rethrown = std::string(e.what()) == "refused";
  }
  ::setrlimit(RLIMIT_STACK, &before);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(ranOn, self);
  EXPECT_TRUE(rethrown);
}

TEST(ThreadBudget, TheProcessBudgetFollowsTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  const int first = [&] {
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &before)) return c;
    return -1;
  }();
  ASSERT_GE(first, 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int pinned = claThreadBudget::UsableProcessors();
  SharedWork work(100);
  const size_t helpers = claThreadBudget::Process().Run(8, std::ref(work));
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(pinned, 1);
  EXPECT_EQ(helpers, size_t(0));
  const int quota = claThreadBudget::QuotaProcessors();
  EXPECT_EQ(claThreadBudget::UsableProcessors(), quota > 0 ? std::min(CPU_COUNT(&before), quota) : CPU_COUNT(&before));
}

// The quota of a container: cgroup v2's cpu.max and v1's cfs quota, of the group or one above it,
// rounded up to whole processors; none set, or no cgroup files, is no quota.
TEST(ThreadBudget, TheCgroupQuotaIsReadFromEitherVersion) {
  struct Case {
    const char* name;
    QByteArray cgroup, mountinfo;
    std::vector<std::pair<const char*, QByteArray>> files;
    int processors;
  } cases[] = {
      {"v2, two and a half processors",
       "0::/box\n",
       "30 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/box/cpu.max", "250000 100000\n"}},
       3},
      {"v2, no quota", "0::/box\n", "30 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/box/cpu.max", "max 100000\n"}}, 0},
      {"v2, the quota of the group above",
       "0::/box/inner\n",
       "30 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/box/inner/cpu.max", "max 100000\n"}, {"sys/fs/cgroup/box/cpu.max", "200000 100000\n"}},
       2},
      {"v2 inside a container, its group the mount's root",
       "0::/\n",
       "30 1 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/cpu.max", "100000 100000\n"}},
       1},
      {"v1, one processor",
       "4:cpu,cpuacct:/box\n",
       "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n",
       {{"sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "100000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n"}},
       1},
      {"v1, no quota",
       "1:cpu:/\n",
       "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n",
       {{"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"}, {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       0},
      {"no cgroup files", "", "", {}, 0},
      {"damaged files", "garbage", "1 2 3\n - \n", {{"sys/fs/cgroup/cpu.max", "x y"}}, 0},
  };
  for (const Case& c : cases) {
    QTemporaryDir root;
    Write(root.filePath(QStringLiteral("proc/self/cgroup")), c.cgroup);
    Write(root.filePath(QStringLiteral("proc/self/mountinfo")), c.mountinfo);
    for (const auto& [path, bytes] : c.files) Write(root.filePath(QString::fromLatin1(path)), bytes);
    EXPECT_EQ(claThreadBudget::QuotaProcessors(root.path()), c.processors) << c.name;
  }
}

// The tasks the system still starts for the process: what a cgroup's pids.max leaves (version 2
// and version 1, the group or one above it) and what the task limit leaves the real user, whose
// every thread in every process counts; the superuser and a process that may raise its limits are
// not held to the task limit, and nothing set is no bound.
TEST(ThreadBudget, TheSpareTasksAreWhatTheCgroupAndTheTaskLimitLeave) {
  constexpr qint64 kNone = std::numeric_limits<qint64>::max();
  const QByteArray user = "Name:\tsolvanto\nUid:\t1000\t1000\t1000\t1000\nThreads:\t4\nCapEff:\t0000000000000000\n";
  const QByteArray root = "Name:\tsolvanto\nUid:\t0\t0\t0\t0\nThreads:\t4\nCapEff:\t000001ffffffffff\n";
  const QByteArray resource = "Name:\tsolvanto\nUid:\t1000\t1000\t1000\t1000\nThreads:\t4\nCapEff:\t0000000001000000\n";
  const QByteArray limited = "Max processes             120                  120                  processes\n";
  const QByteArray unlimited = "Max processes             unlimited            unlimited            processes\n";
  const QByteArray v2 = "30 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
  const QByteArray v1 = "40 36 0:35 / /sys/fs/cgroup/pids rw,relatime - cgroup cgroup rw,pids\n";
  // Processes of the machine: the user's two (4 and 30 threads) and another user's (50).
  const std::vector<std::pair<const char*, QByteArray>> processes = {
      {"proc/17/status", "Uid:\t1000\t1000\t1000\t1000\nThreads:\t4\n"},
      {"proc/18/status", "Uid:\t1000\t1000\t1000\t1000\nThreads:\t30\n"},
      {"proc/19/status", "Uid:\t1001\t1001\t1001\t1001\nThreads:\t50\n"}};
  struct Case {
    const char* name;
    QByteArray status, limits, cgroup, mountinfo;
    std::vector<std::pair<const char*, QByteArray>> files;
    qint64 spare;
  } cases[] = {
      {"nothing bounds", user, unlimited, "0::/box\n", v2, {{"sys/fs/cgroup/box/pids.max", "max\n"}}, kNone},
      {"the task limit less the user's threads", user, limited, "", "", {}, 120 - 34},
      {"the task limit with none left", user, "Max processes 30 30 processes\n", "", "", {}, 0},
      {"the superuser is not held to the task limit", root, limited, "", "", {}, kNone},
      {"nor a process that may raise its limits", resource, limited, "", "", {}, kNone},
      {"a v2 group's pids", root, unlimited, "0::/box\n", v2,
       {{"sys/fs/cgroup/box/pids.max", "40\n"}, {"sys/fs/cgroup/box/pids.current", "31\n"}}, 9},
      {"the v2 group above is tighter", root, unlimited, "0::/box/inner\n", v2,
       {{"sys/fs/cgroup/box/inner/pids.max", "max\n"},
        {"sys/fs/cgroup/box/pids.max", "20\n"},
        {"sys/fs/cgroup/box/pids.current", "18\n"}},
       2},
      {"a v1 group's pids", root, unlimited, "8:pids:/box\n", v1,
       {{"sys/fs/cgroup/pids/box/pids.max", "64\n"}, {"sys/fs/cgroup/pids/box/pids.current", "60\n"}}, 4},
      {"the tighter of the group and the task limit", user, limited, "0::/box\n", v2,
       {{"sys/fs/cgroup/box/pids.max", "1000\n"}, {"sys/fs/cgroup/box/pids.current", "34\n"}}, 120 - 34},
      {"no files at all", "", "", "", "", {}, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    Write(folder.filePath(QStringLiteral("proc/self/status")), c.status);
    Write(folder.filePath(QStringLiteral("proc/self/limits")), c.limits);
    Write(folder.filePath(QStringLiteral("proc/self/cgroup")), c.cgroup);
    Write(folder.filePath(QStringLiteral("proc/self/mountinfo")), c.mountinfo);
    for (const auto& [path, bytes] : processes) Write(folder.filePath(QString::fromLatin1(path)), bytes);
    for (const auto& [path, bytes] : c.files) Write(folder.filePath(QString::fromLatin1(path)), bytes);
    EXPECT_EQ(claThreadBudget::SpareTasks(folder.path()), c.spare);
  }
  // On this machine: some room, or none bound.
  EXPECT_GE(claThreadBudget::SpareTasks(), 0);
}

// A thread whose start finds no memory (the C++ library's record of it) is no thread the work has,
// as one the system refuses: the threads that started do the work, and nothing ends the process
// ("terminate called without an active exception" as a set of started threads went with the
// exception). Each start in a process of its own, which such an end would end.
TEST(ThreadBudget, AThreadWhoseStartFindsNoMemoryLeavesItsShareToTheOthers) {
#ifdef SOLVANTO_SANITIZER_OPERATORS
  GTEST_SKIP() << "the address sanitizer's own operator new comes before this binary's";
#endif
  const struct {
    const char* name;
    std::function<size_t(claThreadBudget&, SharedWork&)> start;  // answers how many threads started
  } starts[] = {
      {"helpers",
       [](claThreadBudget& budget, SharedWork& work) {
         // Their record of failures, their list and the first thread's start.
         tNewsLeft = 3;
         claThreadBudget::Helpers helpers(budget, 4, std::ref(work));
         tNewsLeft = -1;
         helpers.Join();
         return helpers.Count();
       }},
      {"a crew",
       [](claThreadBudget& budget, SharedWork& work) {
         tNewsLeft = 3;
         claThreadBudget::Crew crew(budget, 4);
         tNewsLeft = -1;
         crew.Run(4, std::ref(work));
         return crew.Count();
       }},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      claThreadBudget budget(8);
      SharedWork work(1000);
      const size_t started = start.start(budget, work);
      ::_exit(started >= 1 && started < 4 && work.done.load() == 1000 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  }
}

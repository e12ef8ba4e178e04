// Once-only work that runs out of memory: the shortage reaches the caller in words it can catch,
// with no memory left to ask for (where the C library's unwinding of pthread_once aborts the
// process), and the next caller does the work. The work runs in a child whose address space is
// capped where it stands and whose heap is taken up to the last allocation.
#include "claOnce.h"
#include "support/claAddressSpaceRoom.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// Takes every byte the process can still have: the address space capped where it stands, the
// heap taken. False when the cap cannot be set.
bool TakeAllMemory(std::vector<void*>& taken) {
  rlimit cap{};
  ::getrlimit(RLIMIT_AS, &cap);
  taken.reserve(1 << 20);
  QFile status(QStringLiteral("/proc/self/status"));
  cap.rlim_cur = 0;
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmSize:")) cap.rlim_cur = rlim_t(line.mid(7).trimmed().split(' ').front().toLongLong()) << 10;
  if (cap.rlim_cur == 0 || ::setrlimit(RLIMIT_AS, &cap) != 0) return false;
  for (size_t size = size_t(1) << 20; size >= 16; size /= 2)
    while (taken.size() < taken.capacity())
      if (void* block = std::malloc(size))
        taken.push_back(block);
      else
        break;
  return true;
}
}  // namespace

TEST(Once, AShortageInTheWorkReachesItsCallerWithNoMemoryLeftAndTheNextCallerDoesIt) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime maps more address space than the cap leaves";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    claOnce once;
    int runs = 0;
    std::vector<void*> taken;
    if (!TakeAllMemory(taken)) ::_exit(3);
    bool caught = false;
    try {
      once.Run([&] {
        ++runs;
        throw std::bad_alloc();
      });
    } catch (const std::bad_alloc&) {
      caught = true;
    }
    for (void* block : taken) std::free(block);
    if (!caught || once.Done()) ::_exit(4);
    once.Run([&] { ++runs; });
    once.Run([&] { ++runs; });
    ::_exit(runs == 2 && once.Done() ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  ASSERT_NE(WEXITSTATUS(status), 3) << "the child's room could not be capped";
  EXPECT_NE(WEXITSTATUS(status), 4) << "the shortage did not reach the caller";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the next caller did not do the work once";
}

#include "claAllocator.h"

#include <cstdlib>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The sanitizers bring an allocator of their own, which glibc's settings do not reach.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CLA_ALLOCATOR_OWN_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CLA_ALLOCATOR_OWN_MALLOC 1
#endif

#if defined(__GLIBC__) && !defined(CLA_ALLOCATOR_OWN_MALLOC)
#define CLA_ALLOCATOR_GLIBC 1
#endif

bool claAllocator::ForManyThreads() {
#if defined(CLA_ALLOCATOR_GLIBC)
  // A magic static: two threads starting builds at once set it once.
  static const bool set = mallopt(M_TOP_PAD, int(kTopPad)) == 1;
  return set;
#else
  return false;
#endif
}

bool claAllocator::GiveBackFreed() {
#if defined(CLA_ALLOCATOR_GLIBC)
  return malloc_trim(0) == 1;
#else
  return false;
#endif
}

namespace {
std::mutex heavyMutex;
int heavyThreads = 0;  // guarded by heavyMutex
// Above the size whose free makes glibc trim the arena (64 KB), below the one that gets a mapping
// of its own (128 KB).
constexpr size_t kTrimBlock = size_t(96) << 10;
}  // namespace

claAllocator::HeavyThread::HeavyThread() {
#if defined(CLA_ALLOCATOR_GLIBC)
  if (!ForManyThreads()) return;
  std::lock_guard<std::mutex> lock(heavyMutex);
  if (heavyThreads == 0 && mallopt(M_TOP_PAD, int(kHeavyTopPad)) != 1) return;
  ++heavyThreads;
  mSet = true;
#endif
}

claAllocator::HeavyThread::~HeavyThread() {
#if defined(CLA_ALLOCATOR_GLIBC)
  if (!mSet) return;
  std::lock_guard<std::mutex> lock(heavyMutex);
  if (--heavyThreads > 0) return;
  mallopt(M_TOP_PAD, int(kTopPad));
  // With the whole-heap pad this thread's arena neither trimmed its top nor let an empty heap go.
  // Freeing a block of this size makes glibc trim the arena of the freeing thread as it does after
  // any large free, now with the ordinary pad; malloc_trim would also give back what every other
  // arena keeps free by design, page by page (it made the open some 6 % slower).
  // Volatile, so that the compiler keeps a pair it could prove has no effect of its own.
  void* volatile trim = std::malloc(kTrimBlock);
  std::free(trim);
#endif
}

#include "claAllocator.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Threads allocating at once queue on the memory-map lock at every step in which the allocator
// takes memory from the system: once set up for many threads, it takes room for many blocks in
// one step.
TEST(Allocator, MemoryComesFromTheSystemInLargeStepsOnceSetUpForManyThreads) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the setting is glibc's";
#else
  ASSERT_TRUE(claAllocator::ForManyThreads());
  EXPECT_TRUE(claAllocator::ForManyThreads());
  std::vector<void*> blocks;
  blocks.reserve(1 << 20);
  const size_t before = mallinfo2().arena;
  size_t step = 0;
  // Small blocks until the arenas hold more room from the system than before; looked at every
  // 256 KB of blocks, which the default steps (128 KB and the block) pass by far less than the pad.
  for (int i = 0; i < (1 << 20) && step == 0; ++i) {
    blocks.push_back(std::malloc(256));
    if (i % 1024 == 1023 && mallinfo2().arena > before) step = mallinfo2().arena - before;
  }
  for (void* block : blocks) std::free(block);
  ASSERT_GT(step, 0u) << "the arenas never grew";
  EXPECT_GE(step, claAllocator::kTopPad);
#endif
}

#include "claAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The address and thread sanitizers bring an allocator of their own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOLVANTO_OWN_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOLVANTO_OWN_MALLOC 1
#endif

// Threads allocating at once queue on the memory-map lock at every step in which the allocator
// takes memory from the system: once set up for many threads, it takes room for many blocks in
// one step.
TEST(Allocator, MemoryComesFromTheSystemInLargeStepsOnceSetUpForManyThreads) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the setting is glibc's";
#elif defined(SOLVANTO_OWN_MALLOC)
  GTEST_SKIP() << "the sanitizer brings an allocator of its own, which glibc's setting does not reach";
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

namespace {
struct Mapping {
  uintptr_t start = 0, end = 0;
  bool writable = false;
};

std::vector<Mapping> Mappings() {
  std::vector<Mapping> mappings;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    Mapping m;
    char dash = 0;
    std::string perms;
    fields >> std::hex >> m.start >> dash >> m.end >> perms;
    m.writable = perms.size() > 1 && perms[1] == 'w';
    mappings.push_back(m);
  }
  return mappings;
}
}  // namespace

// A thread that reads a whole project fills heap after heap; each one it starts is writable at
// once instead of page by page, one change of the memory map per page.
TEST(Allocator, AHeavyThreadsNewHeapIsWritableWhole) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the setting is glibc's";
#elif defined(SOLVANTO_OWN_MALLOC)
  GTEST_SKIP() << "the sanitizer brings an allocator of its own, which glibc's setting does not reach";
#else
  if (sizeof(void*) != 8) GTEST_SKIP() << "glibc's heaps of 64 MB are those of 64-bit systems";
  const uintptr_t heapSize = claAllocator::kHeavyTopPad;
  uintptr_t writableEnd = 0, heapStart = 0;
  std::thread([&] {
    claAllocator::HeavyThread heavy;
    const std::vector<Mapping> before = Mappings();
    const auto wasMapped = [&](uintptr_t start) {
      for (const Mapping& m : before)
        if (m.start < start + heapSize && m.end > start) return true;
      return false;
    };
    std::vector<void*> blocks;
    blocks.reserve(1 << 17);
    // Small blocks until one lands in a heap that was not there before: the heap just made.
    for (int i = 0; i < (1 << 17) && heapStart == 0; ++i) {
      blocks.push_back(std::malloc(1024));
      const uintptr_t start = reinterpret_cast<uintptr_t>(blocks.back()) & ~(heapSize - 1);
      if (wasMapped(start)) continue;
      heapStart = start;
      for (const Mapping& m : Mappings())
        if (m.writable && m.start <= reinterpret_cast<uintptr_t>(blocks.back()) &&
            m.end > reinterpret_cast<uintptr_t>(blocks.back()))
          writableEnd = m.end;
    }
    for (void* block : blocks) std::free(block);
  }).join();
  ASSERT_NE(heapStart, 0u) << "128 MB of blocks never started a heap of their own";
  EXPECT_GE(writableEnd, heapStart + heapSize) << "the new heap is writable only "
                                               << (writableEnd - heapStart) / 1024 << " KB";
#endif
}

// While a heavy thread lives its arena keeps what it frees; the pages it touched go back when it
// ends, not at some later large free.
TEST(Allocator, AHeavyThreadsArenaGivesBackWhatItFreedWhenItEnds) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the setting is glibc's";
#elif defined(SOLVANTO_OWN_MALLOC)
  GTEST_SKIP() << "the sanitizer brings an allocator of its own, which glibc's setting does not reach";
#else
  constexpr size_t kFreed = size_t(96) << 20;
  size_t held = 0, left = 0;
  std::thread([&] {
    {
      claAllocator::HeavyThread heavy;
      std::vector<void*> blocks;
      blocks.reserve(kFreed / 1024);
      for (size_t i = 0; i < kFreed / 1024; ++i) blocks.push_back(std::malloc(1024));
      // The last blocks freed stay with the thread's cache of small blocks: those are the first.
      for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
      held = mallinfo2().arena;
    }
    left = mallinfo2().arena;
  }).join();
  // glibc gives back only the top of the arena's last heap and the empty heaps after it, not all
  // that was freed; without the trim nothing at all goes back.
  EXPECT_LE(left + kFreed / 8, held) << "the arenas held " << held / 1024 << " KB and still hold " << left / 1024
                                     << " KB";
#endif
}

namespace {
// The process's resident anonymous memory, in KiB.
long ResidentAnonKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
  return -1;
}
}  // namespace

// What a burst of work on another thread freed below a block it still holds stays resident until
// it is given back; given back, it no longer counts against the program.
TEST(Allocator, WhatWorkOnAnotherThreadFreedGoesBackToTheSystem) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the arenas are glibc's";
#elif defined(SOLVANTO_OWN_MALLOC)
  GTEST_SKIP() << "the sanitizer brings an allocator of its own";
#else
  constexpr size_t kBlocks = 64 * 1024, kBlock = 1024;  // 64 MiB in blocks below the trim size
  void* kept = nullptr;
  long held = 0;
  std::thread([&] {
    std::vector<void*> blocks(kBlocks);
    for (void*& b : blocks) {
      b = std::malloc(kBlock);
      std::memset(b, 1, kBlock);
    }
    kept = std::malloc(kBlock);  // above them: the arena cannot give them back from its top
    std::memset(kept, 1, kBlock);
    for (void* b : blocks) std::free(b);
    held = ResidentAnonKiB();
  }).join();
  ASSERT_GT(held, 0);
  EXPECT_TRUE(claAllocator::GiveBackFreed());
  const long after = ResidentAnonKiB();
  EXPECT_LT(after, held - long(kBlocks * kBlock / 1024) / 2) << "resident " << held << " KiB, after " << after;
  std::free(kept);
#endif
}

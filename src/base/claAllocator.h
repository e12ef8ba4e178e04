#pragma once

#include <cstddef>

// How the C library's allocator serves work that runs on every processor at once (a site build
// builds its texts, pictures and pages on all of them).
//
// glibc takes its arenas' memory from the system a little at a time, as their tops run out: the
// main thread's by moving the program break, every other thread's by making another piece of its
// heap writable. Each is a change of the process's memory map under its one memory-map lock, on
// which a dozen threads allocating at once then queue (a 10,000-page build made some 12,000 such
// changes). With a top pad of 8 MB the main arena grows by 8 MB more each time and a new heap of
// another thread starts with 8 MB ready (the same build made under 200). That is address space,
// not memory: only the pages a program touches are held, and an arena that gives memory back
// keeps one pad of room at its top. (Setting the pad also keeps the size from which a block gets
// a mapping of its own at its default, 128 KB, where glibc would move it as such blocks come and
// go; a build's large blocks are its pictures, which are larger either way.)
namespace claAllocator {
inline constexpr size_t kTopPad = size_t(8) << 20;

// Sets the allocator up so, once for the process; later calls do nothing. Answers whether the
// allocator took the setting (false with a C library that has no such setting). Any thread.
bool ForManyThreads();

// Gives the system back the memory the allocator's arenas hold free: glibc gives back only what
// lies free at the top of an arena, so what a burst of work on many threads (a project read on
// every processor, the fonts and shaders of a first paint) freed below blocks still in use stays
// resident. Walks every arena, page by page: for the end of such work, not inside it. Answers
// whether the allocator had anything to give back (false with a C library that cannot). Any
// thread.
bool GiveBackFreed();

// glibc grows a heap of another thread than the main one by what each request lacks, page by page
// past the pad it starts with, and the pad is not added there; heaps are 64 MB, so a thread that
// builds a whole project (some 500 MB of entries for 10,000 pages) made 135,000 changes of the
// memory map, a fifth of its time. While one of these lives the pad is a whole heap, so each new
// heap is writable at once (the open of a 10,000-page project then made some 10,000 instead of
// 135,000), but no arena gives memory back meanwhile. When the last one ends the pad is kTopPad
// again and that thread's arena is trimmed as glibc trims after a large free: the pages touched
// count, and those the heavy work left free are not kept (its peak memory is as before).
//
// Made at the start of a thread that allocates a great deal on its own (reading a project), on
// that thread; several at once on several threads share the setting, and an arena whose heavy
// thread ends while another still runs is trimmed at its next large free.
class HeavyThread {
 public:
  HeavyThread();
  ~HeavyThread();
  HeavyThread(const HeavyThread&) = delete;
  HeavyThread& operator=(const HeavyThread&) = delete;

 private:
  bool mSet = false;
};

// The pad while a HeavyThread lives: glibc's largest heap of a thread on 64-bit systems (a
// smaller one makes its heaps whole all the same).
inline constexpr size_t kHeavyTopPad = size_t(64) << 20;
}  // namespace claAllocator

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
}  // namespace claAllocator

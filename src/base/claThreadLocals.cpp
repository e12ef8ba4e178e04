#include "claThreadLocals.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
// Filled while the libraries start, one at a time, before any thread of the program's runs; no
// allocation, so that a library's start cannot fail on it.
constexpr int kMost = 64;
std::array<void (*)(), kMost> gMeets{};
std::atomic<int> gCount{0};
}  // namespace

claThreadLocals::Known::Known(void (*meet)()) {
  const int at = gCount.fetch_add(1);
  if (at >= kMost) {
    // A program error that the first test run shows: the table is the program's own.
    std::fputs("claThreadLocals: more thread-local objects than the table holds\n", stderr);
    std::abort();
  }
  gMeets[size_t(at)] = meet;
}

void claThreadLocals::Meet(const void* object) {
  // The address is asked for, which makes the object: the compiler cannot leave it out.
  asm volatile("" : : "r"(object) : "memory");
}

void claThreadLocals::MeetAll() {
  const int count = gCount.load();
  for (int i = 0; i < count; ++i) gMeets[size_t(i)]();
}

int claThreadLocals::Count() { return gCount.load(); }

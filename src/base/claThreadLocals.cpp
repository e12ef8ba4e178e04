#include "claThreadLocals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <pthread.h>

namespace {
// Filled while the libraries start, one at a time, before any thread of the program's runs; no
// allocation, so that a library's start cannot fail on it.
constexpr int kMost = 64;
std::array<void (*)(void*), kMost> gDestroys{};
std::atomic<int> gCount{0};

// Plain storage of the thread: pointers need no destructor, so glibc keeps no record of them.
thread_local void* tSlots[kMost] = {};
thread_local bool tKept = false;

// Each thread's objects, the last made first, as the thread ends. One that a destructor makes
// again is met in a further round the thread library gives the key.
void DestroyAll(void*) {
  for (int i = gCount.load() - 1; i >= 0; --i)
    if (void* object = tSlots[i]) {
      tSlots[i] = nullptr;
      gDestroys[size_t(i)](object);
    }
  tKept = false;
}

pthread_key_t Key() {
  static const pthread_key_t key = [] {
    pthread_key_t made{};
    if (::pthread_key_create(&made, &DestroyAll) != 0) {
      std::fputs("claThreadLocals: no thread key\n", stderr);
      std::abort();
    }
    return made;
  }();
  return key;
}
// Made while the library starts, while a key is surely there.
const pthread_key_t kKey = Key();
}  // namespace

int claThreadLocals::Take(void (*destroy)(void*)) {
  const int at = gCount.fetch_add(1);
  if (at >= kMost) {
    std::fputs("claThreadLocals: more thread-local objects than the table holds\n", stderr);
    std::abort();
  }
  gDestroys[size_t(at)] = destroy;
  return at;
}

void*& claThreadLocals::Slot(int slot) { return tSlots[slot]; }

void claThreadLocals::KeepUntilTheEnd() {
  if (tKept) return;
  // Any value but null has the key's destructor called as the thread ends.
  if (::pthread_setspecific(kKey, tSlots) != 0) throw std::bad_alloc();
  tKept = true;
}

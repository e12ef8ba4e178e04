#pragma once

#include <pthread.h>

#include <cstddef>

// While one lives, a thread the process starts cannot: every new thread asks for a stack larger
// than the system will map, and the start fails as it does when the system has no thread to give.
// Threads running already go on. Not under the address sanitizer, whose runtime sizes its own
// room for a thread's frames by that stack.
class NoThreadStarts {
 public:
  NoThreadStarts() {
    pthread_getattr_default_np(&mBefore);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t(1) << 46);
    mSet = pthread_setattr_default_np(&huge) == 0;
    pthread_attr_destroy(&huge);
  }
  ~NoThreadStarts() {
    pthread_setattr_default_np(&mBefore);
    pthread_attr_destroy(&mBefore);
  }
  NoThreadStarts(const NoThreadStarts&) = delete;
  NoThreadStarts& operator=(const NoThreadStarts&) = delete;
  bool Set() const { return mSet; }

 private:
  pthread_attr_t mBefore;
  bool mSet = false;
};

// Skips the test where threads cannot be refused so: under the address sanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define SOLVANTO_NO_THREAD_REFUSAL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOLVANTO_NO_THREAD_REFUSAL 1
#endif
#endif
#if defined(SOLVANTO_NO_THREAD_REFUSAL)
#define SOLVANTO_REQUIRE_THREAD_REFUSAL() \
  GTEST_SKIP() << "the address sanitizer sizes a thread's room by the stack that refuses it"
#else
#define SOLVANTO_REQUIRE_THREAD_REFUSAL() static_cast<void>(0)
#endif

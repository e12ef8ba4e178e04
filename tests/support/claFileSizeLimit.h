#pragma once

#include <csignal>
#include <sys/resource.h>

// While it stands, a file of this process written past `bytes` fails with EFBIG, as on a disk
// that fills up mid-write, instead of the process being ended by SIGXFSZ. The whole process
// meets the limit, every thread of it, so what the code under test writes on a worker meets it
// too. The limit is set in this process rather than in a forked child that does the work: a
// child of a process with threads may find a lock another thread held at the fork, for good.
class claFileSizeLimit {
 public:
  explicit claFileSizeLimit(rlim_t bytes) : mSignal(std::signal(SIGXFSZ, SIG_IGN)) {
    if (::getrlimit(RLIMIT_FSIZE, &mPrevious) != 0) return;
    rlimit limited = mPrevious;
    limited.rlim_cur = bytes;
    mHeld = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~claFileSizeLimit() {
    if (mHeld) ::setrlimit(RLIMIT_FSIZE, &mPrevious);
    std::signal(SIGXFSZ, mSignal);
  }
  claFileSizeLimit(const claFileSizeLimit&) = delete;
  claFileSizeLimit& operator=(const claFileSizeLimit&) = delete;

  bool Held() const { return mHeld; }

 private:
  void (*mSignal)(int);
  rlimit mPrevious{};
  bool mHeld = false;
};

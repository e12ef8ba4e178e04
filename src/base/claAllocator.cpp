#include "claAllocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool claAllocator::ForManyThreads() {
#if defined(__GLIBC__)
  // A magic static: two threads starting builds at once set it once.
  static const bool set = mallopt(M_TOP_PAD, int(kTopPad)) == 1;
  return set;
#else
  return false;
#endif
}

#include "claLeftToExit.h"

#include <mutex>
#include <vector>

namespace {
struct Kept {
  std::mutex lock;
  std::vector<std::shared_ptr<void>> objects;
};

// Made once and never destroyed: a static's destructor would tear down at exit what it holds.
Kept& Objects() {
  static Kept* kept = new Kept;
  return *kept;
}
}  // namespace

void claLeftToExit::Keep(std::shared_ptr<void> object) {
  if (!object) return;
  Kept& kept = Objects();
  std::lock_guard guard(kept.lock);
  kept.objects.push_back(std::move(object));
}

#pragma once

#include <memory>

// What a one-shot run (a build from the command line) holds once its results are written and
// closed, left to the end of the process instead of torn down: the system takes the whole address
// space back at once, where the model's destructors would free a large site's millions of small
// blocks one by one (more than half a second of one thread at 10,000 pages). Only for a process
// that is about to end: nothing handed over here is destroyed, its destructor never runs, so it
// must hold nothing that is still to be written, closed or removed.
//
// What is left stays reachable from here to the end, so that a leak checker does not count it.
namespace claLeftToExit {
void Keep(std::shared_ptr<void> object);

template <typename T>
void Keep(std::unique_ptr<T> object) {
  if (object) Keep(std::shared_ptr<void>(std::move(object)));
}
}  // namespace claLeftToExit

#pragma once

// What benchmarks build once and reuse over their runs (a palette, a web view). A function's
// static would be destroyed after main has returned, when the application object is gone, and a
// widget destroyed then crashes the process after its figures were printed. These are kept by the
// run instead: the main releases them once the benchmarks ran, while the application still exists.
#include <memory>
#include <vector>

inline std::vector<std::shared_ptr<void>>& BenchRunFixtures() {
  static std::vector<std::shared_ptr<void>> kept;
  return kept;
}

// A `T` made at the first call of each call site (the caller keeps the reference in a static) and
// kept until ReleaseBenchRunFixtures.
template <typename T>
T& KeepForTheRun() {
  auto fixture = std::make_shared<T>();
  BenchRunFixtures().push_back(fixture);
  return *fixture;
}

// Destroys the kept fixtures, the latest first.
inline void ReleaseBenchRunFixtures() {
  std::vector<std::shared_ptr<void>>& kept = BenchRunFixtures();
  while (!kept.empty()) kept.pop_back();
}

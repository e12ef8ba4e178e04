#pragma once

#include <QtGlobal>
#include <atomic>

// How far a background job has come. The worker writes it and the progress sheet reads it on a
// timer from the main thread, so both fields are atomics: no lock, and a torn value is impossible.
// A Maximum of 0 means the job cannot count its work yet (the bar shows no measure).
struct claPerformProgress {
  std::atomic<qint64> Maximum{0};
  std::atomic<qint64> Value{0};
};

#pragma once

// Shared main of the benchmarks: runs them, then prints for each pair "<name>" / "<name>/Baseline"
// the throughput ratio measured in the same run (above 1: ours is faster than the baseline).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>

// Each benchmark repeats one unit of work that frees all it allocated. glibc gives the top of the
// heap back to the kernel once enough of it is free, and whether that happens after a repetition
// depends on where some long-lived allocation happened to land: then every repetition pays the
// page faults of its memory again (tens of microseconds each on a virtual machine) and the same
// binary measures two or three times slower in one process than in the next. Fixed thresholds keep
// freed memory in the heap, so the figures measure the work and hold across processes.
inline void SolvantoSteadyAllocator() {
#ifdef M_TRIM_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const std::string name = r.run_name.function_name;
      mTimes[name] = r.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, time] : mTimes) {
      const std::string suffix = "_Baseline";
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) continue;
      const auto base = mTimes.find(name + suffix);
      if (base == mTimes.end() || time <= 0) continue;
      std::printf("RATIO %-40s %.2fx the baseline's throughput\n", name.c_str(), base->second / time);
    }
  }

 private:
  std::map<std::string, double> mTimes;
};

#define SOLVANTO_BENCH_MAIN()                                  \
  int main(int argc, char** argv) {                            \
    SolvantoSteadyAllocator();                                 \
    benchmark::Initialize(&argc, argv);                        \
    RatioReporter reporter;                                    \
    benchmark::RunSpecifiedBenchmarks(&reporter);              \
    benchmark::Shutdown();                                     \
    return 0;                                                  \
  }

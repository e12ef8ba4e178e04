#pragma once

// Shared main of the benchmarks: runs them, then prints for each pair "<name>" / "<name>/Baseline"
// the throughput ratio measured in the same run (above 1: ours is faster than the baseline).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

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
    benchmark::Initialize(&argc, argv);                        \
    RatioReporter reporter;                                    \
    benchmark::RunSpecifiedBenchmarks(&reporter);              \
    benchmark::Shutdown();                                     \
    return 0;                                                  \
  }

// Opening a generated site of format version 1 (200 and 2,000 pages, each with a headline, a text of
// linked runs, a picture, a rectangle, a line and a menu), converted into a current project, against
// opening the same project saved in the current format: the same document built from a file, in the
// same run. The conversion parses the old markup into runs and writes them back, which the current
// format stores ready, so it may take up to three times as long; the scaling line says whether ten
// times the pages take at most eleven times the time.
#include "BenchGuiMain.h"

#include "claProject.h"
#include "claProjectFile.h"
#include "claVersionOneWriter.h"

#include <QBuffer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace {
struct Files {
  QByteArray versionOne;
  QByteArray current;
};

const Files& FilesOf(int pages) {
  static std::map<int, Files> files;
  auto it = files.find(pages);
  if (it != files.end()) return it->second;
  Files f;
  f.versionOne = claVersionOne::Write(claVersionOne::GeneratedSite(pages));
  QBuffer in(&f.versionOne);
  in.open(QIODevice::ReadOnly);
  claProjectFile::ReadResult read = claProjectFile::Read(in, false, QStringLiteral("old.svp"));
  if (!read.project || read.incomplete) throw std::runtime_error(read.error.toStdString());
  QBuffer out(&f.current);
  out.open(QIODevice::WriteOnly);
  claProjectFile::Write(*read.project, out, false);
  return files.emplace(pages, std::move(f)).first->second;
}

void Open(benchmark::State& state, const QByteArray& bytes) {
  QByteArray copy = bytes;
  for (auto _ : state) {
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    claProjectFile::ReadResult read = claProjectFile::Read(in, false, QStringLiteral("site.svp"));
    if (!read.project || read.incomplete) {
      state.SkipWithError(read.error.toStdString().c_str());
      return;
    }
    benchmark::DoNotOptimize(read.project->Page.size());
  }
  state.counters["pages_per_s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB_per_s"] = benchmark::Counter(double(bytes.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void VersionOneImport200(benchmark::State& state) { Open(state, FilesOf(200).versionOne); }
void VersionOneImport200_Baseline(benchmark::State& state) { Open(state, FilesOf(200).current); }
void VersionOneImport2000(benchmark::State& state) { Open(state, FilesOf(2000).versionOne); }
void VersionOneImport2000_Baseline(benchmark::State& state) { Open(state, FilesOf(2000).current); }

// The machine is shared: besides the median, the fastest repetition, which load on other cores
// can only slow, gives the ratios printed at the end.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(VersionOneImport200)->Arg(200)->Repetitions(9)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(VersionOneImport200_Baseline)->Arg(200)->Repetitions(9)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(VersionOneImport2000)->Arg(2000)->Repetitions(5)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(VersionOneImport2000_Baseline)->Arg(2000)->Repetitions(5)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The ratios, then how the conversion's time grows from 200 to 2,000 pages, from the fastest runs.
class ImportReporter : public RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min") mFastest[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    RatioReporter::Finalize();
    for (const auto& [name, time] : mFastest) {
      const auto base = mFastest.find(name + "_Baseline");
      if (base != mFastest.end() && base->second > 0)
        std::printf("TIME %-36s %.2fx the current format's opening (at most 3x)\n", name.c_str(), time / base->second);
    }
    const auto small = mFastest.find("VersionOneImport200"), large = mFastest.find("VersionOneImport2000");
    if (small != mFastest.end() && large != mFastest.end() && small->second > 0)
      std::printf("SCALING 2000 pages take %.2fx the time of 200 (at most 11x)\n", large->second / small->second);
  }

 private:
  std::map<std::string, double> mFastest;
};
}  // namespace

int main(int argc, char** argv) {
  ImportReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}

// The export of a page of shapes (every kind and the templates), link areas and buttons, 1,000 and
// 10,000 items, against writing the same files with QFile in the same run. The work per item must
// not grow with the page: the shapes folder is read once, the pixel picture written once a run.
#include "BenchGuiMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claPage.h"
#include "claProject.h"
#include "claShapeFixture.h"

namespace {
QTemporaryDir& Temp() {
  static QTemporaryDir dir;
  return dir;
}

struct Site {
  std::unique_ptr<claProject> project;
  claPage* page = nullptr;
};

Site& SiteOf(int items) {
  static std::map<int, Site> sites;
  Site& site = sites[items];
  if (!site.project) {
    site.project = std::make_unique<claProject>();
    site.page = claShapeFixture::BuildMany(*site.project, items);
  }
  return site;
}

QString Folder(int items) { return Temp().path() + QStringLiteral("/shapes%1").arg(items); }

void ShapeItemsExport(benchmark::State& state) {
  const int items = int(state.range(0));
  Site& site = SiteOf(items);
  for (auto _ : state) {
    claExportedPages out = claExportPages(*site.project, Folder(items), {site.page});
    benchmark::DoNotOptimize(out.files.size());
  }
  state.SetItemsProcessed(state.iterations() * items);
}

// Every file the export wrote (page, stylesheet, template pictures, pixel), written again.
void ShapeItemsExport_Baseline(benchmark::State& state) {
  const int items = int(state.range(0));
  static std::map<int, std::vector<std::pair<QString, QByteArray>>> files;
  auto& list = files[items];
  if (list.empty()) {
    claExportPages(*SiteOf(items).project, Folder(items), {SiteOf(items).page});
    QDirIterator it(Folder(items), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile in(path);
      in.open(QIODevice::ReadOnly);
      list.emplace_back(Temp().path() + QStringLiteral("/copy%1_%2").arg(items).arg(list.size()), in.readAll());
    }
  }
  for (auto _ : state) {
    for (const auto& [path, bytes] : list) {
      QFile out(path);
      out.open(QIODevice::WriteOnly | QIODevice::Truncate);
      out.write(bytes);
    }
  }
  state.SetItemsProcessed(state.iterations() * items);
}

// Besides the ratios to the baseline: the time of the larger page over the smaller one's.
class ScalingReporter : public RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      if (r.run_name.function_name == "ShapeItemsExport") mTimes[r.run_name.args] = r.GetAdjustedRealTime();
      if (r.run_name.function_name == "ShapeItemsExport_Baseline") mBase[r.run_name.args] = r.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    RatioReporter::Finalize();
    for (const auto& [args, time] : mTimes)
      if (const auto base = mBase.find(args); base != mBase.end() && base->second > 0)
        std::printf("RATIO %-40s %.2fx the time of writing its files with QFile (at most 3x)\n",
                    ("ShapeItemsExport/" + args).c_str(), time / base->second);
    const auto small = mTimes.find("1000"), large = mTimes.find("10000");
    if (small != mTimes.end() && large != mTimes.end() && small->second > 0)
      std::printf("RATIO %-40s %.2fx the time of 1,000 items (at most 11x)\n", "ShapeItemsExport/10000",
                  large->second / small->second);
  }

 private:
  std::map<std::string, double> mTimes, mBase;
};
}  // namespace

BENCHMARK(ShapeItemsExport)->Arg(1000)->Arg(10000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(ShapeItemsExport_Baseline)->Arg(1000)->Arg(10000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  ScalingReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}

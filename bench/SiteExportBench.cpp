// The whole site build of generated sites of 1,000 and 4,000 pages (nested folders, a mobile
// branch, placeholder items, robots.txt and sitemap.xml on, the manifest): the time must grow with
// the pages, not faster, since every page lookup, child list and the sitemap walk come from tables
// made once per run. Prints t(4000) / t(1000) (at most 4.4) and, as a reference measured in the same
// run, the time hugo takes for as many minimal pages.
#include "BenchGuiMain.h"
#include "claHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"

namespace {
QTemporaryDir& Temp() {
  static QTemporaryDir dir;
  return dir;
}

claProject& Site(int pages) {
  static std::map<int, std::unique_ptr<claProject>> sites;
  auto& site = sites[pages];
  if (!site) {
    site = std::make_unique<claProject>();
    claSiteFixtures::BuildGeneratedSite(*site, pages);
    site->Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com"));
    site->Dyn().Assign(u"SitemapXmlCreate", true);
  }
  return *site;
}

void SiteExport(benchmark::State& state) {
  const int pages = int(state.range(0));
  claProject& project = Site(pages);
  const QString folder = Temp().path() + QStringLiteral("/site%1").arg(pages);
  for (auto _ : state) {
    state.PauseTiming();
    QDir(folder).removeRecursively();  // every run builds into a folder of its own, as a publish does
    state.ResumeTiming();
    claPerformProgress progress;
    auto website =
        claSiteBuild(project, {.folder = folder, .kind = BuildKind::Export, .websiteName = QStringLiteral("Bench")},
                     &progress)
            .Run()
            .website;
    if (!website) state.SkipWithError("the build failed");
    benchmark::DoNotOptimize(website.get());
  }
  state.SetItemsProcessed(state.iterations() * pages);
}

// hugo building as many pages of one line each, nested in folders of five like the generated site.
void HugoReference(benchmark::State& state) {
  const int pages = int(state.range(0));
  const QString hugo = QStandardPaths::findExecutable(QStringLiteral("hugo"));
  if (hugo.isEmpty()) {
    state.SkipWithError("hugo is not installed (scripts/install.sh)");
    return;
  }
  const QString site = Temp().path() + QStringLiteral("/hugo%1").arg(pages);
  if (!QFileInfo::exists(site + QStringLiteral("/hugo.toml"))) {
    QDir().mkpath(site + QStringLiteral("/layouts/_default"));
    auto write = [](const QString& path, const QByteArray& bytes) {
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
    };
    write(site + QStringLiteral("/hugo.toml"), "baseURL = 'https://example.com/'\ntitle = 'Bench'\n"
                                               "disableKinds = ['taxonomy', 'term', 'RSS']\n");
    const QByteArray layout = "<!DOCTYPE html><html><head><title>{{ .Title }}</title></head>"
                              "<body>{{ .Content }}</body></html>\n";
    write(site + QStringLiteral("/layouts/_default/single.html"), layout);
    write(site + QStringLiteral("/layouts/_default/list.html"), layout);
    write(site + QStringLiteral("/layouts/index.html"), layout);
    for (int i = 1; i < pages; ++i)
      write(site + QStringLiteral("/content/folder%1/page%2.md").arg(i / 5).arg(i),
            "---\ntitle: Page " + QByteArray::number(i) + "\n---\nText of page " + QByteArray::number(i) + ".\n");
  }
  for (auto _ : state) {
    QProcess run;
    run.start(hugo, {QStringLiteral("--quiet"), QStringLiteral("--source"), site, QStringLiteral("--destination"),
                     site + QStringLiteral("/public"), QStringLiteral("--cleanDestinationDir")});
    if (!run.waitForFinished(600000) || run.exitCode() != 0) {
      state.SkipWithError("hugo failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * pages);
}

// The median of each run by its full name, and the ratios the task asks for.
class ScalingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        mTimes[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto t = [this](const std::string& name) {
      const auto it = mTimes.find(name);
      return it == mTimes.end() ? 0.0 : it->second;
    };
    if (t("SiteExport/1000") > 0 && t("SiteExport/4000") > 0)
      std::printf("SCALING SiteExport t(4000)/t(1000) = %.2f (at most 4.4)\n",
                  t("SiteExport/4000") / t("SiteExport/1000"));
    for (const char* n : {"1000", "4000"})
      if (t(std::string("HugoReference/") + n) > 0)
        std::printf("REFERENCE %s pages: site build %.0f ms, hugo %.0f ms\n", n, t(std::string("SiteExport/") + n),
                    t(std::string("HugoReference/") + n));
  }

 private:
  std::map<std::string, double> mTimes;
};
}  // namespace

BENCHMARK(SiteExport)->Arg(1000)->Arg(4000)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(HugoReference)
    ->Arg(1000)
    ->Arg(4000)
    ->Repetitions(3)
    ->Iterations(1)
    ->UseRealTime()
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  ScalingReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}

// The page export of whole generated sites (1,000 and 4,000 pages: folders, a mobile branch, two
// template pages, 5 areas of 10 items on every page), each page exported and its document written,
// against writing the same bytes with QFile in the same run. The time per page must not grow with
// the site: the counterpart and ancestor questions of every page are answered from tables.
#include "BenchGuiMain.h"
#include "claHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claProject.h"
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
  }
  return *site;
}

QString Folder(int pages) { return Temp().path() + QStringLiteral("/site%1").arg(pages); }

void PageExport(benchmark::State& state) {
  const int pages = int(state.range(0));
  claProject& project = Site(pages);
  for (auto _ : state) {
    claExportedPages out = claExportPages(project, Folder(pages));
    benchmark::DoNotOptimize(out.files.size());
  }
  state.SetItemsProcessed(state.iterations() * pages);
}

void PageExport_Baseline(benchmark::State& state) {
  const int pages = int(state.range(0));
  static std::map<int, std::vector<std::pair<QString, QByteArray>>> documents;
  auto& docs = documents[pages];
  if (docs.empty()) {
    const claExportedPages out = claExportPages(Site(pages), Folder(pages));
    for (const QString& f : out.files + QStringList{out.stylesheet}) {
      QFile in(f);
      in.open(QIODevice::ReadOnly);
      docs.emplace_back(f + QStringLiteral(".copy"), in.readAll());
    }
  }
  for (auto _ : state) {
    for (const auto& [path, bytes] : docs) {
      QFile out(path);
      out.open(QIODevice::WriteOnly | QIODevice::Truncate);
      out.write(bytes);
    }
  }
  state.SetItemsProcessed(state.iterations() * pages);
}
}  // namespace

BENCHMARK(PageExport)->Arg(1000)->Arg(4000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(PageExport_Baseline)->Arg(1000)->Arg(4000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  RatioReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}

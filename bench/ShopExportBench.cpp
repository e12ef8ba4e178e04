// The export of a shop page: a cart and 1,000 or 10,000 products on one page, built as an export
// (product records, the merged product list, checkout and badge scripts), against writing the same
// files with QFile in the same run. The product list is kept by id, so the work per product must
// not grow with the shop.
#include "BenchGuiMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "claCartProperties.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

namespace {
// Created at the first call and deleted with its contents when the program ends, so both
// benchmarks write below one folder.
QTemporaryDir& Temp() {
  static QTemporaryDir dir;
  return dir;
}

// Adds one item of the given factory type to the area's first space. The caller gets the item's
// variables through `store` and can go on setting type-specific values after the item has moved
// into the list.
void Place(claProject& project, claPageArea& area, const char* type, qint64 top, qint64 width, qint64 height,
           claDynamicVariables** store) {
  auto item = claItemFactory::Create(QString::fromLatin1(type), &project, nullptr);
  item->Dyn().Assign(u"Id", project.GetId());
  item->Dyn().Assign(u"Top", top);
  item->Dyn().Assign(u"Width", width);
  item->Dyn().Assign(u"Height", height);
  item->CallSetBase(&project);
  *store = &item->Dyn();
  area.Space[0]->Item.push_back(std::move(item));
}

// Builds the shop for a size on its first request and hands back the same project afterwards, so
// the timed loops never include its construction.
claProject& ShopOf(int products) {
  static std::map<int, std::unique_ptr<claProject>> shops;
  std::unique_ptr<claProject>& project = shops[products];
  if (!project) {
    project = std::make_unique<claProject>();
    claPage* page = claSiteFixtures::AddPage(*project, 0, QStringLiteral("index"), QStringLiteral("Shop"));
    // The height leaves room for the last product: with 1,000 products it starts at 60 + 30 * 999
    // = 30,030 and ends at 30,056, within 30,100.
    claPageArea* area = claSiteFixtures::AddArea(*project, *page, 980, 30 * products + 100);
    claDynamicVariables* d = nullptr;
    Place(*project, *area, "Cart", 0, 50, 50, &d);
    claCartProperties& shop = project->GlobalCartProperties();
    shop.Dyn()->Assign(shop.KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
    for (int i = 0; i < products; ++i) {
      Place(*project, *area, "Product", 60 + 30 * i, 136, 26, &d);
      d->Assign(u"Name", QStringLiteral("Product %1").arg(i));
      // Prices run from 1 to 100 and then repeat, so product 100 costs 1 again.
      d->Assign(u"Price", 1.0 + i % 100);
    }
  }
  return *project;
}

QString Folder(int products) { return Temp().path() + QStringLiteral("/shop%1").arg(products); }

void ShopExport(benchmark::State& state) {
  const int products = int(state.range(0));
  claProject& project = ShopOf(products);
  claPerformProgress progress;
  for (auto _ : state) {
    // Every iteration exports the same project to the same folder; the returned website is
    // destroyed within the iteration, so its release is timed too.
    auto website =
        claSiteBuild(project,
                     {.folder = Folder(products), .kind = BuildKind::Export, .websiteName = QStringLiteral("Shop")},
                     &progress)
            .Run()
            .website;
    if (!website) state.SkipWithError("the build failed");
    benchmark::DoNotOptimize(website.get());
  }
  state.SetItemsProcessed(state.iterations() * products);
}

void ShopExport_Baseline(benchmark::State& state) {
  const int products = int(state.range(0));
  // Static, because the function is entered again for further repetitions; the bytes are read once
  // for each size and then reused.
  static std::map<int, std::vector<std::pair<QString, QByteArray>>> files;
  auto& list = files[products];
  if (list.empty()) {
    claPerformProgress progress;
    const claSiteBuild::Request request{
        .folder = Folder(products), .kind = BuildKind::Export, .websiteName = QStringLiteral("Shop")};
    // Runs its own untimed export, so the baseline doesn't depend on ShopExport having run before.
    claSiteBuild(ShopOf(products), request, &progress).Run();
    QDirIterator it(Folder(products), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile in(path);
      in.open(QIODevice::ReadOnly);
      // The running number keeps copies apart when files in different subfolders share a name, and
      // the flat target needs no folders: copy1000_0, copy1000_1 and so on.
      list.emplace_back(Temp().path() + QStringLiteral("/copy%1_%2").arg(products).arg(list.size()), in.readAll());
    }
  }
  for (auto _ : state) {
    for (const auto& [path, bytes] : list) {
      QFile out(path);
      out.open(QIODevice::WriteOnly | QIODevice::Truncate);
      out.write(bytes);
    }
  }
  state.SetItemsProcessed(state.iterations() * products);
}
}  // namespace

// Both benchmarks use the same sizes, so each export has a baseline of its own size.
BENCHMARK(ShopExport)->Arg(1000)->Arg(10000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(ShopExport_Baseline)->Arg(1000)->Arg(10000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  RatioReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}

// Registering 100,000 declaration blocks of which 5,000 are distinct, and writing the stylesheet,
// against a plain QHash<QString,int> dedupe of the same strings.
#include "BenchRatio.h"
#include "claStylesheets.h"

#include <QHash>
#include <QStringList>

namespace {
// Built at the first call and then shared, so both benchmarks read the same strings in the same
// order.
const QStringList& Blocks() {
  static const QStringList blocks = [] {
    QStringList list;
    list.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
      // 7919 shares no factor with 5000, so every 5,000 consecutive values of i give each d once,
      // in scattered order: i = 1 gives 2919, i = 2 gives 838. The largest product, about 792
      // million, still fits an int.
      const int d = (i * 7919) % 5000;
      list << QStringLiteral("position:absolute;\nleft:%1px;\ntop:%2px;\nwidth:%3px;").arg(d).arg(d * 3).arg(100 + d % 17);
    }
    return list;
  }();
  return blocks;
}

void CssRegistry(benchmark::State& state) {
  for (auto _ : state) {
    claStylesheets css;
    qint64 id = 0;
    // The id cycles through 0 to 299, so a block coming back 5,000 places later arrives under
    // another id.
    for (const QString& b : Blocks()) benchmark::DoNotOptimize(css.AddStyle(++id % 300, QStringLiteral("pageItem"), b));
    const QString out = css.ExportStyle();
    benchmark::DoNotOptimize(out.size());
  }
  state.SetItemsProcessed(state.iterations() * Blocks().size());
}

void CssRegistry_Baseline(benchmark::State& state) {
  for (auto _ : state) {
    QHash<QString, int> seen;
    for (const QString& b : Blocks()) seen.insert(b, int(seen.size()));
    benchmark::DoNotOptimize(seen.size());
  }
  state.SetItemsProcessed(state.iterations() * Blocks().size());
}
}  // namespace

// RatioReporter pairs the two by the _Baseline suffix and keeps only the median.
BENCHMARK(CssRegistry)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(CssRegistry_Baseline)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

SOLVANTO_BENCH_MAIN()

// The undo journal: 10,000 property edits, each its own step as the property panel makes them,
// recorded, then all undone and redone; against appending the same record bytes to a QFile.
// Undo of one step at 10,000 steps is measured against one undo at 100 steps: the ratio near 1
// shows that an undo costs the same however long the journal is (no replay from the start).
#include "BenchRatio.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QByteArrayList>
#include <QTemporaryFile>

namespace {
constexpr int kEdits = 10000;

struct Document {
  Document() {
    page = new claPage(&project, nullptr, 5, 0, QStringLiteral("Home"));
    project.Page.emplace_back(page);
    page->Dyn().Assign(u"Width", qint64(0));
  }
  void Edit(int steps) {
    for (int i = 1; i <= steps; ++i) {
      project.UndoManager()->StopStep(QStringLiteral("Modification"));
      page->Dyn().SetValue(u"Width", qint64(i));
    }
  }
  claProject project;
  claPage* page = nullptr;
};

// The journal's records of kEdits edits, one array element per record.
const QByteArrayList& Records() {
  static const QByteArrayList records = [] {
    Document d;
    d.Edit(kEdits);
    const QByteArray all = d.project.UndoManager()->JournalBytes();
    // Two records per edit of fixed size: an opening record and a property record.
    Document one;
    one.Edit(1);
    const qsizetype opening = 1 + 8;
    const qsizetype property = one.project.UndoManager()->JournalBytes().size() - opening;
    QByteArrayList list;
    for (qsizetype at = 0; at + opening + property <= all.size(); at += opening + property) {
      list << all.mid(at, opening) << all.mid(at + opening, property);
    }
    return list;
  }();
  return records;
}

void BM_RecordEdits(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto d = std::make_unique<Document>();
    state.ResumeTiming();
    d->Edit(kEdits);
    benchmark::DoNotOptimize(d->project.UndoManager()->JournalBytes().size());  // everything on disk
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEdits);
}
BENCHMARK(BM_RecordEdits)->Unit(benchmark::kMillisecond);

void BM_RecordEdits_Baseline(benchmark::State& state) {
  const QByteArrayList& records = Records();
  for (auto _ : state) {
    QTemporaryFile file;
    if (!file.open()) state.SkipWithError("no temporary file");
    for (const QByteArray& r : records) file.write(r);
    file.flush();
    benchmark::DoNotOptimize(file.size());
  }
  state.SetItemsProcessed(state.iterations() * kEdits);
}
BENCHMARK(BM_RecordEdits_Baseline)->Unit(benchmark::kMillisecond);

void BM_UndoRedoAll(benchmark::State& state) {
  Document d;
  d.Edit(kEdits);
  claUndoManager& j = *d.project.UndoManager();
  for (auto _ : state) {
    for (int i = 0; i < kEdits; ++i) j.Undo();
    for (int i = 0; i < kEdits; ++i) j.Redo();
  }
  if (d.page->Dyn().GetInt(u"Width") != kEdits) state.SkipWithError("undo and redo did not round-trip");
  state.SetItemsProcessed(state.iterations() * kEdits * 2);
}
BENCHMARK(BM_UndoRedoAll)->Unit(benchmark::kMillisecond);

void UndoOneAt(benchmark::State& state, int steps) {
  Document d;
  d.Edit(steps);
  claUndoManager& j = *d.project.UndoManager();
  for (auto _ : state) {
    j.Undo();
    j.Redo();
  }
  if (d.page->Dyn().GetInt(u"Width") != steps) state.SkipWithError("undo and redo did not round-trip");
}
// The baseline of the long journal is the short one: the ratio is ~1 when length does not matter.
void BM_UndoOneStepAt10000Steps(benchmark::State& state) { UndoOneAt(state, 10000); }
void BM_UndoOneStepAt10000Steps_Baseline(benchmark::State& state) { UndoOneAt(state, 100); }
BENCHMARK(BM_UndoOneStepAt10000Steps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoOneStepAt10000Steps_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace

SOLVANTO_BENCH_MAIN()

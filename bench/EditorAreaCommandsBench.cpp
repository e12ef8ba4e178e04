// The item commands of an area through the canvas that runs them, panel rebuild included.
//
// AlignAll: Select All and the nine align and distribute commands on 5,000 items, against the
// same number of journaled writes of the positions, one undo step per command, in the same run.
// Delete, BringToFront, Group and Duplicate on every other item of 1,000 and 10,000 items; their
// times per run should grow with the items, not faster (the undo that puts the area back is not
// timed).
#include "BenchWidgetMain.h"

#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claHost.h"
#include "claItemFactory.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kAlignItems = 5000;

struct Scene {
  explicit Scene(int count) {
    // The history of a bench run is kept off the shared disk.
    project.UndoManager()->SetSizeLimit(64ll * 1024 * 1024);
    project.TemplateArea.push_back(std::make_unique<claPageArea>(
        &project, std::make_unique<claDynamicVariables>(&project), project.GetId(), QStringLiteral("Bench")));
    area = project.TemplateArea.back().get();
    area->Dyn().Assign(u"Width", qint64(2000));
    area->Dyn().Assign(u"Height", qint64(2000));
    for (int i = 0; i < count; ++i) {
      auto item = claItemFactory::Create(QStringLiteral("Shape"), &project, std::make_unique<claDynamicVariables>(&project));
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Id", project.GetId());
      d.Assign(u"Left", qint64((i * 37) % 1900));
      d.Assign(u"Top", qint64((i * 53) % 1900));
      d.Assign(u"Width", qint64(20 + i % 40));
      d.Assign(u"Height", qint64(10 + i % 30));
      area->Item().push_back(std::move(item));
    }
    canvas = std::make_unique<claEditor>();
    canvas->resize(1200, 900);
    canvas->SetProject(&project);
    project.Editor = canvas.get();
    canvas->SetItem(nullptr, area, false);
    // The frames that distribute reads come from a paint.
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    canvas->PaintTo(image);
  }
  ~Scene() { project.Editor = nullptr; }

  void SelectEveryOther() {
    area->DeselectAll();
    for (size_t i = 1; i < area->Item().size(); i += 2) area->Selected.push_back(area->Item()[i].get());
  }

  claProject project;
  claPageArea* area = nullptr;
  std::unique_ptr<claEditor> canvas;
};

const char* const kAlign[] = {"AlignObjectsLeft",  "AlignObjectsCenter", "AlignObjectsRight",
                              "AlignObjectsTop",   "AlignObjectsMiddle", "AlignObjectsBottom",
                              "DistributeObjectsHorizontally", "DistributeObjectsVertically",
                              "DistributeObjectsEvenly"};

void AlignAll(benchmark::State& state) {
  Scene s(kAlignItems);
  for (auto _ : state) {
    s.canvas->RunCommand("EditSelectAll");
    for (const char* command : kAlign) s.canvas->RunCommand(QString::fromLatin1(command));
  }
  state.SetItemsProcessed(state.iterations() * kAlignItems * 10);
}

// The same writes as the commands make, one journaled step per command, with no command around
// them.
void AlignAll_Baseline(benchmark::State& state) {
  Scene s(kAlignItems);
  claUndoManager& journal = *s.project.UndoManager();
  qint64 round = 0;
  for (auto _ : state) {
    for (int mode = 0; mode < 9; ++mode) {
      journal.StopStep(QStringLiteral("Modification"));
      ++round;
      for (size_t i = 1; i < s.area->Item().size(); ++i) {
        claDynamicVariables& d = s.area->Item()[i]->Dyn();
        if (mode != 3 && mode != 4 && mode != 5 && mode != 7) d.SetValue(u"Left", claValue(qint64(i) + round));
        if (mode >= 3 && mode != 6) d.SetValue(u"Top", claValue(qint64(i) + round));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kAlignItems * 10);
}

// Writes over more memory than the processor's caches hold. The undo that puts the area back
// leaves a thousand items in the cache and ten thousand out of it; a user's command meets them
// after other work, cold in both cases, and so do the timed runs of both sizes.
void EvictCaches() {
  static std::vector<char> block(size_t(256) << 20);
  static char round = 0;
  std::memset(block.data(), ++round, block.size());
  benchmark::DoNotOptimize(block.data());
}

void Linear(benchmark::State& state, const char* command) {
  Scene s(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    s.SelectEveryOther();
    EvictCaches();
    state.ResumeTiming();
    s.canvas->RunCommand(QString::fromLatin1(command));
    state.PauseTiming();
    s.project.UndoManager()->Undo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Delete(benchmark::State& state) { Linear(state, "EditClear"); }

// What the journal alone costs for the same items: the snapshot of each removed item, which the
// undo needs, with nothing taken out. Delete's growth beyond the items' count is this part's.
void Delete_JournalOnly(benchmark::State& state) {
  Scene s(int(state.range(0)));
  claUndoManager& journal = *s.project.UndoManager();
  for (auto _ : state) {
    state.PauseTiming();
    EvictCaches();
    state.ResumeTiming();
    journal.StopStep(QStringLiteral("Delete"));
    auto& items = s.area->Item();
    const size_t count = items.size() - 1;
    for (size_t n = count % 2 ? count : count - 1; n >= 1; n -= 2) {
      journal.ChangeRemoveItem(*items[n], *s.area, qint64(n));
      if (n < 2) break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BringToFront(benchmark::State& state) { Linear(state, "FormatBringToFront"); }
void Group(benchmark::State& state) { Linear(state, "FormatGroup"); }
void Duplicate(benchmark::State& state) { Linear(state, "EditDuplicate"); }

}  // namespace

BENCHMARK(AlignAll)->Unit(benchmark::kMillisecond);
BENCHMARK(AlignAll_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(Delete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Delete_JournalOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BringToFront)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Group)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Duplicate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }

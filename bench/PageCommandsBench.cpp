// The project panel's page commands on a subtree of 200 pages in sites of 1,000 and 10,000 pages:
// duplicate, remove (and undo), deactivate. Each site-size pair prints the 1,000-page run as the
// baseline of the 10,000-page run, so a ratio near 1 shows the cost follows the subtree, not the
// site. Duplicating is also set against saving the 200 pages' records into memory: the copies are
// made and each is written into the undo journal, so the ratio tells how much the copy adds.
#include "BenchRatio.h"
#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectPageCommands.h"
#include "claSpace.h"
#include "claUndoManager.h"

#include <map>
#include <memory>

namespace {
constexpr qint64 kSubtreeRoot = 2;
constexpr int kSubtreePages = 200;

struct View : claPageCommandView {
  qint64 ListId() const override { return listId; }
  qint64 PreviousEntryDrawOrder() const override { return 1; }
  void ShowListEntry(qint64 id) override { shown = id; }
  void InvalidateList() override {}
  void SetSaveChanged() override {}
  QString ProjectFile() const override { return {}; }
  QString ChooseAliasItem(bool) override { return {}; }
  qint64 listId = kSubtreeRoot;
  qint64 shown = 0;
};

// A site of `pages` pages, each with an area holding two text items. The subtree (page 2 with ten
// sub-pages, nine of them with 21 pages each) sits in the second half of the page list, its pages
// spread among the others' as a site grown over time has them.
struct Site {
  explicit Site(int pages) {
    // The history of a bench run is kept off the shared disk.
    project.UndoManager()->SetSizeLimit(64ll * 1024 * 1024);
    project.Dyn().Assign(u"IdCounter", qint64(1000000));
    Add(1, 0, true);
    std::vector<std::pair<qint64, qint64>> subtree{{kSubtreeRoot, 1}};  // id, parent
    qint64 next = 10;
    for (int child = 0; child < 10; ++child) {
      const qint64 childId = next++;
      subtree.emplace_back(childId, kSubtreeRoot);
      if (child == 9) continue;
      for (int g = 0; g < 21; ++g) subtree.emplace_back(next++, childId);
    }
    // The other pages in sections of a hundred below the start page.
    const int others = pages - 1 - kSubtreePages;
    size_t placed = 0;
    qint64 section = 0;
    for (int i = 0; i < others; ++i) {
      if (i % 100 == 0) {
        section = next++;
        Add(section, 1, true);
      } else {
        Add(next++, section, false);
      }
      // Past the first half, one page of the subtree after every few others.
      if (i >= others / 2 && placed < subtree.size() && i % 3 == 0) Place(subtree, placed++);
    }
    while (placed < subtree.size()) Place(subtree, placed++);
  }
  void Place(const std::vector<std::pair<qint64, qint64>>& subtree, size_t i) {
    bool hasSubPages = false;
    for (const auto& other : subtree) hasSubPages = hasSubPages || other.second == subtree[i].first;
    claPage* page = Add(subtree[i].first, subtree[i].second, hasSubPages);
    members.push_back(page);
    memberIds.push_back(subtree[i].first);
  }
  claPage* Add(qint64 id, qint64 parent, bool hasSubPages) {
    auto page = std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project), id, parent,
                                          QStringLiteral("page%1").arg(id));
    page->Dyn().Assign(u"HasSubPages", hasSubPages);
    auto area = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project),
                                              project.GetId(), QString());
    for (int i = 0; i < 2; ++i) {
      auto item = claItemFactory::Create(QStringLiteral("Text"), &project, std::make_unique<claDynamicVariables>(&project));
      item->Dyn().Assign(u"Id", project.GetId());
      area->Space[0]->Item.push_back(std::move(item));
    }
    area->SkipToSpace(0);
    page->Area.push_back(std::move(area));
    project.Page.push_back(std::move(page));
    return project.Page.back().get();
  }

  claProject project;
  View view;
  std::vector<claPage*> members;
  std::vector<qint64> memberIds;
};

// The site of that size, its subtree's pages found again (an undo of a removal brings back new
// objects), after one untimed duplicate and undo: the first run grows the heap and makes the
// journal's file, which no later run pays again.
Site& SiteOf(int pages) {
  static std::map<int, std::unique_ptr<Site>> sites;
  auto& site = sites[pages];
  if (!site) {
    site = std::make_unique<Site>(pages);
    claProjectPageCommands commands(site->project, site->view);
    commands.Duplicate();
    site->project.UndoManager()->Undo();
  }
  std::map<qint64, claPage*> byId;
  for (size_t i = 1; i < site->project.Page.size(); ++i)
    byId[site->project.Page[i]->Dyn().GetInt(u"Id")] = site->project.Page[i].get();
  for (size_t i = 0; i < site->members.size(); ++i) site->members[i] = byId.at(site->memberIds[i]);
  return *site;
}

void Check(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
}

void Duplicate(benchmark::State& state, int pages) {
  Site& site = SiteOf(pages);
  const size_t before = site.project.Page.size();
  for (auto _ : state) {
    claProjectPageCommands commands(site.project, site.view);
    site.view.listId = kSubtreeRoot;
    commands.Duplicate();
    state.PauseTiming();
    Check(state, site.project.Page.size() == before + kSubtreePages, "the copy is not the subtree");
    site.project.UndoManager()->Undo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSubtreePages);
}

void RemoveAndUndo(benchmark::State& state, int pages) {
  Site& site = SiteOf(pages);
  const size_t before = site.project.Page.size();
  for (auto _ : state) {
    claProjectPageCommands commands(site.project, site.view);
    site.view.listId = kSubtreeRoot;
    commands.Remove();
    site.project.UndoManager()->Undo();
  }
  Check(state, site.project.Page.size() == before, "undo did not bring the subtree back");
  state.SetItemsProcessed(state.iterations() * kSubtreePages);
}

void Deactivate(benchmark::State& state, int pages) {
  Site& site = SiteOf(pages);
  for (auto _ : state) {
    claProjectPageCommands commands(site.project, site.view);
    site.view.listId = kSubtreeRoot;
    commands.ToggleActivate();
    state.PauseTiming();
    Check(state, !site.members.back()->Dyn().GetBool(u"Active"), "the subtree was not switched off");
    // Switched on again directly: an undo finds the owner of each recorded value by a search of
    // the whole project, which would stretch the run far beyond the command it measures.
    for (claPage* page : site.members) page->Dyn().Assign(u"Active", true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSubtreePages);
}

// The records of the subtree's pages written into memory, as the journal of a copy holds them.
void SaveRecords(benchmark::State& state, int pages) {
  Site& site = SiteOf(pages);
  for (auto _ : state) {
    QByteArray bytes;
    claBinaryStream stream(&bytes);
    for (claPage* page : site.members) page->Save(stream, false);
    stream.Close();
    benchmark::DoNotOptimize(bytes.size());
  }
  state.SetItemsProcessed(state.iterations() * kSubtreePages);
}

void BM_Duplicate200Of10000(benchmark::State& state) { Duplicate(state, 10000); }
void BM_Duplicate200Of10000_Baseline(benchmark::State& state) { Duplicate(state, 1000); }
void BM_Duplicate200Of1000(benchmark::State& state) { Duplicate(state, 1000); }
void BM_Duplicate200Of1000_Baseline(benchmark::State& state) { SaveRecords(state, 1000); }
void BM_RemoveAndUndo200Of10000(benchmark::State& state) { RemoveAndUndo(state, 10000); }
void BM_RemoveAndUndo200Of10000_Baseline(benchmark::State& state) { RemoveAndUndo(state, 1000); }
void BM_Deactivate200Of10000(benchmark::State& state) { Deactivate(state, 10000); }
void BM_Deactivate200Of10000_Baseline(benchmark::State& state) { Deactivate(state, 1000); }
BENCHMARK(BM_Duplicate200Of10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duplicate200Of10000_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duplicate200Of1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duplicate200Of1000_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveAndUndo200Of10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveAndUndo200Of10000_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deactivate200Of10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deactivate200Of10000_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace

SOLVANTO_BENCH_MAIN()

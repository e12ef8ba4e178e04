// The project list on a fully open tree of 2,000 pages against one of 100: painting the rows in
// view (every row's position is still recorded) and one drag move of a page with its journal
// step. The ratio printed for each pair is the 100-page run's time over the 2,000-page run's, so
// a ratio near 1 shows the cost follows what is seen and moved, not the site.
//
// BM_OpenToPaintedList10000 opens a saved project of 10,000 pages as the program opens a file: a
// new document window, the file read by its open job, until the window's page list has painted
// the project's rows (the time the user waits for a window that answers). The fit of the frames
// of the pages not shown goes on after that, while the window answers; rss_MiB is the process's
// resident memory with the project open once that fit ended.
#include "BenchShapePages.h"
#include "BenchWidgetMain.h"
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claPage.h"
#include "claProject.h"
#include "claFileOpenThread.h"
#include "claProjectFile.h"
#include "claProjectList.h"
#include "claUndoManager.h"
#include "winDocument.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {
// A site of `pages` pages: sections of twenty below the start page, every branch open.
struct Site {
  explicit Site(int pages) {
    // The history of a bench run is kept off the shared disk.
    project.UndoManager()->SetSizeLimit(64ll * 1024 * 1024);
    project.Dyn().Assign(u"IdCounter", qint64(1000000));
    Add(1, 0, true);
    qint64 section = 0;
    for (int i = 1; i < pages; ++i) {
      if (i % 20 == 1) {
        section = i + 1;
        Add(section, 1, true);
      } else {
        Add(i + 1, section, false);
      }
    }
    list.resize(196, 395);
    list.SetProject(&project);
    for (size_t i = 1; i < project.Page.size(); ++i)
      if (project.Page[i]->Dyn().GetBool(u"HasSubPages"))
        list.SetWidgetOpen(claListKey::Entry(project.Page[i]->Dyn().GetInt(u"Id")), true);
  }
  void Add(qint64 id, qint64 parent, bool hasSubPages) {
    project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project), id,
                                                     parent, QStringLiteral("page%1").arg(id)));
    project.Page.back()->Dyn().Assign(u"HasSubPages", hasSubPages);
  }
  claProject project;
  claProjectList list;
};

Site& SiteOf(int pages) {
  static std::map<int, std::unique_ptr<Site>> sites;
  auto& site = sites[pages];
  if (!site) site = std::make_unique<Site>(pages);
  return *site;
}

void Paint(benchmark::State& state, int pages) {
  Site& site = SiteOf(pages);
  QImage image(site.list.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter g(&image);
    site.list.PaintRows(g, image.rect());
  }
  if (site.list.GetHeight() < pages * claProjectList::kRowHeight) state.SkipWithError("the tree is not open");
}

// Page 3 (the first of the first section) dragged after the last page of the site's middle
// section, then the step undone untimed.
void Move(benchmark::State& state, int pages) {
  Site& site = SiteOf(pages);
  claProjectList& list = site.list;
  const qint64 target = pages / 2 / 20 * 20 + 1;  // the last page of a section in the middle
  for (auto _ : state) {
    list.DragId = 3;
    list.DropInto = false;
    list.DropAfter = claListKey::Entry(target);
    list.DropLevel = 3;
    if (!list.CarryOutMove()) state.SkipWithError("the move was refused");
    state.PauseTiming();
    site.project.UndoManager()->Undo();
    state.ResumeTiming();
  }
}

// The big project of the autosave benchmark (10,000 pages of two areas with four shape items of
// twelve settings each), saved once for the run.
struct SavedBigProject {
  static constexpr int kPages = 10000;
  SavedBigProject() {
    claProject project;
    AddShapePages(project, kPages, 2, 4, 12, [](int page, int item, int setting) { return qint64(setting * item + page); });
    path = dir.filePath(QStringLiteral("big.svp"));
    saved = claProjectFile::Save(project, path, false, false) == claProjectFile::SaveResult::Saved;
    // SOLVANTO_BENCH_KEEP=1 keeps the file, for the program's own memory figure with it open.
    if (qEnvironmentVariableIntValue("SOLVANTO_BENCH_KEEP") != 0) {
      dir.setAutoRemove(false);
      std::fprintf(stderr, "kept %s\n", qPrintable(path));
    }
  }
  QTemporaryDir dir;
  QString path;
  bool saved = false;
};

// Paints the list at its paint event and notes that it did, once the list shows a project: the
// clock stops after the rows of the opened project were drawn, not when the paint was asked for.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(claProjectList* list) : mList(list) { list->installEventFilter(this); }
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != mList || event->type() != QEvent::Paint || !mList->Project()) return false;
    static_cast<QObject*>(mList)->event(event);
    painted = true;
    return true;
  }

 private:
  claProjectList* mList;
};

// The resident memory of this process, with the project open in its window.
double ResidentMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

void BM_OpenToPaintedList10000(benchmark::State& state) {
  static SavedBigProject& file = KeepForTheRun<SavedBigProject>();
  if (!file.saved) {
    state.SkipWithError("the project was not saved");
    return;
  }
  double rss = 0;
  for (auto _ : state) {
    auto window = std::make_unique<winDocument>();
    PaintWatch watch(window->canProjectList);
    auto job = claFileOpenThread::Open(file.path, false, window.get());
    while (!(job->IsFinished() && (watch.painted || !job->Loaded())))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.PauseTiming();
    // The fit of the rest goes on while the window answers; the memory is read once it ended.
    while (window->FittingOpenedFrames()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    rss = std::max(rss, ResidentMiB());
    const bool loaded = job->Loaded() && window->Project() &&
                        window->Project()->Page.size() == size_t(SavedBigProject::kPages) + 1;
    job.reset();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    if (!loaded) {
      state.SkipWithError("the project did not open");
      break;
    }
  }
  state.counters["pages"] = SavedBigProject::kPages;
  state.counters["file_MB"] = double(QFileInfo(file.path).size()) / (1 << 20);
  state.counters["rss_MiB"] = rss;
}

void BM_PaintOpenTree2000(benchmark::State& state) { Paint(state, 2000); }
void BM_PaintOpenTree2000_Baseline(benchmark::State& state) { Paint(state, 100); }
void BM_DragMove2000(benchmark::State& state) { Move(state, 2000); }
void BM_DragMove2000_Baseline(benchmark::State& state) { Move(state, 100); }
BENCHMARK(BM_PaintOpenTree2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintOpenTree2000_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragMove2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragMove2000_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenToPaintedList10000)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }

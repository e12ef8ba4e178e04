// The tool palette: a mouse move from one entry to the next, which repaints only the two cells
// whose hover changed, against a move that repaints the whole palette; a paint of the palette with
// 10,000 clips against one with 100 (the ratio near 1 shows the paint follows the rows in view);
// and a rebuild of the area-template entries of a page, unchanged against changed templates.
#include "BenchWidgetMain.h"
#include "Multilingual.h"
#include "claClips.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claToolItem.h"
#include "claToolItemText.h"
#include "claToolPalette.h"
#include "claTools.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <map>
#include <memory>

namespace {
// An area's palette, shown, with `clips` picture clips that have their icons.
struct Palette {
  explicit Palette(int clipCount) {
    host.resize(430, 300);
    palette = new claToolPalette(&host);
    palette->setGeometry(0, 0, 430, 300);
    bar = new QScrollBar(Qt::Vertical, &host);
    bar->setGeometry(419, 0, 11, 300);
    bar->hide();
    palette->SetBar(bar);
    palette->SetClips(&clips);
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(120, 175, 255));
    for (int i = 0; i < clipCount; ++i)
      clips.Add(std::make_unique<claClip>(claClip{QStringLiteral("Clip %1").arg(i + 1), icon, QString()}));
    tools.AddTool(std::make_unique<claToolItemText>());
    for (std::unique_ptr<claTool>& tool : claToolItem::AreaTools()) tools.AddTool(std::move(tool));
    palette->SetTools(&tools);
    host.show();
    // The middle of the clips in view, as a user scrolled there.
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
  }
  void Move(QPoint p) {
    QMouseEvent event(QEvent::MouseMove, QPointF(p), palette->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(palette, &event);
  }
  QWidget host;
  claToolPalette* palette;
  QScrollBar* bar;
  claTools tools;
  claClips clips;
};

Palette& PaletteOf(int clips) {
  static auto& palettes = KeepForTheRun<std::map<int, std::unique_ptr<Palette>>>();
  auto& p = palettes[clips];
  if (!p) p = std::make_unique<Palette>(clips);
  return *p;
}

void MouseMove(benchmark::State& state, bool whole) {
  Palette& p = PaletteOf(100);
  p.bar->setValue(0);
  const QPoint a(55, 50), b(135, 50);  // entries 1 and 2
  bool atA = false;
  const qint64 cellsBefore = p.palette->PaintedCells();
  for (auto _ : state) {
    atA = !atA;
    p.Move(atA ? a : b);
    if (whole) p.palette->repaint();
  }
  state.counters["cells/move"] =
      double(p.palette->PaintedCells() - cellsBefore) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void Paint(benchmark::State& state, int clips) {
  Palette& p = PaletteOf(clips);
  QImage image(p.palette->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) p.palette->render(&image);
  if (p.clips.TotalClipsPicture() != clips) state.SkipWithError("the clips are missing");
}

// A project with twenty area templates, each with a few items' worth of background.
struct Templates {
  Templates() {
    project.TemplateArea.resize(1);
    for (int i = 0; i < 20; ++i) {
      auto t = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project),
                                             project.GetId(), QStringLiteral("T%1").arg(i));
      t->Dyn().Assign(u"Width", qint64(1000));
      t->Dyn().Assign(u"Height", qint64(400));
      project.TemplateArea.push_back(std::move(t));
    }
  }
  claProject project;
};

void Rebuild(benchmark::State& state, bool changed) {
  static Templates& templates = KeepForTheRun<Templates>();
  qint64 n = 0;
  {
    // The palette as the page built it before: every template drawn once.
    claTools warm;
    for (size_t i = 1; i < templates.project.TemplateArea.size(); ++i)
      warm.AddTool(std::make_unique<claToolPageArea>(templates.project.TemplateArea[i].get()));
  }
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      for (size_t i = 1; i < templates.project.TemplateArea.size(); ++i)
        templates.project.TemplateArea[i]->Dyn().Assign(u"Height", qint64(400 + (++n % 2)));
      state.ResumeTiming();
    }
    claTools tools;
    for (size_t i = 1; i < templates.project.TemplateArea.size(); ++i)
      tools.AddTool(std::make_unique<claToolPageArea>(templates.project.TemplateArea[i].get()));
    benchmark::DoNotOptimize(tools.Tools().size());
  }
}

// The ratio printed is the whole repaint's time over the hover-only one's.
void BM_PaletteMouseMove(benchmark::State& state) { MouseMove(state, false); }
void BM_PaletteMouseMove_Baseline(benchmark::State& state) { MouseMove(state, true); }
// The ratio printed is the 100-clip paint's time over the 10,000-clip one's: near 1 is the aim.
void BM_PalettePaint10000Clips(benchmark::State& state) { Paint(state, 10000); }
void BM_PalettePaint10000Clips_Baseline(benchmark::State& state) { Paint(state, 100); }
// The ratio printed is the redraw's time over the reuse's.
void BM_TemplateEntriesUnchanged(benchmark::State& state) { Rebuild(state, false); }
void BM_TemplateEntriesUnchanged_Baseline(benchmark::State& state) { Rebuild(state, true); }
BENCHMARK(BM_PaletteMouseMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteMouseMove_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PalettePaint10000Clips)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PalettePaint10000Clips_Baseline)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TemplateEntriesUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TemplateEntriesUnchanged_Baseline)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }

// Dragging items on an area: one drag step of 200 of 2,000 items (the area's handling plus the
// canvas's paint of the region it asked to repaint: background, items, selection frames and
// handles) against drawing the dragged items alone onto a picture, in the same run. A tenth of the
// items are turned or translucent, and every dragged box overlaps an item that stays. Also, at
// 2,000 and 20,000 items: a press on an item, a move step without painting, the press and move of
// a guide drag (whose snapping gathers the items' edges once at the press), and the hit test
// through the index the paint fills against the walk over every item.
#include "BenchGuiMain.h"

#include "BenchCanvasView.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claItemFactory.h"
#include "claItemHitIndex.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <map>
#include <memory>

namespace {

constexpr int kCanvas = 2048;
constexpr qint64 kOrigin = 16;  // the content box's place on the canvas, right of the rulers

// The canvas as the area sees it: guides on, partial repaints recorded, selection frames and
// handles drawn as the canvas draws them.
class BenchView : public BenchCanvasView {
 public:
  BenchView() : BenchCanvasView({kCanvas, kCanvas}) {}
  claPageArea* Area() const override { return area; }
  void Refresh(bool) override { region = QRegion(0, 0, kCanvas, kCanvas); }
  void RefreshRegion(const QRegion& r) override { region = r; }
  bool UsesAlignmentGuides() const override { return true; }
  void DrawSelection(QPainter& g, int x, int y, int w, int h, int, bool) override {
    g.fillRect(x - 1, y - 1, w + 2, 1, Qt::blue);
    g.fillRect(x - 1, y + h, w + 2, 1, Qt::blue);
    g.fillRect(x - 1, y, 1, h, Qt::blue);
    g.fillRect(x + w, y, 1, h, Qt::blue);
    for (int hx : {x - 7, x + (w - 7) / 2, x + w})
      for (int hy : {y - 7, y + (h - 7) / 2, y + h}) {
        g.fillRect(hx, hy, 7, 7, Qt::black);
        g.fillRect(hx + 1, hy + 1, 5, 5, Qt::white);
      }
  }

  claPageArea* area = nullptr;
  QRegion region;
};

// An area of `count` shapes over 2000 x 2000 pixels, a tenth of them turned or translucent; the
// first 200 selected lie in a block where unselected items lie too, each dragged box over one.
struct DragScene {
  explicit DragScene(int count) {
    project.Editor = &view;
    project.TemplateArea.push_back(std::make_unique<claPageArea>(
        &project, std::make_unique<claDynamicVariables>(&project), project.GetId(), QStringLiteral("Bench")));
    area = project.TemplateArea.back().get();
    view.area = area;
    area->Dyn().Assign(u"Width", qint64(2000));
    area->Dyn().Assign(u"Height", qint64(2000));
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
      auto item = claItemFactory::Create(QStringLiteral("Shape"), &project, std::make_unique<claDynamicVariables>(&project));
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Id", project.GetId());
      const bool selected = i < 400 && i % 2 == 0;
      // The selected ones and their unselected neighbours share a 20 x 10 grid of 40 px cells; the
      // rest lie right of it.
      const qint64 left = i < 400 ? 100 + (i / 2 % 20) * 40 + (i % 2) * 12 : random.bounded(950, 1900);
      const qint64 top = i < 400 ? 100 + (i / 2 / 20) * 40 + (i % 2) * 12 : random.bounded(0, 1900);
      d.Assign(u"Left", left);
      d.Assign(u"Top", top);
      d.Assign(u"Width", qint64(selected ? 24 : 30 + random.bounded(60)));
      d.Assign(u"Height", qint64(selected ? 24 : 30 + random.bounded(60)));
      if (i % 10 == 3) d.Assign(u"Rotation", qint64(30));
      if (i % 10 == 7) d.Assign(u"Opacity", qint64(50));
      if (selected) dragged.push_back(item.get());
      area->Item().push_back(std::move(item));
    }
    area->DrawX = area->DrawContentX = kOrigin;
    area->DrawY = area->DrawContentY = kOrigin;
    area->DrawWidth = area->DrawContentWidth = 2000;
    area->DrawHeight = area->DrawContentHeight = std::max<qint64>(2000, area->GetAreaHeight());
    Paint(QRegion(0, 0, kCanvas, kCanvas));
    for (claPageItem* item : dragged) area->Selected.push_back(item);
  }
  ~DragScene() { project.Editor = nullptr; }

  // The canvas's paint of `region`: the area's background, its drawing pass and its overlay under
  // the clip.
  void Paint(const QRegion& region) {
    QPainter painter(&canvas);
    painter.setClipRegion(region);
    painter.fillRect(canvas.rect(), Qt::white);
    claGraphics g(painter, 1.0);
    const qint64 x = area->DrawContentX, y = area->DrawContentY, w = area->DrawContentWidth, h = area->DrawContentHeight;
    area->UpdateBack(g, x, y, w, h, false);
    area->Update(g, x, y, w, h, false);
    area->UpdateTop(g, x, y, w, h, false);
  }

  claProject project;
  BenchView view;
  claPageArea* area = nullptr;
  std::vector<claPageItem*> dragged;
  QImage canvas{kCanvas, kCanvas, QImage::Format_ARGB32_Premultiplied};
};

QPoint GripOf(const claPageItem& item) { return QPoint(int(item.DrawX + 5), int(item.DrawY + 5)); }

// One scripted drag step: the area's handling, then the paint of the region it invalidated.
void DragStep(benchmark::State& state) {
  DragScene scene(2000);
  const QPoint grip = GripOf(*scene.dragged.front());
  scene.area->CallMouseDown(grip.x(), grip.y());
  qint64 step = 0;
  double pixels = 0;
  for (auto _ : state) {
    ++step;
    const int dx = int(step % 16) + 1, dy = int(step % 9) + 1;
    scene.area->CallMouseDrag(grip.x() + dx, grip.y() + dy);
    scene.Paint(scene.view.region);
    for (const QRect& r : scene.view.region) pixels += double(r.width()) * r.height();
  }
  state.counters["region_px"] = benchmark::Counter(pixels / double(std::max<qint64>(step, 1)));
  scene.area->CallMouseUp(grip.x(), grip.y());
}

void DragStep_Baseline(benchmark::State& state) {
  DragScene scene(2000);
  QImage picture(kCanvas, kCanvas, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, 1000, 1000), Qt::white);
    claGraphics g(painter, 1.0);
    for (claPageItem* item : scene.dragged) item->Draw(g, kOrigin, kOrigin, false);
  }
}

// The press that pulls a guide from the ruler (its snapping gathers every item's edges) and
// the guide's move steps.
void GuidePress(benchmark::State& state) {
  DragScene scene(int(state.range(0)));
  scene.area->Selected.resize(1);
  for (auto _ : state) {
    scene.area->CallMouseDown(10, 300);
    state.PauseTiming();
    scene.area->CallMouseUp(5, 5);  // back onto the ruler: the guide goes again
    state.ResumeTiming();
  }
}

void GuideMove(benchmark::State& state) {
  DragScene scene(int(state.range(0)));
  scene.area->Selected.resize(1);
  scene.area->CallMouseDown(10, 300);
  qint64 step = 0;
  for (auto _ : state) scene.area->CallMouseDrag(int(100 + ++step % 1800), 300);
  scene.area->CallMouseUp(5, 5);
}

// A move step of the 200 selected items without painting.
void MoveStep(benchmark::State& state) {
  DragScene scene(int(state.range(0)));
  const QPoint grip = GripOf(*scene.dragged.front());
  scene.area->CallMouseDown(grip.x(), grip.y());
  qint64 step = 0;
  for (auto _ : state) scene.area->CallMouseDrag(grip.x() + int(++step % 16) + 1, grip.y());
  scene.area->CallMouseUp(grip.x(), grip.y());
}

// A press on an unselected item (it becomes the selection) and its release.
void ItemPress(benchmark::State& state) {
  DragScene scene(int(state.range(0)));
  const QPoint grip = GripOf(*scene.area->Item()[2]);
  for (auto _ : state) {
    scene.area->CallMouseDown(grip.x(), grip.y());
    state.PauseTiming();
    scene.area->CallMouseUp(grip.x(), grip.y());
    scene.area->DeselectAll();
    state.ResumeTiming();
  }
}

// The hit test through the index the paint fills, against the walk over every item.
void HitTest(benchmark::State& state, int count, bool indexed) {
  static std::map<int, std::unique_ptr<DragScene>> scenes;
  auto& scene = scenes[count];
  if (!scene) scene = std::make_unique<DragScene>(count);
  QRandomGenerator random(5);
  const auto& items = scene->area->Item();
  for (auto _ : state) {
    const qint64 x = kOrigin + random.bounded(2000), y = kOrigin + random.bounded(2000);
    claPageItem* found = nullptr;
    if (indexed) {
      found = scene->area->HitIndex.ItemAtPoint(x, y);
    } else {
      for (size_t i = 1; i < items.size(); ++i) {
        const claPageItem& it = *items[i];
        if (claItemHitIndex::Holds({it.DrawX, it.DrawY, it.DrawWidth, it.DrawHeight}, x, y)) found = items[i].get();
      }
    }
    benchmark::DoNotOptimize(found);
  }
}

void HitTest2000(benchmark::State& state) { HitTest(state, 2000, true); }
void HitTest2000_Baseline(benchmark::State& state) { HitTest(state, 2000, false); }
void HitTest20000(benchmark::State& state) { HitTest(state, 20000, true); }
void HitTest20000_Baseline(benchmark::State& state) { HitTest(state, 20000, false); }

}  // namespace

BENCHMARK(DragStep)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(DragStep_Baseline)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(ItemPress)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveStep)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(GuidePress)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(GuideMove)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(HitTest2000)->Unit(benchmark::kNanosecond);
BENCHMARK(HitTest2000_Baseline)->Unit(benchmark::kNanosecond);
BENCHMARK(HitTest20000)->Unit(benchmark::kNanosecond);
BENCHMARK(HitTest20000_Baseline)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
  RatioReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}

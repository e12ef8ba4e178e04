// Dragging items on an area: one drag step (the area's handling plus painting the region it asked
// to repaint) against drawing the dragged items alone onto a picture, in the same run. Also the
// press and move of a guide drag, whose snapping gathers the items' edges once at the press, and a
// move step without painting, at 2,000 and 20,000 items.
#include "BenchGuiMain.h"

#include "BenchCanvasView.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claItemFactory.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <memory>

namespace {

constexpr int kCanvas = 2048;
constexpr qint64 kOrigin = 16;  // the content box's place on the canvas, right of the rulers

// The canvas as the area sees it: guides on, partial repaints recorded.
class BenchView : public BenchCanvasView {
 public:
  BenchView() : BenchCanvasView({kCanvas, kCanvas}) {}
  claPageArea* Area() const override { return area; }
  void Refresh(bool) override { region = QRegion(0, 0, kCanvas, kCanvas); }
  void RefreshRegion(const QRegion& r) override { region = r; }
  bool UsesAlignmentGuides() const override { return true; }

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

  // The canvas's paint of `region`: the area's drawing pass and its overlay under the clip.
  void Paint(const QRegion& region) {
    QPainter painter(&canvas);
    painter.setClipRegion(region);
    painter.fillRect(canvas.rect(), Qt::white);
    claGraphics g(painter, 1.0);
    area->Update(g, area->DrawContentX, area->DrawContentY, area->DrawContentWidth, area->DrawContentHeight, false);
    area->UpdateTop(g, area->DrawContentX, area->DrawContentY, area->DrawContentWidth, area->DrawContentHeight, false);
  }
  // The same region drawn as a drawing pass that clips to it would: only the items whose boxes
  // meet the region, in stacking order.
  void PaintClipped(const QRegion& region) {
    QPainter painter(&canvas);
    painter.setClipRegion(region);
    painter.fillRect(region.boundingRect(), Qt::white);
    claGraphics g(painter, 1.0);
    const QRect bounds = region.boundingRect();
    auto& items = area->Item();
    for (size_t i = 1; i < items.size(); ++i) {
      claPageItem& item = *items[i];
      const QRect box(int(item.DrawX) - 40, int(item.DrawY) - 40, int(item.DrawWidth) + 80, int(item.DrawHeight) + 80);
      if (box.intersects(bounds) && region.intersects(box)) item.Draw(g, area->DrawContentX, area->DrawContentY, false);
    }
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

// The same step with the region drawn as the clipping drawing pass will draw it.
void DragStepClipped(benchmark::State& state) {
  DragScene scene(2000);
  const QPoint grip = GripOf(*scene.dragged.front());
  scene.area->CallMouseDown(grip.x(), grip.y());
  qint64 step = 0;
  for (auto _ : state) {
    ++step;
    scene.area->CallMouseDrag(grip.x() + int(step % 16) + 1, grip.y() + int(step % 9) + 1);
    scene.PaintClipped(scene.view.region);
  }
  scene.area->CallMouseUp(grip.x(), grip.y());
}

void DragStep_Baseline(benchmark::State& state);
void DragStepClipped_Baseline(benchmark::State& state) { DragStep_Baseline(state); }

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

}  // namespace

BENCHMARK(DragStep)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(DragStep_Baseline)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(DragStepClipped)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(DragStepClipped_Baseline)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(GuidePress)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(GuideMove)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveStep)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  RatioReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}

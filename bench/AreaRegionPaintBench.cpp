// One step of dragging 200 of 2,000 items: the items are moved and the canvas repaints the region
// of their old and new boxes with handles (border, background, items, selection marks), against
// drawing those 200 items alone onto a picture. A tenth of the items are turned or translucent, and
// every moved box overlaps items that stay. Also the hit test through the index the paint fills,
// against the walk over every item, at 2,000 and 20,000 items.
#include "BenchGuiMain.h"
#include "BenchCanvasView.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claItemHitIndex.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegion>
#include <map>

namespace {

constexpr int kCanvasWidth = 1600, kCanvasHeight = 1200;

class BoxItem : public claPageItem {
 protected:
  void Event_Construct() override { SetType(QStringLiteral("Shape")); }
};

// The canvas as the model sees it: its size and the handle marks it draws.
class BenchCanvas : public BenchCanvasView {
 public:
  BenchCanvas() : BenchCanvasView({kCanvasWidth, kCanvasHeight}) {}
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
};

struct Scene {
  claProject project;
  BenchCanvas canvas;
  claPageArea area{&project, nullptr, 1, QStringLiteral("Area")};
  std::vector<claPageItem*> moved;
  QImage image{kCanvasWidth, kCanvasHeight, QImage::Format_ARGB32_Premultiplied};
  int step = 0;

  explicit Scene(int count) {
    project.Editor = &canvas;
    QRandomGenerator random(2000);
    for (int i = 0; i < count; ++i) {
      auto item = claPageItem::New<BoxItem>(&project, nullptr, i + 1);
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Left", qint64(random.bounded(kCanvasWidth - 120)));
      d.Assign(u"Top", qint64(random.bounded(kCanvasHeight - 120)));
      d.Assign(u"Width", qint64(30 + random.bounded(70)));
      d.Assign(u"Height", qint64(20 + random.bounded(60)));
      d.Assign(u"HasBackgroundColor", true);
      d.Assign(u"BackgroundColor", claColor(i % 256, 80, 160));
      if (i % 20 == 3) d.Assign(u"Rotation", qint64(15 + i % 60));
      if (i % 20 == 11) d.Assign(u"Opacity", qint64(60));
      claPageItem* raw = item.get();
      area.Item().push_back(std::move(item));
      if (i % (count / 200) == 0 && moved.size() < 200) moved.push_back(raw);
    }
    for (claPageItem* item : moved) area.Selected.push_back(item);
    area.Edit = true;  // the area open for editing: its overlay is drawn
    Paint(QRegion());
  }
  ~Scene() { project.Editor = nullptr; }

  void Paint(const QRegion& region) {
    QPainter p(&image);
    if (!region.isEmpty()) p.setClipRegion(region);
    claGraphics g(p, 1.0);
    area.UpdateBack(g, 0, 0, kCanvasWidth, kCanvasHeight, false);
    area.Update(g, 0, 0, kCanvasWidth, kCanvasHeight, false);
    area.UpdateTop(g, 0, 0, kCanvasWidth, kCanvasHeight, false);
  }

  // Moves the selection by a few pixels (back and forth) and repaints what it covered and covers.
  void Step() {
    const qint64 dx = step % 2 == 0 ? 3 : -3, dy = step % 2 == 0 ? 2 : -2;
    ++step;
    QRegion region;
    for (claPageItem* item : moved) {
      const QRect old = claPageArea::ItemRepaintBox(*item);
      region += old;
      region += old.translated(int(dx), int(dy));
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Left", d.GetInt(u"Left") + dx);
      d.Assign(u"Top", d.GetInt(u"Top") + dy);
    }
    Paint(region);
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene(2000);
  return *scene;
}

void DragStepRegionPaint(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) s.Step();
}

void DragStepRegionPaint_Baseline(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    claGraphics g(s.image, 1.0);
    for (claPageItem* item : s.moved) item->Draw(g, 0, 0, false);
  }
}

void HitTest(benchmark::State& state, int count, bool indexed) {
  static std::map<int, Scene*> scenes;
  Scene*& s = scenes[count];
  if (!s) s = new Scene(count);
  QRandomGenerator random(5);
  const auto& items = s->area.Item();
  for (auto _ : state) {
    const qint64 x = random.bounded(kCanvasWidth), y = random.bounded(kCanvasHeight);
    claPageItem* found = nullptr;
    if (indexed) {
      found = s->area.HitIndex.ItemAtPoint(x, y);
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

BENCHMARK(DragStepRegionPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(DragStepRegionPaint_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(HitTest2000)->Unit(benchmark::kNanosecond);
BENCHMARK(HitTest2000_Baseline)->Unit(benchmark::kNanosecond);
BENCHMARK(HitTest20000)->Unit(benchmark::kNanosecond);
BENCHMARK(HitTest20000_Baseline)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
  RatioReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}

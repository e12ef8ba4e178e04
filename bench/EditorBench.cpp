// Painting 500 page items through the drawing wrapper onto an off-screen picture at 100 % and
// 200 % scale, against the same 500 rectangles filled with a plain QPainter; and the item stream
// saving and loading 10,000 items, against the property record of a store of the same size.
#include "BenchRatio.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <QImage>
#include <QPainter>

namespace {
// Each count sizes its scene and also the items or bytes per second reported, so changing one
// keeps the figures consistent.
constexpr int kPaintItems = 500;
constexpr int kStreamItems = 10000;

// An item type that draws what every item draws: its frame's background and border.
class BoxItem : public claPageItem {
 protected:
  void Event_Construct() override { SetType(QStringLiteral("Shape")); }
};

// The project is declared before the area because the area is built with its address; members are
// destroyed in reverse, so the project also outlives the area.
struct Scene {
  claProject project;
  claPageArea area{&project, nullptr, 1, QStringLiteral("Area")};
  Scene() {
    for (int i = 0; i < kPaintItems; ++i) {
      auto item = claPageItem::New<BoxItem>(&project, nullptr, i + 1);
      claDynamicVariables& d = item->Dyn();
      // The factors spread the items without random numbers, so every run paints the same picture.
      // Left is at most 899 and Width at most 99, Top at most 699 and Height at most 79, so each
      // frame stays inside the 1000 x 800 that is painted. Item 25 lands at Left 925 % 900 = 25
      // and Top 1325 % 700 = 625.
      d.Assign(u"Left", qint64((i * 37) % 900));
      d.Assign(u"Top", qint64((i * 53) % 700));
      d.Assign(u"Width", qint64(40 + i % 60));
      d.Assign(u"Height", qint64(30 + i % 50));
      d.Assign(u"HasBackgroundColor", true);
      d.Assign(u"BackgroundColor", claColor(i % 256, 80, 160));
      area.Item().push_back(std::move(item));
    }
  }
};

Scene& TheScene() {
  // Built on the first call and never deleted, so the paint benchmarks share one scene and no
  // destructor runs at exit. Callers fetch it ahead of their timed loop, which keeps the building
  // out of the figures.
  static Scene* scene = new Scene;
  return *scene;
}

void PaintItems(benchmark::State& state, double scale) {
  Scene& s = TheScene();
  QImage image(int(1000 * scale), int(800 * scale), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // A new wrapper per round puts its set-up and tear-down in the time, as the QPainter of the
    // baseline does. The area is given in unscaled units; only the image and the wrapper know the
    // scale.
    claGraphics g(image, scale);
    s.area.Update(g, 0, 0, 1000, 800, false);
  }
  state.SetItemsProcessed(state.iterations() * kPaintItems);
}

void PaintBaseline(benchmark::State& state, double scale) {
  Scene& s = TheScene();
  QImage image(int(1000 * scale), int(800 * scale), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    // Items count from index 1; entry 0 is not painted.
    for (size_t i = 1; i < s.area.Item().size(); ++i) {
      const claDynamicVariables& d = s.area.Item()[i]->Dyn();
      // The scale is applied by hand: at 2.0 the item with Left 37, Top 53, Width 41 and Height 31
      // fills 82 x 62 pixels at (74, 106). The properties are read inside the loop, so their
      // lookup is part of the baseline's time.
      p.fillRect(QRectF(d.GetInt(u"Left") * scale, d.GetInt(u"Top") * scale, d.GetInt(u"Width") * scale,
                        d.GetInt(u"Height") * scale),
                 d.GetColor(u"BackgroundColor").ToQColor());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPaintItems);
}

void PaintItems100(benchmark::State& state) { PaintItems(state, 1.0); }
void PaintItems100_Baseline(benchmark::State& state) { PaintBaseline(state, 1.0); }
// Twice the scale means four times the pixels, with the same number of items.
void PaintItems200(benchmark::State& state) { PaintItems(state, 2.0); }
void PaintItems200_Baseline(benchmark::State& state) { PaintBaseline(state, 2.0); }

struct StreamScene {
  claProject project;
  claPageArea area{&project, nullptr, 1, QStringLiteral("Area")};
  QByteArray bytes;
  claDynamicVariables record;  // a property record of (about) the same size, the baseline
  QByteArray recordBytes;
  StreamScene() {
    claSpace& space = *area.Space[0];
    for (int i = 0; i < kStreamItems; ++i) {
      auto item = claPageItem::New<BoxItem>(&project, nullptr, i + 1);
      item->Dyn().Assign(u"Left", qint64(i));
      item->Dyn().Assign(u"HtmlId", QByteArray(QByteArray("item") + QByteArray::number(i)));
      space.Item.push_back(std::move(item));
    }
    claBinaryStream s(&bytes);
    space.SaveItems(s, space.Item, false);
    // Closed before the size of the bytes is used as the target of the loop below.
    s.Close();
    const claDynamicVariables& sample = space.Item[1]->Dyn();
    // Each round adds all properties of the first item again under numbered keys, such as Left0
    // and then Left1, so that the record keeps growing. It stops at the first size not below the
    // item stream's, which can overshoot by part of a round; hence the baselines count their own
    // bytes.
    for (int i = 0; record.Serialize(false).size() < bytes.size(); ++i)
      for (qsizetype k = 0; k < sample.Count(); ++k)
        record.Assign(QString(sample.Key(k) + QString::number(i)), sample.ValueAt(k));
    recordBytes = record.Serialize(false);
  }
};

StreamScene& TheStream() {
  static StreamScene* scene = new StreamScene;
  return *scene;
}

void ItemStreamSave(benchmark::State& state) {
  StreamScene& s = TheStream();
  claSpace& space = *s.area.Space[0];
  for (auto _ : state) {
    QByteArray out;
    // The final size is known from the set-up, so regrowing the buffer stays out of the save's
    // time.
    out.reserve(s.bytes.size());
    claBinaryStream stream(&out);
    space.SaveItems(stream, space.Item, false);
    stream.Close();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * s.bytes.size());
}

void ItemStreamSave_Baseline(benchmark::State& state) {
  StreamScene& s = TheStream();
  for (auto _ : state) {
    QByteArray out = s.record.Serialize(false);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * s.recordBytes.size());
}

void ItemStreamLoad(benchmark::State& state) {
  StreamScene& s = TheStream();
  for (auto _ : state) {
    // A new stream each round starts reading at the first byte again.
    claBinaryStream stream(s.bytes);
    // The loaded items are released at the end of the round, inside the timed part, just as the
    // baseline's record is.
    auto items = s.area.Space[0]->LoadItems(stream, false);
    benchmark::DoNotOptimize(items.size());
  }
  state.SetBytesProcessed(state.iterations() * s.bytes.size());
}

void ItemStreamLoad_Baseline(benchmark::State& state) {
  StreamScene& s = TheStream();
  for (auto _ : state) {
    claDynamicVariables d;
    d.DeSerialize(s.recordBytes, false);
    benchmark::DoNotOptimize(d.Count());
  }
  state.SetBytesProcessed(state.iterations() * s.recordBytes.size());
}
}  // namespace

// Three repetitions, of which only the aggregates such as mean and median are reported.
BENCHMARK(PaintItems100)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(PaintItems100_Baseline)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(PaintItems200)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(PaintItems200_Baseline)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ItemStreamSave)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemStreamSave_Baseline)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemStreamLoad)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemStreamLoad_Baseline)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

SOLVANTO_BENCH_MAIN()

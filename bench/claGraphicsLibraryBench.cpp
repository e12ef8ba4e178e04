// The shadow's blur: its time per pixel must not grow with the radius. Each run reports the
// bytes of the plane per second and, as the baseline, a copy of the same plane in the same run.

#include "claGraphicsLibrary_Internal.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

QImage Plane() {
  QImage plane(1024, 1024, QImage::Format_Alpha8);
  plane.fill(0);
  for (int y = 256; y < 768; ++y) std::memset(plane.scanLine(y) + 256, 255, 512);
  return plane;
}

void BlurPlane(benchmark::State& state) {
  const QImage source = Plane();
  for (auto _ : state) {
    QImage plane = source.copy();
    claPictureInternal::BlurPlane(plane, int(state.range(0)));
    benchmark::DoNotOptimize(plane.constBits());
  }
  state.SetBytesProcessed(state.iterations() * source.sizeInBytes());
}
BENCHMARK(BlurPlane)->Arg(2)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

// Baseline: copying the plane, which every blur run does too.
void CopyPlane(benchmark::State& state) {
  const QImage source = Plane();
  for (auto _ : state) {
    QImage plane = source.copy();
    benchmark::DoNotOptimize(plane.constBits());
  }
  state.SetBytesProcessed(state.iterations() * source.sizeInBytes());
}
BENCHMARK(CopyPlane)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Importing a folder of 200 generated 1600 x 1200 JPEG photos into a gallery through the import
// job, as the gallery's "add files" does, while a timer of the main thread ticks every 5 ms:
// "longest_stall_ms" is the longest wait between two of its ticks during the run (goal below
// 100 ms: the window keeps answering while the worker reads and decodes). The baseline reads and
// decodes the same files with QImageReader in a plain loop on one thread.
#include "BenchRatio.h"
#include "claDynamicVariables.h"
#include "claGalleryAddFilesThread.h"
#include "claHost.h"
#include "claImportConfirmed.h"
#include "claItemFactory.h"
#include "claItemGallery.h"
#include "claMediaDialogs.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSpace.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

namespace {
constexpr int kPhotos = 200;

// Both statics are set up on the first call: the directory first, then the lambda fills it and
// returns its path. Later calls return the same folder without generating again.
const QString& PhotoFolder() {
  static QTemporaryDir dir;
  static const QString folder = [] {
    for (int i = 0; i < kPhotos; ++i) {
      // Each photo is one pixel wider than the one before, 1600 up to 1799, so no two files are
      // alike.
      QImage image(1600 + i, 1200, QImage::Format_RGB32);
      image.fill(QColor::fromHsv(i * 37 % 360, 160, 200));
      // The painter is a temporary that ends with this statement, so the image is no longer being
      // painted on when it is saved.
      QPainter(&image).fillRect(0, 0, image.width() / 2, image.height() / 2, QColor::fromHsv(i * 91 % 360, 200, 90));
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "JPEG", 85);
      QFile f(dir.filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
    }
    return dir.path();
  }();
  return folder;
}

// The import and the tick share the main thread's event loop: a piece of work that holds that
// thread delays the next tick, and the delay is what gets measured.
void GalleryImport(benchmark::State& state) {
  const QStringList files = claGalleryAddFilesThread::PictureFiles(PhotoFolder());
  double longestStall = 0;
  for (auto _ : state) {
    // Every iteration gets a new project with an empty gallery, built with the clock paused.
    // Timing is resumed just before the import starts.
    state.PauseTiming();
    claProject project;
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
    auto area = std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString());
    claPageArea* a = area.get();
    project.Page.back()->Area.push_back(std::move(area));
    auto item = claItemFactory::Create(QStringLiteral("Gallery"), &project, nullptr);
    auto* gallery = dynamic_cast<claItemGallery*>(item.get());
    // Has to come before item is moved into the space, which leaves item null; the gallery pointer
    // stays valid.
    item->Dyn().Assign(u"Id", project.GetId());
    a->Space[0]->Item.push_back(std::move(item));
    auto job = std::make_shared<claGalleryAddFilesThread>(nullptr, gallery, QStringLiteral("Import"), 1);
    job->File = files;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(5);
    // Ticks at 5, 10 and 70 ms give a longest wait of 60. As last starts at 0, the wait for the
    // first tick counts too.
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
    state.ResumeTiming();
    clock.start();
    tick.start();
    // The loop that follows keeps handling events until the job is finished; without it the timer
    // could not fire.
    job->Run();
    while (!job->IsFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    tick.stop();
    // Adds the stretch from the last tick to the end, which no tick would report if the job's
    // final step held the thread.
    longest = std::max(longest, clock.elapsed() - last);
    // The worst wait of all iterations is kept, not their average.
    longestStall = std::max(longestStall, double(longest));
    // Guards the timing: an import that stopped or placed fewer than 200 photos is reported as an
    // error.
    if (job->Stopped() || gallery->SourceId.size() < size_t(kPhotos)) state.SkipWithError("the import did not place every photo");
  }
  state.counters["photos"] = kPhotos;
  state.counters["longest_stall_ms"] = longestStall;
}

void GalleryImport_Baseline(benchmark::State& state) {
  const QStringList files = claGalleryAddFilesThread::PictureFiles(PhotoFolder());
  for (auto _ : state) {
    qint64 pixels = 0;
    for (const QString& file : files) {
      QImageReader reader(file);
      // read() decodes the whole picture. Summing the widths, 339,900 for the full set, gives the
      // loop a result that DoNotOptimize can hold on to.
      pixels += reader.read().width();
    }
    benchmark::DoNotOptimize(pixels);
  }
  state.counters["photos"] = kPhotos;
}
}  // namespace

BENCHMARK(GalleryImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GalleryImport_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Installed before the first import runs, and taken out again at the end of main while the
  // application object still exists.
  claMediaDialogs::Install(std::make_unique<claImportConfirmed>());
  SolvantoSteadyAllocator();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  claMediaDialogs::Install(nullptr);
  return 0;
}

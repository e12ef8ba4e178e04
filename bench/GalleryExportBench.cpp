// Exporting a slide-show gallery of generated 3000 x 2000 JPEG photos with Retina on into a cold
// output folder: per photo a PNG thumbnail (240 x 240 pixels for a 120 x 120 box, kept in
// proportion) and the large picture scaled to the slide-show area (1200 x 800 pixels for 600 x 400)
// as a JPEG at the project's quality. The baseline is ImageMagick's convert making the same two
// files of every photo, run as `nproc` parallel processes. The names and markup follow in list
// order; the pixel work runs side by side.
#include "BenchDataFolder.h"
#include "BenchRatio.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claItemGallery.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSpace.h"

#include "claCreateWebsite.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
// The quality goes both into the project's setting and into convert's command line, so the two
// sides encode their large pictures at the same one. The source photos are saved at their own, 85.
constexpr int kWidth = 3000, kHeight = 2000, kQuality = 75;

QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  return dir;
}

// A photo-like picture: a gradient with soft shapes, so that JPEG has detail to keep.
QByteArray Photo(int seed) {
  // The seed fixes both the colours and the shapes, so a number gives the same photo each time
  // within a run, whichever benchmark asks first.
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, kWidth, kHeight);
  // The multipliers spread neighbouring seeds around the colour circle: seed 10 starts at hue 370
  // % 360 = 10 and ends at 910 % 360 = 190.
  g.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 180, 220));
  g.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 200, 90));
  p.fillRect(image.rect(), g);
  QRandomGenerator rng{quint32(seed)};
  p.setRenderHint(QPainter::Antialiasing);
  // Alpha 120 of 255 lets overlapping ellipses blend. Centres lie inside the picture, but radii
  // reach 599 by 399, so shapes may run over the edge and are cut there.
  for (int i = 0; i < 60; ++i) {
    p.setBrush(QColor::fromHsv(rng.bounded(360), rng.bounded(255), rng.bounded(255), 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(rng.bounded(kWidth), rng.bounded(kHeight)), rng.bounded(50, 600), rng.bounded(50, 400));
  }
  // Painting is ended before the image is encoded below.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

// The photos on disk for the baseline, made once per count.
QString PhotoFolder(int count) {
  const QString folder = Scratch().filePath(QStringLiteral("photos%1").arg(count));
  // The folder's existence alone marks the set as made. That holds because Scratch is a new
  // directory in each run, so a set from an earlier run is not met.
  if (QDir(folder).exists()) return folder;
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i) {
    // Padding to four digits makes name order equal to number order, photo0009 before photo0010,
    // which the sorted listing in GalleryExport relies on.
    QFile f(QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
    f.open(QIODevice::WriteOnly);
    f.write(Photo(i));
  }
  return folder;
}

QString ImageMagickConvert() {
  // The first name found on the PATH wins, with the plain "convert" tried last. If none is found
  // the result is empty, and the baseline then skips itself with a message.
  for (const char* name : {"convert-im6.q16", "convert-im7.q16", "convert-im6.q16hdri", "convert"}) {
    const QString path = QStandardPaths::findExecutable(QLatin1String(name));
    if (!path.isEmpty()) return path;
  }
  return {};
}

// Builds the project, page, area and gallery once, outside the timing, then exports that same
// gallery in every iteration. Raw pointers to the page, area and gallery are taken before their
// unique_ptrs are moved into the project; the move passes on ownership and leaves the objects
// where they are.
void GalleryExport(benchmark::State& state) {
  const int count = int(state.range(0));
  const QString photos = PhotoFolder(count);
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  auto area = std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString());
  area->Dyn().Assign(u"Width", qint64(900));
  area->Dyn().Assign(u"Height", qint64(9000));
  claPageArea* a = area.get();
  page->Area.push_back(std::move(area));
  project.Dyn().Assign(u"Retina", true);
  project.Dyn().Assign(u"JpegExportQuality", qint64(kQuality));
  auto item = claItemFactory::Create(QStringLiteral("Gallery"), &project, nullptr);
  auto* g = dynamic_cast<claItemGallery*>(item.get());
  // Sorted by name, so SourceId lists the photos in the order they were generated.
  for (const QString& name : QDir(photos).entryList(QDir::Files, QDir::Name)) {
    QFile file(QDir(photos).filePath(name));
    file.open(QIODevice::ReadOnly);
    g->SourceId.push_back(project.Media().InsertMedia(file.readAll(), name, QImage(), QString()));
  }
  // Comes after the loop so that the list of sources is complete when the content is saved.
  g->SaveContent();
  claDynamicVariables& d = g->Dyn();
  d.Assign(u"Id", project.GetId());
  d.Assign(u"Width", qint64(600));
  d.Assign(u"Height", qint64(8000));
  d.Assign(u"ShowType", qint64(3));
  // With the width of 600 above, this makes the 600 x 400 area that Retina doubles to 1200 x 800.
  // The baseline has that size written into its command, so a change here needs one there.
  d.Assign(u"SlideShowAreaHeight", qint64(400));
  a->Space[0]->Item.push_back(std::move(item));
  const QString out = Scratch().filePath(QStringLiteral("site%1").arg(count));
  for (auto _ : state) {
    // Emptied before the timer starts: each iteration writes into a cold folder, and the deletion
    // is not counted.
    QDir(out).removeRecursively();
    QElapsedTimer timer;
    timer.start();
    claCreateWebsite site(&project, out, BuildKind::Export);
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    g->CallExport(html, site);
    // The benchmark is registered with UseManualTime, so this figure, in seconds, is what gets
    // reported. The check that follows falls outside it.
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    // Two files per photo, so 200 photos need at least 400. Without this check an export that
    // stopped early would pass for a fast one.
    if (!site.Errors().isEmpty() || QDir(site.GetMediaFolder()).entryList(QDir::Files).size() < count * 2)
      state.SkipWithError("the export failed");
  }
  state.counters["photos"] = count;
}

void GalleryExport_Baseline(benchmark::State& state) {
  const int count = int(state.range(0));
  const QString convert = ImageMagickConvert();
  if (convert.isEmpty()) {
    state.SkipWithError("ImageMagick's convert is not installed (scripts/install.sh)");
    return;
  }
  const QString photos = PhotoFolder(count);
  const QString out = Scratch().filePath(QStringLiteral("convert%1").arg(count));
  // The outer shell gets the photo folder as $1, convert as $2 and the output folder as $3. The
  // inner one, started once per photo, gets the file name as $0, the output folder as $1 and
  // convert as $2, hence the swapped order at the end. photo0007.jpg becomes photo0007_pi.png, 240
  // x 160 in its 240 x 240 box, and a photo0007.jpg of 1200 x 800.
  const QString script = QStringLiteral(
                             "cd \"$1\" && ls *.jpg | xargs -P\"$(nproc)\" -I{} sh -c '\"$2\" \"$0\" -resize 240x240 "
                             "\"$1\"/\"${0%.jpg}\"_pi.png && \"$2\" \"$0\" -resize 1200x800 -quality %1 \"$1\"/\"$0\"' {} "
                             "\"$3\" \"$2\"")
                             .arg(kQuality);
  for (auto _ : state) {
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QElapsedTimer timer;
    timer.start();
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), photos, convert, out});
    // A limit of -1 waits however long it takes; the default of 30 seconds could cut a large set
    // short.
    sh.waitForFinished(-1);
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    // The shell's exit code is that of xargs, the last command of the pipe, which is not zero if
    // one of its jobs fails. The count can be exact because the folder started empty and takes
    // nothing but the two files per photo.
    if (sh.exitCode() != 0 || QDir(out).entryList(QDir::Files).size() != count * 2) {
      state.SkipWithError(("convert failed: " + sh.readAllStandardError().toStdString()).c_str());
      break;
    }
  }
}

// Prints our time against the baseline's for each count, and how the time grows from 200 to 400.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Failed runs are left out, and of the aggregates only the median counts, so that a
      // deviation or mean cannot overwrite a time.
      if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")) continue;
      // The key is the name and the argument, such as "GalleryExport/200", which Finalize looks
      // up. Both benchmarks report in milliseconds, hence the division by 1000.
      mSeconds[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime() / 1000.0;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A benchmark that was filtered out or failed reads as 0, and the tests below then leave its
    // ratio out instead of dividing by zero.
    const auto t = [this](const std::string& name) {
      const auto it = mSeconds.find(name);
      return it == mSeconds.end() ? 0.0 : it->second;
    };
    for (const char* n : {"200", "400"}) {
      const double ours = t(std::string("GalleryExport/") + n), base = t(std::string("GalleryExport_Baseline/") + n);
      if (ours > 0 && base > 0)
        std::printf("RATIO %s photos: export %.2f s, convert %.2f s: %.2fx convert's time (goal at most 1.5)\n", n, ours,
                    base, ours / base);
    }
    // Twice the photos at the same cost each would give 2.0; if 200 take 10 s, the goal allows 21
    // s for 400.
    if (t("GalleryExport/200") > 0 && t("GalleryExport/400") > 0)
      std::printf("RATIO 400 photos take %.2fx the time of 200 (goal at most 2.1)\n",
                  t("GalleryExport/400") / t("GalleryExport/200"));
  }

 private:
  std::map<std::string, double> mSeconds;
};

// QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both are
// static here. Having its own pair also leaves main's arguments untouched for
// benchmark::Initialize.
QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "GalleryExportBench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}
}  // namespace

// The iteration count is fixed at two, since each one is a whole export of hundreds of photos.
BENCHMARK(GalleryExport)->Arg(200)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(GalleryExport_Baseline)->Arg(200)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  // Must be set before App() is called, because Qt picks its platform plugin when the application
  // object is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  App();
  // The support folders the export copies come from the build's copy of the data folder.
  if (Host().DataFolder().path().isEmpty() || !Host().DataFolder().exists(QStringLiteral("slideShow")))
    Host().SetDataFolder(BenchDataFolder());
  SolvantoSteadyAllocator();
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

// The site icon's share of a build: the head texts of 200 and 400 pages that share one 1024 × 1024
// icon, with the icon and without it, in one build run each; the difference is what the icon block
// adds (its seven pictures, manifest and tile configuration written once, and each page's lines).
// Baseline: ImageMagick's convert writing the same seven sizes once from that PNG.
#include "BenchRatio.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claProject.h"
#include "claTextFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {
// Paints the picture in memory and returns its PNG bytes, so the site and the convert baseline
// start from the same icon. A new QImage holds undefined pixels; the gradient covers all of them
// before the disc, from 212 to 812 on both axes, goes on top.
QByteArray IconPng() {
  QImage icon(1024, 1024, QImage::Format_ARGB32);
  QPainter p(&icon);
  QLinearGradient gradient(0, 0, 1024, 1024);
  gradient.setColorAt(0, QColor(20, 90, 200));
  gradient.setColorAt(1, QColor(240, 180, 30));
  p.fillRect(icon.rect(), gradient);
  p.setBrush(Qt::white);
  p.drawEllipse(QPoint(512, 512), 300, 300);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  icon.save(&buffer, "PNG");
  return bytes;
}

// The project owns the pages; the vector beside it holds plain pointers, valid only while
// project.Page keeps them.
struct Site {
  claProject project;
  std::vector<claPage*> pages;
  explicit Site(int count, bool icon) {
    for (int i = 0; i < count; ++i) {
      project.Page.push_back(std::make_unique<claPage>(&project, nullptr, i + 1, 0, QStringLiteral("page%1").arg(i)));
      pages.push_back(project.Page.back().get());
    }
    project.Dyn().Assign(u"MetaTagTitle", QStringLiteral("A site"));
    // The icon is the one thing in which the two variants differ, so subtracting their times
    // leaves its cost.
    if (icon) {
      const QByteArray png = IconPng();
      project.Dyn().Assign(u"MetaTagIcon", project.Media().InsertMedia(png, QStringLiteral("icon.png"),
                                                                         QImage::fromData(png), QString()));
    }
  }
  // One build run: every page's head text.
  void Build(const QString& folder) {
    // One website object serves all pages of the run; making it inside the loop would repeat per
    // page what a run should pay for once.
    claCreateWebsite site(&project, folder, BuildKind::Export);
    for (claPage* page : pages) {
      claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
      claHtmlFile html(&file, page, &project);
      benchmark::DoNotOptimize(page->MetaTags().Export(project.MetaTags(), html, site));
    }
  }
};

// The project and its PNG are made before the loop and stay out of the timing. Each iteration
// builds into a new folder (run1, run2, ...), so it never meets the files of the one before.
void HeadTexts(benchmark::State& state, bool icon) {
  Site site(int(state.range(0)), icon);
  QTemporaryDir temp;
  int run = 0;
  for (auto _ : state) site.Build(temp.path() + QStringLiteral("/run%1").arg(++run));
}
void HeadTexts_WithIcon(benchmark::State& state) { HeadTexts(state, true); }
void HeadTexts_WithoutIcon(benchmark::State& state) { HeadTexts(state, false); }
// UseRealTime adds "/real_time" to the reported name, giving "HeadTexts_WithIcon/200/real_time".
// Finalize looks up these exact strings, and the times must share one unit to be compared.
BENCHMARK(HeadTexts_WithIcon)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HeadTexts_WithoutIcon)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

// The seven files from the one PNG in one run of convert: the square touch icon on its colour and
// the six fitted sizes.
void ConvertSevenSizes(benchmark::State& state) {
  QString convert = QStringLiteral("/usr/bin/convert");
  if (!QFileInfo::exists(convert)) convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (convert.isEmpty()) {
    state.SkipWithError("ImageMagick's convert is not installed");
    return;
  }
  QTemporaryDir temp;
  const QString source = temp.path() + QStringLiteral("/icon.png");
  {
    // The inner block closes the file, so that its bytes are written out before convert reads
    // them.
    QFile f(source);
    f.open(QIODevice::WriteOnly);
    f.write(IconPng());
  }
  QStringList args{source};
  // Each parenthesised group clones the source, writes the result and deletes the clone, leaving
  // the 1024 pixel original for the next group. No shell is involved, so the brackets and the ">"
  // below need no escaping.
  args << QStringLiteral("(") << QStringLiteral("+clone") << QStringLiteral("-resize") << QStringLiteral("180x180")
       << QStringLiteral("-background") << QStringLiteral("#ffffff") << QStringLiteral("-gravity")
       << QStringLiteral("center") << QStringLiteral("-extent") << QStringLiteral("180x180") << QStringLiteral("-write")
       << temp.path() + QStringLiteral("/touch.png") << QStringLiteral("+delete") << QStringLiteral(")");
  // One arg() call fills both %1 marks, so 32 gives "32x32>", where ">" means shrink only.
  for (int size : {32, 194, 16, 192, 512, 150})
    args << QStringLiteral("(") << QStringLiteral("+clone") << QStringLiteral("-resize")
         << QStringLiteral("%1x%1>").arg(size) << QStringLiteral("-write")
         << temp.path() + QStringLiteral("/icon%1.png").arg(size) << QStringLiteral("+delete") << QStringLiteral(")");
  // Convert demands an output; "null:" discards the image still left.
  args << QStringLiteral("null:");
  for (auto _ : state) {
    QProcess p;
    p.start(convert, args);
    // The limit is two minutes; a process that cannot start also ends up here.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
      state.SkipWithError(p.readAllStandardError().constData());
      return;
    }
  }
}
BENCHMARK(ConvertSevenSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

class IconRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Keyed by full name; aggregates and failed runs are left out.
    for (const Run& r : runs)
      if (r.run_type != Run::RT_Aggregate && !r.error_occurred) mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A missing name gives -1, so without a convert time the first ratio is not printed.
    const auto time = [&](const char* name) {
      const auto found = mTimes.find(name);
      return found == mTimes.end() ? -1.0 : found->second;
    };
    // With 120 ms and without 40 ms, the icon adds 80 ms; against 100 ms for convert that prints
    // 0.80.
    const double added200 = time("HeadTexts_WithIcon/200/real_time") - time("HeadTexts_WithoutIcon/200/real_time");
    const double added400 = time("HeadTexts_WithIcon/400/real_time") - time("HeadTexts_WithoutIcon/400/real_time");
    const double convert = time("ConvertSevenSizes/real_time");
    if (convert > 0)
      std::printf("RATIO icon block of 200 pages / convert's seven sizes: %.2f (at most 2)\n", added200 / convert);
    // If 400 pages add 84 ms where 200 add 80, this prints 1.05. Noise can make the difference
    // zero or negative, which gives no usable divisor.
    if (added200 > 0)
      std::printf("RATIO icon block of 400 pages / of 200 pages: %.2f (at most 1.2)\n", added400 / added200);
  }

 private:
  std::map<std::string, double> mTimes;
};
}  // namespace

int main(int argc, char** argv) {
  SolvantoSteadyAllocator();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  IconRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

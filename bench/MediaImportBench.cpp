// Importing a 100 MB video into an empty media library and saving the library to a file, against
// reading, MD5-hashing and writing the same bytes with QFile and QCryptographicHash. The import
// answers its dialog and the large-media warning as a user who goes on would. "peak_MB" is the
// process's peak resident memory during the run (VmHWM, reset before each benchmark): one copy of
// the media bytes is 100 MB.
#include "BenchRatio.h"
#include "claHost.h"

#include <QGuiApplication>
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claMediaDialogs.h"
#include "claProject.h"
#include "claUserInterface.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {
// 104,857,600 bytes, exactly 100 of the 1 MiB chunks that Fixture writes.
constexpr qint64 kBytes = 100 * 1024 * 1024;

// Answers at once, so no run waits for input. Errors are dropped without a trace here, which is
// why MediaImport checks the returned key itself.
class GoOnUserInterface : public claUserInterface {
 public:
  void ShowError(const QString&) override {}
  void ShowErrorMessage(const QString&, const QString&, const QString&, const QString&) override {}
  void Beep() override {}
  bool ShowQuestion(const QString&, const QString&, const QString&, const QString&) override { return true; }
};

class OkDialogs : public claMediaDialogs {
 public:
  // The dialog is left untouched, so the import runs with whatever settings it was opened with.
  claMediaImportDialog::Button RunImport(claMediaImportDialog&) override { return claMediaImportDialog::Button::OK; }
  bool RunMediaList(claMediaListEditor&) override { return false; }
  bool RunComment(QString&) override { return false; }
};

// The source is written once and only read afterwards; the target is overwritten by every
// iteration of both benchmarks.
struct Fixture {
  QTemporaryDir dir;
  QString source;
  QString target;
  Fixture() {
    source = dir.filePath(QStringLiteral("holiday.mp4"));
    target = dir.filePath(QStringLiteral("library.bin"));
    QFile f(source);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk(1 << 20, '\0');
    auto* rng = QRandomGenerator::global();
    for (qint64 written = 0; written < kBytes; written += chunk.size()) {
      // The count is in 32-bit values: 1,048,576 / 4 = 262,144 fill the whole chunk. Each chunk
      // gets new random bytes, so the file has no repeats that would make it compress well.
      rng->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
      f.write(chunk);
    }
  }
};

Fixture& Files() {
  // Static because QGuiApplication keeps references to argc and argv, which must stay valid as
  // long as it lives.
  static int argc = 1;
  static char name[] = "MediaImportBench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never deleted, so it outlives the static fixture.
    auto* a = new QGuiApplication(argc, argv);
    Host().SetUserInterface(std::make_unique<GoOnUserInterface>());
    claMediaDialogs::Install(std::make_unique<OkDialogs>());
    return a;
  }();
  (void)app;
  static Fixture fixture;
  return fixture;
}

void ResetPeakMemory() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  // Writing 5 sets VmHWM back to the memory resident now. Without it the second benchmark would
  // report the peak of the first.
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// The line gives kilobytes: "VmHWM: 204800 kB" loses its label, is cut at the first space and
// becomes 204800 / 1024 = 200. A result of 0 means the value could not be read.
double PeakMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

void MediaImport(benchmark::State& state) {
  Fixture& files = Files();
  // After Files(), so that a peak reached while making the source file is not counted.
  ResetPeakMemory();
  for (auto _ : state) {
    // A new project per iteration keeps the library empty, so the stored file must get key 1.
    claProject project;
    const qint64 key = project.Media().AddMedia(files.source, false, false, true);
    project.Media().AddMediaDone();
    if (key != 1) state.SkipWithError("the import did not store the file");
    QFile out(files.target);
    out.open(QIODevice::WriteOnly);
    claBinaryStream stream(&out);
    project.Media().Save(stream, false);
    // Closed while `out` is still open; `out` itself closes at the end of the iteration, within
    // the measured time.
    stream.Close();
    benchmark::DoNotOptimize(key);
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
  state.counters["peak_MB"] = PeakMegabytes();
}
// A fixed count, the same as the baseline's, so both peaks cover equally many iterations.
BENCHMARK(MediaImport)->Unit(benchmark::kMillisecond)->Iterations(5);

void MediaImport_Baseline(benchmark::State& state) {
  Fixture& files = Files();
  ResetPeakMemory();
  for (auto _ : state) {
    QFile in(files.source);
    in.open(QIODevice::ReadOnly);
    // Holds the whole file until the iteration ends, so the baseline's peak includes one full
    // copy.
    const QByteArray bytes = in.readAll();
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    QFile out(files.target);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    benchmark::DoNotOptimize(digest);
  }
  // Counts the file once per iteration, though it is both read and written.
  state.SetBytesProcessed(state.iterations() * kBytes);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(MediaImport_Baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

SOLVANTO_BENCH_MAIN()

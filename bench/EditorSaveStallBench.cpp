// The save of a 10,000-page project (the project of BM_OpenToPaintedList10000 and of the
// autosave benchmark) opened as the program opens a file, while a timer of the main thread ticks
// every millisecond: "longest_stall_ms" is the longest wait between two of its ticks from the
// Save command until the file is in place (goal at most 300 ms), "open_MiB" the process's
// resident memory with the project open and its fit ended, "peak_MiB" its highest resident memory
// during the save (the peak is reset before it), "peak_over_open" their ratio (goal at most 1.25).
//
// Save takes the window's own save (a snapshot of the document streamed to the file by a worker).
// Save_DuringFit presses Save while the fit of the open still runs: the fit ends under its sheet
// first, then the save. Save_Baseline saves the same document as the window did before it wrote
// from a snapshot: the whole file serialised into memory on the main thread, then written.
#include "BenchShapePages.h"
#include "BenchLongestStall.h"
#include "BenchWidgetMain.h"
#include "claFileOpenThread.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "winDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {
constexpr int kPages = 10000;

struct SavedProject {
  SavedProject() {
    claProject project;
    AddShapePages(project, kPages, 2, 4, 12, [](int page, int item, int setting) { return qint64(setting * item + page); });
    path = dir.filePath(QStringLiteral("big.svp"));
    saved = claProjectFile::Save(project, path, false, false) == claProjectFile::SaveResult::Saved;
  }
  QTemporaryDir dir;
  QString path;
  bool saved = false;
};

double StatusMiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// Sets the peak of the resident memory back to what is resident now.
void ResetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// A window with the project opened from its file; `fitted`: once the fit of the open has ended.
std::unique_ptr<winDocument> Open(const QString& path, bool fitted) {
  auto window = std::make_unique<winDocument>();
  auto job = claFileOpenThread::Open(path, false, window.get());
  while (!job->IsFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  while (fitted && window->FittingOpenedFrames()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return window;
}

void Run(benchmark::State& state, bool duringFit, bool baseline) {
  static SavedProject& file = KeepForTheRun<SavedProject>();
  if (!file.saved) {
    state.SkipWithError("the project was not saved");
    return;
  }
  qint64 longest = 0;
  double open = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = Open(file.path, !duringFit);
    if (!window->Project()) {
      state.SkipWithError("the project did not open");
      break;
    }
    window->SetSaveChanged();
    open = std::max(open, StatusMiB("VmRSS:"));
    ResetPeak();
    state.ResumeTiming();
    bool ended = false;
    longest = std::max(longest, LongestStall(
                                    [&] {
                                      if (baseline) {
                                        const QByteArray bytes = window->WriteFile1(false, false);
                                        ended = claProjectFile::SaveBytes(bytes, file.path) ==
                                                claProjectFile::SaveResult::Saved;
                                      } else {
                                        window->_FileSave_Action();
                                      }
                                    },
                                    [&] { return baseline ? true : !window->Saving(); }));
    state.PauseTiming();
    peak = std::max(peak, StatusMiB("VmHWM:"));
    if (!baseline) ended = !window->ContentsChanged();
    window->Event_Close();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    if (!ended) {
      state.SkipWithError("the save did not end saved");
      break;
    }
  }
  state.counters["pages"] = kPages;
  state.counters["file_MB"] = double(QFileInfo(file.path).size()) / (1 << 20);
  state.counters["longest_stall_ms"] = double(longest);
  state.counters["open_MiB"] = open;
  state.counters["peak_MiB"] = peak;
  state.counters["peak_over_open"] = open > 0 ? peak / open : 0;
}

void Save(benchmark::State& state) { Run(state, false, false); }
void Save_DuringFit(benchmark::State& state) { Run(state, true, false); }
void Save_Baseline(benchmark::State& state) { Run(state, false, true); }
}  // namespace

BENCHMARK(Save)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Save_DuringFit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Save_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }

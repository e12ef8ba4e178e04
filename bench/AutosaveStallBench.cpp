// The autosave of a 10,000-page project while a timer of the main thread ticks every
// millisecond: "longest_stall_ms" is the longest wait between two of its ticks during the run
// (goal at most 50 ms: the window keeps answering while its copy is made).
//
// AutosaveStall takes the copy as the autosave does, from the window's autosave period until the
// copy is in place. AutosaveStall_Baseline takes the same copy the way the autosave did before it
// serialised between events: the project serialised by one call on the main thread
// (winDocument::WriteFile1, what an ordinary save does), then written by the same writer thread.
// AutosaveStall_OtherWindow takes the copy as AutosaveStall does while a second, small window's
// period comes once the copy's bytes are written and are going to the disk: that window's entry
// changes, so the list file is written while the disk is busy with the copy.
#include "BenchLongestStall.h"
#include "BenchWidgetMain.h"
#include "BenchShapePages.h"
#include "claAutosave.h"
#include "claAutosaveThread.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "winDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>

namespace {
constexpr int kPages = 10000;
constexpr int kAreas = 2;
constexpr int kItems = 4;
constexpr int kSettings = 12;

std::unique_ptr<claProject> BigProject() {
  auto p = std::make_unique<claProject>();
  AddShapePages(*p, kPages, kAreas, kItems, kSettings,
                [](int page, int item, int setting) { return qint64(setting * item + page); });
  return p;
}

// One window on the big project and one on an empty one, with the program's autosave installed,
// kept over the runs.
struct Document {
  QTemporaryDir prefs;
  std::unique_ptr<claAutosave> autosave;
  std::unique_ptr<winDocument> window;
  std::unique_ptr<winDocument> small;
  Document() {
    autosave = std::make_unique<claAutosave>(prefs.path());
    winDocument::SetAutosave(autosave.get());
    window = std::make_unique<winDocument>();
    window->SetProject(BigProject());
    window->SuggestionName = QStringLiteral("Big");
    window->Event_Open();
    small = std::make_unique<winDocument>();
    small->SetProject(std::make_unique<claProject>());
    small->SuggestionName = QStringLiteral("Small");
    small->Event_Open();
  }
  ~Document() {
    autosave->WaitForWriter();
    small.reset();
    window.reset();
    autosave.reset();
  }
};

Document& TheDocument() {
  static Document& document = KeepForTheRun<Document>();
  return document;
}

void AutosaveStall(benchmark::State& state) {
  Document& d = TheDocument();
  qint64 longest = 0;
  for (auto _ : state) {
    d.window->SetSaveChanged();
    longest = std::max(longest, LongestStall([&] { d.window->timAutosave_Action(); },
                                             [&] {
                                               return !d.autosave->Serialising() &&
                                                      (!d.autosave->Writer() || d.autosave->Writer()->isFinished());
                                             }));
    d.autosave->WaitForWriter();
    if (d.window->AutosaveContentChanged) state.SkipWithError("no copy was written");
  }
  const QString copy = d.autosave->Folder() + QStringLiteral("/%1.svp").arg(d.window->AutosaveId);
  state.counters["pages"] = kPages;
  state.counters["copy_MB"] = double(QFileInfo(copy).size()) / (1 << 20);
  state.counters["longest_stall_ms"] = double(longest);
}

void AutosaveStall_OtherWindow(benchmark::State& state) {
  Document& d = TheDocument();
  qint64 longest = 0;
  // The copy's size tells when its last bytes are written; a copy made first, unmeasured, gives it.
  const QString copy = d.autosave->Folder() + QStringLiteral("/%1.svp").arg(d.window->AutosaveId);
  if (!QFileInfo::exists(copy)) {
    d.window->SetSaveChanged();
    d.window->timAutosave_Action();
    d.autosave->WaitForWriter();
  }
  const qint64 total = QFileInfo(copy).size();
  std::atomic<bool> written{false};
  claAutosaveThread::PieceWritten = [&](qint64 bytes) {
    if (bytes == total) written = true;
  };
  int round = 0;
  for (auto _ : state) {
    d.window->SetSaveChanged();
    written = false;
    bool asked = false;
    longest = std::max(longest, LongestStall(
                                    [&] { d.window->timAutosave_Action(); },
                                    [&] {
                                      return !d.autosave->Serialising() &&
                                             (!d.autosave->Writer() || d.autosave->Writer()->isFinished());
                                    },
                                    [&] {
                                      if (asked || !written) return;
                                      asked = true;
                                      d.small->SuggestionName = QStringLiteral("Small %1").arg(++round);
                                      d.small->SetSaveChanged();
                                      d.small->timAutosave_Action();
                                    }));
    d.autosave->WaitForWriter();
    if (d.window->AutosaveContentChanged) state.SkipWithError("no copy was written");
    if (!asked) state.SkipWithError("the other window's period never came during the write");
  }
  claAutosaveThread::PieceWritten = nullptr;
  state.counters["pages"] = kPages;
  state.counters["longest_stall_ms"] = double(longest);
}

void AutosaveStall_Baseline(benchmark::State& state) {
  Document& d = TheDocument();
  qint64 longest = 0;
  qint64 size = 0;
  const QString folder = d.autosave->Folder();
  for (auto _ : state) {
    std::unique_ptr<claAutosaveThread> writer;
    longest = std::max(longest, LongestStall(
                                    [&] {
                                      const QByteArray bytes = d.window->WriteFile1(true, false);
                                      size = bytes.size();
                                      writer = std::make_unique<claAutosaveThread>(
                                          *d.window, folder + QStringLiteral("/0.saving.svp"),
                                          folder + QStringLiteral("/0.svp"), QList<QByteArray>{bytes});
                                      if (!writer->Start()) writer.reset();
                                    },
                                    [&] { return !writer || writer->isFinished(); }));
    if (!writer || !writer->Succeeded()) state.SkipWithError("no copy was written");
  }
  state.counters["pages"] = kPages;
  state.counters["copy_MB"] = double(size) / (1 << 20);
  state.counters["longest_stall_ms"] = double(longest);
}
}  // namespace

BENCHMARK(AutosaveStall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AutosaveStall_OtherWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AutosaveStall_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }

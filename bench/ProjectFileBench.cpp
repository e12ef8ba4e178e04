// A synthetic project of 200 pages x 4 areas x 10 items and 200 MB of media, saved to a file and
// opened again. Ratios against baselines measured in the same run:
// - the whole file's save and load against QFile writing and reading the same bytes: both saves
//   end with the file's data on the disk (QSaveFile syncs before its rename), both loads run in a
//   fresh process, so each side fills the same amount of never-touched memory (the first touch of a
//   page is the larger part of reading 200 MB on a virtual machine);
// - property entries per second through the project file against a bare property record of the
//   same number of entries (what bench/PropertyRecordBench measures);
// - a project of 10,000 pages without media, opened with its pages read on several threads and
//   on one thread, against QFile reading the same file, each in a fresh process;
// and the peak memory of the process beside the file's size.
#include "BenchDataFolder.h"
#include "claHost.h"

#include <QGuiApplication>
#include "BenchShapePages.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kPages = 200;
constexpr int kAreas = 4;
constexpr int kItems = 10;
constexpr int kMediaEntries = 200;
constexpr qsizetype kMediaBytes = 1024 * 1024;
constexpr int kManyPages = 10000;
constexpr int kManyPagesItems = 4;

qint64 PeakKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
  return -1;
}

// The best of `rounds` runs of `work`; `untimed` runs before each, outside the clock.
double Seconds(const std::function<void()>& work, int rounds = 3, const std::function<void()>& untimed = {}) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    if (untimed) untimed();
    QElapsedTimer t;
    t.start();
    work();
    best = std::min(best, t.nsecsElapsed() / 1e9);
  }
  return best;
}

std::unique_ptr<claProject> Build(bool withMedia) {
  auto p = std::make_unique<claProject>();
  AddShapePages(*p, kPages, kAreas, kItems, 20, [](int, int item, int setting) { return qint64(setting * item); });
  if (withMedia) {
    QByteArray bytes(kMediaBytes, '\0');
    for (int m = 0; m < kMediaEntries; ++m) {
      bytes[0] = static_cast<char>(m);
      bytes.detach();
      const qint64 key = p->Media().InsertMedia(bytes, QStringLiteral("file%1.bin").arg(m), QImage(), QString());
      p->Page[1 + m % kPages]->Dyn().Assign(u"MenuPicture", key);
    }
  }
  return p;
}

qint64 Entries(claProject& p) {
  qint64 n = p.Dyn().Count();
  for (size_t i = 1; i < p.Page.size(); ++i) {
    n += p.Page[i]->Dyn().Count();
    for (size_t a = 1; a < p.Page[i]->Area.size(); ++a) {
      n += p.Page[i]->Area[a]->Dyn().Count();
      for (const auto& space : p.Page[i]->Area[a]->Space)
        for (size_t k = 1; k < space->Item.size(); ++k) n += space->Item[k]->Dyn().Count();
    }
  }
  return n;
}
// Resets the peak to what the process holds now (Linux), so a phase's own peak can be read.
void ResetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// Runs this program again with `args` and reads the seconds it prints first (-1 when it failed).
double SecondsInFreshProcess(const QStringList& args, qint64* peakKiB = nullptr) {
  QProcess fresh;
  fresh.start(QCoreApplication::applicationFilePath(), args);
  fresh.waitForFinished(600000);
  const QList<QByteArray> words = fresh.readAllStandardOutput().simplified().split(' ');
  if (fresh.exitStatus() != QProcess::NormalExit || fresh.exitCode() != 0 || words.size() < 2) {
    std::printf("the fresh process %s failed (exit %d): %s\n", qPrintable(args.join(u' ')), fresh.exitCode(),
                fresh.readAllStandardError().constData());
    return -1;
  }
  if (peakKiB) *peakKiB = words[1].toLongLong();
  return words[0].toDouble();
}

// QFile's side of the save: the same bytes to a new file, synced as QSaveFile syncs its file
// (fdatasync where the system has it).
void RawSave(const QString& path, const QByteArray& bytes) {
  QFile::remove(path);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) std::abort();
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
  if (::fdatasync(f.handle()) != 0) std::abort();
#else
  if (::fsync(f.handle()) != 0) std::abort();
#endif
}

struct Spread {
  double min, median, max;
};
Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

// Entries per second of one property record of 10,000 mixed entries, as PropertyRecordBench
// measures it.
std::pair<double, double> RecordEntriesPerSecond() {
  constexpr int kEntries = 10000;
  claDynamicVariables record;
  for (int i = 0; i < kEntries; ++i) {
    const QString key = QStringLiteral("SettingKey%1").arg(i);
    switch (i % 6) {
      case 0: record.Assign(key, qint64(i * 7)); break;
      case 1: record.Assign(key, double(i) / 3.0); break;
      case 2: record.Assign(key, claDate{1.7e9 + i}); break;
      case 3: record.Assign(key, QByteArray(QByteArray("Some text value of entry ") + QByteArray::number(i))); break;
      case 4: record.Assign(key, i % 2 == 0); break;
      default: record.Assign(key, claColor(i & 255, (i >> 3) & 255, 17, 0)); break;
    }
  }
  QByteArray bytes;
  const double save = Seconds([&] {
    for (int r = 0; r < 20; ++r) bytes = record.Serialize(false);
  });
  std::vector<std::unique_ptr<claDynamicVariables>> backs;
  const double load = Seconds(
      [&] {
        for (int r = 0; r < 20; ++r) {
          backs.push_back(std::make_unique<claDynamicVariables>());
          backs.back()->DeSerialize(bytes, false);
        }
      },
      3, [&] { backs.clear(); });
  return {20.0 * kEntries / save, 20.0 * kEntries / load};
}
}  // namespace

int main(int argc, char** argv) {
  // No display is needed, and the fresh processes must start without one too.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  app.setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  // The program knows its data folder before it opens a file (shape items read their catalogue from
  // it): an open here without one would search the disk for it at every item.
  Host().SetDataFolder(BenchDataFolder());
  // "--open <file>": opens the file in this fresh process; prints the seconds and the peak memory.
  if (argc == 3 && QByteArray(argv[1]) == "--open") {
    std::unique_ptr<claProject> opened;
    const double seconds = Seconds([&] { opened = claProjectFile::Open(QString::fromLocal8Bit(argv[2]), false); }, 1);
    std::printf("%.6f %lld\n", seconds, static_cast<long long>(opened ? PeakKiB() : -1));
    return opened ? 0 : 1;
  }
  // "--open-pages <file> threads|one-thread": reads the file with its pages on several threads or
  // on one; prints the seconds and the peak memory.
  if (argc == 4 && QByteArray(argv[1]) == "--open-pages") {
    const claPageReading reading =
        QByteArray(argv[3]) == "one-thread" ? claPageReading::OneThread : claPageReading::Automatic;
    claProjectFile::ReadResult read;
    const double seconds = Seconds(
        [&] {
          QFile f(QString::fromLocal8Bit(argv[2]));
          if (f.open(QIODevice::ReadOnly)) read = claProjectFile::Read(f, false, QStringLiteral("bench.svp"), nullptr, reading);
        },
        1);
    std::printf("%.6f %lld\n", seconds, static_cast<long long>(read.project ? PeakKiB() : -1));
    return read.project ? 0 : 1;
  }
  // "--read <file>": QFile's side: reads the whole file into one buffer of its size.
  if (argc == 3 && QByteArray(argv[1]) == "--read") {
    QByteArray all;
    const double seconds = Seconds(
        [&] {
          QFile f(QString::fromLocal8Bit(argv[2]));
          if (f.open(QIODevice::ReadOnly)) all = f.readAll();
        },
        1);
    std::printf("%.6f %lld\n", seconds, static_cast<long long>(all.isEmpty() ? -1 : PeakKiB()));
    return all.isEmpty() ? 1 : 0;
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.svp"));

  // The whole project first, while the process holds nothing else: the peaks are its own.
  {
    auto full = Build(true);
    const qint64 builtKiB = PeakKiB();
    ResetPeak();
    const double fullSave = Seconds([&] { claProjectFile::Save(*full, path, false, false); }, 1);
    const qint64 saveKiB = PeakKiB();
    full.reset();
    ResetPeak();
    const qint64 idleKiB = PeakKiB();
    std::unique_ptr<claProject> opened;
    const double fullLoad = Seconds([&] { opened = claProjectFile::Open(path, false); }, 1);
    if (!opened) return 1;
    const qint64 loadKiB = PeakKiB();
    const qint64 fileKiB = QFileInfo(path).size() / 1024;
    std::printf("whole project (%d pages x %d areas x %d items, %d MB media): file %lld KiB; save %.3f s, load %.3f s\n",
                kPages, kAreas, kItems, static_cast<int>(kMediaEntries * kMediaBytes / (1024 * 1024)),
                static_cast<long long>(fileKiB), fullSave, fullLoad);
    std::printf("peak memory: built %lld KiB, while saving %lld KiB, while loading %lld KiB (%lld KiB held before)\n",
                static_cast<long long>(builtKiB), static_cast<long long>(saveKiB), static_cast<long long>(loadKiB),
                static_cast<long long>(idleKiB));
    // In this process the allocator keeps what the built project used; a fresh one shows the cost
    // of opening alone.
    qint64 freshKiB = -1;
    SecondsInFreshProcess({QStringLiteral("--open"), path}, &freshKiB);
    std::printf("peak memory of a fresh process opening the file: %lld KiB\n", static_cast<long long>(freshKiB));
    std::printf("RATIO ProjectFilePeakMemoryOpen %.2fx the file size (target < 2)\n",
                fileKiB > 0 ? double(freshKiB) / double(fileKiB) : 0.0);

    // The whole file against QFile with the same bytes, in pairs, so a change of the machine's pace
    // falls on both sides of a ratio.
    // The opened project's own file (opening records where each media file starts), written once
    // untimed: what every later save writes again, and what QFile writes.
    claProjectFile::Save(*opened, path, false, false);
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly)) return 1;
    const QByteArray fileBytes = written.readAll();
    written.close();
    const QString rawPath = dir.filePath(QStringLiteral("raw.svp"));
    constexpr int kPairs = 3;
    std::vector<double> saveRatios, loadRatios, saves, rawSaves, loads, rawLoads;
    for (int r = 0; r < kPairs; ++r) {
      saves.push_back(Seconds([&] { claProjectFile::Save(*opened, path, false, false); }, 1));
      rawSaves.push_back(Seconds([&] { RawSave(rawPath, fileBytes); }, 1));
      saveRatios.push_back(rawSaves.back() / saves.back());
    }
    QFile saved(path);
    if (!saved.open(QIODevice::ReadOnly) || saved.readAll() != fileBytes) {
      std::printf("the saved file differs from the first save\n");
      return 1;
    }
    for (int r = 0; r < kPairs; ++r) {
      loads.push_back(SecondsInFreshProcess({QStringLiteral("--open"), path}));
      rawLoads.push_back(SecondsInFreshProcess({QStringLiteral("--read"), rawPath}));
      if (loads.back() <= 0 || rawLoads.back() <= 0) return 1;
      loadRatios.push_back(rawLoads.back() / loads.back());
    }
    const auto show = [](const char* what, const std::vector<double>& ours, const std::vector<double>& raw,
                         const std::vector<double>& ratios) {
      const Spread o = SpreadOf(ours), q = SpreadOf(raw), k = SpreadOf(ratios);
      std::printf("whole file %s: %.3f s median (QFile %.3f s); ratio per pair min %.2f median %.2f max %.2f\n", what,
                  o.median, q.median, k.min, k.median, k.max);
      return k.median;
    };
    const double saveRatio = show("save", saves, rawSaves, saveRatios);
    const double loadRatio = show("load", loads, rawLoads, loadRatios);
    std::printf("RATIO ProjectFileSave %.2fx QFile's throughput (target >= 0.7)\n", saveRatio);
    std::printf("RATIO ProjectFileLoad %.2fx QFile's throughput (target >= 0.7)\n", loadRatio);
  }

  // Many pages: the pages read on several threads and on one, each against QFile in the same pair.
  {
    const QString manyPath = dir.filePath(QStringLiteral("pages.svp"));
    {
      claProject many;
      AddShapePages(many, kManyPages, 1, kManyPagesItems, 10,
                    [](int page, int item, int setting) { return qint64(page + item * setting); });
      claProjectFile::Save(many, manyPath, false, false);
    }
    const qint64 manyKiB = QFileInfo(manyPath).size() / 1024;
    constexpr int kPairs = 3;
    std::vector<double> threads, oneThread, raw, threadRatios, oneThreadRatios;
    qint64 threadsKiB = 0, oneThreadKiB = 0;
    for (int r = 0; r < kPairs; ++r) {
      threads.push_back(SecondsInFreshProcess({QStringLiteral("--open-pages"), manyPath, QStringLiteral("threads")},
                                              &threadsKiB));
      oneThread.push_back(SecondsInFreshProcess(
          {QStringLiteral("--open-pages"), manyPath, QStringLiteral("one-thread")}, &oneThreadKiB));
      raw.push_back(SecondsInFreshProcess({QStringLiteral("--read"), manyPath}));
      if (threads.back() <= 0 || oneThread.back() <= 0 || raw.back() <= 0) return 1;
      threadRatios.push_back(raw.back() / threads.back());
      oneThreadRatios.push_back(raw.back() / oneThread.back());
    }
    const Spread t = SpreadOf(threads), o = SpreadOf(oneThread), q = SpreadOf(raw);
    const Spread tr = SpreadOf(threadRatios), orr = SpreadOf(oneThreadRatios);
    std::printf("%d pages x %d shape items: file %lld KiB; load %.3f s median with threads, %.3f s on one thread "
                "(QFile %.3f s); peak memory %lld KiB with threads, %lld KiB on one thread\n",
                kManyPages, kManyPagesItems, static_cast<long long>(manyKiB), t.median, o.median, q.median,
                static_cast<long long>(threadsKiB), static_cast<long long>(oneThreadKiB));
    std::printf("ratio per pair with threads min %.2f median %.2f max %.2f; on one thread min %.2f median %.2f max %.2f\n",
                tr.min, tr.median, tr.max, orr.min, orr.median, orr.max);
    std::printf("RATIO ProjectFileLoadManyPages %.2fx QFile's throughput (target >= 0.7; one thread %.2fx)\n",
                tr.median, orr.median);
  }

  // Property entries: the project without media against the property record's own rate.
  auto plain = Build(false);
  const qint64 entries = Entries(*plain);
  // The entries' rate is that of writing the project's body, as the property record's is: the
  // save to disk adds the file system's own time (QSaveFile syncs the file before renaming it),
  // which is printed beside it.
  QByteArray body;
  const double save = Seconds([&] {
    // The body keeps its allocation from one repetition to the next, as the record's small buffer
    // stays in the heap: fresh pages of tens of megabytes would make this a measure of page faults.
    body.truncate(0);
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    claProjectFile::Write(*plain, buffer, false);
  });
  const double diskSave = Seconds([&] { claProjectFile::Save(*plain, path, false, false); });
  // The opened project is freed outside the timed part: releasing it is not loading.
  std::unique_ptr<claProject> kept;
  const double load = Seconds(
      [&] {
        kept = claProjectFile::Open(path, false);
        if (!kept) std::abort();
      },
      3, [&] { kept.reset(); });
  const auto [recordSave, recordLoad] = RecordEntriesPerSecond();
  std::printf("entries %lld: project save %.0f entries/s (%.0f with the save to disk), load %.0f entries/s; "
              "property record save %.0f, load %.0f\n",
              static_cast<long long>(entries), entries / save, entries / diskSave, entries / load, recordSave,
              recordLoad);
  std::printf("RATIO ProjectFileEntriesSave %.2fx the property record's entries/s (target >= 0.5)\n",
              entries / save / recordSave);
  std::printf("RATIO ProjectFileEntriesLoad %.2fx the property record's entries/s (target >= 0.5)\n",
              entries / load / recordLoad);
  return 0;
}

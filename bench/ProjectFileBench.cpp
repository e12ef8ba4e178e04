// A synthetic project of 200 pages x 4 areas x 10 items and 200 MB of media, saved to a file and
// opened again. Ratios against baselines measured in the same run:
// - property entries per second through the project file against a bare property record of the
//   same number of entries (what bench/PropertyRecordBench measures);
// - the media section against QFile writing and reading the same bytes;
// and the peak memory of the process beside the file's size.
#include "claHost.h"

#include <QGuiApplication>
#include "claBinaryStream.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {
constexpr int kPages = 200;
constexpr int kAreas = 4;
constexpr int kItems = 10;
constexpr int kMediaEntries = 200;
constexpr qsizetype kMediaBytes = 1024 * 1024;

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
  for (int pi = 0; pi < kPages; ++pi) {
    p->Page.push_back(std::make_unique<claPage>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(),
                                                0, QStringLiteral("page%1").arg(pi)));
    claPage& page = *p->Page.back();
    for (int ai = 0; ai < kAreas; ++ai) {
      page.Area.push_back(std::make_unique<claPageArea>(p.get(), std::make_unique<claDynamicVariables>(p.get()),
                                                        p->GetId(), QString()));
      claSpace& space = *page.Area.back()->Space.front();
      for (int ii = 0; ii < kItems; ++ii) {
        auto item = claItemFactory::Create(QStringLiteral("Shape"), p.get(), std::make_unique<claDynamicVariables>(p.get()));
        item->Dyn().Assign(u"Id", p->GetId());
        for (int k = 0; k < 20; ++k) item->Dyn().Assign(QStringLiteral("Setting%1").arg(k), qint64(k * ii));
        space.Item.push_back(std::move(item));
      }
    }
  }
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
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  app.setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  // "--open <file>": opens the file in this fresh process and reports its peak memory.
  if (argc == 3 && QByteArray(argv[1]) == "--open") {
    auto opened = claProjectFile::Open(QString::fromLocal8Bit(argv[2]), false);
    std::printf("%lld\n", static_cast<long long>(opened ? PeakKiB() : -1));
    return opened ? 0 : 1;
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
    QProcess fresh;
    fresh.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
    fresh.waitForFinished(600000);
    const qint64 freshKiB = fresh.readAllStandardOutput().trimmed().toLongLong();
    std::printf("peak memory of a fresh process opening the file: %lld KiB\n", static_cast<long long>(freshKiB));
    std::printf("RATIO ProjectFilePeakMemoryOpen %.2fx the file size (target < 2)\n",
                fileKiB > 0 ? double(freshKiB) / double(fileKiB) : 0.0);

    // The media section alone against QFile with the same bytes.
    const QString mediaPath = dir.filePath(QStringLiteral("media.bin"));
    const QString rawPath = dir.filePath(QStringLiteral("raw.bin"));
    claMedia& media = opened->Media();
    const double mediaSave = Seconds([&] {
      QFile f(mediaPath);
      f.open(QIODevice::WriteOnly);
      claBinaryStream s(&f);
      media.Save(s);
      s.Flush();
    });
    const double rawSave = Seconds([&] {
      QFile f(rawPath);
      f.open(QIODevice::WriteOnly);
      for (qint64 key : media.Keys()) f.write(media.GetMedia(key));
    });
    const double mediaLoad = Seconds([&] {
      QFile f(mediaPath);
      f.open(QIODevice::ReadOnly);
      claBinaryStream s(&f);
      claMedia library(opened.get());
      library.Load(s);
    });
    const double rawLoad = Seconds([&] {
      QFile f(rawPath);
      f.open(QIODevice::ReadOnly);
      QByteArray all = f.readAll();
    });
    std::printf("media section: save %.3f s (QFile %.3f s), load %.3f s (QFile %.3f s)\n", mediaSave, rawSave,
                mediaLoad, rawLoad);
    std::printf("RATIO ProjectFileMediaSave %.2fx QFile's throughput (target >= 0.5)\n", rawSave / mediaSave);
    std::printf("RATIO ProjectFileMediaLoad %.2fx QFile's throughput (target >= 0.5)\n", rawLoad / mediaLoad);
  }

  // Property entries: the project without media against the property record's own rate.
  auto plain = Build(false);
  const qint64 entries = Entries(*plain);
  // The entries' rate is that of writing the project's body, as the property record's is: the
  // save to disk adds the file system's own time (QSaveFile syncs the file before renaming it),
  // which is printed beside it.
  QByteArray body;
  const double save = Seconds([&] {
    body.clear();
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

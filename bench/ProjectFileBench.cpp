// A synthetic project of 200 pages x 4 areas x 10 items and 200 MB of media, saved to a file and
// opened again. Ratios against baselines measured in the same run:
// - property entries per second through the project file against a bare property record of the
//   same number of entries (what bench/PropertyRecordBench measures);
// - the media section against QFile writing and reading the same bytes;
// and the peak memory of the process beside the file's size.
#include "claApplication.h"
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

#include <QElapsedTimer>
#include <QFile>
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

double Seconds(const std::function<void()>& work, int rounds = 3) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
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
}  // namespace

int main(int argc, char** argv) {
  claApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.svp"));

  // Property entries: the project without media against one bare record of as many entries.
  auto plain = Build(false);
  const qint64 entries = Entries(*plain);
  const double save = Seconds([&] { claProjectFile::Save(*plain, path, false, false); });
  const double load = Seconds([&] {
    auto opened = claProjectFile::Open(path, false);
    if (!opened) std::abort();
  });
  claDynamicVariables record;
  for (qint64 i = 0; i < entries; ++i) record.Assign(QStringLiteral("SettingKey%1").arg(i), qint64(i));
  QByteArray serialized;
  const double recordSave = Seconds([&] { serialized = record.Serialize(false); });
  const double recordLoad = Seconds([&] {
    claDynamicVariables back;
    back.DeSerialize(serialized, false);
  });
  std::printf("entries %lld: project save %.3f s, load %.3f s; bare record save %.3f s, load %.3f s\n",
              static_cast<long long>(entries), save, load, recordSave, recordLoad);
  std::printf("RATIO ProjectFileEntriesSave %.2fx the property record's entries/s (target >= 0.5)\n", recordSave / save);
  std::printf("RATIO ProjectFileEntriesLoad %.2fx the property record's entries/s (target >= 0.5)\n", recordLoad / load);
  plain.reset();

  // The media section against QFile with the same bytes.
  auto full = Build(true);
  const QString mediaPath = dir.filePath(QStringLiteral("media.bin"));
  const QString rawPath = dir.filePath(QStringLiteral("raw.bin"));
  const double mediaSave = Seconds([&] {
    QFile f(mediaPath);
    f.open(QIODevice::WriteOnly);
    claBinaryStream s(&f);
    full->Media().Save(s);
    s.Flush();
  });
  const double rawSave = Seconds([&] {
    QFile f(rawPath);
    f.open(QIODevice::WriteOnly);
    for (qint64 key : full->Media().Keys()) f.write(full->Media().GetMedia(key));
  });
  const double mediaLoad = Seconds([&] {
    QFile f(mediaPath);
    f.open(QIODevice::ReadOnly);
    claBinaryStream s(&f);
    claMedia library(full.get());
    library.Load(s);
  });
  const double rawLoad = Seconds([&] {
    QFile f(rawPath);
    f.open(QIODevice::ReadOnly);
    QByteArray all = f.readAll();
  });
  std::printf("media %d MB: save %.3f s (QFile %.3f s), load %.3f s (QFile %.3f s)\n",
              static_cast<int>(kMediaEntries * kMediaBytes / (1024 * 1024)), mediaSave, rawSave, mediaLoad, rawLoad);
  std::printf("RATIO ProjectFileMediaSave %.2fx QFile's throughput (target >= 0.5)\n", rawSave / mediaSave);
  std::printf("RATIO ProjectFileMediaLoad %.2fx QFile's throughput (target >= 0.5)\n", rawLoad / mediaLoad);

  // The whole file, then its opening in a fresh process state as far as one run allows.
  const qint64 beforeKiB = PeakKiB();
  const double fullSave = Seconds([&] { claProjectFile::Save(*full, path, false, false); }, 1);
  full.reset();
  const double fullLoad = Seconds([&] {
    auto opened = claProjectFile::Open(path, false);
    if (!opened) std::abort();
  }, 1);
  const qint64 fileKiB = QFileInfo(path).size() / 1024;
  std::printf("whole project: save %.3f s, load %.3f s, file %lld KiB, peak memory %lld KiB (%lld KiB before), "
              "%.2fx the file size (target < 2)\n",
              fullSave, fullLoad, static_cast<long long>(fileKiB), static_cast<long long>(PeakKiB()),
              static_cast<long long>(beforeKiB), fileKiB > 0 ? double(PeakKiB()) / double(fileKiB) : 0.0);
  return 0;
}

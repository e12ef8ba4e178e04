// The open of a saved project of 4,000 pages (or the count given as the first argument) whose
// texts were saved in frames too small for them (laid out elsewhere, with other fonts): the file
// read alone, and the read with the fitting of every frame to its content that an open into the
// document window does, both in this process, the best of three runs each. The same project with
// frames that already hold their texts is timed beside it: the fitting then only measures. Each
// fit starts from an empty measure memo (cold), and the project whose frames hold once more with
// the memo the run before left (warm: what a second open of it costs).
//
// Then the whole --build of both files as a process (SolvantoSiteBuild, the best of three), each
// with an empty cache folder, and the one whose frames hold once more with the cache its build
// left. Goal: the project that must grow within 1.3x of the one that holds, open and build.
#include "BenchGuiMain.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claFitFrames.h"
#include "claItemText.h"
#include "claMeasureMemo.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"

namespace {
int kPages = 4000;
constexpr int kTexts = 6;

QByteArray Runs(const QString& text, int size) {
  return (text + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~%1|z~8|t~0~20~0|\\").arg(size)).toUtf8();
}

std::unique_ptr<claProject> Make() {
  auto p = std::make_unique<claProject>();
  const QString words = QStringLiteral(
      "A paragraph of the page that tells its visitors what the site offers, where to find it and "
      "how to reach the people behind it, in a few lines that wrap in the column of the page. ");
  for (int i = 0; i < kPages; ++i) {
    auto page = std::make_unique<claPage>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(), 0,
                                          QStringLiteral("page%1").arg(i));
    auto area = std::make_unique<claPageArea>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(),
                                              QString());
    area->Dyn().Assign(u"Width", qint64(980));
    area->Dyn().Assign(u"Height", qint64(400));
    for (int t = 0; t < kTexts; ++t) {
      auto store = std::make_unique<claDynamicVariables>(p.get());
      store->Assign(u"Text", Runs(QStringLiteral("Page %1, text %2. ").arg(i).arg(t) + words + words, t == 0 ? 28 : 15));
      auto text = claPageItem::New<claItemText>(p.get(), std::move(store), p->GetId());
      text->Dyn().Assign(u"Left", qint64(20));
      text->Dyn().Assign(u"Top", qint64(20 + 60 * t));
      text->Dyn().Assign(u"Width", qint64(460));
      text->Dyn().Assign(u"Height", qint64(30));
      area->Space[0]->Item.push_back(std::move(text));
    }
    if (page->Area.empty()) page->Area.emplace_back();
    page->Area.push_back(std::move(area));
    p->Page.push_back(std::move(page));
  }
  return p;
}

QByteArray Saved(claProject& project) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  claProjectFile::Write(project, buffer, false);
  return buffer.data();
}

std::unique_ptr<claProject> Read(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  claProjectFile::ReadResult r = claProjectFile::Read(buffer, false, QStringLiteral("bench.svp"));
  if (!r.project) std::abort();
  return std::move(r.project);
}

double BestMs(const std::function<void()>& work) {
  double best = 1e30;
  for (int r = 0; r < 3; ++r) {
    QElapsedTimer t;
    t.start();
    work();
    best = std::min(best, t.nsecsElapsed() / 1e6);
  }
  return best;
}

// One --build of `project` as a process into a fresh folder, with `cache` as the user's cache
// folder; the wall time in ms, or -1 when it failed.
double BuildMs(const QString& project, const QString& cache) {
  QTemporaryDir out;
  QProcess build;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
  build.setProcessEnvironment(env);
  build.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer t;
  t.start();
  build.start(QCoreApplication::applicationDirPath() + QStringLiteral("/SolvantoSiteBuild"),
              {project, out.filePath(QStringLiteral("site"))});
  if (!build.waitForFinished(-1) || build.exitStatus() != QProcess::NormalExit || build.exitCode() != 0) return -1;
  return t.nsecsElapsed() / 1e6;
}

double BestBuildMs(const QString& project, bool warm) {
  double best = 1e30;
  for (int r = 0; r < 3; ++r) {
    QTemporaryDir cache;
    if (warm && BuildMs(project, cache.path()) < 0) return -1;
    const double ms = BuildMs(project, cache.path());
    if (ms < 0) return -1;
    best = std::min(best, ms);
  }
  return best;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  app.setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  if (argc > 1) kPages = std::max(1, std::atoi(argv[1]));
  Host().SetDataFolder(BenchDataFolder());
  Multilingual::LoadLanguageFile(BenchDataFolder().filePath(QStringLiteral("Multilingual/01 en/strings.txt")));
  std::unique_ptr<claProject> made = Make();
  const QByteArray tooSmall = Saved(*made);
  claFitFrames::Opened(*made);
  const QByteArray fitted = Saved(*made);
  made.reset();
  claMeasureMemo& memo = claMeasureMemo::Process();
  int grown = 0;
  const double read = BestMs([&] { Read(tooSmall); });
  const double readFit = BestMs([&] {
    memo.Clear();
    std::unique_ptr<claProject> p = Read(tooSmall);
    grown = claFitFrames::Opened(*p);
  });
  const double readFitted = BestMs([&] {
    memo.Clear();
    std::unique_ptr<claProject> p = Read(fitted);
    if (claFitFrames::Opened(*p) != 0) std::abort();
  });
  const double readFittedWarm = BestMs([&] {
    std::unique_ptr<claProject> p = Read(fitted);
    if (claFitFrames::Opened(*p) != 0) std::abort();
  });
  std::printf("open of %d pages x %d texts (%lld KB): read %.1f ms\n", kPages, kTexts,
              static_cast<long long>(tooSmall.size() / 1024), read);
  std::printf("  read and fit, frames too small (%d grew): %.1f ms (x%.2f)\n", grown, readFit, readFit / read);
  std::printf("  read and fit, frames fitted already:      %.1f ms (x%.2f)\n", readFitted, readFitted / read);
  std::printf("  read and fit, fitted, memo of an open before: %.1f ms (x%.2f)\n", readFittedWarm, readFittedWarm / read);
  std::printf("  open, frames too small / frames fitted: x%.2f (goal at most 1.3)\n", readFit / readFitted);
  std::fflush(stdout);

  QTemporaryDir files;
  const QString small = files.filePath(QStringLiteral("small.svp")), held = files.filePath(QStringLiteral("held.svp"));
  for (const auto& [path, bytes] : {std::pair{small, &tooSmall}, std::pair{held, &fitted}}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(*bytes) != bytes->size()) std::abort();
  }
  const double buildSmall = BestBuildMs(small, false), buildHeld = BestBuildMs(held, false),
               buildHeldWarm = BestBuildMs(held, true);
  std::printf("--build, frames too small: %.1f ms\n", buildSmall);
  std::printf("--build, frames fitted:    %.1f ms\n", buildHeld);
  std::printf("--build, fitted, cache of a build before: %.1f ms\n", buildHeldWarm);
  std::printf("  --build, frames too small / frames fitted: x%.2f (goal at most 1.3)\n", buildSmall / buildHeld);
  return 0;
}

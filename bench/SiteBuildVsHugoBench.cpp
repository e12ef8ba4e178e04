// The whole build of a saved site, timed as a process from start to exit like a static site
// generator, against hugo building the same pages in the same run:
//
//   - N = 100, 1,000, 4,000 and 10,000 pages, each a heading, two paragraphs and one shared 3000 x 2000 photo
//     shown at 600 x 400 (its file 1200 x 800 for high-density screens; hugo resizes to the same
//     pixels with .Resize);
//   - both cold: the output folder and hugo's resource cache are emptied before every run, and
//     nothing of ours survives a run (each run is a fresh process);
//   - a baseline that writes our output's bytes with QFile, in this process.
//
// Prints, at each size, the ratios to hugo of the wall time (goal at most 1.0 from 4,000 pages
// on), of the processor time (user and system, all threads) and of the peak memory (goal at most
// 1.0 from 4,000 pages on); t(4000)/t(1000) (at most 4.2), t(10000)/t(1000) (at most 10.5) and the
// time against the baseline (at most 3x).
//
// The navigation menus: 200 pages in three levels (8 folders of 4 folders of 5 pages), each page
// with a drop-down menu of every page, against hugo building the same tree with a nested menu of
// every page (.Site.Menus, .Children, the active class by IsMenuCurrent / HasMenuCurrent), both
// as whole processes and cold; then 400 pages of 400 entries each (four times the entries
// written). Prints the ratio to hugo (at most 1.5), t(400)/t(200) (at most 4.4) and, for the note,
// the same 200 pages without menus.
//
// Then the pictures alone: a page of 200 different generated photos (1800 x 1200, each shown at
// 600 x 400, so written at 1200 x 800) built as a whole process, against ImageMagick's
// `convert -resize` of the same photos to the same pixels under `xargs -P$(nproc)` (at most 1.5x).
#include "BenchGuiMain.h"
#include "BenchProcessRuns.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claMenuFixture.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claShapeFixture.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

extern char** environ;

namespace {
constexpr int kBoxWidth = 600, kBoxHeight = 400;

// SOLVANTO_BENCH_KEEP=1 keeps the folder (projects, outputs, hugo's site) for a closer look.
QTemporaryDir& Temp() {
  static QTemporaryDir dir = [] {
    QTemporaryDir d;
    d.setAutoRemove(qEnvironmentVariableIntValue("SOLVANTO_BENCH_KEEP") == 0);
    return d;
  }();
  return dir;
}

QString TempPath(const QString& name) { return Temp().path() + QLatin1Char('/') + name; }

// A photo-like picture: smooth gradients with fine detail, so that it compresses like a photo.
QString Photo() {
  static const QString path = [] {
    const QString file = TempPath(QStringLiteral("photo.jpg"));
    QImage image(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        line[x] = qRgb((x * 255 / 3000 + (x * y) % 17) & 255, (y * 255 / 2000 + (x ^ y) % 13) & 255,
                       ((x + y) % 256 + (x * 7 + y * 3) % 11) & 255);
    }
    image.save(file, "JPEG", 88);
    return file;
  }();
  return path;
}

const char* const kParagraph1 =
    "Our workshop builds furniture from local timber. Every piece is made to order, finished by hand and "
    "delivered by the people who made it.";
const char* const kParagraph2 =
    "Visit us on weekdays between nine and five, or write to us: we answer every letter within two days and "
    "are glad to send samples of wood and finish.";

// One run of the run format: the text, then alignment, fonts, template, colour, size, spacing and
// paragraph type (0 a paragraph, 1 a first-level heading).
QString Run(const QString& text, int size, int paragraphType) {
  return text + QStringLiteral("|d~1|f~Arial\rsans-serif|x~0|c~000000000|s~%1|z~5|t~%2~20~0|\\")
                    .arg(size)
                    .arg(paragraphType);
}

// The saved project of `pages` pages; made once a size and kept in the temporary folder.
QString Project(int pages) {
  const QString file = TempPath(QStringLiteral("site%1.svp").arg(pages));
  if (QFileInfo::exists(file)) return file;
  claProject project;
  QFile photoFile(Photo());
  photoFile.open(QIODevice::ReadOnly);
  const QByteArray photoBytes = photoFile.readAll();
  const qint64 photo =
      project.Media().InsertMedia(photoBytes, QStringLiteral("photo.jpg"), QImage::fromData(photoBytes), QString());
  claPage* start = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), pages > 1);
  const qint64 startId = start->Dyn().GetInt(u"Id");
  qint64 folder = 0;
  int inFolder = 0;
  for (int n = 0; n < pages; ++n) {
    claPage* page = start;
    if (n > 0 && (folder == 0 || inFolder == 4)) {
      page = claSiteFixtures::AddPage(project, startId, QStringLiteral("folder_%1").arg(n),
                                      QStringLiteral("Folder %1").arg(n), true);
      folder = page->Dyn().GetInt(u"Id");
      inFolder = 0;
    } else if (n > 0) {
      page = claSiteFixtures::AddPage(project, folder, QStringLiteral("page_%1").arg(n), QStringLiteral("Page %1").arg(n));
      ++inFolder;
    }
    claPageArea* area = claSiteFixtures::AddArea(project, *page, 1000, 760);
    claShapeFixture::Add(project, *area, QStringLiteral("Text"), 20, 20, 960, 50)
        ->Dyn()
        .Assign(u"Text", Run(QStringLiteral("Page %1 of the workshop").arg(n), 28, 1));
    claShapeFixture::Add(project, *area, QStringLiteral("Text"), 20, 90, 960, 60)->Dyn().Assign(u"Text", Run(QLatin1String(kParagraph1), 14, 0));
    claShapeFixture::Add(project, *area, QStringLiteral("Text"), 20, 160, 960, 60)->Dyn().Assign(u"Text", Run(QLatin1String(kParagraph2), 14, 0));
    claDynamicVariables& picture = claShapeFixture::Add(project, *area, QStringLiteral("Picture"), 20, 240, kBoxWidth, kBoxHeight)->Dyn();
    picture.Assign(u"FileId", photo);
    picture.Assign(u"HasPicture", true);
    picture.Assign(u"OrginalWidth", qint64(3000));
    picture.Assign(u"OrginalHeight", qint64(2000));
  }
  if (claProjectFile::Save(project, file, false, false) != claProjectFile::SaveResult::Saved) return {};
  return file;
}

// The same pages for hugo, from Markdown, with the photo as a global resource resized to the pixels
// of our picture file.
QString HugoSite(int pages) {
  const QString site = TempPath(QStringLiteral("hugo%1").arg(pages));
  if (QFileInfo::exists(site + QStringLiteral("/hugo.toml"))) return site;
  WriteSiteFile(site + QStringLiteral("/hugo.toml"),
        "baseURL = 'https://example.com/'\ntitle = 'Bench'\ndisableKinds = ['taxonomy', 'term', 'RSS', 'sitemap']\n"
        "cacheDir = '" + QFile::encodeName(site) + "/cache'\n");
  QDir().mkpath(site + QStringLiteral("/assets"));
  QFile::copy(Photo(), site + QStringLiteral("/assets/photo.jpg"));
  const QByteArray layout =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>{{ .Title }}</title>"
      "<link rel=\"stylesheet\" href=\"/style.css\"></head><body><main>{{ .Content }}"
      "{{ with resources.Get \"photo.jpg\" }}{{ with .Resize \"" +
      QByteArray::number(kBoxWidth * 2) + "x" + QByteArray::number(kBoxHeight * 2) +
      " q85\" }}<img src=\"{{ .RelPermalink }}\" width=\"" + QByteArray::number(kBoxWidth) + "\" height=\"" +
      QByteArray::number(kBoxHeight) + "\" alt=\"\">{{ end }}{{ end }}</main></body></html>\n";
  WriteSiteFile(site + QStringLiteral("/layouts/_default/single.html"), layout);
  WriteSiteFile(site + QStringLiteral("/layouts/_default/list.html"), layout);
  WriteSiteFile(site + QStringLiteral("/layouts/index.html"), layout);
  for (int n = 0; n < pages; ++n) {
    const QByteArray body = "# Page " + QByteArray::number(n) + " of the workshop\n\n" + kParagraph1 + "\n\n" + kParagraph2 + "\n";
    const QString path = n == 0 ? QStringLiteral("/content/_index.md")
                                : QStringLiteral("/content/folder%1/page%2.md").arg((n - 1) / 5).arg(n);
    WriteSiteFile(site + path, "---\ntitle: Page " + QByteArray::number(n) + "\n---\n" + body);
  }
  return site;
}

constexpr int kPhotos = 200, kPhotoWidth = 1800, kPhotoHeight = 1200;

// The folder of the generated photos: each differs from the others in every row, so that no
// encoder or cache finds two alike.
QString Photos() {
  static const QString folder = [] {
    const QString dir = TempPath(QStringLiteral("photos"));
    QDir().mkpath(dir);
    for (int n = 0; n < kPhotos; ++n) {
      QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
      for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
          line[x] = qRgb((x * 255 / kPhotoWidth + n * 7 + (x * y) % 19) & 255, (y * 255 / kPhotoHeight + (x ^ (y + n)) % 13) & 255,
                         ((x + y + n * 31) % 256 + (x * 5 + y * 3) % 11) & 255);
      }
      image.save(QStringLiteral("%1/photo%2.jpg").arg(dir).arg(n, 3, 10, QLatin1Char('0')), "JPEG", 88);
    }
    return dir;
  }();
  return folder;
}

// One page holding one picture item per photo.
QString PhotoProject() {
  const QString file = TempPath(QStringLiteral("photos.svp"));
  if (QFileInfo::exists(file)) return file;
  claProject project;
  claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), false);
  claPageArea* area = claSiteFixtures::AddArea(project, *page, 1000, kPhotos * (kBoxHeight + 20));
  const QStringList names = QDir(Photos()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
  for (int n = 0; n < names.size(); ++n) {
    QFile photoFile(Photos() + QLatin1Char('/') + names[n]);
    photoFile.open(QIODevice::ReadOnly);
    const QByteArray bytes = photoFile.readAll();
    const qint64 id = project.Media().InsertMedia(bytes, names[n], QImage::fromData(bytes), QString());
    claDynamicVariables& picture =
        claShapeFixture::Add(project, *area, QStringLiteral("Picture"), 20, 20 + n * (kBoxHeight + 20), kBoxWidth, kBoxHeight)->Dyn();
    picture.Assign(u"FileId", id);
    picture.Assign(u"HasPicture", true);
    picture.Assign(u"OrginalWidth", qint64(kPhotoWidth));
    picture.Assign(u"OrginalHeight", qint64(kPhotoHeight));
  }
  if (claProjectFile::Save(project, file, false, false) != claProjectFile::SaveResult::Saved) return {};
  return file;
}

struct ProcessRun {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the child, all its threads
  long peakKb = 0;
};

// The child's own high-water mark of resident memory, or -1 once its memory is gone.
long HighWaterKb(pid_t pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// Runs a program to its end and reads its peak resident memory from its own VmHWM, sampled every
// millisecond while it runs. wait4's ru_maxrss cannot serve: posix_spawn starts the child on the
// parent's memory (vfork), and exec charges that memory to the child, so every child would report
// at least this process's peak. A peak the child reaches in its last millisecond is missed.
ProcessRun Spawn(const QStringList& command) {
  std::vector<QByteArray> args;
  for (const QString& a : command) args.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ProcessRun run;
  QElapsedTimer timer;
  timer.start();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  // The descriptor turns readable the moment the child exits, so the sampling adds no wait to the time.
  const int exited = int(syscall(SYS_pidfd_open, pid, 0));
  const auto running = [&] {
    if (exited >= 0) {
      pollfd fd{exited, POLLIN, 0};
      return poll(&fd, 1, 1) == 0;
    }
    usleep(1000);
    siginfo_t info{};
    return waitid(P_PID, pid_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  };
  do run.peakKb = std::max(run.peakKb, HighWaterKb(pid));
  while (running());
  int status = 0;
  rusage usage{};
  const pid_t reaped = wait4(pid, &status, 0, &usage);
  run.seconds = double(timer.nsecsElapsed()) / 1e9;
  if (exited >= 0) close(exited);
  if (reaped != pid) return run;
  run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The helper child of the check below: holds `megabytes` of touched memory for a moment, as a build
// holds its peak, then exits. The moment matters: a child that is gone before its first sample
// (/bin/true on a busy machine) reports nothing at all.
constexpr const char* kHoldArgument = "--hold-megabytes";

int Hold(long megabytes) {
  std::vector<char> memory(size_t(megabytes) << 20);
  std::fill(memory.begin(), memory.end(), char(1));
  benchmark::DoNotOptimize(memory.data());
  QThread::msleep(100);
  return 0;
}

// The memory figures are worth nothing unless each child reports its own peak, not this process's:
// a child started while this process holds 300 MB must report what it used itself.
void ChildPeak_SelfCheck(benchmark::State& state) {
  constexpr long kParentMb = 300, kChildMb = 120;
  std::vector<char> parent(size_t(kParentMb) << 20);
  std::fill(parent.begin(), parent.end(), char(1));
  benchmark::DoNotOptimize(parent.data());
  const QString self = QCoreApplication::applicationFilePath();
  for (auto _ : state) {
    const ProcessRun small = Spawn({self, QLatin1String(kHoldArgument), QStringLiteral("0")});
    const ProcessRun held = Spawn({self, QLatin1String(kHoldArgument), QString::number(kChildMb)});
    state.counters["small_MB"] = double(small.peakKb) / 1024;
    state.counters["held_MB"] = double(held.peakKb) / 1024;
    if (!small.ok || !held.ok) state.SkipWithError("a child failed");
    else if (small.peakKb <= 0 || small.peakKb >= 50 * 1024)
      state.SkipWithError("a child holding nothing does not report its own small peak");
    else if (held.peakKb < kChildMb * 1024 || held.peakKb >= (kChildMb + 50) * 1024)
      state.SkipWithError("a child holding 120 MB does not report 120 MB to 170 MB");
  }
}

std::map<std::string, long> gPeakKb;
std::map<std::string, std::vector<double>> gCpuSeconds;

void Record(benchmark::State& state, const std::string& name, const ProcessRun& run) {
  state.SetIterationTime(run.seconds);
  // The largest peak of the repetitions stands; the medians of the times come from the reporter.
  gPeakKb[name] = std::max(gPeakKb[name], run.peakKb);
  gCpuSeconds[name].push_back(run.cpuSeconds);
}

double MedianCpu(const std::string& name) {
  std::vector<double> runs = gCpuSeconds[name];
  if (runs.empty()) return 0;
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

QString OutputFolder(int pages) { return TempPath(QStringLiteral("out%1").arg(pages)); }

// Times our build of `project` into `out` as a whole process, the folder emptied before each run,
// and keeps its peak memory under `name`.
void TimeSiteBuildAndMemory(benchmark::State& state, const QString& project, const QString& out, const std::string& name) {
  if (project.isEmpty()) {
    state.SkipWithError("the project could not be saved");
    return;
  }
  const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/SolvantoSiteBuild");
  const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
  for (auto _ : state) {
    QDir(out).removeRecursively();
    // Cold as hugo: an empty cache folder, so no measure of a run before is found
    // (SOLVANTO_BENCH_WARM=1 keeps the user's cache, what a build after an edit meets).
    QTemporaryDir cache;
    if (qEnvironmentVariableIntValue("SOLVANTO_BENCH_WARM") == 0) qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    const ProcessRun run = Spawn({tool, project, out});
    if (cacheBefore.isNull()) qunsetenv("XDG_CACHE_HOME");
    else qputenv("XDG_CACHE_HOME", cacheBefore);
    if (!run.ok) {
      state.SkipWithError("the build failed");
      break;
    }
    Record(state, name, run);
  }
}

// Times hugo building `site` cold; `written` names a file of its output that must be there after.
void TimeHugo(benchmark::State& state, const QString& site, const std::string& name, const QString& written = {}) {
  const QString hugo = QStandardPaths::findExecutable(QStringLiteral("hugo"));
  if (hugo.isEmpty()) {
    state.SkipWithError("hugo is not installed (scripts/install.sh)");
    return;
  }
  for (auto _ : state) {
    for (const char* cache : {"/public", "/resources", "/cache"}) QDir(site + QLatin1String(cache)).removeRecursively();
    const ProcessRun run = Spawn({hugo, QStringLiteral("--quiet"), QStringLiteral("--source"), site});
    if (!run.ok || (!written.isEmpty() && !QFileInfo::exists(site + written))) {
      state.SkipWithError("hugo failed");
      break;
    }
    Record(state, name, run);
  }
}

void SiteBuild(benchmark::State& state) {
  const int pages = int(state.range(0));
  TimeSiteBuildAndMemory(state, Project(pages), OutputFolder(pages), "SiteBuild/" + std::to_string(pages));
}

// The program's own `--build` of `pages` pages, as a user runs it: into an empty folder
// (intoPrevious 0), or into the folder that holds its build of the same project (1), where the
// built site is moved in beside what is there. The cache is the run's own and warm for both, as a
// user's is after the first build.
void ProgramBuild(benchmark::State& state) {
  const int pages = int(state.range(0));
  const bool intoPrevious = state.range(1) != 0;
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../solvanto");
  const QString project = Project(pages);
  const QString out = TempPath(QStringLiteral("program%1-%2/site").arg(pages).arg(int(intoPrevious)));
  const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", TempPath(QStringLiteral("program-cache")).toLocal8Bit());
  const auto restore = qScopeGuard([&] {
    if (cacheBefore.isNull()) qunsetenv("XDG_CACHE_HOME");
    else qputenv("XDG_CACHE_HOME", cacheBefore);
  });
  if (!QFileInfo(program).isExecutable()) {
    state.SkipWithError("the program is not built beside the benchmarks");
    return;
  }
  // The build before: the cache warm, and for a rebuild the folder filled.
  if (!Spawn({program, QStringLiteral("--build"), project, out}).ok) {
    state.SkipWithError("the build failed");
    return;
  }
  for (auto _ : state) {
    if (!intoPrevious) QDir(QFileInfo(out).absolutePath()).removeRecursively();
    const ProcessRun run = Spawn({program, QStringLiteral("--build"), project, out});
    if (!run.ok) {
      state.SkipWithError("the build failed");
      break;
    }
    Record(state, "ProgramBuild/" + std::to_string(pages) + "/" + std::to_string(int(intoPrevious)), run);
  }
}

void Hugo(benchmark::State& state) {
  const int pages = int(state.range(0));
  TimeHugo(state, HugoSite(pages), "Hugo/" + std::to_string(pages));
}

// hugo building the same site again into its existing output: public/ and its resource and
// file caches (the resized photo) kept from its build before, hugo's fastest way to build a site
// it built already. The peer of ProgramBuild/N/1.
void HugoRebuild(benchmark::State& state) {
  const int pages = int(state.range(0));
  const QString site = HugoSite(pages);
  const QString hugo = QStandardPaths::findExecutable(QStringLiteral("hugo"));
  if (hugo.isEmpty()) {
    state.SkipWithError("hugo is not installed (scripts/install.sh)");
    return;
  }
  // The build before, from cold, that the rebuilds find.
  for (const char* cache : {"/public", "/resources", "/cache"}) QDir(site + QLatin1String(cache)).removeRecursively();
  if (!Spawn({hugo, QStringLiteral("--quiet"), QStringLiteral("--source"), site}).ok) {
    state.SkipWithError("hugo failed");
    return;
  }
  for (auto _ : state) {
    const ProcessRun run = Spawn({hugo, QStringLiteral("--quiet"), QStringLiteral("--source"), site});
    if (!run.ok) {
      state.SkipWithError("hugo failed");
      break;
    }
    Record(state, "HugoRebuild/" + std::to_string(pages), run);
  }
}

void PhotoBuild(benchmark::State& state) {
  TimeSiteBuildAndMemory(state, PhotoProject(), TempPath(QStringLiteral("photos_out")), "PhotoBuild");
}

// ImageMagick's own convert program. Debian installs it under its versioned names and points
// `convert` at one of them through the alternatives; whatever else answers to `convert` on the
// path (a wrapper script, another program) would add its own start to every one of the 200 runs,
// so the versioned names come first.
QString ImageMagickConvert() {
  for (const char* name : {"convert-im6.q16", "convert-im7.q16", "convert-im6.q16hdri", "convert-im7.q16hdri", "convert"}) {
    const QString path = QStandardPaths::findExecutable(QLatin1String(name));
    if (!path.isEmpty()) return path;
  }
  return {};
}

// ImageMagick on every processor, each photo to the pixels of our file, at the quality our
// encoder writes by default.
void PhotoConvert(benchmark::State& state) {
  const QString convert = ImageMagickConvert();
  if (convert.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xargs")).isEmpty()) {
    state.SkipWithError("ImageMagick's convert is not installed (scripts/install.sh)");
    return;
  }
  state.SetLabel(convert.toStdString());
  const QString photos = Photos();
  const QString out = TempPath(QStringLiteral("photos_convert"));
  const QString script =
      QStringLiteral("cd \"$1\" && ls *.jpg | xargs -P\"$(nproc)\" -I{} \"$3\" {} -resize %1x%2 -quality 75 \"$2\"/{}")
          .arg(kBoxWidth * 2)
          .arg(kBoxHeight * 2);
  for (auto _ : state) {
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    const ProcessRun run =
        Spawn({QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), photos, out, convert});
    if (!run.ok || QDir(out).entryList(QDir::Files).size() != kPhotos) {
      state.SkipWithError("convert failed");
      break;
    }
    Record(state, "PhotoConvert", run);
  }
}

// The menu sites: `folders` folders of 4 folders of 5 pages below the start page.
QString MenuProject(int folders, bool withMenus) {
  const QString file = TempPath(QStringLiteral("menu%1%2.svp").arg(folders).arg(withMenus ? "" : "_plain"));
  if (QFileInfo::exists(file)) return file;
  claProject project;
  claMenuFixture::BuildGenerated(project, folders, 4, 5, withMenus);
  if (claProjectFile::Save(project, file, false, false) != claProjectFile::SaveResult::Saved) return {};
  return file;
}

// The same tree for hugo: a section per folder, a page per page, each in the main menu under its
// folder, and a layout that writes the whole menu, nested, with the active class.
QString HugoMenuSite(int folders) {
  const QString site = TempPath(QStringLiteral("hugo_menu%1").arg(folders));
  if (QFileInfo::exists(site + QStringLiteral("/hugo.toml"))) return site;
  WriteSiteFile(site + QStringLiteral("/hugo.toml"),
        "baseURL = 'https://example.com/'\ntitle = 'Bench'\ndisableKinds = ['taxonomy', 'term', 'RSS', 'sitemap']\n"
        "sectionPagesMenu = ''\ncacheDir = '" + QFile::encodeName(site) + "/cache'\n");
  WriteSiteFile(site + QStringLiteral("/layouts/partials/menu.html"),
        "<ul>{{ $page := .page }}{{ range .menu }}<li class=\"{{ if or ($page.IsMenuCurrent \"main\" .) "
        "($page.HasMenuCurrent \"main\" .) }}menuActive{{ else }}menuLink{{ end }}\"><a href=\"{{ .URL }}\">{{ .Name }}</a>"
        "{{ if .HasChildren }}{{ partial \"menu.html\" (dict \"menu\" .Children \"page\" $page) }}{{ end }}</li>{{ end }}</ul>\n");
  const QByteArray layout =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>{{ .Title }}</title></head><body>"
      "<nav>{{ partial \"menu.html\" (dict \"menu\" .Site.Menus.main \"page\" .) }}</nav><main>{{ .Content }}</main>"
      "</body></html>\n";
  for (const char* name : {"/layouts/_default/single.html", "/layouts/_default/list.html", "/layouts/index.html"})
    WriteSiteFile(site + QLatin1String(name), layout);
  const auto page = [&](const QString& path, const QString& title, const QString& id, const QString& parent, int weight) {
    WriteSiteFile(site + QStringLiteral("/content/") + path,
          QStringLiteral("---\ntitle: %1\nmenu:\n  main:\n    identifier: %2\n%3    weight: %4\n---\n%1\n")
              .arg(title, id, parent.isEmpty() ? QString() : QStringLiteral("    parent: %1\n").arg(parent))
              .arg(weight)
              .toUtf8());
  };
  page(QStringLiteral("_index.md"), QStringLiteral("Home"), QStringLiteral("home"), QString(), 0);
  for (int f = 1; f <= folders; ++f) {
    const QString fid = QStringLiteral("f%1").arg(f);
    page(fid + QStringLiteral("/_index.md"), QStringLiteral("Folder %1").arg(f), fid, QString(), f);
    for (int s = 1; s <= 4; ++s) {
      const QString sid = fid + QStringLiteral("s%1").arg(s);
      page(QStringLiteral("%1/s%2/_index.md").arg(fid).arg(s), QStringLiteral("Folder %1.%2").arg(f).arg(s), sid, fid, s);
      for (int p = 1; p <= 5; ++p)
        page(QStringLiteral("%1/s%2/p%3.md").arg(fid).arg(s).arg(p), QStringLiteral("Page %1.%2.%3").arg(f).arg(s).arg(p),
             sid + QStringLiteral("p%1").arg(p), sid, p);
    }
  }
  return site;
}

void MenuSiteBuild(benchmark::State& state) {
  const int folders = int(state.range(0));
  const bool withMenus = state.range(1) != 0;
  TimeSiteBuildAndMemory(state, MenuProject(folders, withMenus),
                TempPath(QStringLiteral("menu_out%1_%2").arg(folders).arg(int(withMenus))),
                "MenuSiteBuild/" + std::to_string(folders) + "/" + std::to_string(int(withMenus)));
}

void MenuHugo(benchmark::State& state) {
  const int folders = int(state.range(0));
  TimeHugo(state, HugoMenuSite(folders), "MenuHugo/" + std::to_string(folders), QStringLiteral("/public/f1/s1/p1/index.html"));
}

// Writes the bytes of our last output with QFile into a fresh folder.
void SiteBuild_Baseline(benchmark::State& state) {
  const int pages = int(state.range(0));
  std::vector<std::pair<QString, QByteArray>> files;
  QDirIterator it(OutputFolder(pages), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) files.emplace_back(QDir(OutputFolder(pages)).relativeFilePath(path), f.readAll());
  }
  if (files.empty()) {
    state.SkipWithError("no output to copy (run SiteBuild first)");
    return;
  }
  const QString target = TempPath(QStringLiteral("baseline%1").arg(pages));
  for (auto _ : state) {
    QDir(target).removeRecursively();
    QElapsedTimer timer;
    timer.start();
    for (const auto& [name, bytes] : files) {
      const QString path = target + QLatin1Char('/') + name;
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) state.SkipWithError("a write failed");
    }
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
}

class Reporter : public MedianReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto t = [this](const std::string& name) { return Seconds(name); };
    for (const char* n : {"100", "1000", "4000", "10000"}) {
      const std::string ours = std::string("SiteBuild/") + n, hugo = std::string("Hugo/") + n,
                        base = std::string("SiteBuild_Baseline/") + n;
      const bool large = std::atoi(n) >= 4000;
      if (t(ours) > 0 && t(hugo) > 0)
        std::printf("RATIO %s pages: build %.2f s, hugo %.2f s: %.2fx hugo's time%s\n", n, t(ours), t(hugo),
                    t(ours) / t(hugo), large ? " (goal at most 1.0)" : "");
      if (MedianCpu(ours) > 0 && MedianCpu(hugo) > 0)
        std::printf("CPU %s pages: build %.2f s, hugo %.2f s: %.2fx hugo's processor time\n", n, MedianCpu(ours),
                    MedianCpu(hugo), MedianCpu(ours) / MedianCpu(hugo));
      if (gPeakKb[ours] > 0 && gPeakKb[hugo] > 0)
        std::printf("MEMORY %s pages: build %ld MB, hugo %ld MB: %.2fx%s\n", n, gPeakKb[ours] / 1024,
                    gPeakKb[hugo] / 1024, double(gPeakKb[ours]) / double(gPeakKb[hugo]),
                    large ? " (goal at most 1.0)" : " (at most 2)");
      if (t(ours) > 0 && t(base) > 0)
        std::printf("BASELINE %s pages: %.2fx the time of writing the same bytes with QFile (at most 3)\n", n,
                    t(ours) / t(base));
    }
    if (t("PhotoBuild/") > 0 && t("PhotoConvert/") > 0)
      std::printf("PHOTOS %d: build %.2f s, convert -resize under xargs -P%d %.2f s: %.2fx (at most 1.5)\n", kPhotos,
                  t("PhotoBuild/"), QThread::idealThreadCount(), t("PhotoConvert/"), t("PhotoBuild/") / t("PhotoConvert/"));
    if (t("MenuSiteBuild/8/1") > 0 && t("MenuHugo/8") > 0)
      std::printf("MENU 200 pages: build %.2f s, hugo %.2f s: %.2fx hugo's time (at most 1.5); without menus %.2f s\n",
                  t("MenuSiteBuild/8/1"), t("MenuHugo/8"), t("MenuSiteBuild/8/1") / t("MenuHugo/8"), t("MenuSiteBuild/8/0"));
    if (t("MenuSiteBuild/8/1") > 0 && t("MenuSiteBuild/16/1") > 0)
      std::printf("MENU SCALING t(400 pages of 400 entries)/t(200) = %.2f (at most 4.4); hugo %.2f\n",
                  t("MenuSiteBuild/16/1") / t("MenuSiteBuild/8/1"),
                  t("MenuHugo/8") > 0 ? t("MenuHugo/16") / t("MenuHugo/8") : 0.0);
    if (t("ProgramBuild/10000/0") > 0 && t("ProgramBuild/10000/1") > 0)
      std::printf("REBUILD 10000 pages: --build into its last build %.2f s, into an empty folder %.2f s: %.2fx (at most 1.2)\n",
                  t("ProgramBuild/10000/1"), t("ProgramBuild/10000/0"), t("ProgramBuild/10000/1") / t("ProgramBuild/10000/0"));
    if (t("ProgramBuild/10000/1") > 0 && t("HugoRebuild/10000") > 0)
      std::printf("REBUILD 10000 pages: hugo into its public/ %.2f s: %.2fx hugo's rebuild (at most 1.0)\n",
                  t("HugoRebuild/10000"), t("ProgramBuild/10000/1") / t("HugoRebuild/10000"));
    if (t("SiteBuild/1000") > 0 && t("SiteBuild/4000") > 0)
      std::printf("SCALING t(4000)/t(1000) = %.2f (at most 4.2)\n", t("SiteBuild/4000") / t("SiteBuild/1000"));
    if (t("SiteBuild/1000") > 0 && t("SiteBuild/10000") > 0)
      std::printf("SCALING t(10000)/t(1000) = %.2f (at most 10.5); hugo %.2f\n",
                  t("SiteBuild/10000") / t("SiteBuild/1000"),
                  t("Hugo/1000") > 0 ? t("Hugo/10000") / t("Hugo/1000") : 0.0);
  }
};
}  // namespace

BENCHMARK(ChildPeak_SelfCheck)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SiteBuild)->Arg(100)->Arg(1000)->Arg(4000)->Arg(10000)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(Hugo)->Arg(100)->Arg(1000)->Arg(4000)->Arg(10000)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(PhotoBuild)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(PhotoConvert)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(MenuSiteBuild)->Args({8, 1})->Args({16, 1})->Args({8, 0})->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(MenuHugo)->Arg(8)->Arg(16)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(HugoRebuild)->Arg(10000)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramBuild)->Args({10000, 0})->Args({10000, 1})->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(SiteBuild_Baseline)->Arg(1000)->Arg(4000)->Arg(10000)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kHoldArgument) == 0) return Hold(std::atol(argv[2]));
  Reporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}

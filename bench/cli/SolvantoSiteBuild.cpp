// Builds the website of a saved project into a folder, with no window: the whole-process figure
// that site-build benchmarks set against static site generators, which are timed the same way.
//
//   SolvantoSiteBuild [--one-thread] <project.svp> <output folder>
//
// --one-thread builds with claSiteBuild::Workers::OneThread: the same site, with none of the work
// the build shares out over the processors, for a measure of what that sharing gives.
//
// Exit status 0 when the site was built; 1 with the reason on stderr otherwise. On stderr as well:
// how long each phase took (the project read and each step of the build) and how many cores it kept
// busy, the process's processor time over the phase's wall time.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "claCreateWebsite.h"
#include "claHost.h"
#include "claLeftToExit.h"
#include "claMeasureMemo.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSiteBuild.h"

namespace {
// Messages go to stderr: nobody is there to click a box away.
class ConsoleHost : public claHost {
 public:
  void Error(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};
// The wall and processor time (every thread of the process) at a phase's start.
struct PhaseStart {
  std::string name;
  double wall = 0;
  double cpu = 0;
};

PhaseStart Now(std::string name) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  return {std::move(name), wall, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

const char* StepName(claSiteBuild::Step step) {
  switch (step) {
    case claSiteBuild::Step::Round:
      return "round";
    case claSiteBuild::Step::FirstPass:
      return "first pass";
    case claSiteBuild::Step::Pages:
      return "pages";
    case claSiteBuild::Step::StyleSheet:
      return "style sheet";
    case claSiteBuild::Step::SiteFiles:
      return "site files";
    case claSiteBuild::Step::AliasCopies:
      return "alias copies";
    case claSiteBuild::Step::Manifest:
      return "manifest";
  }
  return "?";
}

void PrintPhases(const std::vector<PhaseStart>& phases) {
  for (size_t i = 0; i + 1 < phases.size(); ++i) {
    const double wall = phases[i + 1].wall - phases[i].wall, cpu = phases[i + 1].cpu - phases[i].cpu;
    std::fprintf(stderr, "phase %-12s %8.1f ms  %5.2f cores busy\n", phases[i].name.c_str(), wall * 1000.0,
                 wall > 0 ? cpu / wall : 0.0);
  }
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  app.setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  QStringList args = app.arguments();
  const bool oneThread = args.size() > 1 && args[1] == u"--one-thread";
  if (oneThread) args.removeAt(1);
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: %s [--one-thread] <project.svp> <output folder>\n", argv[0]);
    return 2;
  }
  ConsoleHost host;
  claHost::Install(&host);
  Host().SetDataFolder(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../data")));

  // As the program's --build: what an earlier build measured of the same frames is not measured
  // again (SOLVANTO_NO_MEASURE_MEMO=1 measures every frame, for the figure without it).
  const bool memo = qEnvironmentVariableIntValue("SOLVANTO_NO_MEASURE_MEMO") == 0;
  if (memo) claMeasureMemo::Process().UseFile(claMeasureMemo::DefaultFile());
  std::vector<PhaseStart> phases{Now("read")};
  std::unique_ptr<claProject> project = claProjectFile::Open(args[1], false);
  if (!project) return 1;
  claPerformProgress progress;
  claSiteBuild::Request request{.folder = QDir(args[2]).absolutePath(),
                                .kind = BuildKind::Export,
                                .websiteName = QFileInfo(args[1]).completeBaseName(),
                                .workers = oneThread ? claSiteBuild::Workers::OneThread : claSiteBuild::Workers::Pool};
  request.stepStarted = [&phases](claSiteBuild::Step step) { phases.push_back(Now(StepName(step))); };
  auto website = claSiteBuild(*project, std::move(request), &progress).Run().website;
  if (memo) claMeasureMemo::Process().Write();
  phases.push_back(Now("end"));
  PrintPhases(phases);
  if (!website) {
    std::fprintf(stderr, "the build did not finish\n");
    return 1;
  }
  website.reset();
  // The site is written and closed; the host still goes the ordinary way: it removes the run's
  // temporary folder.
  claLeftToExit::Keep(std::move(project));
  return 0;
}

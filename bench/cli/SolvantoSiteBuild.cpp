// Builds the website of a saved project into a folder, with no window: the whole-process figure
// that site-build benchmarks set against static site generators, which are timed the same way.
//
//   SolvantoSiteBuild <project.svp> <output folder>
//
// Exit status 0 when the site was built; 1 with the reason on stderr otherwise.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

#include "claCreateWebsite.h"
#include "claHost.h"
#include "claLeftToExit.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claProjectFile.h"

namespace {
// Messages go to stderr: nobody is there to click a box away.
class ConsoleHost : public claHost {
 public:
  void Error(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  app.setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: %s <project.svp> <output folder>\n", argv[0]);
    return 2;
  }
  ConsoleHost host;
  claHost::Install(&host);
  Host().SetDataFolder(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../data")));

  std::unique_ptr<claProject> project = claProjectFile::Open(args[1], false);
  if (!project) return 1;
  claPerformProgress progress;
  auto website = project->Export(QDir(args[2]).absolutePath(), false, false, true,
                                       QFileInfo(args[1]).completeBaseName(), &progress, nullptr);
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

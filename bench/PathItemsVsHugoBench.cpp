// The whole build of a site with breadcrumbs and a sitemap, timed as a process from start to exit,
// against hugo building the same pages in the same run:
//
//   - N = 2,000 and 4,000 pages in three levels (20 sections of 10 subsections, pages below those),
//     each page a heading and a paragraph, a breadcrumb of its ancestors on a template area that
//     every page shows, and the start page a sitemap of every page nested by section; the plain
//     build (no breadcrumb, no sitemap) beside;
//   - hugo: the same content with a trail of .Ancestors on every page and a home page that lists
//     every page nested by section;
//   - both cold: the output folder and hugo's caches are emptied before every run; each run is a
//     fresh process.
//
// Prints the ratio to hugo's time (goal at most 1.3; the plain build 0.66 to 0.90), and
// t(4000)/t(2000) of the build with the items (at most 2.2: children come from the run's index).
#include "BenchGuiMain.h"
#include "BenchProcessRuns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claShapeFixture.h"
#include "claSiteFixtures.h"

namespace {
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

const char* const kParagraph =
    "Our workshop builds furniture from local timber. Every piece is made to order, finished by hand and "
    "delivered by the people who made it.";

QString Run(const QString& text, int size, int paragraphType) {
  return text + QStringLiteral("|d~1|f~Arial\rsans-serif|x~0|c~000000000|s~%1|z~5|t~%2~20~0|\\")
                    .arg(size)
                    .arg(paragraphType);
}

// Where page n of `pages` lies: section, subsection (both from 0; -1 for the level's own page).
struct Place {
  int section = -1, subsection = -1;
};
constexpr int kSections = 20, kSubsections = 10;

// The saved project; `items` adds the breadcrumbs and the sitemap.
QString Project(int pages, bool items) {
  const QString file = TempPath(QStringLiteral("site%1%2.svp").arg(pages).arg(items ? "items" : "plain"));
  if (QFileInfo::exists(file)) return file;
  claProject project;
  // The breadcrumb stands once, on a template area that every page shows above its content.
  qint64 templateArea = 0;
  auto addContent = [&](claPage& page, const QString& title, bool sitemap) {
    page.Dyn().Assign(u"MenuTitle", title);
    page.Dyn().Assign(u"HasMenuTitle", true);
    if (templateArea != 0) {
      claPageArea* top = claSiteFixtures::AddArea(project, page, 1000, 40);
      top->Dyn().Assign(u"TemplateArea", templateArea);
    }
    claPageArea* area = claSiteFixtures::AddArea(project, page, 1000, sitemap ? 20000 : 400);
    claShapeFixture::Add(project, *area, QStringLiteral("Text"), 20, 20, 960, 50)->Dyn().Assign(u"Text", Run(title, 28, 1));
    claShapeFixture::Add(project, *area, QStringLiteral("Text"), 20, 80, 960, 60)
        ->Dyn()
        .Assign(u"Text", Run(QLatin1String(kParagraph), 14, 0));
    if (items && sitemap) {
      claDynamicVariables& map = claShapeFixture::Add(project, *area, QStringLiteral("Path"), 20, 200, 960, 19000)->Dyn();
      map.Assign(u"Type", qint64(1));
      map.Assign(u"BaseFolder", project.Page[1]->Dyn().GetInt(u"Id"));
    }
  };
  claPage* start = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), true);
  const qint64 startId = start->Dyn().GetInt(u"Id");
  if (items) {
    project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString()));
    claPageArea& shared = *project.TemplateArea.back();
    shared.Dyn().Assign(u"Width", qint64(1000));
    shared.Dyn().Assign(u"Height", qint64(40));
    claDynamicVariables& trail = claShapeFixture::Add(project, shared, QStringLiteral("Path"), 20, 8, 960, 24)->Dyn();
    trail.Assign(u"Type", qint64(0));
    trail.Assign(u"BaseFolder", startId);
    templateArea = shared.Dyn().GetInt(u"Id");
  }
  addContent(*start, QStringLiteral("Home"), true);
  const int leaves = pages - 1 - kSections - kSections * kSubsections;
  int made = 0;
  for (int s = 0; s < kSections; ++s) {
    claPage* section = claSiteFixtures::AddPage(project, startId, QStringLiteral("s%1").arg(s), QStringLiteral("Section %1").arg(s), true);
    addContent(*section, QStringLiteral("Section %1").arg(s), false);
    for (int u = 0; u < kSubsections; ++u) {
      claPage* sub = claSiteFixtures::AddPage(project, section->Dyn().GetInt(u"Id"), QStringLiteral("u%1").arg(u),
                                              QStringLiteral("Part %1.%2").arg(s).arg(u), true);
      addContent(*sub, QStringLiteral("Part %1.%2").arg(s).arg(u), false);
      const int here = leaves / (kSections * kSubsections) + ((s * kSubsections + u) < leaves % (kSections * kSubsections));
      for (int p = 0; p < here; ++p, ++made) {
        claPage* leaf = claSiteFixtures::AddPage(project, sub->Dyn().GetInt(u"Id"), QStringLiteral("p%1").arg(made),
                                                 QStringLiteral("Page %1").arg(made));
        addContent(*leaf, QStringLiteral("Page %1").arg(made), false);
      }
    }
  }
  if (claProjectFile::Save(project, file, false, false) != claProjectFile::SaveResult::Saved) return {};
  return file;
}

QString HugoSite(int pages) {
  const QString site = TempPath(QStringLiteral("hugo%1").arg(pages));
  if (QFileInfo::exists(site + QStringLiteral("/hugo.toml"))) return site;
  WriteSiteFile(site + QStringLiteral("/hugo.toml"),
        "baseURL = 'https://example.com/'\ntitle = 'Bench'\ndisableKinds = ['taxonomy', 'term', 'RSS', 'sitemap']\n"
        "cacheDir = '" + QFile::encodeName(site) + "/cache'\n");
  const QByteArray trail =
      "<nav>{{ range .Ancestors.Reverse }}<a href=\"{{ .RelPermalink }}\">{{ .Title }}</a> &gt; {{ end }}"
      "<a href=\"{{ .RelPermalink }}\">{{ .Title }}</a></nav>";
  const QByteArray head = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>{{ .Title }}</title></head><body>";
  WriteSiteFile(site + QStringLiteral("/layouts/_default/single.html"), head + trail + "<main>{{ .Content }}</main></body></html>\n");
  WriteSiteFile(site + QStringLiteral("/layouts/_default/list.html"), head + trail + "<main>{{ .Content }}</main></body></html>\n");
  WriteSiteFile(site + QStringLiteral("/layouts/partials/tree.html"),
        "<ul>{{ range .Sections }}<li><a href=\"{{ .RelPermalink }}\">{{ .Title }}</a>{{ partial \"tree.html\" . }}</li>{{ end }}"
        "{{ range .RegularPages }}<li><a href=\"{{ .RelPermalink }}\">{{ .Title }}</a></li>{{ end }}</ul>");
  WriteSiteFile(site + QStringLiteral("/layouts/index.html"),
        head + trail + "<main>{{ .Content }}{{ partial \"tree.html\" . }}</main></body></html>\n");
  const QByteArray body = QByteArray("\n\n") + kParagraph + "\n";
  WriteSiteFile(site + QStringLiteral("/content/_index.md"), "---\ntitle: Home\n---\n# Home" + body);
  const int leaves = pages - 1 - kSections - kSections * kSubsections;
  int made = 0;
  for (int s = 0; s < kSections; ++s) {
    const QString sd = site + QStringLiteral("/content/s%1").arg(s);
    WriteSiteFile(sd + QStringLiteral("/_index.md"), "---\ntitle: Section " + QByteArray::number(s) + "\n---\n# Section" + body);
    for (int u = 0; u < kSubsections; ++u) {
      const QString ud = sd + QStringLiteral("/u%1").arg(u);
      WriteSiteFile(ud + QStringLiteral("/_index.md"), "---\ntitle: Part\n---\n# Part" + body);
      const int here = leaves / (kSections * kSubsections) + ((s * kSubsections + u) < leaves % (kSections * kSubsections));
      for (int p = 0; p < here; ++p, ++made)
        WriteSiteFile(ud + QStringLiteral("/p%1.md").arg(made),
              "---\ntitle: Page " + QByteArray::number(made) + "\n---\n# Page " + QByteArray::number(made) + body);
    }
  }
  return site;
}

void Build(benchmark::State& state, bool items) {
  const int pages = int(state.range(0));
  const QString project = Project(pages, items);
  if (project.isEmpty()) {
    state.SkipWithError("the project could not be saved");
    return;
  }
  TimeSiteBuild(state, project, TempPath(QStringLiteral("out%1").arg(pages)));
}
void PathBuild(benchmark::State& state) { Build(state, true); }
void PlainBuild(benchmark::State& state) { Build(state, false); }

void Hugo(benchmark::State& state) { TimeHugoBuild(state, HugoSite(int(state.range(0)))); }

}  // namespace

BENCHMARK(PathBuild)->Arg(2000)->Arg(4000)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainBuild)->Arg(2000)->Arg(4000)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(Hugo)->Arg(2000)->Arg(4000)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  HugoRatioReporter reporter("PathBuild", "with trails and a sitemap", 2000, 4000, 1.3, 2.2);
  return RunGuiBenchmarks(argc, argv, reporter);
}

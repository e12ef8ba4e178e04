// The whole build of a site with a search field, timed as a process from start to exit, against
// hugo building the same pages with a search index in the same run:
//
//   - N = 1,000 and 10,000 pages of 2 KB of text each (a heading and a paragraph of words that
//     differ from page to page), the start page holding a search field, so that the build writes
//     the index "website.txt" of every page's text; the plain build (no search field) beside;
//   - hugo: the same pages, with a JSON index of every page's URL, title and plain text as a second
//     output format of the home page;
//   - both cold: the output folder and hugo's caches are emptied before every run; each run is a
//     fresh process.
//
// Prints the ratio to hugo's time (goal at most 1.2; the plain build 0.66 to 0.90), and
// t(10000)/t(1000) of the build with the search field (at most 11).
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

// About 2 KB of words, different for every page: a visitor's search finds one page by them.
QByteArray PageText(int page) {
  static const char* const kWords[] = {"timber", "workshop", "finish", "oak", "walnut", "delivery", "order",
                                       "chair", "table", "shelf", "hand", "local", "grain", "joint", "varnish",
                                       "maple", "cherry", "bench", "drawer", "cabinet", "polish", "saw"};
  QByteArray text;
  text.reserve(2100);
  unsigned state = unsigned(page) * 2654435761u + 1u;
  while (text.size() < 2000) {
    state = state * 1103515245u + 12345u;
    text += kWords[(state >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
    text += ' ';
    if ((state >> 8) % 11 == 0) text += "item" + QByteArray::number(page) + ' ';
  }
  return text.trimmed() + '.';
}

QString Run(const QString& text, int size, int paragraphType) {
  return text + QStringLiteral("|d~1|f~Arial\rsans-serif|x~0|c~000000000|s~%1|z~5|t~%2~20~0|\\")
                    .arg(size)
                    .arg(paragraphType);
}

// The saved project; `search` puts a search field on the start page.
QString Project(int pages, bool search) {
  const QString file = TempPath(QStringLiteral("site%1%2.svp").arg(pages).arg(search ? "search" : "plain"));
  if (QFileInfo::exists(file)) return file;
  claProject project;
  claPage* start = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), true);
  const qint64 startId = start->Dyn().GetInt(u"Id");
  const auto content = [&](claPage& page, const QString& title, int n) {
    page.Dyn().Assign(u"MenuTitle", title);
    page.Dyn().Assign(u"HasMenuTitle", true);
    claPageArea* area = claSiteFixtures::AddArea(project, page, 1000, 900);
    claShapeFixture::Add(project, *area, QStringLiteral("Text"), 20, 60, 960, 50)->Dyn().Assign(u"Text", Run(title, 28, 1));
    claShapeFixture::Add(project, *area, QStringLiteral("Text"), 20, 120, 960, 700)
        ->Dyn()
        .Assign(u"Text", Run(QString::fromLatin1(PageText(n)), 14, 0));
    return area;
  };
  claPageArea* home = content(*start, QStringLiteral("Home"), 0);
  if (search) claShapeFixture::Add(project, *home, QStringLiteral("Search"), 20, 10, 300, 28);
  for (int n = 1; n < pages; ++n) {
    claPage* page = claSiteFixtures::AddPage(project, startId, QStringLiteral("p%1").arg(n), QStringLiteral("Page %1").arg(n));
    content(*page, QStringLiteral("Page %1").arg(n), n);
  }
  if (claProjectFile::Save(project, file, false, false) != claProjectFile::SaveResult::Saved) return {};
  return file;
}

QString HugoSite(int pages) {
  const QString site = TempPath(QStringLiteral("hugo%1").arg(pages));
  if (QFileInfo::exists(site + QStringLiteral("/hugo.toml"))) return site;
  WriteSiteFile(site + QStringLiteral("/hugo.toml"),
        "baseURL = 'https://example.com/'\ntitle = 'Bench'\ndisableKinds = ['taxonomy', 'term', 'RSS', 'sitemap']\n"
        "cacheDir = '" + QFile::encodeName(site) + "/cache'\n[outputs]\nhome = ['HTML', 'JSON']\n");
  const QByteArray head = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>{{ .Title }}</title></head><body>";
  WriteSiteFile(site + QStringLiteral("/layouts/_default/single.html"), head + "<main>{{ .Content }}</main></body></html>\n");
  WriteSiteFile(site + QStringLiteral("/layouts/_default/list.html"), head + "<main>{{ .Content }}</main></body></html>\n");
  WriteSiteFile(site + QStringLiteral("/layouts/index.html"),
        head + "<form><input type=\"search\" name=\"q\"></form><main>{{ .Content }}</main></body></html>\n");
  WriteSiteFile(site + QStringLiteral("/layouts/index.json"),
        "[{{ range $i, $p := .Site.Pages }}{{ if $i }},{{ end }}"
        "{{ dict \"url\" $p.RelPermalink \"title\" $p.Title \"text\" $p.Plain | jsonify }}{{ end }}]\n");
  WriteSiteFile(site + QStringLiteral("/content/_index.md"), "---\ntitle: Home\n---\n# Home\n\n" + PageText(0) + "\n");
  for (int n = 1; n < pages; ++n)
    WriteSiteFile(site + QStringLiteral("/content/p%1.md").arg(n),
          "---\ntitle: Page " + QByteArray::number(n) + "\n---\n# Page " + QByteArray::number(n) + "\n\n" + PageText(n) + "\n");
  return site;
}

void Build(benchmark::State& state, bool search) {
  const int pages = int(state.range(0));
  const QString project = Project(pages, search);
  if (project.isEmpty()) {
    state.SkipWithError("the project could not be saved");
    return;
  }
  TimeSiteBuild(state, project, TempPath(QStringLiteral("out%1").arg(pages)),
                search ? QStringLiteral("/support/search/indexes/website.txt") : QString(), 1200000);
}
void SearchBuild(benchmark::State& state) { Build(state, true); }
void PlainBuild(benchmark::State& state) { Build(state, false); }

void Hugo(benchmark::State& state) { TimeHugoBuild(state, HugoSite(int(state.range(0))), QStringLiteral("/public/index.json")); }

}  // namespace

BENCHMARK(SearchBuild)->Arg(1000)->Arg(10000)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainBuild)->Arg(1000)->Arg(10000)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(Hugo)->Arg(1000)->Arg(10000)->Iterations(1)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  HugoRatioReporter reporter("SearchBuild", "with a search index", 1000, 10000, 1.2, 11);
  return RunGuiBenchmarks(argc, argv, reporter);
}

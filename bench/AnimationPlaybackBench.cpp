// What a visitor sees of a page of 100 objects that drive in, fade and scale at once (one trigger,
// on load) through the exported script and animation.js, against a plain baseline doing the same
// motions: the same page with each step as a CSS animation of the same delay, duration and easing.
// Both play in one headless Chromium in the same run; the figure is the 95th percentile of the
// intervals between animation frames over the run, and the ratio ours / baseline.
#include "BenchDataFolder.h"
#include "claAnimation.h"
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {
constexpr int kObjects = 100;
constexpr double kDuration = 1.5;

class Marker : public claPageItem {
 protected:
  void Event_Construct() override { SetType(QStringLiteral("Marker")); }
};

QString Body() {
  QString body;
  for (int i = 0; i < kObjects; ++i)
    body += QStringLiteral("<div id=\"o%1\" class=\"box\" style=\"left:%2px;top:%3px\"></div>\n")
                .arg(i)
                .arg(20 + (i % 10) * 90)
                .arg(20 + (i / 10) * 70);
  return body;
}

const char* kStyle = ".box{position:absolute;width:70px;height:50px;background:linear-gradient(#36c,#9cf);"
                     "border-radius:6px;box-shadow:0 2px 6px rgba(0,0,0,.4)}";

// Frame times from the first frame for the run's length.
const char* kProbe = R"JS(
  const times = [];
  await new Promise(function (done) {
    function frame(t) { times.push(t); if (times.length > 1 && t - times[0] > 2200) done(); else requestAnimationFrame(frame); }
    requestAnimationFrame(frame);
  });
  const gaps = [];
  for (let i = 1; i < times.length; i++) gaps.push(times[i] - times[i - 1]);
  return gaps;
)JS";

// The page through the program's own export: one load trigger whose steps drive in, fade and
// scale every object at once.
QString OursPage(const QString& folder) {
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString()));
  claPageArea& area = *page->Area.back();
  area.Space.push_back(std::make_unique<claSpace>(&area));
  QStringList steps{QStringLiteral("0")};
  const QString duration = QString::number(kDuration);
  for (int i = 0; i < kObjects; ++i) {
    auto item = claPageItem::New<Marker>(&project, std::make_unique<claDynamicVariables>(&project), project.GetId());
    item->Dyn().Assign(u"HtmlId", QStringLiteral("o%1").arg(i));
    const QString id = QString::number(item->Dyn().GetInt(u"Id")), html = QStringLiteral("o%1").arg(i);
    area.Space[0]->Item.push_back(std::move(item));
    const QString start = i == 0 ? QStringLiteral("0") : QStringLiteral("1");
    steps << QStringList{id, html, QStringLiteral("4"), start, QStringLiteral("0"),
                         QStringLiteral("sound\t\tduration\t%1\teasing\tease\tdirection\tleft\trotation\tnone\tfade\tno").arg(duration)}
                 .join(u'\n');
    steps << QStringList{id, html, QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0"),
                         QStringLiteral("sound\t\tduration\t%1").arg(duration)}
                 .join(u'\n');
    steps << QStringList{id, html, QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("0"),
                         QStringLiteral("sound\t\tduration\t%1\teasing\tease\trotation\tnone\tfade\tno").arg(duration)}
                 .join(u'\n');
  }
  claCreateWebsite site(&project, folder + QStringLiteral("/ours"), BuildKind::Preview);
  claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, page, &project);
  project.Animation().AddFunction(html, site, steps.join(u'\r'), QStringLiteral("load"), false, QStringLiteral("intro"));
  html.WriteHeaderLine(QStringLiteral("<style>") + QString::fromLatin1(kStyle) + QStringLiteral("</style>"));
  html.Write(Body());
  project.Animation().Export(html, site);
  html.ExportFile(site);
  site.StyleFile->Write(site.Style->ExportStyle());
  site.StyleFile->Close();
  return file.OutputFile();
}

// The same motions as CSS animations: drive in from off the left edge, fade in and scale up, each
// 1.5 s with "ease", all starting at load.
QString BaselinePage(const QString& folder) {
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/baseline.html");
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  QString css = QString::fromLatin1(kStyle);
  css += QStringLiteral(
      "@keyframes drive{from{transform:translate(-1100px,0)}to{transform:translate(0,0)}}"
      "@keyframes fade{from{opacity:0}to{opacity:1}}"
      "@keyframes grow{from{transform:scale(0)}to{transform:scale(1)}}"
      ".box{animation:drive %1s ease 0s both,fade %1s ease 0s both,grow %1s ease 0s both}")
             .arg(kDuration);
  f.write(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>b</title><style>%1</style></head>"
                         "<body>%2</body></html>")
              .arg(css, Body())
              .toUtf8());
  return path;
}

double P95(const QJsonArray& gaps) {
  std::vector<double> g;
  for (const QJsonValue& v : gaps) g.push_back(v.toDouble());
  if (g.empty()) return 0;
  std::sort(g.begin(), g.end());
  return g[std::min(g.size() - 1, size_t(std::ceil(0.95 * double(g.size())) - 1))];
}

struct Shared {
  QTemporaryDir temp;
  QString ours, baseline;
  claBrowserProbe probe{{QStringLiteral("--disable-gpu-vsync")}};
  std::vector<double> oursP95, baselineP95;
};
Shared* gShared = nullptr;

void Run(benchmark::State& state, const QString& page, std::vector<double>& figures) {
  claBrowserProbe::Options options;
  options.script = QString::fromLatin1(kProbe);
  options.timeoutMs = 30000;
  for (auto _ : state) {
    const claBrowserProbe::Result r = gShared->probe.OpenFile(page, options);
    if (!r.Ran() || !r.errors.isEmpty()) {
      state.SkipWithError(QString(r.failure + r.ErrorsText()).toStdString().c_str());
      return;
    }
    const double p95 = P95(r.value.toArray());
    figures.push_back(p95);
    state.counters["p95_frame_ms"] = p95;
  }
}

void BM_AnimationPlayback(benchmark::State& state) { Run(state, gShared->ours, gShared->oursP95); }
void BM_AnimationPlayback_Baseline(benchmark::State& state) { Run(state, gShared->baseline, gShared->baselineP95); }
BENCHMARK(BM_AnimationPlayback)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimationPlayback_Baseline)->Iterations(5)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Host().SetDataFolder(BenchDataFolder());
  Shared shared;
  gShared = &shared;
  shared.ours = OursPage(shared.temp.path());
  shared.baseline = BaselinePage(shared.temp.path() + QStringLiteral("/baseline"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double ours = Median(shared.oursP95), base = Median(shared.baselineP95);
  std::printf("p95 frame interval: animation.js %.2f ms, CSS baseline %.2f ms, ratio %.3f (limit 1.25, and under 20 ms)\n",
              ours, base, base > 0 ? ours / base : 0.0);
  return 0;
}

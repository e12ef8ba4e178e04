// Assembling and writing 1,000 page documents (a head with 20 registered classes and a dozen
// script lines, a body of 20 KB) in one build, against writing the same bytes with QFile.
// And head lines made unique: 10,000 and 40,000 distinct lines (the time per line must not grow) through WriteHeaderLineOnce, against a
// QSet of the same lines.
#include "BenchDataFolder.h"
#include "BenchRatio.h"
#include "claHost.h"

#include <QGuiApplication>
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claProject.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {
// Also the highest page number: ids run from 1 to kDocuments and match the index in project.Page,
// while Site::bodies starts at 0.
constexpr int kDocuments = 1000;

// Made on first use and removed with all its contents at exit; the exported site and the
// baseline's copies both land here.
QTemporaryDir& Temp() {
  static QTemporaryDir dir;
  return dir;
}

QString Body(int page) {
  QString body;
  // The loop stops at the first line that reaches 20,000 characters. A line is under 100
  // characters, so the text ends below 20,100 and never outgrows this reserve.
  body.reserve(21000);
  for (int i = 0; body.size() < 20000; ++i)
    body += QStringLiteral("<div class=\"pageItem%1\"><p>Paragraph %2 of page %3 with some text.</p></div>\n")
                .arg(i % 20)
                .arg(i)
                .arg(page);
  return body;
}

// The site and the page texts are made once; the runs measure the build of the documents.
struct Site {
  // Page 1 is the root with parent 0, and pages 2 to 1,000 are its direct children.
  claProject project;
  std::vector<QString> bodies;
  Site() {
    for (int i = 1; i <= kDocuments; ++i) {
      project.Page.push_back(
          std::make_unique<claPage>(&project, nullptr, i, i == 1 ? 0 : 1, QStringLiteral("page%1").arg(i)));
      bodies.push_back(Body(i));
    }
    // Set by hand because the pages are pushed straight into the list; page 1 is the parent of all
    // the others.
    project.Page[1]->Dyn().Assign(u"HasSubPages", true);
  }
};

Site& TheSite() {
  static Site site;
  return site;
}

// One whole run. The claCreateWebsite is new on each call, so no run starts with the styles
// registered by the one before. With `files` given, the output paths are collected in page order;
// the timed run passes null.
void Build(std::vector<QString>* files) {
  claProject& project = TheSite().project;
  claCreateWebsite site(&project, Temp().path() + QStringLiteral("/site"), BuildKind::Export);
  for (int i = 1; i <= kDocuments; ++i) {
    claPage* page = project.Page[i].get();
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    html.Title = QStringLiteral("Page %1").arg(i);
    // One name with 20 different declarations per page. `top` repeats every 50 pages, so pages 1
    // and 51 register the same 20 texts, and a run has 20 x 50 = 1,000 distinct ones.
    for (int k = 0; k < 20; ++k)
      html.HtmlStyle = site.Style->AddStyle(i, QStringLiteral("pageItem"),
                                            QStringLiteral("position:absolute;\nleft:%1px;\ntop:%2px;").arg(k).arg(i % 50));
    // k % 8 gives 8 distinct lines in 12 calls: k = 8 to 11 repeat the lines of 0 to 3, so the
    // duplicate path runs on every page too.
    for (int k = 0; k < 12; ++k)
      html.WriteHeaderLineOnce(QStringLiteral("<script src=\"support/item%1.js\"></script>").arg(k % 8));
    html.WriteJavascriptDocumentReadyLine(QStringLiteral("start();"));
    // Page numbers start at 1 and bodies at 0, hence the shift.
    html.Write(TheSite().bodies[i - 1]);
    html.ExportFile(site);
    if (files) files->push_back(file.OutputFile());
  }
}

void HtmlDocuments(benchmark::State& state) {
  // Builds the pages and their texts before the clock starts.
  TheSite();
  for (auto _ : state) Build(nullptr);
  state.SetItemsProcessed(state.iterations() * kDocuments);
}

void HtmlDocuments_Baseline(benchmark::State& state) {
  // Filled once by an untimed export and kept for later repetitions, so the loop below does
  // nothing but write bytes already in memory.
  static std::vector<std::pair<QString, QByteArray>> documents = [] {
    std::vector<QString> files;
    Build(&files);
    std::vector<std::pair<QString, QByteArray>> out;
    for (const QString& f : files) {
      QFile in(f);
      in.open(QIODevice::ReadOnly);
      // The suffix keeps the baseline from overwriting the exported documents.
      out.emplace_back(f + QStringLiteral(".copy"), in.readAll());
    }
    return out;
  }();
  for (auto _ : state) {
    for (const auto& [path, bytes] : documents) {
      QFile out(path);
      out.open(QIODevice::WriteOnly | QIODevice::Truncate);
      out.write(bytes);
    }
  }
  state.SetItemsProcessed(state.iterations() * kDocuments);
}

const QStringList& HeadLines() {
  static const QStringList lines = [] {
    QStringList l;
    // As many lines as the largest Arg of the two head line benchmarks; a larger Arg needs a
    // longer list here, as they index it without a check.
    for (int i = 0; i < 40000; ++i) l << QStringLiteral("<script src=\"support/animation/part%1.js\"></script>").arg(i);
    return l;
  }();
  return lines;
}

void HeadLinesOnce(benchmark::State& state) {
  for (auto _ : state) {
    // Collecting head lines is all this object does here, so it gets no file, page or project. A
    // new one per iteration makes each line a first occurrence again.
    claHtmlFile html(nullptr, nullptr, nullptr);
    for (qsizetype i = 0; i < state.range(0); ++i) html.WriteHeaderLineOnce(HeadLines()[i]);
    benchmark::DoNotOptimize(html.HeaderCode().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void HeadLinesOnce_Baseline(benchmark::State& state) {
  for (auto _ : state) {
    QSet<QString> seen;
    QString head;
    for (qsizetype i = 0; i < state.range(0); ++i) {
      const QString& line = HeadLines()[i];
      // Lines that differ only in case count as the same, so the set holds the folded form while
      // the head gets the line as written.
      const QString folded = line.toCaseFolded();
      // Never taken with these distinct lines; the lookup is the cost being measured.
      if (seen.contains(folded)) continue;
      seen.insert(folded);
      head += line + u'\n';
    }
    benchmark::DoNotOptimize(head.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
}  // namespace

BENCHMARK(HtmlDocuments)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlDocuments_Baseline)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
// With a constant time per line, the 40,000 run takes about four times as long as the 10,000 run.
BENCHMARK(HeadLinesOnce)->Arg(10000)->Arg(40000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(HeadLinesOnce_Baseline)->Arg(10000)->Arg(40000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The assembler reads the data folder and the version from the application object.
int main(int argc, char** argv) {
  // Must come before the QGuiApplication, which picks its platform plugin while it is constructed;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  app.setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  // Set before any benchmark runs, since the documents are assembled inside them.
  Host().SetDataFolder(BenchDataFolder());
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

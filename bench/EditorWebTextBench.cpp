// Opening the in-place web text editor on a long styled text until the page shows it, against a
// plain web view loading the same markup as a file (its loadFinished), both warmed; and the open of
// a 1 MB text against that of a 100 KB one, which should grow no faster than the text.
#include "BenchDataFolder.h"
#include "BenchRatio.h"
#include "BenchRunFixtures.h"

#include "claDynamicVariables.h"
#include "claHost.h"
#include "claHtmTextEdit.h"
#include "claHtmTextEditBridge.h"
#include "claItemText.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claStyledText.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// A styled text of about `bytes` in the run format: paragraphs of words, every fifth bold.
QString StyledRuns(qsizetype bytes) {
  const QString fields = QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~14|z~8|t~0~20~0|");
  QString out;
  out.reserve(bytes + 200);
  for (int i = 0; out.size() < bytes; ++i) {
    out += QStringLiteral("Paragraph %1 with a handful of ordinary words in it. ").arg(i) + fields + u'\\';
    out += QStringLiteral("bold words") + fields.left(fields.size() - 1) + QStringLiteral("|be~1|b|\\");
    out += QStringLiteral(" and the rest of the line.\r") + fields + u'\\';
  }
  return out;
}

struct Fixture {
  claProject project;
  claItemText* item = nullptr;
  std::unique_ptr<claPageItem> owner;
  QWidget canvas;
  claHtmTextEdit* view = nullptr;
  QWebEngineView plain;
  QTemporaryDir temp;

  explicit Fixture(qsizetype bytes) {
    auto store = std::make_unique<claDynamicVariables>(&project);
    store->Assign(u"Text", StyledRuns(bytes).toUtf8());
    owner = claPageItem::New<claItemText>(&project, std::move(store), 1);
    item = static_cast<claItemText*>(owner.get());
    item->Text().SetStyledText(StyledRuns(bytes));
    item->DrawContentWidth = 600;
    item->DrawContentHeight = 400;
    canvas.resize(800, 600);
    view = new claHtmTextEdit(&canvas);
    canvas.show();
    plain.resize(600, 400);
    plain.show();
    // The baseline's page: the same markup and styles, as a file.
    QFile page(QDir(Host().DataFolder().filePath(QStringLiteral("textEdit"))).filePath(QStringLiteral("index.html")));
    page.open(QIODevice::ReadOnly);
    QString html = QString::fromUtf8(page.readAll());
    html.replace(QStringLiteral("<!%PLACEHOLDER#1%!>"), claHtmTextEditBridge::ExportStyle(&project));
    html.replace(QStringLiteral("<div id=\"textEditor\" contenteditable=\"true\" spellcheck=\"true\"></div>"),
                 QStringLiteral("<div id=\"textEditor\" contenteditable=\"true\">") +
                     item->Text().HtmlForEditField() +
                     QStringLiteral("</div>"));
    QFile out(temp.filePath(QStringLiteral("plain.html")));
    out.open(QIODevice::WriteOnly);
    out.write(html.toUtf8());
  }

  static bool Wait(QObject* sender, const char* signal) {
    QEventLoop loop;
    QTimer::singleShot(60000, &loop, [&loop] { loop.exit(1); });
    QObject::connect(sender, signal, &loop, SLOT(quit()));
    return loop.exec() == 0;
  }
  void OpenEditor() {
    view->Initalize(item->Text(), *item);
    Wait(view, SIGNAL(TextShown()));
  }
  void OpenPlain() {
    plain.load(QUrl::fromLocalFile(temp.filePath(QStringLiteral("plain.html"))));
    Wait(&plain, SIGNAL(loadFinished(bool)));
  }
};

Fixture& FixtureOf(qsizetype bytes) {
  static auto& fixtures = KeepForTheRun<std::map<qsizetype, std::unique_ptr<Fixture>>>();
  auto& f = fixtures[bytes];
  if (!f) {
    f = std::make_unique<Fixture>(bytes);
    f->OpenEditor();  // warm: the engine's processes and caches
    f->OpenPlain();
  }
  return *f;
}

void BM_WebEditorOpen100K(benchmark::State& state) {
  Fixture& f = FixtureOf(100 * 1024);
  for (auto _ : state) f.OpenEditor();
}
void BM_WebEditorOpen100K_Baseline(benchmark::State& state) {
  Fixture& f = FixtureOf(100 * 1024);
  for (auto _ : state) f.OpenPlain();
}
void BM_WebEditorOpen1M(benchmark::State& state) {
  Fixture& f = FixtureOf(1024 * 1024);
  for (auto _ : state) f.OpenEditor();
}
BENCHMARK(BM_WebEditorOpen100K)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebEditorOpen100K_Baseline)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebEditorOpen1M)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints the two ratios the editor is held to besides the reporter's own.
class WebTextReporter : public RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    // One open is a few hundred milliseconds of two processes: the median of five stands for it.
    for (const Run& r : runs)
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median")
        mTimes[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    RatioReporter::Finalize();
    const double editor = mTimes["BM_WebEditorOpen100K"], plain = mTimes["BM_WebEditorOpen100K_Baseline"],
                 large = mTimes["BM_WebEditorOpen1M"];
    if (plain > 0) std::printf("RATIO editor/plain view, 100 KB: %.2f (at most 1.5)\n", editor / plain);
    if (editor > 0) std::printf("RATIO editor 1 MB / 100 KB: %.2f (at most 11)\n", large / editor);
  }

 private:
  std::map<std::string, double> mTimes;
};

}  // namespace

int main(int argc, char** argv) {
  SolvantoSteadyAllocator();
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  // The web engine's sandbox refuses to start for the super-user (a fresh machine's root, CI) and
  // the benchmark would measure nothing; scripts/run.sh gives the program the same flag there.
  if (::geteuid() == 0) {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--no-sandbox")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --no-sandbox");
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  claHtmTextEdit::RegisterScheme();
  QApplication app(argc, argv);
  Host().SetDataFolder(BenchDataFolder());
  benchmark::Initialize(&argc, argv);
  WebTextReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ReleaseBenchRunFixtures();
  return 0;
}

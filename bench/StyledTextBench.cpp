// Rich text at the sizes a user writes: layout and drawing of 100 and 1,000 paragraphs of about 80
// words in mixed runs at width 600 onto a QImage, against QTextLayout laying out and drawing the
// same characters in one plain font; and the page markup of a 100 KB and a 1 MB styled text against
// writing the same HTML bytes with QFile. Ratios to the baselines come from one run; the scaling
// lines say whether ten times the text takes at most eleven times the time.
#include "BenchGuiMain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextLayout>
#include <map>
#include <memory>

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claProject.h"
#include "claStyledText.h"
#include "claTextFile.h"

namespace {
const char* const kWords[] = {"the",    "site",   "builder", "places", "every",  "item",   "where",     "it",
                              "was",    "put",    "and",     "the",    "page",   "shows",  "exactly",   "that",
                              "layout", "inside", "a",       "browser", "with",  "fonts",  "colours",   "links",
                              "lists",  "tables", "of",      "prices", "photos", "news",   "gallery",   "shop"};

// Paragraphs of about 80 words in runs of 4 to 16 words; runs alternate plain, bold, a larger size,
// a colour and a link; every fourth paragraph is a bulleted item and every tenth a heading. The same
// seed gives the same text, so runs compare like with like.
QString RunFormat(int paragraphs, qint64 targetChars = 0) {
  QRandomGenerator random(42);
  QString out;
  qint64 chars = 0;
  for (int p = 0; targetChars > 0 ? chars < targetChars : p < paragraphs; ++p) {
    const int words = 70 + int(random.bounded(21));
    const QString type = p % 10 == 9 ? QStringLiteral("t~2~20~0|") : p % 4 == 3 ? QStringLiteral("t~9~20~0|")
                                                                              : QStringLiteral("t~0~20~0|");
    for (int w = 0; w < words;) {
      const int runWords = std::min(words - w, 4 + int(random.bounded(13)));
      QString text;
      for (int k = 0; k < runWords; ++k, ++w) {
        text += QLatin1String(kWords[random.bounded(int(std::size(kWords)))]);
        text += w + 1 == words ? QStringLiteral("\r") : QStringLiteral(" ");
      }
      chars += text.size();
      QString extra;
      switch (random.bounded(5)) {
        case 1: extra = QStringLiteral("be~1|b~1|"); break;
        case 2: extra = QStringLiteral("se~1|s~18|"); break;
        case 3: extra = QStringLiteral("ce~1|c~200030060|"); break;
        case 4: extra = QStringLiteral("q~3\t0\thttps://example.com/page|"); break;
        default: break;
      }
      out += text + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~14|z~8|") + type + extra + u'\\';
    }
  }
  return out;
}

struct Text {
  claProject project;
  claDynamicVariables owner;
  claStyledText text{&owner, &project};
  QString plain;  // the same characters, for the baseline
};

Text& TextOf(int paragraphs) {
  static std::map<int, std::unique_ptr<Text>> texts;
  auto& t = texts[paragraphs];
  if (!t) {
    t = std::make_unique<Text>();
    t->owner.Assign(u"Id", qint64(1));
    if (!t->text.SetStyledText(RunFormat(paragraphs))) std::abort();
    t->plain = t->text.GetText(0, 0);
  }
  return *t;
}

QImage& Canvas() {
  static QImage image(600, 2000, QImage::Format_ARGB32_Premultiplied);
  return image;
}

void TextLayoutDraw(benchmark::State& state) {
  Text& t = TextOf(int(state.range(0)));
  for (auto _ : state) {
    claGraphics g(Canvas(), 1.0);
    t.text.CalculateWidth(g);
    benchmark::DoNotOptimize(t.text.Update(g, 0, 0, 600, true, 0, 0, 0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TextLayoutDraw_Baseline(benchmark::State& state) {
  Text& t = TextOf(int(state.range(0)));
  const QStringList paragraphs = t.plain.split(QLatin1Char('\r'));
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(14);
  for (auto _ : state) {
    QPainter painter(&Canvas());
    double y = 0;
    for (const QString& paragraph : paragraphs) {
      QTextLayout layout(paragraph, font, &Canvas());
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(600);
        line.setPosition(QPointF(0, y));
        y += line.height() + 8;
      }
      layout.endLayout();
      layout.draw(&painter, QPointF(0, 0));
    }
    benchmark::DoNotOptimize(y);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

QTemporaryDir& Temp() {
  static QTemporaryDir dir;
  return dir;
}

// A styled text of about `bytes` characters in a project with one page, exported into that page.
// The text is made once, outside the timing: a build exports texts that exist already.
struct ExportText {
  claProject project;
  claDynamicVariables owner;
  std::unique_ptr<claStyledText> text;
  claPage* page = nullptr;
  QByteArray file;  // the page file the export wrote, for the baseline
};

ExportText& ExportTextOf(qint64 bytes) {
  static std::map<qint64, std::unique_ptr<ExportText>> texts;
  auto& t = texts[bytes];
  if (!t) {
    t = std::make_unique<ExportText>();
    t->owner.Assign(u"Id", qint64(7));
    t->project.Page.push_back(std::make_unique<claPage>(&t->project, nullptr, 1, 0, QStringLiteral("home")));
    t->page = t->project.Page.back().get();
    t->text = std::make_unique<claStyledText>(&t->owner, &t->project);
    if (!t->text->SetStyledText(RunFormat(0, bytes))) std::abort();
  }
  return *t;
}

QString ExportFolder(qint64 bytes) { return Temp().path() + QStringLiteral("/export%1").arg(bytes); }

// What a build pays for one text: the page's output file and assembler, the export with its class
// registrations, and the body written through the output file as the page's document writes it.
// The build's context (folders, the stylesheet file, a fresh class registry) comes before and is
// not timed.
void ExportOnce(ExportText& t, claCreateWebsite& site) {
  claTextFile file(site.GetFileOfPage(t.page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, t.page, &t.project);
  t.text->Export(html, site, 1, 2);
  html.WriteBody(file);
  file.Close();
}

void TextExport(benchmark::State& state) {
  ExportText& t = ExportTextOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto site = std::make_unique<claCreateWebsite>(&t.project, ExportFolder(state.range(0)), BuildKind::Export);
    state.ResumeTiming();
    ExportOnce(t, *site);
    state.PauseTiming();
    site.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Writes the bytes of the page file that the export wrote.
void TextExport_Baseline(benchmark::State& state) {
  ExportText& t = ExportTextOf(state.range(0));
  if (t.file.isEmpty()) {
    claCreateWebsite site(&t.project, ExportFolder(state.range(0)), BuildKind::Export);
    ExportOnce(t, site);
    QFile written(site.GetFileOfPage(t.page));
    if (!written.open(QIODevice::ReadOnly)) std::abort();
    t.file = written.readAll();
  }
  const QString path = Temp().path() + QStringLiteral("/baseline%1.html").arg(state.range(0));
  for (auto _ : state) {
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(t.file);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Prints the ratios and, for each pair of sizes ten times apart, how much more time the larger took.
class StyledTextReporter : public RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median")
        mTimes[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    RatioReporter::Finalize();
    auto t = [this](const std::string& key) { return mTimes.count(key) ? mTimes[key] : 0.0; };
    if (t("TextLayoutDraw/100") > 0 && t("TextLayoutDraw/1000") > 0)
      std::printf("SCALING TextLayoutDraw t(1000)/t(100) = %.2f (at most 11)\n",
                  t("TextLayoutDraw/1000") / t("TextLayoutDraw/100"));
    if (t("TextExport/100000") > 0 && t("TextExport/1000000") > 0)
      std::printf("SCALING TextExport t(1 MB)/t(100 KB) = %.2f (at most 11)\n",
                  t("TextExport/1000000") / t("TextExport/100000"));
  }

 private:
  std::map<std::string, double> mTimes;
};
}  // namespace

BENCHMARK(TextLayoutDraw)->Arg(100)->Arg(1000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(TextLayoutDraw_Baseline)->Arg(100)->Arg(1000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(TextExport)->Arg(100000)->Arg(1000000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(TextExport_Baseline)->Arg(100000)->Arg(1000000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  StyledTextReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}

// Filling the code view: a generated page of 1 MB (and 4 MB for the scaling) with 50 snippets,
// through claCodeTextArea::SetText and its placement, against a plain baseline doing the same
// work: QPlainTextEdit::setPlainText of the same text, then each snippet's anchor found with
// QString::indexOf and its code inserted in the snippet colour through a QTextCursor.
#include "BenchWidgetMain.h"

#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claCodeTextArea.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

constexpr int kSnippets = 50;

struct Fixture {
  QString page;
  struct Snippet {
    QString code, before;
  };
  std::vector<Snippet> snippets;
};

// A page of numbered rows (every row differs, as generated pages' ids and texts do) with the
// anchors of 50 snippets spread over it.
const Fixture& PageOf(int megabytes) {
  static std::map<int, Fixture> made;
  auto [it, fresh] = made.try_emplace(megabytes);
  if (!fresh) return it->second;
  Fixture& f = it->second;
  const qsizetype size = qsizetype(megabytes) * 1024 * 1024;
  f.page.reserve(size + 200);
  for (int row = 0; f.page.size() < size; ++row)
    f.page += QStringLiteral("<div id=\"r%1\" class=\"row\"><p>Paragraph %1 of the generated page.</p></div>\n").arg(row);
  for (int i = 0; i < kSnippets; ++i) {
    const qsizetype at = f.page.indexOf(QLatin1Char('\n'), (f.page.size() / (kSnippets + 1)) * (i + 1)) + 1;
    f.snippets.push_back({QStringLiteral("<!-- snippet %1 -->\n").arg(i), f.page.mid(at - 150, 150)});
  }
  return f;
}

void Fill(benchmark::State& state, int megabytes) {
  const Fixture& f = PageOf(megabytes);
  claProject project;
  claPage page(&project, nullptr, 1, 0, QStringLiteral("index"));
  for (const auto& s : f.snippets) {
    auto snippet = std::make_unique<claCodeSnippet>(std::make_unique<claDynamicVariables>());
    snippet->Dyn().Assign(u"Code", s.code);
    snippet->Dyn().Assign(u"Before", s.before);
    page.Snippets().Snippet.push_back(std::move(snippet));
  }
  claCodeTextArea view;
  view.Page = &page;
  view.LockModified = true;
  view.EnsureOpen();
  for (auto _ : state) {
    view.SetText(f.page);
    if (view.SnippetRuns().size() != kSnippets) state.SkipWithError("not every snippet was placed");
  }
  state.SetBytesProcessed(state.iterations() * f.page.size() * 2);
}

void FillBaseline(benchmark::State& state, int megabytes) {
  const Fixture& f = PageOf(megabytes);
  QPlainTextEdit view;
  QTextCharFormat red;
  red.setForeground(QColor(255, 0, 0));
  for (auto _ : state) {
    view.setPlainText(f.page);
    for (const auto& s : f.snippets) {
      const QString text = view.document()->toRawText();
      const qsizetype at = text.indexOf(s.before, 0, Qt::CaseInsensitive);
      QTextCursor cursor(view.document());
      cursor.setPosition(int(at + s.before.size()));
      cursor.insertText(s.code, red);
    }
    benchmark::DoNotOptimize(view.document()->characterCount());
  }
  state.SetBytesProcessed(state.iterations() * f.page.size() * 2);
}

// One name per size, so that the reporter pairs each with its own baseline.
void CodeViewFill1MB(benchmark::State& state) { Fill(state, 1); }
void CodeViewFill1MB_Baseline(benchmark::State& state) { FillBaseline(state, 1); }
void CodeViewFill4MB(benchmark::State& state) { Fill(state, 4); }
void CodeViewFill4MB_Baseline(benchmark::State& state) { FillBaseline(state, 4); }

}  // namespace

BENCHMARK(CodeViewFill1MB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(CodeViewFill1MB_Baseline)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(CodeViewFill4MB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(CodeViewFill4MB_Baseline)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }

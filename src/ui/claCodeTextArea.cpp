#include "claCodeTextArea.h"

#include "Multilingual.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "claException.h"
#include "claPage.h"
#include "claPlaceCodeSnippetEngineCodeTextArea.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// Snippet code is exactly this red; a near red is generated code.
bool IsSnippetFormat(const QTextCharFormat& format) {
  const QBrush brush = format.foreground();
  return brush.style() != Qt::NoBrush && brush.color().rgb() == claCodeTextArea::SnippetColor().rgb();
}
}  // namespace

claCodeTextArea::claCodeTextArea(QWidget* parent) : claTextAreaSelectAll(parent) {
  connect(this, &QTextEdit::textChanged, this, [this] { Event_TextChange(); });
  connect(this, &QTextEdit::selectionChanged, this, [this] { Event_SelChange(); });
  connect(this, &QTextEdit::cursorPositionChanged, this, [this] { Event_SelChange(); });
}

claCodeTextArea::~claCodeTextArea() = default;

void claCodeTextArea::EnsureOpen() {
  if (mOpen) return;
  mOpen = true;
  Event_Open();
}

void claCodeTextArea::showEvent(QShowEvent* event) {
  EnsureOpen();
  claTextAreaSelectAll::showEvent(event);
}

void claCodeTextArea::Event_Open() {
  PlaceCodeSnippetEngine = std::make_unique<claPlaceCodeSnippetEngineCodeTextArea>(this);
}

void claCodeTextArea::Event_TextChange() {
  if (LockModified) return;
  Modified = true;
  Q_EMIT TextChange();
}

void claCodeTextArea::Event_SelChange() {
  if (LockModified) return;
  StoredSelStart = SelStart();
  StoredSelLength = SelLength();
}

void claCodeTextArea::focusOutEvent(QFocusEvent* event) {
  Event_LostFocus();
  claTextAreaSelectAll::focusOutEvent(event);
}

void claCodeTextArea::Event_LostFocus() {
  if (LockModified) return;
  StoredScrollposition = verticalScrollBar()->value();
  StoredScrollpositionX = horizontalScrollBar()->value();
}

void claCodeTextArea::SetText(const QString& code) {
  EnsureOpen();
  // Checked before the text is touched, so that a call without a page or after the window closed
  // leaves the shown code as it was.
  if (!Page) throw claNilObjectException(QStringLiteral("The code view shows no page."));
  if (!PlaceCodeSnippetEngine) throw claNilObjectException(QStringLiteral("The code view has no snippet placement."));

  AssignText(QString());
  SetSelTextColor(CodeColor());
  AssignText(code);

  claPlaceCodeSnippetEngineCodeTextArea& engine = *PlaceCodeSnippetEngine;
  engine.Snippet = &Page->Snippets().Snippet;
  engine.Text = Text();
  engine.PlaceCodeSnippets();

  // Both values are read before either is restored: putting the caret back is itself a
  // selection change, which would otherwise overwrite the remembered length with 0. The scroll
  // position goes back last, since moving the caret scrolls it into view.
  const qint64 selStart = StoredSelStart;
  const qint64 selLength = StoredSelLength;
  const qint64 scrollY = StoredScrollposition;
  const qint64 scrollX = StoredScrollpositionX;
  SetSelStart(selStart);
  SetSelLength(selLength);
  verticalScrollBar()->setValue(static_cast<int>(scrollY));
  horizontalScrollBar()->setValue(static_cast<int>(scrollX));
}

QList<claCodeTextArea::Run> claCodeTextArea::SnippetRuns() const {
  QList<Run> runs;
  bool open = false;
  auto take = [&](qsizetype start, qsizetype length, bool red) {
    if (!red) {
      open = false;
      return;
    }
    if (open && runs.last().Start + runs.last().Length == start) {
      runs.last().Length += length;
    } else {
      runs.append(Run{start, length});
    }
    open = true;
  };
  const QTextDocument* doc = document();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid()) take(fragment.position(), fragment.length(), IsSnippetFormat(fragment.charFormat()));
    }
    // The line end after the block: the next block's character format is that of the line end
    // before it.
    const QTextBlock next = block.next();
    if (!next.isValid()) break;
    take(block.position() + block.length() - 1, 1, IsSnippetFormat(next.charFormat()));
  }
  return runs;
}

void claCodeTextArea::ParseCodeSnippets() {
  if (!Modified) return;
  if (!Page) {
    Modified = false;
    return;
  }
  const QString text = Text();
  struct Parsed {
    QString Code, Before, After;
  };
  QList<Parsed> parsed;
  for (const Run& run : SnippetRuns()) {
    const qsizetype from = std::max<qsizetype>(0, run.Start - kAnchorLength);
    parsed.append({text.mid(run.Start, run.Length), text.mid(from, run.Start - from),
                   text.mid(run.Start + run.Length, kAnchorLength)});
  }

  std::vector<std::unique_ptr<claCodeSnippet>>& list = Page->Snippets().Snippet;
  bool same = qsizetype(list.size()) == parsed.size();
  for (size_t i = 0; same && i < list.size(); ++i) {
    const claDynamicVariables& d = list[i]->Dyn();
    const Parsed& p = parsed[qsizetype(i)];
    same = d.GetString(u"Code") == p.Code && d.GetString(u"Before") == p.Before && d.GetString(u"After") == p.After;
  }
  Modified = false;
  if (same) return;

  claProject* project = Page->Project();
  claUndoManager* journal = project ? project->UndoManager() : nullptr;
  if (journal) journal->StopStep(Multilingual::GetString(QStringLiteral("UndoEditCode")));
  // The last first, so that each recorded position is the snippet's place when it goes.
  for (size_t i = list.size(); i-- > 0;) {
    if (journal) journal->ChangeRemoveCodeSnippet(*list[i], *Page, qint64(i));
    list.erase(list.begin() + qptrdiff(i));
  }
  for (const Parsed& p : parsed) {
    auto snippet = std::make_unique<claCodeSnippet>(std::make_unique<claDynamicVariables>(project));
    snippet->Dyn().Assign(u"Code", p.Code);
    snippet->Dyn().Assign(u"Before", p.Before);
    snippet->Dyn().Assign(u"After", p.After);
    if (journal) journal->ChangeAddCodeSnippet(*snippet, *Page, qint64(list.size()));
    list.push_back(std::move(snippet));
  }
}

int claCodeTextArea::RemoveSnippetRuns() {
  const QList<Run> runs = SnippetRuns();
  for (qsizetype i = runs.size(); i-- > 0;) {
    QTextCursor cursor(document());
    cursor.setPosition(runs[i].Start);
    cursor.setPosition(runs[i].Start + runs[i].Length, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    Modified = true;
  }
  return int(runs.size());
}

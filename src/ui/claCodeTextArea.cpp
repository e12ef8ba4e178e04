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

#include "claMenuBar.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// Snippet code is exactly this red; a near red is generated code.
bool IsSnippetFormat(const QTextCharFormat& format) {
  const QBrush brush = format.foreground();
  return brush.style() != Qt::NoBrush && brush.color().rgba() == claCodeTextArea::SnippetColor().rgba();
}

// Keeps the view's undo stack off for a scope: what the program writes into the view is no
// typing of the user's, so Edit > Undo must not take it back. Turning the stack back on starts it
// empty.
class NoUndo {
 public:
  explicit NoUndo(QTextDocument* document) : mDocument(document) { mDocument->setUndoRedoEnabled(false); }
  ~NoUndo() { mDocument->setUndoRedoEnabled(true); }
  NoUndo(const NoUndo&) = delete;
  NoUndo& operator=(const NoUndo&) = delete;

 private:
  QTextDocument* mDocument;
};

// The start of the last `characters` characters of text[0, end): a surrogate pair is one.
qsizetype CharactersBack(const QString& text, qsizetype end, qsizetype characters) {
  qsizetype i = end;
  for (qsizetype c = 0; c < characters && i > 0; ++c)
    i -= i >= 2 && text[i - 1].isLowSurrogate() && text[i - 2].isHighSurrogate() ? 2 : 1;
  return i;
}

// The end of the first `characters` characters of text from `start`.
qsizetype CharactersForward(const QString& text, qsizetype start, qsizetype characters) {
  qsizetype i = start;
  for (qsizetype c = 0; c < characters && i < text.size(); ++c)
    i += i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? 2 : 1;
  return i;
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
  if (!LockModified) {
    StoredSelStart = SelStart();
    StoredSelLength = SelLength();
  }
  // A caret may always type (the new text is a snippet of its own); a selection only while it lies
  // in snippet code, so that no generated code is overwritten.
  const bool selection = textCursor().hasSelection();
  const bool editable = !selection || OnlySnippetsSelected();
  if (editable != !isReadOnly()) {
    setReadOnly(!editable);
    // Read-only still moves the caret by keyboard: the user gets out of a refused selection with
    // the arrow keys.
    if (!editable) setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  if (editable && !selection && currentCharFormat().foreground().color().rgba() != SnippetColor().rgba())
    setTextColor(SnippetColor());
}

QList<claCodeTextArea::StyleRun> claCodeTextArea::StyleRuns() const {
  QList<StyleRun> runs;
  auto take = [&](qsizetype start, qsizetype length, bool red) {
    if (length <= 0) return;
    if (!runs.isEmpty() && runs.last().Snippet == red && runs.last().Start + runs.last().Length == start)
      runs.last().Length += length;
    else
      runs.append(StyleRun{start, length, red});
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

bool claCodeTextArea::AllSnippet(qsizetype from, qsizetype to) const {
  if (from >= to) return true;
  for (const StyleRun& run : StyleRuns()) {
    if (run.Start + run.Length <= from) continue;
    if (run.Start >= to) break;
    if (!run.Snippet) return false;
  }
  return true;
}

bool claCodeTextArea::OnlySnippetsSelected() const {
  const QTextCursor cursor = textCursor();
  return AllSnippet(cursor.selectionStart(), cursor.selectionEnd());
}

void claCodeTextArea::keyPressEvent(QKeyEvent* event) {
  if (Event_KeyDown(event)) {
    event->accept();
    return;
  }
  if (!isReadOnly()) {
    // Typed text is snippet code wherever it goes, also over a selection that begins after
    // generated code (the platform would take the colour of the character in front).
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event->text();
    QString insert;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      if (!(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) insert = QStringLiteral("\n");
    } else if (!mods.testAnyFlags(Qt::ControlModifier | Qt::MetaModifier) && !text.isEmpty() &&
               (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t'))) {
      insert = text;
    }
    if (!insert.isEmpty()) {
      InsertSnippetText(insert);
      event->accept();
      return;
    }
  }
  claTextAreaSelectAll::keyPressEvent(event);
}

bool claCodeTextArea::Event_KeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Backspace) {
    QTextCursor cursor = textCursor();
    qsizetype from = cursor.selectionStart();
    const qsizetype to = cursor.selectionEnd();
    if (from == to) {
      // What Backspace would take: the character in front, or with a modifier the word.
      QTextCursor probe = cursor;
      const bool word = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
      probe.movePosition(word ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
      from = probe.selectionStart();
    }
    if (!AllSnippet(from, to)) {
      QApplication::beep();
      return true;
    }
  }
  if (!isReadOnly() && !textCursor().hasSelection()) setTextColor(SnippetColor());
  return false;
}

void claCodeTextArea::InsertSnippetText(const QString& text) {
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QTextCursor cursor = textCursor();
  QTextCharFormat format;
  format.setForeground(SnippetColor());
  cursor.insertText(plain, format);
  setTextCursor(cursor);
  setTextColor(SnippetColor());
  ensureCursorVisible();
}

void claCodeTextArea::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly()) {
    QApplication::beep();
    return;
  }
  InsertSnippetText(source && source->hasText() ? source->text() : QString());
}

bool claCodeTextArea::_EditPaste_Action() {
  insertFromMimeData(QGuiApplication::clipboard()->mimeData());
  return true;
}

std::unique_ptr<QMenu> claCodeTextArea::ConstructContextualMenu() {
  claMenuBar* bar = window() ? window()->findChild<claMenuBar*>() : nullptr;
  if (!bar) return nullptr;
  bar->RunEnablingPass();
  auto menu = std::make_unique<QMenu>();
  for (const char* name : {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll", "EditDeselectAll"})
    bar->AddContextualCopy(menu.get(), QString::fromLatin1(name));
  menu->addSeparator();
  for (const char* name : {"HelpHelp", "HelpTrevaluxSupport", "HelpAppManual", "HelpTrevaluxNews"})
    bar->AddContextualCopy(menu.get(), QString::fromLatin1(name));
  return menu;
}

void claCodeTextArea::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu = ConstructContextualMenu();
  if (!menu) {
    claTextAreaSelectAll::contextMenuEvent(event);
    return;
  }
  menu->exec(event->globalPos());
}

void claCodeTextArea::Clear() {
  NoUndo noUndo(document());
  AssignText(QString());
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

  NoUndo noUndo(document());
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
  for (const StyleRun& run : StyleRuns())
    if (run.Snippet) runs.append(Run{run.Start, run.Length});
  return runs;
}

bool claCodeTextArea::ParseCodeSnippets() {
  if (!Modified) return false;
  if (!Page) {
    Modified = false;
    return false;
  }
  struct Parsed {
    QString Code, Before, After;
  };
  // From the last run to the first, each snippet run leaving the work text once its anchors are
  // cut: a run's After then holds no later snippet's code, and its Before still holds the earlier
  // snippets' code, exactly as the placement sees the text when it puts this snippet back.
  QString work = Text();
  const QList<StyleRun> runs = StyleRuns();
  QList<Parsed> parsed;
  for (qsizetype i = runs.size(); i-- > 0;) {
    const StyleRun& run = runs[i];
    if (!run.Snippet) continue;
    const qsizetype from = CharactersBack(work, run.Start, kAnchorLength);
    const qsizetype after = run.Start + run.Length;
    parsed.prepend({work.mid(run.Start, run.Length), work.mid(from, run.Start - from),
                    work.mid(after, CharactersForward(work, after, kAnchorLength) - after)});
    work.remove(run.Start, run.Length);
  }

  std::vector<std::unique_ptr<claCodeSnippet>>& list = Page->Snippets().Snippet;
  bool same = qsizetype(list.size()) == parsed.size();
  for (size_t i = 0; same && i < list.size(); ++i) {
    const claDynamicVariables& d = list[i]->Dyn();
    const Parsed& p = parsed[qsizetype(i)];
    same = d.GetString(u"Code") == p.Code && d.GetString(u"Before") == p.Before && d.GetString(u"After") == p.After;
  }
  Modified = false;
  if (same) return false;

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
  return true;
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

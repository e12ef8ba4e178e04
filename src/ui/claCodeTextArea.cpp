#include "claCodeTextArea.h"

#include "claCodeSnippets.h"
#include "claException.h"
#include "claPage.h"
#include "claPlaceCodeSnippetEngineCodeTextArea.h"

#include <QScrollBar>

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

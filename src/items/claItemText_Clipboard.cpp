// The Edit menu and text drags while a text item is edited on the canvas.
#include "claItemText.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claStyledText.h"
#include "claUndoManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>

namespace {
// QGuiApplication::clipboard() needs a running application object, so without one this gives null,
// and callers test for it.
QClipboard* Clipboard() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }

// The styled runs on the clipboard, when they are there and are UTF-8. Any program can put bytes
// under a type: bytes that are not UTF-8 are no runs of ours.
bool StyledRuns(const QMimeData* data, QString& runs) {
  if (!data || !data->hasFormat(claItemText::StyledTextMimeType())) return false;
  const QByteArray bytes = data->data(claItemText::StyledTextMimeType());
  // Stateless makes a multi-byte character cut off at the end of the bytes count as an error
  // instead of being held back for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  runs = decoder.decode(bytes);
  return !decoder.hasError() && !runs.isEmpty();
}

bool HasText(const QMimeData* data) { return data && data->hasText() && !data->text().isEmpty(); }
}  // namespace

// Runs work as one undo step between a record of the text and selection before it and one after.
// The work is finished when this returns, so a lambda may capture the caller's locals by
// reference. Without a journal the change still happens, just unrecorded.
void claItemText::ChangeText(const char* stepKey, const std::function<void()>& work) {
  claUndoManager* journal = Journal();
  if (journal) {
    journal->StopStep(Multilingual::GetString(QString::fromLatin1(stepKey)));
    journal->ChangeText1(mText->GetStyledText(0, 0), mText->SelFrom, mText->SelTo);
  }
  work();
  claCanvasView* canvas = Base() ? Base()->Editor : nullptr;
  if (canvas) {
    canvas->UpdateSelection(true);
    canvas->CallSetSaveChanges();
  }
  SetModified();
  // Recorded before GrowToContent, so the growth follows the text record within the step opened
  // above.
  if (journal) journal->ChangeText2(Dyn().GetInt(u"Id"), mText->GetStyledText(0, 0), mText->SelFrom, mText->SelTo);
  // A text that needs more room than its frame gives takes it in the same step. The cached
  // picture was laid out before the change.
  BufferText = QImage();
  GrowToContent();
  // The next typed character then opens its own typing group instead of joining one from before
  // this change.
  TypingUndoCount = 0;
}

void claItemText::Event_EnableMenuItems() {
  claCanvasView* canvas = Base() ? Base()->Editor : nullptr;
  if (!canvas) return;
  const QMimeData* data = Clipboard() ? Clipboard()->mimeData() : nullptr;
  QString runs;
  const bool styled = StyledRuns(data, runs);
  if (HasText(data) || styled) canvas->EnableMenuItem(QStringLiteral("EditPaste"));
  // Needs plain text, the only form that command inserts; styled runs alone enable just the
  // ordinary Paste.
  if (HasText(data)) canvas->EnableMenuItem(QStringLiteral("EditPasteAndMatchStyle"));
  // With 10 characters, a selection of 9 leaves this available and one of 10 does not; an empty
  // text never offers it.
  if (mText->SelLength() < mText->GetCharCount()) canvas->EnableMenuItem(QStringLiteral("EditSelectAll"));
  if (mText->SelLength() >= 1) {
    canvas->EnableMenuItem(QStringLiteral("EditDeselectAll"));
    canvas->EnableMenuItem(QStringLiteral("EditClear"));
    canvas->EnableMenuItem(QStringLiteral("EditCopy"));
    canvas->EnableMenuItem(QStringLiteral("EditCut"));
  }
}

bool claItemText::Event_MenuEditCopy() {
  QClipboard* clipboard = Clipboard();
  if (!clipboard) return false;
  auto data = std::make_unique<QMimeData>();
  data->setData(StyledTextMimeType(), mText->GetStyledText(mText->SelStart(), mText->SelLength()).toUtf8());
  data->setText(mText->GetText(mText->SelStart(), mText->SelLength()));
  // The clipboard takes ownership of the data, hence the release.
  clipboard->setMimeData(data.release());
  return false;
}

bool claItemText::Event_MenuEditCut() {
  ChangeText("UndoCut", [this] {
    // The copy comes first because the deletion removes the selection it reads.
    CallMenuEditCopy();
    if (mText->SelLength() > 0) mText->DeleteSelection(false);
  });
  return false;
}

bool claItemText::Event_MenuEditClear() {
  ChangeText("UndoDelete", [this] {
    if (mText->SelLength() > 0) mText->DeleteSelection(false);
  });
  return false;
}

bool claItemText::Event_MenuEditPaste() {
  ChangeText("UndoPaste", [this] {
    const QMimeData* data = Clipboard() ? Clipboard()->mimeData() : nullptr;
    QString runs;
    // Runs that do not read as the run format paste as the plain text beside them.
    if (StyledRuns(data, runs) && mText->SetStyledTextInSelection(runs)) return;
    if (HasText(data)) mText->InsertText(data->text());
  });
  return false;
}

bool claItemText::Event_MenuEditPasteAndMatchStyle() {
  ChangeText("UndoPaste", [this] {
    const QMimeData* data = Clipboard() ? Clipboard()->mimeData() : nullptr;
    if (HasText(data)) mText->InsertText(data->text());
  });
  return false;
}

bool claItemText::Event_DragEnter(const QMimeData* drag, int) {
  if (!HasText(drag)) return true;
  // Event_DragOver overwrites the selection with a caret, so it is kept here for Event_DragExit. A
  // selection from 3 to 8 becomes 12 to 12 while hovering at 12, and 3 to 8 again when the drag
  // leaves.
  DragSelFrom = mText->SelFrom;
  DragSelTo = mText->SelTo;
  return false;
}

bool claItemText::Event_DragOver(int x, int y, const QMimeData* drag, int) {
  if (!HasText(drag)) return true;
  const qint64 p = mText->GetCharAtPos(x, y);
  mText->SetSelection(p, p);
  if (Base() && Base()->Editor) Base()->Editor->Refresh(true);
  return false;
}

void claItemText::Event_DragExit(const QMimeData* drag, int) {
  // The same test as on entry, so a drag that saved no selection restores none.
  if (!HasText(drag)) return;
  mText->SetSelection(DragSelFrom, DragSelTo);
  if (Base() && Base()->Editor) Base()->Editor->Refresh(true);
}

// Takes no position: the text goes in at the caret that the last Event_DragOver placed.
void claItemText::Event_DropObject(const QMimeData* drag, int) {
  if (!HasText(drag)) return;
  const QString text = drag->text();
  ChangeText("UndoPaste", [this, &text] { mText->InsertText(text); });
}

void claItemText::Event_FillDragItem(QMimeData* drag) {
  if (!drag) return;
  Initialize();
  // Hands over the whole text as plain text, whatever is selected.
  drag->setText(mText->GetText(0, 0));
}

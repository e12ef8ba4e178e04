#include "claPropertyField.h"

#include "claCanvasView.h"
#include "claPropertiesEdit.h"
#include "claPropertyEdit.h"
#include "claProperties.h"
#include "claPropertyEditSection.h"

#include <QKeyEvent>

claPropertyField::claPropertyField(QWidget* parent) : claTextFieldSelectAll(parent) {
  hide();
  setFrame(true);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont f = font();
  f.setPixelSize(12);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Text, Qt::black);
  setPalette(p);
}

claPropertyField::~claPropertyField() = default;

claPropertyEdit* claPropertyField::TheProperty() const { return mTheLife.expired() ? nullptr : mTheProperty; }

void claPropertyField::Open(claPropertyEdit* editor, const QRect& rect, const QString& text, bool masked) {
  if (mOpen && TheProperty() != editor) Commit();
  mTheProperty = editor;
  mTheLife = editor ? editor->LifeToken() : std::weak_ptr<const void>();
  QRect target = rect;
  claPropertiesEdit* panel = editor ? editor->Panel() : nullptr;
  if (panel && parentWidget() && parentWidget() != panel)
    target.moveTopLeft(parentWidget()->mapFromGlobal(panel->mapToGlobal(rect.topLeft())));
  setGeometry(target);
  setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
  setText(text);
  selectAll();
  mOpen = true;
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  update();
}

void claPropertyField::Close() {
  mOpen = false;
  hide();
  setEchoMode(QLineEdit::Normal);
}

void claPropertyField::Commit() {
  if (!mOpen) return;
  const QString value = text();
  claPropertyEdit* editor = TheProperty();
  std::weak_ptr<const void> life = mTheLife;
  // Closed first: hiding the focused field moves the focus, which must not commit a second time.
  Close();
  if (!editor) return;
  const bool changed = editor->CallChangeValue(value);
  if (changed && !life.expired()) editor->ElementEdited();
}

void claPropertyField::MoveFocusAway() {
  claPropertyEdit* editor = TheProperty();
  claPropertiesEdit* panel = editor ? editor->Panel() : nullptr;
  // The canvas hands the focus on to its in-place text editor while that is shown.
  if (QWidget* canvas = panel ? panel->EditorWidget() : nullptr) canvas->setFocus(Qt::OtherFocusReason);
  // In a window that is not active no focus event arrives: the text is handed over all the same.
  Commit();
}

bool claPropertyField::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
  const bool isTab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
  if (!isReturn && !isTab) return false;
  claPropertyEdit* editor = TheProperty();
  claPropertyEditSection* section = editor ? editor->Parent() : nullptr;
  claPropertiesEdit* panel = editor ? editor->Panel() : nullptr;
  const qsizetype sectionNumber = panel && section ? panel->Properties().IndexOf(section) : 0;
  const qsizetype rowNumber = section ? section->Active() : 0;
  MoveFocusAway();
  if (!isTab || !panel || sectionNumber == 0) return true;
  // The commit may have rebuilt the panel: the focus moves on among the rows now shown, from the
  // place of the row that was edited.
  claPropertyEditSection* current = panel->Properties().Section(sectionNumber);
  if (!current) return true;
  if (current != section) current->SetActive(rowNumber);
  panel->EnsureLaidOut();
  if (key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier))
    current->FocusPrevious();
  else
    current->FocusNext();
  return true;
}

bool claPropertyField::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (mOpen && HandleKey(key->key(), key->modifiers())) {
      e->accept();
      return true;
    }
  }
  return QLineEdit::event(e);
}

void claPropertyField::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // A pop-up (the field's own context menu) takes the focus only for a moment.
  if (e->reason() == Qt::PopupFocusReason) return;
  Commit();
}

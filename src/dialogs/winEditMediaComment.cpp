/*
 * Edits one comment text in a modal dialog; the caller passes the text in, calls Run and, if that
 * is true, fetches the result with Text.
 */
#include "winEditMediaComment.h"

#include "Multilingual.h"
#include "claDialogButton.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

winEditMediaComment::winEditMediaComment(const QString& text, QWidget* parent) : claDialogWindow(parent) {
  setWindowTitle(Multilingual::GetString(QStringLiteral("MediaCommentTitle")));
  mText = new QPlainTextEdit(this);
  // The Tab key types a tab instead of moving to the buttons.
  mText->setTabChangesFocus(false);
  mText->setPlainText(text);
  // With everything selected, the first key typed replaces the old comment.
  mText->selectAll();
  // Captioned by the dialog base when it opens.
  mOK = new claDialogButton(this);
  mCancel = new claDialogButton(this);
  mOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(mCancel);
  buttons->addWidget(mOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mText, 1);
  layout->addLayout(buttons);
  // Not resizable: the base fixes this size when the dialog opens.
  resize(577, 241);
}

void winEditMediaComment::Event_Open() {
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

bool winEditMediaComment::Run() {
  const claDialogButton* pressed = ShowModal();
  close();
  // Any end other than OK, including none of the buttons, gives false.
  return pressed && pressed == mOK;
}

QString winEditMediaComment::Text() const { return mText->toPlainText(); }

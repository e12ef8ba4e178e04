/*
 * Asks for a password in a modal dialog and gives back what was typed; it also lays out the
 * controls of a secret prompt, winKeyPassphrase's sheet included. Ask builds the dialog on the
 * stack, runs it through ShowModal and compares the button pressed with ActionButton, the role
 * Event_Open gives to OK. The controls are children of the dialog and go with it, so Ask copies
 * their values out first.
 */
#include "winEnterPassword.h"

#include "Multilingual.h"
#include "claDialogButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

winEnterPassword::winEnterPassword(const QString& service, const QString& account, QWidget* parent)
    : claDialogWindow(parent),
      mLabel(new QLabel(this)),
      mPassword(new QLineEdit(this)),
      mCancel(new claDialogButton(this)),
      mOK(new claDialogButton(this)),
      mRemember(new QCheckBox(this)) {
  setObjectName(QStringLiteral("winEnterPassword"));
  setWindowTitle(Multilingual::GetString(QStringLiteral("EnterPasswordTitle")));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetPlacement(Placement::Default);
  SetResizeable(false);

  mRemember->setObjectName(QStringLiteral("cheRememberPassword"));
  mRemember->setText(Multilingual::GetString(QStringLiteral("EnterPasswordRemember")));
  mPassword->setObjectName(QStringLiteral("txtPassword"));
  LayOutSecretPrompt(this, mLabel, Multilingual::GetString(QStringLiteral("EnterPasswordPrompt"), service, account), mPassword,
                     mCancel, mOK, mRemember);
}

void winEnterPassword::LayOutSecretPrompt(claDialogWindow* window, QLabel* label, const QString& text, QLineEdit* secret,
                                          claDialogButton* cancel, claDialogButton* ok, QWidget* besideButtons) {
  label->setObjectName(QStringLiteral("Label1"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setText(text);

  secret->setEchoMode(QLineEdit::Password);
  // A word-wrapped label adapts to the width it gets, so this field keeps the window wide: with
  // the side margins at least 415 + 20 + 20 = 455.
  secret->setMinimumWidth(415);

  cancel->setObjectName(QStringLiteral("pusCancel"));
  // An auto-default button becomes the default while it has the focus, so Return on Cancel would
  // otherwise cancel instead of reaching OK.
  cancel->setAutoDefault(false);
  ok->setObjectName(QStringLiteral("pusOK"));
  ok->setDefault(true);

  auto* buttons = new QHBoxLayout;
  if (besideButtons) buttons->addWidget(besideButtons);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  auto* layout = new QGridLayout(window);
  layout->setContentsMargins(20, 14, 20, 20);
  layout->setVerticalSpacing(12);
  layout->addWidget(label, 0, 0);
  layout->addWidget(secret, 1, 0);
  layout->addLayout(buttons, 2, 0);

  // The chain runs secret, Cancel, OK and then the box, though the box stands left of the buttons.
  window->setTabOrder(secret, cancel);
  window->setTabOrder(cancel, ok);
  if (besideButtons) window->setTabOrder(ok, besideButtons);
  secret->setFocus();
}

winEnterPassword::~winEnterPassword() = default;

void winEnterPassword::Event_Open() {
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

std::optional<claPasswordManager::Answer> winEnterPassword::Ask(const QString& service, const QString& account) {
  winEnterPassword dialog(service, account, QApplication::activeWindow());
  claDialogButton* pressed = dialog.ShowModal();
  std::optional<claPasswordManager::Answer> answer;
  // OK with an empty field still gives an Answer, with empty text; another button or none leaves
  // no value.
  if (pressed && pressed == dialog.ActionButton())
    answer = claPasswordManager::Answer{dialog.txtPassword()->text(), dialog.cheRememberPassword()->isChecked()};
  dialog.close();
  return answer;
}

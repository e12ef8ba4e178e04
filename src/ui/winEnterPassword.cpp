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

  mLabel->setObjectName(QStringLiteral("Label1"));
  // The server name comes from the user's settings or a server; never read it as markup.
  mLabel->setTextFormat(Qt::PlainText);
  mLabel->setWordWrap(true);
  mLabel->setText(Multilingual::GetString(QStringLiteral("EnterPasswordPrompt"), service, account));

  mPassword->setObjectName(QStringLiteral("txtPassword"));
  mPassword->setEchoMode(QLineEdit::Password);
  mPassword->setMinimumWidth(415);

  mCancel->setObjectName(QStringLiteral("pusCancel"));
  mCancel->setAutoDefault(false);
  mOK->setObjectName(QStringLiteral("pusOK"));
  mOK->setDefault(true);
  mRemember->setObjectName(QStringLiteral("cheRememberPassword"));
  mRemember->setText(Multilingual::GetString(QStringLiteral("EnterPasswordRemember")));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(mRemember);
  buttons->addStretch(1);
  buttons->addWidget(mCancel);
  buttons->addWidget(mOK);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(20, 14, 20, 20);
  layout->setVerticalSpacing(12);
  layout->addWidget(mLabel, 0, 0);
  layout->addWidget(mPassword, 1, 0);
  layout->addLayout(buttons, 2, 0);

  setTabOrder(mPassword, mCancel);
  setTabOrder(mCancel, mOK);
  setTabOrder(mOK, mRemember);
  mPassword->setFocus();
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
  if (pressed && pressed == dialog.ActionButton())
    answer = claPasswordManager::Answer{dialog.txtPassword()->text(), dialog.cheRememberPassword()->isChecked()};
  dialog.close();
  return answer;
}

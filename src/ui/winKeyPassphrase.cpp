#include "winKeyPassphrase.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claPasswordManager.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

winKeyPassphrase::winKeyPassphrase(const QString& keyFile, bool wrongBefore, QWidget* parent)
    : claDialogWindow(parent),
      mLabel(new QLabel(this)),
      mPassphrase(new QLineEdit(this)),
      mCancel(new claDialogButton(this)),
      mOK(new claDialogButton(this)) {
  setObjectName(QStringLiteral("winKeyPassphrase"));
  setWindowTitle(Multilingual::GetString(QStringLiteral("PublishKeyPassphraseTitle")));
  setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetPlacement(Placement::Default);
  SetResizeable(false);

  mLabel->setObjectName(QStringLiteral("Label1"));
  // A file name may hold anything: never read it as markup.
  mLabel->setTextFormat(Qt::PlainText);
  mLabel->setWordWrap(true);
  const QString file = QDir::toNativeSeparators(keyFile);
  mLabel->setText(Multilingual::GetString(QString::fromLatin1(wrongBefore ? "PublishKeyPassphraseWrong" : "PublishKeyPassphrasePrompt"),
                                          file) +
                  u'\n' + Multilingual::GetString(QStringLiteral("PublishKeyPassphraseNotKept")));

  mPassphrase->setObjectName(QStringLiteral("txtPassphrase"));
  mPassphrase->setEchoMode(QLineEdit::Password);
  mPassphrase->setMinimumWidth(415);

  mCancel->setObjectName(QStringLiteral("pusCancel"));
  mCancel->setAutoDefault(false);
  mOK->setObjectName(QStringLiteral("pusOK"));
  mOK->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(mCancel);
  buttons->addWidget(mOK);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(20, 14, 20, 20);
  layout->setVerticalSpacing(12);
  layout->addWidget(mLabel, 0, 0);
  layout->addWidget(mPassphrase, 1, 0);
  layout->addLayout(buttons, 2, 0);

  setTabOrder(mPassphrase, mCancel);
  setTabOrder(mCancel, mOK);
  mPassphrase->setFocus();
}

winKeyPassphrase::~winKeyPassphrase() = default;

void winKeyPassphrase::Event_Open() {
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

std::optional<QString> winKeyPassphrase::Ask(QWidget* parent, const QString& keyFile, bool wrongBefore) {
  winKeyPassphrase sheet(keyFile, wrongBefore);
  claDialogButton* pressed = sheet.ShowModalWithin(parent);
  std::optional<QString> answer;
  if (pressed && pressed == sheet.ActionButton()) answer = sheet.txtPassphrase()->text();
  // The typed text goes with the answer, not with a hidden control.
  sheet.txtPassphrase()->clear();
  sheet.close();
  return answer;
}

std::optional<QString> winKeyPassphrase::AskRemembered(QWidget* parent, claPasswordManager* memory, const QString& keyFile,
                                                       bool wrongBefore) {
  if (memory) {
    // What the memory answered last did not open the key: it is not offered again.
    if (wrongBefore) memory->ForgetKeyPassphrase(keyFile);
    const QString kept = memory->KeyPassphrase(keyFile);
    if (!kept.isEmpty()) return kept;
  }
  std::optional<QString> typed = Ask(parent, keyFile, wrongBefore);
  if (memory) {
    if (typed) memory->SetKeyPassphrase(keyFile, *typed);
    else memory->ForgetKeyPassphrase(keyFile);
  }
  return typed;
}

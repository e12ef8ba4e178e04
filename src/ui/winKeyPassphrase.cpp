/*
 * Asks for a key file's passphrase in a sheet, with an optional memory in front of it that can
 * answer without asking. AskRemembered tries the memory, falls back to Ask and stores what was
 * typed. Ask builds the sheet on the stack, shows it within the parent and reads the field if the
 * button pressed is OK, which Event_Open makes the action button.
 */
#include "winKeyPassphrase.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claPasswordManager.h"
#include "winEnterPassword.h"

#include <QDir>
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

  const QString file = QDir::toNativeSeparators(keyFile);
  mPassphrase->setObjectName(QStringLiteral("txtPassphrase"));
  // The first line depends on wrongBefore, the second is the same both times. The label is plain
  // text, so the newline between them stays a line break.
  winEnterPassword::LayOutSecretPrompt(
      this, mLabel,
      Multilingual::GetString(QString::fromLatin1(wrongBefore ? "PublishKeyPassphraseWrong" : "PublishKeyPassphrasePrompt"), file) +
          u'\n' + Multilingual::GetString(QStringLiteral("PublishKeyPassphraseNotKept")),
      mPassphrase, mCancel, mOK, nullptr);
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
    // An empty string counts as nothing kept and leads to the sheet.
    if (!kept.isEmpty()) return kept;
  }
  std::optional<QString> typed = Ask(parent, keyFile, wrongBefore);
  if (memory) {
    // Stored before the key has been tried: if it does not open the key, a call with wrongBefore
    // true drops it above, ahead of the lookup. Cancel clears the entry too.
    if (typed) memory->SetKeyPassphrase(keyFile, *typed);
    else memory->ForgetKeyPassphrase(keyFile);
  }
  return typed;
}

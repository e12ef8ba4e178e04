#pragma once

#include "claDialogWindow.h"
#include "claPasswordManager.h"

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

// The prompt for a password the keychain does not have. It names the server (keychain service)
// and the account it asks for; its texts come from the language table.
class winEnterPassword : public claDialogWindow {
  Q_OBJECT
 public:
  winEnterPassword(const QString& service, const QString& account, QWidget* parent = nullptr);
  ~winEnterPassword() override;

  QLabel* Label1() const { return mLabel; }
  QLineEdit* txtPassword() const { return mPassword; }
  claDialogButton* pusCancel() const { return mCancel; }
  claDialogButton* pusOK() const { return mOK; }
  QCheckBox* cheRememberPassword() const { return mRemember; }

  // Shows the prompt modally and closes it; the typed password and the remember box after OK,
  // no value after Cancel or the close box. The password manager's prompt in the program.
  static std::optional<claPasswordManager::Answer> Ask(const QString& service, const QString& account);

  // The look every prompt for a secret shares: `text` above the hidden `secret`, Cancel and the
  // default OK below, `besideButtons` (may be null) at their left. The text is never read as markup:
  // it names servers, accounts and files that come from settings and servers.
  static void LayOutSecretPrompt(claDialogWindow* window, QLabel* label, const QString& text, QLineEdit* secret,
                                 claDialogButton* cancel, claDialogButton* ok, QWidget* besideButtons);

 protected:
  void Event_Open() override;

 private:
  QLabel* mLabel;
  QLineEdit* mPassword;
  claDialogButton* mCancel;
  claDialogButton* mOK;
  QCheckBox* mRemember;
};

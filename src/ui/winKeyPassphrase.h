#pragma once

#include "claDialogWindow.h"

#include <optional>

class QLabel;
class claPasswordManager;
class QLineEdit;

// The sheet that asks for the passphrase of an SSH key the publish login needs. It names the key
// file, says when the last passphrase did not open it, and offers no "remember" box: what is
// typed goes to the login and, at most, into the memory of this program run.
class winKeyPassphrase : public claDialogWindow {
  Q_OBJECT
 public:
  winKeyPassphrase(const QString& keyFile, bool wrongBefore, QWidget* parent = nullptr);
  ~winKeyPassphrase() override;

  QLabel* Label1() const { return mLabel; }
  QLineEdit* txtPassphrase() const { return mPassphrase; }
  claDialogButton* pusCancel() const { return mCancel; }
  claDialogButton* pusOK() const { return mOK; }

  // Shows the sheet modal to `parent` (application-modal without one) and closes it; the typed
  // passphrase after OK, no value after Cancel or the close box.
  static std::optional<QString> Ask(QWidget* parent, const QString& keyFile, bool wrongBefore);
  // The publish windows' answer: the passphrase that `memory` (may be null) keeps for the key in
  // this run, unless it was the wrong one, else the sheet's, which the memory keeps from then on.
  static std::optional<QString> AskRemembered(QWidget* parent, claPasswordManager* memory, const QString& keyFile,
                                              bool wrongBefore);

 protected:
  void Event_Open() override;

 private:
  QLabel* mLabel;
  QLineEdit* mPassphrase;
  claDialogButton* mCancel;
  claDialogButton* mOK;
};

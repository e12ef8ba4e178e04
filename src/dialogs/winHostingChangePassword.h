#pragma once

#include "claDialogWindow.h"

class QLineEdit;
class claDialogButton;

// The dialog in which the user replaces the initial password of a hosting account: the new
// password twice, masked. Confirm is enabled while both fields hold text; confirming checks that
// the two are exactly equal (letter case counts: a case slip would set a password the user did
// not mean and lock them out) and 7 to 20 characters long, else it says so and stays open. The
// dialog sends and stores nothing: the login reads NewPassword after a confirmed run. Both fields
// are emptied when the dialog closes or goes.
class winHostingChangePassword : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winHostingChangePassword(QWidget* parent = nullptr);
  ~winHostingChangePassword() override;

  // The localisation key of what is wrong with the two entries, or empty when they may be used.
  // Equality first, then the length in characters (not bytes, not UTF-16 units) of the first.
  static QString Problem(const QString& first, const QString& repeated);

  // Runs the dialog modally and closes it: the new password after Confirm, empty after Cancel,
  // Escape or the close box.
  QString Run();

  QLineEdit* txtPassword1() const { return mTxtPassword1; }
  QLineEdit* txtPassword2() const { return mTxtPassword2; }
  claDialogButton* pusOK() const { return mPusOK; }
  claDialogButton* pusCancel() const { return mPusCancel; }

 protected:
  void Event_Open() override;
  void Event_ChangeButtonCaption() override;
  void Event_Close() override;

 private:
  void EnableConfirm();
  bool pusOK_Action();
  void Clear();

  QLineEdit* mTxtPassword1;
  QLineEdit* mTxtPassword2;
  claDialogButton* mPusOK;
  claDialogButton* mPusCancel;
};

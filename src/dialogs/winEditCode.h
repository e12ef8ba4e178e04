#pragma once

#include "claDialogWindow.h"

#include <QPointer>
#include <optional>

class claTextAreaSelectAll;

// The code dialog: the user's own code as plain text (no colours, no rules about generated code),
// 719 x 412 and at least 500 x 400, tabs typed into the code, in the editor font of the language
// file at 12 points, confirmed with OK.
class winEditCode : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winEditCode(const QString& code, QWidget* parent = nullptr);

  claTextAreaSelectAll* Area() const { return mArea; }
  claDialogButton* OK() const { return mOK; }
  claDialogButton* Cancel() const { return mCancel; }
  // Runs the dialog modally and closes it; the edited code after OK, nothing otherwise.
  std::optional<QString> Run();

  // The shared dialog: the existing one, or a new one over `parent` when none exists.
  static winEditCode& Shared(QWidget* parent = nullptr);
  // Whether the shared dialog exists now.
  static bool SharedExists() { return !sShared.isNull(); }
  // Edits `code` in the shared dialog under `title` (the dialog's own title when empty); the edited
  // code after OK, nothing otherwise. While the shared dialog is already running, a second edit is
  // refused and answers nothing.
  static std::optional<QString> Edit(const QString& code, const QString& title = QString(),
                                     QWidget* parent = nullptr);

 protected:
  void Event_Open() override;

 private:
  claTextAreaSelectAll* mArea;
  claDialogButton* mOK;
  claDialogButton* mCancel;
  bool mRunning = false;

  static QPointer<winEditCode> sShared;
};

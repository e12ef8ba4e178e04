#pragma once

#include "claDialogWindow.h"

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

 protected:
  void Event_Open() override;

 private:
  claTextAreaSelectAll* mArea;
  claDialogButton* mOK;
  claDialogButton* mCancel;
};

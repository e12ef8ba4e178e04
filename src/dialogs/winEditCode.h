#pragma once

#include "claDialogWindow.h"

#include <optional>

class claCodeTextArea;

// The code dialog: the user's own code in a plain text area, confirmed with OK.
class winEditCode : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winEditCode(const QString& code, QWidget* parent = nullptr);

  claCodeTextArea* Area() const { return mArea; }
  // Runs the dialog modally and closes it; the edited code after OK, nothing otherwise.
  std::optional<QString> Run();

 protected:
  void Event_Open() override;

 private:
  claCodeTextArea* mArea;
  claDialogButton* mOK;
  claDialogButton* mCancel;
};

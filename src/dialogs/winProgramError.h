#pragma once

#include "claUserInterface.h"

#include <QMessageBox>

class QPushButton;

// The program error dialog: stop icon, the message and its explanation, and the report itself
// under "Show Details", so that the user sees what Send would upload before deciding.
class winProgramError : public QMessageBox {
  Q_OBJECT
 public:
  explicit winProgramError(const claUserInterface::ProgramErrorDialog& dialog, QWidget* parent = nullptr);

  QPushButton* pusSend() const { return mSend; }
  QPushButton* pusCopy() const { return mCopy; }
  QPushButton* pusIgnore() const { return mIgnore; }
  // The answer of the button that closed the dialog; Ignore for any other way.
  claUserInterface::ProgramErrorAnswer Answer() const;

  // Shows the dialog application-modal and answers the pressed button.
  static claUserInterface::ProgramErrorAnswer Ask(const claUserInterface::ProgramErrorDialog& dialog);

 private:
  QPushButton* mSend;
  QPushButton* mCopy;
  QPushButton* mIgnore;
};

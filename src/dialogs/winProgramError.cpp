/*
 * Asks the user what to do about a program error: the constructor fills a message box from the
 * given texts and adds three buttons, Ask runs it modally, and Answer translates the clicked
 * button.
 */
#include "winProgramError.h"

#include <QApplication>
#include <QPushButton>

winProgramError::winProgramError(const claUserInterface::ProgramErrorDialog& dialog, QWidget* parent)
    : QMessageBox(QMessageBox::Critical, QApplication::applicationDisplayName(), dialog.Message, QMessageBox::NoButton,
                  parent) {
  setObjectName(QStringLiteral("winProgramError"));
  setWindowModality(Qt::ApplicationModal);
  // Like every message: its close never ends the program, also when no other window is up.
  setAttribute(Qt::WA_QuitOnClose, false);
  setInformativeText(dialog.Explanation);
  setDetailedText(dialog.Report);
  mSend = addButton(dialog.SendCaption, QMessageBox::AcceptRole);
  mCopy = addButton(dialog.CopyCaption, QMessageBox::ActionRole);
  mIgnore = addButton(dialog.IgnoreCaption, QMessageBox::RejectRole);
  setDefaultButton(mSend);
  // Escape and the close box now count as a click on this button. The last line of Answer gives
  // the same result when no button was clicked at all.
  setEscapeButton(mIgnore);
}

claUserInterface::ProgramErrorAnswer winProgramError::Answer() const {
  if (clickedButton() == mSend) return claUserInterface::ProgramErrorAnswer::Send;
  if (clickedButton() == mCopy) return claUserInterface::ProgramErrorAnswer::Copy;
  return claUserInterface::ProgramErrorAnswer::Ignore;
}

claUserInterface::ProgramErrorAnswer winProgramError::Ask(const claUserInterface::ProgramErrorDialog& dialog) {
  winProgramError box(dialog);
  box.exec();
  return box.Answer();
}

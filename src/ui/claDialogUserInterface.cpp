#include "claDialogUserInterface.h"

#include "winProgramError.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

void claDialogUserInterface::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
  box.exec();
}

void claDialogUserInterface::Beep() { QApplication::beep(); }

void claDialogUserInterface::ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                                        const QString& buttonCaption) {
  QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::NoButton);
  box.setInformativeText(explanation);
  box.setDefaultButton(box.addButton(buttonCaption, QMessageBox::AcceptRole));
  box.exec();
}

bool claDialogUserInterface::ShowQuestion(const QString& message, const QString& explanation, const QString& actionCaption,
                                    const QString& cancelCaption) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), message, QMessageBox::NoButton);
  box.setInformativeText(explanation);
  QPushButton* action = box.addButton(actionCaption, QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(cancelCaption, QMessageBox::RejectRole);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == action;
}

claUserInterface::ProgramErrorAnswer claDialogUserInterface::ShowProgramError(const ProgramErrorDialog& dialog) {
  return winProgramError::Ask(dialog);
}

/*
 * Shows the program's warnings and errors in modal message boxes, each blocking its caller until
 * closed, and sounds the system beep.
 */
#include "claUserInterface.h"

#include <QApplication>
#include <QMessageBox>

void claUserInterface::ShowError(const QString& text, QWidget* parent) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
  box.exec();
}

void claUserInterface::Beep() { QApplication::beep(); }

void claUserInterface::ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                                        const QString& buttonCaption) {
  // Starts without a standard button, so the one added below with the caller's caption is the only
  // one.
  QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::NoButton);
  box.setInformativeText(explanation);
  box.setDefaultButton(box.addButton(buttonCaption, QMessageBox::AcceptRole));
  box.exec();
}

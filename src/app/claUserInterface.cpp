#include "claUserInterface.h"

#include <QApplication>
#include <QMessageBox>

void claUserInterface::ShowError(const QString& text, QWidget* parent) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
  box.exec();
}

void claUserInterface::Beep() { QApplication::beep(); }

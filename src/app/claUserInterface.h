#pragma once

#include <QString>

class QWidget;

// Message boxes of the program. The default shows QMessageBox; tests install one that records
// what was shown and answers questions without a display.
class claUserInterface {
 public:
  virtual ~claUserInterface() = default;
  virtual void ShowError(const QString& text, QWidget* parent = nullptr);
  virtual void Beep();
};

#pragma once

#include <QString>

class QWidget;

// Message boxes of the program. The default shows QMessageBox; tests install one that records
// what was shown and answers questions without a display.
class claUserInterface {
 public:
  virtual ~claUserInterface() = default;
  virtual void ShowError(const QString& text, QWidget* parent = nullptr);
  // The application-modal error box: stop icon, `message` with `explanation` below it and one
  // button captioned `buttonCaption`; returns when it has been closed.
  virtual void ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                                const QString& buttonCaption);
  virtual void Beep();
  // A modal question with the caution icon: `message`, `explanation` below it, an action button and
  // a cancel button, which is the default (Return cancels). True when the action button was pressed.
  virtual bool ShowQuestion(const QString& message, const QString& explanation, const QString& actionCaption,
                            const QString& cancelCaption);
};

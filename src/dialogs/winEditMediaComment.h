#pragma once

#include "claDialogWindow.h"

class QPlainTextEdit;
class claDialogButton;

// The media comment dialog: one text area, OK and Cancel.
class winEditMediaComment : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winEditMediaComment(const QString& text, QWidget* parent = nullptr);
  // Runs modally and closes the dialog; true when OK ended it. The text stays readable.
  bool Run();
  QString Text() const;

 protected:
  void Event_Open() override;

 private:
  QPlainTextEdit* mText;
  claDialogButton* mOK;
  claDialogButton* mCancel;
};

#pragma once

#include "claDialogWindow.h"

#include <QString>

class QPlainTextEdit;
class claDialogButton;

// The multi-line text dialog: one plain text field, OK and Cancel. It reads and writes no model;
// its caller fills it and reads the text back after OK.
class winEditTextArea : public claDialogWindow {
 public:
  explicit winEditTextArea(QWidget* parent = nullptr);
  ~winEditTextArea() override;

  void SetText(const QString& text);
  // The text as typed, line ends as LF.
  QString Text() const;

  QPlainTextEdit* txtText() const { return mText; }
  claDialogButton* pusOK() const { return mOK; }
  claDialogButton* pusCancel() const { return mCancel; }

 protected:
  void Event_Open() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPlainTextEdit* mText = nullptr;
  claDialogButton* mOK = nullptr;
  claDialogButton* mCancel = nullptr;
};

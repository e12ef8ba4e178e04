#pragma once

#include <QImage>
#include <QString>

#include "claDialogWindow.h"

class QPlainTextEdit;
class claDialogButton;
class claIconCanvas;
class claProject;

// The design export's dialog: the information text and the preview picture that every design file
// carries, edited before the user chooses where the design goes.
class winDesignExport : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winDesignExport(QWidget* parent = nullptr);

  // Shows the dialog filled with `information` and `picture` of `project`; with OK both hold what
  // the user left in the dialog and the answer is true. Cancel leaves them as they were.
  static bool Run(QWidget* parent, claProject* project, QString& information, QImage& picture);

  QPlainTextEdit* txtInformation;
  claIconCanvas* canPreview;

 protected:
  void Event_Open() override;

 private:
  claDialogButton* mOK;
  claDialogButton* mCancel;
};

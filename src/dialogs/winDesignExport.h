#pragma once

#include <QImage>
#include <QString>

#include "claDialogWindow.h"

class QLabel;
class claDialogButton;
class claIconCanvas;
class claProject;
class claTextAreaSelectAll;

// The design export's dialog: the information text and the preview picture that every design file
// carries, edited before the user chooses where the design goes. It reads and writes nothing but
// its two controls; the caller takes their values after an OK.
class winDesignExport : public claDialogWindow {
  Q_OBJECT
 public:
  // The largest preview a design keeps; the chooser shows it at half this size.
  static constexpr int kPreviewSide = 190;
  // What the design file keeps of the information text: a one-byte length, so 255 UTF-8 bytes.
  static constexpr qsizetype kInformationBytes = 255;

  explicit winDesignExport(QWidget* parent = nullptr);

  // Shows the dialog filled with `information` and `picture` of `project`; with OK both hold what
  // the user left in the dialog and the answer is true. Cancel leaves them as they were. A picture
  // the user does not replace comes back as it went in, unscaled.
  static bool Run(QWidget* parent, claProject* project, QString& information, QImage& picture);

  QLabel* Label1;
  claTextAreaSelectAll* txtInformation;
  claIconCanvas* canPreview;
  claDialogButton* pusOK;
  claDialogButton* pusCancel;

 protected:
  void Event_Open() override;
};

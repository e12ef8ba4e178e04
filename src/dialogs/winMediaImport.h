#pragma once

#include "claDialogWindow.h"
#include "claMediaImportDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class claDialogButton;

// The media import dialog: shows a claMediaImportDialog and writes the user's edits back into it.
// OK ends the dialog only while the model accepts the name (CheckMediaName). Every button that
// ends it writes the controls into the model first, so the caller reads them there.
class winMediaImport : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winMediaImport(claMediaImportDialog& model, QWidget* parent = nullptr);
  // Runs modally and closes the dialog; the pressed button, or None when the window was closed
  // another way.
  claMediaImportDialog::Button Run();

  // The button that stops a run of imports; shown only when several files are imported.
  claDialogButton* StopButton() const { return mStop; }

 protected:
  void Event_Open() override;
  void Event_ChangeButtonCaption() override;

 private:
  void FromModel();
  void ToModel();
  void OptionsChanged();

  claMediaImportDialog& mModel;
  bool mFilling = false;
  QLabel* mPreview;
  QLineEdit* mName;
  QLabel* mNameWarning;
  QPlainTextEdit* mComment;
  QLabel* mRetinaWarning;
  QCheckBox* mResize;
  QLineEdit* mWidth;
  QLineEdit* mHeight;
  QCheckBox* mRotate;
  QRadioButton* mRotation[3];
  QCheckBox* mFlipHorizontal;
  QCheckBox* mFlipVertical;
  QCheckBox* mForAll;
  claDialogButton* mOK;
  claDialogButton* mCancel;
  claDialogButton* mStop;
};

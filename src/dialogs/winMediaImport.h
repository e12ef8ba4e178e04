#pragma once

#include "claMediaImportDialog.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The media import dialog: shows a claMediaImportDialog and writes the user's edits back into it.
// OK ends the dialog only while the model accepts the name (CheckMediaName).
class winMediaImport : public QDialog {
  Q_OBJECT
 public:
  explicit winMediaImport(claMediaImportDialog& model, QWidget* parent = nullptr);
  // Runs modally; the pressed button, or None when the window was closed another way.
  claMediaImportDialog::Button Run();

 private:
  void FromModel();
  void ToModel();
  void OptionsChanged();
  void Finish(claMediaImportDialog::Button button);

  claMediaImportDialog& mModel;
  claMediaImportDialog::Button mPressed = claMediaImportDialog::Button::None;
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
  QPushButton* mOK;
  QPushButton* mCancel;
  QPushButton* mStop;
};

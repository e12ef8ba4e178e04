#pragma once

#include "claDialogWindow.h"
#include "claMediaImportDialog.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class claDialogButton;
class claMediaNameChangedWarning;
class claMediaRetinaWarning;
class claMiniButton;

// The media import dialog: shows a claMediaImportDialog and writes the user's edits back into it.
// OK ends the dialog only while the model accepts the name (CheckMediaName), after it recomputed
// the bytes from the controls. Every button that ends it writes the controls into the model
// first, so the caller reads them there. Fixed at 735 x 412; the preview box is 160 x 160.
class winMediaImport : public claDialogWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 735;
  static constexpr int kHeight = 412;

  explicit winMediaImport(claMediaImportDialog& model, QWidget* parent = nullptr);
  // Runs modally and closes the dialog; the pressed button, or None when the window was closed
  // another way.
  claMediaImportDialog::Button Run();

  // The button that stops a run of imports; shown only when several files are imported.
  claDialogButton* StopButton() const { return mStop; }
  claDialogButton* pusOK() const { return mOK; }
  claDialogButton* pusCancel() const { return mCancel; }
  QLineEdit* txtName() const { return mName; }
  QPlainTextEdit* txtComment() const { return mComment; }
  QCheckBox* cheResize() const { return mResize; }
  QLineEdit* txtResizeWidth() const { return mWidth; }
  QLineEdit* txtResizeHeight() const { return mHeight; }
  QCheckBox* cheRotate() const { return mRotate; }
  claMiniButton* canRotate(int index) const { return mRotation.at(size_t(index)); }
  QCheckBox* cheFlipHorizontal() const { return mFlipHorizontal; }
  QCheckBox* cheFlipVertical() const { return mFlipVertical; }
  QCheckBox* cheForAll() const { return mForAll; }
  QLabel* canPreview() const { return mPreview; }
  claMediaNameChangedWarning* canNameWarning() const { return mNameWarning; }
  claMediaRetinaWarning* canRetinaWarning() const { return mRetinaIcon; }
  QLabel* staRetinaWarning() const { return mRetinaWarning; }

  // A press of a rotation button: it becomes the one chosen rotation.
  void PressRotation(int index);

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
  QLabel* mNameLabel;
  QLabel* mCommentLabel;
  QLineEdit* mName;
  claMediaNameChangedWarning* mNameWarning;
  QPlainTextEdit* mComment;
  claMediaRetinaWarning* mRetinaIcon;
  QLabel* mRetinaWarning;
  QCheckBox* mResize;
  QLineEdit* mWidth;
  QLineEdit* mHeight;
  QLabel* mWidthUnit;
  QLabel* mHeightUnit;
  QCheckBox* mRotate;
  std::array<claMiniButton*, 3> mRotation{};
  QCheckBox* mFlipHorizontal;
  QCheckBox* mFlipVertical;
  QCheckBox* mForAll;
  claDialogButton* mOK;
  claDialogButton* mCancel;
  claDialogButton* mStop;
};

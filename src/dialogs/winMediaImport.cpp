#include "winMediaImport.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claMedia.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
constexpr int kPreviewSize = 160;
}  // namespace

winMediaImport::winMediaImport(claMediaImportDialog& model, QWidget* parent)
    : claDialogWindow(parent), mModel(model) {
  setWindowTitle(Text("MediaImportTitle"));
  mPreview = new QLabel(this);
  mPreview->setFixedSize(kPreviewSize, kPreviewSize);
  mPreview->setAlignment(Qt::AlignCenter);
  mName = new QLineEdit(this);
  mNameWarning = new QLabel(Text("MediaImportNameChanged"), this);
  mComment = new QPlainTextEdit(this);
  mRetinaWarning = new QLabel(Text("MediaImportRetinaWarning"), this);
  mRetinaWarning->setWordWrap(true);
  mResize = new QCheckBox(Text("MediaImportResize"), this);
  mWidth = new QLineEdit(this);
  mHeight = new QLineEdit(this);
  mWidth->setValidator(new QIntValidator(1, 100000, mWidth));
  mHeight->setValidator(new QIntValidator(1, 100000, mHeight));
  mRotate = new QCheckBox(Text("MediaImportRotate"), this);
  auto* rotations = new QButtonGroup(this);
  const char* degrees[3] = {"90°", "180°", "270°"};
  for (int i = 0; i < 3; ++i) {
    mRotation[i] = new QRadioButton(QString::fromUtf8(degrees[i]), this);
    rotations->addButton(mRotation[i], i);
  }
  mFlipHorizontal = new QCheckBox(Text("MediaImportFlipHorizontal"), this);
  mFlipVertical = new QCheckBox(Text("MediaImportFlipVertical"), this);
  mForAll = new QCheckBox(Text("MediaImportForAll"), this);
  // OK and Cancel get their captions from the dialog base when the dialog opens.
  mOK = new claDialogButton(this);
  mCancel = new claDialogButton(this);
  mStop = new claDialogButton(this);
  mStop->SetW(this);
  mOK->setDefault(true);

  auto* form = new QFormLayout;
  form->addRow(Text("MediaImportName"), mName);
  form->addRow(QString(), mNameWarning);
  form->addRow(Text("MediaImportComment"), mComment);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(mResize);
  sizeRow->addWidget(mWidth);
  sizeRow->addWidget(new QLabel(QStringLiteral("×"), this));
  sizeRow->addWidget(mHeight);
  auto* rotateRow = new QHBoxLayout;
  rotateRow->addWidget(mRotate);
  for (QRadioButton* r : mRotation) rotateRow->addWidget(r);
  auto* options = new QVBoxLayout;
  options->addLayout(sizeRow);
  options->addLayout(rotateRow);
  options->addWidget(mFlipHorizontal);
  options->addWidget(mFlipVertical);
  auto* top = new QHBoxLayout;
  top->addWidget(mPreview, 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  right->addLayout(form);
  right->addWidget(mRetinaWarning);
  right->addLayout(options);
  top->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(mForAll);
  buttons->addStretch(1);
  buttons->addWidget(mStop);
  buttons->addWidget(mCancel);
  buttons->addWidget(mOK);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);

  mOK->SetActionHandler([this] {
    ToModel();
    if (!mModel.CheckMediaName()) return false;
    FromModel();  // the last accepted name is back; the dialog stays open
    return true;
  });
  for (claDialogButton* button : {mCancel, mStop})
    button->SetActionHandler([this] {
      ToModel();
      return false;
    });
  for (QCheckBox* box : {mResize, mRotate, mFlipHorizontal, mFlipVertical})
    connect(box, &QCheckBox::toggled, this, &winMediaImport::OptionsChanged);
  connect(rotations, &QButtonGroup::idClicked, this, &winMediaImport::OptionsChanged);
  for (QLineEdit* field : {mWidth, mHeight}) connect(field, &QLineEdit::editingFinished, this, &winMediaImport::OptionsChanged);
  FromModel();
  mComment->selectAll();
  mComment->setFocus();
}

void winMediaImport::FromModel() {
  mFilling = true;
  mName->setText(mModel.Name);
  mNameWarning->setVisible(mModel.NameWarningVisible);
  if (mComment->toPlainText() != mModel.Comment) mComment->setPlainText(mModel.Comment);
  mRetinaWarning->setVisible(mModel.RetinaWarningVisible);
  mResize->setEnabled(mModel.ResizeEnabled);
  mResize->setChecked(mModel.Resize);
  mWidth->setText(mModel.ResizeWidth);
  mHeight->setText(mModel.ResizeHeight);
  mWidth->setEnabled(mModel.ResizeEnabled);
  mHeight->setEnabled(mModel.ResizeEnabled);
  mRotate->setEnabled(mModel.RotateEnabled);
  mRotate->setChecked(mModel.Rotate);
  for (int i = 0; i < 3; ++i) {
    mRotation[i]->setEnabled(mModel.RotateEnabled);
    mRotation[i]->setChecked(mModel.RotateValue == i);
  }
  mFlipHorizontal->setEnabled(mModel.FlipEnabled);
  mFlipVertical->setEnabled(mModel.FlipEnabled);
  mFlipHorizontal->setChecked(mModel.FlipHorizontal);
  mFlipVertical->setChecked(mModel.FlipVertical);
  mForAll->setVisible(mModel.MultipleFiles);
  mForAll->setChecked(mModel.ForAll);
  mStop->setVisible(mModel.MultipleFiles);
  const QImage preview = mModel.Image.isNull()
                             ? QImage()
                             : (mModel.ChangesPicture() ? claMedia::ResizeMedia(mModel.Image, true, kPreviewSize, kPreviewSize,
                                                                                 mModel.Rotation(), mModel.FlipHorizontal,
                                                                                 mModel.FlipVertical)
                                                        : claMedia::ResizeMedia(mModel.Image, true, kPreviewSize,
                                                                                kPreviewSize, 0, false, false));
  mPreview->setPixmap(preview.isNull() ? QPixmap() : QPixmap::fromImage(preview));
  mFilling = false;
}

void winMediaImport::ToModel() {
  mModel.Name = mName->text();
  mModel.Comment = mComment->toPlainText();
  mModel.Resize = mResize->isChecked();
  mModel.ResizeWidth = mWidth->text();
  mModel.ResizeHeight = mHeight->text();
  mModel.Rotate = mRotate->isChecked();
  mModel.RotateValue = -1;
  for (int i = 0; i < 3; ++i)
    if (mRotation[i]->isChecked()) mModel.RotateValue = i;
  mModel.FlipHorizontal = mFlipHorizontal->isChecked();
  mModel.FlipVertical = mFlipVertical->isChecked();
  mModel.ForAll = mForAll->isChecked();
}

void winMediaImport::OptionsChanged() {
  if (mFilling) return;
  ToModel();
  mModel.CalculateData();
  FromModel();
}

void winMediaImport::Event_Open() {
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

void winMediaImport::Event_ChangeButtonCaption() {
  // With several files, Cancel skips this one and Stop cancels the rest.
  if (mModel.MultipleFiles) mCancel->setText(Text("ButtonSkip"));
  mStop->setText(Text("ButtonCancel"));
}

claMediaImportDialog::Button winMediaImport::Run() {
  const claDialogButton* pressed = ShowModal();
  close();
  if (!pressed) return claMediaImportDialog::Button::None;
  if (pressed == mOK) return claMediaImportDialog::Button::OK;
  if (pressed == mStop) return claMediaImportDialog::Button::Stop;
  return claMediaImportDialog::Button::Cancel;
}

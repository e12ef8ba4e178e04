/*
 * Shows a claMediaImportDialog in a window of fixed size and keeps the controls and that model in
 * step. FromModel copies model to controls, ToModel copies them back, and OptionsChanged runs
 * ToModel, the model's CalculateData and FromModel in that order after an option changes. mFilling
 * is true while FromModel writes, so signals raised by those writes start no second round. The
 * constructor builds, wires and fills the controls; Run then shows the window and turns the
 * pressed button into a result. The edits reach the caller through the model, which is held by
 * reference and must outlive the window.
 */
#include "winMediaImport.h"

#include "Multilingual.h"
#include "claControlPictures.h"
#include "claDialogButton.h"
#include "claMedia.h"
#include "claMediaNameChangedWarning.h"
#include "claMediaRetinaWarning.h"
#include "claMiniButton.h"

#include <QCheckBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
constexpr int kPreviewSize = 160;

QCheckBox* Check(QWidget* parent, const char* name, const char* caption, QRect place) {
  auto* box = new QCheckBox(Text(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(place);
  return box;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  return label;
}
}  // namespace

winMediaImport::winMediaImport(claMediaImportDialog& model, QWidget* parent)
    : claDialogWindow(parent), mModel(model) {
  setObjectName(QStringLiteral("winMediaImport"));
  // CustomizeWindowHint turns off the default title bar hints, so the title and the close button
  // have to be named here.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(Text("MediaImportTitle"));
  SetResizeable(false);
  setFixedSize(kWidth, kHeight);

  // The name field first: the owner's tests and the user's typing start there.
  mName = new QLineEdit(this);
  mName->setObjectName(QStringLiteral("txtName"));
  mName->setGeometry(340, 16, 375, 22);
  mCancel = new claDialogButton(this);
  mCancel->setObjectName(QStringLiteral("pusCancel"));
  mCancel->setGeometry(478, 372, 125, 20);
  mComment = new QPlainTextEdit(this);
  mComment->setObjectName(QStringLiteral("txtComment"));
  // Ends above the row of the double-resolution warning, which shares its column.
  mComment->setGeometry(340, 49, 375, 52);
  mComment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mNameLabel = Label(this, "Label4", Text("MediaImportName"), {194, 17, 100, 20});
  mCommentLabel = Label(this, "Label5", Text("MediaImportDescription"), {194, 49, 100, 20});
  mForAll = Check(this, "cheForAll", "MediaImportForAll", {136, 372, 198, 20});
  mPreview = Label(this, "canPreview", QString(), {20, 14, kPreviewSize, kPreviewSize});
  mPreview->setAlignment(Qt::AlignCenter);
  mStop = new claDialogButton(this);
  mStop->setObjectName(QStringLiteral("pusStop"));
  mStop->setGeometry(20, 372, 104, 20);
  mStop->SetW(this);
  mFlipHorizontal = Check(this, "cheFlipHorizontal", "MediaImportFlipHorizontal", {194, 308, 389, 20});
  mFlipVertical = Check(this, "cheFlipVertical", "MediaImportFlipVertical", {194, 340, 389, 20});
  const char* const icons[] = {"picIconRotate90Left", "picIconRotate180", "picIconRotate90Right"};
  const char* const helps[] = {"MediaImportRotate90Left", "MediaImportRotate180", "MediaImportRotate90Right"};
  // The loop index is also the RotateValue that the button stands for, so the order of icons and
  // helps fixes the meaning of 0, 1 and 2. The buttons stand 34 apart, at x 218, 252 and 286.
  for (int i = 0; i < 3; ++i) {
    auto* button = new claMiniButton(this);
    button->setObjectName(QStringLiteral("canRotate%1").arg(i));
    button->setGeometry(218 + 34 * i, 274, 22, 22);
    button->Type = claMiniButton::ToggleButton;
    button->Icon = claControlPictures::Resource(QString::fromLatin1(icons[i]) + QStringLiteral(".png"));
    button->SetHelpTag(Text(helps[i]));
    mRotation[size_t(i)] = button;
  }
  mRotate = Check(this, "cheRotate", "MediaImportRotate", {194, 242, 521, 20});
  mHeight = new QLineEdit(this);
  mHeight->setObjectName(QStringLiteral("txtResizeHeight"));
  mHeight->setGeometry(318, 208, 68, 22);
  mWidth = new QLineEdit(this);
  mWidth->setObjectName(QStringLiteral("txtResizeWidth"));
  mWidth->setGeometry(318, 174, 68, 22);
  // With a validator set, Qt holds back editingFinished while the text is not acceptable. An empty
  // field or a 0 therefore starts no recalculation when the user leaves it.
  mWidth->setValidator(new QIntValidator(1, 100000, mWidth));
  mHeight->setValidator(new QIntValidator(1, 100000, mHeight));
  mResize = Check(this, "cheResize", "MediaImportResize", {194, 142, 521, 20});
  // The two fields look alike: each says which side it holds, also to a screen reader.
  QLabel* widthCaption = Label(this, "staResizeWidthCaption", Text("MediaImportResizeWidth"), {218, 176, 96, 20});
  QLabel* heightCaption = Label(this, "staResizeHeightCaption", Text("MediaImportResizeHeight"), {218, 210, 96, 20});
  widthCaption->setBuddy(mWidth);
  heightCaption->setBuddy(mHeight);
  mWidth->setAccessibleName(widthCaption->text());
  mHeight->setAccessibleName(heightCaption->text());
  mWidthUnit = Label(this, "staResizeWidth", Text("MediaImportResizePixel"), {395, 176, 100, 20});
  mHeightUnit = Label(this, "staResizeHeight", Text("MediaImportResizePixel"), {395, 210, 100, 20});
  // OK and Cancel get their captions from the dialog base when the dialog opens.
  mOK = new claDialogButton(this);
  mOK->setObjectName(QStringLiteral("pusOK"));
  mOK->setGeometry(615, 372, 100, 20);
  mOK->setDefault(true);
  mNameWarning = new claMediaNameChangedWarning(this);
  mNameWarning->setObjectName(QStringLiteral("canNameWarning"));
  mNameWarning->setGeometry(311, 16, 22, 22);
  // Handed over once here; FromModel later just shows or hides the warning.
  mNameWarning->Media = mModel.Media;
  mRetinaIcon = new claMediaRetinaWarning(this);
  mRetinaIcon->setObjectName(QStringLiteral("canRetinaWarning"));
  mRetinaIcon->setGeometry(194, 108, 22, 22);
  mRetinaWarning = Label(this, "staRetinaWarning", Text("MediaImportRetinaWarning"), {222, 108, 499, 22});

  // The designed tab order: the description first, the options, then the name.
  QWidget* const order[] = {mComment, mResize, mWidth, mHeight, mRotate, mFlipHorizontal, mFlipVertical,
                            mStop,    mForAll, mCancel, mOK,    mName};
  // Each call puts one widget directly behind the one before it, so the pairs must be set from the
  // front: mComment then mResize, mResize then mWidth, and so on to mName.
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

  // The handler's result tells the dialog whether to stay: false lets it end, true keeps it open.
  // ToModel has to come first, because UpdateData and CheckMediaName work on the model and would
  // otherwise miss the latest edits.
  mOK->SetActionHandler([this] {
    ToModel();
    mModel.UpdateData();
    // Mind the sense of the result: false means that the name was accepted.
    if (!mModel.CheckMediaName()) return false;
    FromModel();  // the last accepted name is back; the dialog stays open
    return true;
  });
  // Both buttons still write the controls back, so the caller can read a choice such as ForAll
  // after a skip. They neither recompute the data nor check the name.
  for (claDialogButton* button : {mCancel, mStop})
    button->SetActionHandler([this] {
      ToModel();
      return false;
    });
  // toggled also fires when code calls setChecked, which is why OptionsChanged tests mFilling. The
  // box for all files is not connected: it changes nothing on screen and is read by ToModel.
  for (QCheckBox* box : {mResize, mRotate, mFlipHorizontal, mFlipVertical})
    connect(box, &QCheckBox::toggled, this, &winMediaImport::OptionsChanged);
  for (int i = 0; i < 3; ++i)
    connect(mRotation[size_t(i)], &claMiniButton::Action, this, [this, i] { PressRotation(i); });
  for (QLineEdit* field : {mWidth, mHeight}) connect(field, &QLineEdit::editingFinished, this, &winMediaImport::OptionsChanged);
  // The first fill uses nearly every control, so it must follow their creation. It also has to
  // precede selectAll, which needs the comment's text in place.
  FromModel();
  mComment->selectAll();
  mComment->setFocus();
}

// Writes the choice straight into the model, because ToModel does not read the rotation buttons.
// After index 2, FromModel sets button 2 and clears 0 and 1, so the three behave as one group.
void winMediaImport::PressRotation(int index) {
  if (mFilling) return;
  mModel.RotateValue = index;
  OptionsChanged();
}

void winMediaImport::FromModel() {
  // Without the flag, a setChecked below would run ToModel on half-filled controls. Setting
  // mResize, for example, would copy the old state of mRotate over the model's new one.
  mFilling = true;
  mName->setText(mModel.Name);
  mNameWarning->setVisible(mModel.NameWarningVisible);
  // setPlainText resets the cursor, the selection and the undo history, so an unchanged text is
  // left alone while the user ticks other options.
  if (mComment->toPlainText() != mModel.Comment) mComment->setPlainText(mModel.Comment);
  mRetinaWarning->setVisible(mModel.RetinaWarningVisible);
  mRetinaIcon->setVisible(mModel.RetinaWarningVisible);
  mResize->setEnabled(mModel.ResizeEnabled);
  mResize->setChecked(mModel.Resize);
  mWidth->setText(mModel.ResizeWidth);
  mHeight->setText(mModel.ResizeHeight);
  for (QWidget* w : {static_cast<QWidget*>(mWidth), static_cast<QWidget*>(mHeight),
                     static_cast<QWidget*>(mWidthUnit), static_cast<QWidget*>(mHeightUnit)})
    w->setEnabled(mModel.ResizeEnabled);
  mRotate->setEnabled(mModel.RotateEnabled);
  mRotate->setChecked(mModel.Rotate);
  for (int i = 0; i < 3; ++i) {
    mRotation[size_t(i)]->setEnabled(mModel.RotateEnabled);
    // Value is assigned directly, and update() then requests the repaint. With RotateValue 1 just
    // the middle button is set; a value outside 0 to 2 sets none.
    mRotation[size_t(i)]->Value = mModel.RotateValue == i;
    mRotation[size_t(i)]->update();
  }
  mFlipHorizontal->setEnabled(mModel.FlipEnabled);
  mFlipVertical->setEnabled(mModel.FlipEnabled);
  mFlipHorizontal->setChecked(mModel.FlipHorizontal);
  mFlipVertical->setChecked(mModel.FlipVertical);
  mForAll->setVisible(mModel.MultipleFiles);
  mForAll->setChecked(mModel.ForAll);
  mStop->setVisible(mModel.MultipleFiles);
  const QImage preview = mModel.Preview(kPreviewSize);
  // A null image clears the label, so the preview of an earlier state does not stay visible.
  mPreview->setPixmap(preview.isNull() ? QPixmap() : QPixmap::fromImage(preview));
  mFilling = false;
}

// Copies the controls as they stand. The sizes travel as text and are not checked here, and
// RotateValue is left out because PressRotation has already stored it.
void winMediaImport::ToModel() {
  mModel.Name = mName->text();
  mModel.Comment = mComment->toPlainText();
  mModel.Resize = mResize->isChecked();
  mModel.ResizeWidth = mWidth->text();
  mModel.ResizeHeight = mHeight->text();
  mModel.Rotate = mRotate->isChecked();
  mModel.FlipHorizontal = mFlipHorizontal->isChecked();
  mModel.FlipVertical = mFlipVertical->isChecked();
  mModel.ForAll = mForAll->isChecked();
}

// ToModel runs before the calculation so that a name or comment typed meanwhile survives the
// refill. FromModel then shows whatever CalculateData changed in the model.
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

// The null test covers a window closed without a button. After OK and Stop are ruled out, the
// remaining button is Cancel, which means skipping this file when several are imported.
claMediaImportDialog::Button winMediaImport::Run() {
  const claDialogButton* pressed = ShowModal();
  close();
  if (!pressed) return claMediaImportDialog::Button::None;
  if (pressed == mOK) return claMediaImportDialog::Button::OK;
  if (pressed == mStop) return claMediaImportDialog::Button::Stop;
  return claMediaImportDialog::Button::Cancel;
}

#include "claDialogWindow.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claRememberedSizes.h"
#include "claScreenPlacement.h"

#include <QCloseEvent>
#include <QKeyEvent>

claDialogWindow::claDialogWindow(QWidget* parent) : QDialog(parent) {}

claDialogWindow::~claDialogWindow() = default;

claDialogButton* claDialogWindow::ActionButton() const { return mActionButton; }
void claDialogWindow::SetActionButton(claDialogButton* button) { mActionButton = button; }
claDialogButton* claDialogWindow::CancelButton() const { return mCancelButton; }
void claDialogWindow::SetCancelButton(claDialogButton* button) { mCancelButton = button; }

void claDialogWindow::setVisible(bool visible) {
  if (visible && !mOpened) {
    mOpened = true;
    Opening();
  }
  if (visible) mClosed = false;
  QDialog::setVisible(visible);
}

void claDialogWindow::Opening() {
  Event_Open();
  if (mActionButton) {
    mActionButton->setText(Multilingual::GetString(QStringLiteral("ButtonOK")));
    mActionButton->SetW(this);
  }
  if (mCancelButton) {
    mCancelButton->setText(Multilingual::GetString(QStringLiteral("ButtonCancel")));
    mCancelButton->SetW(this);
  }
  Event_ChangeButtonCaption();

  // Sized and placed after the captions are final, so the fixed size of a dialog that is not
  // resizable fits them.
  ensurePolished();
  if (!testAttribute(Qt::WA_Resized)) adjustSize();
  const QSize minimum = minimumSize().expandedTo(minimumSizeHint());
  const QRect available = claScreenPlacement::AvailableArea();
  const QSize frame = claScreenPlacement::FrameExtra(this);
  if (mResizeable) {
    const QSize remembered = claRememberedSizes::Current().ResizableDialogSize();
    if (remembered.width() >= 1 && remembered.height() >= 1)
      resize(claScreenPlacement::FitSize(remembered, frame, available, minimum));
  } else {
    setFixedSize(size().expandedTo(minimum));
  }
  if (mPlacement == Placement::MainScreen) move(claScreenPlacement::CentredPosition(size(), frame, available));
}

void claDialogWindow::Action(claDialogButton* button) {
  mPressed = button;
  hide();
}

claDialogButton* claDialogWindow::ShowModal() {
  // A dialog kept hidden between shows (an import series) must not answer an earlier button.
  mPressed = nullptr;
  exec();
  return mPressed;
}

claDialogButton* claDialogWindow::ShowModalWithin(QWidget* parent) {
  if (parent && parentWidget() != parent) setParent(parent, windowFlags());
  setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  return ShowModal();
}

void claDialogWindow::StoreSize() {
  if (mResizeable) claRememberedSizes::Current().SetResizableDialogSize(size());
}

void claDialogWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  StoreSize();
  Event_Resized();
}

void claDialogWindow::closeEvent(QCloseEvent* event) {
  // QDialog ends a running modal show here (the close box), leaving the answer empty.
  QDialog::closeEvent(event);
  if (!event->isAccepted() || mClosed) return;
  mClosed = true;
  StoreSize();
  Event_Close();
}

void claDialogWindow::keyPressEvent(QKeyEvent* event) {
  // Escape is a press of the cancel button, so its handler has its say.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && mCancelButton &&
      mCancelButton->isVisible() && mCancelButton->isEnabled()) {
    mCancelButton->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

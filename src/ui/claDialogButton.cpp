/*
 * Offers each click to the owner's handler first and, unless that answers true, passes this button
 * to the Action of a dialog.
 */
#include "claDialogButton.h"

#include "claDialogWindow.h"

#include <QtDebug>

claDialogButton::claDialogButton(QWidget* parent) : claDialogButton(QString(), parent) {}

claDialogButton::claDialogButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  connect(this, &QAbstractButton::clicked, this, &claDialogButton::Pressed);
}

claDialogButton::~claDialogButton() = default;

claDialogWindow* claDialogButton::w() const { return mDialog; }

void claDialogButton::SetW(claDialogWindow* dialog) { mDialog = dialog; }

void claDialogButton::SetActionHandler(ActionHandler handler) { mActionHandler = std::move(handler); }

bool claDialogButton::Event_Action() { return mActionHandler ? mActionHandler() : false; }

void claDialogButton::Pressed() {
  if (Event_Action()) return;
  // A dialog set through SetW wins. The QPointer turns null once that dialog is destroyed, and
  // then the window holding the button is tried.
  claDialogWindow* dialog = mDialog ? mDialog.data() : qobject_cast<claDialogWindow*>(window());
  if (!dialog) {
    qWarning() << "A dialog button was pressed outside any dialog:" << objectName();
    return;
  }
  dialog->Action(this);
}

#pragma once

#include <QDialog>
#include <QPointer>

class claDialogButton;

// The base of every modal dialog. A dialog gets localised captions for its confirm and cancel
// buttons, one remembered size shared by all resizable dialogs, centring on the main screen, and
// a modal show that answers which button ended it.
//
// How callers use a dialog: create it, call ShowModal, compare the answer with ActionButton
// (confirmed) or anything else (cancelled, nullptr after the close box), read the controls (the
// dialog is only hidden), then close it. The caller owns the dialog object; closing does not
// delete it.
class claDialogWindow : public QDialog {
  Q_OBJECT
 public:
  enum class Placement { Default, MainScreen };

  explicit claDialogWindow(QWidget* parent = nullptr);
  ~claDialogWindow() override;

  // Assigned by the subclass in Event_Open; either may stay empty.
  claDialogButton* ActionButton() const;
  void SetActionButton(claDialogButton* button);
  claDialogButton* CancelButton() const;
  void SetCancelButton(claDialogButton* button);

  // Whether the user may resize the dialog; only resizable dialogs take and keep the remembered
  // size. A dialog that is not resizable is fixed at its size when it opens.
  bool Resizeable() const { return mResizeable; }
  void SetResizeable(bool resizeable) { mResizeable = resizeable; }

  // MainScreen centres the dialog on the main screen when it opens; Default leaves the position
  // to Qt (centred on the parent, or where the window system puts new windows).
  Placement WindowPlacement() const { return mPlacement; }
  void SetPlacement(Placement placement) { mPlacement = placement; }

  // Ends the modal show with `button`: it becomes the answer of ShowModal and the dialog hides.
  // The dialog is not closed. Other code may call it to end a running dialog.
  virtual void Action(claDialogButton* button);

  // Shows the dialog modally until it is hidden or closed; answers the button that ended it,
  // nullptr when none did.
  virtual claDialogButton* ShowModal();
  // The same, modal to `parent` only.
  virtual claDialogButton* ShowModalWithin(QWidget* parent);

  void setVisible(bool visible) override;

 protected:
  // First thing when the dialog opens: assign ActionButton and CancelButton, fill the controls.
  virtual void Event_Open() {}
  // After every resize, after a resizable dialog stored its size.
  virtual void Event_Resized() {}
  // When the dialog closes, after a resizable dialog stored its size.
  virtual void Event_Close() {}
  // Last thing when the dialog opens, after the default captions were set: set other captions.
  virtual void Event_ChangeButtonCaption() {}

  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Opening();
  void StoreSize();

  QPointer<claDialogButton> mActionButton;
  QPointer<claDialogButton> mCancelButton;
  // Written by Action; cleared when a modal show starts.
  QPointer<claDialogButton> mPressed;
  bool mResizeable = false;
  Placement mPlacement = Placement::MainScreen;
  bool mOpened = false;
  bool mClosed = false;
};

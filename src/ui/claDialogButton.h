#pragma once

#include <QPointer>
#include <QPushButton>
#include <functional>

class claDialogWindow;

// The push button that ends a claDialogWindow: pressing it raises the button's Action; unless
// that answers true (the press was dealt with, the dialog stays open), the dialog ends with this
// button through the dialog's Action.
class claDialogButton : public QPushButton {
  Q_OBJECT
 public:
  explicit claDialogButton(QWidget* parent = nullptr);
  explicit claDialogButton(const QString& text, QWidget* parent = nullptr);
  ~claDialogButton() override;

  // The dialog this button ends. The dialog sets it for its ActionButton and CancelButton when
  // it opens; a further dialog button gets it from its owner. A button left without one ends the
  // dialog it stands in, so a press never goes nowhere.
  claDialogWindow* w() const;
  void SetW(claDialogWindow* dialog);

  // The owner's handler of Action; answers true to keep the dialog open.
  using ActionHandler = std::function<bool()>;
  void SetActionHandler(ActionHandler handler);

 protected:
  // Raised when the button is pressed; the default asks the owner's handler, false without one.
  virtual bool Event_Action();

 private:
  void Pressed();

  QPointer<claDialogWindow> mDialog;
  ActionHandler mActionHandler;
};

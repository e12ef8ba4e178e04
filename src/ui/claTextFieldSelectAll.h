#pragma once

#include <QLineEdit>

class QAction;

// A one-line text field with the Edit menu's Select All and Deselect All. The window that holds
// the field binds the two actions to "EditSelectAll" and "EditDeselectAll" while the field has the
// focus and asks it to enable them; read-only and password fields behave alike.
class claTextFieldSelectAll : public QLineEdit {
  Q_OBJECT
 public:
  explicit claTextFieldSelectAll(QWidget* parent = nullptr);

  // Select All while some of a non-empty text is not selected; Deselect All while a selection
  // exists.
  virtual void Event_EnableMenuItems(QAction* editSelectAll, QAction* editDeselectAll);
  // Leaves a bare caret where the selection began.
  virtual bool _EditDeselectAll_Action();
  virtual bool _EditSelectAll_Action();
};

#pragma once

#include <QPushButton>

class claLinkDialogService;

// A push button that edits a link value in the link dialog; its owner hears Action only when the
// user confirmed the dialog, and reads the edited value from the link object it set.
class claPushButtonLink : public QPushButton {
  Q_OBJECT
 public:
  explicit claPushButtonLink(QWidget* parent = nullptr);
  explicit claPushButtonLink(const QString& text, QWidget* parent = nullptr);

  // The link value the button edits; set by the owner, not owned.
  claLinkDialogService* Link = nullptr;

 Q_SIGNALS:
  // The user confirmed the link dialog; the edited value is in Link.
  void Action();

 protected:
  virtual void Event_Action();
};

#pragma once

#include "claPropertyEditButton.h"

class claLink;

// A button that edits the link value kept under a key of the record in the link dialog, through
// the owner's link object. The optional check box switches the link on and off; the owners mostly
// pass no project, so the panel is rebuilt through the link object's project after a toggle.
// Not editable per variant set.
class claPropertyEditButtonLink : public claPropertyEditButton {
 public:
  claPropertyEditButtonLink(claDynamicVariables* record, const QString& caption, const QString& linkKey,
                            claLink* link, const QString& buttonCaption, claProject* project,
                            const QString& checkBoxKey);

  claLink* Link() const { return mLink; }
  const QString& LinkProperty() const { return mLinkProperty; }

 protected:
  // Opens the dialog; a confirmed link is written (also when unchanged) in one undo step.
  bool Action() override;
  bool CheckboxAction(bool value) override;
  // For subclasses: after a confirmed link was written, after the check box was toggled.
  virtual void LinkAction() {}
  virtual void LinkCheckBoxAction() {}

 private:
  claLink* mLink;  // the owner's; not owned
  QString mLinkProperty;
};

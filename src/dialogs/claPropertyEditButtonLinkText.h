#pragma once

#include "claPropertyEditButtonLink.h"

class claItemText;

// Canvas editing: the link of a text's selection ("Link", switched by "HasLink"). A confirmed
// link or a toggle links or unlinks the selected runs in one undo step; a cancelled dialog does
// nothing.
class claPropertyEditButtonLinkText : public claPropertyEditButtonLink {
 public:
  claPropertyEditButtonLinkText(claDynamicVariables* record, const QString& caption, claLink* link,
                                claItemText* itemText, const QString& checkBoxKey);

 protected:
  void LinkAction() override;
  void LinkCheckBoxAction() override;

 private:
  claItemText* mItemText;  // not owned
};

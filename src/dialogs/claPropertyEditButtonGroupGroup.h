#pragma once

#include "claPropertyEditButton.h"

class claPageArea;

// Groups the selected items of an area into one group item, in the area's one "UndoGroup" step,
// through the area's group command (so the button and the menu item check the same things).
class claPropertyEditButtonGroupGroup : public claPropertyEditButton {
 public:
  explicit claPropertyEditButtonGroupGroup(claPageArea* area);

 protected:
  bool Action() override;

 private:
  claPageArea* mArea;  // not owned
};

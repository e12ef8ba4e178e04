#pragma once

#include "claPropertyEditButton.h"

class claPageArea;

// The panel's content editing command on the item level: the area's selected item starts editing
// its content in place, as from the context menu. Bound to no record; changes no setting, so it
// tells the panel of no edit.
class claPropertyEditButtonContentPageItem : public claPropertyEditButton {
 public:
  explicit claPropertyEditButtonContentPageItem(claPageArea* area);

 protected:
  bool Action() override;

 private:
  claPageArea* mArea;  // the area whose item is selected; not owned
};

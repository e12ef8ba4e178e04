#pragma once

#include "claPropertyEditButton.h"

class claPage;

// The panel's content editing command on the page level: the page enters editing of its selected
// area. Bound to no record; changes no setting, so it tells the panel of no edit.
class claPropertyEditButtonContentPageArea : public claPropertyEditButton {
 public:
  explicit claPropertyEditButtonContentPageArea(claPage* page);

 protected:
  bool Action() override;

 private:
  claPage* mPage;  // the page on the canvas; not owned
};

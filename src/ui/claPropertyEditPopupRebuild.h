#pragma once

#include "claPropertyEditPopup.h"

// A popup whose choice decides which rows follow it: the canvas rebuilds the panel at once, so
// the section never shows the rows of the other choice until the next rebuild.
class claPropertyEditPopupRebuild : public claPropertyEditPopup {
 public:
  using claPropertyEditPopup::claPropertyEditPopup;

 protected:
  bool PopupAction(const claValue& value) override;
};

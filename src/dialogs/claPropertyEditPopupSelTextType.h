#pragma once

#include "claPropertyEditPopup.h"

// Web text editor: the paragraph type of the editor's selection (0 normal, 1 to 6 headings, 7 to
// 12 lists). A new choice is sent to the editor's page; choosing the shown value sends nothing.
class claPropertyEditPopupSelTextType : public claPropertyEditPopup {
 public:
  using claPropertyEditPopup::claPropertyEditPopup;

 protected:
  bool PopupAction(const claValue& value) override;
};

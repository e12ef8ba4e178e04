#pragma once

#include "claPropertyEditText.h"

// The page title row: a new title is shown in the document window's title bar at once. The page's
// menu title follows the title for as long as the two agree, so a page named once is named alike
// in its menus; a menu title the user made different stays as it is.
class claPropertyEditTextTitle : public claPropertyEditText {
 public:
  using claPropertyEditText::claPropertyEditText;

 protected:
  bool ChangeValue(const QString& text) override;
  void ValueChanged() override;
};

#pragma once

#include "claPropertyEditButtonFont.h"

class claItemText;

// Canvas editing: the text style dialog on a text's selection style. A confirmed dialog restyles
// the selected runs with exactly the groups the user touched (a new colour over runs of two sizes
// keeps both sizes), in one undo step; a cancelled one writes and records nothing.
class claPropertyEditButtonFontText : public claPropertyEditButtonFont {
 public:
  claPropertyEditButtonFontText(claDynamicVariables* record, const QString& caption, claFont* font,
                                claItemText* itemText, claProject* project);

 protected:
  bool Action() override;

 private:
  claItemText* mItemText;  // not owned
};

#pragma once

#include "claPropertyEditButtonFont.h"

// Web text editor: the text style dialog on the editor's selection style. A confirmed dialog
// sends exactly the groups the user touched to the editor's page; a cancelled one sends nothing.
class claPropertyEditButtonFontSelText : public claPropertyEditButtonFont {
 public:
  using claPropertyEditButtonFont::claPropertyEditButtonFont;

 protected:
  bool Action() override;
};

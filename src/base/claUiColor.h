#pragma once

#include "claColor.h"

// The colours of the interface the program draws itself (side panels, project list, tab bar,
// window buttons, the editor's guides and info labels). A plain record: its constructor sets the
// values, views only read them through the application's current object. The values are the same
// in light and dark appearance; a fresh object replaces the old one when the appearance changes.
class claUiColor {
 public:
  claUiColor();

  claColor ComponentsItem;
  claColor ComponentsItemSelected;
  claColor ComponentsFont;
  claColor ComponentsBackground;
  claColor Link;
  claColor PropertiesBackground;
  claColor PropertiesSectionBackground;
  claColor PropertiesSectionText;
  claColor BorderGrey;
  claColor ProjectBackground;
  claColor ProjectText;
  claColor ProjectSelection;
  claColor ProjectSelectionText;
  claColor ProjectDropBackground;
  claColor ProjectDropBorder;
  claColor ProjectSelectionDropBorder;
  claColor WindowButtonText;
  claColor WindowButtonTextDisabled;
  claColor WindowButtonTextActive;
  claColor WindowButtonBackground;
  claColor ProjectTextDisabled;
  claColor EditorTextInfoBackgroundColor;
  claColor EditorTextInfoColor;
  claColor EditorAlignmentGuideColor;
  claColor EditorAlignmentGuideTextColor;
  claColor TabbarBackground;
  claColor TabbarBackgroundSelected;
  claColor TabbarFont;
  claColor TabbarBorder;
  claColor TabbarButtonHover;
  claColor TabbarButtonActive;
};

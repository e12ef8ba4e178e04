/*
 * Gives each colour of the interface its fixed value, passing every code through one helper that
 * clears the top byte, so that the result is opaque whatever stood there: 0xFF0069D9 would give
 * the same colour as 0x0069D9.
 */
#include "claUiColor.h"

namespace {
// An opaque colour from its "#RRGGBB" code.
constexpr claColor Rgb(quint32 rgb) { return claColor(rgb & 0x00FFFFFFu); }
}  // namespace

// The list keeps the order of the declarations in the class, which is the order members are
// initialised in. Equal codes are separate entries: changing ProjectSelection leaves
// ProjectDropBorder at 0x0069D9.
claUiColor::claUiColor()
    : ComponentsItem(Rgb(0x707076)),
      ComponentsItemSelected(Rgb(0x3875D7)),
      ComponentsFont(Rgb(0xFFFFFF)),
      ComponentsBackground(Rgb(0x4C4C54)),
      Link(Rgb(0xFFFFFF)),
      PropertiesBackground(Rgb(0xF8F4F3)),
      PropertiesSectionBackground(Rgb(0x0069D9)),
      PropertiesSectionText(Rgb(0xFFFFFF)),
      BorderGrey(Rgb(0xA5A5A5)),
      ProjectBackground(Rgb(0xF8F4F3)),
      ProjectText(Rgb(0x575757)),
      ProjectSelection(Rgb(0x0069D9)),
      ProjectSelectionText(Rgb(0xFFFFFF)),
      ProjectDropBackground(Rgb(0xC2D6F3)),
      ProjectDropBorder(Rgb(0x0069D9)),
      ProjectSelectionDropBorder(Rgb(0xFFFFFF)),
      WindowButtonText(Rgb(0x575757)),
      WindowButtonTextDisabled(Rgb(0xA5A5A5)),
      WindowButtonTextActive(Rgb(0x000000)),
      WindowButtonBackground(Rgb(0xF8F4F3)),
      ProjectTextDisabled(Rgb(0xA5A5A5)),
      EditorTextInfoBackgroundColor(Rgb(0x0069D9)),
      EditorTextInfoColor(Rgb(0xFFFFFF)),
      EditorAlignmentGuideColor(Rgb(0x0000FF)),
      EditorAlignmentGuideTextColor(Rgb(0xFFFFFF)),
      TabbarBackground(Rgb(0xBABABA)),
      TabbarBackgroundSelected(Rgb(0xF8F4F3)),
      TabbarFont(Rgb(0x575757)),
      TabbarBorder(Rgb(0xA5A5A5)),
      TabbarButtonHover(Rgb(0x000000)),
      TabbarButtonActive(Rgb(0x0069D9)) {}

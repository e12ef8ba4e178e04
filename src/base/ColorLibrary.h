#pragma once

#include "claColor.h"

#include <QString>

// Colours as CSS text and back. The model's alpha byte is a transparency (0 opaque); CSS wants
// an opacity, so the conversion turns it around here.
namespace ColorLibrary {

// "#rrggbb" in lower case; with `alpha` and a colour that is not opaque, "rgba(r, g, b, o)" with
// the opacity o in tenths (0, 0.1 ... 0.9, 1).
QString GetCodeOfColor(claColor color, bool alpha);
// The "#rrggbb" code of `color` (its transparency left aside) into `code`, for a writer that puts it
// into a longer text without a string of its own.
void WriteHexCode(claColor color, char16_t (&code)[7]);

// The opaque colour of a typed code: one leading "#" dropped, then characters 1-2, 3-4 and 5-6
// read as hexadecimal red, green and blue. Any text is accepted, since colour fields call this on
// every keystroke: a pair read as a hexadecimal number uses its leading hexadecimal digits only,
// and gives 0 when it has none.
claColor GetColorOfCode(const QString& code);

}  // namespace ColorLibrary

/*
 * Derives light or dark from the palette's window colour and swaps in a newly built colour object
 * when that flips.
 */
#include "claAppearance.h"

#include "claUiColor.h"

#include <QPalette>

claAppearance::claAppearance(const QPalette& palette)
    : mUiColor(std::make_shared<const claUiColor>()), mDark(IsDarkPalette(palette)) {}

claAppearance::~claAppearance() = default;

bool claAppearance::IsDarkPalette(const QPalette& palette) {
  // Lightness runs from 0 to 255: 127 counts as dark, 128 as light.
  return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

bool claAppearance::PaletteChanged(const QPalette& palette) {
  const bool dark = IsDarkPalette(palette);
  if (dark == mDark) return false;
  mDark = dark;
  AppearanceChanged();
  return true;
}

void claAppearance::AppearanceChanged() { mUiColor = std::make_shared<const claUiColor>(); }

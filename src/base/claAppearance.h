#pragma once

#include <memory>

class QPalette;
class claUiColor;

// Keeps the application's current appearance colours and renews them when the system's appearance
// turns from light to dark or back. The application calls PaletteChanged from its ThemeChange and
// ApplicationPaletteChange events; views take UiColor() when they draw and may hold it while they do,
// so a replaced object lives on until the last view lets it go.
class claAppearance {
 public:
  explicit claAppearance(const QPalette& palette);
  ~claAppearance();

  std::shared_ptr<const claUiColor> UiColor() const { return mUiColor; }
  bool IsDark() const { return mDark; }

  // Answers true when the palette shows the other appearance and a fresh claUiColor took the
  // place of the previous one. Palette changes within one appearance renew nothing.
  bool PaletteChanged(const QPalette& palette);

  // Replaces the colours with a fresh object, whatever the palette.
  void AppearanceChanged();

  // Dark when the window colour is darker than mid-grey (Qt 6.4 reports no colour scheme).
  static bool IsDarkPalette(const QPalette& palette);

 private:
  std::shared_ptr<const claUiColor> mUiColor;
  bool mDark;
};

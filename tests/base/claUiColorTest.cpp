/*
 * Checks the fixed user interface colours and the light or dark choice that decides when their
 * record is made anew. The first test reads a default-made claUiColor, the second puts palettes to
 * claAppearance::IsDarkPalette, and the third takes one claAppearance from light to dark and back.
 * That last test tells a renewed record from a kept one by comparing shared pointers, so it holds
 * on to the earlier records.
 */
#include "claAppearance.h"
#include "claUiColor.h"

#include <QPalette>
#include <gtest/gtest.h>

TEST(UiColor, HoldsTheFixedOpaqueColours) {
  const claUiColor c;
  struct Row {
    const char* name;
    claColor value;
    quint32 rgb;
  } rows[] = {
      {"ComponentsItem", c.ComponentsItem, 0x707076},
      {"ComponentsItemSelected", c.ComponentsItemSelected, 0x3875D7},
      {"ComponentsFont", c.ComponentsFont, 0xFFFFFF},
      {"ComponentsBackground", c.ComponentsBackground, 0x4C4C54},
      {"Link", c.Link, 0xFFFFFF},
      {"PropertiesBackground", c.PropertiesBackground, 0xF8F4F3},
      {"PropertiesSectionBackground", c.PropertiesSectionBackground, 0x0069D9},
      {"PropertiesSectionText", c.PropertiesSectionText, 0xFFFFFF},
      {"BorderGrey", c.BorderGrey, 0xA5A5A5},
      {"ProjectBackground", c.ProjectBackground, 0xF8F4F3},
      {"ProjectText", c.ProjectText, 0x575757},
      {"ProjectSelection", c.ProjectSelection, 0x0069D9},
      {"ProjectSelectionText", c.ProjectSelectionText, 0xFFFFFF},
      {"ProjectDropBackground", c.ProjectDropBackground, 0xC2D6F3},
      {"ProjectDropBorder", c.ProjectDropBorder, 0x0069D9},
      {"ProjectSelectionDropBorder", c.ProjectSelectionDropBorder, 0xFFFFFF},
      {"WindowButtonText", c.WindowButtonText, 0x575757},
      {"WindowButtonTextDisabled", c.WindowButtonTextDisabled, 0xA5A5A5},
      {"WindowButtonTextActive", c.WindowButtonTextActive, 0x000000},
      {"WindowButtonBackground", c.WindowButtonBackground, 0xF8F4F3},
      {"ProjectTextDisabled", c.ProjectTextDisabled, 0xA5A5A5},
      {"EditorTextInfoBackgroundColor", c.EditorTextInfoBackgroundColor, 0x0069D9},
      {"EditorTextInfoColor", c.EditorTextInfoColor, 0xFFFFFF},
      {"EditorAlignmentGuideColor", c.EditorAlignmentGuideColor, 0x0000FF},
      {"EditorAlignmentGuideTextColor", c.EditorAlignmentGuideTextColor, 0xFFFFFF},
      {"TabbarBackground", c.TabbarBackground, 0xBABABA},
      {"TabbarBackgroundSelected", c.TabbarBackgroundSelected, 0xF8F4F3},
      {"TabbarFont", c.TabbarFont, 0x575757},
      {"TabbarBorder", c.TabbarBorder, 0xA5A5A5},
      {"TabbarButtonHover", c.TabbarButtonHover, 0x000000},
      {"TabbarButtonActive", c.TabbarButtonActive, 0x0069D9},
  };
  // The 31 is written by hand: a colour added to the record changes its size and stops the build
  // here until this number is raised, which is the moment to add its row above.
  static_assert(sizeof(claUiColor) == 31 * sizeof(claColor), "every colour of the record is in the table");
  for (const Row& r : rows) {
    EXPECT_EQ(r.value.packed, r.rgb) << r.name;  // transparency byte 0: opaque
    // QColor counts the other way round, with alpha 255 as opaque, so the zero transparency byte
    // has to come out as full alpha: 0x3875D7 is expected as red 0x38, green 0x75, blue 0xD7,
    // alpha 0xFF.
    EXPECT_EQ(r.value.ToQColor(), QColor(QRgb(0xFF000000u | r.rgb))) << r.name;
  }
}

TEST(UiColor, DarknessFollowsTheWindowColour) {
  struct Case {
    const char* name;
    QColor window;
    bool dark;
  } cases[] = {
      {"light grey window", QColor(0xEF, 0xEF, 0xEF), false},
      {"white window", Qt::white, false},
      {"dark window", QColor(0x2D, 0x2D, 0x2D), true},
      {"black window", Qt::black, true},
      {"just below mid grey", QColor(127, 127, 127), true},
      {"mid grey", QColor(128, 128, 128), false},
  };
  // Every window colour here is a grey with three equal channels, so the rows fix where the switch
  // lies (127 is dark, 128 is light) but not how unequal channels are weighed.
  for (const Case& c : cases) {
    QPalette palette;
    palette.setColor(QPalette::Window, c.window);
    EXPECT_EQ(claAppearance::IsDarkPalette(palette), c.dark) << c.name;
  }
}

TEST(UiColor, AppearanceChangeReplacesTheRecordWithEqualValues) {
  QPalette light, dark;
  light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));

  claAppearance appearance(light);
  EXPECT_FALSE(appearance.IsDark());
  // Holding this pointer keeps the first record alive, so a later record cannot get the same
  // address and the pointer comparisons below stay meaningful.
  const std::shared_ptr<const claUiColor> first = appearance.UiColor();
  ASSERT_TRUE(first);

  // A palette change within the same appearance renews nothing.
  QPalette otherLight = light;
  // 0xEF to 0xFA changes the palette but stays on the light side, so the answer is false and the
  // very same record is expected.
  otherLight.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
  EXPECT_FALSE(appearance.PaletteChanged(otherLight));
  EXPECT_EQ(appearance.UiColor(), first);

  EXPECT_TRUE(appearance.PaletteChanged(dark));
  EXPECT_TRUE(appearance.IsDark());
  const std::shared_ptr<const claUiColor> second = appearance.UiColor();
  EXPECT_NE(second, first);
  // A view still holding the old record keeps it valid, and the values are the same.
  EXPECT_EQ(std::memcmp(first.get(), second.get(), sizeof(claUiColor)), 0);

  EXPECT_TRUE(appearance.PaletteChanged(light));
  EXPECT_FALSE(appearance.IsDark());
  // Going back to light must give a record other than the dark one; nothing here asks whether it
  // is the first one again.
  EXPECT_NE(appearance.UiColor(), second);
}

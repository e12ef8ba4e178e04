#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claPadding.h"
#include "claProject.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditColor.h"
#include "claPropertyEditFile.h"
#include "claPropertyEditPopup.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditTextSizeReduce.h"
#include "claPropertyRows.h"
#include "claPropertyRowsPanel.h"
#include "claPropertySeperator.h"

#include <gtest/gtest.h>

TEST(PropertyRowsPanel, PartsAppendTheirRowsToASectionOfThePanel) {
  claProject project;
  claDynamicVariables& d = project.Dyn();
  d.SetDefault(u"Height", qint64(50));
  claPadding padding(&d, QString(), &project, true);
  claPropertyEditSection section(QStringLiteral("Padding"));
  claPropertyRows rows;
  padding.CallBuildProperties(&rows, false);
  claPropertyRowsPanel::Deliver(&section, rows);
  ASSERT_EQ(section.RowCount(), 4);
  auto* top = dynamic_cast<claPropertyEditTextSizeReduce*>(section.Row(3));
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->CallChangeValue(QStringLiteral("8")));
  EXPECT_EQ(d.GetInt(u"PaddingTop"), 8);
  EXPECT_EQ(d.GetInt(u"Height"), 58);
  EXPECT_FALSE(top->CallChangeValue(QStringLiteral("8")));  // unchanged: nothing written
  EXPECT_FALSE(top->CallChangeValue(QStringLiteral("many")));  // not a number: refused
  EXPECT_EQ(d.GetInt(u"Height"), 58);
}

TEST(PropertyRowsPanel, EffectsRowsNestTheStatePartsRows) {
  claProject project;
  claDynamicVariables d;
  claEffects effects(&d, QStringLiteral("E"), &project);
  effects.HoverBackground = new claBackground(&d, QStringLiteral("EHover"), &project, true, claColor(), true, false);
  d.Assign(u"EHoverChangeBackground", true);
  claPropertyEditSection section(QStringLiteral("Effects"));
  claPropertyRows rows;
  effects.CallBuildProperties(&rows, true);
  claPropertyRowsPanel::Deliver(&section, rows);
  // heading, switch, then the background's colour, picture (the clip row comes with the
  // background editors)
  ASSERT_EQ(section.RowCount(), 4);
  EXPECT_NE(dynamic_cast<claPropertySeperator*>(section.Row(1)), nullptr);
  EXPECT_NE(dynamic_cast<claPropertyEditCheckbox*>(section.Row(2)), nullptr);
  EXPECT_NE(dynamic_cast<claPropertyEditColor*>(section.Row(3)), nullptr);
  EXPECT_NE(dynamic_cast<claPropertyEditFile*>(section.Row(4)), nullptr);
}

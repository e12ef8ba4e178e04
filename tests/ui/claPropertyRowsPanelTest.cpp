#include "Multilingual.h"
#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFormElement.h"
#include "claItemForm.h"
#include "claPadding.h"
#include "claProject.h"
#include "claPropertyEditButtonTextArea.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditColor.h"
#include "claPropertyEditFile.h"
#include "claPropertyEditFileVideoBackground.h"
#include "claPropertyEditPopup.h"
#include "claPropertyEditPopupBackground.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditSliderColor.h"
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
  // heading, switch, then the background's switchable colour, clip menu and picture
  ASSERT_EQ(section.RowCount(), 5);
  EXPECT_NE(dynamic_cast<claPropertySeperator*>(section.Row(1)), nullptr);
  EXPECT_NE(dynamic_cast<claPropertyEditCheckbox*>(section.Row(2)), nullptr);
  EXPECT_NE(dynamic_cast<claPropertyEditSliderColor*>(section.Row(3)), nullptr);
  EXPECT_NE(dynamic_cast<claPropertyEditPopupBackground*>(section.Row(4)), nullptr);
  EXPECT_NE(dynamic_cast<claPropertyEditFile*>(section.Row(5)), nullptr);
}

// A background that can switch its colour off and play a video gets the switchable colour with
// its opacity slider, the clip menu and the video row that makes the poster, bound to its keys.
TEST(PropertyRowsPanel, BackgroundRowsBecomeTheirOwnEditors) {
  claProject project;
  claDynamicVariables& d = project.Dyn();
  claBackground background(&d, QStringLiteral("Bg"), &project, true, claColor(), true, true);
  claPropertyEditSection section(QStringLiteral("Background"));
  claPropertyRows rows;
  background.CallBuildProperties(&rows, true);
  claPropertyRowsPanel::Deliver(&section, rows);
  ASSERT_GE(section.RowCount(), 4);
  auto* colour = dynamic_cast<claPropertyEditSliderColor*>(section.Row(1));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->Value(), QStringLiteral("BgBackgroundColor"));
  EXPECT_EQ(colour->MaxValue(), 100);
  auto* clips = dynamic_cast<claPropertyEditPopupBackground*>(section.Row(2));
  ASSERT_NE(clips, nullptr);
  EXPECT_EQ(clips->Value(), QStringLiteral("BgClip"));
  EXPECT_EQ(clips->Prefix(), QStringLiteral("Bg"));
  ASSERT_GE(clips->Menu().size(), 2u);
  EXPECT_EQ(clips->Menu()[0].tag, claValue(qint64(0)));
  EXPECT_FALSE(clips->Menu()[1].hasTag);  // the separator
  claPropertyEditFileVideoBackground* video = nullptr;
  for (qsizetype i = 3; i <= section.RowCount() && !video; ++i)
    video = dynamic_cast<claPropertyEditFileVideoBackground*>(section.Row(i));
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->FileId(), QStringLiteral("BgBackgroundVideoId"));
  EXPECT_EQ(video->HasFile(), QStringLiteral("BgBackgroundHasVideo"));
  EXPECT_EQ(video->Background(), &background);
}

// A row may follow another row's check box (the border colour follows "has border"): it starts
// enabled as the box is ticked and changes with every click on the box.
TEST(PropertyRowsPanel, ARowFollowsTheCheckBoxOfAnEarlierRow) {
  claProject project;
  claDynamicVariables& d = project.Dyn();
  d.SetDefault(u"HasBorder", false);
  d.SetDefault(u"BorderWidth", qint64(3));
  d.SetDefault(u"BorderColor", claColor(0, 0, 0));
  claPropertyRows rows;
  claPropertyRow& width = rows.Append(claPropertyRow::Bound(claPropertyRow::Kind::Text, &d, QStringLiteral("W"),
                                                            QStringLiteral("BorderWidth")));
  width.checkboxKey = QStringLiteral("HasBorder");
  width.project = &project;
  rows.Append(claPropertyRow::Bound(claPropertyRow::Kind::Color, &d, QStringLiteral("C"), QStringLiteral("BorderColor")))
      .enabledBy = QStringLiteral("HasBorder");
  // A row naming a box no earlier row has stays enabled.
  rows.Append(claPropertyRow::Bound(claPropertyRow::Kind::Color, &d, QStringLiteral("F"), QStringLiteral("FillColor")))
      .enabledBy = QStringLiteral("HasFill");
  claPropertyEditSection section(QStringLiteral("Shape"));
  claPropertyRowsPanel::Deliver(&section, rows);
  ASSERT_EQ(section.RowCount(), 3);
  auto* box = dynamic_cast<claPropertyEdit*>(section.Row(1));
  auto* colour = dynamic_cast<claPropertyEditColor*>(section.Row(2));
  auto* fill = dynamic_cast<claPropertyEditColor*>(section.Row(3));
  ASSERT_TRUE(box && colour && fill);
  EXPECT_FALSE(colour->Enabled());
  EXPECT_TRUE(fill->Enabled());
  box->SetWidth(200);
  for (const bool ticked : {true, false}) {
    ASSERT_TRUE(box->CallMouseDown(10, 5));  // the check box sits in the caption half
    box->CallMouseUp(10, 5);
    EXPECT_EQ(d.GetBool(u"HasBorder"), ticked);
    EXPECT_EQ(colour->Enabled(), ticked);
  }
}

// The texts of a note and of a text area take line breaks: their panel row opens the text
// dialog on the element's "Text" instead of a one-line field.
TEST(PropertyRowsPanel, NoteAndTextAreaTextsAreEditedInTheTextDialog) {
  claProject project;
  auto form = claPageItem::New<claItemForm>(&project, nullptr, 1);
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  const struct {
    const char* kind;
    const char* caption;
  } kinds[] = {{"Note", "FormElementText"}, {"Textarea", "FormElementTextareaDefaultText"}};
  for (const auto& [kind, caption] : kinds) {
    SCOPED_TRACE(kind);
    claFormElement& element = *form->Append(claFormElement::Create(QString::fromLatin1(kind), nullptr, &project));
    claPropertyRows rows;
    element.CallBuildProperties(&rows, false);
    claPropertyEditSection section(QStringLiteral("Element"));
    claPropertyRowsPanel::Deliver(&section, rows);
    int textRows = 0;
    for (qsizetype i = 1; i <= section.RowCount(); ++i) {
      auto* text = dynamic_cast<claPropertyEditButtonTextArea*>(section.Row(i));
      if (!text) continue;
      EXPECT_EQ(text->Key(), QStringLiteral("Text"));
      EXPECT_EQ(text->Dyn(), &element.Record());
      EXPECT_EQ(text->Caption(), Multilingual::GetString(QString::fromLatin1(caption)));
      ++textRows;
    }
    EXPECT_EQ(textRows, 1);
  }
}

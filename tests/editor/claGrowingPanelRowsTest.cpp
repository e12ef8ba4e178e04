// A row of the selected item's panel that leaves its content taller than its frame grows the item
// in the row's own step, through the panel's real rows; a height typed into the frame's own row
// below what the content needs is raised to that need in the same step.
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claItemForm.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProperties.h"
#include "claPropertyEdit.h"
#include "claPropertyEditSection.h"
#include "claPropertySections.h"
#include "claPropertySectionsPanel.h"
#include "claSpace.h"
#include "claToolItem.h"
#include "claUndoManager.h"

#include <gtest/gtest.h>

namespace {

// The first row captioned with the text of `captionKey` in the section titled with that of `sectionKey`.
claPropertyEdit* RowCaptioned(const claProperties& content, const char* sectionKey, const char* captionKey) {
  // Rows are found by the text they show, so the language file has to be loaded before this is
  // called, or the keys cannot be matched to their captions.
  const QString title = Multilingual::GetString(QString::fromLatin1(sectionKey));
  const QString caption = Multilingual::GetString(QString::fromLatin1(captionKey));
  // Sections and their rows count from 1, with the count itself as the last valid index.
  for (qsizetype i = 1; i <= content.SectionCount(); ++i) {
    claPropertyEditSection* s = content.Section(i);
    if (s->Title() != title) continue;
    // Rows of another type come out of the cast as null and are passed over. If no row fits in
    // this section, the search goes on to later ones with the same title.
    for (qsizetype j = 1; j <= s->RowCount(); ++j)
      if (auto* row = dynamic_cast<claPropertyEdit*>(s->Row(j)); row && row->Caption() == caption) return row;
  }
  // Callers check for null before they use the row.
  return nullptr;
}

}  // namespace

TEST(GrowingPanelRows, ARowThatMakesTheContentTallerGrowsTheItemInItsStep) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  // `section` and `caption` are language keys used to find the row, while `key` names the stored
  // value that the row writes and that undo must bring back.
  struct Case {
    const char* name;
    const char* section;
    const char* caption;
    const char* key;
    const char* entry;
    bool grows;
  } const cases[] = {
      {"the form's own row: the space below each field", "FormPropertyForm", "FormPropertyMarginHorizontal",
       "MarginHorizontal", "60", true},
      {"a part's row: the Send button's height", "ButtonPropertyButton", "ButtonPropertyHeight", "ButtonHeight", "150",
       true},
      {"a row that needs no more room", "FormPropertyForm", "FormPropertyMarginHorizontal", "MarginHorizontal", "5",
       false},
      {"the frame's own Height row, typed lower", "ItemPropertyItem", "ItemPropertyHeight", "Height", "100", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared first and so destroyed last: the sections and rows built below work on items this
    // project owns.
    claProject project;
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    claPage& page = *project.Page.back();
    page.Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QString()));
    claPageArea& area = *page.Area.back();
    // Lower than the form's 340, so the area's real height depends on the form, and growth of the
    // form can be seen in it.
    area.Dyn().Assign(u"Height", qint64(100));
    auto made = claPageItem::New<claItemForm>(&project, nullptr, 3);
    claToolItemForm::SetDefaultElements(*made);
    made->SaveContent();
    made->Dyn().Assign(u"Width", qint64(400));
    made->Dyn().Assign(u"Height", qint64(340));
    made->Dyn().Assign(u"HasPrivacyOptIn", false);
    // Taken before the move below, which leaves `made` empty; the form itself stays at the same
    // address.
    claItemForm& form = *made;
    area.Item().push_back(std::move(made));
    // Slot 0 is null and the selected items start at 1, the same counting as in the panel's
    // sections and rows.
    area.Selected = {nullptr, &form};

    claPropertySections sections;
    form.CallBuildPropertiesSelected(&sections);
    claProperties content;
    // The item describes its sections, and Fill turns them into the rows that are then searched,
    // so the change below takes the panel's path and does not write to the item directly.
    claPropertySectionsPanel::Fill(content, sections);
    claPropertyEdit* row = RowCaptioned(content, c.section, c.caption);
    ASSERT_NE(row, nullptr);
    const QString key = QString::fromLatin1(c.key);
    const claValue valueBefore = form.Dyn().Value(key);
    const qint64 heightBefore = form.Dyn().GetInt(u"Height");
    const qint64 areaBefore = area.GetAreaHeight();
    claUndoManager& journal = *project.UndoManager();
    const qsizetype steps = journal.StepNames().size();

    row->CallSetFocus();
    ASSERT_TRUE(row->CallChangeValue(QString::fromLatin1(c.entry)));
    // The row's value and the height that follows from it must share one step; with two, the
    // single undo below would take back only half of the change.
    EXPECT_EQ(journal.StepNames().size(), steps + 1);
    const qint64 height = form.Dyn().GetInt(u"Height");
    if (c.grows) {
      EXPECT_GT(height, heightBefore);
      EXPECT_EQ(area.GetAreaHeight() - areaBefore, height - heightBefore) << "the area grows with the form";
    } else if (key == QLatin1String("Height")) {
      // Lower than the fields need: the frame still holds them, at just what they need.
      form.MeasureContent();
      const claDynamicVariables& d = form.Dyn();
      // MinHeight covers the content alone, so borders and paddings are added to get the frame.
      // With a MinHeight of 300, paddings of 10 and no borders, the frame would need 320. The
      // measuring comes first, so that MinHeight belongs to the present content.
      const qint64 needed = d.GetInt(u"BorderTopWidth") + d.GetInt(u"PaddingTop") + form.MinHeight +
                            d.GetInt(u"PaddingBottom") + d.GetInt(u"BorderBottomWidth");
      // Shows that the typed 100 really was too low; otherwise the next check would say nothing
      // about raising it.
      EXPECT_GT(needed, 100);
      EXPECT_EQ(height, needed) << "the frame holds its content whatever height was typed";
    } else {
      EXPECT_EQ(height, heightBefore);
    }
    // One undo has to restore the row's value, the form's height and the area's height together.
    journal.Undo();
    EXPECT_EQ(form.Dyn().Value(key), valueBefore);
    EXPECT_EQ(form.Dyn().GetInt(u"Height"), heightBefore);
    EXPECT_EQ(area.GetAreaHeight(), areaBefore);
  }
}

// A row of the frame's own size or place that takes its bottom down pushes what lies below in its
// column by as far as the bottom went, in the row's step; one that raises the bottom moves
// nothing. A larger height typed into the row once left the frame over the block below it.
TEST(GrowingPanelRows, ARowThatLowersTheFramesBottomPushesWhatLiesBelow) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  struct Case {
    const char* name;
    const char* caption;
    const char* entry;
    // How far the block below must move, which is how far the frame's bottom goes down from 100 +
    // 100 = 200. Height 160 puts it at 260, a push of 60; Top 130 puts it at 230, a push of 30.
    // Top 50 and Height 60 raise it to 150 and 160, and the width leaves it alone, so these push
    // nothing.
    qint64 pushed;
  } const cases[] = {
      {"the Height row, typed larger", "ItemPropertyHeight", "160", 60},
      {"the Top row, typed lower", "ItemPropertyTop", "130", 30},
      {"the Top row, typed higher", "ItemPropertyTop", "50", 0},
      {"the Height row, typed smaller", "ItemPropertyHeight", "60", 0},
      {"the Width row", "ItemPropertyWidth", "300", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claProject project;
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    claPage& page = *project.Page.back();
    page.Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QString()));
    claPageArea& area = *page.Area.back();
    // High enough for the largest push: the block below then ends at 290 + 40 = 330.
    area.Dyn().Assign(u"Height", qint64(400));
    const auto add = [&](qint64 id, qint64 left, qint64 top, qint64 width, qint64 height) -> claPageItem& {
      auto item = claItemFactory::Create(QStringLiteral("Shape"), &project, std::make_unique<claDynamicVariables>(&project));
      item->Dyn().Assign(u"Id", id);
      for (auto [key, value] : {std::pair{u"Left", left}, {u"Top", top}, {u"Width", width}, {u"Height", height}})
        item->Dyn().Assign(key, value);
      // The reference is taken before the item moves into the area, and stays valid because only
      // the ownership changes hands.
      claPageItem& ref = *item;
      area.Item().push_back(std::move(item));
      return ref;
    };
    claPageItem& frame = add(3, 100, 100, 200, 100);
    // Spans 150 to 250, inside the frame's column of 100 to 300, and starts 30 under its bottom.
    // With Top 130 the frame only reaches its edge at 230, yet it still has to move: the push
    // follows the bottom's movement, not an overlap.
    claPageItem& below = add(4, 150, 230, 100, 40);
    // Starts at 400, outside the column. Even the frame widened to 300 ends exactly there and does
    // not reach into it.
    claPageItem& aside = add(5, 400, 230, 100, 40);
    area.Selected = {nullptr, &frame};

    claPropertySections sections;
    frame.CallBuildPropertiesSelected(&sections);
    claProperties content;
    claPropertySectionsPanel::Fill(content, sections);
    claPropertyEdit* row = RowCaptioned(content, "ItemPropertyItem", c.caption);
    ASSERT_NE(row, nullptr);
    claUndoManager& journal = *project.UndoManager();
    const qsizetype steps = journal.StepNames().size();
    row->CallSetFocus();
    ASSERT_TRUE(row->CallChangeValue(QString::fromLatin1(c.entry)));
    EXPECT_EQ(journal.StepNames().size(), steps + 1);
    // For a typed height of 160 this is 230 + 60 = 290, which keeps the gap of 30 under the new
    // bottom at 260.
    EXPECT_EQ(below.Dyn().GetInt(u"Top"), 230 + c.pushed);
    EXPECT_EQ(below.Dyn().GetInt(u"Left"), 150);
    EXPECT_EQ(aside.Dyn().GetInt(u"Top"), 230) << "outside the frame's column";
    journal.Undo();
    EXPECT_EQ(below.Dyn().GetInt(u"Top"), 230) << "one undo takes the push back with the row's change";
    EXPECT_EQ(frame.Dyn().GetInt(u"Top"), 100);
    EXPECT_EQ(frame.Dyn().GetInt(u"Height"), 100);
  }
}

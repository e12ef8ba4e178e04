/*
 * Checks which rows the properties panel offers for a selected page item and what editing them
 * does to the item. BuildSelected asks an item to describe itself as sections and fills a panel
 * content from them, and Kinds turns a section's rows into a string of letters, so a layout can be
 * compared as text. The other tests reach rows by number, and those numbers follow from the same
 * layout, so a row added near the top shifts them all. Row edits go through focus first and value
 * second, because a size row measures its change from the width it held at focus.
 */
#include "model/ItemFixture.h"
#include "Multilingual.h"
#include "claItemFactory.h"
#include "claProperties.h"
#include "claPropertiesOpen.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditPopupAnimation.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditSlider.h"
#include "claPropertyEditText.h"
#include "claPropertyEditTextItemSize.h"
#include "claPropertyMessage.h"
#include "claPropertySections.h"
#include "claPropertySectionsPanel.h"
#include "claPropertySeperator.h"

#include <gtest/gtest.h>

namespace {
// The kinds of a section's rows: T text, S size, C check box, L slider, A animation, - separator,
// M message.
QString Kinds(const claPropertyEditSection& s) {
  QString out;
  // Sections and rows are numbered from 1 here, so the loop includes RowCount itself.
  for (qsizetype i = 1; i <= s.RowCount(); ++i) {
    claPropertyElement* r = s.Row(i);
    // The size row is asked for ahead of the plain text row, so that one which is also a text row
    // still gives S; a kind not listed gives '?', which no expected string contains.
    if (dynamic_cast<claPropertyEditTextItemSize*>(r)) out += 'S';
    else if (dynamic_cast<claPropertyEditText*>(r)) out += 'T';
    else if (dynamic_cast<claPropertyEditCheckbox*>(r)) out += 'C';
    else if (dynamic_cast<claPropertyEditSlider*>(r)) out += 'L';
    else if (dynamic_cast<claPropertyEditPopupAnimation*>(r)) out += 'A';
    else if (dynamic_cast<claPropertySeperator*>(r)) out += '-';
    else if (dynamic_cast<claPropertyMessage*>(r)) out += 'M';
    else out += '?';
  }
  return out;
}

// The panel content made from what a selected item describes.
void BuildSelected(claPageItem& item, claProperties& content) {
  // The sections live only until this function returns, while the callers go on reading and
  // editing the rows in content.
  claPropertySections sections;
  item.CallBuildPropertiesSelected(&sections);
  claPropertySectionsPanel::Fill(content, sections);
}

// Adds one section of its own and counts how often it was asked, which shows whether the common
// code reached the type at all.
class TypedItem : public TestItem {
 public:
  int typeSections = 0;

 protected:
  void Event_BuildPropertiesSelected(claPropertySections* p) override {
    ++typeSections;
    p->AddSection(QStringLiteral("Type"));
  }
};
}  // namespace

TEST(ItemProperties, TheCommonSectionComesFirstThenTheTypes) {
  ItemFixture f;
  auto item = claPageItem::New<TypedItem>(&f.project, nullptr, 1);
  claProperties content;
  BuildSelected(*item, content);
  ASSERT_EQ(content.SectionCount(), 2);
  EXPECT_EQ(content.Section(1)->Title(), Multilingual::GetString("ItemPropertyItem"));
  // Identifier, position and size, then the padding, background and border rows, each block
  // after a separator, then opacity, rotation and the two animations.
  const QString kinds = Kinds(*content.Section(1));
  // The letters give the row numbers: 1 is the identifier, 3 and 4 the position, 5 and 6 the size,
  // 7 the check box.
  EXPECT_TRUE(kinds.startsWith("T-TTSSC-TTTT-")) << kinds.toStdString();
  EXPECT_TRUE(kinds.endsWith("LL-AA")) << kinds.toStdString();
  // The start holds three separators and the end one, so five leaves exactly one between them, the
  // one that parts background from border.
  EXPECT_EQ(kinds.count('-'), 5) << kinds.toStdString();
  // The panel holds the item's own record, not a copy, so sections opened or closed there are
  // remembered by the item.
  EXPECT_EQ(content.Open(), item->PropertiesOpen);
  EXPECT_EQ(item->typeSections, 1);
}

TEST(ItemProperties, ALockedItemShowsOnlyTheNoticeAndAGroupNoBoxParts) {
  ItemFixture f;
  auto locked = claPageItem::New<TypedItem>(&f.project, nullptr, 1);
  locked->Dyn().Assign(u"Locked", true);
  claProperties content;
  BuildSelected(*locked, content);
  ASSERT_EQ(content.SectionCount(), 1);
  EXPECT_EQ(Kinds(*content.Section(1)), "M");
  // A locked item's type is not even asked for its rows.
  EXPECT_EQ(locked->typeSections, 0);

  auto group = claItemFactory::Create("Group", &f.project, nullptr);
  claProperties groupContent;
  BuildSelected(*group, groupContent);
  EXPECT_EQ(Kinds(*groupContent.Section(1)), "T-TTSSCLL-AA");
}

TEST(ItemProperties, SizeRowsScaleTheOtherDimensionOnlyWithTheRatioLocked) {
  ItemFixture f;
  auto item = f.NewItem(1);
  item->Dyn().Assign(u"Width", qint64(50));
  item->Dyn().Assign(u"Height", qint64(100));
  claProperties content;
  BuildSelected(*item, content);
  claPropertyEditSection* s = content.Section(1);
  // Row 5 is the first S of "T-TTSSC", the width.
  auto* width = dynamic_cast<claPropertyEditTextItemSize*>(s->Row(5));
  ASSERT_TRUE(width);
  ASSERT_TRUE(width->CallSetFocus());  // the edit begins: the width is remembered
  EXPECT_TRUE(width->CallChangeValue("75"));
  EXPECT_EQ(item->Dyn().GetInt(u"Height"), 100);
  item->Dyn().Assign(u"KeepAspectRatio", true);
  // Focus is taken again so that 75 is the remembered width: 150 / 75 doubles the height from 100
  // to 200. Measured from the first width of 50 it would become 300.
  ASSERT_TRUE(width->CallSetFocus());
  EXPECT_TRUE(width->CallChangeValue("150"));
  EXPECT_EQ(item->Dyn().GetInt(u"Height"), 200);
  auto* left = dynamic_cast<claPropertyEditText*>(s->Row(3));
  left->CallSetFocus();
  left->CallChangeValue("12.6");
  // Fractions are rounded to the nearest whole, not cut off: 12.6 gives 13.
  EXPECT_EQ(item->Dyn().GetInt(u"Left"), 13);
  auto* id = dynamic_cast<claPropertyEditText*>(s->Row(1));
  id->CallSetFocus();
  id->CallChangeValue(QString::fromUtf8("Über uns #1"));
  // The umlaut, the blanks and the # are dropped, not replaced.
  EXPECT_EQ(item->Dyn().GetString(u"HtmlId"), "beruns1");
}

TEST(ItemProperties, AnimationPopupOffersTheTriggerNamesOfTheShownPage) {
  ItemFixture f;
  auto page = std::make_unique<claPage>(&f.project, nullptr, 1, 0, "Page");
  page->Area.push_back(std::make_unique<claPageArea>(&f.project, nullptr, 2, "A"));
  auto trigger = claItemFactory::Create("Animation", &f.project, nullptr);
  trigger->Dyn().Assign(u"AnimationName", "fade in!");
  // The first area pushed is found at index 1, as slot 0 of the list is already taken.
  page->Area[1]->Item().push_back(std::move(trigger));
  EXPECT_EQ(claPropertyEditPopupAnimation::AnimationNames(page.get()), QStringList{"fadein"});
  EXPECT_TRUE(claPropertyEditPopupAnimation::AnimationNames(nullptr).isEmpty());
}

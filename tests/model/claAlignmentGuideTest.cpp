/*
 * Checks that a duplicated guide can change without touching its source, and that a selection
 * record starts with null pointers and keeps those it is given.
 */
#include "ItemFixture.h"
#include "claAlignmentGuide.h"
#include "claEditorSelection.h"

#include <gtest/gtest.h>

TEST(AlignmentGuide, DuplicateIsASeparateGuideWithTheSameValues) {
  claAlignmentGuide guide(120, 1);
  auto copy = guide.Duplicate();
  EXPECT_EQ(copy->Pos, 120);
  EXPECT_EQ(copy->Alignment, 1);
  copy->Pos = 7;
  EXPECT_EQ(guide.Pos, 120);
}

TEST(EditorSelection, ANewRecordIsEmptyAndNamesWhatItIsGiven) {
  ItemFixture f;
  claEditorSelection none;
  EXPECT_EQ(none.Page, nullptr);
  EXPECT_EQ(none.Area, nullptr);
  EXPECT_EQ(none.Space, nullptr);
  EXPECT_EQ(none.Item, nullptr);
  EXPECT_EQ(none.Dyn, nullptr);
  f.space->Item.push_back(f.NewItem(4));
  // A new space already has an entry at index 0, so the pushed item is at 1.
  claEditorSelection found{nullptr, &f.area, f.space.get(), f.space->Item[1].get(), &f.space->Item[1]->Dyn()};
  EXPECT_EQ(found.Item->Dyn().GetInt(u"Id"), 4);
}

/*
 * Checks how a page area keeps its list of spaces in order and how it is written to and read from
 * a binary record. The record holds the area's value store, the index of the last space, an item
 * count and the items for each space, then the guide count and the guides. Loading ends with the
 * same tidy-up as SkipToSpace, so a filled last space gains an empty one and surplus empty ones
 * go. The later tests cover older formats, cancelled saves and damaged bytes.
 */
#include "AreaFixture.h"
#include "claAlignmentGuide.h"
#include "claException.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Gives the number of real items, which is one less than the list's size because index 0 holds
// none.
qint64 Count(const claPageArea& area, size_t space) { return area.Space[space]->Count(); }

}  // namespace

// The list is tidied before the target is resolved: with three filled spaces, -1 shows index 3,
// the space just appended, and not index 2. A target past the end goes to 0, as does 5 when there
// is a single empty space.
TEST(PageAreaSpaces, SkipToSpaceKeepsOneEmptySpaceAtTheEndAndWrapsAround) {
  struct Row {
    const char* name;
    std::vector<int> items;  // items per space before the call
    qint64 n;
    size_t spacesAfter;
    qint64 shownAfter;
  } rows[] = {
      {"last of three, last empty", {1, 1, 0}, -1, 3, 2},
      {"past the end wraps to 0", {1, 1, 0}, 3, 3, 0},
      {"all filled gains an empty fourth, shown as last", {1, 1, 1}, -1, 4, 3},
      {"only space filled gains a second", {2}, 0, 2, 0},
      {"two trailing empty spaces lose one", {1, 0, 0}, 0, 2, 0},
      {"a single empty space stays", {0}, 5, 1, 0},
  };
  for (const Row& r : rows) {
    AreaFixture f;
    auto area = f.NewArea();
    for (size_t s = 0; s < r.items.size(); ++s) {
      // One push is enough, as s grows by one per round; it also creates the spaces that are to
      // stay empty and get no item.
      if (area->Space.size() <= s) area->Space.push_back(std::make_unique<claSpace>(area.get()));
      for (int i = 0; i < r.items[s]; ++i) f.AddItem(*area, s);
    }
    // Adds an entry even where space 0 has no item, a null one, so that the size of 1 expected
    // below proves the selection was reset in each row.
    area->Selected.push_back(area->Space[0]->Item.size() > 1 ? area->Space[0]->Item[1].get() : nullptr);
    area->SkipToSpace(r.n);
    EXPECT_EQ(area->Space.size(), r.spacesAfter) << r.name;
    EXPECT_EQ(area->SpacePos, r.shownAfter) << r.name;
    // Compares addresses, because Item() has to give the shown space's own list and not a copy.
    // The next test adds an item through it.
    EXPECT_EQ(&area->Item(), &area->Space[size_t(area->SpacePos)]->Item) << r.name;
    EXPECT_EQ(area->Selected.size(), 1u) << r.name;
  }
}

TEST(PageAreaSpaces, AnItemAddedThroughTheShownListBelongsToTheShownSpaceAndIsSaved) {
  AreaFixture f;
  auto area = f.NewArea();
  auto item = claItemFactory::Create(QStringLiteral("Text"), &f.project, nullptr);
  item->Dyn().Assign(u"Id", qint64(4242));
  // Goes straight into the list without the fixture's helper, so nothing but the list itself can
  // tell the area about the item.
  area->Item().push_back(std::move(item));
  EXPECT_EQ(Count(*area, 0), 1);
  auto loaded = f.Load(f.Save(*area));
  ASSERT_EQ(Count(*loaded, 0), 1);
  EXPECT_EQ(loaded->Space[0]->Item[1]->Dyn().GetInt(u"Id"), 4242);
}

TEST(PageAreaRecord, AnEmptyAreaWritesItsStoreThenTwelveBytes) {
  AreaFixture f;
  auto area = f.NewArea();
  const QByteArray bytes = f.Save(*area);
  const QByteArray store = AreaFixture::StoreBytes(*area);
  // Three integers of 4 bytes: last space index 0, item count 0 and guide count 0. The first is an
  // index and not a count, so one space is written as 0.
  EXPECT_EQ(bytes, QByteArray(store + AreaFixture::Ints({0, 0, 0})));
}

TEST(PageAreaRecord, SpacesAndGuidesFollowTheStoreInOrder) {
  AreaFixture f;
  auto area = f.NewArea();
  f.AddItem(*area, 0);
  f.AddItem(*area, 0);
  area->Space.push_back(std::make_unique<claSpace>(area.get()));
  area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(40, 1));
  const QByteArray bytes = f.Save(*area);
  const QByteArray store = AreaFixture::StoreBytes(*area);
  // Two spaces give the last index 1, followed by the first space's item count 2. The record ends
  // with the second space's 0 items, one guide, its position 40 and its alignment 1.
  ASSERT_TRUE(bytes.startsWith(QByteArray(store + AreaFixture::Ints({1, 2}))));
  EXPECT_TRUE(bytes.endsWith(AreaFixture::Ints({0, 1, 40, 1})));
}

TEST(PageAreaRecord, SavingLoadingAndSavingAgainGivesTheSameBytes) {
  AreaFixture f;
  auto area = f.NewArea(0, QStringLiteral("Template"));
  f.AddItem(*area, 0);
  f.AddItem(*area, 1);
  f.AddItem(*area, 1);
  area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(-12, 0));
  area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(300, 1));
  area->Dyn().Assign(u"Blog", true);
  // Needed for equal bytes: loading appends an empty space after a filled last one, so without
  // this call the second save would hold a space more than the first.
  area->SkipToSpace(0);
  const QByteArray first = f.Save(*area);
  auto loaded = f.Load(first);
  EXPECT_EQ(f.Save(*loaded), first);
  EXPECT_EQ(loaded->Dyn().GetString(u"Name"), QStringLiteral("Template"));
  ASSERT_EQ(loaded->AlignmentGuide.size(), 3u);
  EXPECT_EQ(loaded->AlignmentGuide[1]->Pos, -12);
  EXPECT_EQ(loaded->AlignmentGuide[2]->Alignment, 1);
}

// Three stored spaces must become four, with the appended empty one. Adding the stored spaces
// behind the one the constructor makes would give five.
TEST(PageAreaRecord, LoadReusesTheConstructorsSpaceAndShowsSpaceZero) {
  AreaFixture f;
  auto area = f.NewArea();
  f.AddItem(*area, 0);
  f.AddItem(*area, 1);
  f.AddItem(*area, 2);
  auto loaded = f.Load(f.Save(*area));
  // Three filled spaces gain the empty last one that editing keeps.
  ASSERT_EQ(loaded->Space.size(), 4u);
  EXPECT_EQ(loaded->SpacePos, 0);
  EXPECT_EQ(Count(*loaded, 2), 1);
  EXPECT_EQ(Count(*loaded, 3), 0);
  for (const auto& space : loaded->Space) EXPECT_EQ(space->Parent(), loaded.get());
}

TEST(PageAreaRecord, StoredTrailingEmptySpacesShrinkToOne) {
  AreaFixture f;
  auto area = f.NewArea();
  f.AddItem(*area, 0);
  // Pushed directly, past the tidy-up in SkipToSpace, to get a record with more empty spaces at
  // its end than editing leaves.
  for (int i = 0; i < 3; ++i) area->Space.push_back(std::make_unique<claSpace>(area.get()));
  auto loaded = f.Load(f.Save(*area));
  EXPECT_EQ(loaded->Space.size(), 2u);
}

TEST(PageAreaRecord, AnIdOfZeroGetsTheNextIdWhileAStoredIdStaysAndUsesNone) {
  AreaFixture f;
  auto area = f.NewArea(17);
  const QByteArray with17 = f.Save(*area);
  area->Dyn().Assign(u"Id", qint64(0));
  const QByteArray with0 = f.Save(*area);

  // The order of the two loads matters: the stored 17 must leave the counter as it is, and only
  // then may the record with id 0 raise it by exactly one.
  const qint64 counter = f.project.Dyn().GetInt(u"IdCounter");
  EXPECT_EQ(f.Load(with17)->Dyn().GetInt(u"Id"), 17);
  EXPECT_EQ(f.project.Dyn().GetInt(u"IdCounter"), counter);
  const qint64 fresh = f.Load(with0)->Dyn().GetInt(u"Id");
  EXPECT_NE(fresh, 0);
  EXPECT_NE(fresh, 17);
  EXPECT_EQ(f.project.Dyn().GetInt(u"IdCounter"), counter + 1);
}

TEST(PageAreaRecord, FilesOfFormatFiveKeepOneSpaceWithoutItsCountButJournalRecordsAlwaysHaveIt) {
  AreaFixture f;
  auto area = f.NewArea();
  f.AddItem(*area, 0);
  const QByteArray store = AreaFixture::StoreBytes(*area);
  const QByteArray current = f.Save(*area);
  // Cuts out the item count and the item: 4 bytes are skipped after the store, the last space
  // index, and 4 dropped at the end, the guide count. Putting the store in front and one guide
  // behind gives the older layout, which has no space index.
  const QByteArray items = current.mid(store.size() + 4, current.size() - store.size() - 8);
  const QByteArray old = store + items + AreaFixture::Ints({1, 25, 0});

  // Both settings are needed to select the older layout. With ReadingFile off, the same version 5
  // must read the current form, as must version 6 with it on.
  f.project.FileVersion = 5;
  f.project.ReadingFile = true;
  auto loaded = f.Load(old);
  EXPECT_EQ(Count(*loaded, 0), 1);
  ASSERT_EQ(loaded->AlignmentGuide.size(), 2u);
  EXPECT_EQ(loaded->AlignmentGuide[1]->Pos, 25);
  // Once the file is read, FileVersion keeps 5 but records the program wrote carry the count.
  f.project.ReadingFile = false;
  EXPECT_EQ(Count(*f.Load(current), 0), 1);
  f.project.FileVersion = 6;
  f.project.ReadingFile = true;
  EXPECT_EQ(Count(*f.Load(current), 0), 1);
}

TEST(PageAreaRecord, ACancelledSaveStopsAfterTheFirstItem) {
  AreaFixture f;
  auto area = f.NewArea();
  f.AddItem(*area, 0);
  f.AddItem(*area, 0);
  f.AddItem(*area, 1);
  const QByteArray store = AreaFixture::StoreBytes(*area);
  // The expected bytes of the first item are produced before CancelSave is set, so this save runs
  // to its end.
  QByteArray first;
  {
    claBinaryStream s(&first);
    area->Space[0]->SaveItem(s, *area->Space[0]->Item[1], false);
    s.Close();
  }
  f.project.CancelSave = true;
  // The counts are written ahead of the items, so the cut record still announces two spaces and
  // two items though just one follows.
  EXPECT_EQ(f.Save(*area), QByteArray(store + AreaFixture::Ints({1, 2}) + first));
}

TEST(PageAreaRecord, ACancelledSaveOfAnEmptyAreaStopsAfterSpaceZero) {
  AreaFixture f;
  auto area = f.NewArea();
  area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(1, 1));
  f.project.CancelSave = true;
  // With no item to stop after, the save ends behind the space's item count: the two zeros are the
  // last space index and that count, and neither guide count nor guide is written.
  EXPECT_EQ(f.Save(*area), QByteArray(AreaFixture::StoreBytes(*area) + AreaFixture::Ints({0, 0})));
}

// A damaged record never crashes, hangs or allocates what it announces: it is refused.
TEST(PageAreaRecord, EveryTruncationAndHostileCountIsRefused) {
  AreaFixture f;
  auto area = f.NewArea();
  f.AddItem(*area, 0);
  f.AddItem(*area, 1);
  area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(5, 0));
  const QByteArray good = f.Save(*area);
  // Marks where the store ends; the loop below takes steps of 61 bytes up to 64 bytes before that
  // point and single bytes from there on.
  const qsizetype storeSize = AreaFixture::StoreBytes(*area).size();
  // The store's own reader is tested on its own: here a stride through it, then every byte after.
  for (qsizetype n = 0; n < good.size(); n += n < storeSize - 64 ? 61 : 1)
    EXPECT_THROW(f.Load(good.left(n)), claException) << n;

  const QByteArray store = AreaFixture::StoreBytes(*area);
  // Each tail follows an intact store, so the refusal must come from the counts. In the fourth row
  // 3 guides need 3 * 8 = 24 bytes, but 8 are left.
  struct Row {
    const char* name;
    QByteArray tail;
  } rows[] = {
      {"space index below -1", AreaFixture::Ints({-2, 0, 0})},
      {"a billion spaces", AreaFixture::Ints({1000000000, 0, 0})},
      {"negative guide count", AreaFixture::Ints({0, 0, -1})},
      {"more guides than bytes", AreaFixture::Ints({0, 0, 3, 1, 1})},
      {"an item count far past the end", AreaFixture::Ints({0, 2000000000, 0})},
  };
  for (const Row& r : rows) EXPECT_THROW(f.Load(store + r.tail), claException) << r.name;
  // -1 (no space at all) is the form the record's counts allow: the area keeps one empty space.
  auto none = f.Load(store + AreaFixture::Ints({-1, 0}));
  EXPECT_EQ(none->Space.size(), 1u);
}

TEST(PageAreaRecord, RandomCorruptionIsReadOrRefusedButNeverCrashes) {
  AreaFixture f;
  auto area = f.NewArea();
  f.AddItem(*area, 0);
  f.AddItem(*area, 1);
  area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(5, 0));
  const QByteArray good = f.Save(*area);
  // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
  QRandomGenerator random(8);
  for (int round = 0; round < 400; ++round) {
    QByteArray bad = good;
    for (int k = 0, n = 1 + int(random.bounded(4)); k < n; ++k)
      bad[qsizetype(random.bounded(int(bad.size())))] = char(random.bounded(256));
    // Either outcome is accepted, since a changed byte may land in a plain value or even keep its
    // old content. An exception of another type is not caught here and fails the test.
    try {
      auto loaded = f.Load(bad);
      EXPECT_GE(loaded->Space.size(), 1u);
    } catch (const claException&) {
    }
  }
}

TEST(PageAreaRecord, LoadedTellsThePartsToMakeTheirRepairs) {
  AreaFixture f;
  auto area = f.NewArea();
  f.AddItem(*area, 1);
  // The background repairs the cover mode of files of format 7 and lower once told.
  area->Dyn().Assign(u"BackgroundImageRepeat", qint64(4));
  // The version has to be set before Loaded() is called, as the repair depends on it. It shows in
  // a different key from the one assigned above.
  f.project.FileVersion = 7;
  area->Loaded();
  EXPECT_EQ(area->Dyn().GetString(u"BackgroundImagePositionHorizontal"), QStringLiteral("center"));
}

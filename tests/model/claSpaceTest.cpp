/*
 * Writes item lists to bytes and reads them back, checking the layout, the ids and the errors. A
 * list is a four-byte count, lowest byte first, then per item a type name behind a length byte and
 * its record; a group's record is followed by a list of its own. The bytes come from Save or are
 * written by hand with ListOf and WriteRecord, and go through Load with the fixture's project,
 * whose IdCounter supplies new ids. A list in memory has one more entry than its count, so real
 * items start at index 1. Where reading may change a name, round trips compare two saves with each
 * other instead of with the input.
 */
#include "ItemFixture.h"
#include "claException.h"
#include "claItemFactory.h"
#include "claItemNotSupported.h"

#include <gtest/gtest.h>

namespace {
// Gives null for an item of a supported type, which the tests use as the sign that the type was
// recognised. The list keeps ownership of the item.
claItemNotSupported* Placeholder(const std::unique_ptr<claPageItem>& item) {
  return dynamic_cast<claItemNotSupported*>(item.get());
}

// An item list of records written by hand, each with a "Left" of its own.
QByteArray ListOf(const QList<QByteArray>& types) {
  QByteArray bytes;
  claBinaryStream s(&bytes);
  s.WriteInt32(types.size());
  for (int i = 0; i < types.size(); ++i) {
    claDynamicVariables record;
    // Ids run from 100 and Left from 0 in steps of 10. After loading, the item at index 2
    // therefore has id 101 and Left 10.
    record.Assign(u"Id", qint64(100 + i));
    record.Assign(u"Left", qint64(10 * i));
    record.Assign(u"OwnSetting", QByteArray(QByteArray("value ") + types[i]));
    WriteRecord(s, types[i], record);
    // A group is followed by the count of its own items. Without this zero the reader would take
    // the next item's bytes for that count. Letter case is ignored because type names are read
    // that way too.
    if (types[i].compare("group", Qt::CaseInsensitive) == 0) s.WriteInt32(0);
  }
  s.Close();
  return bytes;
}
}  // namespace

TEST(ItemStream, AnEmptySpaceWritesTheCountZeroAlone) {
  ItemFixture f;
  EXPECT_EQ(f.space->Count(), 0);
  const QByteArray bytes = f.Save(f.space->Item);
  EXPECT_EQ(bytes, QByteArray(4, '\0'));
  const auto items = f.Load(bytes);
  // The one entry is the unused slot 0.
  EXPECT_EQ(items.size(), 1u);
}

TEST(ItemStream, TypeNamesAreWrittenAsOneLengthByteAndTheirBytes) {
  ItemFixture f;
  auto group = claItemFactory::Create("Group", &f.project, nullptr);
  auto model = claItemFactory::Create("3d", &f.project, nullptr);
  QByteArray bytes;
  claBinaryStream s(&bytes);
  f.space->SaveItem(s, *group, false);
  EXPECT_TRUE(bytes.startsWith(QByteArray("\x05Group")));
  // Empties the buffer under the open stream, so the second item's bytes can again be checked from
  // the start.
  bytes.clear();
  f.space->SaveItem(s, *model, false);
  s.Close();
  // The literal is split because 3 and d are hex digits and would otherwise be read as part of the
  // \x02 escape.
  EXPECT_TRUE(bytes.startsWith(QByteArray("\x02" "3d")));
}

TEST(ItemStream, KnownTypesReadInAnyLetterCaseRoundTripByteForByteUnderTheTablesNames) {
  ItemFixture f;
  const auto items = f.Load(ListOf({"search", "3D", "SEARCH"}));
  ASSERT_EQ(items.size(), 4u);
  const char* expected[] = {"Search", "3d", "Search"};
  for (int i = 1; i <= 3; ++i) {
    ASSERT_FALSE(Placeholder(items[i])) << i;
    EXPECT_EQ(items[i]->Type(), expected[i - 1]);  // written back in the table's letter case
    EXPECT_EQ(items[i]->Dyn().GetInt(u"Left"), 10 * (i - 1));
    EXPECT_EQ(items[i]->Dyn().GetInt(u"Id"), 99 + i);
    EXPECT_TRUE(items[i]->Dyn().GetString(u"OwnSetting").startsWith(u"value "));  // a key the type does not know stays
  }
  // The hand-written input can't serve as the reference, since "search" is written back as
  // "Search". The first save is the reference for the second.
  const QByteArray once = f.Save(items);
  EXPECT_EQ(f.Save(f.Load(once)), once);
}

TEST(ItemStream, AnUnknownTypeBecomesThePlaceholderAndKeepsItsName) {
  ItemFixture f;
  const auto items = f.Load(ListOf({"Comments"}));
  ASSERT_TRUE(Placeholder(items[1]));
  EXPECT_EQ(items[1]->Type(), "NotSupported");
  EXPECT_EQ(items[1]->Dyn().GetString(u"Type"), "Comments");
  const QByteArray once = f.Save(items);
  // mid(4) skips the item count; 0x0C is 12, the length of "NotSupported".
  EXPECT_TRUE(once.mid(4).startsWith(QByteArray("\x0CNotSupported")));
  // The name in front of the record is now "NotSupported", so the original name can come only from
  // the record's Type key.
  const auto again = f.Load(once);
  EXPECT_EQ(again[1]->Dyn().GetString(u"Type"), "Comments");
  EXPECT_EQ(again[1]->Dyn().GetString(u"OwnSetting"), "value Comments");
  EXPECT_EQ(f.Save(again), once);
}

TEST(ItemStream, AStoredTypeKeyWinsOverTheNameInFrontOfTheRecord) {
  ItemFixture f;
  QByteArray bytes;
  claBinaryStream s(&bytes);
  s.WriteInt32(1);
  claDynamicVariables record;
  // A saved placeholder has "NotSupported" in front of its record. If that name replaced the
  // stored key, the original type would be lost on the second load.
  record.Assign(u"Type", "Guestbook");
  WriteRecord(s, "Retired", record);
  s.Close();
  EXPECT_EQ(f.Load(bytes)[1]->Dyn().GetString(u"Type"), "Guestbook");
}

TEST(ItemStream, GroupsNestWithTheirItemsAndSurviveAnotherRoundTrip) {
  ItemFixture f;
  QByteArray bytes;
  claBinaryStream s(&bytes);
  claDynamicVariables outer, inner, text;
  outer.Assign(u"Id", qint64(1));
  inner.Assign(u"Id", qint64(2));
  text.Assign(u"Id", qint64(3));
  text.Assign(u"Text", "hello");
  // The nesting is spelled out as count 1, Group, count 1, Group, count 1, Text: each inner list
  // directly follows the record of its group.
  s.WriteInt32(1);
  WriteRecord(s, "Group", outer);
  s.WriteInt32(1);
  WriteRecord(s, "Group", inner);
  s.WriteInt32(1);
  WriteRecord(s, "Text", text);
  s.Close();
  const auto items = f.Load(bytes);
  auto* level1 = items[1]->GroupItems();
  ASSERT_TRUE(level1);
  ASSERT_EQ(level1->size(), 2u);
  auto* level2 = (*level1)[1]->GroupItems();
  ASSERT_TRUE(level2);
  ASSERT_EQ(level2->size(), 2u);
  EXPECT_EQ((*level2)[1]->Type(), "Text");
  EXPECT_EQ((*level2)[1]->Dyn().GetString(u"Text"), "hello");
  const QByteArray once = f.Save(items);
  EXPECT_EQ(f.Save(f.Load(once)), once);

  // A copied group keeps its items, each with an id of its own.
  f.project.Dyn().Assign(u"IdCounter", qint64(1000));
  // The counter was raised well above the ids 1 to 3 in the bytes, so an id over 1000 can't be one
  // carried over. The final 0 asks for new ids.
  auto copy = items[1]->CallDuplicate(&f.project, &f.project.Media(), &f.project.Media(), 0);
  ASSERT_TRUE(copy->GroupItems());
  ASSERT_EQ(copy->GroupItems()->size(), 2u);
  EXPECT_GT((*copy->GroupItems())[1]->Dyn().GetInt(u"Id"), 1000);
  EXPECT_GT((*(*copy->GroupItems())[1]->GroupItems())[1]->Dyn().GetInt(u"Id"), 1000);
}

TEST(ItemStream, ItemsReadWithIdZeroGetFreshIdsOthersKeepTheirs) {
  ItemFixture f;
  QByteArray bytes;
  claBinaryStream s(&bytes);
  s.WriteInt32(2);
  claDynamicVariables a, b;
  a.Assign(u"Id", qint64(0));
  b.Assign(u"Id", qint64(55));
  WriteRecord(s, "Shape", a);
  WriteRecord(s, "Shape", b);
  s.Close();
  // Taken before loading, because loading draws the new id from this counter.
  const qint64 next = f.project.Dyn().GetInt(u"IdCounter") + 1;
  const auto items = f.Load(bytes);
  EXPECT_EQ(items[1]->Dyn().GetInt(u"Id"), next);
  EXPECT_EQ(items[2]->Dyn().GetInt(u"Id"), 55);
}

TEST(ItemStream, DuplicateKeepsIdsOnlyWhenAsked) {
  ItemFixture f;
  f.space->Item = f.Load(ListOf({"Shape", "Text"}));
  // A parent other than the source's shows that the copy takes the one passed in. It is declared
  // before the copies, so it outlives them.
  claPageArea other(&f.project, nullptr, 2, "Other");
  auto kept = f.space->Duplicate(&f.project, &f.project.Media(), &f.project.Media(), 1, &other);
  EXPECT_EQ(kept->Parent(), &other);
  ASSERT_EQ(kept->Count(), 2);
  EXPECT_EQ(kept->Item[1]->Dyn().GetInt(u"Id"), 100);
  EXPECT_EQ(kept->Item[2]->Dyn().GetInt(u"Id"), 101);
  // Read again after the first copy, so the expected ids hold whether or not that copy moved the
  // counter.
  const qint64 next = f.project.Dyn().GetInt(u"IdCounter") + 1;
  auto fresh = f.space->Duplicate(&f.project, &f.project.Media(), &f.project.Media(), 0, &other);
  EXPECT_EQ(fresh->Item[1]->Dyn().GetInt(u"Id"), next);
  // New ids are handed out in list order, one after the other.
  EXPECT_EQ(fresh->Item[2]->Dyn().GetInt(u"Id"), next + 1);
  EXPECT_EQ(fresh->Item[2]->Dyn().GetString(u"OwnSetting"), "value Text");
}

TEST(ItemStream, ACancelledSaveStopsAfterTheItemJustWritten) {
  ItemFixture f;
  f.space->Item = f.Load(ListOf({"Shape", "Shape", "Shape", "Shape", "Shape"}));
  // The first item saved alone, as the reference for what a cancelled save may still write.
  QByteArray one;
  {
    claBinaryStream s(&one);
    f.space->SaveItem(s, *f.space->Item[1], false);
    s.Close();
  }
  f.project.CancelSave = true;
  const QByteArray bytes = f.Save(f.space->Item);
  f.project.CancelSave = false;
  // The count goes out before the items and still says five, though only one item follows, so a
  // cancelled save leaves an incomplete list. The explicit length 4 keeps the zero bytes in the
  // literal.
  EXPECT_EQ(bytes, QByteArray("\x05\0\0\0", 4) + one);
}

TEST(ItemStream, PassesReachEveryItemOfTheList) {
  ItemFixture f;
  f.space->Item.push_back(f.NewItem(1));
  f.space->Item.push_back(f.NewItem(2));
  claProject other;
  f.space->Loaded();
  f.space->ClearBuffer();
  f.space->SetBase(&other);
  for (int i = 1; i <= 2; ++i) {
    auto* item = static_cast<TestItem*>(f.space->Item[i].get());
    // The first two events were noted before the three passes, so they are skipped.
    EXPECT_EQ(item->events.mid(2), (QStringList{"Loaded", "ClearBuffer", "SetBase"}));
    EXPECT_EQ(item->Base(), &other);
  }
}

// Damaged or hostile lists end in a clear error, never a crash, a hang or a huge allocation.
TEST(ItemStream, DamagedListsAreLoadErrors) {
  ItemFixture f;
  const QByteArray good = ListOf({"Shape", "Text"});
  QByteArray deep;
  {
    claBinaryStream s(&deep);
    claDynamicVariables empty;
    // Each round opens one more level, and the zero after the loop closes the innermost list. The
    // bytes are complete, so the depth is all there is to refuse.
    for (int i = 0; i < 200; ++i) {
      s.WriteInt32(1);
      WriteRecord(s, "Group", empty);
    }
    s.WriteInt32(0);
    s.Close();
  }
  // The largest signed 32-bit number, 2147483647, placed in front of two intact items.
  QByteArray hugeCount("\xff\xff\xff\x7f", 4);
  hugeCount += good.mid(4);
  QByteArray longName("\x01\0\0\0\xC8", 5);  // a 200-byte type name in 3 bytes
  // Appended separately, since a, b and c are hex digits and would extend the \xC8 escape.
  longName += "abc";
  // 13 bytes: four for the item count, one for the name length, four for "Text" and four for a
  // record count that nothing follows.
  QByteArray hugeRecord("\x01\0\0\0\x04Text\xff\xff\xff\x7f", 13);
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {{"cut in the middle of a record", good.left(good.size() - 3)},
               {"count beyond the bytes", hugeCount},
               {"type name beyond the end", longName},
               {"record count beyond the end", hugeRecord},
               {"groups nested 200 deep", deep},
               {"count without items", QByteArray("\x02\0\0\0", 4)},
               {"a count below none", QByteArray("\xfe\xff\xff\xff", 4)}};
  for (const Case& c : cases) {
    try {
      f.Load(c.bytes);
      // Reached only if the bytes were accepted. An exception that isn't a claException isn't
      // caught here and fails the test as well.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const claException&) {
    }
  }
  // Minus one is the only negative count accepted here; minus two is among the errors above.
  EXPECT_EQ(f.Load(QByteArray("\xff\xff\xff\xff", 4)).size(), 1u);  // a count of none is an empty list
}

TEST(ItemStream, ASpaceOutsideAProjectCannotReadItems) {
  claSpace loose(nullptr);
  // A complete item: length 5, "Shape" and an empty record, ten bytes in all. The exception must
  // therefore come from the null project and not from the data.
  claBinaryStream s(QByteArray("\x05Shape\0\0\0\0", 10));
  EXPECT_THROW(loose.LoadItem(s, false), claNilObjectException);
}

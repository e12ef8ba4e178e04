// Reads through the places of a run's keys answer what the store's own reads answer, whatever the
// records' layouts, spellings, changes and variant sets.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "claDynamicVariables.h"
#include "claEntryPlaces.h"
#include "claException.h"

namespace {
// A record with `keys` in this order, each with the value given.
std::unique_ptr<claDynamicVariables> Record(const std::vector<std::pair<QString, qint64>>& keys) {
  auto d = std::make_unique<claDynamicVariables>();
  for (const auto& [key, value] : keys) d->Assign(key, value);
  return d;
}
}  // namespace

TEST(EntryPlaces, EveryReadAnswersWhatTheStoreAnswers) {
  std::vector<std::unique_ptr<claDynamicVariables>> records;
  // Two layouts in turn, then more layouts than places are kept for, the key at every position.
  for (int n = 0; n < 6; ++n) {
    records.push_back(Record({{"Left", 10 + n}, {"Top", 20 + n}, {"Width", 30 + n}}));
    records.push_back(Record({{"Width", 40 + n}, {"Other", 1}, {"Left", 50 + n}, {"Top", 60 + n}}));
  }
  for (int n = 0; n < 40; ++n) {
    std::vector<std::pair<QString, qint64>> keys;
    for (int k = 0; k < n % 7; ++k) keys.emplace_back(QStringLiteral("Filler%1").arg(k), k);
    keys.emplace_back(QStringLiteral("Top"), 100 + n);
    keys.emplace_back(QStringLiteral("Width"), 200 + n);
    keys.emplace_back(QStringLiteral("Left"), 300 + n);
    records.push_back(Record(keys));
  }
  // A key spelled otherwise is the same key for the store.
  records.push_back(Record({{"left", 7}, {"TOP", 8}, {"width", 9}}));
  claEntryPlaces places;
  for (int round = 0; round < 2; ++round) {
    for (size_t r = 0; r < records.size(); ++r) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", record " << r);
      const claDynamicVariables& d = *records[r];
      EXPECT_EQ(places.GetInt(d, u"Left"), d.GetInt(u"Left"));
      EXPECT_EQ(places.GetInt(d, u"Top"), d.GetInt(u"Top"));
      EXPECT_EQ(places.GetInt(d, u"Width"), d.GetInt(u"Width"));
    }
  }
}

TEST(EntryPlaces, AChangedRecordAndAnActiveVariantSetAreReadAsTheyAre) {
  claEntryPlaces places;
  auto a = Record({{"Left", 1}, {"Top", 2}});
  EXPECT_EQ(places.GetInt(*a, u"Top"), 2);
  a->Assign(u"Top", qint64(5));
  EXPECT_EQ(places.GetInt(*a, u"Top"), 5);
  // The entry at the place the key had is another key's now: the store finds it.
  a->Remove(u"Left");
  a->Assign(u"Left", qint64(9));
  EXPECT_EQ(places.GetInt(*a, u"Top"), 5);
  EXPECT_EQ(places.GetInt(*a, u"Left"), 9);

  a->Assign(u"3_Top", qint64(33));
  claDynamicVariables::SetVarSet(3);
  const qint64 inSet = places.GetInt(*a, u"Top");
  claDynamicVariables::SetVarSet(0);
  EXPECT_EQ(inSet, 33);
  EXPECT_EQ(places.GetInt(*a, u"Top"), 5);
}

TEST(EntryPlaces, AKeyTheRecordLacksIsAnErrorAsInTheStore) {
  claEntryPlaces places;
  auto a = Record({{"Left", 1}});
  auto b = Record({{"Top", 2}});
  EXPECT_EQ(places.GetInt(*a, u"Left"), 1);
  EXPECT_THROW(places.GetInt(*b, u"Left"), claKeyNotFoundException);
}

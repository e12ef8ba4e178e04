// The write count that stores of a group share: every write that changes a store's generation
// moves it, a copy of a store counts nowhere, and a store told to stop counts no more.
#include "claDynamicVariables.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

TEST(StoreWriteCount, EveryWriteOfAnyStoreOfTheGroupCounts) {
  auto count = std::make_shared<quint64>(0);
  claDynamicVariables a, b;
  a.Assign(u"Title", QStringLiteral("a"));
  b.Assign(u"Size", qint64(1));
  a.CountWritesIn(count);
  b.CountWritesIn(count);
  QByteArray record;
  {
    claDynamicVariables source;
    source.Assign(u"Size", qint64(4));
    record = source.Serialize(false);
  }
  struct Case {
    const char* what;
    std::function<void()> write;
    claDynamicVariables* store;
  };
  const Case cases[] = {
      {"a value assigned", [&] { a.Assign(u"Title", QStringLiteral("b")); }, &a},
      {"a key added", [&] { b.Assign(u"Bold", true); }, &b},
      {"a default for a new key", [&] { a.SetDefault(u"Italic", false); }, &a},
      {"a record read", [&] { b.DeSerialize(record, false); }, &b},
      {"a key removed", [&] { b.Remove(u"Bold"); }, &b},
      {"the store cleared", [&] { a.Clear(); }, &a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const quint64 before = *count, generation = c.store->Generation();
    c.write();
    EXPECT_NE(c.store->Generation(), generation);
    EXPECT_EQ(*count, before + (c.store->Generation() - generation));
  }

  // A default for a key the store holds changes nothing, and counts nothing.
  const quint64 before = *count;
  b.SetDefault(u"Size", qint64(9));
  EXPECT_EQ(*count, before);

  std::unique_ptr<claDynamicVariables> copy = b.Duplicate(nullptr);
  copy->Assign(u"Size", qint64(2));
  a.CountWritesIn(nullptr);
  a.Assign(u"Title", QStringLiteral("c"));
  EXPECT_EQ(*count, before);
}

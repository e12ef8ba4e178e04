// The count of page-tree key writes: every way a store writes "Id", "Parent" or "HasSubPages"
// moves it, and nothing else does.
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claTreeKeyWrites.h"

#include <gtest/gtest.h>
#include <functional>

TEST(TreeKeyWrites, MoveWithTheTreeKeysOnly) {
  claDynamicVariables d;
  d.Assign(u"Id", qint64(1));
  d.Assign(u"Title", QStringLiteral("a"));
  QByteArray record;
  {
    claDynamicVariables source;
    source.Assign(u"parent", qint64(4));
    // Made before the loop, so the source's own write of "parent" falls outside the measured
    // spans.
    record = source.Serialize(false);
  }
  struct Case {
    const char* what;
    std::function<void()> write;
    bool counted;
  };
  // The rows share d and run from top to bottom, so each write meets the store as the earlier rows
  // left it.
  const Case cases[] = {
      {"another key assigned", [&] { d.Assign(u"Title", QStringLiteral("b")); }, false},
      {"an id assigned", [&] { d.Assign(u"Id", qint64(2)); }, true},
      {"a parent by another spelling", [&] { d.Assign(u"PARENT", qint64(3)); }, true},
      {"a sub-page mark as a default", [&] { d.SetDefault(u"HasSubPages", false); }, true},
      {"a record read", [&] { d.DeSerialize(record, false); }, true},
      {"a key removed", [&] { d.Remove(u"Title"); }, false},
      {"an id removed", [&] { d.Remove(u"Id"); }, true},
      {"the store cleared", [&] { d.Clear(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read right before the write, as the setup and the earlier rows move the count too. The check
    // asks only whether it moved, so a write that counts several keys at once passes as well.
    const quint64 before = claTreeKeyWrites();
    c.write();
    EXPECT_EQ(claTreeKeyWrites() != before, c.counted);
  }
}

// The upload list keeps each local path with its remote one, counts positions from 1 and answers
// empty paths outside the list, where a run's walk starts and ends.
#include "claUploadList.h"

#include <gtest/gtest.h>

TEST(UploadEntries, InsertsGoToTheirPositionAndPathsOutsideTheListAreEmpty) {
  claUploadList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_FALSE(list.Has(0));
  EXPECT_FALSE(list.Has(1));
  list.Append({QStringLiteral("/out/a.html"), QStringLiteral("a.html")});
  list.Append({QStringLiteral("/out/b.html"), QStringLiteral("b.html")});
  list.Insert(1, {QStringLiteral("/out/twin.txt"), QStringLiteral("manifest")});
  list.Insert(2, {QStringLiteral("/tmp/probe.php"), QStringLiteral("probe")});
  list.Insert(list.Count() + 1, {QStringLiteral("/out/final.txt"), QStringLiteral("final")});
  EXPECT_EQ(list.Remotes(), (QStringList{"manifest", "probe", "a.html", "b.html", "final"}));
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Local(2), QStringLiteral("/tmp/probe.php")) << "an entry's paths move together";
  const struct {
    qsizetype pos;
    bool has;
    const char* remote;
  } rows[] = {{-1, false, ""}, {0, false, ""}, {1, true, "manifest"}, {5, true, "final"}, {6, false, ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pos);
    EXPECT_EQ(list.Has(r.pos), r.has);
    EXPECT_EQ(list.Remote(r.pos), QString::fromUtf8(r.remote));
    EXPECT_EQ(list.Local(r.pos).isEmpty(), !r.has);
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

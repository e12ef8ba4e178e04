// The upload list keeps each local path with its remote one, counts positions from 1 and answers
// empty paths outside the list, where a run's walk starts and ends.
#include "claUploadList.h"

#include <QFile>
#include <QTemporaryDir>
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

// A file rewritten after the list asked the file system of it (the page address filled in) is
// asked again once the list is told, and only that one: the others keep what was asked.
TEST(UploadEntries, ARewrittenFileIsAskedAgainOnceTold) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(temp.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  };
  write(QStringLiteral("blog.php"), "<?php // {{address}}");
  write(QStringLiteral("page.html"), "<html></html>");
  claUploadList list;
  list.Append({temp.filePath(QStringLiteral("blog.php")), QStringLiteral("blog.php")});
  list.Append({temp.filePath(QStringLiteral("page.html")), QStringLiteral("page.html")});
  EXPECT_EQ(list.LocalSize(1), 20);
  EXPECT_EQ(list.LocalSize(2), 13);
  write(QStringLiteral("blog.php"), "<?php // https://example.com/site");
  write(QStringLiteral("page.html"), "<html>changed, not told</html>");
  EXPECT_EQ(list.LocalSize(1), 20) << "asked once until told";
  list.ForgetFacts({temp.path() + QStringLiteral("/./blog.php")});
  EXPECT_EQ(list.LocalSize(1), 33);
  EXPECT_EQ(list.LocalSize(2), 13) << "a file not named keeps what was asked";
}

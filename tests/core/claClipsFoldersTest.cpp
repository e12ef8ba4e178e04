/*
 * Runs the search for clip folders against a temporary tree of packages and a temporary user
 * folder. The search fills two parallel lists, folder and category, in which index i of one
 * belongs to index i of the other. Categories come from JSON records whose search text is found in
 * the folder's path, or from a running number, and a category already present is not added again.
 * The cache folder is made by the same call, whether or not the search is skipped.
 */
#include "claClipsFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QJsonArray Packages(const char* json) { return QJsonDocument::fromJson(json).array(); }

class ClipsFolders : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  QString packages() const { return temp.filePath(QStringLiteral("packages")); }
  QString userData() const { return temp.filePath(QStringLiteral("user")); }
  // Makes the bundle folder together with its Clips subfolder and returns the path of the latter,
  // which is the form the results are compared with.
  QString Clips(const QString& bundle) {
    const QString folder = packages() + u'/' + bundle + QStringLiteral("/Clips");
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
  }
};
}  // namespace

TEST_F(ClipsFolders, DesignsFolderIsPerVersionAndOnlyItsParentIsMade) {
  const QString designs = claClipsFolders::DesignsFolder(QStringLiteral("4.6"), userData());
  EXPECT_EQ(designs, userData() + QStringLiteral("/Solvanto/Designs 4.6"));
  EXPECT_TRUE(QFileInfo(userData() + QStringLiteral("/Solvanto")).isDir());
  EXPECT_FALSE(QFileInfo::exists(designs));
  // The parent exists by now, so a repeated call has to accept that and give the same path.
  EXPECT_EQ(claClipsFolders::DesignsFolder(QStringLiteral("4.6"), userData()), designs);
  EXPECT_NE(claClipsFolders::DesignsFolder(QStringLiteral("4.7"), userData()), designs);
}

TEST_F(ClipsFolders, PackagesAreNamedByTheirRecordOrNumbered) {
  const QString nature = Clips(QStringLiteral("Trevalux Nature Pack"));
  const QString nature2 = Clips(QStringLiteral("Trevalux Nature Extra"));
  const QString a = Clips(QStringLiteral("Trevalux Alpha"));
  const QString b = Clips(QStringLiteral("trevalux Beta"));  // the maker's name in lower case counts
  Clips(QStringLiteral("TrevaluxNoSpace"));
  Clips(QStringLiteral("Other Vendor"));
  Clips(QStringLiteral("Trevalux Nameless"));
  QDir().mkpath(packages() + QStringLiteral("/Trevalux Empty"));  // no Clips folder
  // The three records cover a full match, a missing short name and an empty one. The search text
  // "nature" is in lower case and still matches "Nature".
  claClipsFolders folders(Packages(R"([{"appSeach": "nature", "shortName": "Nature"},
                                       {"appSeach": "Nameless"},
                                       {"appSeach": "Alpha", "shortName": ""}])"));
  folders.SearchClipsFolder({packages()}, false, userData());
  // Alpha (empty short name: numbered), Beta (numbered), Nameless (left out), Nature Extra (named),
  // Nature Pack (the same category: dropped).
  ASSERT_EQ(folders.ClipsFolder().size(), folders.ClipsCategory().size());
  // The map compares the pairs without depending on the order in which the folders were found.
  QMap<QString, QString> categories;
  for (qsizetype i = 0; i < folders.ClipsFolder().size(); ++i)
    categories.insert(folders.ClipsFolder()[i], folders.ClipsCategory()[i]);
  const QMap<QString, QString> expected{
      {a, QStringLiteral("Clips 1")}, {b, QStringLiteral("Clips 2")}, {nature2, QStringLiteral("Nature")}};
  EXPECT_EQ(categories, expected);
  // Counts just the numbered folders, here "Clips 1" and "Clips 2"; the one named by a record does
  // not raise it.
  EXPECT_EQ(folders.OtherClipsCounter(), 2);
  EXPECT_FALSE(folders.ClipsFolder().contains(nature));
  EXPECT_EQ(folders.ClipsCacheFolder(), userData() + QStringLiteral("/Solvanto/Solvanto Clips Cache"));
  EXPECT_TRUE(QFileInfo(folders.ClipsCacheFolder()).isDir());
}

TEST_F(ClipsFolders, SkippingStillMakesTheCache) {
  Clips(QStringLiteral("Trevalux Alpha"));
  claClipsFolders folders;
  // The second argument skips the search, so a package that would otherwise be found stays out of
  // both lists.
  folders.SearchClipsFolder({packages()}, true, userData());
  EXPECT_TRUE(folders.ClipsFolder().isEmpty());
  EXPECT_TRUE(folders.ClipsCategory().isEmpty());
  EXPECT_TRUE(QFileInfo(folders.ClipsCacheFolder()).isDir());
}

TEST_F(ClipsFolders, OnlyReadableFoldersAreRegistered) {
  claClipsFolders folders(Packages(R"([{"appSeach": "Clips", "shortName": "All"}])"));
  const QString file = temp.filePath(QStringLiteral("file"));
  // Creates an empty file, giving a path that exists but is not a folder.
  QFile(file).open(QIODevice::WriteOnly);
  for (const QString& bad : {QString(), temp.filePath(QStringLiteral("missing")), file}) folders.AddClipsFolder(bad);
  EXPECT_TRUE(folders.ClipsFolder().isEmpty());
  // A search text found in "Clips" names the first folder; every later one is the same category.
  folders.AddClipsFolder(Clips(QStringLiteral("Trevalux One")));
  folders.AddClipsFolder(Clips(QStringLiteral("Trevalux Two")));
  EXPECT_EQ(folders.ClipsCategory(), QStringList({QStringLiteral("All")}));
  EXPECT_EQ(folders.ClipsFolder().size(), folders.ClipsCategory().size());
}

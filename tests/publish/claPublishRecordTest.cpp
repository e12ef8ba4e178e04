// A publish record stands for the server's site only with the set of what its build read, as that
// build left it: a changed input, a set whose file was cut, damaged or taken away, or another
// project file's bytes each make it prove nothing, and a record pruned from the store takes its
// set with it.
#include "claBuildInputs.h"
#include "claPublishRecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Replaces the whole file. The folder must exist already, as QFile makes none. A failed ASSERT
// here leaves only this helper, not the test that called it, though the test is still marked
// failed.
void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Digest(char c) { return QByteArray(64, c); }

// The one file of the store's "publish-inputs" folder.
QString SetFile(const QString& store) {
  // The folder lies beside the store's file: for "cache/publish-records.txt" it is
  // "cache/publish-inputs".
  const QDir folder(QFileInfo(store).absolutePath() + QStringLiteral("/publish-inputs"));
  const QStringList files = folder.entryList(QDir::Files);
  // With no file, or with several, there is no single set to point at, and the result is a null
  // string.
  return files.size() == 1 ? folder.filePath(files.first()) : QString();
}

// One change made between saving a record and looking it up. When found is false, unchanged is not
// looked at, since there is no record to compare.
struct Case {
  const char* name;
  std::function<void(const QString& root, const QString& store)> change;
  bool found;      // Find still gives the record
  bool unchanged;  // and it proves the same build
};

}  // namespace

// Two kinds of change are kept apart. A changed input leaves the record to be found, but it no
// longer proves the build; a set file that is cut, damaged or gone makes Find return nothing at
// all.
TEST(PublishRecord, ARecordProvesTheBuildOnlyWithTheSetItsBuildRead) {
  const Case cases[] = {
      {"nothing", [](const QString&, const QString&) {}, true, true},
      {"the alias file changed", [](const QString& r, const QString&) { Write(r + "/alias.txt", "changed, longer\n"); },
       true, false},
      {"the alias file gone", [](const QString& r, const QString&) { QFile::remove(r + "/alias.txt"); }, true, false},
      {"the project file rewritten", [](const QString& r, const QString&) { Write(r + "/Site.svp", "other project\n"); },
       true, false},
      {"the set's file cut", [](const QString&, const QString& s) { QFile::resize(SetFile(s), 10); }, false, false},
      {"the set's file damaged",
       [](const QString&, const QString& s) {
         QFile file(SetFile(s));
         // Appending keeps the saved bytes and adds a line after them, so this damage cannot be
         // told by missing content, unlike the cut above. The file is closed as the lambda
         // returns, before Find reads it.
         ASSERT_TRUE(file.open(QIODevice::Append));
         file.write("L vAA= 1\n");
       },
       false, false},
      {"the set's file gone", [](const QString&, const QString& s) { QFile::remove(SetFile(s)); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that SetFile sees exactly one set and no change carries over
    // to the next case.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString root = temp.path();
    // The "cache" folder is not made here, so Save has to create it.
    const QString store = root + QStringLiteral("/cache/publish-records.txt");
    const QString project = root + QStringLiteral("/Site.svp");
    Write(project, "project\n");
    // The changes write texts of another length (6 bytes become 16 here), so noticing them does
    // not hang on how finely the file system dates files.
    Write(root + "/alias.txt", "alias\n");
    claBuildInputs read;
    // Must follow the Write above, as it takes in the file as the build found it. The project file
    // is not part of this set; claPublishRecord::Inputs covers it.
    read.Item(root + "/alias.txt");
    const claPublishRecord::Entry entry{claPublishRecord::Inputs(project), Digest('a'), {"host", "user", "/site/", ""},
                                        read.Text()};
    QString error;
    ASSERT_TRUE(claPublishRecord::Save(store, project, entry, &error)) << error.toStdString();

    c.change(root, store);
    const std::optional<claPublishRecord::Entry> found = claPublishRecord::Find(store, project);
    ASSERT_EQ(found.has_value(), c.found);
    if (!found) continue;
    EXPECT_EQ(found->Read, read.Text());
    EXPECT_EQ(found->To, entry.To);
    QString changed;
    // Inputs is taken again after the change, which is how a rewritten project file shows; the
    // alias file is judged by the set kept in the record.
    EXPECT_EQ(claPublishRecord::Unchanged(*found, claPublishRecord::Inputs(project), &changed), c.unchanged)
        << changed.toStdString();
  }
}

TEST(PublishRecord, ASetThatCouldNotBeReadWholeIsNoRecordAndAPrunedRecordTakesItsSet) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString store = temp.filePath(QStringLiteral("publish-records.txt"));
  claBuildInputs incomplete;
  incomplete.File(temp.filePath(QString(300, u'x')));  // no file system takes the name
  // The same name as the loop's project 0 below, so the record refused here is later saved
  // properly and then pruned.
  const QString first = temp.filePath(QStringLiteral("0.svp"));
  Write(first, "0");
  EXPECT_FALSE(claPublishRecord::Save(store, first, {claPublishRecord::Inputs(first), Digest('b'), {}, incomplete.Text()}));
  EXPECT_FALSE(claPublishRecord::Find(store, first));

  claBuildInputs read;
  read.Item(temp.path());
  // Runs one time more than the store keeps: were the limit 3, projects 0 to 3 would be saved, 0
  // pruned, and 1 to 3 kept.
  for (int i = 0; i <= claPublishRecord::kMaxRecords; ++i) {
    const QString project = temp.filePath(QStringLiteral("%1.svp").arg(i));
    Write(project, QByteArray::number(i));
    ASSERT_TRUE(claPublishRecord::Save(store, project, {claPublishRecord::Inputs(project), Digest('c'), {}, read.Text()}));
  }
  EXPECT_FALSE(claPublishRecord::Find(store, first)) << "the oldest record is pruned";
  // The second oldest must still be there, which shows that pruning took one record and no more.
  EXPECT_TRUE(claPublishRecord::Find(store, temp.filePath(QStringLiteral("1.svp"))));
  // All records were saved with the same set text, yet one file per record is expected. A set left
  // behind by the pruned record would make the count one too high.
  EXPECT_EQ(QDir(temp.filePath(QStringLiteral("publish-inputs"))).entryList(QDir::Files).size(), claPublishRecord::kMaxRecords);
}

// The record of what a build read outside the project file tells every change of it apart, and
// one it cannot look at any more, from nothing changed; read back from its text it proves the same.
#include "claBuildInputs.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Replaces whatever the file held and makes it when it is missing, but its folder must exist
// already. A failed ASSERT returns from this helper alone, so a caller that has to stop must ask
// HasFatalFailure afterwards.
void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// New bytes of the same length in the file that is there, its modification date put back.
void RewriteKeepingTheDate(const QString& path, const QByteArray& bytes) {
  // The dates have to be taken before Write, because truncating and writing move the modification
  // date.
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
  Write(path, bytes);
  // Both dates go back to the nanosecond, so size and modification date read as before the write.
  // The system's change time cannot be set by utimensat and still moves forward.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// One change made to a freshly laid out tree under `root`, and whether the record must still hold
// after it.
struct Case {
  const char* name;
  std::function<void(const QString& root)> change;
  bool same;
};

}  // namespace

TEST(BuildInputs, EveryChangeOfWhatWasReadAndNothingElseIsTold) {
  // The paths are those the loop lays out: "file.txt" is recorded by File, "folder" by Item and
  // "later.txt" by Reference. The texts written by RewriteKeepingTheDate match the old ones in
  // length, as "bytes\n" and "other\n" with 6 bytes each; another length would turn the case into
  // a mere change of size.
  const Case cases[] = {
      {"nothing", [](const QString&) {}, true},
      {"a file read again as it was", [](const QString& r) { ASSERT_TRUE(QFile(r + "/file.txt").open(QIODevice::ReadOnly)); },
       true},
      {"a file at another size", [](const QString& r) { Write(r + "/file.txt", "longer bytes\n"); }, false},
      {"a file at the same size and date", [](const QString& r) { RewriteKeepingTheDate(r + "/file.txt", "other\n"); },
       false},
      {"a file gone", [](const QString& r) { QFile::remove(r + "/file.txt"); }, false},
      {"a folder's file replaced by a link to where it went",
       [](const QString& r) {
         // The renamed file keeps its bytes, size and date, and the link leads to that very file.
         // A look that just follows links would find nothing changed; what differs is that the
         // entry is now a link. A failed rename shows too, since the link cannot be made over a
         // name that exists.
         QFile::rename(r + "/folder/one.txt", r + "/one.txt");
         ASSERT_TRUE(QFile::link(r + "/one.txt", r + "/folder/one.txt"));
       },
       false},
      {"a file added to a folder", [](const QString& r) { Write(r + "/folder/added.txt", "x"); }, false},
      {"a file deep in a folder at the same size and date",
       [](const QString& r) { RewriteKeepingTheDate(r + "/folder/deep/inner.txt", "INNER\n"); }, false},
      {"a folder's file removed", [](const QString& r) { QFile::remove(r + "/folder/deep/inner.txt"); }, false},
      {"a link in a folder led elsewhere",
       [](const QString& r) {
         // Removing a link leaves its target alone, and a new link cannot be made while the name
         // is taken.
         QFile::remove(r + "/folder/link");
         ASSERT_TRUE(QFile::link(r + "/file.txt", r + "/folder/link"));
       },
       false},
      {"what a link in a folder leads to changed", [](const QString& r) { Write(r + "/target.txt", "target, changed\n"); },
       false},
      {"a file in a folder a link in a folder leads to, at the same size and date",
       [](const QString& r) { RewriteKeepingTheDate(r + "/shelf/book.txt", "BOOK\n"); }, false},
      {"a file added to a folder a link in a folder leads to", [](const QString& r) { Write(r + "/shelf/new.txt", "x"); },
       false},
      {"the file a reference names made", [](const QString& r) { Write(r + "/later.txt", "now here\n"); }, false},
      {"a file beside the inputs", [](const QString& r) { Write(r + "/beside.txt", "unread\n"); }, true},
  };
  // Each case gets a tree of its own, so no change is carried over into the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString root = temp.path();
    QDir().mkpath(root + "/folder/deep");
    Write(root + "/file.txt", "bytes\n");
    Write(root + "/target.txt", "target\n");
    Write(root + "/folder/one.txt", "one\n");
    Write(root + "/folder/deep/inner.txt", "inner\n");
    // The target lies beside "folder", not in it. Rewriting it alters nothing below the recorded
    // folder, so the record can tell the change only by following the link. The same goes for
    // "shelf" further down.
    ASSERT_TRUE(QFile::link(root + "/target.txt", root + "/folder/link"));
    QDir().mkpath(root + "/shelf");
    Write(root + "/shelf/book.txt", "book\n");
    ASSERT_TRUE(QFile::link(root + "/shelf", root + "/folder/shelf"));

    claBuildInputs inputs;
    inputs.File(root + "/file.txt");
    inputs.Item(root + "/folder");
    // "later.txt" does not exist yet. That it is missing has to be part of the record, which still
    // counts as complete; the case that makes the file relies on this.
    inputs.Reference(QStringLiteral("later.txt"), root + "/Site.svp", QString());
    ASSERT_TRUE(inputs.Complete());
    // Asked before the change too, so that a later "not the same" can come from the change alone.
    ASSERT_TRUE(inputs.SameNow());

    c.change(root);
    // An ASSERT in a change returns from its lambda only. Without this line a change that failed
    // halfway would be judged as if it had been made.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    QString changed;
    EXPECT_EQ(inputs.SameNow(&changed), c.same) << changed.toStdString();
    // The text is taken after the change, yet must give what was recorded before it. If Text
    // looked at the disk anew, the record read back would find a changed tree unchanged.
    const std::optional<claBuildInputs> read = claBuildInputs::FromText(inputs.Text());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Count(), inputs.Count());
    EXPECT_EQ(read->SameNow(), c.same);
    if (!c.same) EXPECT_FALSE(changed.isEmpty());
  }
}

TEST(BuildInputs, ARecordThatCouldNotBeMadeWholeProvesNothing) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  claBuildInputs inputs;
  // An entry that succeeds comes first, so that what fails below is due to the next one alone.
  inputs.Item(temp.path());
  ASSERT_TRUE(inputs.Complete());
  // A name no file system takes: it can be looked at neither now nor later.
  inputs.File(temp.path() + u'/' + QString(300, u'x'));
  // One entry that fails spoils the whole record: there is no text to keep, and SameNow denies
  // even though the folder recorded first has not changed.
  EXPECT_FALSE(inputs.Complete());
  EXPECT_TRUE(inputs.Text().isEmpty());
  EXPECT_FALSE(inputs.SameNow());
}

TEST(BuildInputs, OnlyItsOwnTextReadsBack) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  claBuildInputs inputs;
  inputs.Item(temp.path());
  inputs.FontSystem();
  ASSERT_TRUE(inputs.Complete());
  // The empty folder and the font system together must give at least three entries, so the text
  // tried below has several lines.
  EXPECT_GT(inputs.Count(), 2);
  const QByteArray text = inputs.Text();
  ASSERT_TRUE(claBuildInputs::FromText(text));
  EXPECT_TRUE(claBuildInputs::FromText(text)->SameNow());
  // The last three put one faulty line behind a sound text: an unknown letter, a field that does
  // not decode and a missing field. A single such line must refuse the whole text instead of being
  // skipped.
  const QByteArray bad[] = {QByteArray(), "other header\n", text.left(text.size() - 1), text + "X vAA= 1\n",
                            text + "F notbase64 1\n", text + "F vAA=\n"};
  for (const QByteArray& b : bad) EXPECT_FALSE(claBuildInputs::FromText(b)) << b.right(40).toStdString();
}

// The copy leaves out a link that leads nowhere or back up and warns of it: a record that let the
// next publish pass the build by would keep that warning from being told again.
TEST(BuildInputs, ALinkTheCopyLeavesOutLeavesTheRecordIncomplete) {
  const struct {
    const char* name;
    const char* target;  // relative to the link in "folder/deep"
  } cases[] = {{"a link that leads nowhere", "gone.txt"}, {"a link back up", ".."}, {"a link to a file", "../one.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString root = temp.path();
    QDir().mkpath(root + "/folder/deep");
    Write(root + "/folder/one.txt", "one\n");
    // The target is stored as given and resolved from "folder/deep": ".." is "folder" itself,
    // which following would enter again without end, and "../one.txt" is the file written above.
    ASSERT_TRUE(QFile::link(QString::fromLatin1(c.target), root + "/folder/deep/link"));
    claBuildInputs inputs;
    inputs.Item(root + "/folder");
    // Made a std::string because comparing a const char* with a literal would compare addresses,
    // not characters.
    const bool followed = std::string(c.target) == "../one.txt";
    EXPECT_EQ(inputs.Complete(), followed);
    EXPECT_EQ(inputs.Text().isEmpty(), !followed);
    EXPECT_EQ(inputs.SameNow(), followed);
  }
}

// What fontconfig reads follows the environment of the run that asks (FONTCONFIG_FILE, the XDG
// folders): another one names other fonts, though every place recorded stays as it was.
TEST(BuildInputs, TheFontSystemIsWhatFontconfigReadsInTheEnvironmentOfTheCheck) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString root = temp.path();
  // Writes a configuration with two font folders: a fixed one, and one that fontconfig looks up
  // below XDG_DATA_HOME. That way either variable can change the fonts by itself. The cache folder
  // lies in the temporary folder too, which keeps fontconfig's cache files out of the user's own.
  const auto conf = [&root](const QString& name, const QString& fonts) {
    const QString path = root + u'/' + name;
    Write(path, QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                               "<dir>%1</dir>\n<dir prefix=\"xdg\">fonts</dir>\n<cachedir>%2</cachedir>\n</fontconfig>\n")
                    .arg(fonts, root + QStringLiteral("/cache"))
                    .toUtf8());
    return path;
  };
  // Both font folders stay empty, and the XDG folders of the cases are not made at all. What tells
  // the cases apart is thus which places are named, not which fonts are found there.
  QDir().mkpath(root + "/fonts");
  QDir().mkpath(root + "/other-fonts");
  const QString first = conf(QStringLiteral("fonts.conf"), root + QStringLiteral("/fonts"));
  const QString other = conf(QStringLiteral("other.conf"), root + QStringLiteral("/other-fonts"));
  const QByteArray fileBefore = qgetenv("FONTCONFIG_FILE");
  const QByteArray dataBefore = qgetenv("XDG_DATA_HOME");
  // The environment belongs to the whole process, so it is put back even when an ASSERT leaves the
  // test early. A null value means the variable was not set, which differs from being set to
  // nothing, hence unset rather than an empty value.
  const auto restore = qScopeGuard([&] {
    fileBefore.isNull() ? qunsetenv("FONTCONFIG_FILE") : qputenv("FONTCONFIG_FILE", fileBefore);
    dataBefore.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", dataBefore);
  });
  const struct {
    const char* name;
    QString file;
    QString data;
    bool same;
  } cases[] = {{"the same environment", first, root + QStringLiteral("/share"), true},
               {"FONTCONFIG_FILE naming other fonts", other, root + QStringLiteral("/share"), false},
               {"XDG_DATA_HOME naming other fonts", first, root + QStringLiteral("/other-share"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, as the case before left its own environment behind.
    qputenv("FONTCONFIG_FILE", QFile::encodeName(first));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/share")));
    claBuildInputs inputs;
    inputs.FontSystem();
    ASSERT_TRUE(inputs.Complete());
    EXPECT_TRUE(inputs.SameNow());
    // From here to the check no file is touched; the environment alone differs.
    qputenv("FONTCONFIG_FILE", QFile::encodeName(c.file));
    qputenv("XDG_DATA_HOME", QFile::encodeName(c.data));
    QString changed;
    EXPECT_EQ(inputs.SameNow(&changed), c.same) << changed.toStdString();
    const std::optional<claBuildInputs> read = claBuildInputs::FromText(inputs.Text());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->SameNow(), c.same);
  }
}

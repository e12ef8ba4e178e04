// The publish manifest's text: written as the servers' copies are (CR line ends, TAB fields),
// parsed back to the same entries, and bad text parsed to a defined, empty-ish manifest.
#include "claSolvantoInfoFile.h"

#include "claServerFileNames.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "claGolden.h"

using claServerFileNames::kManifest;

namespace {
claSolvantoInfoFile::Entry Make(const char* date, bool folder, int permissions) {
  claSolvantoInfoFile::Entry e;
  e.ModificationDate = QString::fromLatin1(date);
  e.IsFolder = folder;
  e.Permissions = permissions;
  return e;
}

// Builds a manifest of four entries: two files, one folder and the manifest's own. The temporary
// directory is deleted on return, so the tests work only with what the entries already hold.
claSolvantoInfoFile Sample() {
  claSolvantoInfoFile m;
  m.WebsiteId = 4711;
  m.WebsiteName = QStringLiteral("Bäckerei Müller");
  QTemporaryDir dir;
  // Entries through AddFile of real items: the dates and permission bits are the file system's.
  const struct {
    const char* path;
    const char* date;
    int permissions;
  } rows[] = {{"index.html", "2024-03-01T10:20:30", 0644}, {"media/a%20b.jpg", "2023-11-05T23:59:58", 0600}};
  QDir().mkpath(dir.filePath("media"));
  // Spelled out as 0755, because the mode mkpath leaves depends on the umask of the process, and
  // the golden text contains it.
  QFile::setPermissions(dir.filePath("media"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther);
  for (const auto& r : rows) {
    // The key stays percent-encoded while the name on disk has the real character: the entry
    // "media/a%20b.jpg" belongs to the file "media/a b.jpg".
    const QString file = dir.filePath(QString::fromLatin1(r.path).replace(QStringLiteral("%20"), QStringLiteral(" ")));
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // setFileTime needs an open file. The first close has already flushed the byte, so no later
    // write can move the time again, and Append keeps the content where WriteOnly would truncate
    // it.
    EXPECT_TRUE(f.open(QIODevice::Append));
    EXPECT_TRUE(f.setFileTime(QDateTime::fromString(QString::fromLatin1(r.date), Qt::ISODate), QFileDevice::FileModificationTime));
    f.close();
    ::chmod(QFile::encodeName(file).constData(), mode_t(r.permissions));
    // Comes after the time and the mode are set, since the entry takes both from the file.
    m.AddFile(file, QString::fromLatin1(r.path));
  }
  m.AddFile(dir.filePath("media"), QStringLiteral("media/"));
  // Creating a file inside the folder moved its time to that of the test run, so a fixed text
  // replaces it. The key must be exactly the one given to AddFile, as the returned pointer is used
  // unchecked.
  m.GetFileInfo(QStringLiteral("media/"))->ModificationDate = QStringLiteral("2024-01-02 03:04:05");
  m.AddFile(dir.filePath(kManifest), QString(kManifest));
  m.GetFileInfo(QString(kManifest))->Permissions = 0700;
  return m;
}

// Line 4 is the time of writing; the rest is fixed.
QString WithoutWriteTime(QString text) {
  // A text that ends in CR yields an empty last element, and the join below turns it back into the
  // closing CR. Four heading lines therefore give at least five elements.
  QStringList lines = text.split(u'\r');
  EXPECT_GE(lines.size(), 5);
  // Checked before the placeholder goes in, which would otherwise hide a wrongly formatted time
  // from the golden comparison.
  EXPECT_TRUE(QDateTime::fromString(lines.value(3), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid()) << lines.value(3).toStdString();
  lines[3] = QStringLiteral("<written>");
  return lines.join(u'\r');
}
}  // namespace

TEST(SolvantoInfoFile, WritesTheGoldenTextWithCrLineEndsAndWithoutItsOwnEntry) {
  claSolvantoInfoFile m = Sample();
  claExpectGolden(QStringLiteral(SOLVANTO_TESTS_DIR "/export/golden/solvanto_info.txt"), WithoutWriteTime(m.GetData("2.5")));
  m.Updating = true;
  claExpectGolden(QStringLiteral(SOLVANTO_TESTS_DIR "/export/golden/solvanto_info_updating.txt"),
                  WithoutWriteTime(m.GetData("2.5")));
  EXPECT_FALSE(m.GetData("2.5").contains(u'\n'));
  EXPECT_TRUE(m.GetData("2.5").endsWith(u'\r'));
}

TEST(SolvantoInfoFile, ParsesItsOwnTextBackToTheSameEntries) {
  claSolvantoInfoFile written = Sample();
  for (const bool updating : {false, true}) {
    written.Updating = updating;
    claSolvantoInfoFile read;
    read.SetData(written.GetData("2.5"));
    EXPECT_EQ(read.Updating, updating);
    // The "2.5" passed to GetData comes back with the program name in front, and in the updating
    // pass the mark is not part of it.
    EXPECT_EQ(read.SolvantoVersion, "Solvanto 2.5");
    EXPECT_EQ(read.WebsiteId, 4711);
    EXPECT_EQ(read.WebsiteName, "Bäckerei Müller");
    EXPECT_TRUE(read.WebsitePublishDate.isValid());
    // The text holds whole seconds and the clock runs on between writing and checking, hence a
    // tolerance instead of equality.
    EXPECT_LE(qAbs(read.WebsitePublishDate.secsTo(QDateTime::currentDateTime())), 5);
    ASSERT_EQ(read.Count(), 3) << "the manifest's own entry is never written";
    // Goes over the keys read, not those written: the written manifest has a fourth entry, its
    // own, that the parsed one lacks. Together with the count of 3 this covers each entry that was
    // written.
    for (const QString& key : read.Entries().keys()) {
      const claSolvantoInfoFile::Entry& a = read.Entries()[key];
      const claSolvantoInfoFile::Entry* b = written.GetFileInfo(key);
      // Must be an ASSERT, because the lines below dereference the pointer.
      ASSERT_TRUE(b) << key.toStdString();
      EXPECT_EQ(a.ModificationDate, b->ModificationDate) << key.toStdString();
      EXPECT_EQ(a.IsFolder, b->IsFolder) << key.toStdString();
      EXPECT_EQ(a.Permissions, b->Permissions) << key.toStdString();
      EXPECT_FALSE(a.DoNotOverwrite);
    }
  }
}

TEST(SolvantoInfoFile, ReadsDamagedAndForeignTextToADefinedManifest) {
  // A whole heading with id 12: four lines, each closed by CR. Rows that append entry lines to it
  // test the entries alone.
  const QString head = QStringLiteral("Solvanto 2.5\r12\rSite\r2024-01-01 00:00:00\r");
  // Interrupted: no whole heading, as a publish cut off while writing the file leaves it; it
  // counts as updating and names nothing.
  struct Row {
    const char* name;
    QString text;
    qsizetype entries;
    // 0 for interrupted rows even where the id itself is readable: "cut after the id" contains 12
    // and still expects 0.
    qint64 id;
    bool updating;
    // An unreadable date does not by itself make a heading incomplete: "x" closed by CR counts as
    // whole, while "2024-01" without its CR counts as cut off.
    bool interrupted;
  } rows[] = {
      {"no entries: four lines", head, 0, 12, false, false},
      {"LF only is one line", QStringLiteral("Solvanto 2.5\n12\nSite\n2024-01-01 00:00:00\nFile\ta\t2024-01-01 00:00:00\t644\n"), 0, 0, true, true},
      {"CR LF hides every entry line", QStringLiteral("Solvanto 2.5\r\n12\r\nSite\r\n2024-01-01 00:00:00\r\nFile\ta\t2024-01-01 00:00:00\t644\r\n"), 0, 0, true, true},
      {"another mark is no updating", QStringLiteral("Solvanto 2.5\t*Updating*\r1\rS\rx\r"), 0, 1, false, false},
      {"unreadable date skips the line", head + QStringLiteral("File\ta.html\tyesterday\t644\rFile\tb.html\t2024-01-01 00:00:00\t644\r"), 1, 12, false, false},
      {"unknown kind skipped", head + QStringLiteral("Link\ta\t2024-01-01 00:00:00\t644\r"), 0, 12, false, false},
      {"empty path skipped", head + QStringLiteral("File\t\t2024-01-01 00:00:00\t644\r"), 0, 12, false, false},
      {"not a number is no heading", QStringLiteral("Solvanto 2.5\rabc\rS\r2024-01-01 00:00:00\r"), 0, 0, true, true},
      {"empty text", QString(), 0, 0, true, true},
      {"cut inside line 1", QStringLiteral("Solva"), 0, 0, true, true},
      {"cut inside the id", QStringLiteral("Solvanto 2.5\r1"), 0, 0, true, true},
      {"cut after the id", QStringLiteral("Solvanto 2.5\r12\r"), 0, 0, true, true},
      {"cut inside the date", QStringLiteral("Solvanto 2.5\r12\rSite\r2024-01"), 0, 0, true, true},
      {"entries without a heading", QStringLiteral("File\ta.html\t2024-01-01 00:00:00\t644\r"), 0, 0, true, true},
      {"another program's text", QStringLiteral("Wordpress 6\r12\rSite\r2024-01-01 00:00:00\r"), 0, 0, true, true},
      {"cut inside an entry", head + QStringLiteral("File\ta.html\t2024-01-01 00:00:00\t644\rFile\tb.ht"), 1, 12, false, false},
  };
  for (const Row& r : rows) {
    claSolvantoInfoFile m;
    m.SetData(r.text);
    EXPECT_EQ(m.Count(), r.entries) << r.name;
    EXPECT_EQ(m.WebsiteId, r.id) << r.name;
    EXPECT_EQ(m.Updating, r.updating) << r.name;
    EXPECT_EQ(m.Interrupted, r.interrupted) << r.name;
    // The static check must agree with the parser's own verdict, for the decoded string as well as
    // for the UTF-8 bytes.
    EXPECT_EQ(claSolvantoInfoFile::HasWholeHeading(r.text), !r.interrupted) << r.name;
    EXPECT_EQ(claSolvantoInfoFile::HasWholeHeading(r.text.toUtf8()), !r.interrupted) << r.name;
    EXPECT_TRUE(m.WebsitePublishDate.isValid()) << r.name;
    // The row "entries without a heading" does list a.html, so this shows that an interrupted text
    // vouches for no file, even one it names.
    if (r.interrupted) EXPECT_TRUE(m.Confirmed().isEmpty() && m.OnServer(QStringLiteral("a.html")) == nullptr) << r.name;
  }
  claSolvantoInfoFile m;
  m.SetData(QStringLiteral("x\r1\rS\rnot a date\r"));
  // Seconds since the epoch do not depend on the time zone, so the fallback is exactly 0 wherever
  // the test runs.
  EXPECT_EQ(m.WebsitePublishDate.toSecsSinceEpoch(), 0) << "an unreadable line 4 is 1970";
  // A parse after an interrupted one starts from nothing too.
  m.SetData(head);
  // The same object is parsed again, so a flag or the id left from the text before would show
  // here.
  EXPECT_FALSE(m.Interrupted);
  EXPECT_EQ(m.WebsiteId, 12);
}

TEST(SolvantoInfoFile, ReadsPermissionsAsLeadingOctalDigitsAndKeepsKeysCaseSensitive) {
  claSolvantoInfoFile m;
  m.SetData(QStringLiteral("Solvanto 2.5\r1\rS\r2024-01-01 00:00:00\r"
                           "File\ta.txt\t2024-01-01 00:00:00\t700\r"
                           "File\tb.txt\t2024-01-01 00:00:00\t\r"
                           "File\tc.txt\t2024-01-01 00:00:00\t689\r"
                           "File\tA.txt\t2024-01-01 00:00:01\t644\r"
                           "Folder\timg/\t2024-01-01 00:00:00\t755\r"
                           "File\ta.txt\t2024-01-01 00:00:02\t600\r"));
  // Six lines give five entries, as a.txt occurs twice. Folding letter case would merge A.txt as
  // well and leave four.
  ASSERT_EQ(m.Count(), 5);
  EXPECT_EQ(m.GetFileInfo("a.txt")->Permissions, 0600) << "a later line replaces the earlier";
  EXPECT_EQ(m.GetFileInfo("a.txt")->ModificationDate, "2024-01-01 00:00:02");
  EXPECT_EQ(m.GetFileInfo("A.txt")->Permissions, 0644) << "paths differ in letter case: two files";
  // An empty field has no digits and gives 0, yet the line still counts as an entry.
  EXPECT_EQ(m.GetFileInfo("b.txt")->Permissions, 0);
  // In "689" reading stops at 8, which is no octal digit, so only the 6 remains.
  EXPECT_EQ(m.GetFileInfo("c.txt")->Permissions, 06);
  EXPECT_TRUE(m.GetFileInfo("img/")->IsFolder);
  // Parsing again starts from nothing.
  m.SetData(QStringLiteral("Solvanto 2.5\r1\rS\r2024-01-01 00:00:00\r"));
  // The second text is a heading without entries, so any of the five from before would be counted
  // here.
  EXPECT_EQ(m.Count(), 0);
}

/*
 * Covers how the media library is read from and written to its section of a project: a 32-bit
 * count followed by one unit per entry, each a record of variables and then the data. Sections are
 * built by hand or saved from a library, then loaded into a fresh one, and the tests check the
 * entries, the messages to the user or the exception. FileVersion selects an older fixed-record
 * form and has to be set before loading. Further tests cover pruning of unused entries, which
 * depends on the pages, the undo journal and the calling thread.
 */
#include "MediaTestSupport.h"
#include "claException.h"
#include "claPage.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QFile>
#include <thread>

namespace {
// Assembles a section without claMedia::Save, so a test can put in units that a library would not
// write, such as duplicate keys or false lengths. The count is taken from the list and is
// therefore correct; tests that need a wrong count write it themselves.
QByteArray Section(std::initializer_list<QByteArray> units) {
  QByteArray out;
  claBinaryStream stream(&out);
  stream.WriteInt32(qint32(units.size()));
  for (const QByteArray& u : units) stream.WriteBytes(u);
  stream.Close();
  return out;
}

// The stream writes into out, so it is closed before out is returned.
QByteArray SaveSection(const claMedia& media) {
  QByteArray out;
  claBinaryStream stream(&out);
  media.Save(stream, false);
  stream.Close();
  return out;
}

void LoadSection(claMedia& media, const QByteArray& bytes) {
  claBinaryStream stream(bytes);
  media.Load(stream);
}

// Adds a page whose MenuPicture variable holds the key, which makes the entry count as used when
// DeleteNotUsedMedia runs. The page goes either to the normal pages or to the template pages, and
// the project's list takes ownership of it.
void UsePicture(claProject& project, qint64 key, bool templatePage = false) {
  auto& list = templatePage ? project.TemplatePage : project.Page;
  auto page = std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("p"));
  page->Dyn().Assign(u"MenuPicture", key);
  list.push_back(std::move(page));
}
}  // namespace

TEST_F(MediaTest, SectionRoundTripsToIdenticalBytes) {
  claProject project;
  claMedia& m = project.Media();
  AddEntry(m, QStringLiteral("a.png"), "AAAA", QStringLiteral("First\rline"));
  AddEntry(m, QStringLiteral("b.pdf"), QByteArray(1000, 'b'));
  m.MetaData(2)->Assign(u"Comment5", QStringLiteral("override"));
  const QByteArray saved = SaveSection(m);

  claProject reopened;
  LoadSection(reopened.Media(), saved);
  ASSERT_EQ(reopened.Media().Count(), 2);
  EXPECT_EQ(reopened.Media().GetMedia(2), QByteArray(1000, 'b'));
  EXPECT_EQ(reopened.Media().GetComment(2, 5, false), QStringLiteral("override"));
  EXPECT_EQ(reopened.Media().MetaData(1)->Owner(), &reopened);
  // "Position" is the offset of the entry's data in the stream it was read from.
  const qint64 position = reopened.Media().MetaData(1)->GetInt(u"Position");
  // Reads the data back through the recorded offset, which proves that Position counts from the
  // start of the stream and points at the data, not at the record before it.
  EXPECT_EQ(saved.mid(position, 4), QByteArray("AAAA"));
  // Once the records carry their positions, load and save give back identical bytes.
  claProject third;
  // Loading sets Position, and Position is itself part of the saved record, so the first saves can
  // differ from each other. The comparison therefore starts only after another round of load and
  // save.
  LoadSection(third.Media(), SaveSection(reopened.Media()));
  const QByteArray settled = SaveSection(third.Media());
  claProject fourth;
  LoadSection(fourth.Media(), settled);
  EXPECT_EQ(SaveSection(fourth.Media()), settled);
}

TEST_F(MediaTest, EmptySectionAndLaterUnitWins) {
  claProject project;
  LoadSection(project.Media(), Section({}));
  EXPECT_EQ(project.Media().Count(), 0);
  // An empty library still writes its count, four zero bytes, and nothing more.
  EXPECT_EQ(SaveSection(project.Media()), QByteArray(4, '\0'));
  // Both units carry key 1. The count of the section is 2, yet one entry remains, because the
  // later unit replaces the earlier.
  LoadSection(project.Media(), Section({Unit(1, QStringLiteral("old.bin"), "old"), Unit(1, QStringLiteral("new.bin"), "new")}));
  EXPECT_EQ(project.Media().Count(), 1);
  EXPECT_EQ(project.Media().GetMedia(1), QByteArray("new"));
}

TEST_F(MediaTest, UnitWithoutKeyGetsAFreeKeyAndOneMessage) {
  claProject project;
  // Units are taken in order: 1 and 2 are occupied when "lost.bin" arrives with key 0, so it gets
  // 3, and "neg.bin" with -4 then gets 4.
  LoadSection(project.Media(), Section({Unit(1, QStringLiteral("a.bin"), "a"), Unit(2, QStringLiteral("b.bin"), "b"),
                                        Unit(0, QStringLiteral("lost.bin"), "c"), Unit(-4, QStringLiteral("neg.bin"), "d")}));
  EXPECT_EQ(project.Media().GetName(3), QStringLiteral("lost.bin"));
  // The key inside the record has to be changed as well, or it would disagree with the key the
  // entry is stored under.
  EXPECT_EQ(project.Media().MetaData(3)->GetInt(u"Key"), 3);
  EXPECT_EQ(project.Media().GetName(4), QStringLiteral("neg.bin"));
  const QStringList messages = TestUserInterface().Messages();
  // One message for each unit that had to be given a key, in the order of loading.
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("Media Loading Error: \"lost.bin\"")));
}

TEST_F(MediaTest, DamagedSectionsFailWithAClearError) {
  QByteArray truncatedData = Section({Unit(1, QStringLiteral("a.bin"), "abcdef")});
  // The data ends the unit, so this removes three of its six bytes while the record still promises
  // six.
  truncatedData.chop(3);
  QByteArray hugeCount;
  {
    claBinaryStream s(&hugeCount);
    // A count of 2147483647 with no units behind it has to be refused, not taken as a size to
    // prepare for.
    s.WriteInt32(0x7fffffff);
    s.Close();
  }
  QByteArray noLength;
  {
    // A record with key and name but no Length leaves the loader unable to tell where the data
    // ends.
    claDynamicVariables meta;
    meta.Assign(u"Key", qint64(1));
    meta.Assign(u"Name", QStringLiteral("a.bin"));
    claBinaryStream s(&noLength);
    s.WriteInt32(1);
    meta.Save(s, false);
    s.Close();
  }
  QByteArray unknownTag = Section({Unit(1, QStringLiteral("a.bin"), "x")});
  unknownTag[4] = 42;  // the first entry's value kind
  // Where Unit gets a fourth argument, it replaces the true length: 2000000000 for three bytes
  // lies far past the end, and 0xFFFFFFFF is -1 as a signed 32-bit value. The last row lacks even
  // the count.
  const struct {
    const char* what;
    QByteArray bytes;
  } rows[] = {
      {"data cut short", truncatedData},
      {"count larger than the section", hugeCount},
      {"length beyond the end", Section({Unit(1, QStringLiteral("a.bin"), "abc", 2000000000)})},
      {"negative length", Section({Unit(1, QStringLiteral("a.bin"), "abc", 0xFFFFFFFF)})},
      {"record without length", noLength},
      {"unknown value kind", unknownTag},
      {"nothing at all", QByteArray()},
  };
  for (const auto& r : rows) {
    // Each row gets its own project, so entries left by a failed load cannot influence the next
    // row.
    claProject project;
    // Either error type will do, since damage may show as a bad value or as running out of data.
    // Another exception type is not caught here and fails the test.
    try {
      LoadSection(project.Media(), r.bytes);
      ADD_FAILURE() << r.what << ": loaded";
    } catch (const claFormatException&) {
    } catch (const claIOException&) {
    }
  }
}

TEST_F(MediaTest, UnsafeNamesFromAFileAreRepairedOnLoad) {
  claProject project;
  // On load a path is reduced to its last part, so "../../evil.php" becomes "evil.php". A name
  // with nothing before the dot gets "file" as its base, and an empty name is replaced too.
  LoadSection(project.Media(), Section({Unit(1, QStringLiteral("../../evil.php"), "x"), Unit(2, QStringLiteral(".htaccess"), "y"),
                                        Unit(3, QString(), "z")}));
  for (qint64 key : {1, 2, 3}) EXPECT_TRUE(claMedia::IsSafeFileName(project.Media().GetName(key))) << key;
  EXPECT_EQ(project.Media().GetName(1), QStringLiteral("evil.php"));
  EXPECT_EQ(project.Media().GetName(2), QStringLiteral("file.htaccess"));
}

TEST_F(MediaTest, OldFormReadsFixedRecords) {
  claProject project;
  // Without this the loader would expect records of named variables and misread the fixed fields.
  project.FileVersion = 6;
  QByteArray old;
  claBinaryStream s(&old);
  // After the count, each entry consists of key, name, comment, date as text, length and bytes,
  // without names for the fields.
  s.WriteInt32(2);
  s.WriteInt32(5);
  s.WritePString(QStringLiteral("photo.jpg"));
  s.WritePString(QStringLiteral("A photo"));
  s.WritePString(QStringLiteral("2015-06-01 12:30:00"));
  s.WriteInt32(3);
  s.WriteBytes("abc");
  s.WriteInt32(6);
  s.WritePString(QStringLiteral("doc.pdf"));
  s.WritePString(QString());
  // Not a readable date. The entry still loads and takes the current time, as checked below.
  s.WritePString(QStringLiteral("yesterday"));
  s.WriteInt32(2);
  s.WriteBytes("pd");
  s.Close();
  LoadSection(project.Media(), old);
  claMedia& m = project.Media();
  ASSERT_EQ(m.Count(), 2);
  EXPECT_EQ(m.GetMedia(5), QByteArray("abc"));
  EXPECT_EQ(m.GetComment(5, 0, false), QStringLiteral("A photo"));
  // QDateTime formats in local time, so this holds only if the text of the old date was also read
  // as local time.
  EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(m.GetCreationDate(5).seconds * 1000)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            QStringLiteral("2015-06-01 12:30:00"));
  EXPECT_NEAR(m.GetCreationDate(6).seconds, QDateTime::currentMSecsSinceEpoch() / 1000.0, 5);
  EXPECT_FALSE(m.MetaData(6)->HasKey(u"Position"));
  EXPECT_EQ(m.MetaData(5)->Count(), 5);

  claProject damaged;
  damaged.FileVersion = 6;
  // The last entry now has one of its two promised bytes. EXPECT_THROW accepts classes derived
  // from claException as well.
  old.chop(1);
  EXPECT_THROW(LoadSection(damaged.Media(), old), claException);
}

TEST_F(MediaTest, LoadFromAFileStreamChecksLengthsAgainstTheFile) {
  claProject project;
  // The record claims 1 << 30 bytes, one gibibyte, but the file holds three. The length has to be
  // compared with the size of the file behind the stream.
  const QString path = WriteFile(QStringLiteral("section.bin"), Section({Unit(1, QStringLiteral("a.bin"), "abc", 1 << 30)}));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  claBinaryStream stream(&file);
  EXPECT_THROW(project.Media().Load(stream), claFormatException);
}

TEST_F(MediaTest, CancelledSaveStopsAfterTheCurrentUnit) {
  claProject project;
  AddEntry(project.Media(), QStringLiteral("a.bin"), "a");
  AddEntry(project.Media(), QStringLiteral("b.bin"), "b");
  project.CancelSave = true;
  const QByteArray saved = SaveSection(project.Media());
  claBinaryStream s(saved);
  // The count is written before the units, so it still says 2 although only one unit follows. A
  // cancelled section is incomplete and does not load as a whole.
  EXPECT_EQ(s.ReadInt32(), 2);
  claMedia probe(nullptr);
  // Reads exactly one unit; being at the end afterwards shows that the second was not even begun.
  probe.LoadMedia(s);
  EXPECT_TRUE(s.EndOfFile());
}

TEST_F(MediaTest, PruneRemovesUnusedEntriesIntoTheJournalAndKeepsWhatTemplatesUse) {
  claProject project;
  claMedia& m = project.Media();
  AddEntry(m, QStringLiteral("unused.bin"), "one", QStringLiteral("Gone"));
  AddEntry(m, QStringLiteral("page.bin"), "two");
  AddEntry(m, QStringLiteral("template.bin"), "three");
  AddEntry(m, QStringLiteral("unused2.bin"), "four");
  UsePicture(project, 2);
  UsePicture(project, 3, true);
  // Keeps the removals in a step of their own. If they shared one with the four additions, Undo
  // would take back the additions too.
  project.UndoManager()->StopStep(QStringLiteral("UndoDelete"));
  m.DeleteNotUsedMedia();
  EXPECT_EQ(m.Keys(), (QList<qint64>{2, 3}));
  // The pruned entry's key is free again, and the smallest free key comes first.
  EXPECT_EQ(m.GetKey(), 1);

  // The journal holds both removals: undoing the step brings them back with key, name and bytes.
  project.UndoManager()->Undo();
  EXPECT_EQ(m.Keys(), (QList<qint64>{1, 2, 3, 4}));
  EXPECT_EQ(m.GetComment(1, 0, false), QStringLiteral("Gone"));
  EXPECT_EQ(m.GetMedia(4), QByteArray("four"));
  project.UndoManager()->Redo();
  EXPECT_EQ(m.Keys(), (QList<qint64>{2, 3}));

  // Everything used: nothing changes, nothing is journaled.
  const QByteArray before = project.UndoManager()->JournalBytes();
  // The journal's bytes are compared, not just the entries, so even an empty record would be
  // noticed.
  m.DeleteNotUsedMedia();
  EXPECT_EQ(m.Count(), 2);
  EXPECT_EQ(project.UndoManager()->JournalBytes(), before);
}

TEST_F(MediaTest, PruneRefusesToRunOffTheMainThread) {
  claProject project;
  AddEntry(project.Media(), QStringLiteral("a.bin"), "a");
  bool threw = false;
  std::thread worker([&] {
    // The exception must be caught inside the worker, since one that leaves a std::thread ends the
    // program. The plain bool is enough because it is read only after join.
    try {
      project.Media().DeleteNotUsedMedia();
    } catch (const claException&) {
      threw = true;
    }
  });
  worker.join();
  EXPECT_TRUE(threw);
  // The entry is unused and would have been pruned, so its presence shows that the refusal comes
  // before any removal.
  EXPECT_EQ(project.Media().Count(), 1);
  claMedia clipboard(nullptr);
  // A library without a project has no pages to search for uses, and says so with an exception
  // instead of treating every entry as unused.
  EXPECT_THROW(clipboard.DeleteNotUsedMedia(), claNilObjectException);
}

TEST_F(MediaTest, SectionThroughAFileKeepsLargeEntriesAndTheirPositions) {
  claProject project;
  QByteArray big(300000, '\0');
  // Neighbouring bytes differ, with values wrapping at 256, so data shifted by a byte would not
  // compare equal.
  for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  AddEntry(project.Media(), QStringLiteral("small.bin"), "tiny");
  AddEntry(project.Media(), QStringLiteral("big.bin"), big);
  AddEntry(project.Media(), QStringLiteral("after.bin"), "tail");
  const QString path = Folder() + QStringLiteral("/section.bin");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    claBinaryStream stream(&file);
    // It also moves the section four bytes into the file, so a Position counted from the start of
    // the section would miss the data by four.
    stream.WriteInt32(12345);  // what comes before the section in a project file
    project.Media().Save(stream, false);
    stream.Close();
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray all = file.readAll();
  // readAll left the file at its end; the stream has to begin at the start again.
  file.seek(0);
  claBinaryStream stream(&file);
  EXPECT_EQ(stream.ReadInt32(), 12345);
  claProject reopened;
  reopened.Media().Load(stream);
  EXPECT_EQ(reopened.Media().GetMedia(2), big);
  EXPECT_EQ(reopened.Media().GetMedia(3), QByteArray("tail"));
  for (qint64 key : {1, 2, 3}) {
    const qint64 position = reopened.Media().MetaData(key)->GetInt(u"Position");
    EXPECT_EQ(all.mid(position, 4), reopened.Media().GetMedia(key).left(4)) << key;
  }
  // Load consumes its section exactly, so whatever follows it in a stream can be read next.
  EXPECT_TRUE(stream.EndOfFile());
}

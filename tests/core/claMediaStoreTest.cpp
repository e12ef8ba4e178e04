/*
 * Exercises the in-memory side of claMedia: handing out keys, deriving types and comments,
 * correcting names, recognising equal bytes and copying entries between libraries. Where names or
 * ownership depend on a project, the library comes from claProject::Media(); elsewhere it stands
 * alone, built with nullptr. Bytes decide identity throughout: the same content leads back to the
 * entry that holds it, while other content under a taken name gets a numbered one. Entries added
 * early in a test occupy the keys and names that its later expectations count on, so the order of
 * the calls matters.
 */
#include "MediaTestSupport.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QDateTime>

namespace {
// Writes the Name variable straight into the record, past the correction that inserting applies,
// so a test can store names such as "a.b.c". The entry must exist, because the result of MetaData
// is dereferenced.
void Rename(claMedia& media, qint64 key, const QString& name) { media.MetaData(key)->Assign(u"Name", name); }
}  // namespace

TEST_F(MediaTest, KeysStartAtOneAndTheSmallestFreeKeyIsHandedOut) {
  claMedia m(nullptr);
  EXPECT_EQ(m.GetKey(), 1);
  // Leaves a gap at 3. GetKey only reports the free key and reserves nothing, so the entry added
  // after it still receives 3; with 1 to 4 taken the next answer is 5.
  for (qint64 key : {1, 2, 4}) LoadUnit(m, Unit(key, QStringLiteral("f%1.bin").arg(key), QByteArray::number(key)));
  EXPECT_EQ(m.GetKey(), 3);
  EXPECT_EQ(AddEntry(m, QStringLiteral("new.bin"), "new"), 3);
  EXPECT_EQ(m.GetKey(), 5);
}

TEST_F(MediaTest, GetTypeTakesTheSecondPieceOfTheName) {
  claMedia m(nullptr);
  const qint64 key = AddEntry(m, QStringLiteral("x.bin"), "bytes");
  // The type is lower-cased and "jpeg" is folded into "jpg". "a.b.c" gives "b", not "c", because
  // the piece after the first dot counts and not the last one; "readme" has no second piece and
  // gives an empty type.
  const struct {
    const char* name;
    const char* type;
  } rows[] = {{"Photo.JPEG", "jpg"}, {"photo.jpg", "jpg"}, {"Clip.Mp4", "mp4"}, {"readme", ""}, {"a.b.c", "b"}};
  for (const auto& r : rows) {
    Rename(m, key, QString::fromLatin1(r.name));
    EXPECT_EQ(m.GetType(key), QString::fromLatin1(r.type)) << r.name;
  }
  EXPECT_EQ(m.GetType(99), QString());  // bad input: no entry
}

TEST_F(MediaTest, GetCommentTakesTheItemsOverrideAndConvertsCarriageReturns) {
  claMedia m(nullptr);
  const qint64 key = AddEntry(m, QStringLiteral("x.bin"), "bytes", QStringLiteral("Sunny\rBeach"));
  // Item 7 has no Comment7 yet, so the entry's general comment is used. The last argument decides
  // what a carriage return becomes: a space for false, a line feed for true.
  EXPECT_EQ(m.GetComment(key, 7, false), QStringLiteral("Sunny Beach"));
  EXPECT_EQ(m.GetComment(key, 7, true), QStringLiteral("Sunny\nBeach"));
  m.MetaData(key)->Assign(u"Comment7", QStringLiteral("Only here"));
  EXPECT_EQ(m.GetComment(key, 7, false), QStringLiteral("Only here"));
  // The override belongs to item 7 alone; item 8 still falls back to the general comment.
  EXPECT_EQ(m.GetComment(key, 8, false), QStringLiteral("Sunny Beach"));
  // Asking for a missing entry gives empty results and must not create one, which the count
  // afterwards confirms.
  EXPECT_EQ(m.GetComment(42, 7, false), QString());
  EXPECT_TRUE(m.GetMedia(42).isEmpty());
  EXPECT_EQ(m.Count(), 1);
}

TEST_F(MediaTest, CreationDateOfAMissingEntryIsNow) {
  claMedia m(nullptr);
  // The clock is read before the call, so the comparison allows five seconds of difference.
  const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
  EXPECT_NEAR(m.GetCreationDate(5).seconds, now, 5.0);
}

TEST_F(MediaTest, CorrectedNamesFollowTheNameRule) {
  claProject project;
  claMedia& m = project.Media();
  // Characters outside the rule are dropped, not replaced: "My Photo (1)" loses its spaces and
  // brackets. If nothing of the base remains, "file" takes its place. The extension keeps its case
  // but is filtered too, so "php/../x" ends as "phpx". The library is empty here, so no number is
  // added.
  const struct {
    const char* base;
    const char* ext;
    const char* expected;
  } rows[] = {
      {"My Photo (1)", "jpg", "MyPhoto1.jpg"},
      {"\xe5\x86\x99\xe7\x9c\x9f", "jpg", "file.jpg"},  // only non-ASCII letters
      {"report", "", "report"},
      {"Notes", "TXT", "Notes.TXT"},
      {"", "png", "file.png"},
      {"../../etc/passwd", "", "etcpasswd"},           // bad input: path in the base name
      {"evil", "php/../x", "evil.phpx"},               // bad input: path in the extension
  };
  for (const auto& r : rows) {
    const QString got = m.GetCorrectedFilename(QString::fromUtf8(r.base), QString::fromUtf8(r.ext), "data");
    EXPECT_EQ(got, QString::fromLatin1(r.expected)) << r.base;
    EXPECT_TRUE(claMedia::IsSafeFileName(got)) << r.base;
  }
  // The base is cut from 300 to 240 letters and the extension stays whole, 244 characters in all.
  // That is below the 251 that IsFilenameValidBasicCheck accepts.
  const QString longName = m.GetCorrectedFilename(QString(300, QLatin1Char('a')), QStringLiteral("jpg"), "x");
  EXPECT_EQ(longName, QString(240, QLatin1Char('a')) + QStringLiteral(".jpg"));
}

TEST_F(MediaTest, CorrectedNamesAvoidOtherContentButNotTheSameContent) {
  claProject project;
  claMedia& m = project.Media();
  const qint64 a = AddEntry(m, QStringLiteral("photo.jpg"), "AAA");
  EXPECT_EQ(m.GetName(a), QStringLiteral("photo.jpg"));
  // Asking with the bytes the entry already holds returns its own name; only different bytes count
  // as a clash and move on to "_1".
  EXPECT_EQ(m.GetCorrectedFilename(QStringLiteral("photo"), QStringLiteral("jpg"), "AAA"), QStringLiteral("photo.jpg"));
  EXPECT_EQ(m.GetCorrectedFilename(QStringLiteral("photo"), QStringLiteral("jpg"), "BBB"), QStringLiteral("photo_1.jpg"));
  // Adding an entry goes through the same correction, so the second photo is stored as photo_1.jpg
  // and the next free number is 2.
  const qint64 b = AddEntry(m, QStringLiteral("photo.jpg"), "BBB");
  EXPECT_EQ(m.GetName(b), QStringLiteral("photo_1.jpg"));
  EXPECT_EQ(m.GetCorrectedFilename(QStringLiteral("photo"), QStringLiteral("jpg"), "CCC"), QStringLiteral("photo_2.jpg"));
  // With a case-sensitive comparison "photo.jpg" would now look free and be returned.
  Rename(m, a, QStringLiteral("Photo.JPG"));  // case differs, still a clash
  EXPECT_EQ(m.GetCorrectedFilename(QStringLiteral("photo"), QStringLiteral("jpg"), "CCC"), QStringLiteral("photo_2.jpg"));
}

TEST_F(MediaTest, BasicNameCheckTable) {
  claProject project;
  claMedia& m = project.Media();
  // A valid name has a single dot, a non-empty base without spaces, and the expected extension in
  // either case. The last two rows pin the length limit: 247 + 4 = 251 characters pass, 252 do
  // not.
  const struct {
    QString name;
    bool valid;
  } rows[] = {
      {QStringLiteral("photo.JPG"), true},
      {QStringLiteral("a.b.jpg"), false},
      {QStringLiteral("photo.png"), false},
      {QStringLiteral("my photo.jpg"), false},
      {QStringLiteral(".jpg"), false},
      {QStringLiteral("photo"), false},
      {QStringLiteral("../x.jpg"), false},
      {QString(247, QLatin1Char('a')) + QStringLiteral(".jpg"), true},
      {QString(248, QLatin1Char('a')) + QStringLiteral(".jpg"), false},
  };
  for (const auto& r : rows) EXPECT_EQ(m.IsFilenameValidBasicCheck(r.name, QStringLiteral("jpg")), r.valid) << r.name.left(20).toStdString();
  AddEntry(m, QStringLiteral("photo.jpg"), "AAA");
  // The full check adds the comparison with stored entries: a name in use is valid for the same
  // bytes, and invalid for other bytes even when only the case differs.
  EXPECT_TRUE(m.IsFilenameValid(QStringLiteral("photo.jpg"), QStringLiteral("jpg"), "AAA"));
  EXPECT_FALSE(m.IsFilenameValid(QStringLiteral("PHOTO.jpg"), QStringLiteral("jpg"), "BBB"));
}

TEST_F(MediaTest, SafeFileNameTable) {
  // This check is looser than the basic one, since spaces and accented letters pass. It rejects
  // empty names, both kinds of path separator, a leading dot and control characters, including
  // 0x7f.
  const struct {
    QString name;
    bool safe;
  } rows[] = {
      {QStringLiteral("photo.jpg"), true},    {QStringLiteral("Fotó 1.png"), true},
      {QString(), false},                     {QStringLiteral(".."), false},
      {QStringLiteral("../x.jpg"), false},    {QStringLiteral("a/b.jpg"), false},
      {QStringLiteral("a\\b.jpg"), false},    {QStringLiteral(".htaccess"), false},
      {QStringLiteral("a\nb.jpg"), false},    {QStringLiteral("a") + QChar(0x7f) + QStringLiteral(".jpg"), false},
  };
  for (const auto& r : rows) EXPECT_EQ(claMedia::IsSafeFileName(r.name), r.safe) << r.name.toStdString();
}

TEST_F(MediaTest, InsertReusesIdenticalBytesAndKeepsTheirComment) {
  claProject project;
  claMedia& m = project.Media();
  // The inner dot is removed, which leaves "logofinal.png" with the one dot that separates the
  // extension.
  const qint64 a = m.InsertMedia("PNGDATA", QStringLiteral("logo.final.png"), QImage(), QStringLiteral("Logo"));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(m.GetName(a), QStringLiteral("logofinal.png"));
  EXPECT_EQ(m.MetaData(a)->GetInt(u"Length"), 7);
  EXPECT_EQ(m.MetaData(a)->GetInt(u"Key"), 1);
  // The bytes are matched before the name matters, so "other.png" is ignored and the existing key
  // comes back.
  EXPECT_EQ(m.InsertMedia("PNGDATA", QStringLiteral("other.png"), QImage(), QString()), a);
  EXPECT_EQ(m.Count(), 1);
  EXPECT_EQ(m.GetComment(a, 0, false), QStringLiteral("Logo"));  // an empty comment does not wipe it
  EXPECT_EQ(m.GetName(a), QStringLiteral("logofinal.png"));
  const qint64 b = m.InsertMedia("TEXT", QStringLiteral("readme"), QImage(), QString());
  EXPECT_EQ(m.GetName(b), QStringLiteral("readme"));
}

TEST_F(MediaTest, InsertedBytesAreSharedNotCopied) {
  claMedia m(nullptr);
  QByteArray bytes(1 << 20, 'x');
  const qint64 key = m.InsertMedia(bytes, QStringLiteral("big.bin"), QImage(), QString());
  // Comparing addresses is the point: equal contents would also pass for a copy. constData is used
  // because it does not detach a shared QByteArray, as data() on a non-const one may.
  EXPECT_EQ(m.GetMedia(key).constData(), bytes.constData());
  claMedia other(nullptr);
  const qint64 copied = m.DuplicateMedia(other, key);
  EXPECT_EQ(other.GetMedia(copied).constData(), bytes.constData());
}

TEST_F(MediaTest, ResizeMediaTable) {
  // The scale keeps the proportions: 4000x3000 in a 1000x1000 box becomes 1000x750. A maximum of 0
  // leaves that side unlimited, and a side that would round to 0 becomes 1, as 2 * 10 / 3000 does.
  // The limit applies before the rotation: 2000x1000 shrinks to 1000x500 and is then turned to
  // 500x1000. Turning first would give 250x500.
  const struct {
    int w, h;
    bool limit;
    int maxW, maxH, rotation;
    int expectW, expectH;
  } rows[] = {
      {4000, 3000, true, 1000, 1000, 0, 1000, 750},
      {3000, 4000, true, 1000, 1000, 0, 750, 1000},
      {300, 200, true, 1000, 1000, 0, 300, 200},  // never enlarged
      {300, 200, true, 0, 0, 0, 300, 200},
      {3000, 2, true, 10, 0, 0, 10, 1},  // never 0
      {400, 300, false, 0, 0, 90, 300, 400},
      {2000, 1000, true, 1000, 500, 90, 500, 1000},
  };
  for (const auto& r : rows) {
    const QImage out = claMedia::ResizeMedia(Picture(r.w, r.h), r.limit, r.maxW, r.maxH, r.rotation, false, false);
    EXPECT_EQ(out.size(), QSize(r.expectW, r.expectH)) << r.w << "x" << r.h;
  }
  // A single black pixel shows where the corner goes. Both mirror flags together and a turn by 180
  // degrees each carry it from (0,0) to (3,3).
  QImage corner = Picture(4, 4, Qt::white);
  corner.setPixelColor(0, 0, Qt::black);
  const QImage both = claMedia::ResizeMedia(corner, false, 0, 0, 0, true, true);
  EXPECT_EQ(both.pixelColor(3, 3), QColor(Qt::black));
  const QImage turned = claMedia::ResizeMedia(corner, false, 0, 0, 180, false, false);
  EXPECT_EQ(turned.pixelColor(3, 3), QColor(Qt::black));
  EXPECT_EQ(corner.pixelColor(0, 0), QColor(Qt::black));  // the argument is not changed
}

TEST_F(MediaTest, DuplicateIntoAnotherLibrary) {
  claProject source;
  claProject target;
  claMedia& s = source.Media();
  claMedia& t = target.Media();
  // Zero, negative and absent keys all give 0 and leave the target empty, so the first real copy
  // below still gets key 1.
  for (qint64 bad : {qint64(0), qint64(-3), qint64(17)}) EXPECT_EQ(s.DuplicateMedia(t, bad), 0) << bad;
  const qint64 k = AddEntry(s, QStringLiteral("photo.jpg"), "AAA", QStringLiteral("Sunset"));
  s.MetaData(k)->Assign(u"Comment12", QStringLiteral("Item twelve"));
  const qint64 copy = s.DuplicateMedia(t, k);
  EXPECT_EQ(copy, 1);
  const claDynamicVariables* meta = t.MetaData(copy);
  // The copied record must belong to the target project, not to the one it came from, while its
  // variables, item comments and date included, come over unchanged.
  EXPECT_EQ(meta->Owner(), &target);
  EXPECT_EQ(meta->GetInt(u"Key"), 1);
  EXPECT_EQ(meta->GetString(u"Name"), QStringLiteral("photo.jpg"));
  EXPECT_EQ(meta->GetString(u"Comment12"), QStringLiteral("Item twelve"));
  EXPECT_EQ(meta->GetDate(u"CreationDate"), s.MetaData(k)->GetDate(u"CreationDate"));
  EXPECT_EQ(s.DuplicateMedia(t, k), copy);  // the second time reuses the first copy
  EXPECT_EQ(t.Count(), 1);

  // A target entry of the same name but other bytes: the copy gets a free name.
  const qint64 other = AddEntry(s, QStringLiteral("logo.png"), "BBB");
  AddEntry(t, QStringLiteral("logo.png"), "CCC");
  const qint64 logo = s.DuplicateMedia(t, other);
  EXPECT_EQ(t.GetName(logo), QStringLiteral("logo_1.png"));

  // Reuse keeps the target's name and comment.
  const qint64 named = AddEntry(t, QStringLiteral("header.jpg"), "DDD", QStringLiteral("Kept"));
  const qint64 src = AddEntry(s, QStringLiteral("different.jpg"), "DDD", QStringLiteral("Other"));
  // The bytes "DDD" are already in the target, so its key is returned although the two names
  // differ.
  EXPECT_EQ(s.DuplicateMedia(t, src), named);
  EXPECT_EQ(t.GetName(named), QStringLiteral("header.jpg"));
  EXPECT_EQ(t.GetComment(named, 0, false), QStringLiteral("Kept"));
}

TEST_F(MediaTest, DuplicateIntoTheClipboardHasNoProjectAndNoJournal) {
  claProject project;
  claMedia clipboard(nullptr);
  const qint64 k = AddEntry(project.Media(), QStringLiteral("a.png"), "AAA");
  const qint64 c = project.Media().DuplicateMedia(clipboard, k);
  ASSERT_GT(c, 0);
  EXPECT_EQ(clipboard.MetaData(c)->Owner(), nullptr);
  // Counted after the entry was added and copied, so only the change to the clipboard record could
  // raise it.
  const int records = project.UndoManager()->RecordCount();
  clipboard.MetaData(c)->SetValue(u"Comment", QStringLiteral("x"));
  EXPECT_EQ(project.UndoManager()->RecordCount(), records);
  // The same library: the entry itself.
  EXPECT_EQ(project.Media().DuplicateMedia(project.Media(), k), k);
  EXPECT_EQ(project.Media().Count(), 1);
}

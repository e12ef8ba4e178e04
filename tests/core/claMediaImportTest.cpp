/*
 * Sends files through AddMedia with a scripted import dialog and checks what the library stores.
 * The script gets the dialog model, may change name, comment and picture options, and returns the
 * button that closes it. AddMedia answers with the entry's key, or with 0 or -1 when nothing was
 * imported. Some state lasts from one call to the next, namely the choice for all files and the
 * large-file question already asked, until AddMediaDone ends the import action.
 */
#include "MediaTestSupport.h"
#include "Multilingual.h"
#include "claException.h"
#include "claMediaImportOptions.h"
#include "claProject.h"

#include <QFile>

using Button = claMediaImportDialog::Button;

namespace {
// The import options are shared by the whole program, so they are set back to their defaults
// before each test. Questions are answered with yes unless a test says otherwise.
class MediaImportTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    claMediaImportOptions::Current() = claMediaImportOptions();
    TestUserInterface().SetQuestionAnswer(true);
  }
};
}  // namespace

TEST_F(MediaImportTest, SingleImportStoresTheFileWithTheDialogsNameAndComment) {
  claProject project;
  const QString path = WriteFile(QStringLiteral("My Notes.TXT"), "hello");
  Dialogs().import = [](claMediaImportDialog& d) {
    // The blank is taken out of the name, which raises the warning, but the suggested comment
    // keeps it and drops the extension.
    EXPECT_EQ(d.Name, QStringLiteral("MyNotes.TXT"));
    EXPECT_TRUE(d.NameWarningVisible);
    EXPECT_EQ(d.Comment, QStringLiteral("My Notes"));
    EXPECT_FALSE(d.ResizeEnabled);  // no picture options for other files
    EXPECT_FALSE(d.MultipleFiles);
    d.Comment = QStringLiteral("Read me");
    return Button::OK;
  };
  const qint64 key = project.Media().AddMedia(path, false, false, true);
  // Keys start at 1 in an empty library, which leaves 0 and -1 free as codes.
  ASSERT_EQ(key, 1);
  EXPECT_EQ(project.Media().GetMedia(key), QByteArray("hello"));
  EXPECT_EQ(project.Media().GetName(key), QStringLiteral("MyNotes.TXT"));
  EXPECT_EQ(project.Media().GetComment(key, 0, false), QStringLiteral("Read me"));
  EXPECT_EQ(project.Media().MetaData(key)->GetInt(u"Length"), 5);
  EXPECT_EQ(Dialogs().importCloses, 1);
}

TEST_F(MediaImportTest, ReimportingIdenticalBytesReusesTheEntryAndKeepsItsMetadata) {
  claProject project;
  claMedia& m = project.Media();
  const qint64 first = m.AddMedia(WriteFile(QStringLiteral("a.pdf"), "PDFDATA"), false, false, true);
  m.MetaData(first)->Assign(u"Comment", QStringLiteral("Brochure"));
  m.MetaData(first)->Assign(u"Comment4", QStringLiteral("On the start page"));
  // The bytes decide, not the name: the second file returns the first key, and neither its name
  // nor its suggested comment overwrites what the entry has.
  const qint64 again = m.AddMedia(WriteFile(QStringLiteral("copy.pdf"), "PDFDATA"), false, false, true);
  EXPECT_EQ(again, first);
  EXPECT_EQ(m.Count(), 1);
  EXPECT_EQ(m.GetName(first), QStringLiteral("a.pdf"));
  EXPECT_EQ(m.GetComment(first, 0, false), QStringLiteral("Brochure"));
  EXPECT_EQ(m.GetComment(first, 4, false), QStringLiteral("On the start page"));
}

// Unused entries stay: the second import must not drop the first, although nothing in the project
// refers to either.
TEST_F(MediaImportTest, ImportRemovesNothingFromTheLibrary) {
  claProject project;  // nothing in it uses any media
  claMedia& m = project.Media();
  m.AddMedia(WriteFile(QStringLiteral("one.bin"), "1"), false, false, true);
  m.AddMedia(WriteFile(QStringLiteral("two.bin"), "2"), false, false, true);
  EXPECT_EQ(m.Count(), 2);
}

TEST_F(MediaImportTest, ButtonsAndBadFilesGiveTheirCodes) {
  claProject project;
  claMedia& m = project.Media();
  Dialogs().import = [](claMediaImportDialog&) { return Button::Cancel; };
  // Cancel gives 0 and Stop gives -1, so a caller importing several files can tell the two apart.
  EXPECT_EQ(m.AddMedia(WriteFile(QStringLiteral("a.bin"), "a"), false, false, true), 0);
  Dialogs().import = [](claMediaImportDialog& d) {
    EXPECT_TRUE(d.MultipleFiles);
    return Button::Stop;
  };
  EXPECT_EQ(m.AddMedia(WriteFile(QStringLiteral("b.bin"), "b"), true, false, true), -1);
  Dialogs().import = nullptr;
  // Bad input: a PNG that is no picture.
  EXPECT_EQ(m.AddMedia(WriteFile(QStringLiteral("fake.png"), "not a picture"), false, false, true), -1);
  // Bad input: larger than 300 MiB (a sparse file; nothing of it is read).
  const QString big = WriteFile(QStringLiteral("huge.mov"), QByteArray());
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // One byte above the limit, the smallest size that must be refused.
    ASSERT_TRUE(f.resize(claMedia::kMaxImportBytes + 1));
  }
  EXPECT_EQ(m.AddMedia(big, false, false, true), 0);
  EXPECT_EQ(m.Count(), 0);
  // The false PNG and the oversized file each show a message; the two buttons show none.
  EXPECT_EQ(TestUserInterface().Messages().size(), 2);
  // A missing file is reported by an exception, not by a code.
  EXPECT_THROW(m.AddMedia(Folder() + QStringLiteral("/missing.bin"), false, false, true), claIOException);
}

TEST_F(MediaImportTest, JpegIsStoredByteForByteUnlessThePictureChanges) {
  claProject project;
  claMedia& m = project.Media();
  QImage image = Picture(40, 20, Qt::blue);
  // A single white corner marks the picture's orientation for the flip further down.
  image.setPixelColor(0, 0, Qt::white);
  const QByteArray jpeg = Encode(image, "jpeg");
  Dialogs().import = [](claMediaImportDialog& d) {
    EXPECT_TRUE(d.ResizeEnabled);
    EXPECT_TRUE(d.Resize);  // out of the box
    EXPECT_EQ(d.ResizeWidth, QStringLiteral("1000"));  // a retina project doubles 500
    EXPECT_TRUE(d.RetinaWarningVisible);
    EXPECT_EQ(d.Name, QStringLiteral("Photo.jpg"));
    return Button::OK;
  };
  const qint64 plain = m.AddMedia(WriteFile(QStringLiteral("Photo.JPEG"), jpeg), false, false, true);
  // The reduction box is ticked, so the picture is re-encoded although it already fits.
  EXPECT_EQ(m.GetName(plain), QStringLiteral("Photo.jpg"));
  Dialogs().import = [](claMediaImportDialog& d) {
    EXPECT_EQ(d.ResizeWidth, QStringLiteral("500"));  // nonRetina
    EXPECT_FALSE(d.RetinaWarningVisible);
    d.Resize = false;
    return Button::OK;
  };
  // The third argument asks for a non-retina import, so the suggested width stays 500. With the
  // reduction box cleared and no other change chosen, the original bytes are stored.
  const qint64 untouched = m.AddMedia(WriteFile(QStringLiteral("b.jpg"), jpeg), false, true, true);
  EXPECT_EQ(m.GetMedia(untouched), jpeg);
  Dialogs().import = [](claMediaImportDialog& d) {
    d.Resize = false;
    d.FlipHorizontal = true;
    return Button::OK;
  };
  const qint64 flipped = m.AddMedia(WriteFile(QStringLiteral("c.jpg"), jpeg), false, false, true);
  EXPECT_NE(m.GetMedia(flipped), jpeg);
  const QImage decoded = QImage::fromData(m.GetMedia(flipped));
  // In a picture 40 wide, column 0 moves to 40 - 1 - 0 = 39. Blue alone would prove nothing on a
  // blue picture; the high red value shows that this pixel is the white one. The margin allows for
  // JPEG losses.
  EXPECT_GT(decoded.pixelColor(39, 0).blue(), 200);
  EXPECT_GT(decoded.pixelColor(39, 0).red(), 200);  // the white corner moved right
}

TEST_F(MediaImportTest, SvgIsStoredAsItIsWithItsNaturalSizeDoubled) {
  claProject project;
  const QByteArray svg =
      "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
      "<rect width=\"40\" height=\"20\" fill=\"red\"/></svg>";
  const qint64 key = project.Media().AddMedia(WriteFile(QStringLiteral("shape.svg"), svg), false, false, true);
  ASSERT_GT(key, 0);
  EXPECT_EQ(project.Media().GetMedia(key), svg);
  // Counts decodings so far, so the check below can show that fetching the picture caused no new
  // one.
  const qint64 before = claMedia::PictureDecodings();
  const QImage picture = project.Media().GetPicture(key, 0, 0);
  // The drawing says 40 x 20, and the picture comes out at twice that in both directions.
  EXPECT_EQ(picture.size(), QSize(80, 40));
  EXPECT_EQ(claMedia::PictureDecodings(), before);  // the import's picture is the cache
}

TEST_F(MediaImportTest, ApplyToAllImportsTheRestWithoutADialog) {
  claProject project;
  claMedia& m = project.Media();
  Dialogs().import = [](claMediaImportDialog& d) {
    d.ForAll = true;
    d.Comment = QStringLiteral("Holiday");
    return Button::OK;
  };
  QList<qint64> keys;
  for (const char* name : {"a b.bin", "c d.bin", "e f.bin"})
    keys << m.AddMedia(WriteFile(QString::fromLatin1(name), name), true, false, true);
  // Only the first file shows the dialog; the other two take over its answers.
  EXPECT_EQ(Dialogs().importRuns, 1);
  EXPECT_EQ(Dialogs().importCloses, 0);  // kept hidden
  // The comment is shared by all the files, but each keeps the name made from its own file.
  EXPECT_EQ(m.GetName(keys[2]), QStringLiteral("ef.bin"));
  EXPECT_EQ(m.GetComment(keys[2], 0, false), QStringLiteral("Holiday"));
  // Ends the action: the hidden dialog is closed and the choice for all files forgotten, so the
  // next import shows a dialog again.
  m.AddMediaDone();
  EXPECT_EQ(Dialogs().importCloses, 1);
  m.AddMedia(WriteFile(QStringLiteral("g.bin"), "g"), true, false, true);
  EXPECT_EQ(Dialogs().importRuns, 2);
}

TEST_F(MediaImportTest, LargeDataLimitsByKind) {
  // A file is large only above its limit: 307200 bytes, or 300 x 1024, still pass for a JPEG and
  // one more does not. The kind comes from the extension in either case, and a name without one
  // has a limit too.
  const struct {
    const char* name;
    qint64 length;
    bool large;
  } rows[] = {
      {"a.jpg", 307200, false}, {"a.jpg", 307201, true},   {"a.pdf", 204801, true},  {"a.ttf", 204801, false},
      {"a.mp4", 2000000, false}, {"a.MOV", 2097153, true}, {"a.wav", 1048577, true}, {"noext", 512001, true},
  };
  for (const auto& r : rows)
    EXPECT_EQ(r.length > claMedia::LargeDataLimit(QString::fromLatin1(r.name)), r.large) << r.name;
}

TEST_F(MediaImportTest, LargeMediaWarningAsksOncePerImportAction) {
  // A recognisable text with two placeholders, so the test can find it in the question that is
  // asked.
  Multilingual::LoadLanguageText(u"MediaImportLargeDataWarningExplanation: Screen <!%PLACEHOLDER#1%!>x<!%PLACEHOLDER#2%!>");
  claProject project;
  claMedia& m = project.Media();
  TestUserInterface().SetQuestionAnswer(false);  // cancel
  // One byte over 200 x 1024. The declined file gives -1, stores nothing and still closes the
  // dialog.
  EXPECT_EQ(m.AddMedia(WriteFile(QStringLiteral("big.pdf"), QByteArray(204801, 'p')), false, false, true), -1);
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(Dialogs().importCloses, 1);
  ASSERT_EQ(TestUserInterface().Questions().size(), 1);
  EXPECT_TRUE(TestUserInterface().Questions()[0].contains(QStringLiteral("Screen ")));
  // No AddMediaDone after a declined file: the next large file passes without a question.
  EXPECT_EQ(m.AddMedia(WriteFile(QStringLiteral("big2.pdf"), QByteArray(204802, 'q')), false, false, true), 1);
  EXPECT_EQ(TestUserInterface().Questions().size(), 1);
  // Only now does the import action end, and the third large file brings the second question.
  m.AddMediaDone();
  TestUserInterface().SetQuestionAnswer(true);
  EXPECT_EQ(m.AddMedia(WriteFile(QStringLiteral("big3.pdf"), QByteArray(204803, 'r')), false, false, true), 2);
  EXPECT_EQ(TestUserInterface().Questions().size(), 2);
}

TEST_F(MediaImportTest, DialogRejectsAnInvalidNameAndRestoresTheLastOne) {
  claProject project;
  claMedia& m = project.Media();
  // Occupies a name. Its bytes differ from those of the imported file, which therefore gets an
  // entry of its own.
  AddEntry(m, QStringLiteral("taken.bin"), "other bytes");
  Dialogs().import = [](claMediaImportDialog& d) {
    // Four ways to be refused: a name already in the library, a blank, another extension and a
    // path.
    for (const QString& bad : {QStringLiteral("taken.bin"), QStringLiteral("a b.bin"), QStringLiteral("x.txt"),
                               QStringLiteral("../x.bin")}) {
      d.Name = bad;
      // True means the name was refused. The field then goes back to the last valid name, here the
      // one made from the file.
      EXPECT_TRUE(d.CheckMediaName()) << bad.toStdString();
      EXPECT_EQ(d.Name, QStringLiteral("new.bin"));
    }
    d.Name = QStringLiteral("chosen.bin");
    EXPECT_FALSE(d.CheckMediaName());
    return Button::OK;
  };
  const qint64 key = m.AddMedia(WriteFile(QStringLiteral("new.bin"), "mine"), false, false, true);
  EXPECT_EQ(m.GetName(key), QStringLiteral("chosen.bin"));
  // One beep for each refused name and none for "chosen.bin".
  EXPECT_EQ(TestUserInterface().Beeps(), 4);
}

/*
 * Drives the sound popup against a temporary sounds folder and fake services, so that what it
 * lists, plays, imports and saves can be read back. The fixture writes the files and sets the
 * services first, then opens the popup and logs its value at each Change. Tests then either set a
 * value with SetFile or pick a row with setCurrentIndex, as a user would; only the second may play
 * a preview or open the file dialog. A value is a built-in file name, a media key in digits, or
 * empty for no sound. Two tests leave the fixture aside and use the shipped sounds folder.
 */
#include "claControlTestSupport.h"
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claSoundPlayer.h"
#include "claSoundPopup.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A sound chooser over a sounds folder of the given files, with fake dialogs, sounds and media.
struct Chooser {
  // The default files include a .wav on purpose: it lies in the folder but gets no row, so tests
  // can use it as a value the popup does not offer.
  explicit Chooser(const QStringList& soundFiles = {QStringLiteral("pop.mp3"), QStringLiteral("chime.mp3"),
                                                    QStringLiteral("whoosh.wav")}) {
    QDir(data.path()).mkdir(QStringLiteral("sounds"));
    for (const QString& name : soundFiles) {
      QFile file(data.filePath(QStringLiteral("sounds/") + name));
      file.open(QIODevice::WriteOnly);
      file.write("ID3");
    }
    services->dataFolder = QDir(data.path());
    services->media = &media;
    popup.Base = &project;
    popup.EnsureOpen();
    // The value is read while the signal is being delivered, so the log also proves that GetFile
    // is up to date by then.
    QObject::connect(&popup, &claSoundPopup::Change, [this] { changes << popup.GetFile(); });
  }
  int RowOf(const QString& tag) const { return popup.findData(tag); }

  // Members are destroyed in reverse order, so the popup goes before the project its Base points
  // to, and the fakes outlive both.
  claScopedFakeServices services;
  QTemporaryDir data;
  claFakeMedia media;
  claProject project;
  claSoundPopup popup;
  QStringList changes;  // the value at each Change
};

}  // namespace

TEST(claSoundPopup, RowsAreNoneBuiltInMp3SoundsAndChooseFile) {
  Chooser c({QStringLiteral("b.mp3"), QStringLiteral("a two WORDS.MP3"), QStringLiteral("c.wav"),
             QStringLiteral("d.swa"), QStringLiteral("e.ogg")});
  // Seven rows: none, a separator, three sounds, a separator and choose-file. The .wav and .ogg
  // files are left out, and the extension's case does not matter.
  ASSERT_EQ(c.popup.count(), 7);
  EXPECT_EQ(c.popup.itemData(0).toString(), QString());
  EXPECT_EQ(c.popup.itemText(0), Multilingual::GetString(QStringLiteral("AnimationEditSoundEffectNone")));
  QStringList tags;
  for (int row = 2; row < 5; ++row) tags << c.popup.itemData(row).toString();
  EXPECT_EQ(tags, (QStringList{QStringLiteral("a two WORDS.MP3"), QStringLiteral("b.mp3"), QStringLiteral("d.swa")}));
  EXPECT_EQ(c.popup.itemData(6).toString(), QStringLiteral("ChooseFile"));
  // Separators carry no tag at all, which tells them from the none row.
  EXPECT_FALSE(c.popup.itemData(1).isValid());
  EXPECT_FALSE(c.popup.itemData(5).isValid());
  EXPECT_TRUE(c.changes.isEmpty()) << "building the rows is no change";

  // The key takes the name up to its first dot and gives each word a capital followed by small
  // letters, so "x.y.mp3" yields just "X".
  EXPECT_EQ(claSoundPopup::SoundKey(QStringLiteral("a two WORDS.MP3")), QStringLiteral("AnimationEditSoundEffectA Two Words"));
  EXPECT_EQ(claSoundPopup::SoundKey(QStringLiteral("pop.mp3")), QStringLiteral("AnimationEditSoundEffectPop"));
  EXPECT_EQ(claSoundPopup::SoundKey(QStringLiteral("x.y.mp3")), QStringLiteral("AnimationEditSoundEffectX"));
}

TEST(claSoundPopup, EmptySoundsFolderGivesFourRows) {
  Chooser c(QStringList{});
  // Both separators stay even with no sound between them.
  EXPECT_EQ(c.popup.count(), 4);
}

TEST(claSoundPopup, BuiltInSoundsInTheDataFolderAreShipped) {
  const QDir sounds(QStringLiteral(SOLVANTO_DATA_FOLDER "/sounds"));
  const QStringList files = sounds.entryList({QStringLiteral("*.mp3")}, QDir::Files);
  // Without this an empty or misplaced folder would let the loop below pass unchecked.
  EXPECT_GE(files.size(), 2);
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  for (const QString& file : files) {
    EXPECT_LT(QFileInfo(sounds.filePath(file)).size(), 30 * 1024) << file.toStdString();
    EXPECT_FALSE(Multilingual::GetString(claSoundPopup::SoundKey(file)).isEmpty())
        << "every shipped sound has a caption: " << file.toStdString();
  }
}

TEST(claSoundPopup, SetFileSelectsSilentlyAndGetFileReadsBack) {
  Chooser c;
  struct Case {
    const char* value;
    const char* expected;
  };
  // Matching ignores case, but the file's own spelling is read back. A value without a row reads
  // back as empty.
  const Case cases[] = {{"pop.mp3", "pop.mp3"}, {"POP.MP3", "pop.mp3"}, {"", ""},
                        {"missing.mp3", ""},   {"whoosh.wav", ""},       {"chime.mp3", "chime.mp3"}};
  for (const Case& k : cases) {
    c.popup.SetFile(QString::fromLatin1(k.value));
    EXPECT_EQ(c.popup.GetFile(), QString::fromLatin1(k.expected)) << k.value;
  }
  c.popup.SetFile(QStringLiteral("chime.mp3"));
  EXPECT_TRUE(c.services->sounds.events.isEmpty()) << "SetFile plays nothing";
  // Silent refers to sound only: Change is still sent.
  EXPECT_FALSE(c.changes.isEmpty());
  EXPECT_EQ(c.changes.last(), QStringLiteral("chime.mp3"));
}

TEST(claSoundPopup, MediaValueGetsTheOnlyMediaRow) {
  Chooser c;
  c.media.names[7] = QStringLiteral("fanfare.mp3");
  const int rows = c.popup.count();
  // A media key has no row of its own until it is set, so SetFile adds one.
  c.popup.SetFile(QStringLiteral("7"));
  EXPECT_EQ(c.popup.count(), rows + 1);
  EXPECT_EQ(c.popup.currentText(), QStringLiteral("fanfare.mp3"));
  EXPECT_EQ(c.popup.GetFile(), QStringLiteral("7"));
  EXPECT_EQ(c.popup.currentIndex(), c.popup.count() - 2) << "just before the choose-file row";
  // A second media key takes over the row of the first instead of adding another.
  c.popup.SetFile(QStringLiteral("9"));
  EXPECT_EQ(c.popup.count(), rows + 1);
  EXPECT_EQ(c.popup.currentText(), QString()) << "a key the library lacks has an empty caption";
  EXPECT_EQ(c.popup.GetFile(), QStringLiteral("9"));
  c.popup.SetFile(QStringLiteral("pop.mp3"));
  // Setting a built-in sound removes the media row again.
  EXPECT_EQ(c.popup.count(), rows);
  // Choosing the media row plays nothing.
  c.popup.SetFile(QStringLiteral("7"));
  // Picking the row that is already current would signal nothing, so the test moves to none first.
  // That pick leaves the media row in place.
  c.popup.setCurrentIndex(0);
  c.popup.setCurrentIndex(c.popup.count() - 2);
  EXPECT_EQ(c.changes.last(), QStringLiteral("7"));
  EXPECT_TRUE(c.services->sounds.events.isEmpty());
}

TEST(claSoundPopup, ChoosingBuiltInSoundPlaysPreviewStoppingTheLastOne) {
  Chooser c;
  c.popup.setCurrentIndex(c.RowOf(QStringLiteral("pop.mp3")));
  c.popup.setCurrentIndex(c.RowOf(QStringLiteral("chime.mp3")));
  c.popup.setCurrentIndex(0);
  // The running preview is stopped before the next one starts. Choosing none adds no event, so
  // three choices give three events here.
  EXPECT_EQ(c.services->sounds.events,
            (QStringList{QStringLiteral("play pop.mp3"), QStringLiteral("stop pop.mp3"), QStringLiteral("play chime.mp3")}));
  EXPECT_EQ(c.changes, (QStringList{QStringLiteral("pop.mp3"), QStringLiteral("chime.mp3"), QString()}));

  // A built-in sound whose file went away is silently not played; the choice stays.
  QFile::remove(c.data.filePath(QStringLiteral("sounds/pop.mp3")));
  // The rows were built before the file was removed, so the sound can still be picked.
  c.popup.setCurrentIndex(c.RowOf(QStringLiteral("pop.mp3")));
  EXPECT_EQ(c.services->sounds.events.size(), 3);
  EXPECT_EQ(c.popup.GetFile(), QStringLiteral("pop.mp3"));
}

TEST(claSoundPopup, ImportedFileIsAddedSelectedAndSaved) {
  Chooser c;
  // The key and the dialog's answer must be ready beforehand, because picking the row runs the
  // dialog and the import at once.
  c.media.nextKey = 42;
  c.services->openFileAnswers << QStringLiteral("/music/fanfare.ogg");
  c.popup.setCurrentIndex(c.RowOf(QStringLiteral("ChooseFile")));
  ASSERT_EQ(c.services->openFileTypes.size(), 1);
  // The dialog accepts wav and ogg, although built-in files of those types are not listed.
  EXPECT_EQ(c.services->openFileTypes[0], QStringLiteral("audio/mp3;audio/wav;audio/ogg"));
  ASSERT_EQ(c.media.calls.size(), 1u);
  EXPECT_EQ(c.media.calls[0].file, QStringLiteral("/music/fanfare.ogg"));
  EXPECT_FALSE(c.media.calls[0].keepUnused);
  EXPECT_FALSE(c.media.calls[0].flag2);
  EXPECT_TRUE(c.media.calls[0].flag3);
  EXPECT_EQ(c.media.doneCalls, 1);
  EXPECT_EQ(c.popup.GetFile(), QStringLiteral("42"));
  EXPECT_EQ(c.popup.currentText(), QStringLiteral("fanfare.ogg"));
  // Listeners end up with the new key, not with the "ChooseFile" tag of the row that was picked.
  EXPECT_EQ(c.changes.last(), QStringLiteral("42"));
  EXPECT_EQ(c.services->animationSaves, 1);
  EXPECT_TRUE(c.services->sounds.events.isEmpty());
}

// Cancelling the dialog or a refused import must not lose the sound chosen before.
TEST(claSoundPopup, CancelledOrRefusedImportKeepsThePreviousSound) {
  // `done`: the import reached the library and ended its action, so the next large file is warned
  // of again.
  struct Case {
    const char* name;
    QString answer;
    qint64 key;
    int done;
  };
  // The cancelled row has a usable key, 5, so it is the empty answer alone that stops it, before
  // the library is reached. The other two reach the library and get 0 or -1, neither of which may
  // become the value.
  const Case cases[] = {{"cancelled", QString(), 5, 0}, {"refused", QStringLiteral("/huge.wav"), 0, 1},
                        {"declined", QStringLiteral("/big.wav"), -1, 1}};
  for (const Case& k : cases) {
    Chooser c;
    c.media.nextKey = k.key;
    c.popup.SetFile(QStringLiteral("chime.mp3"));
    c.services->openFileAnswers << k.answer;
    c.popup.setCurrentIndex(c.RowOf(QStringLiteral("ChooseFile")));
    EXPECT_EQ(c.popup.GetFile(), QStringLiteral("chime.mp3")) << k.name;
    EXPECT_EQ(c.changes.last(), QStringLiteral("chime.mp3")) << k.name;
    EXPECT_EQ(c.media.doneCalls, k.done) << k.name;
    EXPECT_EQ(c.services->animationSaves, 0) << k.name;
    // Going back to chime.mp3 selects a built-in sound, which must not preview as a user's own
    // choice would.
    EXPECT_TRUE(c.services->sounds.events.isEmpty()) << k.name;
  }
}

// Open gives null for a missing file and for an empty path, so callers must test the result. An
// opened sound does not start by itself.
TEST(claSoundPlayer, OpensOnlyReadableFiles) {
  EXPECT_EQ(claSoundPlayer::Open(QStringLiteral("/no/such/sound.mp3")), nullptr);
  EXPECT_EQ(claSoundPlayer::Open(QString()), nullptr);
  std::unique_ptr<claSoundPlayer> sound = claSoundPlayer::Open(QStringLiteral(SOLVANTO_DATA_FOLDER "/sounds/pop.mp3"));
  ASSERT_NE(sound, nullptr);
  EXPECT_FALSE(sound->IsPlaying());
}

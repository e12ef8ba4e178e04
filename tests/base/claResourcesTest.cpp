/*
 * Checks how sounds are found and played, and how a question's buttons get their captions. A
 * claSoundResource looks in its folder at the first Get and keeps the answer, found or not, so a
 * test that wants a fresh look makes a new object. Playing goes through claHost to the output
 * installed there; RecordingOutput notes the file names and SoundHost makes the setting
 * switchable. The caption test reads the interface it gave to the host through a plain pointer.
 */
#include "Multilingual.h"
#include "claHost.h"
#include "claResources.h"
#include "claTestUserInterface.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void WriteWave(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The length is given because the text holds zero bytes: measured as a C string it would end
  // before "WAVE".
  f.write("RIFF\x24\0\0\0WAVEfmt ", 16);
}

class RecordingOutput : public claSoundOutput {
 public:
  void Play(const claSoundFile& sound) override { played << sound.File; }
  QStringList played;
};

class SoundHost : public claHost {
 public:
  bool SoundEffects() const override { return on; }
  bool on = false;
};
}  // namespace

TEST(claResources, ASoundIsLookedForOnceAndThenKept) {
  QTemporaryDir folder;
  claSoundResource missing(QStringLiteral("late.wav"));
  EXPECT_FALSE(missing.Get(folder.path()));
  WriteWave(folder.filePath(QStringLiteral("late.wav")));
  EXPECT_FALSE(missing.Get(folder.path())) << "put in place after the first look: stays silent for the run";

  // A new object of the same name finds the file: the failed look was kept by the object, not
  // under the name.
  claSoundResource present(QStringLiteral("late.wav"));
  const std::shared_ptr<const claSoundFile> first = present.Get(folder.path());
  ASSERT_TRUE(first);
  EXPECT_EQ(present.Get(folder.path()), first) << "the same sound on every call";
  QFile::remove(folder.filePath(QStringLiteral("late.wav")));
  EXPECT_EQ(present.Get(folder.path()), first);

  claSoundResource noFolder(QStringLiteral("late.wav"));
  EXPECT_FALSE(noFolder.Get(QString()));
}

TEST(claResources, OnlySoundFilesAreSounds) {
  QTemporaryDir folder;
  // The content decides, not the extension: "text.wav" is refused, and so is "riff-avi.wav", which
  // starts with RIFF but has no WAVE after it.
  const struct {
    const char* name;
    QByteArray bytes;
    bool sound;
  } cases[] = {{"wave.wav", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), true},
               {"tagged.mp3", QByteArray("ID3\x04\0\0\0\0\0\0\0\0", 12), true},
               {"frames.mp3", QByteArray("\xff\xfb\x90\x64\0\0\0\0\0\0\0\0", 12), true},
               {"ogg.ogg", QByteArray("OggS\0\x02\0\0\0\0\0\0", 12), true},
               {"text.wav", QByteArray("not a sound at all"), false},
               {"empty.wav", QByteArray(), false},
               {"riff-avi.wav", QByteArray("RIFF\x24\0\0\0AVI LIST", 16), false}};
  for (const auto& c : cases) {
    QFile f(folder.filePath(QString::fromLatin1(c.name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    // QFile buffers its writes and f is still in scope when Get reads the file, so closing has to
    // flush the bytes first.
    f.close();
    claSoundResource resource{QString::fromLatin1(c.name)};
    EXPECT_EQ(bool(resource.Get(folder.path())), c.sound) << c.name;
  }
}

TEST(claResources, TheProgramsSoundsAreThere) {
  EXPECT_TRUE(sndResetPreferences());
  EXPECT_TRUE(sndNewVersion());
  EXPECT_TRUE(sndComplete());
  EXPECT_EQ(sndComplete(), sndComplete());
}

TEST(claResources, SoundsPlayOnlyWhileSoundEffectsAreOnAndMissingOnesAreSilent) {
  SoundHost host;
  auto output = std::make_shared<RecordingOutput>();
  host.SetSoundOutput(output);
  const auto sound = std::make_shared<const claSoundFile>(claSoundFile{QStringLiteral("/x/complete.wav")});
  host.PlaySound(sound);
  EXPECT_TRUE(output->played.isEmpty()) << "off";
  host.PlaySound(sound, true);
  EXPECT_EQ(output->played.size(), 1) << "the reset sound plays whatever the setting";
  host.on = true;
  host.PlaySound(sound);
  host.PlaySound(nullptr);  // a missing sound file: nothing, and no error
  // One comes from the forced call while effects were off and one from the plain call while they
  // were on; the null sound adds none.
  EXPECT_EQ(output->played.size(), 2);
  claHost bare;
  bare.PlaySound(sound, true);  // no output installed: silent
}

TEST(claResources, QuestionsCaptionEmptyButtonsFromTheLanguageTable) {
  class Captions : public claUserInterface {
   public:
    bool ShowQuestion(const QString&, const QString&, const QString& action, const QString& cancel) override {
      seen = {action, cancel};
      return false;
    }
    QStringList seen;
  };
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER) + QStringLiteral("/Multilingual/01 en/strings.txt"));
  claHost host;
  auto ui = std::make_unique<Captions>();
  // Taken before the move, after which ui is empty; it stays valid as long as host keeps the
  // interface.
  Captions* captions = ui.get();
  host.SetUserInterface(std::move(ui));
  EXPECT_FALSE(host.Question(QStringLiteral("Go?"), QString(), QString()));
  EXPECT_EQ(captions->seen, QStringList({QStringLiteral("OK"), QStringLiteral("Cancel")}));
  host.Question(QStringLiteral("Go?"), QString(), QStringLiteral("Replace"), QStringLiteral("Keep"));
  EXPECT_EQ(captions->seen, QStringList({QStringLiteral("Replace"), QStringLiteral("Keep")}));
  Multilingual::LoadLanguageText(u"");
}

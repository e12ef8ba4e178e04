#pragma once

#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringView>
#include <memory>

struct claSoundFile;

// The interface's own pictures and sound effects, by name. Nothing is loaded ahead of its first
// use. A picture that loaded is shared by every caller and thread for the rest of the run; one that
// could not be loaded is looked for again at the next call. A sound is looked for once per run:
// one that is missing stays silent until the program ends.
namespace claResources {
// The picture "<name>.png" of the program's resources; null when there is none.
QImage Picture(QStringView name);
}  // namespace claResources

// One sound effect, found in a folder at its first use. Any thread.
class claSoundResource {
 public:
  explicit claSoundResource(QString fileName) : mFileName(std::move(fileName)) {}
  // The sound in `folder`, or null when it is not there or is no sound file (WAV, MP3 or Ogg).
  // Only the first call looks; later calls answer what it found.
  std::shared_ptr<const claSoundFile> Get(const QString& folder);

 private:
  QString mFileName;
  QMutex mMutex;
  bool mLoaded = false;
  std::shared_ptr<const claSoundFile> mSound;
};

// The pictures the shell and the document code draw.
QImage picRecentsMenuIcon();  // beside each Open Recent entry
QImage picIconFileDamaged();  // what a picture that cannot be decoded shows

// The sound effects, from the data folder's "sounds". Played through Host().PlaySound: the
// completion and new-version sounds only while the user's sound effects are on, the preferences'
// reset sound always.
std::shared_ptr<const claSoundFile> sndResetPreferences();
std::shared_ptr<const claSoundFile> sndNewVersion();
std::shared_ptr<const claSoundFile> sndComplete();

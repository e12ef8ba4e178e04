#include "claResources.h"

#include "claBuiltInPicture.h"
#include "claHost.h"
#include "claSystemServices.h"

#include <QFile>
#include <QFileInfo>

namespace {
// WAV, MP3 (with or without a tag) and Ogg, as the audio back end plays them.
bool IsSoundFile(const QByteArray& header) {
  if (header.size() >= 12 && header.startsWith("RIFF") && header.mid(8, 4) == "WAVE") return true;
  if (header.startsWith("ID3") || header.startsWith("OggS")) return true;
  return header.size() >= 2 && uchar(header[0]) == 0xFF && (uchar(header[1]) & 0xE0) == 0xE0;
}
}  // namespace

QImage claResources::Picture(QStringView name) {
  const QString file = name.toString() + QStringLiteral(".png");
  return claBuiltInPicture(file);
}

std::shared_ptr<const claSoundFile> claSoundResource::Get(const QString& folder) {
  QMutexLocker lock(&mMutex);
  if (mLoaded) return mSound;
  // Marked first: a file that cannot be had is not looked for again during the run.
  mLoaded = true;
  if (folder.isEmpty()) return nullptr;
  const QString path = folder + u'/' + mFileName;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray header = file.read(12);
  if (!IsSoundFile(header)) return nullptr;
  mSound = std::make_shared<const claSoundFile>(claSoundFile{QFileInfo(path).absoluteFilePath()});
  return mSound;
}

namespace {
QString SoundFolder() {
  const QDir data = Host().DataFolder();
  return data.path().isEmpty() || !data.exists() ? QString() : data.filePath(QStringLiteral("sounds"));
}

std::shared_ptr<const claSoundFile> Sound(claSoundResource& resource) { return resource.Get(SoundFolder()); }
}  // namespace

QImage picRecentsMenuIcon() { return claResources::Picture(u"picRecentsMenuIcon"); }
QImage picIconFileDamaged() { return claResources::Picture(u"picIconFileDamaged"); }

// Our own sounds are WAV files: the audio back end plays them without an MP3 decoder.
std::shared_ptr<const claSoundFile> sndResetPreferences() {
  static claSoundResource resource(QStringLiteral("sndResetPreferences.wav"));
  return Sound(resource);
}
std::shared_ptr<const claSoundFile> sndNewVersion() {
  static claSoundResource resource(QStringLiteral("sndNewVersion.wav"));
  return Sound(resource);
}
std::shared_ptr<const claSoundFile> sndComplete() {
  static claSoundResource resource(QStringLiteral("sndComplete.wav"));
  return Sound(resource);
}

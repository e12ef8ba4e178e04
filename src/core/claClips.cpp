/*
 * Builds the list of installed clips and gives each kind its class and icon rule. LoadClips scans
 * the folders, turns each new picture file into a clip through NewClip, lists it through Add and
 * finally hands the new clips to the loader for their icons. The lists own the clips and other
 * code holds plain pointers to them, so a listed clip must not be removed while the loader or a
 * palette may use it.
 */
#include "claClips.h"

#include "claClipBackground.h"
#include "claClipCounter.h"
#include "claClipPicture.h"
#include "claClipsLoaderThread.h"
#include "claFileTypes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {
bool IsPictureFile(const QString& name) {
  for (const claFileType* type : {&ImageTypes::Gif(), &ImageTypes::Jpg(), &ImageTypes::Png(), &ImageTypes::Svg()})
    if (type->Matches(name)) return true;
  return false;
}
}  // namespace

QImage claClip::MakeIcon(const QImage& picture, Kind kind) {
  switch (kind) {
    case Kind::Picture: return claClipPicture::IconOf(picture);
    case Kind::Counter: return claClipCounter::IconOf(picture);
    case Kind::Background: return claClipBackground::IconOf(picture);
  }
  return {};
}

// The loader gets a library still under construction; as the last member it finds the lists
// already set up.
claClips::claClips() : mLoader(std::make_unique<claClipsLoaderThread>(*this)) {}

// Stopped explicitly before any member is destroyed, while the clips are still there.
claClips::~claClips() { mLoader->Stop(); }

std::unique_ptr<claClip> claClips::NewClip(const QString& file) {
  switch (claClip::KindOf(QFileInfo(file).fileName())) {
    case claClip::Kind::Counter: return std::make_unique<claClipCounter>(file);
    case claClip::Kind::Background: return std::make_unique<claClipBackground>(file);
    case claClip::Kind::Picture: break;
  }
  return std::make_unique<claClipPicture>(file);
}

void claClips::Add(std::unique_ptr<claClip> clip) {
  switch (clip->Type) {
    // The pointer stays good after the move below, which passes on ownership but does not move the
    // clip itself.
    case claClip::Kind::Picture: ClipPicture.push_back(clip.get()); break;
    case claClip::Kind::Counter: ++mCounters; break;
    case claClip::Kind::Background: ++mBackgrounds; break;
  }
  Clip.push_back(std::move(clip));
}

claClip* claClips::ClipNamed(const QString& fileName) const {
  // Slot 0 holds a null pointer, so a walk from 0 would crash here.
  for (size_t i = 1; i < Clip.size(); ++i)
    if (QFileInfo(Clip[i]->File).fileName().compare(fileName, Qt::CaseInsensitive) == 0) return Clip[i].get();
  return nullptr;
}

void claClips::WaitForIcons() { mLoader->wait(); }

QString claClips::CacheEntryName(const QString& file) {
  // Keyed by the whole path: two clip folders' "Star.png" are two clips with two icons.
  const QByteArray path = QFileInfo(file).absoluteFilePath().toUtf8();
  // Sixteen hex digits are 64 bits of the hash, so "Star.png" gets an entry named "Star.png-",
  // those digits and ".png".
  const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(16);
  return QFileInfo(file).fileName() + QLatin1Char('-') + QString::fromLatin1(hash) + QStringLiteral(".png");
}

QImage claClips::IconThroughCache(const QString& file, const QString& cacheFolder) {
  // Works on a clip of its own that lives for this call only, so the shared lists are not touched.
  return NewClip(file)->CallLoadIcon(cacheFolder);
}

void claClips::LoadClips(const QStringList& folders, const QString& cacheFolder) {
  std::vector<claClip*> added;
  // The clips already listed stay (palettes and the loader point at them) and are not listed twice.
  QSet<QString> listed;
  for (size_t i = 1; i < Clip.size(); ++i) listed.insert(Clip[i]->File);
  for (const QString& folder : folders) {
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) continue;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& found : entries) {
      // A link is the clip of the file it points to, by that file's name.
      const QFileInfo entry = found.isSymLink() ? QFileInfo(found.canonicalFilePath()) : found;
      const QString name = entry.fileName();
      if (!entry.isFile() || name.startsWith(QLatin1Char('.')) || !IsPictureFile(name)) continue;
      // Links were resolved above, so a link and its target in the same scanned folder give one
      // clip, whichever comes first.
      if (listed.contains(entry.absoluteFilePath())) continue;
      listed.insert(entry.absoluteFilePath());
      std::unique_ptr<claClip> clip = NewClip(entry.absoluteFilePath());
      added.push_back(clip.get());
      Add(std::move(clip));
    }
  }
  // One call after all folders, with only the clips this scan added.
  mLoader->Load(added, cacheFolder);
}

claClips& claClips::Shared() {
  static claClips clips;
  return clips;
}

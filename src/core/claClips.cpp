#include "claClips.h"

#include "claFileTypes.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <cmath>

namespace {
constexpr int kIconSize = 60;
constexpr int kCounterIconWidth = 41;
constexpr int kBackgroundIconSize = 32;

bool IsPictureFile(const QString& name) {
  for (const claFileType* type : {&ImageTypes::Gif(), &ImageTypes::Jpg(), &ImageTypes::Png(), &ImageTypes::Svg()})
    if (type->Matches(name)) return true;
  return false;
}
}  // namespace

claClip::Kind claClip::KindOf(const QString& fileName) {
  // "counter.png" has two fields, and its marker is the first one.
  const QStringList fields = fileName.split(QLatin1Char('.'));
  if (fields.size() < 2) return Kind::Picture;
  const QString& marker = fields.at(fields.size() - 2);
  if (marker.compare(QLatin1String("counter"), Qt::CaseInsensitive) == 0) return Kind::Counter;
  if (marker.compare(QLatin1String("background"), Qt::CaseInsensitive) == 0) return Kind::Background;
  return Kind::Picture;
}

QImage claClip::MakeIcon(const QImage& picture, Kind kind) {
  if (picture.isNull()) return {};
  const qint64 w = picture.width(), h = picture.height();
  switch (kind) {
    case Kind::Picture: {
      qint64 iw = w, ih = h;
      if (iw > kIconSize) {
        ih = qint64(std::trunc(double(kIconSize) / double(iw) * double(ih)));
        iw = kIconSize;
      }
      if (ih > kIconSize) {
        iw = qint64(std::trunc(double(kIconSize) / double(ih) * double(iw)));
        ih = kIconSize;
      }
      if (iw < 1 || ih < 1) return {};
      if (iw == w && ih == h) return picture;
      return picture.scaled(int(iw), int(ih), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    case Kind::Counter: {
      // Ten digits side by side; the icon shows the first two (and the strip's odd pixels).
      const qint64 digit = w / 10;
      const qint64 covered = 2 * digit + w % 10;
      const double scale = double(kCounterIconWidth) / double(covered);
      const int ih = int(std::trunc(scale * double(h)));
      const int drawnWidth = int(std::trunc(scale * double(w)));
      if (ih < 1 || drawnWidth < 1) return {};
      QImage icon(kCounterIconWidth, ih, QImage::Format_ARGB32_Premultiplied);
      icon.fill(Qt::transparent);
      QPainter p(&icon);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRect(0, 0, drawnWidth, ih), picture);
      return icon;
    }
    case Kind::Background: {
      QImage icon(kBackgroundIconSize, kBackgroundIconSize, QImage::Format_ARGB32_Premultiplied);
      icon.fill(Qt::transparent);
      QPainter p(&icon);
      p.drawImage(QPoint(0, 0), picture);
      return icon;
    }
  }
  return {};
}

bool claClip::CallLoad(QString* error) {
  if (Type == Kind::Picture) return true;
  QFile in(File);
  if (!in.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("The clip \"%1\" cannot be read: %2").arg(File, in.errorString());
    return false;
  }
  Media = in.readAll();
  Image = QImage::fromData(Media);
  if (Image.isNull()) {
    if (error) *error = QStringLiteral("The clip \"%1\" holds no picture.").arg(File);
    return false;
  }
  return true;
}

void claClips::Add(std::unique_ptr<claClip> clip) {
  switch (clip->Type) {
    case claClip::Kind::Picture: ClipPicture.push_back(clip.get()); break;
    case claClip::Kind::Counter: ++mCounters; break;
    case claClip::Kind::Background: ++mBackgrounds; break;
  }
  Clip.push_back(std::move(clip));
}

claClip* claClips::ClipNamed(const QString& fileName) const {
  for (size_t i = 1; i < Clip.size(); ++i)
    if (QFileInfo(Clip[i]->File).fileName().compare(fileName, Qt::CaseInsensitive) == 0) return Clip[i].get();
  return nullptr;
}

claClips::~claClips() {
  mAlive->value = false;
  mStop = true;
  WaitForIcons();
}

void claClips::WaitForIcons() {
  if (mLoader.joinable()) mLoader.join();
}

QString claClips::CacheEntryName(const QString& file) {
  // Keyed by the whole path: two clip folders' "Star.png" are two clips with two icons.
  const QByteArray path = QFileInfo(file).absoluteFilePath().toUtf8();
  const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(16);
  return QFileInfo(file).fileName() + QLatin1Char('-') + QString::fromLatin1(hash) + QStringLiteral(".png");
}

QImage claClips::IconThroughCache(const QString& file, const QString& cacheFolder) {
  const QFileInfo clip(file);
  const QDateTime modified = clip.lastModified();
  const QString entry = cacheFolder.isEmpty() ? QString() : QDir(cacheFolder).filePath(CacheEntryName(file));
  if (!entry.isEmpty()) {
    const QFileInfo cached(entry);
    if (cached.isFile() && cached.lastModified() == modified) {
      QImage icon(entry, "PNG");
      // An entry that does not decode is a miss: it is made again below.
      if (!icon.isNull()) return icon;
    }
  }
  QImageReader reader(file);
  QImage picture = claClip::MakeIcon(reader.read(), claClip::KindOf(clip.fileName()));
  if (picture.isNull()) return {};
  if (!entry.isEmpty()) {
    // A failed write only costs a miss at the next start.
    QSaveFile out(entry);
    if (out.open(QIODevice::WriteOnly) && picture.save(&out, "PNG") && out.commit()) {
      QFile written(entry);
      if (written.open(QIODevice::ReadWrite)) written.setFileTime(modified, QFileDevice::FileModificationTime);
    }
  }
  return picture;
}

void claClips::LoadClips(const QStringList& folders, const QString& cacheFolder) {
  std::vector<std::pair<claClip*, QString>> pending;
  // A scan after an earlier one adds only what is new: the clips already listed stay (palettes and
  // queued icons point at them) and are not listed twice.
  QSet<QString> listed;
  for (size_t i = 1; i < Clip.size(); ++i) listed.insert(Clip[i]->File);
  for (const QString& folder : folders) {
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) continue;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
      const QString name = entry.fileName();
      if (name.startsWith(QLatin1Char('.')) || !IsPictureFile(name)) continue;
      if (listed.contains(entry.absoluteFilePath())) continue;
      listed.insert(entry.absoluteFilePath());
      auto clip = std::make_unique<claClip>();
      clip->Name = name.section(QLatin1Char('.'), 0, 0);
      clip->Type = claClip::KindOf(name);
      clip->File = entry.absoluteFilePath();
      pending.emplace_back(clip.get(), clip->File);
      Add(std::move(clip));
    }
  }
  if (pending.empty()) return;
  // A scan after an earlier one waits for the earlier icons first (the program scans once).
  WaitForIcons();
  LoaderFinished = false;
  QPointer<QCoreApplication> app = QCoreApplication::instance();
  mLoader = std::thread([this, pending = std::move(pending), cacheFolder, app, alive = mAlive] {
    for (const auto& [clip, file] : pending) {
      if (mStop) break;
      QImage icon;
      // One clip that fails costs its icon, not the rest of the walk or the finish below.
      try {
        icon = IconThroughCache(file, cacheFolder);
      } catch (const std::exception&) {
        continue;
      }
      if (icon.isNull() || !app) continue;
      QMetaObject::invokeMethod(app, [this, alive, clip = clip, icon = std::move(icon)] {
        if (!alive->value) return;
        clip->Icon = icon;
        if (IconsArrived) IconsArrived();
      }, Qt::QueuedConnection);
    }
    if (!app) return;
    // Set on the main thread after the last icon went in, so a palette that sees the flag sees
    // every icon.
    QMetaObject::invokeMethod(app, [this, alive] {
      if (!alive->value) return;
      LoaderFinished = true;
      if (IconsArrived) IconsArrived();
    }, Qt::QueuedConnection);
  });
}

claClips& claClips::Shared() {
  static claClips clips;
  return clips;
}

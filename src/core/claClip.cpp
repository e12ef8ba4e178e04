/*
 * Tells a clip's kind from its file name, reads the clip file, and makes its palette icon with or
 * without a disk cache. CallLoad and CallLoadIcon are the entry points, and each relies on a
 * virtual Event method that a kind can replace. The two paths are independent: the icon is decoded
 * from File again, not taken from Image, so it needs no earlier CallLoad.
 */
#include "claClip.h"

#include "claCacheFile.h"
#include "claClips.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>

claClip::Kind claClip::KindOf(const QString& fileName) {
  // "counter.png" has two fields, and its marker is the first one.
  const QStringList fields = fileName.split(QLatin1Char('.'));
  if (fields.size() < 2) return Kind::Picture;
  const QString& marker = fields.at(fields.size() - 2);
  if (marker.compare(QLatin1String("counter"), Qt::CaseInsensitive) == 0) return Kind::Counter;
  if (marker.compare(QLatin1String("background"), Qt::CaseInsensitive) == 0) return Kind::Background;
  return Kind::Picture;
}

QImage claClip::ReadPicture(const QString& file) {
  QImageReader reader(file);
  return reader.read();
}

bool claClip::CallLoad(QString* error) { return Event_Load(error); }

bool claClip::Event_Load(QString* error) {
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

QImage claClip::Event_LoadIcon() const { return MakeIcon(ReadPicture(File), Type); }

QImage claClip::CallLoadIcon(const QString& cacheFolder) const {
  const QFileInfo clip(File);
  // Taken before the picture is read: if the file changes meanwhile, the entry gets the older date
  // and misses next time.
  const QDateTime modified = clip.lastModified();
  const QString entry = cacheFolder.isEmpty() ? QString() : QDir(cacheFolder).filePath(claClips::CacheEntryName(File));
  if (!entry.isEmpty()) {
    const QFileInfo cached(entry);
    // Equal dates, not a newer entry, make a hit, so a clip replaced by an older file also misses.
    if (cached.isFile() && cached.lastModified() == modified) {
      QImage icon(entry, "PNG");
      // An entry that does not decode is a miss: it is made again below.
      if (!icon.isNull()) return icon;
    }
  }
  QImage icon = Event_LoadIcon();
  if (icon.isNull() || entry.isEmpty()) return icon;
  // A failed write only costs a miss at the next start.
  QByteArray png;
  QBuffer buffer(&png);
  // The PNG is encoded in memory first, so a failed encoding never reaches the cache write.
  if (claCacheFile::Writable(entry) && buffer.open(QIODevice::WriteOnly) && icon.save(&buffer, "PNG") &&
      claCacheFile::Write(entry, png)) {
    const qint64 ms = modified.toMSecsSinceEpoch();
    // The access time is left alone; a date of 1500 ms becomes 1 s and 500000000 ns.
    const timespec dates[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, QFile::encodeName(entry).constData(), dates, AT_SYMLINK_NOFOLLOW);
  }
  return icon;
}

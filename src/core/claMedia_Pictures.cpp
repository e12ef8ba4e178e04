// Decoded pictures of the entries, and writing entries and derived pictures into an exported site.
#include "claMedia.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claCreateWebsite.h"
#include "claDerivedPictureName.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claMediaPictureCodec.h"
#include "claHeldByTarget.h"
#include "claOutputBackup.h"
#include "claPageTurns.h"
#include "claResources.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QSet>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {
std::atomic<qint64> gDecodings{0};
}  // namespace

qint64 claMedia::PictureDecodings() { return gDecodings.load(); }

QImage claMedia::DamagedFileIcon() {
  static const QImage icon = [] {
    const QImage resource = picIconFileDamaged();
    if (!resource.isNull()) return resource;
    // Drawn when the resource is missing: a sheet with a red cross.
    QImage drawn(32, 32, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 120, 120), 1.5));
    p.setBrush(QColor(245, 245, 245));
    p.drawRect(QRectF(6.5, 3.5, 19, 25));
    p.setPen(QPen(QColor(210, 30, 30), 3));
    p.drawLine(QPointF(10, 9), QPointF(22, 23));
    p.drawLine(QPointF(22, 9), QPointF(10, 23));
    return drawn;
  }();
  return icon;
}

namespace {
// A thread's own decoded pictures of one library (claMedia::PagePictures).
struct Decoded {
  QImage picture;
  int width = 0;
  int height = 0;
  QString error;
  QString damage;
};
struct OwnPictures {
  const claMedia* media = nullptr;
  std::unordered_map<qint64, Decoded> pictures;
};
thread_local OwnPictures* tOwnPictures = nullptr;
// The natural sizes of drawings, learnt by whichever thread decodes one first.
std::mutex gNaturalSizeMutex;
}  // namespace

claMedia::PagePictures::PagePictures(const claMedia& media) { tOwnPictures = new OwnPictures{&media, {}}; }

claMedia::PagePictures::~PagePictures() {
  delete tOwnPictures;
  tOwnPictures = nullptr;
}

QImage claMedia::GetPicture(qint64 key, int width, int height) {
  if (key < 1) return {};
  const auto it = mEntries.find(key);
  if (it == mEntries.end()) return DamagedFileIcon();
  Entry& e = it->second;
  Decoded* own = tOwnPictures && tOwnPictures->media == this ? &tOwnPictures->pictures[key] : nullptr;
  QImage& picture = own ? own->picture : e.picture;
  int& pictureWidth = own ? own->width : e.pictureWidth;
  int& pictureHeight = own ? own->height : e.pictureHeight;
  QString& decodeError = own ? own->error : e.decodeError;
  QString& damage = own ? own->damage : e.damage;
  const bool svg = GetType(key) == QLatin1String("svg");
  if (!decodeError.isEmpty() && (!svg || (pictureWidth == std::max(0, width) && pictureHeight == std::max(0, height))))
    return DamagedFileIcon();
  if (!picture.isNull() && svg) {
    // A raster stays while it is asked for the box it was made for or it has the asked size; a
    // box of other proportions than the drawing thus does not rasterise again at every repaint.
    bool fits = pictureWidth == std::max(0, width) && pictureHeight == std::max(0, height);
    if (!fits && width >= 1 && height >= 1) fits = picture.width() == width && picture.height() == height;
    if (!fits && (width < 1 || height < 1)) {
      const std::lock_guard lock(gNaturalSizeMutex);
      fits = !mOrgWidth.contains(key) || !mOrgHeight.contains(key) ||
             (picture.width() == mOrgWidth.value(key) && picture.height() == mOrgHeight.value(key));
    }
    if (!fits) picture = QImage();
  }
  if (picture.isNull()) {
    int orgWidth = 0, orgHeight = 0;
    ++gDecodings;
    picture =
        claMediaPictureCodec::BinToPicture(e.bytes, width, height, true, &orgWidth, &orgHeight, &decodeError, &damage);
    if (picture.isNull() && decodeError.isEmpty()) decodeError = QStringLiteral("it cannot be decoded");
    pictureWidth = std::max(0, width);
    pictureHeight = std::max(0, height);
    if (orgWidth >= 1 && orgHeight >= 1) {
      const std::lock_guard lock(gNaturalSizeMutex);
      mOrgWidth.insert(key, orgWidth);
      mOrgHeight.insert(key, orgHeight);
    }
  }
  return picture.isNull() ? DamagedFileIcon() : picture;
}

QString claMedia::PictureDecodeError(qint64 key) const {
  if (tOwnPictures && tOwnPictures->media == this) {
    const auto own = tOwnPictures->pictures.find(key);
    if (own != tOwnPictures->pictures.end()) return own->second.error;
  }
  const auto it = mEntries.find(key);
  return it == mEntries.end() ? QString() : it->second.decodeError;
}

QString claMedia::PictureDamage(qint64 key) const {
  if (tOwnPictures && tOwnPictures->media == this) {
    const auto own = tOwnPictures->pictures.find(key);
    if (own != tOwnPictures->pictures.end()) return own->second.damage;
  }
  const auto it = mEntries.find(key);
  return it == mEntries.end() ? QString() : it->second.damage;
}

QString claMedia::ExportMedia(const QString& folder, qint64 key, claCreateWebsite* build) const {
  const auto it = mEntries.find(key);
  if (it == mEntries.end()) return {};
  if (folder.isEmpty()) throw claNilObjectException(QStringLiteral("No folder to write the media file into."));
  auto report = [build](const QString& text) {
    if (build)
      build->ReportError(text);
    else
      Host().Error(text);
  };
  const QString name = it->second.meta->GetString(u"Name");
  if (!IsSafeFileName(name)) {
    // Loading repairs such names; a name set since must still never leave the folder.
    report(Multilingual::GetString(QStringLiteral("MediaExportUnsafeName"), name));
    return {};
  }
  const QString path = QDir(folder).filePath(name);
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const auto write = [&]() -> bool {
    if (claHeldByTarget::Holds(absolute, it->second.bytes)) return true;
    claOutputBackup::BeforeReplacing(absolute);
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
      written = file.write(it->second.bytes) == it->second.bytes.size();
      written = file.commit() && written;
    }
    if (!written) {
      const QFileInfo target(path);
      const bool noPermission = file.error() == QFileDevice::PermissionsError ||
                                (target.exists() && !target.isWritable()) ||
                                !QFileInfo(QDir(folder).absolutePath()).isWritable();
      if (noPermission)
        report(Multilingual::GetString(QStringLiteral("AppFileSaveErrorNoPermissions"), name));
      else
        report(Multilingual::GetString(QStringLiteral("AppFileSaveError"), name, QString::number(int(file.error()))));
      return false;
    }
    // The same entry gets the same file dates in every build.
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(qint64(GetCreationDate(key).seconds * 1000.0));
    QFile dated(path);
    if (dated.open(QIODevice::ReadWrite)) {
      dated.setFileTime(created, QFileDevice::FileModificationTime);
      dated.setFileTime(created, QFileDevice::FileBirthTime);  // most Linux file systems refuse; harmless
      dated.close();
    }
    return true;
  };
  // Several items of one build use the same entry: one write per folder, by the first page that
  // meets it, which also reports a failure; the others link the file once it is written. A file of
  // that name that this build did not write is left from an earlier export and is replaced.
  if (build)
    build->WrittenFiles.Once(absolute, write);
  else
    write();
  return path;
}

QString claMedia::GetUniquePictureName(claCreateWebsite& build, qint64, const QString& name, const QImage& picture,
                                       const QString& extension) const {
  if (picture.isNull()) return {};
  const QByteArray encoded = claMediaPictureCodec::PictureToBin(picture, extension);
  if (!encoded.isEmpty())
    return claDerivedPictureName(build, *this, name, QCryptographicHash::hash(encoded, QCryptographicHash::Md5), extension);
  // No encoding for this extension: the pixels tell the pictures apart.
  const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QCryptographicHash hash(QCryptographicHash::Md5);
  const qint32 size[2] = {pixels.width(), pixels.height()};
  hash.addData(QByteArrayView(reinterpret_cast<const char*>(size), sizeof size));
  for (int y = 0; y < pixels.height(); ++y)
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(pixels.constScanLine(y)), qsizetype(pixels.width()) * 4));
  return claDerivedPictureName(build, *this, name, hash.result(), extension);
}

namespace {
// The case-folded names of a library's entries, kept for a build run.
struct EntryNames {
  const claMedia* media = nullptr;
  qsizetype count = -1;
  QSet<QString> folded;
};

// The run's numbers of derived pictures, for the pages that export side by side.
struct PictureNumbersGuard {
  std::mutex mutex;
};
}  // namespace

QString claDerivedPictureName(claCreateWebsite& build, const claMedia& media, const QString& name,
                              const QByteArray& digest, const QString& extension) {
  const QString stem = name.section(QLatin1Char('.'), 0, 0);
  auto fileName = [&](int n) -> QString { return stem + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + extension; };
  // Numbered per output name: photo.jpg and photo.png both derive photo_N.png, and must not share N.
  const QString output = QString(stem + QLatin1Char('.') + extension).toCaseFolded();
  std::mutex& guard = build.RunCache.Get<PictureNumbersGuard>().mutex;
  {
    const std::lock_guard lock(guard);
    const auto known = build.UniquePictureName.constFind(output);
    if (known != build.UniquePictureName.cend())
      if (const int n = known->numbers.value(digest, 0)) return fileName(n);
  }
  // A new number goes to the pictures in the order the pages meet them.
  claPageTurns::AwaitTurn();
  const std::lock_guard lock(guard);
  claCreateWebsite::PictureNumbers& numbers = build.UniquePictureName[output];
  int n = numbers.numbers.value(digest, 0);
  if (n == 0) {
    n = numbers.next;
    // The media folder also receives the entries under their own names; a derived picture must not
    // take one of them. Each skip passes one entry, so the search ends. The names are gathered
    // once a run (again when the library grew), not for every picture: a gallery of hundreds of
    // photos derives two names from each.
    EntryNames& names = build.RunCache.Get<EntryNames>();
    if (names.media != &media || names.count != media.Count()) {
      names.media = &media;
      names.count = media.Count();
      names.folded.clear();
      for (qint64 key : media.Keys()) names.folded.insert(media.GetName(key).toCaseFolded());
    }
    auto takenByEntry = [&](const QString& candidate) { return names.folded.contains(candidate.toCaseFolded()); };
    while (takenByEntry(fileName(n))) ++n;
    numbers.numbers.insert(digest, n);
    numbers.next = n + 1;
  }
  return fileName(n);
}

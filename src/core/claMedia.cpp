#include "claMedia.h"

#include "claDynamicVariables.h"
#include "claApplication.h"
#include "claException.h"
#include "claGraphicsLibrary.h"

#include <QPainter>

#include <QCryptographicHash>
#include <QFileInfo>

claMedia::claMedia(claProject* project) : mProject(project) {}
claMedia::~claMedia() = default;

qint64 claMedia::GetKey() const {
  qint64 key = 1;
  // Keys enumerate in ascending order, so the first gap is the answer.
  for (const auto& [existing, bytes] : Media) {
    if (existing < key) continue;
    if (existing != key) break;
    ++key;
  }
  return key;
}

qint64 claMedia::DuplicateMedia(claMedia* target, qint64 key) const {
  const auto source = Media.find(key);
  if (source == Media.end()) return 0;
  if (!target) throw claNilObjectException(QStringLiteral("No media library to copy a file into."));

  const auto metaOf = [](const claMedia& library, qint64 k) -> claDynamicVariables* {
    const auto it = library.MetaData.find(k);
    return it == library.MetaData.end() ? nullptr : it->second.get();
  };
  const claDynamicVariables* sourceMeta = metaOf(*this, key);
  const QByteArray digest = QCryptographicHash::hash(source->second, QCryptographicHash::Md5);
  for (const auto& [targetKey, bytes] : target->Media) {
    if (bytes.size() != source->second.size()) continue;  // cannot match; spares the hashing
    if (QCryptographicHash::hash(bytes, QCryptographicHash::Md5) != digest) continue;
    if (claDynamicVariables* meta = metaOf(*target, targetKey))
      meta->Assign(u"Comment", sourceMeta ? sourceMeta->Lookup(u"Comment", QByteArray()) : claValue(QByteArray()));
    return targetKey;
  }

  const qint64 newKey = target->GetKey();
  target->Media[newKey] = source->second;  // implicitly shared: no copy of the bytes
  if (sourceMeta) {
    auto meta = sourceMeta->Duplicate(target->Project());
    meta->Assign(u"Key", newKey);
    target->MetaData[newKey] = std::move(meta);
  }
  const auto picture = Picture.find(key);
  target->Picture[newKey] = picture == Picture.end() ? QImage() : picture->second;
  return newKey;
}
qint64 claMedia::AddMedia(const QString& file, bool, bool, bool) {
  const QFileInfo info(file);
  if (!info.isFile() || !info.isReadable()) return -1;
  if (info.size() > kMaximumImportBytes) return 0;
  mNames.insert(++mLastKey, info.fileName());
  return mLastKey;
}

void claMedia::AddMediaDone() {}

QString claMedia::GetName(qint64 key) const {
  if (const QString name = mNames.value(key); !name.isEmpty()) return name;
  const auto meta = MetaData.find(key);
  return meta == MetaData.end() || !meta->second ? QString() : meta->second->Lookup(u"Name", QByteArray()).ToString();
}

QString claMedia::GetType(qint64 key) const {
  const QString type = GetName(key).section(QLatin1Char('.'), 1, 1).toLower();
  return type == u"jpeg" ? QStringLiteral("jpg") : type;
}

QImage claMedia::GetPicture(qint64 key, int width, int height) {
  if (key < 1) return QImage();
  if (const auto cached = Picture.find(key); cached != Picture.end() && !cached->second.isNull()) return cached->second;
  QImage picture;
  if (const auto bytes = Media.find(key); bytes != Media.end())
    picture = App().GraphicsLibrary().BinToPicture(bytes->second, width, height,
                                                   width < 1 && height < 1 && GetType(key) == u"svg");
  if (picture.isNull()) picture = DamagedFileIcon();
  Picture[key] = picture;
  return picture;
}

QImage claMedia::DamagedFileIcon() {
  // One shared picture, so that every damaged entry hands out the same object.
  static const QImage icon = [] {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(230, 230, 230));
    QPainter p(&image);
    p.setPen(QPen(QColor(200, 0, 0), 6));
    p.drawLine(12, 12, 52, 52);
    p.drawLine(52, 12, 12, 52);
    return image;
  }();
  return icon;
}

#include "claMedia.h"

#include "claApplication.h"
#include "claGraphicsLibrary.h"

#include <QPainter>

claMedia::claMedia(claProject* project) : mProject(project) {}
claMedia::~claMedia() = default;

QByteArray claMedia::GetMedia(qint64 key) const {
  const auto it = mEntries.find(key);
  return it == mEntries.end() ? QByteArray() : it->second.bytes;
}

QString claMedia::GetName(qint64 key) const {
  const auto it = mEntries.find(key);
  return it == mEntries.end() ? QString() : it->second.name;
}

QString claMedia::GetType(qint64 key) const {
  const QString type = GetName(key).section(QLatin1Char('.'), 1, 1).toLower();
  return type == u"jpeg" ? QStringLiteral("jpg") : type;
}

qint64 claMedia::InsertMedia(const QByteArray& bytes, const QString& fileName, const QImage& picture,
                             const QString&) {
  qint64 key = 1;
  while (mEntries.count(key)) ++key;
  mEntries[key] = Entry{bytes, fileName};
  if (!picture.isNull()) mPictures.insert(key, picture);
  return key;
}

QImage claMedia::GetPicture(qint64 key, int width, int height) {
  if (key < 1) return QImage();
  if (const auto cached = mPictures.constFind(key); cached != mPictures.constEnd()) return *cached;
  QImage picture;
  if (const auto it = mEntries.find(key); it != mEntries.end())
    picture = App().GraphicsLibrary().BinToPicture(it->second.bytes, width, height,
                                                   width < 1 && height < 1 && GetType(key) == u"svg");
  if (picture.isNull()) picture = DamagedFileIcon();
  mPictures.insert(key, picture);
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

qint64 claMedia::DuplicateMedia(claMedia& target, qint64 key) {
  const auto it = mEntries.find(key);
  if (it == mEntries.end()) return 0;
  if (&target == this) return key;
  for (const auto& [targetKey, entry] : target.mEntries)
    if (entry.name == it->second.name && entry.bytes == it->second.bytes) return targetKey;
  return target.InsertMedia(it->second.bytes, it->second.name, QImage(), QString());
}

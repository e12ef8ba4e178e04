#include "claBuiltInPicture.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QString>

namespace {
QString ResourcePath(QStringView fileName) { return QStringLiteral(":/pictures/") + fileName; }
}  // namespace

QImage claBuiltInPicture(QStringView fileName) {
  static QMutex mutex;
  static QHash<QString, QImage> cache;
  const QString name = fileName.toString();
  {
    QMutexLocker lock(&mutex);
    const auto found = cache.constFind(name);
    if (found != cache.constEnd()) return *found;
  }
  // Decoded outside the lock: two threads asking at once both decode, and the first result kept is
  // what both get, so every caller shares one picture.
  QImage picture(ResourcePath(fileName));
  if (picture.isNull()) return {};
  picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QMutexLocker lock(&mutex);
  const auto found = cache.constFind(name);
  if (found != cache.constEnd()) return *found;
  return *cache.insert(name, picture);
}

QByteArray claBuiltInPictureFile(QStringView fileName) {
  QFile file(ResourcePath(fileName));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

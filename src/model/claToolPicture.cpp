#include "claToolPicture.h"

#include "claHost.h"

#include <QHash>
#include <QMutex>

QImage claToolPicture(const QString& name) {
  // The palette is rebuilt on every selection change; its pictures are read from disk once.
  static QMutex mutex;
  static QHash<QString, QImage> pictures;
  QMutexLocker lock(&mutex);
  auto it = pictures.constFind(name);
  if (it != pictures.cend()) return *it;
  QImage picture(Host().DataFolder().filePath(QStringLiteral("pictures/") + name + QStringLiteral(".png")));
  if (!picture.isNull()) pictures.insert(name, picture);
  return picture;
}

#include "claSiteFileSync.h"

#include "claException.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace claSiteFileSync {

bool WriteWhenChanged(const QString& path, const QByteArray& bytes, const QDateTime& date) {
  {
    QFile existing(path);
    if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
      return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw claIOException(QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString()));
  if (date.isValid()) {
    QFile written(path);
    if (written.open(QIODevice::ReadWrite)) written.setFileTime(date, QFileDevice::FileModificationTime);
  }
  return true;
}

void CopyFolderWhenChanged(const QString& source, const QString& target) {
  const QDir from(source);
  if (!from.exists()) throw claIOException(QStringLiteral("The folder \"%1\" is missing.").arg(source));
  if (!QDir().mkpath(target)) throw claIOException(QStringLiteral("The folder \"%1\" could not be made.").arg(target));
  QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QFileInfo info = it.fileInfo();
    if (info.fileName() == u".DS_Store") continue;
    const QString relative = from.relativeFilePath(file);
    const QString destination = target + u'/' + relative;
    if (!QDir().mkpath(QFileInfo(destination).path()))
      throw claIOException(QStringLiteral("The folder for \"%1\" could not be made.").arg(destination));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) throw claIOException(QStringLiteral("\"%1\" could not be read.").arg(file));
    WriteWhenChanged(destination, in.readAll(), info.lastModified());
  }
}

}  // namespace claSiteFileSync

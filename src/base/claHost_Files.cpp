// File and folder operations and byte counts the host offers every layer.
#include "claHost.h"

#include "Multilingual.h"
#include "claException.h"

#include <QDir>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {
void CopyItem(const QFileInfo& source, const QString& target) {
  if (source.fileName() == u".DS_Store" || source.isSymLink()) return;
  if (source.isDir()) {
    if (!QDir().mkpath(target)) throw claIOException(QStringLiteral("Cannot create the folder %1.").arg(target));
    const QDir dir(source.absoluteFilePath());
    for (const QFileInfo& child :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
      CopyItem(child, target + QLatin1Char('/') + child.fileName());
    return;
  }
  if (QFileInfo::exists(target) && !QFile::remove(target))
    throw claIOException(QStringLiteral("Cannot replace the file %1.").arg(target));
  QFile in(source.absoluteFilePath());
  if (!in.copy(target))
    throw claIOException(QStringLiteral("Cannot copy %1 to %2: %3").arg(source.absoluteFilePath(), target, in.errorString()));
  QFile out(target);
  if (out.open(QIODevice::ReadWrite)) out.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
}
}  // namespace

void claHost::CopyFile(const QString& source, const QString& destination, const QString& newName) {
  const QFileInfo src(source);
  if (!src.exists()) throw claIOException(QStringLiteral("The file %1 does not exist.").arg(source));
  const QFileInfo dest(destination);
  QString target;
  if (dest.isDir())
    target = dest.absoluteFilePath() + QLatin1Char('/') + (newName.isEmpty() ? src.fileName() : newName);
  else if (newName.isEmpty())
    target = dest.absoluteFilePath();
  else
    target = dest.absolutePath() + QLatin1Char('/') + newName;
  CopyItem(src, target);
}

QString claHost::ResolveSaveInfo(const QString& saveInfo, const QString& projectFile) {
  if (saveInfo.isEmpty()) return {};
  QString path = saveInfo;
  if (saveInfo.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    const QUrl url(saveInfo);
    if (!url.isValid() || !url.isLocalFile()) return {};
    path = url.toLocalFile();
  }
  if (QDir::isRelativePath(path)) {
    // Relative to the project file's folder, never to the program's working folder.
    if (projectFile.isEmpty()) return {};
    path = QFileInfo(projectFile).absoluteDir().filePath(path);
  }
  const QFileInfo target(path);
  if (!target.exists()) return {};
  return QDir::cleanPath(target.absoluteFilePath());
}

QString claHost::GetFolderItemFromSaveInfo(const QString& saveInfo, const QString& projectFile, claProject*, bool&,
                                           const QString&, bool) {
  return ResolveSaveInfo(saveInfo, projectFile);
}

QStringList claHost::GetFolderContentSorted(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString claHost::FormatByteString(qint64 n) {
  // std::llround rounds halves away from zero.
  if (n <= 1024) return Multilingual::GetString(QStringLiteral("AppBytes"), QString::number(n));
  if (n < 1048576)
    return Multilingual::GetString(QStringLiteral("AppKB"), QString::number(std::llround(double(n) / 1024.0)));
  return Multilingual::GetString(QStringLiteral("AppMB"), QString::number(std::llround(double(n) / 1048576.0)));
}

/*
 * Makes the media folder when it is first asked for and collects the errors of the run under a
 * mutex.
 */
#include "claCreateWebsite.h"

#include <QDir>

claCreateWebsite::claCreateWebsite(const QString& outputFolder, const QString& mediaFolderName)
    : mOutputFolder(outputFolder), mMediaFolderName(mediaFolderName) {}

QString claCreateWebsite::GetMediaFolder() {
  // Only a folder that was made is remembered; after a failure the next call tries again and
  // records another error.
  if (!mMediaFolder.isEmpty()) return mMediaFolder;
  const QString path = QDir(mOutputFolder).filePath(mMediaFolderName);
  if (!QDir().mkpath(path)) {
    ReportError(QStringLiteral("The media folder \"%1\" cannot be created.").arg(path));
    return {};
  }
  mMediaFolder = path;
  return mMediaFolder;
}

void claCreateWebsite::ReportError(const QString& text) {
  QMutexLocker lock(&mErrorsMutex);
  mErrors << text;
}

QStringList claCreateWebsite::Errors() const {
  QMutexLocker lock(&mErrorsMutex);
  return mErrors;
}

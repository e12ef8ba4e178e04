#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QUrl>
#include <gtest/gtest.h>

#include "claTargetLock.h"

#include <sys/stat.h>

// Every file below `root`, hidden ones too, by its path relative to `root`, with its bytes: what
// two builds are compared by. A file that cannot be read fails the test. The mark of a run that
// writes the folder (one a killed run left) is none of the site's files.
inline QMap<QString, QByteArray> FolderSnapshot(const QString& root) {
  QMap<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (claTargetLock::IsMarkName(it.fileName())) continue;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    files.insert(QDir(root).relativeFilePath(path), f.readAll());
  }
  return files;
}

// A file's inode and date: what a rebuild leaves alone on a file it did not change.
struct FileDated {
  ino_t inode = 0;
  timespec modified{};
  bool operator==(const FileDated& o) const {
    return inode == o.inode && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

// Every file below `root`, hidden ones too, by its path relative to `root`, with its inode and
// date; a run's mark left out, as in FolderSnapshot.
inline QMap<QString, FileDated> FolderDates(const QString& root) {
  QMap<QString, FileDated> dates;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (claTargetLock::IsMarkName(it.fileName())) continue;
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
      dates.insert(QDir(root).relativeFilePath(path), {status.st_ino, status.st_mtim});
  }
  return dates;
}

// The manifest `manifestName` of a snapshot names each file's digest, which is that of the file's
// bytes: checked against the bytes of the snapshot, then masked, so that two snapshots whose files
// differ only where a test masks their bytes (a clock, a stamp) compare equal.
inline void CheckAndMaskDigests(QMap<QString, QByteArray>& files, const QString& manifestName) {
  const auto manifest = files.find(manifestName);
  if (manifest == files.end()) return;
  QList<QByteArray> lines = manifest->split('\r');
  for (QByteArray& line : lines) {
    QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 5 || fields[0] != "File") continue;
    const QString path = QUrl::fromPercentEncoding(fields[1]);
    const QByteArray own = QCryptographicHash::hash(
        QCryptographicHash::hash(files.value(path), QCryptographicHash::Blake2b_256), QCryptographicHash::Sha256);
    EXPECT_EQ(fields[4], own.left(16).toHex()) << path.toStdString();
    fields[4] = "<the digest of its bytes>";
    line = fields.join('\t');
  }
  *manifest = lines.join('\r');
}

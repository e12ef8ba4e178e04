#pragma once

// A small tmpfs mounted on a folder for the life of the object, for what a full disk does to the
// program's writers. Mounting needs root; where it cannot be done, Mounted() is false and Why()
// says why, for the test to skip with.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

class claSmallDisk {
 public:
  claSmallDisk(const QString& folder, qint64 bytes) : mFolder(folder) {
    QDir().mkpath(folder);
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=%1,mode=0700").arg(bytes), QStringLiteral("tmpfs"), folder});
    if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
      mWhy = QStringLiteral("a tmpfs cannot be mounted here (%1)")
                 .arg(QString::fromLocal8Bit(mount.readAllStandardError()).trimmed() + mount.errorString());
      return;
    }
    mMounted = true;
  }
  ~claSmallDisk() {
    if (!mMounted) return;
    QProcess umount;
    umount.start(QStringLiteral("umount"), {QStringLiteral("-l"), mFolder});
    umount.waitForFinished(30000);
  }
  claSmallDisk(const claSmallDisk&) = delete;
  claSmallDisk& operator=(const claSmallDisk&) = delete;

  bool Mounted() const { return mMounted; }
  const QString& Why() const { return mWhy; }

  // Fills the disk with the file "filler" until the system says it is full, then gives `leave`
  // bytes back: a writer then meets the full disk `leave` bytes into what it writes. True when
  // the disk was full.
  bool Fill(qint64 leave = 0) {
    const QByteArray path = QFile::encodeName(QDir(mFolder).filePath(QStringLiteral("filler")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'x');
    qint64 size = 0;
    bool full = false;
    for (;;) {
      const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
      if (n > 0) {
        size += n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      full = n < 0 && errno == ENOSPC;
      break;
    }
    const bool shrunk = leave <= 0 || ::ftruncate(fd, std::max<qint64>(0, size - leave)) == 0;
    ::close(fd);
    return full && shrunk;
  }

  // What lies on the disk besides the filler, relative to its top.
  QStringList Leftovers() const {
    QStringList found;
    QDirIterator it(mFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString rel = QDir(mFolder).relativeFilePath(it.next());
      if (rel != QLatin1String("filler")) found << rel;
    }
    return found;
  }

 private:
  QString mFolder;
  bool mMounted = false;
  QString mWhy;
};

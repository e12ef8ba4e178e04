/*
 * Reads and replaces cache files, turning away names that lead to a FIFO, socket, folder or
 * device. OpenForReading and Writable share TellOnce, which warns only at a path's first refusal.
 * Write makes no such check, and its rename would replace a FIFO too, so Writable has to be asked
 * first. Write fills a temporary file in the same folder, so a failure before the rename leaves
 * the old file untouched.
 */
#include "claCacheFile.h"
#include "claSystemError.h"
#include "Multilingual.h"

#include <QFile>
#include <QRandomGenerator>
#include <QMutex>
#include <QSet>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no regular file";
}

void TellOnce(const QString& path, mode_t mode) {
  static QMutex lock;
  static QSet<QString> told;  // under lock
  {
    const QMutexLocker guard(&lock);
    if (told.contains(path)) return;
    told.insert(path);
  }
  qWarning("The cache file %s is %s; it is left as it is and not used.", qPrintable(path), KindOf(mode));
}

}  // namespace

bool claCacheFile::OpenForReading(const QString& path, QFile& file) {
  if (path.isEmpty()) return false;
  const QByteArray native = QFile::encodeName(path);
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
  // terminal from becoming the process's controlling one.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A socket is refused by the open itself.
    struct stat status {};
    // ENOENT stays silent, as a cache file may simply not exist yet; so does a regular file that
    // cannot be opened.
    if (errno != ENOENT && ::stat(native.constData(), &status) == 0 && !S_ISREG(status.st_mode)) TellOnce(path, status.st_mode);
    return false;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    TellOnce(path, status.st_mode);
    ::close(fd);
    return false;
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
}

bool claCacheFile::Writable(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat status {};
  // A missing parent folder gives ENOENT too, so true does not promise that Write succeeds.
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return errno == ENOENT;
  if (S_ISREG(status.st_mode)) return true;
  TellOnce(path, status.st_mode);
  return false;
}

bool claCacheFile::Write(const QString& path, const QByteArray& bytes, QString* error) {
  const auto fail = [&](int code) {
    if (error) *error = Multilingual::GetStringOr(QStringLiteral("FileCouldNotBeWritten"), QStringLiteral("\"<!%PLACEHOLDER#1%!>\" could not be written: <!%PLACEHOLDER#2%!>"), path, claSystemError::Text(code));
    return false;
  };
  if (path.isEmpty()) return fail(ENOENT);
  const QByteArray native = QFile::encodeName(path);
  QByteArray part;
  int fd = -1;
  // O_EXCL refuses a name already taken, and only then is another number drawn; other errors end
  // the loop at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    part = native + ".new-" + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(QRandomGenerator::global()->bounded(1000000));
    fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail(errno);
  }
  if (fd < 0) return fail(EEXIST);
  // A write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
  // remaining 6.
  for (qsizetype at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int code = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(part.constData());
      return fail(code);
    }
    at += n;
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    // Kept before unlink, which may overwrite errno.
    const int code = errno;
    ::unlink(part.constData());
    return fail(code);
  }
  // The rename takes the place of whatever name stands there, a link included.
  if (::rename(part.constData(), native.constData()) != 0) {
    const int code = errno;
    ::unlink(part.constData());
    return fail(code);
  }
  return true;
}

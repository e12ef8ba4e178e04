#include "claCacheFile.h"

#include "claSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QtGlobal>

#include <cerrno>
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
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A socket is refused by the open itself.
    struct stat status {};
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
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return errno == ENOENT;
  if (S_ISREG(status.st_mode)) return true;
  TellOnce(path, status.st_mode);
  return false;
}

bool claCacheFile::Write(const QString& path, const QByteArray& bytes, QString* error) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) {
    if (error) *error = QStringLiteral("The folder \"%1\" could not be made.").arg(folder);
    return false;
  }
  if (!Writable(path)) {
    if (error) *error = QStringLiteral("\"%1\" is no regular file.").arg(path);
    return false;
  }
  claSafeFile out(path);
  if (!out.Open(error)) return false;
  if (out.Device().write(bytes) != bytes.size()) {
    if (error) *error = out.Device().errorString();
    out.Cancel();
    return false;
  }
  return out.Commit(error);
}

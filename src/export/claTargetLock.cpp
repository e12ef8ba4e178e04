#include "claTargetLock.h"

#include "Multilingual.h"
#include "claRunOwner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock of a target, a file beside it (see the class's header). Its name shares no prefix with
// the folders builds make beside the target (".TARGET.solvanto-export-"), so no settling takes it
// for one of them. Only its holder removes it, as it lets go and before the kernel frees the lock:
// a run that waited on the file finds it gone from its place then, and takes the one there now.
// flock, not a record lock: it belongs to the open file (two runs of one process exclude each
// other too), needs no write access to the file, and a network file system carries it to the
// server's other clients.
const QString kLockTag = QStringLiteral("solvanto-lock");

// What the lock file says of the run that holds it, written by that run once it has the lock.
QByteArray LockRecord() {
  return "Solvanto build\npid\t" + QByteArray::number(qint64(::getpid())) + "\nhost\t" +
         claRunOwner::ThisMachine().host.toPercentEncoding() + "\nsince\t" +
         QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + '\n';
}

// The run that the lock file open as `fd` names, as the user reads it. The file is anybody's who
// may write the folder: only digits of its number, printable characters of its host and a date
// are shown.
QString OtherRun(int fd) {
  char room[1024];
  const ssize_t got = ::pread(fd, room, sizeof room, 0);
  qint64 pid = 0;
  QString host;
  QDateTime since;
  if (got > 0)
    for (const QByteArray& line : QByteArray(room, got).split('\n')) {
      const qsizetype tab = line.indexOf('\t');
      if (tab < 0) continue;
      const QByteArray key = line.left(tab), value = line.mid(tab + 1);
      if (key == "pid") {
        pid = value.toLongLong();
      } else if (key == "host") {
        for (const QChar c : QString::fromUtf8(QByteArray::fromPercentEncoding(value)).left(64))
          if (c.isPrint()) host += c;
      } else if (key == "since") {
        since = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
      }
    }
  if (pid <= 0) return Multilingual::GetString(QStringLiteral("ProjectExportOtherRunUnnamed"));
  return Multilingual::GetString(QStringLiteral("ProjectExportOtherRun"), QString::number(pid),
                                 host.isEmpty() ? QStringLiteral("?") : host,
                                 since.isValid() ? since.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")) : QStringLiteral("?"));
}

// Lets go of the lock file `path` held as `fd`: the file goes first, while it is still held. With
// system calls alone.
void LetGoOf(const char* path, int fd) {
  struct stat held {}, named {};
  if (::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
    ::unlink(path);
  ::close(fd);
}

// The lock files of the targets the process holds, which a process that ends at once removes
// with its build folders (the kernel frees the locks themselves with it). Read by
// RemoveStagingsNow without a lock or an allocation.
struct LockSlot {
  std::atomic<bool> claimed{false};
  std::atomic<int> fd{-1};  // -1 while the slot holds no lock
  pid_t process = 0;        // that holds it: a child forked meanwhile holds none of its own
  char path[PATH_MAX] = {};
};
LockSlot gLocks[8];

// The slot that holds the lock file `path` open as `fd` now, -1 when none could take it.
int RegisterLock(const QByteArray& path, int fd) {
  if (path.size() >= PATH_MAX) return -1;
  for (int index = 0; index < int(std::size(gLocks)); ++index) {
    LockSlot& slot = gLocks[index];
    bool expected = false;
    if (!slot.claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) continue;
    std::memcpy(slot.path, path.constData(), size_t(path.size()) + 1);
    slot.process = ::getpid();
    slot.fd.store(fd, std::memory_order_release);
    return index;
  }
  return -1;
}

void ReleaseLock(int index) {
  if (index < 0) return;
  gLocks[index].fd.store(-1, std::memory_order_release);
  gLocks[index].claimed.store(false, std::memory_order_release);
}


}  // namespace

QString claTargetLock::Path(const QString& target) {
  const QFileInfo info(QDir::cleanPath(QFileInfo(target).absoluteFilePath()));
  return QDir(info.absolutePath()).filePath(u'.' + info.fileName() + u'.' + kLockTag);
}

claTargetLock::Taken claTargetLock::Take(QString* other, const std::function<void(const QString&)>* waiting) {
  if (mFd >= 0) return Taken::Yes;
  const QByteArray path = QFile::encodeName(Path(mTarget));
  for (;;) {
    bool writable = true;
    int file = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0 && errno == EACCES) {
      writable = false;
      file = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (file < 0) {
      const int error = errno;
      // Another user's lock stands for that user's run, or for one that ended: neither is ours to pass.
      struct stat there {};
      if ((error == EACCES || error == EPERM) && ::lstat(path.constData(), &there) == 0) {
        *other = QString::fromLocal8Bit(std::strerror(error));
        return Taken::Denied;
      }
      return error == ENOENT ? Taken::NoFolder : Taken::NoLock;
    }
    int locked = ::flock(file, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno == EWOULDBLOCK) {
      *other = OtherRun(file);
      if (!waiting) {
        ::close(file);
        return Taken::Busy;
      }
      (*waiting)(*other);
      while ((locked = ::flock(file, LOCK_EX)) != 0 && errno == EINTR) {
      }
    }
    if (locked != 0) {
      ::close(file);
      return Taken::NoLock;
    }
    struct stat held {}, named {};
    if (::fstat(file, &held) == 0 && held.st_nlink > 0 && ::lstat(path.constData(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      if (writable) {
        const QByteArray record = LockRecord();
        if (::pwrite(file, record.constData(), size_t(record.size()), 0) == record.size())
          [[maybe_unused]] const int cut = ::ftruncate(file, record.size());
      }
      mFd = file;
      mPath = path;
      mSlot = RegisterLock(mPath, mFd);
      return Taken::Yes;
    }
    ::close(file);
  }
}


void claTargetLock::LetGo() {
  // Taken from LetGoAllNow first: either lets go of it, never both.
  if (mFd >= 0 && (mSlot < 0 || gLocks[mSlot].fd.exchange(-1, std::memory_order_acq_rel) >= 0)) LetGoOf(mPath.constData(), mFd);
  ReleaseLock(std::exchange(mSlot, -1));
  mFd = -1;
}

void claTargetLock::LetGoAllNow() {
  for (LockSlot& slot : gLocks)
    if (slot.process == ::getpid())
      if (const int fd = slot.fd.exchange(-1, std::memory_order_acq_rel); fd >= 0) LetGoOf(slot.path, fd);
}

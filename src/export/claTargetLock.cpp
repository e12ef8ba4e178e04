#include "claTargetLock.h"

#include "Multilingual.h"
#include "claRunOwner.h"
#include "claSystemError.h"
#include "claTargetFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// The lock files of the targets the process holds, which a process that ends at once removes
// with its build folders (the kernel frees the locks themselves with it). Read by
// LetGoAllNow without a lock or an allocation.
struct LockSlot {
  std::atomic<bool> claimed{false};
  std::atomic<int> fd{-1};  // -1 while the slot holds no lock
  pid_t process = 0;        // that holds it: a child forked meanwhile holds none of its own
  char path[PATH_MAX] = {};
  char run[32] = {};        // the hold's name in its record
  std::atomic<int> markFd{-1};  // the mark in the folder, -1 while there is none
  char markPath[PATH_MAX] = {};
};
LockSlot gLocks[8];

// The slot that holds the lock file `path` open as `fd` now, -1 when none could take it.
int RegisterLock(const QByteArray& path, const QByteArray& run, int fd) {
  if (path.size() >= PATH_MAX || run.size() >= int(sizeof LockSlot::run)) return -1;
  for (int index = 0; index < int(std::size(gLocks)); ++index) {
    LockSlot& slot = gLocks[index];
    bool expected = false;
    if (!slot.claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) continue;
    std::memcpy(slot.path, path.constData(), size_t(path.size()) + 1);
    std::memcpy(slot.run, run.constData(), size_t(run.size()) + 1);
    slot.process = ::getpid();
    slot.fd.store(fd, std::memory_order_release);
    return index;
  }
  return -1;
}

void ReleaseLock(int index) {
  if (index < 0) return;
  gLocks[index].markFd.store(-1, std::memory_order_release);
  gLocks[index].fd.store(-1, std::memory_order_release);
  gLocks[index].claimed.store(false, std::memory_order_release);
}

// Whether `run` names a hold of this process's.
bool HeldHere(const QByteArray& run) {
  for (const LockSlot& slot : gLocks)
    if (slot.process == ::getpid() && slot.fd.load(std::memory_order_acquire) >= 0 && run == slot.run) return true;
  return false;
}

// What the lock file says of the run that holds it, written by that run once it has the lock.
QByteArray LockRecord(claTargetLock::Kind kind, const QByteArray& run) {
  return QByteArray(kind == claTargetLock::Kind::Settle ? "Solvanto settle" : "Solvanto build") + "\npid\t" +
         QByteArray::number(qint64(::getpid())) + "\nhost\t" + claRunOwner::ThisMachine().host.toPercentEncoding() + "\nsince\t" +
         QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + "\nmark\t" + claRunOwner::Mark().toUtf8().toPercentEncoding() +
         "\nrun\t" + run + '\n';
}

// The run that a lock file's record names. The file is anybody's who may write the folder: only
// digits of its number, printable characters of its host and a date are shown.
struct Holder {
  bool settle = false;
  qint64 pid = 0;
  QString host, mark;
  QDateTime since;
  QByteArray run;

  static Holder Of(int fd) {
    Holder holder;
    char room[1024];
    const ssize_t got = ::pread(fd, room, sizeof room, 0);
    if (got <= 0) return holder;
    const QList<QByteArray> lines = QByteArray(room, got).split('\n');
    holder.settle = lines.value(0) == "Solvanto settle";
    for (const QByteArray& line : lines) {
      const qsizetype tab = line.indexOf('\t');
      if (tab < 0) continue;
      const QByteArray key = line.left(tab), value = line.mid(tab + 1);
      if (key == "pid") {
        holder.pid = value.toLongLong();
      } else if (key == "host") {
        for (const QChar c : QString::fromUtf8(QByteArray::fromPercentEncoding(value)).left(64))
          if (c.isPrint()) holder.host += c;
      } else if (key == "since") {
        holder.since = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
      } else if (key == "mark") {
        holder.mark = QString::fromUtf8(QByteArray::fromPercentEncoding(value));
      } else if (key == "run") {
        holder.run = value.left(31);
      }
    }
    return holder;
  }

  // Whether the run is one of this machine's that still runs: through a view of the folder that
  // keeps its locks to itself, the record is all that tells of it. Another machine's is known by
  // the flock alone, which the file system carries to it.
  bool Live() const {
    if (pid <= 0 || mark.isEmpty()) return false;
    switch (claRunOwner::Judge(pid, mark)) {
      case claRunOwner::Verdict::Running:
        return true;
      case claRunOwner::Verdict::Mine:
        return HeldHere(run);
      case claRunOwner::Verdict::Ended:
      case claRunOwner::Verdict::Unknown:
      case claRunOwner::Verdict::Elsewhere:
        return false;
    }
    return false;
  }

  // As the user reads it.
  QString Text() const {
    if (pid <= 0) return Multilingual::GetString(QStringLiteral("ProjectExportOtherRunUnnamed"));
    const QString shownHost = host.isEmpty() ? QStringLiteral("?") : host;
    const QString shownSince =
        since.isValid() ? since.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")) : QStringLiteral("?");
    return Multilingual::GetString(settle ? QStringLiteral("ProjectExportOtherRunSettling") : QStringLiteral("ProjectExportOtherRun"),
                                   QString::number(pid), shownHost, shownSince);
  }
};

// The text a waiting run is told while `holder` holds `target`.
QString WaitingText(const QString& target, const QString& other, bool settle) {
  return Multilingual::GetString(settle ? QStringLiteral("ProjectExportWaitingForSettle") : QStringLiteral("ProjectExportWaitingForOther"),
                                 QDir::toNativeSeparators(target), other);
}

// Waits for the end of the process `pid` of this machine, or a while: a holder seen through a
// view that keeps its locks to itself may also let go without ending, which only a look at its
// file again tells.
void AwaitEnd(qint64 pid) {
  const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
  pollfd watch{fd, POLLIN, 0};
  ::poll(fd >= 0 ? &watch : nullptr, fd >= 0 ? 1 : 0, 1000);
  if (fd >= 0) ::close(fd);
}

// Lets go of the lock file `path` held as `fd`: the file goes first, while it is still held. With
// system calls alone.
void LetGoOf(const char* path, int fd) {
  struct stat held {}, named {};
  if (::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
    // Its record goes first: one left behind would name this process, which may run on.
    [[maybe_unused]] const int cut = ::ftruncate(fd, 0);
    ::unlink(path);
  }
  ::close(fd);
}

bool SameItem(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// How long a mark without a record may be one whose run is between its create and its write.
constexpr int kRecordlessSeconds = 5;

// Whether the mark seen as `status`, holding no record, is still young enough to be one being
// written; by the file system's own clock, in either direction (a clock set back).
bool BeingWritten(const struct stat& status) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const qint64 age = qint64(now.tv_sec) - qint64(status.st_ctim.tv_sec);
  return age < kRecordlessSeconds && age > -kRecordlessSeconds;
}

}  // namespace

const QString claTargetLock::MarkName = QStringLiteral(".solvanto-writing");

bool claTargetLock::IsMarkName(const QString& name) { return name == MarkName || name.startsWith(MarkName + u'.'); }

QString claTargetLock::Path(const QString& target) {
  // The folder's name once links are resolved: a link to it names the same file.
  const QFileInfo info(claTarget::Resolved(target));
  return QDir(info.absolutePath()).filePath(u'.' + info.fileName() + u'.' + kLockTag);
}

claTargetLock::Taken claTargetLock::Take(QString* other, const std::function<void(const QString&)>* waiting) {
  if (mFd >= 0) return Taken::Yes;
  mBusySettling = false;
  mPlace = Path(mTarget);
  const Taken file = TakeFile(other, waiting);
  if (file != Taken::Yes) return file;
  mPlace = QDir(mTarget).filePath(MarkName);
  const Taken folder = TakeOwnFolder(other, waiting);
  if (folder != Taken::Yes) {
    LetGo();
    return folder;
  }
  const Taken mark = TakeMark(other, waiting);
  if (mark != Taken::Yes) LetGo();
  return mark;
}

claTargetLock::Taken claTargetLock::TakeMark(QString* other, const std::function<void(const QString&)>* waiting) {
  if (mMarkFd >= 0) return Taken::Yes;
  // Not there yet: the build folder that becomes it in one rename is reached by no other name.
  const QByteArray folder = QFile::encodeName(mTarget);
  const claTarget::Handle dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.Open()) return Taken::Yes;
  const QByteArray name = QFile::encodeName(MarkName);
  for (;;) {
    const int made = ::openat(dir.Fd(), name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (made >= 0) {
      const QByteArray record = LockRecord(mKind, mRun);
      if (::pwrite(made, record.constData(), size_t(record.size()), 0) != record.size()) {
        const int error = errno;
        ::unlinkat(dir.Fd(), name.constData(), 0);
        ::close(made);
        *other = claSystemError::Text(error ? error : EIO);
        return Taken::Broken;
      }
      mMarkFd = made;
      mMarkPath = folder + '/' + name;
      if (mSlot >= 0 && mMarkPath.size() < PATH_MAX) {
        std::memcpy(gLocks[mSlot].markPath, mMarkPath.constData(), size_t(mMarkPath.size()) + 1);
        gLocks[mSlot].markFd.store(made, std::memory_order_release);
      }
      // What a run ended while it took a gone run's mark aside left under another name.
      QDir named(QFile::decodeName(folder));
      for (const QString& left : named.entryList({MarkName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray leftName = QFile::encodeName(left);
        const claTarget::Handle leftFd(::openat(dir.Fd(), leftName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (leftFd.Open() && ::fstat(leftFd.Fd(), &status) == 0 && S_ISREG(status.st_mode) && !Holder::Of(leftFd.Fd()).Live() &&
            (status.st_size > 0 || !BeingWritten(status)))
          ::unlinkat(dir.Fd(), leftName.constData(), 0);
      }
      return Taken::Yes;
    }
    const int error = errno;
    if (error != EEXIST) {
      // A folder this run may not create a file in takes no move of this run either: its first
      // step fails, in words. Anything else (a full disk, where renames still go) stops the run.
      if (error == EACCES || error == EPERM || error == EROFS) return Taken::Yes;
      *other = claSystemError::Text(error);
      return Taken::Broken;
    }
    const claTarget::Handle seen(::openat(dir.Fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!seen.Open()) {
      if (errno == ENOENT) continue;
      *other = claSystemError::Text(errno);
      return errno == EACCES ? Taken::Denied : Taken::Broken;
    }
    struct stat status {};
    if (::fstat(seen.Fd(), &status) != 0 || !S_ISREG(status.st_mode)) {
      *other = claSystemError::Text(EISDIR);
      return Taken::Broken;
    }
    const Holder holder = Holder::Of(seen.Fd());
    const bool recordless = holder.pid <= 0 && status.st_size == 0;
    if (holder.Live() || (recordless && BeingWritten(status))) {
      *other = holder.Text();
      if (!waiting) {
        mBusySettling = holder.settle;
        return Taken::Busy;
      }
      (*waiting)(WaitingText(mTarget, *other, holder.settle));
      if (recordless) {
        ::poll(nullptr, 0, 100);
      } else {
        AwaitEnd(holder.pid);
      }
      continue;
    }
    // A gone run's: taken aside under this run's own name first, so that of two runs that judged
    // it, one alone removes it; a mark that another run made meanwhile goes back to its place.
    const QByteArray aside = name + ".gone-" + mRun;
    if (::renameat(dir.Fd(), name.constData(), dir.Fd(), aside.constData()) != 0) {
      if (errno == ENOENT) continue;
      *other = claSystemError::Text(errno);
      return Taken::Broken;
    }
    struct stat moved {};
    if (::fstatat(dir.Fd(), aside.constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && SameItem(moved, status)) {
      ::unlinkat(dir.Fd(), aside.constData(), 0);
      continue;
    }
    if (::renameat2(dir.Fd(), aside.constData(), dir.Fd(), name.constData(), RENAME_NOREPLACE) != 0 && (errno == EINVAL || errno == ENOSYS) &&
        !claTarget::ExistsAt(dir.Fd(), name))
      ::renameat(dir.Fd(), aside.constData(), dir.Fd(), name.constData());
  }
}

claTargetLock::Taken claTargetLock::TakeFile(QString* other, const std::function<void(const QString&)>* waiting) {
  const QByteArray path = QFile::encodeName(Path(mTarget));
  if (mRun.isEmpty()) mRun = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
  for (;;) {
    bool writable = true;
    int file = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0 && errno == EACCES) {
      writable = false;
      file = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (file < 0) {
      const int error = errno;
      struct stat there {};
      const bool stands = ::lstat(path.constData(), &there) == 0;
      // Another user's lock stands for that user's run, or for one that ended: neither is ours to pass.
      if ((error == EACCES || error == EPERM) && stands && S_ISREG(there.st_mode)) {
        *other = claSystemError::Text(error);
        return Taken::Denied;
      }
      if (error == ENOENT && !stands) return Taken::NoFolder;
      // A link or a folder at its place, or a file that cannot be opened: no lock, and no run
      // goes on without it.
      *other = claSystemError::Text(error);
      return Taken::Broken;
    }
    struct stat opened {};
    if (::fstat(file, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(file);
      *other = claSystemError::Text(EISDIR);
      return Taken::Broken;
    }
    int locked = ::flock(file, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno == EWOULDBLOCK) {
      const Holder holder = Holder::Of(file);
      *other = holder.Text();
      if (!waiting) {
        mBusySettling = holder.settle;
        ::close(file);
        return Taken::Busy;
      }
      (*waiting)(WaitingText(mTarget, *other, holder.settle));
      while ((locked = ::flock(file, LOCK_EX)) != 0 && errno == EINTR) {
      }
    }
    if (locked != 0) {
      ::close(file);
      return Taken::NoLock;
    }
    struct stat held {}, named {};
    if (!(::fstat(file, &held) == 0 && held.st_nlink > 0 && ::lstat(path.constData(), &named) == 0 && SameItem(named, held))) {
      ::close(file);
      continue;
    }
    // Through a view of the folder that keeps its locks to itself (a FUSE mount), the flock
    // excluded nothing: a record of a run that still runs holds the lock.
    if (const Holder holder = Holder::Of(file); holder.Live()) {
      ::close(file);
      *other = holder.Text();
      if (!waiting) {
        mBusySettling = holder.settle;
        return Taken::Busy;
      }
      (*waiting)(WaitingText(mTarget, *other, holder.settle));
      AwaitEnd(holder.pid);
      continue;
    }
    mWrote = false;
    if (writable) {
      const QByteArray record = LockRecord(mKind, mRun);
      mWrote = ::pwrite(file, record.constData(), size_t(record.size()), 0) == record.size() && ::ftruncate(file, record.size()) == 0;
    }
    mFd = file;
    mPath = path;
    mSlot = RegisterLock(mPath, mRun, mFd);
    return Taken::Yes;
  }
}

claTargetLock::Taken claTargetLock::TakeOwnFolder(QString* other, const std::function<void(const QString&)>* waiting) {
  // Not there yet (the first build), or no folder (which the export refuses by itself): the build
  // folder that becomes it is locked as it is made (TakeFolder).
  const int fd = ::open(QFile::encodeName(mTarget).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Taken::Yes;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    mFolderFd = fd;
    return Taken::Yes;
  }
  if (errno != EWOULDBLOCK) {
    // A file system that locks no folders: the file beside decides alone.
    ::close(fd);
    return Taken::Yes;
  }
  *other = Multilingual::GetString(QStringLiteral("ProjectExportOtherRunOtherName"));
  if (!waiting) {
    ::close(fd);
    return Taken::Busy;
  }
  (*waiting)(WaitingText(mTarget, *other, false));
  int locked = 0;
  while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    ::close(fd);
    return Taken::Yes;
  }
  mFolderFd = fd;
  return Taken::Yes;
}

bool claTargetLock::TakeFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat now {}, held {};
  if (mFolderFd >= 0 && ::fstat(fd, &now) == 0 && ::fstat(mFolderFd, &held) == 0 && SameItem(now, held)) {
    ::close(fd);
    return true;
  }
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!locked && errno == EWOULDBLOCK) {
    ::close(fd);
    return false;
  }
  // The folder there now is another than the one marked (it was replaced since): the mark leaves
  // the one that is no longer the target's, and goes into this one.
  if (folder == mTarget && mMarkFd >= 0) {
    struct stat mark {}, there {};
    if (!(::fstat(mMarkFd, &mark) == 0 && ::lstat(mMarkPath.constData(), &there) == 0 && SameItem(mark, there))) {
      struct stat left {};
      const QByteArray name = QFile::encodeName(MarkName);
      if (mFolderFd >= 0 && ::fstatat(mFolderFd, name.constData(), &left, AT_SYMLINK_NOFOLLOW) == 0 && SameItem(left, mark)) {
        [[maybe_unused]] const int cut = ::ftruncate(mMarkFd, 0);
        ::unlinkat(mFolderFd, name.constData(), 0);
      }
      if (mSlot < 0 || gLocks[mSlot].markFd.exchange(-1, std::memory_order_acq_rel) >= 0 || mMarkPath.size() >= PATH_MAX) ::close(mMarkFd);
      mMarkFd = -1;
    }
  }
  if (locked) {
    // The folder locked before (the target the build folder replaced) is no longer the target's.
    if (mFolderFd >= 0) ::close(mFolderFd);
    mFolderFd = fd;
  } else {
    ::close(fd);
  }
  if (folder != mTarget) return true;
  QString other;
  return TakeMark(&other, nullptr) == Taken::Yes;
}

QString claTargetLock::Lost() const {
  if (mFd < 0) return {};
  struct stat held {}, named {};
  bool whole = ::fstat(mFd, &held) == 0 && held.st_nlink > 0 && ::lstat(mPath.constData(), &named) == 0 && SameItem(named, held);
  // Its record is this hold's still: a run through a view that keeps its locks to itself would have
  // written its own.
  if (whole && mWrote) {
    const Holder holder = Holder::Of(mFd);
    whole = holder.run.isEmpty() || holder.run == mRun;
  }
  if (!whole)
    return Multilingual::GetString(QStringLiteral("ProjectExportLockLost"), QDir::toNativeSeparators(mTarget),
                                   QDir::toNativeSeparators(QFile::decodeName(mPath)));
  if (mMarkFd < 0) return {};
  struct stat mark {}, there {};
  if (::fstat(mMarkFd, &mark) == 0 && mark.st_nlink > 0 && ::lstat(mMarkPath.constData(), &there) == 0 && SameItem(mark, there) &&
      Holder::Of(mMarkFd).run == mRun)
    return {};
  return Multilingual::GetString(QStringLiteral("ProjectExportLockLost"), QDir::toNativeSeparators(mTarget),
                                 QDir::toNativeSeparators(QFile::decodeName(mMarkPath)));
}

void claTargetLock::LetGo() {
  // The mark goes first: a run that takes the file next finds none of this run's in the folder.
  // Taken from LetGoAllNow first: either lets go of it, never both.
  if (mMarkFd >= 0 && (mSlot < 0 || gLocks[mSlot].markFd.exchange(-1, std::memory_order_acq_rel) >= 0 ||
                       mMarkPath.size() >= PATH_MAX))
    LetGoOf(mMarkPath.constData(), mMarkFd);
  mMarkFd = -1;
  if (mFd >= 0 && (mSlot < 0 || gLocks[mSlot].fd.exchange(-1, std::memory_order_acq_rel) >= 0)) LetGoOf(mPath.constData(), mFd);
  ReleaseLock(std::exchange(mSlot, -1));
  mFd = -1;
  if (mFolderFd >= 0) ::close(std::exchange(mFolderFd, -1));
}

void claTargetLock::LetGoAllNow() {
  for (LockSlot& slot : gLocks)
    if (slot.process == ::getpid()) {
      if (const int mark = slot.markFd.exchange(-1, std::memory_order_acq_rel); mark >= 0) LetGoOf(slot.markPath, mark);
      if (const int fd = slot.fd.exchange(-1, std::memory_order_acq_rel); fd >= 0) LetGoOf(slot.path, fd);
    }
}

#include "claSafeFile.h"
#include "claSystemError.h"

#include "claRunOwner.h"

#include "claException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QLatin1String kSavingMark(".saving-");

// The temporaries this process writes right now: a stale-file sweep of another save must not take
// them, whichever thread writes them.
QMutex gWritingMutex;
QSet<QString> gWriting;

QString SystemError(int code) { return claSystemError::Text(code); }

void Fail(QString* error, const QString& text) {
  if (error) *error = text;
}

// "<digits>-" followed by six letters or digits: the pid part of a temporary's or folder's suffix;
// -1 when `suffix` is not of that form.
qint64 PidOfSuffix(QStringView suffix) {
  const qsizetype dash = suffix.indexOf(QLatin1Char('-'));
  if (dash <= 0 || suffix.size() - dash - 1 != 6) return -1;
  for (QChar c : suffix.mid(dash + 1))
    if (!c.isLetterOrNumber() || c.unicode() > 127) return -1;
  bool ok = false;
  const qint64 pid = suffix.left(dash).toLongLong(&ok);
  return ok && pid > 0 ? pid : -1;
}

QString RandomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString s;
  for (int i = 0; i < 6; ++i) s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(62)]);
  return s;
}
}  // namespace

claSafeFile::claSafeFile(const QString& target) {
  QFileInfo info(target);
  // Replacing a link by a file would cut the user's link; the file behind it takes the new bytes.
  mTarget = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

claSafeFile::~claSafeFile() {
  if (!mDone) Cancel();
}

bool claSafeFile::Open(QString* error) {
  RemoveStaleTemporaries(mTarget);
  const QString prefix = mTarget + kSavingMark + QString::number(qint64(::getpid())) + QLatin1Char('-');
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString candidate = prefix + RandomSuffix();
    const QByteArray native = QFile::encodeName(candidate);
    // 0666 before the umask: a new file gets the permissions any file the user makes gets.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      Fail(error, SystemError(errno));
      return false;
    }
    {
      QMutexLocker lock(&gWritingMutex);
      gWriting.insert(candidate);
    }
    mTemporary = candidate;
    mFile = std::make_unique<QFile>();
    if (!mFile->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      Fail(error, mFile->errorString());
      Cancel();
      return false;
    }
    mDone = false;
    return true;
  }
  Fail(error, QStringLiteral("No free name for a temporary file beside %1.").arg(mTarget));
  return false;
}

bool claSafeFile::Prepare(QString* error) {
  if (!mFile || mTemporary.isEmpty()) {
    Fail(error, QStringLiteral("The file was not opened."));
    return false;
  }
  bool ok = Sync(*mFile, error);
  if (ok) {
    struct stat st {};
    if (::stat(QFile::encodeName(mTarget).constData(), &st) == 0) ::fchmod(mFile->handle(), st.st_mode & 07777);
    if (::fstat(mFile->handle(), &st) == 0) {
      mDevice = quint64(st.st_dev);
      mInode = quint64(st.st_ino);
    }
  }
  mFile->close();
  if (ok && mFile->error() != QFileDevice::NoError) {
    Fail(error, mFile->errorString());
    ok = false;
  }
  return ok;
}

claFileIdentity claSafeFile::Written() const {
  const claFileIdentity now = claFileIdentity::Of(mTarget);
  return now.device == mDevice && now.inode == mInode && mInode != 0 ? now : claFileIdentity{};
}

void claSafeFile::Done() {
  QMutexLocker lock(&gWritingMutex);
  gWriting.remove(mTemporary);
  mDone = true;
}

bool claSafeFile::Commit(QString* error) {
  if (!Prepare(error) || !RenameOver(mTemporary, mTarget, error)) {
    Cancel();
    return false;
  }
  Done();
  return true;
}

claSafeFile::Committed claSafeFile::CommitReplacing(const claFileIdentity& replaces, QString* error) {
  if (!Prepare(error)) {
    Cancel();
    return Committed::Failed;
  }
  const QByteArray from = QFile::encodeName(mTemporary);
  const QByteArray to = QFile::encodeName(mTarget);
  const QString folder = QFileInfo(mTarget).absolutePath();
  const auto failed = [&](int code) {
    Fail(error, SystemError(code));
    Cancel();
    return Committed::Failed;
  };
  // The bytes stay whole under the temporary's name; from now on they are a leftover like any other.
  const auto changed = [&] {
    Done();
    mKept = mTemporary;
    return Committed::Changed;
  };
  const auto replaced = [&] {
    Done();
    return SyncFolder(folder, error) ? Committed::Replaced : Committed::Failed;
  };

  // The file as it stands before it is judged: the one taken out by the exchange must be this one.
  struct stat before {};
  const bool there = ::lstat(to.constData(), &before) == 0;
  if (!there && errno != ENOENT) return failed(errno);
  if (claFileIdentity::Compare(replaces, mTarget) == claFileIdentity::Compared::Changed) return changed();
  if (!there) {
    // Nothing to replace: a file that another writer puts there meanwhile is never replaced.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return replaced();
    if (errno == EEXIST) return changed();
    if (errno != EINVAL && errno != ENOSYS) return failed(errno);
  } else if (S_ISREG(before.st_mode)) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
      // The exchange gave the file taken out a new change time; its inode, size and modification
      // time are what it had when it was judged, unless another writer came between.
      struct stat out {};
      const bool same = ::lstat(from.constData(), &out) == 0 && S_ISREG(out.st_mode) && out.st_dev == before.st_dev &&
                        out.st_ino == before.st_ino && out.st_size == before.st_size &&
                        out.st_mtim.tv_sec == before.st_mtim.tv_sec && out.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
      if (same) {
        ::unlink(from.constData());
        return replaced();
      }
      if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
        // The bytes written stand at the target and the other writer's file under the temporary's
        // name: neither may go, and the user must learn where theirs is.
        const int code = errno;
        Done();
        SyncFolder(folder);
        Fail(error, QStringLiteral("Another program replaced the file while it was saved; its file is kept as %1 (%2).")
                        .arg(QDir::toNativeSeparators(mTemporary), SystemError(code)));
        return Committed::Failed;
      }
      SyncFolder(folder);
      return changed();
    }
    if (errno != EINVAL && errno != ENOSYS) return failed(errno);
  }
  // A file system that exchanges no names (some FUSE and network ones say EINVAL): the look just
  // above, the moment before the rename, is the last one there is.
  QString why;
  if (!RenameOver(mTemporary, mTarget, &why)) {
    Fail(error, why);
    Cancel();
    return Committed::Failed;
  }
  Done();
  return Committed::Replaced;
}

bool claSafeFile::RemoveKept(const QString& path, const claFileIdentity& kept) {
  if (path.isEmpty() || !kept.Known()) return false;
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const bool same = quint64(st.st_dev) == kept.device && quint64(st.st_ino) == kept.inode &&
                    qint64(st.st_ctim.tv_sec) == kept.changeSeconds && qint64(st.st_ctim.tv_nsec) == kept.changeNanoseconds &&
                    qint64(st.st_size) == kept.size;
  return same && ::unlink(native.constData()) == 0;
}

void claSafeFile::Cancel() {
  if (mFile) mFile->close();
  if (!mTemporary.isEmpty()) {
    QFile::remove(mTemporary);
    QMutexLocker lock(&gWritingMutex);
    gWriting.remove(mTemporary);
  }
  mDone = true;
}

bool claSafeFile::Sync(QFile& file, QString* error) {
  // Qt keeps no system error of a write that failed in its buffer: errno tells it then.
  errno = 0;
  if (!file.flush()) {
    Fail(error, claFileSystemException::ReasonOf(file, errno));
    return false;
  }
  if (::fsync(file.handle()) != 0) {
    Fail(error, SystemError(errno));
    return false;
  }
  return true;
}

bool claSafeFile::SyncFolder(const QString& folder, QString* error) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Fail(error, SystemError(errno));
    return false;
  }
  const bool ok = ::fsync(fd) == 0;
  if (!ok) Fail(error, SystemError(errno));
  ::close(fd);
  return ok;
}

bool claSafeFile::SyncFileSystem(const QString& path, QString* error) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail(error, SystemError(errno));
    return false;
  }
  const bool ok = ::syncfs(fd) == 0;
  if (!ok) Fail(error, SystemError(errno));
  ::close(fd);
  return ok;
}

bool claSafeFile::SyncEach(const QStringList& paths, const QString& fileSystem, QString* error) {
  if (paths.size() > kMostSyncedEach) return SyncFileSystem(fileSystem, error);
  for (const QString& path : paths) {
    // Never through a link: the link is what is to be on the disk, and only its folder puts it there.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return SyncFileSystem(fileSystem, error);
    const bool ok = ::fsync(fd) == 0;
    const int reason = errno;
    ::close(fd);
    if (!ok) {
      Fail(error, SystemError(reason));
      return false;
    }
  }
  return true;
}

bool claSafeFile::RenameOver(const QString& from, const QString& to, QString* error) {
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    Fail(error, SystemError(errno));
    return false;
  }
  return SyncFolder(QFileInfo(to).absolutePath(), error);
}

bool claSafeFile::ProcessAlive(qint64 pid) {
  if (pid <= 0) return false;
  if (pid == qint64(::getpid())) return true;
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int claSafeFile::RemoveStaleTemporaries(const QString& target) {
  // A save through a link writes beside the file the link points to.
  const QFileInfo named(target);
  const QFileInfo info(named.isSymLink() ? named.symLinkTarget() : named.absoluteFilePath());
  const QString prefix = info.fileName() + kSavingMark;
  const QDir folder = info.absoluteDir();
  const qint64 self = ::getpid();
  int removed = 0;
  const QStringList names = folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    const qint64 pid = PidOfSuffix(QStringView(name).mid(prefix.size()));
    if (pid < 0) continue;
    const QString path = folder.filePath(name);
    if (pid == self) {
      QMutexLocker lock(&gWritingMutex);
      if (gWriting.contains(path)) continue;
    } else if (ProcessAlive(pid)) {
      continue;
    }
    if (QFile::remove(path)) ++removed;
  }
  return removed;
}

QString claSafeFile::RunFolderTemplate(const QString& parent, const QString& prefix) {
  return QDir(parent).filePath(prefix + QString::number(qint64(::getpid())) + u'-' + claRunOwner::Mark() +
                               QStringLiteral("-XXXXXX"));
}

int claSafeFile::RemoveStaleFolders(const QString& parent, const QString& prefix,
                                    const std::function<void(const QString&)>& settle) {
  const QDir folder(parent);
  const uint self = ::getuid();
  int removed = 0;
  for (const QFileInfo& item : folder.entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    // A link could lead the removal into somebody else's files; only our own real folders go.
    if (item.isSymLink() || item.ownerId() != self) continue;
    // "PID-MARK-XXXXXX", or "PID-XXXXXX" of the versions before marks (Judge leaves those).
    const QString name = item.fileName();
    const QStringView suffix = QStringView(name).mid(prefix.size());
    const qsizetype last = suffix.lastIndexOf(u'-');
    if (last < 0) continue;
    const qsizetype first = suffix.indexOf(u'-');
    const QString numbered = suffix.left(first).toString() + suffix.mid(last);
    const qint64 pid = PidOfSuffix(numbered);
    if (pid < 0) continue;
    const QStringView mark = first == last ? QStringView() : suffix.mid(first + 1, last - first - 1);
    if (claRunOwner::Judge(pid, mark) != claRunOwner::Verdict::Ended) continue;
    if (settle) settle(item.absoluteFilePath());
    if (QDir(item.absoluteFilePath()).removeRecursively()) ++removed;
  }
  return removed;
}

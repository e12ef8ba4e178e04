#include "claSiteFileSync.h"
#include "Multilingual.h"

#include "claBuildCaches.h"
#include "claCheckedFiles.h"
#include "claException.h"
#include "claFolderWalk.h"
#include "claHeldByTarget.h"
#include "claHost.h"
#include "claLinkWalk.h"
#include "claOutputBackup.h"
#include "claTargetLock.h"
#include "Multilingual.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

namespace claSiteFileSync {

qint64 ReadFully(int fd, char* to, qint64 n) {
  qint64 done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, to + done, size_t(n - done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

namespace {
constexpr qint64 kPiece = 65536;

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the open file lies on a disk of this machine, whose file times come from this machine's
// clock as the kernel stamps them. A network share's come from a server, in steps of its own.
bool OnLocalDisk(int fd) {
#if defined(__linux__)
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x01021994:  // tmpfs
    case 0x9123683E:  // btrfs
    case 0x58465342:  // xfs
    case 0xF2F52010:  // f2fs
    case 0x794C7630:  // overlay
      return true;
    default:
      return false;
  }
#else
  (void)fd;
  return false;
#endif
}

// Whether `native` names a regular file of `size` bytes that `matches(at, piece, n)` confirms a
// piece at a time. One open and the size of the open file: no second look at the name. Read
// through a descriptor that follows no link and waits on no pipe; anything that cannot be read
// counts as different, and so does a file that grew while it was read. With `modified`, so does a
// file of another modification time. A file that holds them leaves its stat in `seen`, if given.
template <class Matches>
bool Holds(int folderFd, const QByteArray& native, qint64 size, Matches&& matches,
           const struct timespec* modified = nullptr, struct stat* seen = nullptr, bool* local = nullptr) {
  int fd;
  do {
    fd = ::openat(folderFd, native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && qint64(st.st_size) == size &&
              (!modified || SameTime(st.st_mtim, *modified));
  if (same) {
    // Each read asks for one byte more than the rest should hold: a file that grew meanwhile shows
    // that byte, and a read that comes back short at the expected end has met the end of the file.
    // Most files a build compares are small: their piece needs no allocation.
    const qint64 room = std::min(size, kPiece) + 1;
    char small[4096];
    std::unique_ptr<char[]> large;
    char* const piece = room <= qint64(sizeof small) ? small : (large.reset(new char[size_t(room)]), large.get());
    qint64 at = 0;
    while (true) {
      const qint64 wanted = std::min(room, size - at + 1);
      const ssize_t n = ::read(fd, piece, size_t(wanted));  // the piece is written by the reads alone
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        same = n == 0 && at == size;
        break;
      }
      if (at + n > size || !matches(at, piece, qint64(n))) {
        same = false;
        break;
      }
      at += n;
      if (at == size && n < wanted) break;
    }
  }
  if (same && local) *local = OnLocalDisk(fd);
  ::close(fd);
  if (same && seen) *seen = st;
  return same;
}

// The copy of `source` made as the file `target`. The folder above it must be there: the copy would
// otherwise go beside it.
QStringList CopyAs(const QString& source, const QString& target) {
  const QFileInfo to(target);
  if (!QFileInfo(to.path()).isDir())
    throw claFileSystemException::Of(Multilingual::GetStringOr(QStringLiteral("FileCannotWriteFile"), QStringLiteral("Cannot write the file")), target, ENOENT);
  return CopyIntoSite(source, to.path(), to.fileName());  // throws when the copy cannot be written
}
}  // namespace

QStringList CopyIntoSite(const QString& source, const QString& folder, const QString& name) {
  return claHost::CopyFile(source, folder, name, &claTargetLock::IsMarkName);
}

bool HoldsExactly(const QString& path, const QByteArray& bytes) { return HoldsExactly(QFile::encodeName(path), bytes); }

bool HoldsExactly(const QByteArray& native, const QByteArray& bytes, const struct timespec* modified) {
  return HoldsExactlyAt(AT_FDCWD, native, bytes, modified);
}

bool HoldsExactlyAt(int folderFd, const QByteArray& name, const QByteArray& bytes, const struct timespec* modified,
                    struct stat* seen) {
  // The name's stat first: it tells a missing, other or resized file at once.
  struct stat st {};
  if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
      qint64(st.st_size) != bytes.size() || (modified && !SameTime(st.st_mtim, *modified)))
    return false;
  claCheckedFiles* const checked = claBuildCaches::Shared().CheckedFiles();
  if (checked && checked->Holds(st, bytes)) {
    if (seen) *seen = st;
    return true;
  }
  struct timespec began {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
  const std::optional<bool> knownLocal = checked ? checked->Local(st.st_dev) : std::nullopt;
  bool local = knownLocal.value_or(false);
  const bool same = Holds(
      folderFd, name, bytes.size(),
      [&bytes](qint64 at, const char* piece, qint64 n) {
        return std::memcmp(piece, bytes.constData() + at, size_t(n)) == 0;
      },
      modified, &st, checked && !knownLocal ? &local : nullptr);
  if (!same) return false;
  if (checked && !knownLocal) checked->SetLocal(st.st_dev, local);
  if (checked && local) checked->Note(st, bytes, began);
  if (seen) *seen = st;
  return true;
}

bool WriteWhenChanged(const QString& path, const QByteArray& bytes, const QDateTime& date) {
  if (HoldsExactly(path, bytes) || claHeldByTarget::Holds(path, bytes)) return false;
  claOutputBackup::BeforeReplacing(path);
  QSaveFile file(path);
  const QString doing = Multilingual::GetStringOr(QStringLiteral("FileCannotWriteFile"), QStringLiteral("Cannot write the file"));
  claFileSystemException::Try(doing, path, file, [&] { return file.open(QIODevice::WriteOnly); });
  claFileSystemException::Try(doing, path, file, [&] { return file.write(bytes) == bytes.size(); });
  claFileSystemException::Try(doing, path, file, [&] { return file.commit(); });
  if (date.isValid()) {
    QFile written(path);
    if (written.open(QIODevice::ReadWrite)) written.setFileTime(date, QFileDevice::FileModificationTime);
  }
  return true;
}

bool TryWriteWhenChanged(const QString& path, const QByteArray& bytes, const QDateTime& date, QString* reason,
                         bool* wrote) {
  if (wrote) *wrote = false;
  try {
    const bool written = WriteWhenChanged(path, bytes, date);
    if (wrote) *wrote = written;
    return true;
  } catch (const claFileSystemException& e) {
    if (reason) *reason = e.Reason();
    return false;
  }
}

bool CopyFileWhenChanged(const QString& source, const QString& target) {
  int in;
  do {
    in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
  } while (in < 0 && errno == EINTR);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (in >= 0) ::close(in);
    if (QFileInfo(source).isSymLink() && !QFileInfo::exists(source))
      throw claIOException(Multilingual::GetString(QStringLiteral("BuildErrorLinkNowhere"), QDir::toNativeSeparators(source)));
    throw claIOException(QStringLiteral("\"%1\" could not be read.").arg(source));
  }
  // The pieces of the copy come at most kPiece and one byte at a time.
  const std::unique_ptr<char[]> expected(new char[size_t(std::min(qint64(st.st_size), kPiece) + 1)]);
  const bool same = Holds(AT_FDCWD, QFile::encodeName(target), qint64(st.st_size), [&](qint64, const char* piece, qint64 n) {
    return ReadFully(in, expected.get(), n) == n && std::memcmp(piece, expected.get(), size_t(n)) == 0;
  });
  ::close(in);
  if (same || claHeldByTarget::HoldsCopyOf(target, source)) return false;
  CopyAs(source, target);  // a file: nothing below it to leave out
  return true;
}

namespace {
// One sync's walk: the files the caller writes itself, and the links followed (claLinkWalk).
struct SyncWalk {
  QSet<QString> left;
  claLinkWalk links;
};

// The files of the folder `relative` below `source` (".DS_Store" and the marks left out; a link as
// what it leads to), each brought to the same place below `target`, and then its folders the same way. A folder
// of `target` is made for the first file that goes into it. False when the folder cannot be listed.
bool SyncFolder(const QString& source, const QString& target, const QString& relative, SyncWalk& walk) {
  const QString from = relative.isEmpty() ? source : source + u'/' + relative;
  const QString to = relative.isEmpty() ? target : target + u'/' + relative;
  if (!walk.links.Enter(from)) return true;
  const auto leave = qScopeGuard([&walk] { walk.links.Leave(); });
  QStringList files;
  QStringList folders;
  const bool listed = claListFolder(QFile::encodeName(from), [&](const QString& name, const char* native, unsigned char kind, int fd) {
    if (claTargetLock::IsMarkName(name)) return;
    if (kind == DT_LNK) {
      struct stat led {};
      if (::fstatat(fd, native, &led, 0) != 0) return walk.links.Nowhere(from + u'/' + name);
      kind = S_ISREG(led.st_mode) ? DT_REG : S_ISDIR(led.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    if (kind == DT_REG && name != u".DS_Store")
      files.append(name);
    else if (kind == DT_DIR)
      folders.append(name);
  });
  if (!listed) return false;
  bool made = relative.isEmpty();  // the caller made the top
  const auto makeHere = [&] {
    if (made) return;
    // An older copy's link in place of the folder is replaced, never written through.
    if (QFileInfo(to).isSymLink()) {
      claOutputBackup::BeforeReplacing(to);
      if (!QFile::remove(to)) throw claIOException(QStringLiteral("Cannot replace the link %1.").arg(to));
    }
    claHost::MakeFolder(to);
    walk.links.Made(to);
    made = true;
  };
  for (const QString& name : std::as_const(files)) {
    if (walk.left.contains(relative.isEmpty() ? name : relative + u'/' + name)) continue;
    makeHere();
    CopyFileWhenChanged(from + u'/' + name, to + u'/' + name);
  }
  for (const QString& name : std::as_const(folders))
    if (!SyncFolder(source, target, relative.isEmpty() ? name : relative + u'/' + name, walk))
      throw claIOException(QStringLiteral("\"%1\" could not be read.").arg(from + u'/' + name));
  return true;
}
}  // namespace

QStringList CopyFolderWhenChanged(const QString& source, const QString& target, const QStringList& leave) {
  struct stat st {};
  if (::stat(QFile::encodeName(source).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw claIOException(QStringLiteral("The folder \"%1\" is missing.").arg(source));
  claHost::MakeFolder(target);
  SyncWalk walk{QSet<QString>(leave.cbegin(), leave.cend()), {}};
  walk.links.Made(target);
  if (!SyncFolder(source, target, QString(), walk))
    throw claIOException(QStringLiteral("The folder \"%1\" could not be read.").arg(source));
  return walk.links.LeftOut();
}

QStringList CopyWhenChanged(const QString& source, const QString& target, const QStringList& leave) {
  struct stat st {};
  // Into a build folder whose target may hold the files, file by file: each is compared there.
  if (::lstat(QFile::encodeName(target).constData(), &st) != 0 && errno == ENOENT && !claHeldByTarget::Active(target))
    return CopyAs(source, target);
  if (::stat(QFile::encodeName(source).constData(), &st) == 0 && S_ISDIR(st.st_mode))
    return CopyFolderWhenChanged(source, target, leave);
  CopyFileWhenChanged(source, target);
  return {};
}

}  // namespace claSiteFileSync

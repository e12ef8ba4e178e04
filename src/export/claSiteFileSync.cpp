#include "claSiteFileSync.h"

#include "claException.h"
#include "claFolderWalk.h"
#include "claHost.h"
#include "claOutputBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

namespace claSiteFileSync {

namespace {
constexpr qint64 kPiece = 65536;

// Reads up to `n` bytes at `to`, fewer only at the end of the file; -1 on an error.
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

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Before(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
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

// Files found to hold what a build wanted, by what their stat showed then. A site is built again
// and again while it is edited, and a build compares every file it derives (a page of shapes has a
// recoloured picture for many of them) with what it would write: one look at the name then
// answers for a file that has not changed since, instead of opening and reading it. Any change to
// a file moves its change time (ctime), which nothing but the clock sets: a file is remembered
// only where that time is older than the moment its comparison began, so that no change made
// during or after the comparison can carry the same time, and only on a local disk (see
// OnLocalDisk). A file replaced by another is another inode or has another change time.
class CheckedFiles {
 public:
  static CheckedFiles& Shared() {
    static CheckedFiles* const shared = new CheckedFiles;  // never destroyed: used until the end
    return *shared;
  }

  // Whether the file `st` tells of was found to hold `bytes`, and has not changed since.
  bool Holds(const struct stat& st, const QByteArray& bytes) {
    const std::lock_guard<std::mutex> hold(mLock);
    const Checked* c = Find(st.st_dev, st.st_ino);
    return c && c->size == st.st_size && SameTime(c->modified, st.st_mtim) && SameTime(c->changed, st.st_ctim) &&
           c->bytes.size() == bytes.size() &&
           (c->bytes.constData() == bytes.constData() ||
            std::memcmp(c->bytes.constData(), bytes.constData(), size_t(bytes.size())) == 0);
  }

  // Notes that the file `st` tells of holds `bytes`, as a comparison that began at `began` found.
  void Note(const struct stat& st, const QByteArray& bytes, const struct timespec& began) {
    if (!Before(st.st_ctim, began) || bytes.size() > kLargest) return;
    const std::lock_guard<std::mutex> hold(mLock);
    Checked* c = Find(st.st_dev, st.st_ino);
    if (!c) {
      if (mCount + 1 > kMostFiles || mBytes + bytes.size() > kMostBytes) {
        mFiles.clear();
        mCount = 0;
        mBytes = 0;
        mLastNoted.reset();
      }
      if ((mCount + 1) * 2 > mFiles.size()) Grow();
      c = &Free(mFiles, st.st_dev, st.st_ino);
      c->used = true;
      c->device = st.st_dev;
      c->inode = st.st_ino;
      ++mCount;
    }
    if (Checked* before = mLastNoted ? Find(mLastNoted->first, mLastNoted->second) : nullptr; before && before != c) {
      before->hasNext = true;
      before->nextDevice = st.st_dev;
      before->nextInode = st.st_ino;
    }
    mLastNoted = {st.st_dev, st.st_ino};
    mBytes += bytes.size() - c->bytes.size();
    c->size = qint64(st.st_size);
    c->modified = st.st_mtim;
    c->changed = st.st_ctim;
    c->bytes = bytes;
  }

  // Whether the disk `device` is local (OnLocalDisk), once some file of it has been asked about.
  std::optional<bool> Local(dev_t device) {
    const std::lock_guard<std::mutex> hold(mLock);
    const auto found = mLocal.find(device);
    return found == mLocal.end() ? std::nullopt : std::optional<bool>(found->second);
  }
  void SetLocal(dev_t device, bool local) {
    const std::lock_guard<std::mutex> hold(mLock);
    mLocal[device] = local;
  }

 private:
  static constexpr qint64 kLargest = qint64(1) << 20;
  static constexpr size_t kMostFiles = size_t(1) << 16;
  static constexpr qint64 kMostBytes = qint64(64) << 20;

  // A file as it was found, in a slot of an open-addressing table by its disk and inode: a build
  // asks about its files one after another, and a slot holds all that is compared but the bytes.
  struct Checked {
    bool used = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    struct timespec modified {};
    struct timespec changed {};
    QByteArray bytes;  // shares the data of the bytes compared
    // The file noted after this one, looked at next as a rule.
    bool hasNext = false;
    dev_t nextDevice = 0;
    ino_t nextInode = 0;
  };
  static size_t Place(dev_t device, ino_t inode, size_t mask) {
    return size_t((quint64(inode) * 0x9E3779B97F4A7C15ull) ^ (quint64(device) * 0xC2B2AE3D27D4EB4Full)) >> 32 & mask;
  }
  Checked* Find(dev_t device, ino_t inode) {
    if (mFiles.empty()) return nullptr;
    const size_t mask = mFiles.size() - 1;
    for (size_t at = Place(device, inode, mask);; at = (at + 1) & mask) {
      Checked& c = mFiles[at];
      if (!c.used) return nullptr;
      if (c.inode == inode && c.device == device) return &c;
    }
  }
  static Checked& Free(std::vector<Checked>& files, dev_t device, ino_t inode) {
    const size_t mask = files.size() - 1;
    size_t at = Place(device, inode, mask);
    while (files[at].used) at = (at + 1) & mask;
    return files[at];
  }
  void Grow() {
    std::vector<Checked> files(mFiles.empty() ? 256 : mFiles.size() * 2);
    for (Checked& c : mFiles)
      if (c.used) Free(files, c.device, c.inode) = std::move(c);
    mFiles = std::move(files);
  }

  std::mutex mLock;
  std::vector<Checked> mFiles;  // a power of two in size, at most half used
  size_t mCount = 0;
  qint64 mBytes = 0;
  std::optional<std::pair<dev_t, ino_t>> mLastNoted;
  std::unordered_map<dev_t, bool> mLocal;
};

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
void CopyAs(const QString& source, const QString& target) {
  const QFileInfo to(target);
  if (!QFileInfo(to.path()).isDir())
    throw claIOException(QStringLiteral("The file \"%1\" could not be written: its folder is missing.").arg(target));
  claHost::CopyFile(source, to.path(), to.fileName());  // throws when the copy cannot be written
}
}  // namespace

bool HoldsExactly(const QString& path, const QByteArray& bytes) { return HoldsExactly(QFile::encodeName(path), bytes); }

bool HoldsExactly(const QByteArray& native, const QByteArray& bytes, const struct timespec* modified) {
  return HoldsExactlyAt(AT_FDCWD, native, bytes, modified);
}

bool HoldsExactlyAt(int folderFd, const QByteArray& name, const QByteArray& bytes, const struct timespec* modified,
                    struct stat* seen) {
  // The name's stat first: it tells a missing, other or resized file at once, and answers for a
  // file found unchanged since an earlier comparison (CheckedFiles).
  struct stat st {};
  if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
      qint64(st.st_size) != bytes.size() || (modified && !SameTime(st.st_mtim, *modified)))
    return false;
  CheckedFiles& checked = CheckedFiles::Shared();
  if (checked.Holds(st, bytes)) {
    if (seen) *seen = st;
    return true;
  }
  struct timespec began {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
  const std::optional<bool> knownLocal = checked.Local(st.st_dev);
  bool local = knownLocal.value_or(false);
  const bool same = Holds(
      folderFd, name, bytes.size(),
      [&bytes](qint64 at, const char* piece, qint64 n) {
        return std::memcmp(piece, bytes.constData() + at, size_t(n)) == 0;
      },
      modified, &st, knownLocal ? nullptr : &local);
  if (!same) return false;
  if (!knownLocal) checked.SetLocal(st.st_dev, local);
  if (local) checked.Note(st, bytes, began);
  if (seen) *seen = st;
  return true;
}

bool TryWriteWhenChanged(const QString& path, const QByteArray& bytes, const QDateTime& date, QString* reason,
                         bool* wrote) {
  if (wrote) *wrote = false;
  if (HoldsExactly(path, bytes)) return true;
  claOutputBackup::BeforeReplacing(path);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (reason) *reason = file.errorString();
    return false;
  }
  if (date.isValid()) {
    QFile written(path);
    if (written.open(QIODevice::ReadWrite)) written.setFileTime(date, QFileDevice::FileModificationTime);
  }
  if (wrote) *wrote = true;
  return true;
}

bool WriteWhenChanged(const QString& path, const QByteArray& bytes, const QDateTime& date) {
  QString reason;
  bool wrote = false;
  if (!TryWriteWhenChanged(path, bytes, date, &reason, &wrote))
    throw claIOException(QStringLiteral("The file \"%1\" could not be written: %2").arg(path, reason));
  return wrote;
}

bool CopyFileWhenChanged(const QString& source, const QString& target) {
  int in;
  do {
    in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
  } while (in < 0 && errno == EINTR);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (in >= 0) ::close(in);
    throw claIOException(QStringLiteral("\"%1\" could not be read.").arg(source));
  }
  // The pieces of the copy come at most kPiece and one byte at a time.
  const std::unique_ptr<char[]> expected(new char[size_t(std::min(qint64(st.st_size), kPiece) + 1)]);
  const bool same = Holds(AT_FDCWD, QFile::encodeName(target), qint64(st.st_size), [&](qint64, const char* piece, qint64 n) {
    return ReadFully(in, expected.get(), n) == n && std::memcmp(piece, expected.get(), size_t(n)) == 0;
  });
  ::close(in);
  if (same) return false;
  CopyAs(source, target);
  return true;
}

namespace {
// The files of the folder `relative` below `source` (links and ".DS_Store" left out), each brought
// to the same place below `target`, and then its folders the same way. A folder of `target` is
// made for the first file that goes into it. False when the folder cannot be listed.
bool SyncFolder(const QString& source, const QString& target, const QString& relative, const QSet<QString>& left) {
  const QString from = relative.isEmpty() ? source : source + u'/' + relative;
  const QString to = relative.isEmpty() ? target : target + u'/' + relative;
  QStringList files;
  QStringList folders;
  const bool listed = claListFolder(QFile::encodeName(from), [&](const QString& name, const char*, unsigned char kind, int) {
    if (kind == DT_REG && name != u".DS_Store")
      files.append(name);
    else if (kind == DT_DIR)
      folders.append(name);
  });
  if (!listed) return false;
  bool made = relative.isEmpty();  // the caller made the top
  for (const QString& name : std::as_const(files)) {
    if (left.contains(relative.isEmpty() ? name : relative + u'/' + name)) continue;
    if (!made) {
      if (!QDir().mkpath(to)) throw claIOException(QStringLiteral("The folder \"%1\" could not be made.").arg(to));
      made = true;
    }
    CopyFileWhenChanged(from + u'/' + name, to + u'/' + name);
  }
  for (const QString& name : std::as_const(folders))
    if (!SyncFolder(source, target, relative.isEmpty() ? name : relative + u'/' + name, left))
      throw claIOException(QStringLiteral("\"%1\" could not be read.").arg(from + u'/' + name));
  return true;
}
}  // namespace

void CopyFolderWhenChanged(const QString& source, const QString& target, const QStringList& leave) {
  struct stat st {};
  if (::stat(QFile::encodeName(source).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw claIOException(QStringLiteral("The folder \"%1\" is missing.").arg(source));
  if (!QDir().mkpath(target)) throw claIOException(QStringLiteral("The folder \"%1\" could not be made.").arg(target));
  if (!SyncFolder(source, target, QString(), QSet<QString>(leave.cbegin(), leave.cend())))
    throw claIOException(QStringLiteral("The folder \"%1\" could not be read.").arg(source));
}

void CopyWhenChanged(const QString& source, const QString& target, const QStringList& leave) {
  struct stat st {};
  if (::lstat(QFile::encodeName(target).constData(), &st) != 0 && errno == ENOENT) {
    CopyAs(source, target);
    return;
  }
  if (::stat(QFile::encodeName(source).constData(), &st) == 0 && S_ISDIR(st.st_mode))
    CopyFolderWhenChanged(source, target, leave);
  else
    CopyFileWhenChanged(source, target);
}

}  // namespace claSiteFileSync

#include "claHeldByTarget.h"

#include "claSiteFileSync.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <shared_mutex>

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// The builds in progress that have a target, found by their folders; few at once.
std::shared_mutex gBuildsLock;
std::vector<claHeldByTarget*> gBuilds;  // under gBuildsLock
std::atomic<int> gCount{0};             // gBuilds.size(), read without the lock

// `rel` below the folder open as `root`, reached through real folders and never out of it: a
// link anywhere on the way, or at the end, is refused (the end gives ELOOP, or with O_PATH the
// link itself). -1 where the kernel has no such open: nothing is held then.
int OpenBeneath(int root, const QByteArray& rel, int flags) {
  struct open_how how {};
  how.flags = quint64(flags | O_NOFOLLOW | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const long fd = ::syscall(SYS_openat2, root, rel.constData(), &how, sizeof how);
    if (fd >= 0) return int(fd);
    // EAGAIN: a rename elsewhere in the tree while the path was resolved.
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
  return -1;
}

claHeldByTarget::Identity IdentityOf(const struct stat& st) { return claHeldByTarget::Identity::Of(st); }

constexpr QCryptographicHash::Algorithm kDigest = QCryptographicHash::Sha1;

// Whether the open file holds `size` bytes that `matches(at, piece, n)` confirms a piece at a
// time, and no more. Each read asks for one byte more than the rest should hold: a file longer
// than its size shows that byte.
template <class Matches>
bool ReadMatches(int fd, qint64 size, Matches&& matches) {
  constexpr qint64 kPiece = 65536;
  const qint64 room = std::min(size, kPiece) + 1;
  char small[4096];
  std::unique_ptr<char[]> large;
  char* const piece = room <= qint64(sizeof small) ? small : (large.reset(new char[size_t(room)]), large.get());
  qint64 at = 0;
  for (;;) {
    const qint64 wanted = std::min(room, size - at + 1);
    const ssize_t n = ::read(fd, piece, size_t(wanted));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 && at == size;
    if (at + n > size || !matches(at, piece, qint64(n))) return false;
    at += n;
    if (at == size && n < wanted) return true;
  }
}

// Compares the target's file `rel` with what `matches` expects of `size` bytes: the identity of a
// regular file that holds them and that nothing changed while it was read, or none.
// A file whose mode is not `mode`, or whose owner, group or access attributes are not those of
// `writes`, is not the build's: the build writes it anew with its own.
template <class Matches>
std::optional<claHeldByTarget::Identity> Compare(int targetFd, const QString& rel, qint64 size, quint32 mode,
                                                 const claHeldByTarget::Identity& writes, Matches&& matches) {
  if (targetFd < 0) return std::nullopt;
  const int fd = OpenBeneath(targetFd, QFile::encodeName(rel), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<claHeldByTarget::Identity> found;
  QCryptographicHash digest(kDigest);
  const auto digesting = [&](qint64 at, const char* piece, qint64 n) {
    if (!matches(at, piece, n)) return false;
    digest.addData(QByteArrayView(piece, n));
    return true;
  };
  struct stat before {}, after {};
  QByteArray access;
  if (::fstat(fd, &before) == 0 && S_ISREG(before.st_mode) && qint64(before.st_size) == size &&
      (quint32(before.st_mode) & 07777) == mode && qint64(before.st_uid) == writes.owner &&
      qint64(before.st_gid) == writes.group && writes.accessKnown && claHeldByTarget::AccessOf(fd, &access) && access == writes.access &&
      ReadMatches(fd, size, digesting) && ::fstat(fd, &after) == 0 && IdentityOf(before) == IdentityOf(after)) {
    found = IdentityOf(after);
    found->digest = digest.result().toHex();
    found->access = access;
    found->accessKnown = true;
  }
  ::close(fd);
  return found;
}

// A plain relative path: no empty, "." or ".." component.
bool Plain(QStringView rel) {
  if (rel.isEmpty()) return false;
  for (const QStringView part : rel.split(u'/'))
    if (part.isEmpty() || part == u"." || part == u"..") return false;
  return true;
}

QString FolderOf(const QString& rel) {
  const qsizetype slash = rel.lastIndexOf(u'/');
  return slash < 0 ? QString() : rel.left(slash);
}
}  // namespace

claHeldByTarget::claHeldByTarget(const QString& staging, const QString& target)
    : mPrefix(QDir::cleanPath(QFileInfo(staging).absoluteFilePath()) + u'/') {
  mStagingFd = ::open(QFile::encodeName(staging).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // The target may be a link to the folder the user chose: the export goes there.
  mTargetFd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (mStagingFd < 0 && mTargetFd >= 0) {
    ::close(mTargetFd);
    mTargetFd = -1;
  }
  // What a file the build writes gets on this file system, learnt from one: a file system without
  // modes of its own (exFAT, FAT) gives every file the mode of its mount.
  mDefaultMode = BuildMode();
  mWrites.owner = qint64(::geteuid());
  mWrites.group = qint64(::getegid());
  mWrites.accessKnown = true;
  if (mStagingFd >= 0) {
    // A file of no name where the file system has them: nothing to remove after.
    const QByteArray probe = ".solvanto-mode-" + QByteArray::number(qint64(::getpid()));
    int fd = ::openat(mStagingFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool named = fd < 0;
    if (named) fd = ::openat(mStagingFd, probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) == 0) {
        mDefaultMode = quint32(st.st_mode) & 07777;
        // The group too: a folder's setgid bit, or a mount's, gives a new file the folder's group.
        mWrites.owner = qint64(st.st_uid);
        mWrites.group = qint64(st.st_gid);
      }
      // The access list a new file inherits from the folder's default one, the label a security
      // module gives it: what every file the build writes gets.
      mWrites.accessKnown = AccessOf(fd, &mWrites.access);
      const quint32 other = mDefaultMode ^ 0100;
      mModesKept = ::fchmod(fd, mode_t(other)) == 0 && ::fstat(fd, &st) == 0 && (quint32(st.st_mode) & 07777) == other;
      ::close(fd);
      if (named) ::unlinkat(mStagingFd, probe.constData(), 0);
    }
  }
  const std::unique_lock lock(gBuildsLock);
  gBuilds.push_back(this);
  gCount.store(int(gBuilds.size()), std::memory_order_release);
}

claHeldByTarget::~claHeldByTarget() {
  {
    const std::unique_lock lock(gBuildsLock);
    gBuilds.erase(std::remove(gBuilds.begin(), gBuilds.end(), this), gBuilds.end());
    gCount.store(int(gBuilds.size()), std::memory_order_release);
  }
  if (mStagingFd >= 0) ::close(mStagingFd);
  if (mTargetFd >= 0) ::close(mTargetFd);
}

// Under gBuildsLock, shared.
claHeldByTarget* claHeldByTarget::Find(const QString& path, QString* rel) {
  for (claHeldByTarget* build : gBuilds)
    if (path.startsWith(build->mPrefix)) {
      *rel = path.sliced(build->mPrefix.size());
      return build;
    }
  return nullptr;
}

quint32 claHeldByTarget::ModeOf(quint32 mode) const { return mode && mModesKept ? mode : mDefaultMode; }

// Under gBuildsLock, shared.
claHeldByTarget* claHeldByTarget::FindFolder(const QString& folder, QString* rel) {
  claHeldByTarget* build = Find(QDir::cleanPath(folder) + u'/', rel);
  if (build && rel->endsWith(u'/')) rel->chop(1);
  return build;
}

bool claHeldByTarget::Decide(const QString& rel, bool held, const Identity& identity, const QByteArray& content) {
  const std::lock_guard lock(mLock);
  const QString folder = FolderOf(rel);
  if (!held) {
    if (mHeld.remove(rel)) mByFolder[folder].remove(rel);
    mContent.remove(rel);
    mWritten.insert(rel);
    return false;
  }
  mHeld.insert(rel, identity);
  mContent.insert(rel, content);
  mByFolder[folder].insert(rel);
  if (mWritten.remove(rel)) ::unlinkat(mStagingFd, QFile::encodeName(rel).constData(), 0);
  if (!folder.isEmpty() && !mFolders.contains(folder)) {
    // The walks of the build folder reach a held file through its folder.
    qsizetype from = 0;
    for (;;) {
      const qsizetype slash = folder.indexOf(u'/', from);
      const QString part = slash < 0 ? folder : folder.left(slash);
      if (!mFolders.contains(part)) ::mkdirat(mStagingFd, QFile::encodeName(part).constData(), 0777);
      mFolders.insert(part);
      if (slash < 0) break;
      from = slash + 1;
    }
  }
  return true;
}

bool claHeldByTarget::Holds(const QString& path, QByteArrayView bytes, quint32 mode) {
  return Holds(path, std::vector<QByteArrayView>{bytes}, mode);
}

bool claHeldByTarget::Holds(const QString& path, const std::vector<QByteArrayView>& pieces, quint32 mode) {
  if (gCount.load(std::memory_order_acquire) == 0) return false;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  claHeldByTarget* build = Find(path, &rel);
  if (!build || !Plain(rel)) return false;
  qint64 size = 0;
  for (const QByteArrayView piece : pieces) size += piece.size();
  // The pieces are read in order: a cursor follows the file through them.
  size_t index = 0;
  qint64 within = 0;
  const auto matches = [&](qint64, const char* at, qint64 n) {
    while (n > 0) {
      while (index < pieces.size() && within == pieces[index].size()) {
        ++index;
        within = 0;
      }
      if (index == pieces.size()) return false;
      const qint64 step = std::min(n, pieces[index].size() - within);
      if (std::memcmp(at, pieces[index].data() + within, size_t(step)) != 0) return false;
      at += step;
      n -= step;
      within += step;
    }
    return true;
  };
  const std::optional<Identity> found = Compare(build->mTargetFd, rel, size, build->ModeOf(mode), build->mWrites, matches);
  if (!found) return build->Decide(rel, false, Identity{});
  // The bytes the target's file holds are these: their digest for the manifest, taken here on the
  // writer's thread rather than by reading the file again.
  QCryptographicHash content(QCryptographicHash::Blake2b_256);
  for (const QByteArrayView piece : pieces) content.addData(piece);
  return build->Decide(rel, true, *found, content.result());
}

bool claHeldByTarget::HoldsCopyOf(const QString& path, const QString& source) {
  if (gCount.load(std::memory_order_acquire) == 0) return false;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  claHeldByTarget* build = Find(path, &rel);
  if (!build || !Plain(rel)) return false;
  std::optional<Identity> found;
  QCryptographicHash content(QCryptographicHash::Blake2b_256);
  const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (in >= 0 && ::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) {
    std::unique_ptr<char[]> expected(new char[size_t(std::min<qint64>(st.st_size, 65536) + 1)]);
    found = Compare(build->mTargetFd, rel, qint64(st.st_size), build->ModeOf(0), build->mWrites, [&](qint64, const char* piece, qint64 n) {
      if (claSiteFileSync::ReadFully(in, expected.get(), n) != n || std::memcmp(piece, expected.get(), size_t(n)) != 0)
        return false;
      content.addData(QByteArrayView(piece, n));
      return true;
    });
  }
  if (in >= 0) ::close(in);
  if (!found) return build->Decide(rel, false, Identity{});
  return build->Decide(rel, true, *found, content.result());
}

bool claHeldByTarget::Active(const QString& path) {
  if (gCount.load(std::memory_order_acquire) == 0) return false;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  return Find(path, &rel) != nullptr;
}

bool claHeldByTarget::IsHeld(const QString& path) {
  if (gCount.load(std::memory_order_acquire) == 0) return false;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  claHeldByTarget* build = Find(path, &rel);
  if (!build) return false;
  const std::lock_guard lock(build->mLock);
  return build->mHeld.contains(rel);
}

QStringList claHeldByTarget::HeldIn(const QString& folder) {
  if (gCount.load(std::memory_order_acquire) == 0) return {};
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  claHeldByTarget* build = FindFolder(folder, &rel);
  if (!build) return {};
  QStringList names;
  const std::lock_guard lock(build->mLock);
  const auto here = build->mByFolder.constFind(rel);
  if (here == build->mByFolder.cend()) return {};
  for (const QString& held : *here) names.append(held.sliced(rel.isEmpty() ? 0 : rel.size() + 1));
  return names;
}

int claHeldByTarget::OpenHeld(const QString& path) {
  if (gCount.load(std::memory_order_acquire) == 0) return -1;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  claHeldByTarget* build = Find(path, &rel);
  if (!build || build->mTargetFd < 0) return -1;
  Identity held;
  {
    const std::lock_guard lock(build->mLock);
    const auto it = build->mHeld.constFind(rel);
    if (it == build->mHeld.cend()) return -1;
    held = *it;
  }
  const int fd = OpenBeneath(build->mTargetFd, QFile::encodeName(rel), O_RDONLY | O_NONBLOCK);
  if (fd >= 0 && SameFile(fd, held) && ::lseek(fd, 0, SEEK_SET) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool claHeldByTarget::Seen(const QString& path, struct stat* status, QByteArray* content) {
  if (gCount.load(std::memory_order_acquire) == 0) return false;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  claHeldByTarget* build = Find(path, &rel);
  if (!build) return false;
  const std::lock_guard lock(build->mLock);
  const auto held = build->mHeld.constFind(rel);
  const auto digest = build->mContent.constFind(rel);
  if (held == build->mHeld.cend() || digest == build->mContent.cend() || digest->isEmpty()) return false;
  *status = {};
  status->st_mode = S_IFREG | mode_t(held->mode);
  status->st_size = off_t(held->size);
  status->st_mtim.tv_sec = time_t(held->modified / 1000000000);
  status->st_mtim.tv_nsec = long(held->modified % 1000000000);
  *content = *digest;
  return true;
}

void claHeldByTarget::Release(const QString& path) {
  if (gCount.load(std::memory_order_acquire) == 0) return;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  if (claHeldByTarget* build = Find(path, &rel)) build->Decide(rel, false, {});
}

void claHeldByTarget::FolderMade(const QString& folder) {
  if (gCount.load(std::memory_order_acquire) == 0) return;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  claHeldByTarget* build = FindFolder(folder, &rel);
  if (!build || !Plain(rel)) return;
  const std::lock_guard lock(build->mLock);
  // A folder is made with its parents.
  for (qsizetype slash = rel.indexOf(u'/'); slash >= 0; slash = rel.indexOf(u'/', slash + 1)) build->mFolders.insert(rel.left(slash));
  build->mFolders.insert(rel);
}

void claHeldByTarget::ForgetBelow(const QString& folder) {
  if (gCount.load(std::memory_order_acquire) == 0) return;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  claHeldByTarget* build = FindFolder(folder, &rel);
  if (!build) return;
  if (!rel.isEmpty()) rel += u'/';
  const std::lock_guard lock(build->mLock);
  build->mHeld.removeIf([&](const auto& it) { return it.key().startsWith(rel); });
  build->mContent.removeIf([&](const auto& it) { return it.key().startsWith(rel); });
  for (QSet<QString>& names : build->mByFolder) names.removeIf([&](const QString& item) { return item.startsWith(rel); });
  build->mWritten.removeIf([&](const QString& item) { return item.startsWith(rel); });
  build->mFolders.removeIf([&](const QString& item) { return QString(item + u'/').startsWith(rel); });
}

QHash<QString, claHeldByTarget::Identity> claHeldByTarget::Held() const {
  const std::lock_guard lock(mLock);
  return mHeld;
}

bool claHeldByTarget::StillHeld(int targetFd, const QString& rel, const Identity& held) {
  const int fd = OpenBeneath(targetFd, QFile::encodeName(rel), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool same = SameFile(fd, held);
  ::close(fd);
  return same;
}

claHeldByTarget::Identity claHeldByTarget::Identity::Of(const struct stat& st) {
  return {quint64(st.st_dev),
          quint64(st.st_ino),
          qint64(st.st_size),
          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
          quint32(st.st_mode) & 07777,
          qint64(st.st_uid),
          qint64(st.st_gid),
          {},
          {},
          false};
}

claHeldByTarget::Identity claHeldByTarget::Identity::Of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  Identity identity = Of(st);
  identity.accessKnown = AccessOf(fd, &identity.access);
  return identity;
}

bool claHeldByTarget::AccessOf(int fd, QByteArray* access) {
  access->clear();
  QByteArray names(1024, Qt::Uninitialized);
  for (int attempt = 0;; ++attempt) {
    const ssize_t n = ::flistxattr(fd, names.data(), size_t(names.size()));
    if (n >= 0) {
      names.truncate(n);
      break;
    }
    if (errno == ENOTSUP || errno == ENOSYS) return true;  // none kept here
    if (errno != ERANGE || attempt == 4) return false;
    const ssize_t needed = ::flistxattr(fd, nullptr, 0);
    if (needed < 0) return false;
    names.resize(needed + 256);
  }
  QList<QByteArray> wanted;
  for (const QByteArray& name : names.split('\0'))
    if (name == "system.posix_acl_access" || name == "system.nfs4_acl" || name.startsWith("security."))
      wanted.append(name);
  std::sort(wanted.begin(), wanted.end());
  for (const QByteArray& name : std::as_const(wanted)) {
    QByteArray value(256, Qt::Uninitialized);
    for (int attempt = 0;; ++attempt) {
      const ssize_t n = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
      if (n >= 0) {
        value.truncate(n);
        break;
      }
      if (errno != ERANGE || attempt == 4) return false;
      const ssize_t needed = ::fgetxattr(fd, name.constData(), nullptr, 0);
      if (needed < 0) return false;
      value.resize(needed + 64);
    }
    *access += name + '\0' + QByteArray::number(value.size()) + '\0' + value;
  }
  return true;
}

bool claHeldByTarget::SameAccess(int a, int b) {
  struct stat first {}, second {};
  QByteArray one, two;
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_uid == second.st_uid &&
         first.st_gid == second.st_gid && AccessOf(a, &one) && AccessOf(b, &two) && one == two;
}

bool claHeldByTarget::Identity::Shows(const struct stat& st, bool changedToo) const {
  const Identity now = Of(st);
  return S_ISREG(st.st_mode) && (inode == 0 || now.inode == inode) && now.size == size && now.modified == modified && now.mode == mode &&
         (owner < 0 || now.owner == owner) && (group < 0 || now.group == group) &&
         (!changedToo || (now.changed == changed && now.device == device));
}

quint32 claHeldByTarget::BuildMode() {
  // Read once: umask() can only be asked by setting it, which would race with the writers.
  static const quint32 mode = [] {
    quint32 mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
      for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Umask:")) {
          bool ok = false;
          const quint32 read = line.mid(6).trimmed().toUInt(&ok, 8);
          if (ok) mask = read;
        }
    return 0666u & ~mask;
  }();
  return mode;
}

QByteArray claHeldByTarget::Digest(int fd) {
  QCryptographicHash digest(kDigest);
  const std::unique_ptr<char[]> piece(new char[65536]);
  for (;;) {
    const ssize_t n = ::read(fd, piece.get(), 65536);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    digest.addData(QByteArrayView(piece.get(), n));
  }
  return digest.result().toHex();
}

bool claHeldByTarget::TimesProve(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (quint64(quint32(fs.f_type))) {
    case MSDOS_SUPER_MAGIC:
    case 0x2011BAB0u:  // exFAT
    case 0x5346544Eu:  // NTFS (ntfs-3g's and the kernel's)
    case 0x7366746Eu:  // ntfs3
    case 0x65735546u:  // FUSE
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case V9FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case 0x00C36400u:  // Ceph
    case 0x4244u:  // HFS
    case 0x482Bu:  // HFS+
      return false;
    default:
      return true;
  }
}

bool claHeldByTarget::SameFile(int fd, const Identity& was, bool device) {
  struct stat before {}, after {};
  if (::fstat(fd, &before) != 0 || !was.Shows(before, false)) return false;
  if (device && quint64(before.st_dev) != was.device) return false;
  if (was.accessKnown) {
    QByteArray access;
    if (!AccessOf(fd, &access) || access != was.access) return false;
  }
  if (was.Shows(before, true) && TimesProve(fd)) return true;
  // The change time moved (a link, a chmod back) or proves nothing here: the bytes decide. Where a
  // cache shows the change time late (FUSE, a network file system), it may move while they are
  // read; that alone is no write, and the bytes are read again, a few times at most.
  if (was.digest.isEmpty()) return false;
  for (int round = 0; round < 4; ++round) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    const QByteArray digest = Digest(fd);
    if (digest.isEmpty() || digest != was.digest || ::fstat(fd, &after) != 0) return false;
    Identity seen = Identity::Of(before), now = Identity::Of(after);
    if (seen == now) return true;
    seen.changed = now.changed;
    if (!(seen == now)) return false;
    before = after;
  }
  return false;
}

#include "claHeldByTarget.h"

#include "claSiteFileSync.h"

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
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

claHeldByTarget::Identity IdentityOf(const struct stat& st) {
  return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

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
template <class Matches>
std::optional<claHeldByTarget::Identity> Compare(int targetFd, const QString& rel, qint64 size, Matches&& matches) {
  if (targetFd < 0) return std::nullopt;
  const int fd = OpenBeneath(targetFd, QFile::encodeName(rel), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<claHeldByTarget::Identity> found;
  struct stat before {}, after {};
  if (::fstat(fd, &before) == 0 && S_ISREG(before.st_mode) && qint64(before.st_size) == size &&
      ReadMatches(fd, size, matches) && ::fstat(fd, &after) == 0 && IdentityOf(before) == IdentityOf(after))
    found = IdentityOf(after);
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

bool claHeldByTarget::Decide(const QString& rel, bool held, const Identity& identity) {
  const std::lock_guard lock(mLock);
  const QString folder = FolderOf(rel);
  if (!held) {
    if (mHeld.remove(rel)) mByFolder[folder].remove(rel);
    mWritten.insert(rel);
    return false;
  }
  mHeld.insert(rel, identity);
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

bool claHeldByTarget::Holds(const QString& path, QByteArrayView bytes) {
  return Holds(path, std::vector<QByteArrayView>{bytes});
}

bool claHeldByTarget::Holds(const QString& path, const std::vector<QByteArrayView>& pieces) {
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
  const std::optional<Identity> found = Compare(build->mTargetFd, rel, size, matches);
  return build->Decide(rel, found.has_value(), found.value_or(Identity{}));
}

bool claHeldByTarget::HoldsCopyOf(const QString& path, const QString& source) {
  if (gCount.load(std::memory_order_acquire) == 0) return false;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  claHeldByTarget* build = Find(path, &rel);
  if (!build || !Plain(rel)) return false;
  std::optional<Identity> found;
  const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (in >= 0 && ::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) {
    std::unique_ptr<char[]> expected(new char[size_t(std::min<qint64>(st.st_size, 65536) + 1)]);
    found = Compare(build->mTargetFd, rel, qint64(st.st_size), [&](qint64, const char* piece, qint64 n) {
      return claSiteFileSync::ReadFully(in, expected.get(), n) == n && std::memcmp(piece, expected.get(), size_t(n)) == 0;
    });
  }
  if (in >= 0) ::close(in);
  return build->Decide(rel, found.has_value(), found.value_or(Identity{}));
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
  claHeldByTarget* build = Find(QDir::cleanPath(folder) + u'/', &rel);
  if (!build) return {};
  if (rel.endsWith(u'/')) rel.chop(1);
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
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && IdentityOf(st) == held) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

void claHeldByTarget::Release(const QString& path) {
  if (gCount.load(std::memory_order_acquire) == 0) return;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  if (claHeldByTarget* build = Find(path, &rel)) build->Decide(rel, false, {});
}

void claHeldByTarget::ForgetBelow(const QString& folder) {
  if (gCount.load(std::memory_order_acquire) == 0) return;
  const std::shared_lock registry(gBuildsLock);
  QString rel;
  claHeldByTarget* build = Find(QDir::cleanPath(folder) + u'/', &rel);
  if (!build) return;
  if (!rel.isEmpty() && !rel.endsWith(u'/')) rel += u'/';
  const std::lock_guard lock(build->mLock);
  build->mHeld.removeIf([&](const auto& it) { return it.key().startsWith(rel); });
  for (QSet<QString>& names : build->mByFolder) names.removeIf([&](const QString& item) { return item.startsWith(rel); });
  build->mWritten.removeIf([&](const QString& item) { return item.startsWith(rel); });
  build->mFolders.removeIf([&](const QString& item) { return QString(item + u'/').startsWith(rel); });
}

QHash<QString, claHeldByTarget::Identity> claHeldByTarget::Held() const {
  const std::lock_guard lock(mLock);
  return mHeld;
}

bool claHeldByTarget::StillHeld(int targetFd, const QString& rel, const Identity& held) {
  const int fd = OpenBeneath(targetFd, QFile::encodeName(rel), O_PATH);
  if (fd < 0) return false;
  struct stat st {};
  const bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && IdentityOf(st) == held;
  ::close(fd);
  return same;
}

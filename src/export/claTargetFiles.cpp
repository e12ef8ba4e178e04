#include "claTargetFiles.h"
#include "Multilingual.h"

#include "claException.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace claTarget {

const QString kStagingTag = QStringLiteral("solvanto-export");
const QString kTrashTag = QStringLiteral("solvanto-export-old");
Slot gStagings[8];

QString Resolved(const QString& path) {
  QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
  if (info.exists()) return info.canonicalFilePath();
  const QString parent = info.absolutePath();
  if (parent == info.absoluteFilePath()) return parent;
  return QDir(Resolved(parent)).filePath(info.fileName());
}

// A relative path read from a listing that stays inside the folder it is relative to.
bool IsInside(const QString& rel) {
  if (rel.isEmpty() || QDir::isAbsolutePath(rel)) return false;
  const QString clean = QDir::cleanPath(rel);
  return clean != u".." && !clean.startsWith(QStringLiteral("../")) && clean != u".";
}

// Relative paths of every item below `root`: files and links in `files`, real folders in
// `folders` (with a closing "/"). Links are not followed.
void Tree(const QString& root, QStringList* files, QStringList* folders) {
  const QDir base(root);
  QDirIterator it(root, kEverything, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    const QString rel = base.relativeFilePath(path);
    if (info.isDir() && !info.isSymLink()) {
      if (folders) folders->append(rel + QLatin1Char('/'));
    } else if (files) {
      files->append(rel);
    }
  }
}

bool Exists(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}


Owner OwnerOf(const QString& name, const QString& targetName) {
  const QString prefix = u'.' + targetName + u'.' + kStagingTag + u'-';
  if (!name.startsWith(prefix)) return {};
  QStringView rest = QStringView(name).mid(prefix.size());
  if (rest.startsWith(u"old-")) rest = rest.mid(4);
  Owner owner;
  if (const qsizetype tilde = rest.indexOf(u'~'); tilde >= 0) {
    owner.mark = rest.mid(tilde + 1).toString();
    // A mark names a start and a machine; a name cut short of either is no owner's.
    if (!owner.mark.contains(u'~')) return {};
    rest = rest.left(tilde);
  }
  const qsizetype dash = rest.indexOf(u'-');
  if (dash < 1 || rest.size() - dash - 1 != 6) return {};
  bool numbered = false;
  rest.mid(dash + 1).toInt(&numbered);
  if (!numbered) return {};
  bool ok = false;
  owner.pid = rest.left(dash).toLongLong(&ok);
  if (!ok || owner.pid <= 0) return {};
  return owner;
}

// Whose the folder `name` beside the target is.
claRunOwner::Verdict VerdictOf(const QString& name, const QString& targetName) {
  const Owner owner = OwnerOf(name, targetName);
  return owner.pid == 0 ? claRunOwner::Verdict::Unknown : claRunOwner::Judge(owner.pid, owner.mark);
}

// Whether the owner of the folder `name` beside the target is gone.
bool Ended(const QString& name, const QString& targetName) {
  return VerdictOf(name, targetName) == claRunOwner::Verdict::Ended;
}


// The real folder `name` in the folder open as `at`; not open when it is a link or no folder.
Handle OpenFolderAt(int at, const QByteArray& name) {
  return Handle(::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool StatAt(int at, const QByteArray& name, struct stat* status) {
  return ::fstatat(at, name.constData(), status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool ExistsAt(int at, const QByteArray& name) {
  struct stat status {};
  return StatAt(at, name, &status);
}

// The components of a relative path a journal names, each a plain name: none empty, "." or ".."
// (a folder's closing "/" aside). False for any other path.
bool Components(const QString& rel, QList<QByteArray>* parts) {
  QStringView path(rel);
  if (path.endsWith(u'/')) path.chop(1);
  if (path.isEmpty() || path.startsWith(u'/')) return false;
  for (const QStringView part : path.split(u'/')) {
    if (part.isEmpty() || part == u"." || part == u"..") return false;
    parts->append(QFile::encodeName(part.toString()));
  }
  return true;
}

// The folder that holds `rel` below the folder open as `root`, reached through real folders only
// (made where missing when `make`), and the name of `rel` in it. Not open for a path that is no
// plain relative one, or whose way leads through a link or a file.
Handle FolderOf(int root, const QString& rel, QByteArray* leaf, bool make) {
  QList<QByteArray> parts;
  if (root < 0 || !Components(rel, &parts)) {
    errno = EINVAL;
    return {};
  }
  *leaf = parts.takeLast();
  Handle at(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  for (const QByteArray& part : std::as_const(parts)) {
    Handle next = OpenFolderAt(at.Fd(), part);
    if (!next.Open() && errno == ENOENT && make && ::mkdirat(at.Fd(), part.constData(), 0777) == 0)
      next = OpenFolderAt(at.Fd(), part);
    if (!next.Open()) return {};
    at = std::move(next);
  }
  return at;
}

At Place(int root, const QString& rel, bool make) {
  At at;
  at.folder = FolderOf(root, rel, &at.name, make);
  return at;
}

bool ExistsAt(const At& at) { return at.Open() && ExistsAt(at.folder.Fd(), at.name); }

// `name` in the folder open as `folderFd`, and all it holds, removed with system calls alone.
// Entries another thread adds meanwhile are looked for again, a few rounds. A folder its listing
// names as one (`kind`) is not tried as a file first.
void RemoveAt(int folderFd, const char* name, int depth, unsigned char kind) {
  if (kind != DT_DIR && (::unlinkat(folderFd, name, 0) == 0 || errno == ENOENT)) return;
  if (depth > 48) return;
  const int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char room[2048];
  for (int round = 0; round < 4; ++round) {
    bool any = false;
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = ::getdents64(fd, room, sizeof room)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(room + at);
        at += e->d_reclen;
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        any = true;
        RemoveAt(fd, n, depth + 1, e->d_type);
      }
    if (!any) break;
  }
  ::close(fd);
  ::unlinkat(folderFd, name, AT_REMOVEDIR);
}

void RemoveNow(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash || slash[1] == 0) return;
  char parent[PATH_MAX];
  const size_t length = slash == path ? 1 : size_t(slash - path);
  std::memcpy(parent, path, length);
  parent[length] = 0;
  const int fd = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Twice: a writer that made a folder again below it as it went.
  RemoveAt(fd, slash + 1, 0);
  RemoveAt(fd, slash + 1, 0);
  ::close(fd);
}

// The slot that holds `path` now, -1 when none could take it.
int Register(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (native.size() >= PATH_MAX) return -1;
  for (int index = 0; index < int(std::size(gStagings)); ++index) {
    Slot& slot = gStagings[index];
    bool expected = false;
    if (!slot.claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) continue;
    std::memcpy(slot.path, native.constData(), size_t(native.size()) + 1);
    slot.used.store(true, std::memory_order_release);
    return index;
  }
  return -1;
}

void Release(Slot& slot) {
  slot.used.store(false, std::memory_order_release);
  slot.path[0] = 0;
  slot.claimed.store(false, std::memory_order_release);
}

void Unregister(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  for (Slot& slot : gStagings)
    if (slot.used.load(std::memory_order_acquire) && native == slot.path) Release(slot);
}
// A new folder beside `target` under a name nobody uses, made in the same step as the name is taken.
// A build folder (`known`) is known to RemoveStagingsNow before it exists, so that a signal between
// the two steps cannot leave it: its name holds this process's id, so no running build of another
// process owns a folder of that name.
QString MakeSibling(const QString& target, const QString& tag, int* known) {
  const QFileInfo info(target);
  const QDir parent(info.absolutePath());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const QString name = QStringLiteral(".%1.%2-%3-%4~%5")
                             .arg(info.fileName(), tag)
                             .arg(qint64(::getpid()))
                             .arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'))
                             .arg(claRunOwner::Mark());
    const QString path = parent.filePath(name);
    if (known) *known = Register(path);
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return path;
    const int error = errno;
    if (known && *known >= 0) Release(gStagings[std::exchange(*known, -1)]);
    // A folder that may not be written or is full is no name taken.
    if (error != EEXIST) throw claFileSystemException::Of(Multilingual::GetStringOr(QStringLiteral("FileCannotCreateFolder"), QStringLiteral("Cannot create the folder")), path, error);
  }
  return {};
}

}  // namespace claTarget

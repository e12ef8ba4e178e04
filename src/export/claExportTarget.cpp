#include "claExportTarget.h"

#include "Multilingual.h"
#include "claException.h"
#include "claHeldByTarget.h"
#include "claHost.h"
#include "claRunOwner.h"
#include "claSafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const QString claExportTarget::ListingName = QStringLiteral("solvanto_export.txt");

namespace {

constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// The path of an item, resolved as far as it exists, so that links and ".." cannot hide that two
// paths name the same folder.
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

// The folders a build makes beside its target: ".TARGET.TAG-PID-NNNNNN~MARK", the process that
// owns one named in it with its mark (claRunOwner), so that a later build knows one whose owner
// is gone (killed, or cut off by a power failure) from one that another build, here or on another
// machine, is still writing. Versions before marks wrote no "~MARK": their folders stay.
const QString kStagingTag = QStringLiteral("solvanto-export");
const QString kTrashTag = QStringLiteral("solvanto-export-old");

struct Owner {
  qint64 pid = 0;  // 0 for a name of another kind
  QString mark;    // empty in the names of versions before marks
  bool operator==(const Owner&) const = default;
};

// The owner of a folder named so beside `target`.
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

// The WebsiteId and paths of a listing file; false when there is none or it is not one.
bool ReadListing(const QString& file, qint64* websiteId, QSet<QString>* paths) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
  if (lines.size() < 2 || lines[0].trimmed() != u"Solvanto export") return false;
  const QStringList id = lines[1].trimmed().split(QLatin1Char('\t'));
  bool ok = false;
  if (id.size() != 2 || id[0] != u"WebsiteId") return false;
  *websiteId = id[1].toLongLong(&ok);
  if (!ok) return false;
  for (qsizetype i = 2; i < lines.size(); ++i) {
    QString rel = lines[i];
    if (rel.endsWith(QLatin1Char('\r'))) rel.chop(1);
    if (IsInside(rel)) paths->insert(rel);
  }
  return true;
}

// The lock of a target, a file beside it (see the class's header). Its name shares no prefix with
// the folders builds make beside the target (".TARGET.solvanto-export-"), so no settling takes it
// for one of them. Only its holder removes it, as it lets go and before the kernel frees the lock:
// a run that waited on the file finds it gone from its place then, and takes the one there now.
// flock, not a record lock: it belongs to the open file (two runs of one process exclude each
// other too), needs no write access to the file, and a network file system carries it to the
// server's other clients.
const QString kLockTag = QStringLiteral("solvanto-lock");

QString LockPath(const QString& target) {
  const QFileInfo info(QDir::cleanPath(QFileInfo(target).absoluteFilePath()));
  return QDir(info.absolutePath()).filePath(u'.' + info.fileName() + u'.' + kLockTag);
}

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

enum class Taken {
  Yes,
  Busy,      // another run holds it: named in `other`
  NoFolder,  // the target's parent is not there yet: there is nothing to take
  NoLock,    // the folder beside the target cannot hold a lock
  Denied,    // the lock file is there and cannot be opened (another user's): why in `other`
};

// Takes the lock of `target` into `fd`. Without `waiting`, answers Busy while another run holds it;
// with it, waits, telling `waiting` whom it waits for.
Taken TakeLock(const QString& target, int* fd, QString* other, const std::function<void(const QString&)>* waiting) {
  const QByteArray path = QFile::encodeName(LockPath(target));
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
      *fd = file;
      return Taken::Yes;
    }
    ::close(file);
  }
}

// Lets go of the lock file `path` held as `fd`: the file goes first, while it is still held. With
// system calls alone.
void LetGoOf(const char* path, int fd) {
  struct stat held {}, named {};
  if (::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
    ::unlink(path);
  ::close(fd);
}

}  // namespace

// The build folders a signal or memory that ran out may have to remove before the process ends:
// kept in storage of their own, read by RemoveStagingsNow without a lock or an allocation.
namespace {
struct Slot {
  std::atomic<bool> claimed{false};  // taken by a target
  std::atomic<bool> used{false};     // its path is written
  char path[PATH_MAX] = {};
};
Slot gStagings[8];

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

// `name` in the folder open as `folderFd`, and all it holds, removed with system calls alone.
// Entries another thread adds meanwhile are looked for again, a few rounds. A folder its listing
// names as one (`kind`) is not tried as a file first.
void RemoveAt(int folderFd, const char* name, int depth, unsigned char kind = DT_UNKNOWN) {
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
    if (error != EEXIST) throw claFileSystemException::Of(QStringLiteral("Cannot create the folder"), path, error);
  }
  return {};
}

}  // namespace

// The moves of one Install, written into its trash folder before the first of them is made, so that
// whatever ends the process part way (SIGKILL, a power cut) the next export of the target finds
// what it did and puts the old site back: each move is a rename, and whether it was made is seen
// from which of its two places holds the item. The journal ends with the count of its steps, so
// that a journal cut short is told from a whole one. A file the move placed carries what it was in
// the build (Stamp: the file itself, its mode and the digest of its bytes): a rollback takes back
// only that very file, so that nothing written into the target since (by hand, by another machine,
// by a later build) goes with the build. It lists only what the move changes: a built file whose
// bytes and mode equal the target's stays out of it, and out of the move.
//
// A journal speaks only until a later move puts a whole site into the target: a move names in its
// own journal the earlier ones that are not settled (Journal::Ends) and ends them once it is done,
// so that none of them is replayed over the site it put in place, whatever process space or
// machine later finds them.
//
// When every move is made, the journal is written again whole with the mark "done" as its last
// line (a new file renamed over it, on the disk before anything goes): from then on the trash
// folder holds only what is to go, and it may go in any order, the journal at any point of it.
// A trash folder whose journal is gone holds no move to undo: either none was made yet, or the
// journal was marked before it went. A journal that is there and cannot be read keeps its folder
// and what it holds: the old site's files may be in it.
//
// A journal found beside a target is acted on only when it can be nobody's but this user's record
// of a move into that target: its folder and the journal real and this user's, the target and the
// build folder it names the target itself and a build folder of the same run beside it, and every
// path in it a plain relative one. Every item is then reached through the handles of those folders,
// one real folder at a time (openat with O_NOFOLLOW), so that no link leads a move out of them.
namespace {
const QString kJournalName = QStringLiteral("journal");
const QString kMovedName = QStringLiteral("moved");
// Names of the runs' records of the targets they build, in their temporary folder.
const QString kTargetsRecord = QStringLiteral("export-targets");
// A copy on its way to its place on another file system.
const QByteArray kCopySuffix = QByteArrayLiteral(".solvanto-copy");

// An open file descriptor, closed with its owner.
class Handle {
 public:
  Handle() = default;
  explicit Handle(int fd) : mFd(fd) {}
  ~Handle() {
    if (mFd >= 0) ::close(mFd);
  }
  Handle(Handle&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      if (mFd >= 0) ::close(mFd);
      mFd = std::exchange(other.mFd, -1);
    }
    return *this;
  }
  int Fd() const { return mFd; }
  bool Open() const { return mFd >= 0; }

 private:
  int mFd = -1;
};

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

// What a build put at one place of the target, as the move recorded it before it moved: the file
// itself (its inode, which the rename keeps), its size, date and mode, and the digest of its bytes.
// A rollback takes back only the file that is all of these still (claHeldByTarget::SameFile; the
// device aside, which a machine sharing the folder numbers otherwise); never a file that merely
// has the size and date, which a later build's file of the same bytes has too. A journal of a
// version that recorded size and date alone proves no file: its files stay.
struct Stamp {
  claHeldByTarget::Identity identity;
  bool recorded = false;
  static Stamp Of(int folder, const QByteArray& name) {
    Stamp stamp;
    const Handle fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd.Open() || ::fstat(fd.Fd(), &status) != 0 || !S_ISREG(status.st_mode)) return stamp;
    stamp.identity = claHeldByTarget::Identity::Of(fd.Fd());
    stamp.identity.digest = claHeldByTarget::Digest(fd.Fd());
    stamp.recorded = !stamp.identity.digest.isEmpty();
    return stamp;
  }
  bool Matches(int folder, const QByteArray& name) const {
    if (!recorded) return false;
    const Handle fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return fd.Open() && claHeldByTarget::SameFile(fd.Fd(), identity, false);
  }
  QByteArray Text() const {
    const claHeldByTarget::Identity& i = identity;
    return QByteArray::number(i.size) + '\t' + QByteArray::number(i.modified) + '\t' + QByteArray::number(i.inode) + '\t' +
           QByteArray::number(i.mode, 8) + '\t' + i.digest;
  }
  // From the fields after a Placed step's path; false for fields that are not a stamp.
  bool Read(const QList<QByteArray>& fields) {
    if (fields.size() == 3) return true;  // size and date alone: nothing proves the file
    if (fields.size() != 6) return false;
    bool ok[4] = {};
    identity.size = fields[1].toLongLong(&ok[0]);
    identity.modified = fields[2].toLongLong(&ok[1]);
    identity.inode = fields[3].toULongLong(&ok[2]);
    identity.mode = fields[4].toUInt(&ok[3], 8);
    identity.digest = fields[5];
    recorded = ok[0] && ok[1] && ok[2] && ok[3] && identity.size >= 0 && !identity.digest.isEmpty();
    return recorded;
  }
};

struct Journal {
  enum Kind : char {
    Aside = 'T',    // target/rel to trash/moved/rel: an old export's file, or one being replaced
    Made = 'D',     // the folder target/rel made
    Placed = 'S',   // staging/rel to target/rel
    Emptied = 'E',  // the old export's folder target/rel, removed at the end when empty
    // The trash folder `rel` beside the target, an earlier move's that is not settled (its owner
    // cannot be judged, or its rollback could not finish): its journal ends when this move is
    // done, since from then on the target holds this site whole and no earlier record speaks.
    Ends = 'O',
  };
  struct Step {
    Kind kind;
    QString rel;
    Stamp stamp = {};  // of a Placed file
  };
  QString target, staging, trash;
  QList<Step> steps;
  bool done = false;

  // Names may hold any character but "/" and NUL: every line is kept one line.
  static QByteArray Encoded(const QString& text) { return text.toUtf8().toPercentEncoding("/"); }
  static QString Decoded(const QByteArray& text) { return QString::fromUtf8(QByteArray::fromPercentEncoding(text)); }

  QByteArray Text() const {
    QByteArray text = "Solvanto move\ntarget\t" + Encoded(target) + "\nstaging\t" + Encoded(staging) + '\n';
    for (const Step& step : steps) {
      text += char(step.kind) + QByteArray("\t") + Encoded(step.rel);
      if (step.kind == Placed && step.stamp.recorded) text += '\t' + step.stamp.Text();
      text += '\n';
    }
    text += "end\t" + QByteArray::number(steps.size()) + '\n';
    if (done) text += "done\n";
    return text;
  }

  enum class Found {
    None,        // no journal: no move to undo
    Unreadable,  // a journal that cannot be read whole: what its folder holds stays
    Foreign,     // not surely this user's record of a move of its own paths: left alone
    // This user's whole record of a move into a folder of the target's name elsewhere, with its
    // build folder beside that folder: the target was copied or moved here with the folders
    // beside it. It speaks for that folder, never for this one.
    Elsewhere,
    Read,
  };
  // The journal in the trash folder open as `folder` (named `path`). Whole only with its count of
  // steps after the last one: a journal cut anywhere before that reads as Unreadable, never as a
  // shorter move.
  Found Read(int folder, const QString& path) {
    const int fd = ::openat(folder, kJournalName.toLatin1().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP) return Found::Foreign;
      return ExistsAt(folder, kJournalName.toLatin1()) ? Found::Unreadable : Found::None;
    }
    QFile in;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(fd);
      return S_ISDIR(status.st_mode) ? Found::Unreadable : Found::Foreign;
    }
    if (status.st_uid != ::geteuid()) {
      ::close(fd);
      return Found::Foreign;
    }
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      return Found::Unreadable;
    }
    QByteArray text = in.readAll();
    if (in.error() != QFileDevice::NoError || !text.endsWith('\n')) return Found::Unreadable;
    text.chop(1);
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || lines[0] != "Solvanto move" || !lines[1].startsWith("target\t") || !lines[2].startsWith("staging\t"))
      return Found::Unreadable;
    trash = path;
    target = Decoded(lines[1].mid(7));
    staging = Decoded(lines[2].mid(8));
    if (target.isEmpty() || staging.isEmpty()) return Found::Unreadable;
    qsizetype count = -1;
    bool foreign = false;
    for (qsizetype i = 3; i < lines.size(); ++i) {
      const QByteArray& line = lines[i];
      if (count >= 0) {
        if (line != "done" || i != lines.size() - 1) return Found::Unreadable;
        done = true;
        continue;
      }
      if (line.startsWith("end\t")) {
        bool ok = false;
        count = line.mid(4).toLongLong(&ok);
        if (!ok || count != steps.size()) return Found::Unreadable;
        continue;
      }
      if (line.size() < 3 || line[1] != '\t' || !QByteArrayView("TDSEO").contains(line[0])) return Found::Unreadable;
      const QList<QByteArray> fields = line.mid(2).split('\t');
      Step step{Kind(line[0]), Decoded(fields[0])};
      if (step.kind == Placed && fields.size() > 1) {
        if (!step.stamp.Read(fields)) return Found::Unreadable;
      } else if (fields.size() != 1) {
        return Found::Unreadable;
      }
      QList<QByteArray> parts;
      if (!Components(step.rel, &parts)) foreign = true;
      steps.append(step);
    }
    // Every move places the listing at least: a journal of no step was cut.
    if (count < 0 || steps.isEmpty()) return Found::Unreadable;
    return foreign ? Found::Foreign : Found::Read;
  }
};

// The folders of one move, open by their handles: the target's parent as the user named it, and
// in it the target, the build folder and the trash folder, each reached as a real folder.
struct Places {
  Handle parent, target, staging, trash;
  QByteArray targetName, stagingName, trashName;

  // Opens them for `journal`; the build folder and the target are made again where they went
  // (a rollback puts files back into them). The target is the folder the user named, a link to
  // one included; the others are real folders. False when one of them cannot be had.
  bool Open(const Journal& journal) {
    const QFileInfo target(journal.target);
    parent = Handle(::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    targetName = QFile::encodeName(target.fileName());
    stagingName = QFile::encodeName(QFileInfo(journal.staging).fileName());
    trashName = QFile::encodeName(QFileInfo(journal.trash).fileName());
    if (!parent.Open()) return false;
    const auto openOrMake = [this](const QByteArray& name, int follow) {
      const auto open = [&] { return Handle(::openat(parent.Fd(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow)); };
      Handle folder = open();
      if (!folder.Open() && errno == ENOENT && ::mkdirat(parent.Fd(), name.constData(), 0777) == 0) folder = open();
      return folder;
    };
    this->target = openOrMake(targetName, 0);
    staging = openOrMake(stagingName, O_NOFOLLOW);
    trash = OpenFolderAt(parent.Fd(), trashName);
    return this->target.Open() && staging.Open() && trash.Open();
  }
};

// A place of one item: the folder that holds it and its name there.
struct At {
  Handle folder;
  QByteArray name;
  bool Open() const { return folder.Open(); }
};

At Place(int root, const QString& rel, bool make) {
  At at;
  at.folder = FolderOf(root, rel, &at.name, make);
  return at;
}

At MovedPlace(const Places& places, const QString& rel, bool make) {
  return Place(places.trash.Fd(), kMovedName + u'/' + rel, make);
}

// One move. A target that is a file system of its own (a memory stick's root) takes its files
// from beside it by a copy (under a name of its own until whole, then renamed into place, with
// the file's dates) and the removal of the original: cut part way, both places may hold the file,
// which SplitCopy tells from two files of one file system.
bool Rename(const At& from, const At& to) {
  if (!from.Open() || !to.Open()) return false;
  if (::renameat(from.folder.Fd(), from.name.constData(), to.folder.Fd(), to.name.constData()) == 0) return true;
  struct stat status {};
  if (errno != EXDEV || !StatAt(from.folder.Fd(), from.name, &status) || !S_ISREG(status.st_mode)) return false;
  const QByteArray part = to.name + kCopySuffix;
  ::unlinkat(to.folder.Fd(), part.constData(), 0);
  const Handle in(::openat(from.folder.Fd(), from.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  const Handle out(in.Open() ? ::openat(to.folder.Fd(), part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                        status.st_mode & 07777)
                             : -1);
  bool whole = out.Open();
  char buffer[1 << 16];
  while (whole) {
    const ssize_t got = ::read(in.Fd(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    for (ssize_t put = 0; whole && put < got;) {
      const ssize_t wrote = ::write(out.Fd(), buffer + put, size_t(got - put));
      if (wrote < 0 && errno == EINTR) continue;
      whole = wrote > 0;
      put += wrote;
    }
  }
  const timespec dates[2] = {status.st_atim, status.st_mtim};
  if (!whole || ::futimens(out.Fd(), dates) != 0 ||
      ::renameat(to.folder.Fd(), part.constData(), to.folder.Fd(), to.name.constData()) != 0) {
    const int error = errno;
    ::unlinkat(to.folder.Fd(), part.constData(), 0);
    errno = error;
    return false;
  }
  ::unlinkat(from.folder.Fd(), from.name.constData(), 0);
  return true;
}

// Whether `a` and `b` are both there on different file systems: a copy between them was cut
// after it was whole, before its original was removed.
bool SplitCopy(const At& a, const At& b) {
  struct stat first {}, second {};
  return a.Open() && b.Open() && StatAt(a.folder.Fd(), a.name, &first) && StatAt(b.folder.Fd(), b.name, &second) &&
         first.st_dev != second.st_dev;
}

bool ExistsAt(const At& at) { return at.Open() && ExistsAt(at.folder.Fd(), at.name); }

// Whether `a` and `b` are regular files of the same bytes and mode: the sizes and modes first,
// then the contents.
bool SameBytes(const At& a, const At& b) {
  struct stat first {}, second {};
  if (!a.Open() || !b.Open() || !StatAt(a.folder.Fd(), a.name, &first) || !StatAt(b.folder.Fd(), b.name, &second) ||
      !S_ISREG(first.st_mode) || !S_ISREG(second.st_mode) || first.st_size != second.st_size ||
      (first.st_mode & 07777) != (second.st_mode & 07777))
    return false;
  const Handle one(::openat(a.folder.Fd(), a.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  const Handle two(::openat(b.folder.Fd(), b.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  // A reader meets the owner and the access attributes too (claHeldByTarget's "the same file").
  if (!one.Open() || !two.Open() || !claHeldByTarget::SameAccess(one.Fd(), two.Fd())) return false;
  // Read whole, each side in full pieces: a short read is not a difference.
  const auto fill = [](int fd, char* into, size_t size) {
    size_t got = 0;
    while (got < size) {
      const ssize_t read = ::read(fd, into + got, size - got);
      if (read < 0 && errno == EINTR) continue;
      if (read <= 0) break;
      got += size_t(read);
    }
    return got;
  };
  constexpr size_t kPiece = size_t(1) << 16;
  std::unique_ptr<char[]> left(new char[kPiece]), right(new char[kPiece]);
  for (off_t remaining = first.st_size; remaining > 0;) {
    const size_t piece = size_t(std::min<off_t>(remaining, off_t(kPiece)));
    if (fill(one.Fd(), left.get(), piece) != piece || fill(two.Fd(), right.get(), piece) != piece ||
        std::memcmp(left.get(), right.get(), piece) != 0)
      return false;
    remaining -= off_t(piece);
  }
  return true;
}

// What stands at a place of the target as the plan of a move saw it: the move takes aside only
// that very item, unchanged, so that nothing written there since (by another program, or by a
// build that holds no lock on the target) goes aside and away with the old site.
struct Seen {
  bool there = false;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = -1;
  timespec modified{};
  static Seen Of(const At& at) {
    Seen seen;
    struct stat status {};
    if (!at.Open() || !StatAt(at.folder.Fd(), at.name, &status)) return seen;
    seen = {true, status.st_dev, status.st_ino, status.st_mode, status.st_size, status.st_mtim};
    return seen;
  }
  bool Still(const At& at) const {
    const Seen now = Of(at);
    return there && now.there && now.device == device && now.inode == inode && now.mode == mode && now.size == size &&
           now.modified.tv_sec == modified.tv_sec && now.modified.tv_nsec == modified.tv_nsec;
  }
};

// What a rollback could not put back.
struct Undone {
  bool whole = true;
  QStringList missing;  // the old site's files (relative) that stay in the trash folder
  QStringList changed;  // files in the target that changed since the move placed them: they stay
};

// Undoes the moves of `journal` that were made, the last first.
Undone RollBack(const Journal& journal, const Places& places) {
  Undone undone;
  QSet<QString> asideRels;
  for (const Journal::Step& step : journal.steps)
    if (step.kind == Journal::Aside) asideRels.insert(step.rel);
  // Moves `from` back to `to`; where both are there on two file systems, a copy between them was
  // whole before its source was removed, and only the source goes.
  const auto putBack = [&undone](const At& from, const At& to) {
    if (ExistsAt(to)) {
      if (SplitCopy(from, to)) {
        ::unlinkat(from.folder.Fd(), from.name.constData(), 0);
        return true;
      }
      undone.whole = false;
      return false;
    }
    if (Rename(from, to)) return true;
    undone.whole = false;
    return false;
  };
  for (auto it = journal.steps.crbegin(); it != journal.steps.crend(); ++it) {
    switch (it->kind) {
      case Journal::Placed: {
        const At there = Place(places.target.Fd(), it->rel, false);
        // A way that leads through a link or a file now is none the move made: it stays, named.
        if (!there.Open()) {
          if (errno != ENOENT) undone.changed.append(it->rel);
          break;
        }
        ::unlinkat(there.folder.Fd(), QByteArray(there.name + kCopySuffix).constData(), 0);
        // While the file that was there is not aside, the build's file has not left the build.
        if (asideRels.contains(it->rel) && !ExistsAt(MovedPlace(places, it->rel, false))) break;
        struct stat status {};
        if (!StatAt(there.folder.Fd(), there.name, &status)) break;
        // The build's file only as it was placed; bytes written there since are somebody's.
        if (!it->stamp.Matches(there.folder.Fd(), there.name)) {
          undone.changed.append(it->rel);
          break;
        }
        putBack(there, Place(places.staging.Fd(), it->rel, true));
        break;
      }
      case Journal::Made: {
        // A folder somebody put something into meanwhile stays.
        const At there = Place(places.target.Fd(), it->rel, false);
        if (there.Open()) ::unlinkat(there.folder.Fd(), there.name.constData(), AT_REMOVEDIR);
        break;
      }
      case Journal::Aside: {
        // The file in the target is whole still when its copy aside was cut before its removal.
        const At moved = MovedPlace(places, it->rel, false);
        if (ExistsAt(moved) && !putBack(moved, Place(places.target.Fd(), it->rel, true))) undone.missing.append(it->rel);
        break;
      }
      case Journal::Emptied:
      case Journal::Ends:
        break;
    }
  }
  return undone;
}

// The old export's folders that are empty now go, the deepest first (the journal's order); a
// folder that holds anything else stays. Then the trash folder, with the old files and the
// journal, in whatever order the file system lists them: the journal is marked.
void Finish(const Journal& journal, const Places& places) {
  for (const Journal::Step& step : journal.steps)
    if (step.kind == Journal::Emptied)
      if (const At there = Place(places.target.Fd(), step.rel, false); there.Open())
        ::unlinkat(there.folder.Fd(), there.name.constData(), AT_REMOVEDIR);
  RemoveAt(places.parent.Fd(), places.trashName.constData(), 0);
}

enum class Settled {
  Done,        // the old site is back, or the new one finished; nothing of the move is left
  Incomplete,  // the old site could not be put back whole: the trash and build folders stay
  Unreadable,  // the journal cannot be read: the trash folder stays with what it holds
  Foreign,     // not surely this user's own move into the target: left alone
  Later,       // not a move that was done: settled after those that were
  // A move into the folder the target was copied or moved from: left when it was cut off (the
  // old files it holds may be the only ones), removed when it was done (all it holds was to go).
  Copied,
  CopiedRemoved,
};

// Whether `a` and `b` are in one folder, once their parents are resolved; with one name too when
// `sameName`.
bool SamePlace(const QString& a, const QString& b, bool sameName) {
  const QFileInfo first(QDir::cleanPath(a)), second(QDir::cleanPath(b));
  if (!QDir::isAbsolutePath(a) || first.fileName().isEmpty() || (sameName && first.fileName() != second.fileName())) return false;
  return Resolved(first.absolutePath()) == Resolved(second.absolutePath());
}

// The journal of the trash folder `trashName` beside `target` (open as `parent`), read into
// `journal` with its paths as they are beside the target now: Read only when it can be nobody's
// but this user's record of a move into `target` (see above).
Journal::Found Speaking(int parent, const QString& target, const QString& trashName, Journal* journal) {
  const QString trashPath = QDir(QFileInfo(target).absolutePath()).filePath(trashName);
  const Handle trash = OpenFolderAt(parent, QFile::encodeName(trashName));
  struct stat status {};
  if (!trash.Open() || ::fstat(trash.Fd(), &status) != 0 || status.st_uid != ::geteuid()) return Journal::Found::Foreign;
  const Journal::Found found = journal->Read(trash.Fd(), trashPath);
  if (found != Journal::Found::Read) return found;
  // The target itself, and a build folder of the run that made the trash folder, beside it.
  const QString targetName = QFileInfo(target).fileName();
  const QString stagingName = QFileInfo(journal->staging).fileName();
  const bool ownStaging = stagingName.startsWith(u'.' + targetName + u'.' + kStagingTag + u'-') &&
                          !stagingName.startsWith(u'.' + targetName + u'.' + kTrashTag + u'-') &&
                          OwnerOf(stagingName, targetName) == OwnerOf(trashName, targetName);
  if (!ownStaging) return Journal::Found::Foreign;
  if (!SamePlace(journal->target, target, true) || !SamePlace(journal->staging, trashPath, false)) {
    const QFileInfo named(QDir::cleanPath(journal->target));
    const bool beside = QDir::isAbsolutePath(journal->target) && named.fileName() == targetName &&
                        QDir::cleanPath(QFileInfo(QDir::cleanPath(journal->staging)).absolutePath()) == named.absolutePath();
    return beside ? Journal::Found::Elsewhere : Journal::Found::Foreign;
  }
  journal->target = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
  journal->staging = QDir(QFileInfo(journal->target).absolutePath()).filePath(stagingName);
  journal->trash = trashPath;
  if (const Handle there = OpenFolderAt(parent, QFile::encodeName(stagingName)); there.Open()) {
    if (::fstat(there.Fd(), &status) != 0 || status.st_uid != ::geteuid()) return Journal::Found::Foreign;
  } else if (errno != ENOENT) {
    return Journal::Found::Foreign;
  }
  return Journal::Found::Read;
}

// The trash folders beside `target` whose journal still speaks for a move that is not settled,
// and whose owner is not at work on it here: a move that completes ends them (Journal::Ends).
QStringList Unsettled(int parent, const QString& target) {
  const QFileInfo info(target);
  const QString trashPrefix = u'.' + info.fileName() + u'.' + kTrashTag + u'-';
  QStringList names = QDir(info.absolutePath()).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.removeIf([&](const QString& name) {
    if (!name.startsWith(trashPrefix) || VerdictOf(name, info.fileName()) == claRunOwner::Verdict::Running) return true;
    Journal journal;
    return Speaking(parent, target, name, &journal) != Journal::Found::Read || journal.done;
  });
  names.sort();
  return names;
}

// What the steps of `journal` changed, for the sync before its mark: the folders whose names
// they changed (in the target, and in its trash folder down from the folder of moved files) and,
// where the target is a file system of its own (not `oneDevice`), the files copied.
QStringList Changed(const Journal& journal, bool oneDevice) {
  QSet<QString> folders;
  QStringList paths;
  const auto add = [&](const QString& path) {
    if (!folders.contains(path)) {
      folders.insert(path);
      paths.append(path);
    }
  };
  const QDir target(journal.target);
  const QDir moved(QDir(journal.trash).filePath(kMovedName));
  for (const Journal::Step& step : journal.steps) {
    const QString rel = QDir::cleanPath(step.rel);
    switch (step.kind) {
      case Journal::Aside: {
        add(QFileInfo(target.filePath(rel)).absolutePath());
        // The folders made for it in the trash folder, each named in the one above.
        add(journal.trash);
        for (QString at = rel; at.contains(u'/');) {
          at.truncate(at.lastIndexOf(u'/'));
          add(moved.filePath(at));
        }
        add(moved.path());
        if (!oneDevice) paths.append(moved.filePath(rel));
        break;
      }
      case Journal::Made:
        add(QFileInfo(target.filePath(rel)).absolutePath());
        break;
      case Journal::Placed:
        add(QFileInfo(target.filePath(rel)).absolutePath());
        if (!oneDevice) paths.append(target.filePath(rel));
        break;
      case Journal::Emptied:
      case Journal::Ends:
        break;
    }
  }
  return paths;
}

// Ends the journals of the earlier moves that `journal`, done, names: each is removed (one
// unlink, on the disk before the move's own trash goes), so that nothing replays it over the site
// this move put in place. What they kept stays for RemoveStale, as a trash folder of no move.
// Answers the folders whose journal it ended.
QStringList EndEarlier(const Journal& journal, int parent, const QString& target) {
  QStringList ended;
  const QString own = QFileInfo(journal.trash).fileName();
  const QString trashPrefix = u'.' + QFileInfo(target).fileName() + u'.' + kTrashTag + u'-';
  for (const Journal::Step& step : journal.steps) {
    if (step.kind != Journal::Ends || step.rel == own || !step.rel.startsWith(trashPrefix) || step.rel.contains(u'/')) continue;
    Journal earlier;
    if (Speaking(parent, target, step.rel, &earlier) != Journal::Found::Read) continue;
    const Handle folder = OpenFolderAt(parent, QFile::encodeName(step.rel));
    if (!folder.Open() || ::unlinkat(folder.Fd(), kJournalName.toLatin1().constData(), 0) != 0) continue;
    ::fsync(folder.Fd());
    ended.append(step.rel);
  }
  return ended;
}

// Settles what the ended Install whose trash folder is `trashName` beside `target` (open as
// `parent`) left: the old site back, or the new one finished. What the settling could not put
// back, and what it kept since it changed, goes into `undone`. With `doneOnly`, only a move that
// was done is finished (Later for any other): it ends the earlier journals it names, which must
// not be replayed first.
Settled Settle(int parent, const QString& target, const QString& trashName, QString* staging, Undone* undone,
               bool doneOnly = false) {
  Journal journal;
  const Journal::Found found = Speaking(parent, target, trashName, &journal);
  if (doneOnly && (found != Journal::Found::Read || !journal.done)) return Settled::Later;
  switch (found) {
    case Journal::Found::None:
      RemoveAt(parent, QFile::encodeName(trashName).constData(), 0);
      return Settled::Done;
    case Journal::Found::Unreadable:
      return Settled::Unreadable;
    case Journal::Found::Foreign:
      return Settled::Foreign;
    case Journal::Found::Elsewhere:
      if (!journal.done) return Settled::Copied;
      RemoveAt(parent, QFile::encodeName(trashName).constData(), 0);
      return Settled::CopiedRemoved;
    case Journal::Found::Read:
      break;
  }
  *staging = journal.staging;
  Places places;
  if (!places.Open(journal)) return Settled::Foreign;
  if (journal.done) {
    EndEarlier(journal, parent, target);
    Finish(journal, places);
    return Settled::Done;
  }
  *undone = RollBack(journal, places);
  if (!undone->whole) return Settled::Incomplete;
  RemoveAt(parent, places.trashName.constData(), 0);
  return Settled::Done;
}

// For the tests of an Install ended part way: SOLVANTO_TEST_KILL_AFTER_MOVES=k kills the process
// with SIGKILL after its k-th rename. Unset (every run but the tests'), it does nothing.
int KillAfterMoves() {
  bool set = false;
  const int moves = qEnvironmentVariableIntValue("SOLVANTO_TEST_KILL_AFTER_MOVES", &set);
  return set ? moves : -1;
}
}  // namespace

namespace {
// The threads held by the process's end, standing in their handler of the hold signal.
std::atomic<int> gHeld{0};
// The thread that ends the process, 0 until one does.
std::atomic<pid_t> gEnder{0};

void OnHold(int) {
  gHeld.fetch_add(1);
  for (;;) ::pause();
}

// Every other thread of the process held where it is, so that none makes a build folder again
// (a folder made on the way to a file) after it went and before the process ends: each is sent
// the hold signal and waited for until it stands in its handler, where it makes nothing; a system
// call it was in is over then. Threads started meanwhile are found in a further look at the
// process's tasks; one that blocks the signal is waited for a bounded while only. A thread that
// comes here after another one waits for that one's end.
void HoldOtherThreads() {
  const pid_t self = ::gettid();
  pid_t none = 0;
  if (!gEnder.compare_exchange_strong(none, self) && none != self)
    for (;;) ::pause();
  if (none == self) return;
  // A real-time signal nothing else of the process uses (glibc keeps those below SIGRTMIN).
  const int hold = SIGRTMIN + 6;
  struct sigaction action {};
  action.sa_handler = &OnHold;
  sigfillset(&action.sa_mask);
  ::sigaction(hold, &action, nullptr);
  static pid_t told[1024];
  int count = 0;
  for (int look = 0; look < 4; ++look) {
    const int fd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) break;
    bool more = false;
    alignas(8) char room[4096];
    for (ssize_t got; (got = ::getdents64(fd, room, sizeof room)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(room + at);
        at += e->d_reclen;
        pid_t task = 0;
        const char* digit = e->d_name;
        for (; *digit >= '0' && *digit <= '9'; ++digit) task = task * 10 + (*digit - '0');
        if (*digit != 0 || task <= 0 || task == self || count == int(std::size(told)) ||
            std::find(told, told + count, task) != told + count)
          continue;
        if (::tgkill(::getpid(), task, hold) == 0) {
          told[count++] = task;
          more = true;
        }
      }
    ::close(fd);
    if (!more) break;
  }
  const timespec tick{0, 1000000};
  for (int waited = 0; waited < 3000 && gHeld.load() < count; ++waited) ::nanosleep(&tick, nullptr);
}
}  // namespace

void claExportTarget::RemoveStagingsNow() {
  HoldOtherThreads();
  for (Slot& slot : gStagings)
    if (slot.used.load(std::memory_order_acquire)) RemoveNow(slot.path);
  for (LockSlot& slot : gLocks)
    if (slot.process == ::getpid())
      if (const int fd = slot.fd.exchange(-1, std::memory_order_acq_rel); fd >= 0) LetGoOf(slot.path, fd);
}

claExportTarget::Left claExportTarget::RemoveStale(const QString& target) {
  // Under the target's lock: a run that holds it settles what it finds itself, and a settling
  // beside its move would put earlier files back among the ones it places.
  int fd = -1;
  QString other;
  switch (TakeLock(target, &fd, &other, nullptr)) {
    case Taken::Busy:
    case Taken::Denied:
      return {};
    case Taken::Yes: {
      Left left = SettleAll(target, true);
      LetGoOf(QFile::encodeName(LockPath(target)).constData(), fd);
      return left;
    }
    case Taken::NoFolder:
    case Taken::NoLock:
      break;
  }
  return SettleAll(target, false);
}

claExportTarget::Left claExportTarget::SettleAll(const QString& target, bool held) {
  Left left;
  const QFileInfo info(target);
  const QString targetName = info.fileName();
  const QDir parent(info.absolutePath());
  const Handle parentFd(::open(QFile::encodeName(parent.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parentFd.Open() || targetName.isEmpty()) return left;
  const QString ownPrefix = u'.' + targetName + u'.' + kStagingTag + u'-';
  const QString trashPrefix = u'.' + targetName + u'.' + kTrashTag + u'-';
  // Every item named as the folders of builds of this target are, links and files among them.
  const auto beside = [&] {
    QStringList names = parent.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeIf([&](const QString& name) { return !name.startsWith(ownPrefix); });
    return names;
  };
  const auto ownFolder = [&](const QString& name) {
    struct stat status {};
    return StatAt(parentFd.Fd(), QFile::encodeName(name), &status) && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
  };
  QSet<QString> named;
  const auto tell = [&](QStringList& list, const QString& name) {
    if (!named.contains(name)) list.append(parent.filePath(name));
    named.insert(name);
  };
  const auto earlier = [](const Owner& owner) { return owner.pid != 0 && owner.mark.isEmpty(); };
  // The moves an ended Install left half made are settled first: their build folders hold the
  // files that go back there.
  QSet<QString> kept;
  // Owners of a move that is not settled: all their folders stay, and are named as its trash
  // folder is.
  QHash<QString, QStringList*> keptBy;
  const auto key = [](const Owner& owner) -> QString { return QString::number(owner.pid) + u'~' + owner.mark; };
  QSet<QString> copiedDone;  // owners of a done move into the folder the target was copied from
  // Moves that were done first: they end the journals of earlier moves that they name, which
  // would otherwise be replayed over the site the done move put in place.
  for (const bool doneOnly : {true, false})
    for (const QString& name : beside()) {
      const Owner owner = OwnerOf(name, targetName);
      if (!name.startsWith(trashPrefix) || earlier(owner) || !Ended(name, targetName)) continue;
      QString staging;
      Undone undone;
      const Settled settled = Settle(parentFd.Fd(), target, name, &staging, &undone, doneOnly);
      for (const QString& rel : std::as_const(undone.changed)) left.changed.append(QDir(target).filePath(rel));
      switch (settled) {
        case Settled::Done:
        case Settled::Later:
          break;
        case Settled::Incomplete:
          kept.insert(name);
          kept.insert(QFileInfo(staging).fileName());
          tell(left.incomplete, name);
          // The build folder of the cut-off run stays too, with the files it took back: named.
          if (ExistsAt(parentFd.Fd(), QFile::encodeName(QFileInfo(staging).fileName())))
            tell(left.incomplete, QFileInfo(staging).fileName());
          left.missing += undone.missing;
          break;
        case Settled::Unreadable:
          kept.insert(name);
          keptBy.insert(key(owner), &left.alongside);
          tell(left.unreadable, name);
          break;
        case Settled::Foreign:
          kept.insert(name);
          keptBy.insert(key(owner), &left.alongside);
          tell(left.foreign, name);
          break;
        case Settled::Copied:
          kept.insert(name);
          keptBy.insert(key(owner), &left.copied);
          tell(left.copied, name);
          break;
        case Settled::CopiedRemoved:
          copiedDone.insert(key(owner));
          tell(left.removed, name);
          break;
      }
    }
  // Listed again: a settling may have made a build folder anew to put files back into.
  for (const QString& name : beside()) {
    if (kept.contains(name)) continue;
    const Owner owner = OwnerOf(name, targetName);
    // What versions before marks left tells nothing of its maker: named, never removed.
    if (earlier(owner)) {
      tell(left.earlier, name);
      continue;
    }
    const claRunOwner::Verdict verdict = VerdictOf(name, targetName);
    if (verdict == claRunOwner::Verdict::Elsewhere) {
      tell(left.elsewhere, name);
      continue;
    }
    // The folders of a move that is not settled stay with it, named with its trash folder.
    if (const auto it = keptBy.constFind(key(owner)); it != keptBy.cend() && verdict == claRunOwner::Verdict::Ended) {
      tell(**it, name);
      continue;
    }
    if (verdict != claRunOwner::Verdict::Ended) {
      // A run that holds no lock on the target the caller holds writes none of it: its folders
      // (another machine's, a copy's of a run still going, one whose mark cannot be read) are named.
      if (held && verdict != claRunOwner::Verdict::Mine) tell(left.unknown, name);
      continue;
    }
    if (!ownFolder(name)) {
      tell(left.foreign, name);
      continue;
    }
    RemoveAt(parentFd.Fd(), QFile::encodeName(name).constData(), 0);
    // The build folder that came with a copied target is told with its trash folder.
    if (copiedDone.contains(key(owner))) tell(left.removed, name);
  }
  return left;
}

void claExportTarget::RemoveNowToo(const QString& folder) { Register(folder); }

void claExportTarget::RemoveEndedRuns() {
  // A run's record names the targets it made build folders beside; the folders of its own
  // removal (a publish build moved aside) are the temporary folders themselves. What a journal
  // that cannot be read keeps is told by the next export of its target.
  claHost::RemoveStaleTempFolders({}, [](const QString& folder) {
    QFile record(QDir(folder).filePath(kTargetsRecord));
    if (!record.open(QIODevice::ReadOnly)) return;
    QSet<QString> targets;
    for (const QByteArray& line : record.readAll().split('\n'))
      if (!line.isEmpty()) targets.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(line)));
    for (const QString& target : std::as_const(targets))
      if (QDir::isAbsolutePath(target)) RemoveStale(target);
  });
}

bool claExportTarget::HoldsExportOf(const QString& folder, qint64 websiteId) {
  qint64 listedId = 0;
  QSet<QString> listed;
  return QFileInfo(folder).isDir() && ReadListing(QDir(folder).filePath(ListingName), &listedId, &listed) &&
         listedId == websiteId;
}

claExportTarget::claExportTarget(const QString& folder, qint64 websiteId) : mFolder(folder), mWebsiteId(websiteId) {}

claExportTarget::~claExportTarget() { DiscardStaging(); }

QString claExportTarget::RefusalKey(const QString& target, const QString& projectFile) {
  // Links that lead round in a loop (the folder or one above it) name nothing: no build could be
  // put there, and the user learns it before the build rather than after it.
  struct stat status;
  if (::stat(QFile::encodeName(target).constData(), &status) != 0 && errno == ELOOP)
    return QStringLiteral("ProjectExportErrorLinkLoop");
  const QFileInfo info(target);
  if (info.exists() && !info.isDir()) {
    const QString suffix = info.suffix().toLower();
    return suffix == u"svp" || suffix == u"svd" ? QStringLiteral("ProjectExportError")
                                                : QStringLiteral("ProjectExportErrorNotFolder");
  }
  const QString resolved = Resolved(target);
  if (resolved == QDir::rootPath()) return QStringLiteral("ProjectExportErrorProjectFolder");
  if (!projectFile.isEmpty()) {
    // Replacing the folder that holds the project, or one above it, would take the project along.
    const QString projectFolder = Resolved(QFileInfo(projectFile).absolutePath());
    if (projectFolder == resolved || projectFolder.startsWith(resolved + QLatin1Char('/')))
      return QStringLiteral("ProjectExportErrorProjectFolder");
  }
  return {};
}

void claExportTarget::SettleBeside() {
  const Left found = SettleAll(mFolder, mLock >= 0);
  const auto merge = [](QStringList& into, const QStringList& from) {
    for (const QString& item : from)
      if (!into.contains(item)) into.append(item);
  };
  merge(mLeft.unreadable, found.unreadable);
  merge(mLeft.incomplete, found.incomplete);
  merge(mLeft.missing, found.missing);
  merge(mLeft.changed, found.changed);
  merge(mLeft.foreign, found.foreign);
  merge(mLeft.earlier, found.earlier);
  merge(mLeft.elsewhere, found.elsewhere);
  merge(mLeft.alongside, found.alongside);
  merge(mLeft.unknown, found.unknown);
  merge(mLeft.copied, found.copied);
  merge(mLeft.removed, found.removed);
  mKeptAside.clear();
  for (const QStringList* list : {&mLeft.unreadable, &mLeft.incomplete, &mLeft.foreign, &mLeft.earlier, &mLeft.elsewhere,
                                  &mLeft.alongside, &mLeft.unknown, &mLeft.copied, &mLeft.removed, &mLeft.changed})
    merge(mKeptAside, *list);
}

namespace {
// `items` as the user reads them in one line: the first few, and how many more.
QString Shown(const QStringList& items, bool paths) {
  constexpr int kShown = 10;
  QStringList shown;
  for (const QString& item : items.mid(0, kShown)) shown << (paths ? QDir::toNativeSeparators(item) : item);
  QString text = shown.join(QStringLiteral(", "));
  if (items.size() > kShown) text += QStringLiteral(", … (%1)").arg(items.size());
  return text;
}
}  // namespace

QString claExportTarget::LeftText(const QString& target, const Left& left) {
  const QString folder = QDir::toNativeSeparators(target);
  QStringList lines;
  if (!left.unreadable.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportOldFilesKept"), folder, Shown(left.unreadable, true));
  if (!left.incomplete.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportOldFilesNotBack"), folder, Shown(left.incomplete, true),
                                     Shown(left.missing, false));
  if (!left.changed.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportChangedFilesKept"), folder, Shown(left.changed, true));
  if (!left.foreign.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportForeignFoldersLeft"), folder, Shown(left.foreign, true));
  if (!left.earlier.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportEarlierFoldersLeft"), folder, Shown(left.earlier, true));
  if (!left.elsewhere.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportElsewhereFoldersLeft"), folder, Shown(left.elsewhere, true));
  if (!left.alongside.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportAlongsideFoldersLeft"), folder, Shown(left.alongside, true));
  if (!left.unknown.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportUnknownFoldersLeft"), folder, Shown(left.unknown, true));
  if (!left.copied.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportCopiedFoldersLeft"), folder, Shown(left.copied, true));
  if (!left.removed.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportCopiedFoldersRemoved"), folder, Shown(left.removed, true));
  if (!left.ended.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportEndedFoldersRemoved"), folder, Shown(left.ended, true));
  return lines.join(u'\n');
}

QString claExportTarget::KeptAsideText() const {
  Left left = mLeft;
  left.ended.clear();
  return LeftText(mFolder, left);
}

QString claExportTarget::EndedText() const {
  Left left;
  left.ended = mLeft.ended;
  return LeftText(mFolder, left);
}

void claExportTarget::Take(const std::function<void(const QString&)>& waiting) {
  if (mLock >= 0 || mFree) return;
  // The folder that holds the lock is made as the build folder's is.
  try {
    claHost::MakeFolder(QFileInfo(mFolder).absolutePath());
  } catch (const claFileSystemException&) {
    // MakeStaging tells why.
    return;
  }
  QString told;
  const std::function<void(const QString&)> tell = [&](const QString& other) {
    const QString text = Multilingual::GetString(QStringLiteral("ProjectExportWaitingForOther"), QDir::toNativeSeparators(mFolder), other);
    if (text != std::exchange(told, text) && waiting) waiting(text);
  };
  QString other;
  switch (TakeLock(mFolder, &mLock, &other, &tell)) {
    case Taken::Yes:
      mLockPath = QFile::encodeName(LockPath(mFolder));
      mLockSlot = RegisterLock(mLockPath, mLock);
      mRefusal.clear();
      break;
    case Taken::NoLock:
      mFree = true;
      break;
    case Taken::Denied:
      mRefusal = Multilingual::GetString(QStringLiteral("ProjectExportLockDenied"), QDir::toNativeSeparators(mFolder),
                                         QDir::toNativeSeparators(LockPath(mFolder)), other);
      break;
    case Taken::Busy:
    case Taken::NoFolder:
      break;
  }
}

bool claExportTarget::Holds() {
  if (mLock >= 0 || mFree) return true;
  if (!mRefusal.isEmpty()) return false;
  QString other;
  switch (TakeLock(mFolder, &mLock, &other, nullptr)) {
    case Taken::Yes:
      mLockPath = QFile::encodeName(LockPath(mFolder));
      mLockSlot = RegisterLock(mLockPath, mLock);
      return true;
    case Taken::NoLock:
      mFree = true;
      return true;
    case Taken::NoFolder:
      // Nothing beside the target yet, nor the target: the next step, which makes its folder, takes it.
      return true;
    case Taken::Busy:
      mRefusal = Multilingual::GetString(QStringLiteral("ProjectExportTakenByOther"), QDir::toNativeSeparators(mFolder), other);
      return false;
    case Taken::Denied:
      mRefusal = Multilingual::GetString(QStringLiteral("ProjectExportLockDenied"), QDir::toNativeSeparators(mFolder),
                                         QDir::toNativeSeparators(LockPath(mFolder)), other);
      return false;
  }
  return false;
}

void claExportTarget::LetGo() {
  // Taken from RemoveStagingsNow first: either lets go of it, never both.
  if (mLock >= 0 && (mLockSlot < 0 || gLocks[mLockSlot].fd.exchange(-1, std::memory_order_acq_rel) >= 0))
    LetGoOf(mLockPath.constData(), mLock);
  ReleaseLock(std::exchange(mLockSlot, -1));
  mLock = -1;
  mFree = false;
}

bool claExportTarget::HoldsOnlyThisSite() {
  // Another run holds the target: whatever the folder holds now is its work under way.
  if (!Holds()) return true;
  // An export ended part way is settled before the folder is judged: its listing may be in the
  // trash folder beside it.
  SettleBeside();
  if (!QFileInfo(mFolder).isDir() || QDir(mFolder).isEmpty(kEverything)) return true;
  qint64 listedId = 0;
  QSet<QString> listed;
  if (!ReadListing(QDir(mFolder).filePath(ListingName), &listedId, &listed) || listedId != mWebsiteId) return false;
  mOldListing = std::move(listed);
  return true;
}

namespace {
// The run's record of `target`, in its temporary folder, for a later run to settle what this one
// leaves beside the target should it end before its own removal.
void Record(const QString& target) {
  static std::mutex lock;
  static QSet<QString> recorded;  // under lock
  const QString folder = Host().TempFolder();
  if (folder.isEmpty()) return;
  const QString path = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
  const std::lock_guard<std::mutex> guard(lock);
  if (recorded.contains(path)) return;
  QFile record(QDir(folder).filePath(kTargetsRecord));
  if (!record.open(QIODevice::Append)) return;
  if (record.write(path.toUtf8().toPercentEncoding("/") + '\n') > 0 && record.flush()) recorded.insert(path);
}
}  // namespace

QString claExportTarget::MakeStaging() {
  claHost::MakeFolder(QFileInfo(mFolder).absolutePath());
  if (!Holds()) throw claFileSystemException(mRefusal, mFolder, mRefusal, EBUSY);
  // What builds of this target left that were ended before they could remove it.
  SettleBeside();
  Record(mFolder);
  mStaging = MakeSibling(mFolder, kStagingTag, &mSlot);
  if (mStaging.isEmpty())
    throw claIOException(QStringLiteral("No folder for the build can be made beside %1.").arg(mFolder));
  mHeld = std::make_unique<claHeldByTarget>(mStaging, mFolder);
  return mStaging;
}

void claExportTarget::DiscardStaging() {
  // Empty once the build folder itself became the target. With system calls alone, from the path
  // kept since the folder was made: a build that ran out of memory leaves none beside the target.
  mHeld.reset();
  if (!mStaging.isEmpty()) {
    bool gone = false;
    if (mSlot >= 0) {
      RemoveNow(gStagings[mSlot].path);
      struct stat status {};
      gone = ::lstat(gStagings[mSlot].path, &status) != 0 && errno == ENOENT;
      Release(gStagings[mSlot]);
    }
    // Deeper than the removal with system calls goes, or never known to it.
    if (!gone) QDir(mStaging).removeRecursively();
  }
  mSlot = -1;
  mStaging.clear();
  LetGo();
}

bool claExportTarget::Install() {
  if (!Holds()) {
    Host().Error(mRefusal);
    return false;
  }
  QStringList files;
  QStringList folders;
  Tree(mStaging, &files, &folders);
  const QDir target(mFolder);
  const QDir staging(mStaging);
  // What the build left to the target; a file the build wrote after all stands for itself.
  QHash<QString, claHeldByTarget::Identity> held = mHeld ? mHeld->Held() : QHash<QString, claHeldByTarget::Identity>();
  for (const QString& rel : std::as_const(files)) held.remove(rel);
  held.remove(ListingName);
  QStringList heldFiles = held.keys();
  heldFiles.sort();

  // Files in the way that no export of this site made and nobody agreed to replace.
  if (!mConsented) {
    QStringList foreign;
    for (const QString& rel : std::as_const(files) + heldFiles) {
      // What the last export listed is its own, whatever the disk holds there: no look at it.
      if (mOldListing.contains(rel) || rel == ListingName) continue;
      const QString path = target.filePath(rel);
      if (Exists(path) && !QFileInfo(path).isDir()) foreign.append(QDir::toNativeSeparators(rel));
    }
    if (!foreign.isEmpty()) {
      const QStringList shown = foreign.mid(0, 10);
      if (!Host().Question(
              Multilingual::GetString(QStringLiteral("ProjectExportReplaceFiles"), QDir::toNativeSeparators(mFolder)),
              Multilingual::GetString(QStringLiteral("ProjectExportReplaceFilesExplanation"),
                                      shown.join(QLatin1Char('\n')) + (foreign.size() > shown.size() ? QStringLiteral("\n…") : QString())),
              Multilingual::GetString(QStringLiteral("ProjectExportAction")),
              Multilingual::GetString(QStringLiteral("ButtonCancel"))))
        return false;
    }
  }

  const auto fail = [this](const QString& why) {
    Host().Error(Multilingual::GetString(QStringLiteral("ProjectExportMoveFailed"), QDir::toNativeSeparators(mFolder), why));
    return false;
  };

  // What this export puts here, for the next one: written into the build first, so that it goes
  // into place with the site, in the same step. A listing the target holds already stays there.
  {
    QByteArray text = "Solvanto export\nWebsiteId\t" + QByteArray::number(mWebsiteId) + '\n';
    // Sorted, so that a build of what the target holds writes the listing it holds.
    QStringList lines = folders + files + heldFiles;
    lines.sort();
    for (const QString& rel : std::as_const(lines)) text += rel.toUtf8() + '\n';
    const QString path = staging.filePath(ListingName);
    if (claHeldByTarget::Holds(path, text)) {
      if (mHeld) held.insert(ListingName, mHeld->Held().value(ListingName));
    } else {
      claSafeFile listing(path);
      QString why;
      if (!listing.Open(&why) || listing.Device().write(text) != text.size() || !listing.Commit(&why))
        return fail(why.isEmpty() ? ListingName : why);
    }
  }
  // A file left to the target must be the one the build compared: one changed since (by hand,
  // by another program) holds bytes that are not the build's, and the build's are nowhere else.
  if (!held.isEmpty()) {
    const Handle targetFd(::open(QFile::encodeName(mFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (auto it = held.cbegin(); it != held.cend(); ++it)
      if (!targetFd.Open() || !claHeldByTarget::StillHeld(targetFd.Fd(), it.key(), it.value()))
        return fail(Multilingual::GetString(QStringLiteral("ProjectExportChangedDuringBuild"), QDir::toNativeSeparators(it.key())));
  }
  const int killAfter = KillAfterMoves();
  int moves = 0;
  const auto moved = [&] {
    if (++moves == killAfter) ::raise(SIGKILL);
  };

  // Earlier moves into the target whose journals still speak: this move ends them once it is done.
  QStringList unsettled;
  {
    const Handle parentFd(::open(QFile::encodeName(QFileInfo(mFolder).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFd.Open()) unsettled = Unsettled(parentFd.Fd(), mFolder);
  }

  // Every file of the build on the disk before it takes the place of anything: a power cut after
  // the move then finds the new site whole, and the old one goes only after that. The build's own
  // files are all that is asked for; the build folder's names too where it becomes the target.
  {
    const bool intoPlace = !Exists(mFolder) && unsettled.isEmpty();
    QStringList written;
    for (const QString& rel : std::as_const(files)) written.append(staging.filePath(rel));
    if (Exists(staging.filePath(ListingName))) written.append(staging.filePath(ListingName));
    if (intoPlace) {
      for (const QString& rel : std::as_const(folders)) written.append(staging.filePath(rel));
      written.append(mStaging);
    }
    if (QString why; !claSafeFile::SyncEach(written, mStaging, &why)) return fail(why);
  }
  if (!Exists(mFolder) && !unsettled.isEmpty() && ::mkdir(QFile::encodeName(mFolder).constData(), 0777) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  if (!Exists(mFolder)) {
    // The whole site in one rename.
    if (::rename(QFile::encodeName(mStaging).constData(), QFile::encodeName(mFolder).constData()) != 0)
      return fail(QString::fromLocal8Bit(std::strerror(errno)));
    moved();
    claSafeFile::SyncFolder(QFileInfo(mFolder).absolutePath());
    if (mSlot >= 0) Release(gStagings[mSlot]);
    mSlot = -1;
    mStaging.clear();
    return true;
  }

  // The target holds files: the old export's and the user's. Every step is planned before the
  // first is made, and recorded: the old export's files and the files being replaced go to a
  // folder beside the target, the new ones come from the build. A built file whose bytes the
  // target holds already stays where it is, with its date, and out of the record.
  Journal journal;
  journal.target = QDir::cleanPath(QFileInfo(mFolder).absoluteFilePath());
  journal.staging = mStaging;
  const Handle targetFd(::open(QFile::encodeName(mFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const Handle stagingFd(::open(QFile::encodeName(mStaging).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!targetFd.Open() || !stagingFd.Open()) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  QSet<QString> same;
  for (auto it = held.cbegin(); it != held.cend(); ++it) same.insert(it.key());
  QHash<QString, Stamp> stamps;
  // A move onto another file system copies: the file placed there is another inode, known by the rest.
  struct stat targetStatus {}, stagingStatus {};
  const bool oneDevice = ::fstat(targetFd.Fd(), &targetStatus) == 0 && ::fstat(stagingFd.Fd(), &stagingStatus) == 0 &&
                         targetStatus.st_dev == stagingStatus.st_dev;
  for (const QString& rel : std::as_const(files) + QStringList{ListingName}) {
    if (same.contains(rel)) continue;
    const At built = Place(stagingFd.Fd(), rel, false);
    Stamp stamp = built.Open() ? Stamp::Of(built.folder.Fd(), built.name) : Stamp{};
    if (!stamp.recorded) return fail(rel);
    // A copy gets the group and access attributes of its new place too.
    if (!oneDevice) {
      stamp.identity.inode = 0;
      stamp.identity.group = -1;
      stamp.identity.accessKnown = false;
    }
    stamps.insert(rel, stamp);
    if (SameBytes(built, Place(targetFd.Fd(), rel, false))) same.insert(rel);
  }
  QSet<QString> aside;
  QHash<QString, Seen> seen;  // what each step that moves a file aside takes, as the plan saw it
  const auto goesAside = [&](const QString& rel) {
    journal.steps.append({Journal::Aside, rel});
    aside.insert(rel);
    seen.insert(rel, Seen::Of(Place(targetFd.Fd(), rel, false)));
  };
  QStringList old(mOldListing.cbegin(), mOldListing.cend());
  old.sort();
  old.append(ListingName);
  for (const QString& rel : std::as_const(old)) {
    const QString path = target.filePath(rel);
    if (same.contains(rel) || rel.endsWith(QLatin1Char('/')) || !Exists(path) ||
        (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()))
      continue;
    goesAside(rel);
  }
  for (const QString& rel : std::as_const(files)) {
    const QString path = target.filePath(rel);
    const QFileInfo there(path);
    // A folder of the user's where the export has a file is never moved away.
    if (there.isDir() && !there.isSymLink()) return fail(rel);
    if (Exists(path) && !aside.contains(rel) && !same.contains(rel)) goesAside(rel);
  }
  for (const QString& rel : std::as_const(folders)) {
    const QString path = target.filePath(rel);
    if (QFileInfo(path).isDir()) continue;
    if (Exists(path) && !aside.contains(QDir::cleanPath(rel))) return fail(rel);
    journal.steps.append({Journal::Made, rel});
  }
  for (const QString& rel : std::as_const(files) + QStringList{ListingName})
    if (!same.contains(rel)) journal.steps.append({Journal::Placed, rel, stamps.value(rel)});
  // Folders of the old export that the new one has not; the deepest first.
  QStringList oldFolders;
  for (const QString& rel : std::as_const(old))
    if (rel.endsWith(QLatin1Char('/')) && !folders.contains(rel)) oldFolders.append(rel);
  std::sort(oldFolders.begin(), oldFolders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& rel : std::as_const(oldFolders)) journal.steps.append({Journal::Emptied, rel});
  for (const QString& name : std::as_const(unsettled)) journal.steps.append({Journal::Ends, name});
  // Nothing changed: the target is left as it is, not even dated anew.
  if (journal.steps.isEmpty()) return true;

  try {
    journal.trash = MakeSibling(mFolder, kTrashTag, nullptr);
  } catch (const claFileSystemException& e) {
    return fail(e.Reason());
  }
  if (journal.trash.isEmpty()) return fail(QStringLiteral("no room beside the folder"));
  {
    // On the disk before the first move, so that a power cut cannot leave moves without it.
    claSafeFile record(QDir(journal.trash).filePath(kJournalName));
    const QByteArray text = journal.Text();
    QString why;
    if (!record.Open(&why) || record.Device().write(text) != text.size() || !record.Commit(&why)) {
      QDir(journal.trash).removeRecursively();
      return fail(why);
    }
    claSafeFile::SyncFolder(QFileInfo(journal.trash).absolutePath());
  }
  Places places;
  if (!places.Open(journal)) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    QDir(journal.trash).removeRecursively();
    return fail(why);
  }
  // The folder the plan looked at is the one the moves go into.
  {
    struct stat planned {}, now {};
    if (::fstat(targetFd.Fd(), &planned) != 0 || ::fstat(places.target.Fd(), &now) != 0 || planned.st_dev != now.st_dev ||
        planned.st_ino != now.st_ino) {
      QDir(journal.trash).removeRecursively();
      return fail(Multilingual::GetString(QStringLiteral("ProjectExportChangedDuringMove"), QDir::toNativeSeparators(mFolder)));
    }
  }
  // What a failed move could not put back stays in the trash folder, which the next export
  // settles; the end says so, and where.
  const auto undo = [&](const QString& why) {
    const Undone undone = RollBack(journal, places);
    if (undone.whole) RemoveAt(places.parent.Fd(), places.trashName.constData(), 0);
    if (undone.whole && undone.changed.isEmpty()) return fail(why);
    Left left;
    if (!undone.whole) left.incomplete << journal.trash;
    left.missing = undone.missing;
    for (const QString& rel : undone.changed) left.changed << QDir(mFolder).filePath(rel);
    Host().Error(Multilingual::GetString(QStringLiteral("ProjectExportMoveFailedNotUndone"), QDir::toNativeSeparators(mFolder), why) +
                 u'\n' + LeftText(mFolder, left));
    return false;
  };

  const auto changed = [&](const QString& rel) {
    return undo(Multilingual::GetString(QStringLiteral("ProjectExportChangedDuringMove"), QDir::toNativeSeparators(rel)));
  };
  for (const Journal::Step& step : std::as_const(journal.steps)) {
    bool done = true;
    switch (step.kind) {
      case Journal::Aside: {
        const At there = Place(places.target.Fd(), step.rel, false);
        if (!seen.value(step.rel).Still(there)) return changed(step.rel);
        done = Rename(there, MovedPlace(places, step.rel, true));
        break;
      }
      case Journal::Made: {
        const At there = Place(places.target.Fd(), step.rel, false);
        done = there.Open() && ::mkdirat(there.folder.Fd(), there.name.constData(), 0777) == 0;
        break;
      }
      case Journal::Placed: {
        // Where the plan saw nothing, or took what it saw aside: anything there now is another's.
        const At there = Place(places.target.Fd(), step.rel, false);
        if (ExistsAt(there)) return changed(step.rel);
        done = Rename(Place(places.staging.Fd(), step.rel, false), there);
        break;
      }
      case Journal::Emptied:
      case Journal::Ends:
        continue;
    }
    if (!done) return undo(step.rel + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    moved();
  }
  // The copies onto a target of its own file system, and the renames, on the disk before the mark
  // lets the old files go: every folder whose names a step changed, and each copy.
  QString why;
  journal.done = true;
  const QByteArray text = journal.Text();
  claSafeFile record(QDir(journal.trash).filePath(kJournalName));
  if (!claSafeFile::SyncEach(Changed(journal, oneDevice), mFolder, &why) || !record.Open(&why) || record.Device().write(text) != text.size() ||
      !record.Commit(&why)) {
    // Unmarked, the journal undoes the moves: now, or in the next export should this fail too. A
    // commit may fail after its rename: the mark is taken back first.
    journal.done = false;
    const QByteArray unmarked = journal.Text();
    claSafeFile back(QDir(journal.trash).filePath(kJournalName));
    if (back.Open() && back.Device().write(unmarked) == unmarked.size()) back.Commit();
    return undo(why.isEmpty() ? kJournalName : why);
  }
  const QStringList ended = EndEarlier(journal, places.parent.Fd(), mFolder);
  Finish(journal, places);
  // What the ended moves kept goes now where its run is gone, and is named; the rest stays, named
  // by the runs that find it.
  if (!ended.isEmpty()) {
    const Left found = SettleAll(mFolder, mLock >= 0);
    for (const QString& name : ended)
      if (const QString path = QDir(QFileInfo(mFolder).absolutePath()).filePath(name); !Exists(path)) mLeft.ended.append(path);
    mLeft.changed += found.changed;
  }
  return true;
}

#include "claExportTarget.h"

#include "Multilingual.h"
#include "claException.h"
#include "claHost.h"
#include "claRunOwner.h"
#include "claSafeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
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

// Whether the owner of the folder `name` beside the target is gone.
bool Ended(const QString& name, const QString& targetName) {
  const Owner owner = OwnerOf(name, targetName);
  return owner.pid != 0 && claRunOwner::Judge(owner.pid, owner.mark) == claRunOwner::Verdict::Ended;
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

// `name` in the folder open as `folderFd`, and all it holds, removed with system calls alone.
// Entries another thread adds meanwhile are looked for again, a few rounds.
void RemoveAt(int folderFd, const char* name, int depth) {
  if (::unlinkat(folderFd, name, 0) == 0 || errno == ENOENT || depth > 48) return;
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
        RemoveAt(fd, n, depth + 1);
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
// that a journal cut short is told from a whole one.
//
// When every move is made, the journal is written again whole with the mark "done" as its last
// line (a new file renamed over it, on the disk before anything goes): from then on the trash
// folder holds only what is to go, and it may go in any order, the journal at any point of it.
// A trash folder whose journal is gone holds no move to undo: either none was made yet, or the
// journal was marked before it went. A journal that is there and cannot be read keeps its folder
// and what it holds: the old site's files may be in it.
namespace {
const QString kJournalName = QStringLiteral("journal");
const QString kMovedName = QStringLiteral("moved");
// Names of the runs' records of the targets they build, in their temporary folder.
const QString kTargetsRecord = QStringLiteral("export-targets");

struct Journal {
  enum Kind : char {
    Aside = 'T',    // target/rel to trash/moved/rel: an old export's file, or one being replaced
    Made = 'D',     // the folder target/rel made
    Placed = 'S',   // staging/rel to target/rel
    Emptied = 'E',  // the old export's folder target/rel, removed at the end when empty
  };
  struct Step {
    Kind kind;
    QString rel;
  };
  QString target, staging, trash;
  QList<Step> steps;
  bool done = false;

  QString InTarget(const QString& rel) const { return QDir::cleanPath(target + u'/' + rel); }
  QString InStaging(const QString& rel) const { return QDir::cleanPath(staging + u'/' + rel); }
  QString Moved(const QString& rel) const { return QDir::cleanPath(trash + u'/' + kMovedName + u'/' + rel); }

  // Names may hold any character but "/" and NUL: every line is kept one line.
  static QByteArray Encoded(const QString& text) { return text.toUtf8().toPercentEncoding("/"); }
  static QString Decoded(const QByteArray& text) { return QString::fromUtf8(QByteArray::fromPercentEncoding(text)); }

  QByteArray Text() const {
    QByteArray text = "Solvanto move\ntarget\t" + Encoded(target) + "\nstaging\t" + Encoded(staging) + '\n';
    for (const Step& step : steps) text += char(step.kind) + QByteArray("\t") + Encoded(step.rel) + '\n';
    text += "end\t" + QByteArray::number(steps.size()) + '\n';
    if (done) text += "done\n";
    return text;
  }

  enum class Found {
    None,        // no journal: no move to undo
    Unreadable,  // a journal that cannot be read whole: what its folder holds stays
    Read,
  };
  // The journal in the trash folder `folder`. Whole only with its count of steps after the last
  // one: a journal cut anywhere before that reads as Unreadable, never as a shorter move.
  Found Read(const QString& folder) {
    const QString path = QDir(folder).filePath(kJournalName);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return Exists(path) ? Found::Unreadable : Found::None;
    QByteArray text = in.readAll();
    if (in.error() != QFileDevice::NoError || !text.endsWith('\n')) return Found::Unreadable;
    text.chop(1);
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || lines[0] != "Solvanto move" || !lines[1].startsWith("target\t") || !lines[2].startsWith("staging\t"))
      return Found::Unreadable;
    trash = folder;
    target = Decoded(lines[1].mid(7));
    staging = Decoded(lines[2].mid(8));
    if (target.isEmpty() || staging.isEmpty()) return Found::Unreadable;
    qsizetype count = -1;
    qsizetype written = 0;  // step lines, those left out as outside the target included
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
        if (!ok || count != written) return Found::Unreadable;
        continue;
      }
      if (line.size() < 3 || line[1] != '\t' || !QByteArrayView("TDSE").contains(line[0])) return Found::Unreadable;
      ++written;
      const QString rel = Decoded(line.mid(2));
      if (IsInside(rel)) steps.append({Kind(line[0]), rel});
    }
    // Every move places the listing at least: a journal of no step was cut.
    if (count < 0 || written == 0) return Found::Unreadable;
    return Found::Read;
  }
};

// A copy on its way to its place on another file system.
const QString kCopySuffix = QStringLiteral(".solvanto-copy");

// One move. A target that is a file system of its own (a memory stick's root) takes its files
// from beside it by a copy (under a name of its own until whole, then renamed into place, with
// the file's dates) and the removal of the original: cut part way, both places may hold the file,
// which SplitCopy tells from two files of one file system.
bool Rename(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  if (::rename(source.constData(), QFile::encodeName(to).constData()) == 0) return true;
  struct stat status {};
  if (errno != EXDEV || ::lstat(source.constData(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const QString part = to + kCopySuffix;
  QFile::remove(part);
  const timespec dates[2] = {status.st_atim, status.st_mtim};
  if (!QFile::copy(from, part) || ::utimensat(AT_FDCWD, QFile::encodeName(part).constData(), dates, 0) != 0 ||
      ::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) != 0) {
    const int error = errno;
    QFile::remove(part);
    errno = error;
    return false;
  }
  QFile::remove(from);
  return true;
}

// Whether `a` and `b` are both there on different file systems: a copy between them was cut
// after it was whole, before its original was removed.
bool SplitCopy(const QString& a, const QString& b) {
  struct stat first {}, second {};
  return ::lstat(QFile::encodeName(a).constData(), &first) == 0 && ::lstat(QFile::encodeName(b).constData(), &second) == 0 &&
         first.st_dev != second.st_dev;
}

// Undoes the moves of `journal` that were made, the last first; true when everything is back.
bool RollBack(const Journal& journal) {
  QSet<QString> asideRels;
  for (const Journal::Step& step : journal.steps)
    if (step.kind == Journal::Aside) asideRels.insert(step.rel);
  bool whole = true;
  // Moves `from` back to `to`; where both are there on two file systems, a copy between them was
  // whole before its source was removed, and only the source goes.
  const auto putBack = [&whole](const QString& from, const QString& to) {
    if (Exists(to)) {
      if (SplitCopy(from, to))
        QFile::remove(from);
      else
        whole = false;
      return;
    }
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (!Rename(from, to)) whole = false;
  };
  for (auto it = journal.steps.crbegin(); it != journal.steps.crend(); ++it) {
    const QString there = journal.InTarget(it->rel);
    switch (it->kind) {
      case Journal::Placed: {
        QFile::remove(there + kCopySuffix);
        // While the file that was there is not aside, the build's file has not left the build.
        if (asideRels.contains(it->rel) && !Exists(journal.Moved(it->rel))) break;
        if (Exists(there)) putBack(there, journal.InStaging(it->rel));
        break;
      }
      case Journal::Made:
        // A folder somebody put something into meanwhile stays.
        ::rmdir(QFile::encodeName(there).constData());
        break;
      case Journal::Aside: {
        // The file in the target is whole still when its copy aside was cut before its removal.
        if (const QString moved = journal.Moved(it->rel); Exists(moved)) putBack(moved, there);
        break;
      }
      case Journal::Emptied:
        break;
    }
  }
  return whole;
}

// The old export's folders that are empty now go, the deepest first (the journal's order); a
// folder that holds anything else stays. Then the trash folder, with the old files and the
// journal, in whatever order the file system lists them: the journal is marked.
void Finish(const Journal& journal) {
  for (const Journal::Step& step : journal.steps)
    if (step.kind == Journal::Emptied) ::rmdir(QFile::encodeName(journal.InTarget(step.rel)).constData());
  QDir(journal.trash).removeRecursively();
}

enum class Settled {
  Done,        // the old site is back, or the new one finished; nothing of the move is left
  Incomplete,  // the old site could not be put back whole: the trash and build folders stay
  Unreadable,  // the journal cannot be read: the trash folder stays with what it holds
};

// Settles what the ended Install whose trash folder is `trash` left: the old site back, or the
// new one finished.
Settled Settle(const QString& trash, QString* staging) {
  Journal journal;
  switch (journal.Read(trash)) {
    case Journal::Found::None:
      QDir(trash).removeRecursively();
      return Settled::Done;
    case Journal::Found::Unreadable:
      return Settled::Unreadable;
    case Journal::Found::Read:
      break;
  }
  *staging = journal.staging;
  if (journal.done) {
    Finish(journal);
    return Settled::Done;
  }
  if (!RollBack(journal)) return Settled::Incomplete;
  QDir(trash).removeRecursively();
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
}

QStringList claExportTarget::RemoveStale(const QString& target) {
  const QFileInfo info(target);
  const QDir parent(info.absolutePath());
  const QStringList names = parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  const auto ended = [&](const QString& name) { return Ended(name, info.fileName()); };
  // The moves an ended Install left half made are settled first: their build folders hold the
  // files that go back there.
  QSet<QString> kept;
  QList<Owner> unread;  // owners of journals that cannot be read: all their folders stay
  QStringList unreadable;
  const QString trashPrefix = u'.' + info.fileName() + u'.' + kTrashTag + u'-';
  for (const QString& name : names) {
    if (!name.startsWith(trashPrefix) || !ended(name)) continue;
    QString staging;
    const Owner owner = OwnerOf(name, info.fileName());
    switch (Settle(parent.filePath(name), &staging)) {
      case Settled::Done:
        break;
      case Settled::Incomplete:
        kept.insert(name);
        kept.insert(QFileInfo(staging).fileName());
        break;
      case Settled::Unreadable:
        kept.insert(name);
        unread.append(owner);
        unreadable.append(parent.filePath(name));
        break;
    }
  }
  // Listed again: a settling may have made a build folder anew to put files back into.
  for (const QString& name : parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks))
    if (!kept.contains(name) && ended(name) && !unread.contains(OwnerOf(name, info.fileName())))
      QDir(parent.filePath(name)).removeRecursively();
  return unreadable;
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
  for (const QString& folder : RemoveStale(mFolder))
    if (!mKeptAside.contains(folder)) mKeptAside.append(folder);
}

QString claExportTarget::KeptAsideText() const {
  QStringList shown;
  for (const QString& folder : mKeptAside) shown << QDir::toNativeSeparators(folder);
  return shown.isEmpty() ? QString()
                         : Multilingual::GetString(QStringLiteral("ProjectExportOldFilesKept"), QDir::toNativeSeparators(mFolder),
                                                   shown.join(QStringLiteral(", ")));
}

bool claExportTarget::HoldsOnlyThisSite() {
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
  // What builds of this target left that were ended before they could remove it.
  SettleBeside();
  Record(mFolder);
  mStaging = MakeSibling(mFolder, kStagingTag, &mSlot);
  if (mStaging.isEmpty())
    throw claIOException(QStringLiteral("No folder for the build can be made beside %1.").arg(mFolder));
  return mStaging;
}

void claExportTarget::DiscardStaging() {
  // Empty once the build folder itself became the target. With system calls alone, from the path
  // kept since the folder was made: a build that ran out of memory leaves none beside the target.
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
}

bool claExportTarget::Install() {
  QStringList files;
  QStringList folders;
  Tree(mStaging, &files, &folders);
  const QDir target(mFolder);
  const QDir staging(mStaging);

  // Files in the way that no export of this site made and nobody agreed to replace.
  if (!mConsented) {
    QStringList foreign;
    for (const QString& rel : std::as_const(files)) {
      const QString path = target.filePath(rel);
      if (Exists(path) && !QFileInfo(path).isDir() && !mOldListing.contains(rel) && rel != ListingName)
        foreign.append(QDir::toNativeSeparators(rel));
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
  // into place with the site, in the same step.
  {
    claSafeFile listing(staging.filePath(ListingName));
    QByteArray text = "Solvanto export\nWebsiteId\t" + QByteArray::number(mWebsiteId) + '\n';
    for (const QString& rel : std::as_const(folders)) text += rel.toUtf8() + '\n';
    for (const QString& rel : std::as_const(files)) text += rel.toUtf8() + '\n';
    QString why;
    if (!listing.Open(&why) || listing.Device().write(text) != text.size() || !listing.Commit(&why))
      return fail(why.isEmpty() ? ListingName : why);
  }
  const int killAfter = KillAfterMoves();
  int moves = 0;
  const auto moved = [&] {
    if (++moves == killAfter) ::raise(SIGKILL);
  };

  // Every file of the build on the disk before it takes the place of anything: a power cut after
  // the move then finds the new site whole, and the old one goes only after that.
  if (QString why; !claSafeFile::SyncFileSystem(mStaging, &why)) return fail(why);

  if (!Exists(mFolder)) {
    // The whole site in one rename.
    if (!Rename(mStaging, mFolder)) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    moved();
    claSafeFile::SyncFolder(QFileInfo(mFolder).absolutePath());
    if (mSlot >= 0) Release(gStagings[mSlot]);
    mSlot = -1;
    mStaging.clear();
    return true;
  }

  // The target holds files: the old export's and the user's. Every step is planned before the
  // first is made, and recorded: the old export's files and the files being replaced go to a
  // folder beside the target, the new ones come from the build.
  Journal journal;
  journal.target = QDir::cleanPath(QFileInfo(mFolder).absoluteFilePath());
  journal.staging = mStaging;
  QSet<QString> aside;
  QStringList old(mOldListing.cbegin(), mOldListing.cend());
  old.sort();
  old.append(ListingName);
  for (const QString& rel : std::as_const(old)) {
    const QString path = target.filePath(rel);
    if (rel.endsWith(QLatin1Char('/')) || !Exists(path) || (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()))
      continue;
    journal.steps.append({Journal::Aside, rel});
    aside.insert(rel);
  }
  for (const QString& rel : std::as_const(files)) {
    const QString path = target.filePath(rel);
    const QFileInfo there(path);
    // A folder of the user's where the export has a file is never moved away.
    if (there.isDir() && !there.isSymLink()) return fail(rel);
    if (Exists(path) && !aside.contains(rel)) {
      journal.steps.append({Journal::Aside, rel});
      aside.insert(rel);
    }
  }
  for (const QString& rel : std::as_const(folders)) {
    const QString path = target.filePath(rel);
    if (QFileInfo(path).isDir()) continue;
    if (Exists(path) && !aside.contains(QDir::cleanPath(rel))) return fail(rel);
    journal.steps.append({Journal::Made, rel});
  }
  for (const QString& rel : std::as_const(files)) journal.steps.append({Journal::Placed, rel});
  journal.steps.append({Journal::Placed, ListingName});
  // Folders of the old export that the new one has not; the deepest first.
  QStringList oldFolders;
  for (const QString& rel : std::as_const(old))
    if (rel.endsWith(QLatin1Char('/')) && !folders.contains(rel)) oldFolders.append(rel);
  std::sort(oldFolders.begin(), oldFolders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& rel : std::as_const(oldFolders)) journal.steps.append({Journal::Emptied, rel});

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

  for (const Journal::Step& step : std::as_const(journal.steps)) {
    const QString there = journal.InTarget(step.rel);
    bool done = true;
    switch (step.kind) {
      case Journal::Aside:
        done = QDir().mkpath(QFileInfo(journal.Moved(step.rel)).absolutePath()) && Rename(there, journal.Moved(step.rel));
        break;
      case Journal::Made:
        done = ::mkdir(QFile::encodeName(there).constData(), 0777) == 0;
        break;
      case Journal::Placed:
        done = Rename(journal.InStaging(step.rel), there);
        break;
      case Journal::Emptied:
        continue;
    }
    if (!done) {
      const QString why = QString::fromLocal8Bit(std::strerror(errno));
      // What could not be put back stays in the trash folder, which the next export settles.
      if (RollBack(journal)) QDir(journal.trash).removeRecursively();
      return fail(step.rel + QStringLiteral(": ") + why);
    }
    moved();
  }
  // The copies onto a target of its own file system, and the renames, on the disk before the mark
  // lets the old files go.
  QString why;
  journal.done = true;
  const QByteArray text = journal.Text();
  claSafeFile record(QDir(journal.trash).filePath(kJournalName));
  if (!claSafeFile::SyncFileSystem(mFolder, &why) || !record.Open(&why) || record.Device().write(text) != text.size() ||
      !record.Commit(&why)) {
    // Unmarked, the journal undoes the moves: now, or in the next export should this fail too. A
    // commit may fail after its rename: the mark is taken back first.
    journal.done = false;
    const QByteArray unmarked = journal.Text();
    claSafeFile back(QDir(journal.trash).filePath(kJournalName));
    if (back.Open() && back.Device().write(unmarked) == unmarked.size()) back.Commit();
    if (RollBack(journal)) QDir(journal.trash).removeRecursively();
    return fail(why.isEmpty() ? kJournalName : why);
  }
  Finish(journal);
  return true;
}

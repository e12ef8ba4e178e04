#pragma once

#include "claRunOwner.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <climits>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// What the mechanisms of an export target (claTargetLock, claTargetMove, claTargetSettling) share:
// the names of the folders a build makes beside its target and whose they are, and the items of a
// target reached through the handles of real folders, one at a time (openat with O_NOFOLLOW), so
// that no link leads out of them. Any thread may call these; the slots of build folders are read
// by a signal handler too, without a lock or an allocation.
namespace claTarget {

constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// The path of an item, resolved as far as it exists, so that links and ".." cannot hide that two
// paths name the same folder.
QString Resolved(const QString& path);
// A relative path read from a listing that stays inside the folder it is relative to.
bool IsInside(const QString& rel);
// Relative paths of every item below `root`: files and links in `files`, real folders in
// `folders` (with a closing "/"). Links are not followed.
void Tree(const QString& root, QStringList* files, QStringList* folders);
bool Exists(const QString& path);

// The folders a build makes beside its target: ".TARGET.TAG-PID-NNNNNN~MARK", the process that
// owns one named in it with its mark (claRunOwner), so that a later build knows one whose owner
// is gone (killed, or cut off by a power failure) from one that another build, here or on another
// machine, is still writing. Versions before marks wrote no "~MARK": their folders stay.
extern const QString kStagingTag;
extern const QString kTrashTag;

struct Owner {
  qint64 pid = 0;  // 0 for a name of another kind
  QString mark;    // empty in the names of versions before marks
  bool operator==(const Owner&) const = default;
};

// The owner of a folder named so beside `target`.
Owner OwnerOf(const QString& name, const QString& targetName);
// Whose the folder `name` beside the target is.
claRunOwner::Verdict VerdictOf(const QString& name, const QString& targetName);
// Whether the owner of the folder `name` beside the target is gone.
bool Ended(const QString& name, const QString& targetName);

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
Handle OpenFolderAt(int at, const QByteArray& name);
bool StatAt(int at, const QByteArray& name, struct stat* status);
bool ExistsAt(int at, const QByteArray& name);
// The components of a relative path a journal names, each a plain name: none empty, "." or ".."
// (a folder's closing "/" aside). False for any other path.
bool Components(const QString& rel, QList<QByteArray>* parts);
// The folder that holds `rel` below the folder open as `root`, reached through real folders only
// (made where missing when `make`), and the name of `rel` in it. Not open for a path that is no
// plain relative one, or whose way leads through a link or a file.
Handle FolderOf(int root, const QString& rel, QByteArray* leaf, bool make);

// A place of one item: the folder that holds it and its name there.
struct At {
  Handle folder;
  QByteArray name;
  bool Open() const { return folder.Open(); }
};
At Place(int root, const QString& rel, bool make);
bool ExistsAt(const At& at);

// `name` in the folder open as `folderFd`, and all it holds, removed with system calls alone.
// Entries another thread adds meanwhile are looked for again, a few rounds. A folder its listing
// names as one (`kind`) is not tried as a file first. Async-signal-safe.
void RemoveAt(int folderFd, const char* name, int depth, unsigned char kind = DT_UNKNOWN);
// The item at `path` and all it holds, with system calls alone. Async-signal-safe.
void RemoveNow(const char* path);

// The build folders a signal or memory that ran out may have to remove before the process ends:
// kept in storage of their own, read by claExportTarget::RemoveStagingsNow without a lock or an
// allocation.
struct Slot {
  std::atomic<bool> claimed{false};  // taken by a target
  std::atomic<bool> used{false};     // its path is written
  char path[PATH_MAX] = {};
};
extern Slot gStagings[8];
// The slot that holds `path` now, -1 when none could take it.
int Register(const QString& path);
void Release(Slot& slot);
void Unregister(const QString& path);

// A new folder beside `target` under a name nobody uses, made in the same step as the name is taken.
// A build folder (`known`) is known to RemoveStagingsNow before it exists, so that a signal between
// the two steps cannot leave it: its name holds this process's id, so no running build of another
// process owns a folder of that name.
QString MakeSibling(const QString& target, const QString& tag, int* known);

}  // namespace claTarget

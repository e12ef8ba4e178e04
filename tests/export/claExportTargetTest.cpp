// The move of a built site into its target, ended part way by SIGKILL (or a power cut): the next
// export of that target finds the old site or the new one, each with its listing and with the
// user's own files kept, and nothing left beside the folder. A signal as the build folder is made
// leaves no build folder. The exports run in child processes, so that the kill ends one at a
// chosen rename (the test hook SOLVANTO_TEST_KILL_AFTER_MOVES), at a chosen removal of the old
// site's files (this binary's own unlink and rmdir, below), and the signal comes at any moment.
#include "Multilingual.h"
#include "claException.h"
#include "claExportTarget.h"
#include "claFileWriter.h"
#include "claHost.h"
#include "claRunOwner.h"
#include "claSafeFile.h"
#include "claSiteFileSync.h"
#include "claTargetLock.h"
#include "claTargetSettling.h"
#include "claTextFile.h"
#include "support/claAddressSpaceRoom.h"
#include "support/claOtherUserFolder.h"
#include "support/claSmallDisk.h"
#include "support/claUnprivilegedUser.h"
#include "support/claWaitFor.h"
#include "claFolderSnapshot.h"
#include "claHeldByTarget.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <sched.h>
#include <cstring>
#include <string>
#include <cstdlib>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// This binary's removals and syncs, ahead of the C library's (the program's libraries and Qt find
// them first): each is passed on, and, when a test asks, the order of the syncs and removals is
// recorded, and the process is killed at a chosen removal inside a move's trash folder.
namespace trace {
std::atomic<int> gKillAt{-1};      // removals inside a trash folder let through before SIGKILL
std::atomic<int> gRemovals{0};
std::atomic<int> gStagingKillAt{-1};  // removals inside a build folder let through before SIGKILL
std::atomic<int> gStagingRemovals{0};
std::atomic<bool> gRecording{false};
std::atomic<int> gRenamesLeft{-1};  // renames let through before every further one fails; -1 all
std::atomic<int> gStopAfter{-1};    // renames after which the process stops itself (SIGSTOP); -1 none
std::atomic<int> gRenamed{0};
std::function<void()> gAfterFirstRename;  // run once, after the next rename
std::string gHookTo;                      // the place a rename puts an item at after which gAfterRename runs, once
std::function<void()> gAfterRename;
std::mutex gLock;
struct Event {
  char kind;  // 's' a file system synced, 'f' a file synced, 'u' a removal, 'r' a rename (to `path`)
  std::string path;
  dev_t device = 0;  // of a file system synced; 0 for every one
};
std::vector<Event> gEvents;  // under gLock

std::string PathOf(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}
std::string PathAt(int dirfd, const char* name) {
  if (name[0] == '/' || dirfd == AT_FDCWD) return name;
  return PathOf(dirfd) + '/' + name;
}
void Record(char kind, std::string path, dev_t device = 0) {
  if (!gRecording.load()) return;
  const std::lock_guard<std::mutex> guard(gLock);
  gEvents.push_back({kind, std::move(path), device});
}
dev_t DeviceOf(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? status.st_dev : dev_t(-1);
}
// Whether a test looks at removals now: otherwise they pass on asking for nothing.
bool Watched() { return gRecording.load() || gKillAt.load() >= 0 || gStagingKillAt.load() >= 0; }
void Removing(const std::string& path) {
  Record('u', path);
  if (path.find(".solvanto-export-") != std::string::npos && path.find(".solvanto-export-old-") == std::string::npos) {
    const int at = gStagingKillAt.load();
    if (at >= 0 && gStagingRemovals.fetch_add(1) >= at) ::raise(SIGKILL);
    return;
  }
  if (path.find(".solvanto-export-old-") == std::string::npos) return;
  const int at = gKillAt.load();
  if (at >= 0 && gRemovals.load() >= at) ::raise(SIGKILL);
  gRemovals.fetch_add(1);
}
template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace trace

extern "C" {
int unlink(const char* path) {
  static const auto next = trace::Next<int (*)(const char*)>("unlink");
  if (trace::Watched()) trace::Removing(path);
  return next(path);
}
int rmdir(const char* path) {
  static const auto next = trace::Next<int (*)(const char*)>("rmdir");
  if (trace::Watched()) trace::Removing(path);
  return next(path);
}
int unlinkat(int dirfd, const char* path, int flags) {
  static const auto next = trace::Next<int (*)(int, const char*, int)>("unlinkat");
  if (trace::Watched()) trace::Removing(trace::PathAt(dirfd, path));
  return next(dirfd, path, flags);
}
int remove(const char* path) {
  static const auto next = trace::Next<int (*)(const char*)>("remove");
  if (trace::Watched()) trace::Removing(path);
  return next(path);
}
int renameat(int from, const char* a, int to, const char* b) {
  static const auto next = trace::Next<int (*)(int, const char*, int, const char*)>("renameat");
  if (trace::gRenamesLeft.load() >= 0 && trace::gRenamesLeft.fetch_sub(1) <= 0) {
    trace::gRenamesLeft.store(0);
    errno = EIO;
    return -1;
  }
  if (trace::gRecording.load()) trace::Record('r', trace::PathAt(to, b));
  const int renamed = next(from, a, to, b);
  // A pause in the middle of a move, as Ctrl+Z or a stalled machine makes one.
  if (const int stop = trace::gStopAfter.load(); stop > 0 && trace::gRenamed.fetch_add(1) + 1 == stop) ::raise(SIGSTOP);
  if (trace::gAfterFirstRename) std::exchange(trace::gAfterFirstRename, nullptr)();
  if (trace::gAfterRename && trace::PathAt(to, b) == trace::gHookTo) std::exchange(trace::gAfterRename, nullptr)();
  return renamed;
}
int rename(const char* a, const char* b) {
  static const auto next = trace::Next<int (*)(const char*, const char*)>("rename");
  if (trace::gRecording.load()) trace::Record('r', b);
  return next(a, b);
}
int fsync(int fd) {
  static const auto next = trace::Next<int (*)(int)>("fsync");
  if (trace::gRecording.load()) trace::Record('f', trace::PathOf(fd));
  return next(fd);
}
int fdatasync(int fd) {
  static const auto next = trace::Next<int (*)(int)>("fdatasync");
  if (trace::gRecording.load()) trace::Record('f', trace::PathOf(fd));
  return next(fd);
}
int syncfs(int fd) {
  static const auto next = trace::Next<int (*)(int)>("syncfs");
  if (trace::gRecording.load()) trace::Record('s', trace::PathOf(fd), trace::DeviceOf(fd));
  return next(fd);
}
void sync() {
  static const auto next = trace::Next<void (*)()>("sync");
  trace::Record('s', "/");
  next();
}
}

namespace {

// Files with their bytes, and folders (their path with a closing "/", no bytes). A listing's
// lines are sorted: two builds list the same files in the order their folders give them.
using Tree = QMap<QString, QByteArray>;

// The site a folder holds: a run's mark in it is none of the site's (Beside names one a run left).
Tree Snapshot(const QString& root) {
  Tree tree;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(root).relativeFilePath(path);
    if (claTargetLock::IsMarkName(rel)) continue;
    if (QFileInfo(path).isDir()) {
      tree.insert(rel + u'/', {});
      continue;
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QByteArray bytes = file.readAll();
    if (rel == claExportTarget::ListingName) {
      QList<QByteArray> lines = bytes.split('\n');
      std::sort(lines.begin() + std::min<qsizetype>(2, lines.size()), lines.end());
      bytes = lines.join('\n');
    }
    tree.insert(rel, bytes);
  }
  return tree;
}

void Write(const QString& root, const Tree& tree) {
  for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
    const QString path = QDir(root).filePath(it.key());
    if (it.key().endsWith(u'/')) {
      ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
      continue;
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(it.value());
  }
}

// The folders beside `target` that its exports make while they run.
QStringList Beside(const QString& target) {
  const QFileInfo info(target);
  return QDir(info.absolutePath())
      .entryList({u'.' + info.fileName() + QStringLiteral(".solvanto-export*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The marks in `target` that its runs make while they hold it, left there.
QStringList MarksIn(const QString& target) {
  QStringList marks = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  marks.removeIf([](const QString& name) { return !claTargetLock::IsMarkName(name); });
  return marks;
}

constexpr qint64 kSite = 4711;

// One export of `site` into `target`, as the window and the command line make it.
bool Export(const QString& target, const Tree& site) {
  claExportTarget export_(target, kSite);
  if (!export_.HoldsOnlyThisSite()) return false;
  const QString staging = export_.MakeStaging();
  Write(staging, site);
  return export_.Install();
}

enum class Ended { Killed, Installed, Refused };

// The same export in a process of its own that SIGKILL ends after its `moves`-th rename.
Ended ExportKilledAfter(int moves, const QString& target, const Tree& site) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    qputenv("SOLVANTO_TEST_KILL_AFTER_MOVES", QByteArray::number(moves));
    ::_exit(Export(target, site) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Ended::Killed;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Ended::Installed : Ended::Refused;
}

// The same export killed once `removals` items of the old site's trash folder are gone, before the next.
Ended ExportKilledAtRemoval(int removals, const QString& target, const Tree& site) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    trace::gRemovals.store(0);
    trace::gKillAt.store(removals);
    ::_exit(Export(target, site) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Ended::Killed;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Ended::Installed : Ended::Refused;
}

// The trash folder beside `target` (a move's, holding its journal and the old site's files).
QString TrashBeside(const QString& target) {
  const QFileInfo info(target);
  const QStringList names = QDir(info.absolutePath())
                                .entryList({u'.' + info.fileName() + QStringLiteral(".solvanto-export-old-*")},
                                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  return names.size() == 1 ? QDir(info.absolutePath()).filePath(names.front()) : QString();
}

// Every item below `root`, each folder after what it holds.
QStringList Removable(const QString& root) {
  QStringList items;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) items << it.next();
  std::stable_sort(items.begin(), items.end(), [](const QString& a, const QString& b) { return a.count(u'/') > b.count(u'/'); });
  return items;
}

// Sites of three pages; the second changes one, drops one with its folder, adds one with a folder.
const Tree kOldSite = {{"index.html", "<p>old index</p>"},
                       {"about.html", "<p>about</p>"},
                       {"media/", {}},
                       {"media/a.png", "old picture"},
                       {"media/old/", {}},
                       {"media/old/only-old.png", "gone next time"},
                       {"support/", {}},
                       {"support/global_style.css", "p { color: red }"}};
const Tree kNewSite = {{"index.html", "<p>new index</p>"},
                       {"contact.html", "<p>contact</p>"},
                       {"media/", {}},
                       {"media/a.png", "new picture"},
                       {"media/new/", {}},
                       {"media/new/b.png", "added"},
                       {"support/", {}},
                       {"support/global_style.css", "p { color: blue }"}};
// What the user put into the exported folder: never the export's to take.
const Tree kUsersFiles = {{"notes.txt", "mine"}, {"media/mine.txt", "mine too"}, {"mine/", {}}, {"mine/keep.txt", "kept"}};

// The move of `export_`, its flushes, renames and removals recorded (trace::gEvents, emptied first).
bool InstallTraced(claExportTarget& export_) {
  {
    const std::lock_guard<std::mutex> guard(trace::gLock);
    trace::gEvents.clear();
  }
  trace::gRecording.store(true);
  const bool installed = export_.Install();
  trace::gRecording.store(false);
  return installed;
}

// What an export replaces: an earlier export of the old site into `target`, with the user's own
// files added since.
void ExportOldSiteWithUsersFiles(const QString& target) {
  ASSERT_TRUE(Export(target, kOldSite));
  Write(target, kUsersFiles);
}

}  // namespace

TEST(ExportTarget, AKillAtAnyMoveOfTheSiteLeavesTheOldSiteOrTheNewOneForTheNextExport) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  // Made here, so that the exporting children record their targets in it rather than each in one of its own.
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const struct {
    const char* name;
    bool oldSite;  // the target holds an earlier export of the site, and the user's files
    bool ownDisk;  // the target is a file system of its own: its files come by copies
  } cases[] = {{"over an earlier export and the user's files", true, false},
               {"into a folder not there yet", false, false},
               {"onto a file system of its own", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString root = temp.filePath(QString::fromLatin1(c.name).left(4));
    std::vector<std::unique_ptr<claSmallDisk>> disks;
    // A target of its own file system, where one can be mounted.
    const auto prepare = [&](const QString& target) {
      if (!c.ownDisk) return true;
      disks.push_back(std::make_unique<claSmallDisk>(target, qint64(4) << 20));
      return disks.back()->Mounted();
    };
    // What the target holds before the export, and after one that nothing ended.
    const QString before = root + QStringLiteral("/before/site");
    if (c.oldSite) {
      ASSERT_NO_FATAL_FAILURE(ExportOldSiteWithUsersFiles(before));
    }
    const Tree old = c.oldSite ? Snapshot(before) : Tree();
    const QString after = root + QStringLiteral("/after/site");
    if (!prepare(after)) {
      std::printf("[ SKIPPED  ] %s: %s\n", c.name, qPrintable(disks.back()->Why()));
      continue;
    }
    if (c.oldSite) Write(after, old);
    ASSERT_TRUE(Export(after, kNewSite));
    const Tree built = Snapshot(after);
    ASSERT_TRUE(built.contains(claExportTarget::ListingName));

    int killed = 0;
    for (int moves = 1;; ++moves) {
      SCOPED_TRACE("killed after rename " + std::to_string(moves));
      const QString target = root + QStringLiteral("/k%1/site").arg(moves);
      ASSERT_TRUE(prepare(target));
      if (c.oldSite) Write(target, old);
      const Ended ended = ExportKilledAfter(moves, target, kNewSite);
      ASSERT_NE(ended, Ended::Refused);
      if (ended == Ended::Installed) break;
      ++killed;
      // The next export settles what the killed one left before it judges the folder.
      {
        claExportTarget next(target, kSite);
        EXPECT_TRUE(next.HoldsOnlyThisSite()) << "the folder no longer holds the site's listing";
        const Tree found = QFileInfo::exists(target) ? Snapshot(target) : Tree();
        EXPECT_TRUE(found == old || found == built) << "a mix: " << QStringList(found.keys()).join(u' ').toStdString();
        EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
      }
      ASSERT_TRUE(Export(target, kNewSite));
      EXPECT_EQ(Snapshot(target), built);
      EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
    }
    // Every file of the old site aside, each folder made, each file placed: one kill for each.
    EXPECT_GE(killed, c.oldSite ? 10 : 1);
  }
}

// A signal as the build folder is made: the process removes its build folders before it ends, the
// one being made included, whatever moment the signal comes at.
TEST(ExportTarget, ASignalAsTheBuildFolderIsMadeLeavesNone) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QString target = temp.filePath(QStringLiteral("site"));
  int signalled = 0;
  for (int round = 0; round < 300; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      // As the command line's build ends on a signal: its build folders go, with system calls alone.
      struct sigaction action {};
      action.sa_handler = [](int number) {
        claExportTarget::RemoveStagingsNow();
        ::_exit(128 + number);
      };
      ::sigaction(SIGTERM, &action, nullptr);
      for (bool told = false;;) {
        claExportTarget export_(target, kSite);
        export_.MakeStaging();
        export_.DiscardStaging();
        if (!std::exchange(told, true)) [[maybe_unused]] const ssize_t written = ::write(ready[1], "r", 1);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // A moment of no meaning of its own: somewhere in the making or removal of a folder.
    for (quint32 spin = QRandomGenerator::global()->bounded(20000u); spin > 0; --spin) asm volatile("");
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "round " << round;
    ++signalled;
    ASSERT_TRUE(Beside(target).isEmpty()) << "round " << round << ": " << Beside(target).join(u' ').toStdString();
  }
  EXPECT_EQ(signalled, 300);
}

// A signal on one thread while a page's thread writes into the build folder: that thread would make
// the folder again on its way to a file (as QDir::mkpath does) between the removal and the end of
// the process. Whoever ends the process holds its other threads first, so the folder stays gone.
TEST(ExportTarget, ASignalWhileAnotherThreadWritesLeavesNoBuildFolder) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QString target = temp.filePath(QStringLiteral("site"));
  for (int round = 0; round < 20; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      struct sigaction action {};
      action.sa_handler = [](int number) {
        claExportTarget::RemoveStagingsNow();
        // What the program does next (its reason written to a terminal that may be slow) gives
        // the other threads their turn.
        for (int turn = 0; turn < 200; ++turn) ::sched_yield();
        ::_exit(128 + number);
      };
      ::sigaction(SIGTERM, &action, nullptr);
      static claExportTarget export_(target, kSite);
      static QByteArray staging = QFile::encodeName(export_.MakeStaging());
      static std::atomic<int> written{0};
      std::thread([] {
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &only, nullptr);
        const QByteArray images = staging + "/images", file = images + "/photo.jpg";
        for (;;) {
          ::mkdir(staging.constData(), 0777);
          ::mkdir(images.constData(), 0777);
          const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
          if (fd >= 0) ::close(fd);
          written.fetch_add(1);
        }
      }).detach();
      while (written.load() == 0) ::sched_yield();
      [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "round " << round;
    ASSERT_TRUE(Beside(target).isEmpty()) << "round " << round << ": " << Beside(target).join(u' ').toStdString();
  }
}

// A kill once the move is done, while its trash folder goes: whatever order the old site's files,
// the journal and its mark go in (a tmpfs lists the newest first, ext4 by a hash of the names),
// the next export finishes the move, and never puts the old site back over the new one, nor a mix.
TEST(ExportTarget, AKillAfterTheMoveIsDoneLeavesTheNewSiteWhateverOrderItsTrashGoesIn) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QString before = temp.filePath(QStringLiteral("before/site"));
  ASSERT_NO_FATAL_FAILURE(ExportOldSiteWithUsersFiles(before));
  const Tree old = Snapshot(before);
  const QString after = temp.filePath(QStringLiteral("after/site"));
  Write(after, old);
  ASSERT_TRUE(Export(after, kNewSite));
  const Tree built = Snapshot(after);

  const auto isJournal = [](const QString& path) { return QFileInfo(path).fileName() == u"journal"; };
  const struct {
    const char* name;
    std::function<void(QStringList&)> order;
  } orders[] = {
      {"as the file system lists them", [](QStringList&) {}},
      {"the journal first", [&](QStringList& items) { std::stable_partition(items.begin(), items.end(), isJournal); }},
      {"the journal last",
       [&](QStringList& items) { std::stable_partition(items.begin(), items.end(), [&](const QString& p) { return !isJournal(p); }); }},
  };
  int round = 0;
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    for (int removed = 0;; ++removed) {
      SCOPED_TRACE("killed after " + std::to_string(removed) + " removals");
      const QString target = temp.filePath(QStringLiteral("k%1/site").arg(++round));
      Write(target, old);
      // Killed as the trash folder is about to go: the move is whole, its journal says so.
      ASSERT_EQ(ExportKilledAtRemoval(0, target, kNewSite), Ended::Killed);
      const QString trash = TrashBeside(target);
      ASSERT_FALSE(trash.isEmpty()) << Beside(target).join(u' ').toStdString();
      QStringList items = Removable(trash);
      order.order(items);
      if (removed > items.size()) break;
      for (const QString& item : items.mid(0, removed))
        ASSERT_TRUE(QFileInfo(item).isDir() ? QDir().rmdir(item) : QFile::remove(item)) << item.toStdString();
      claExportTarget next(target, kSite);
      EXPECT_TRUE(next.HoldsOnlyThisSite());
      const Tree found = Snapshot(target);
      EXPECT_TRUE(found == built) << (found == old ? "the finished move was rolled back" : "a mix: ")
                                  << QStringList(found.keys()).join(u' ').toStdString();
      EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
    }
  }
}

// The same kill, by the system's own order of the removal, on a tmpfs (which lists the journal's
// mark before the journal) and on the file system of the temporary folder: after each removal.
TEST(ExportTarget, AKillAsTheTrashFolderGoesOnATmpfsNeverRollsTheMoveBack) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  struct statfs shm {};
  const bool tmpfs = ::statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK) == 0;
  std::unique_ptr<QTemporaryDir> onTmpfs;
  std::unique_ptr<claSmallDisk> disk;
  QStringList roots = {temp.filePath(QStringLiteral("disk"))};
  if (tmpfs) {
    onTmpfs = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/solvanto-test-XXXXXX"));
    ASSERT_TRUE(onTmpfs->isValid());
    roots << onTmpfs->path();
  } else {
    disk = std::make_unique<claSmallDisk>(temp.filePath(QStringLiteral("tmpfs")), qint64(16) << 20);
    if (!disk->Mounted()) GTEST_SKIP() << "no tmpfs to be had: " << disk->Why().toStdString();
    roots << temp.filePath(QStringLiteral("tmpfs"));
  }
  for (const QString& root : roots) {
    SCOPED_TRACE(root.toStdString());
    const QString before = root + QStringLiteral("/before/site");
    ASSERT_NO_FATAL_FAILURE(ExportOldSiteWithUsersFiles(before));
    const Tree old = Snapshot(before);
    const QString after = root + QStringLiteral("/after/site");
    Write(after, old);
    ASSERT_TRUE(Export(after, kNewSite));
    const Tree built = Snapshot(after);
    int killed = 0;
    for (int removed = 0;; ++removed) {
      SCOPED_TRACE("killed after " + std::to_string(removed) + " removals");
      const QString target = root + QStringLiteral("/k%1/site").arg(removed);
      Write(target, old);
      const Ended ended = ExportKilledAtRemoval(removed, target, kNewSite);
      ASSERT_NE(ended, Ended::Refused);
      if (ended == Ended::Installed) break;
      ++killed;
      claExportTarget next(target, kSite);
      EXPECT_TRUE(next.HoldsOnlyThisSite());
      const Tree found = Snapshot(target);
      EXPECT_TRUE(found == built) << (found == old ? "the finished move was rolled back" : "a mix: ")
                                  << QStringList(found.keys()).join(u' ').toStdString();
      EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
    }
    // The journal, the old site's six files and their folders: a kill at each.
    EXPECT_GE(killed, 8);
  }
}

// A move killed part way whose journal is then found unreadable, empty or cut short: what it
// says cannot be undone, so nothing of its trash folder goes; the old site's files it moved aside
// stay there, and the export says where they are.
TEST(ExportTarget, AJournalThatCannotBeReadKeepsTheOldSitesFilesAndSaysWhere) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QString before = temp.filePath(QStringLiteral("before/site"));
  ASSERT_NO_FATAL_FAILURE(ExportOldSiteWithUsersFiles(before));
  const Tree old = Snapshot(before);

  const auto keepLines = [](int lines, int more) {
    return [lines, more](QByteArray& text) {
      qsizetype at = 0;
      for (int line = 0; line < lines; ++line) at = text.indexOf('\n', at) + 1;
      text.truncate(at + more);
    };
  };
  const struct {
    const char* name;
    std::function<void(QByteArray&)> damage;  // null: a journal that cannot be opened
  } rows[] = {
      {"unreadable", nullptr},
      {"empty", [](QByteArray& text) { text.clear(); }},
      {"cut to its header", keepLines(3, 0)},
      {"cut after two steps", keepLines(5, 0)},
      {"cut inside a step", keepLines(4, 3)},
      {"of other bytes", [](QByteArray& text) { text.fill('\xff'); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString target = temp.filePath(QString::fromLatin1(row.name).replace(u' ', u'-') + QStringLiteral("/site"));
    Write(target, old);
    // Three of the old site's files are aside when the kill comes.
    ASSERT_EQ(ExportKilledAfter(3, target, kNewSite), Ended::Killed);
    const QString trash = TrashBeside(target);
    ASSERT_FALSE(trash.isEmpty());
    const QString journal = trash + QStringLiteral("/journal");
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_TRUE(QFile::remove(journal));
    if (row.damage) {
      row.damage(text);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(text);
      file.close();
    } else {
      // Even for root, a folder cannot be read as a file.
      ASSERT_TRUE(QDir().mkdir(journal));
    }

    // Each run in turn, as one export ends before the next takes the folder.
    auto next = std::make_unique<claExportTarget>(target, kSite);
    next->HoldsOnlyThisSite();
    const QStringList nextKept = next->KeptAside();
    const QString nextText = next->KeptAsideText();
    next.reset();
    claExportTarget::RemoveEndedRuns();
    claExportTarget again(target, kSite);
    again.HoldsOnlyThisSite();
    again.MakeStaging();
    again.DiscardStaging();
    ASSERT_TRUE(QFileInfo(trash).isDir()) << "the folder with the old site's files went";
    // Every file of the old site and of the user is in the target or where the move put it.
    for (auto it = old.cbegin(); it != old.cend(); ++it) {
      if (it.key().endsWith(u'/')) continue;
      QFile there(QDir(target).filePath(it.key())), aside(trash + QStringLiteral("/moved/") + it.key());
      const bool found = (there.open(QIODevice::ReadOnly) && there.readAll() == it.value()) ||
                         (aside.open(QIODevice::ReadOnly) && aside.readAll() == it.value());
      EXPECT_TRUE(found) << it.key().toStdString() << " is lost";
    }
    // The trash folder, and the build folder of the same run that stays with it, each named.
    QString staging;
    for (const QString& name : Beside(target))
      if (!name.contains(QStringLiteral("solvanto-export-old-"))) staging = QFileInfo(target).absolutePath() + u'/' + name;
    ASSERT_FALSE(staging.isEmpty()) << "the killed run's build folder went";
    ASSERT_EQ(nextKept, (QStringList{trash, staging}));
    EXPECT_EQ(nextText, Multilingual::GetString(QStringLiteral("ProjectExportOldFilesKept"), QDir::toNativeSeparators(target),
                                                QDir::toNativeSeparators(trash)) +
                            u'\n' +
                            Multilingual::GetString(QStringLiteral("ProjectExportAlongsideFoldersLeft"), QDir::toNativeSeparators(target),
                                                    QDir::toNativeSeparators(staging)));
    EXPECT_TRUE(nextText.contains(QDir::toNativeSeparators(trash))) << nextText.toStdString();
    EXPECT_EQ(again.KeptAside(), (QStringList{trash, staging}));
  }
}

// Every file of the build is on the disk before the first file of the old site is removed: a
// power cut after the move can leave the old site or the new one, never files of neither.
TEST(ExportTarget, EveryBuiltFileIsOnTheDiskBeforeAnOldFileIsRemoved) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QString target = temp.filePath(QStringLiteral("site"));
  ASSERT_NO_FATAL_FAILURE(ExportOldSiteWithUsersFiles(target));

  claExportTarget export_(target, kSite);
  ASSERT_TRUE(export_.HoldsOnlyThisSite());
  const QString staging = export_.MakeStaging();
  Write(staging, kNewSite);
  ASSERT_TRUE(InstallTraced(export_));
  ASSERT_EQ(Snapshot(target).value(QStringLiteral("index.html")), kNewSite.value(QStringLiteral("index.html")));

  struct stat where {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &where), 0);
  const auto sameDisk = [&](const trace::Event& event) { return event.device == 0 || event.device == where.st_dev; };
  const std::lock_guard<std::mutex> guard(trace::gLock);
  QSet<QString> synced;
  bool wholeDisk = false;
  bool removedOld = false;
  for (const trace::Event& event : trace::gEvents) {
    const QString path = QString::fromStdString(event.path);
    if (event.kind == 's' && sameDisk(event)) wholeDisk = true;
    if (event.kind == 'f') synced << QFileInfo(path).fileName();
    if (event.kind != 'u' || !path.contains(QStringLiteral(".solvanto-export-old-")) || !path.contains(QStringLiteral("/moved/")))
      continue;
    removedOld = true;
    if (wholeDisk) break;
    for (auto it = kNewSite.cbegin(); it != kNewSite.cend(); ++it)
      if (!it.key().endsWith(u'/'))
        EXPECT_TRUE(synced.contains(QFileInfo(it.key()).fileName()))
            << it.key().toStdString() << " was not on the disk when " << event.path << " was removed";
    break;
  }
  EXPECT_TRUE(removedOld) << "no old file was removed";
}

// The flushes of a move wait for the files it moves, not for what other programs left unwritten on
// the same disk: a move of a few files syncs each file, and each folder whose names it changes,
// before the step that needs it (every built file before the site takes a place; the folders of
// the target after the renames into it, before the journal lets the old files go), and no whole
// file system. A move of many files syncs their file system once instead.
TEST(ExportTarget, AMoveOfFewFilesSyncsThoseAloneAndOfManyTheirFileSystem) {
  Tree many = kNewSite;
  for (int i = 0; i <= int(claSafeFile::kMostSyncedEach); ++i)
    many.insert(QStringLiteral("media/new/p%1.png").arg(i), QByteArray::number(i));
  struct Case {
    const char* name;
    bool overOldSite;
    const Tree& site;
  };
  for (const Case& c : {Case{"into an empty place", false, kNewSite}, Case{"over the old site", true, kNewSite},
                        Case{"many files into an empty place", false, many}, Case{"many files over the old site", true, many}}) {
    SCOPED_TRACE(c.name);
    const bool few = &c.site == &kNewSite;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_FALSE(Host().TempFolder().isEmpty());
    const QString target = QFileInfo(temp.filePath(QStringLiteral("site"))).absoluteFilePath();
    if (c.overOldSite) ASSERT_NO_FATAL_FAILURE(ExportOldSiteWithUsersFiles(target));

    claExportTarget export_(target, kSite);
    ASSERT_TRUE(export_.HoldsOnlyThisSite());
    const QString staging = export_.MakeStaging();
    Write(staging, c.site);
    ASSERT_TRUE(InstallTraced(export_));
    ASSERT_EQ(Snapshot(target).value(QStringLiteral("index.html")), c.site.value(QStringLiteral("index.html")));

    struct stat where {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &where), 0);
    const std::lock_guard<std::mutex> guard(trace::gLock);
    const auto inTarget = [&](const std::string& path) {
      const QString p = QString::fromStdString(path);
      return p == target || p.startsWith(target + u'/');
    };
    // Where the site first takes a place, and where the renames into the target end.
    qsizetype firstPlaced = -1, lastPlaced = -1;
    for (qsizetype i = 0; i < qsizetype(trace::gEvents.size()); ++i)
      if (trace::gEvents[size_t(i)].kind == 'r' && inTarget(trace::gEvents[size_t(i)].path)) {
        if (firstPlaced < 0) firstPlaced = i;
        lastPlaced = i;
      }
    ASSERT_GE(firstPlaced, 0) << "nothing was moved into the target";
    QSet<QString> syncedBefore, syncedAfter;
    bool wholeDisk = false;
    for (qsizetype i = 0; i < qsizetype(trace::gEvents.size()); ++i) {
      const trace::Event& event = trace::gEvents[size_t(i)];
      if (event.kind == 's' && (event.device == 0 || event.device == where.st_dev)) wholeDisk = true;
      if (event.kind != 'f') continue;
      if (i < firstPlaced) syncedBefore << QString::fromStdString(event.path);
      if (i > lastPlaced) syncedAfter << QString::fromStdString(event.path);
    }
    EXPECT_EQ(wholeDisk, !few) << (few ? "the whole file system was synced for a few files" : "many files were synced each");
    if (!few) continue;
    for (auto it = c.site.cbegin(); it != c.site.cend(); ++it) {
      const QString built = QDir::cleanPath(QDir(staging).filePath(it.key()));
      // A folder of the build counts only where the build folder itself becomes the target.
      if (it.key().endsWith(u'/') && c.overOldSite) continue;
      EXPECT_TRUE(syncedBefore.contains(built)) << built.toStdString() << " was not on the disk before the move";
    }
    if (!c.overOldSite) {
      EXPECT_TRUE(syncedBefore.contains(staging)) << "the build folder's names were not on the disk before the move";
      continue;
    }
    // The folders whose names the renames changed: the new file's, the new folder's, the top's.
    for (const char* folder : {"", "media", "media/new"}) {
      const QString path = QDir::cleanPath(QDir(target).filePath(QString::fromLatin1(folder)));
      EXPECT_TRUE(syncedAfter.contains(path)) << path.toStdString() << " was not on the disk before the old files went";
    }
  }
}

// A build folder or a move's trash folder beside the target is another run's: it goes only when
// that run is known to be gone, which takes the machine and the process's start as well as its
// number. A folder of another machine, or one whose mark cannot be read, stays, and so does its
// move: a build there may be writing it.
TEST(ExportTarget, AFolderOfAnotherMachineOrAnUnknownOwnerIsLeftAlone) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString target = temp.filePath(QStringLiteral("site"));
  ASSERT_TRUE(Export(target, kOldSite));
  const Tree old = Snapshot(target);

  QProcess ended;
  ended.start(QStringLiteral("/bin/true"));
  ASSERT_TRUE(ended.waitForStarted(10000));
  const qint64 gone = ended.processId();
  ASSERT_TRUE(ended.waitForFinished(10000));
  const qint64 parent = qint64(::getppid());
  const QString mine = claRunOwner::Mark();
  ASSERT_FALSE(mine.isEmpty());
  const QString start = mine.section(u'~', 0, 0), machine = mine.section(u'~', 1);
  const QString boot = start.section(u'.', 0, 0);
  ASSERT_FALSE(boot.isEmpty());
  ASSERT_FALSE(machine.isEmpty());
  const QString parentsMark = claRunOwner::MarkOf(parent);
  ASSERT_FALSE(parentsMark.isEmpty());
  const QString otherBoot = (boot == QStringLiteral("00000000") ? QStringLiteral("11111111") : QStringLiteral("00000000"));
  const struct {
    const char* name;
    qint64 pid;
    QString mark;  // empty: the name of a version before marks
    bool stays;
  } rows[] = {
      {"this machine's, its process gone", gone, boot + QStringLiteral(".12345~") + machine, false},
      {"this machine's, its number another process's by now", parent, boot + QStringLiteral(".1~") + machine, false},
      {"this machine's before it started again", parent, otherBoot + QStringLiteral(".1~") + machine, false},
      {"this machine's, its process running", parent, parentsMark, true},
      {"another machine's", gone, boot + QStringLiteral(".12345~0123456789ab"), true},
      {"another machine's, a number running here", parent, start + QStringLiteral("~0123456789ab"), true},
      {"of a machine that could not tell itself", gone, boot + QStringLiteral(".12345~"), true},
      {"of a start that could not be told", gone, QStringLiteral("~") + machine, true},
      {"of a version before marks, its process gone", gone, QString(), true},
      {"of a version before marks, its process running", parent, QString(), true},
  };
  const QString folder = QFileInfo(target).absolutePath();
  int row = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ++row;
    const QString suffix = QStringLiteral("%1-%2").arg(r.pid).arg(100000 + row) + (r.mark.isEmpty() ? QString() : u'~' + r.mark);
    const QString build = folder + QStringLiteral("/.site.solvanto-export-") + suffix;
    const QString trash = folder + QStringLiteral("/.site.solvanto-export-old-") + suffix;
    ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/media")));
    Write(build, {{"contact.html", "<p>contact</p>"}});
    // A move of that run that put the old index aside and the build's page in: undone, when that
    // run is gone, as it would be by the run that made it.
    ASSERT_TRUE(QDir().mkpath(trash + QStringLiteral("/moved")));
    ASSERT_TRUE(QFile::copy(QDir(target).filePath(QStringLiteral("about.html")), trash + QStringLiteral("/moved/about.html")));
    const QByteArray journal = "Solvanto move\ntarget\t" + QFile::encodeName(target).toPercentEncoding("/") + "\nstaging\t" +
                               QFile::encodeName(build).toPercentEncoding("/") + "\nT\tabout.html\nS\tcontact.html\nend\t2\n";
    Write(trash, {{"journal", journal}});
    ASSERT_TRUE(QFile::remove(QDir(target).filePath(QStringLiteral("about.html"))));

    claExportTarget next(target, kSite);
    next.HoldsOnlyThisSite();
    EXPECT_EQ(QFileInfo::exists(build), r.stays);
    EXPECT_EQ(QFileInfo::exists(trash), r.stays);
    EXPECT_EQ(QFileInfo::exists(QDir(target).filePath(QStringLiteral("about.html"))), !r.stays)
        << (r.stays ? "another run's move was undone under it" : "the ended move was not undone");
    // The next row starts from the whole old site.
    QDir(build).removeRecursively();
    QDir(trash).removeRecursively();
    Write(target, old);
  }
}

// A build that ran out of memory removes its folder with none left to ask for: the window's export
// then says that nothing was kept, and nothing is beside the target. The removal runs in a child
// whose heap and address space are taken up to the last allocation.
TEST(ExportTarget, ABuildFolderGoesWithNoMemoryLeftToAskFor) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime maps more address space than the cap leaves";
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QString target = temp.filePath(QStringLiteral("site"));
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    claExportTarget export_(target, kSite);
    const QString staging = export_.MakeStaging();
    for (int folder = 0; folder < 20; ++folder)
      for (int file = 0; file < 50; ++file) {
        const QString path = staging + QStringLiteral("/media/f%1/picture%2.png").arg(folder).arg(file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) out.write("x");
      }
    const QByteArray native = QFile::encodeName(staging);
    // Nothing more to be had: the address space capped where it stands, the heap taken.
    rlimit cap{};
    ::getrlimit(RLIMIT_AS, &cap);
    std::vector<void*> taken;
    taken.reserve(1 << 20);
    QFile status(QStringLiteral("/proc/self/status"));
    cap.rlim_cur = 0;
    if (status.open(QIODevice::ReadOnly))
      for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:")) cap.rlim_cur = rlim_t(line.mid(7).trimmed().split(' ').front().toLongLong()) << 10;
    if (cap.rlim_cur == 0 || ::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(3);
    for (size_t size = size_t(1) << 20; size >= 16; size /= 2)
      while (taken.size() < taken.capacity())
        if (void* block = std::malloc(size))
          taken.push_back(block);
        else
          break;
    int ended = 0;
    try {
      export_.DiscardStaging();
    } catch (const std::bad_alloc&) {
      ended = 2;
    }
    struct stat there {};
    ::_exit(ended ? ended : ::lstat(native.constData(), &there) == 0 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  ASSERT_NE(WEXITSTATUS(status), 3) << "the child's room could not be capped";
  EXPECT_NE(WEXITSTATUS(status), 2) << "the removal asked for memory and failed";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the build folder is still beside the target";
  EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
}

namespace {
// A folder name beside `target` of a run that is gone: "PID-NNNNNN~MARK", with this machine's
// boot and machine in the mark, so that its maker is known to be gone.
QString EndedSuffix(int row) {
  static const qint64 gone = [] {
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ended.waitForStarted(10000);
    const qint64 pid = ended.processId();
    ended.waitForFinished(10000);
    return pid;
  }();
  const QString mine = claRunOwner::Mark();
  const QString boot = mine.section(u'~', 0, 0).section(u'.', 0, 0), machine = mine.section(u'~', 1);
  return QStringLiteral("%1-%2~%3.12345~%4").arg(gone).arg(100000 + row).arg(boot, machine);
}

// A journal's line for a file the move placed, with the size and date `file` has now.
QByteArray PlacedLine(const QString& rel, const QString& file) {
  struct stat status {};
  EXPECT_EQ(::lstat(QFile::encodeName(file).constData(), &status), 0) << file.toStdString();
  return "S\t" + rel.toUtf8().toPercentEncoding("/") + '\t' + QByteArray::number(qint64(status.st_size)) + '\t' +
         QByteArray::number(qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec) + '\n';
}

QByteArray JournalText(const QString& target, const QString& staging, const QByteArray& steps, int count) {
  return "Solvanto move\ntarget\t" + QFile::encodeName(target).toPercentEncoding("/") + "\nstaging\t" +
         QFile::encodeName(staging).toPercentEncoding("/") + '\n' + steps + "end\t" + QByteArray::number(count) + '\n';
}

// What one planted row makes beside a target that holds an earlier export of the site.
struct Planted {
  QString root, target, outside, other, trash, build;
};
}  // namespace

// A trash folder and journal that somebody else planted beside the target, or that no longer
// stand for what they record, never make an export move or delete a file outside the target, nor
// one of the target's that the move did not place there as it is: they are left alone, and the
// export names them.
TEST(ExportTarget, APlantedOrStaleJournalMovesNothingItDidNotMakeAndIsNamed) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const struct {
    const char* name;
    // Plants the folders; answers what the export must name.
    std::function<QString(const Planted&)> plant;
  } rows[] = {
      {"a journal whose build folder is outside the target's",
       [](const Planted& p) {
         Write(p.trash, {{"journal", JournalText(p.target, p.outside, PlacedLine("index.html", p.target + "/index.html"), 1)}});
         return p.trash;
       }},
      {"a journal naming another target",
       [](const Planted& p) {
         Write(p.trash, {{"journal", JournalText(p.other, p.build, PlacedLine("page.html", p.other + "/page.html"), 1)}});
         return p.trash;
       }},
      {"a journal naming a path through a link in the target",
       [](const Planted& p) {
         EXPECT_TRUE(QFile::link(p.outside, p.target + "/link"));
         Write(p.trash, {{"journal", JournalText(p.target, p.build, PlacedLine("link/secret.txt", p.outside + "/secret.txt"), 1)}});
         return p.target + "/link/secret.txt";
       }},
      {"a journal naming a path with \"..\"",
       [](const Planted& p) {
         Write(p.trash, {{"journal", JournalText(p.target, p.build,
                                                 PlacedLine("media/../../outside/secret.txt", p.outside + "/secret.txt") +
                                                     PlacedLine("index.html", p.target + "/index.html"),
                                                 2)}});
         return p.trash;
       }},
      {"a trash folder that is a link",
       [](const Planted& p) {
         const QString real = p.root + "/planted";
         Write(real, {{"journal", JournalText(p.target, p.build, PlacedLine("index.html", p.target + "/index.html"), 1)}});
         EXPECT_TRUE(QFile::link(real, p.trash));
         return p.trash;
       }},
      {"a journal that is a link",
       [](const Planted& p) {
         Write(p.root + "/planted", {{"journal", JournalText(p.target, p.build, PlacedLine("index.html", p.target + "/index.html"), 1)}});
         EXPECT_TRUE(QDir().mkpath(p.trash));
         EXPECT_TRUE(QFile::link(p.root + "/planted/journal", p.trash + "/journal"));
         return p.trash;
       }},
      {"a build folder that a version before marks left",
       [](const Planted& p) {
         const QString earlier = p.root + "/.site.solvanto-export-" + EndedSuffix(0).section(u'~', 0, 0);
         Write(earlier, {{"index.html", "<p>an earlier version's build</p>"}});
         return earlier;
       }},
      {"a journal whose file was changed since it was placed",
       [](const Planted& p) {
         // The move put the old index aside and the built one in; then the user edited it.
         Write(p.trash, {{"moved/index.html", "<p>old index</p>"}});
         Write(p.target, {{"index.html", "<p>new index</p>"}});
         const QByteArray steps = "T\tindex.html\n" + PlacedLine("index.html", p.target + "/index.html");
         Write(p.trash, {{"journal", JournalText(p.target, p.build, steps, 2)}});
         Write(p.target, {{"index.html", "<p>edited by hand since</p>"}});
         return p.target + "/index.html";
       }},
  };
  int number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ++number;
    Planted p;
    p.root = temp.filePath(QStringLiteral("r%1").arg(number));
    p.target = p.root + "/site";
    p.outside = p.root + "/outside";
    p.other = p.root + "/othersite";
    p.trash = p.root + "/.site.solvanto-export-old-" + EndedSuffix(number);
    p.build = p.root + "/.site.solvanto-export-" + EndedSuffix(number);
    ASSERT_TRUE(Export(p.target, kOldSite));
    Write(p.outside, {{"secret.txt", "the user's own, outside"}});
    Write(p.other, {{"page.html", "another site's page"}});
    ASSERT_TRUE(QDir().mkpath(p.build));
    const QString named = row.plant(p);
    const Tree target = Snapshot(p.target), outside = Snapshot(p.outside), other = Snapshot(p.other);

    claExportTarget next(p.target, kSite);
    next.HoldsOnlyThisSite();
    EXPECT_EQ(Snapshot(p.outside), outside) << "a file outside the target was moved";
    EXPECT_EQ(Snapshot(p.other), other) << "another target's file was moved";
    EXPECT_EQ(Snapshot(p.target).value("index.html"), target.value("index.html")) << "the target's index was taken";
    for (auto it = target.cbegin(); it != target.cend(); ++it)
      if (it.key() != claExportTarget::ListingName && it.key() != u"index.html")
        EXPECT_EQ(Snapshot(p.target).value(it.key()), it.value()) << it.key().toStdString();
    if (named == p.trash)
      EXPECT_TRUE(QFileInfo(p.trash).exists() || QFileInfo(p.trash).isSymLink()) << "the planted folder went";
    EXPECT_TRUE(QFileInfo::exists(named) || QFileInfo(named).isSymLink()) << "what the export names went";
    EXPECT_TRUE(next.KeptAside().contains(named)) << next.KeptAside().join(u' ').toStdString();
    EXPECT_TRUE(next.KeptAsideText().contains(QDir::toNativeSeparators(named))) << next.KeptAsideText().toStdString();
  }
}

// The same for folders of another user beside the target: neither a journal nor a build folder
// of somebody else's is acted on, however gone its maker is.
TEST(ExportTarget, AnotherUsersFoldersBesideTheTargetAreLeftAndNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes a folder of another user's";
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const uid_t other = uid_t(53000 + ::getpid() % 4000);
  const QString target = temp.filePath(QStringLiteral("site"));
  ASSERT_TRUE(Export(target, kOldSite));
  const Tree old = Snapshot(target);
  const QString trash = temp.filePath(".site.solvanto-export-old-" + EndedSuffix(1));
  const QString build = temp.filePath(".site.solvanto-export-" + EndedSuffix(1));
  // Of another run than the trash folder's (another start), whose folders all stay with its move.
  const QString theirs = temp.filePath(".site.solvanto-export-" + EndedSuffix(2).replace(".12345~", ".12346~"));
  Write(trash, {{"journal", JournalText(target, build, PlacedLine("index.html", target + "/index.html"), 1)}});
  Write(build, {{"contact.html", "built"}});
  Write(theirs, {{"their.txt", "another user's file"}});
  for (const QString& path : QStringList{trash, trash + "/journal", build, build + "/contact.html", theirs, theirs + "/their.txt"})
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), other, gid_t(other)), 0);

  claExportTarget next(target, kSite);
  next.HoldsOnlyThisSite();
  EXPECT_EQ(Snapshot(target), old) << "another user's journal moved the target's files";
  EXPECT_TRUE(QFileInfo::exists(theirs + "/their.txt")) << "another user's build folder was removed";
  EXPECT_TRUE(QFileInfo::exists(build + "/contact.html"));
  for (const QString& named : {trash, theirs}) EXPECT_TRUE(next.KeptAsideText().contains(named)) << next.KeptAsideText().toStdString();
}

namespace {
// The test's own host: what the export tells the user.
class ToldHost : public claHost {
 public:
  ToldHost() { claHost::Install(this); }
  ~ToldHost() override { claHost::Install(nullptr); }
  void Error(const QString& text) override { told << text; }
  QStringList told;
};
}  // namespace

// A move that fails part way and whose rollback cannot finish either says so and where the old
// files are, never that the folder was left as it was; the next export, when the moves work
// again, puts the old site back whole.
TEST(ExportTarget, ARollbackThatCannotFinishSaysWhereTheOldFilesAre) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QString target = temp.filePath(QStringLiteral("site"));
  ASSERT_TRUE(Export(target, kOldSite));
  const Tree old = Snapshot(target);
  const QString toldFile = temp.filePath(QStringLiteral("told.txt"));
  // In a process of its own: the next export settles only what a run that is gone left.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ToldHost host;
    claExportTarget export_(target, kSite);
    if (!export_.HoldsOnlyThisSite()) ::_exit(2);
    Write(export_.MakeStaging(), kNewSite);
    // Three moves go through; then none, the rollback's included.
    trace::gRenamesLeft.store(3);
    const bool installed = export_.Install();
    trace::gRenamesLeft.store(-1);
    QFile out(toldFile);
    if (out.open(QIODevice::WriteOnly)) out.write(host.told.join(u'\n').toUtf8());
    out.close();
    ::_exit(installed ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the move did not fail as it should";
  QFile in(toldFile);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QString told = QString::fromUtf8(in.readAll());
  EXPECT_FALSE(told.contains(QStringLiteral("left as it was"))) << told.toStdString();
  const QString trash = TrashBeside(target);
  ASSERT_FALSE(trash.isEmpty()) << "the old site's files were not kept";
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(trash))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("about.html"))) << told.toStdString();

  claExportTarget next(target, kSite);
  EXPECT_TRUE(next.HoldsOnlyThisSite());
  EXPECT_EQ(Snapshot(target), old);
  EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
}

namespace {
// Writes `site` into the build folder `staging` as the site build does: pages through claTextFile
// on the writer's threads, the stylesheet through a claTextFile of its own, pictures as copies of
// their files (kept below `sources`), every other file by its bytes (claSiteFileSync).
// With `killAfter` >= 0, the process is killed once that many files are on the disk or held.
void BuildInto(const QString& staging, const Tree& site, const QString& sources, int killAfter = -1) {
  claFileWriter writer(2);
  int files = 0;
  for (auto it = site.cbegin(); it != site.cend(); ++it) {
    if (!it.key().endsWith(u'/') && files++ == killAfter) {
      writer.Finish();
      ::raise(SIGKILL);
    }
    const QString path = QDir(staging).filePath(it.key());
    if (it.key().endsWith(u'/')) {
      ASSERT_TRUE(QDir().mkpath(path));
      continue;
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (it.key().endsWith(u".html")) {
      claTextFile page(path, QDateTime(), QStringConverter::Utf8, &writer);
      page.WriteUtf8(it.value());
      page.Close();
    } else if (it.key().endsWith(u".css")) {
      claTextFile style(path, QDateTime(), QStringConverter::Utf8);
      style.WriteUtf8(it.value());
      style.Close();
    } else if (it.key().endsWith(u".png")) {
      const QString source = QDir(sources).filePath(QString(it.key()).replace(u'/', u'_'));
      QFile file(source);
      ASSERT_TRUE(QDir().mkpath(sources) && file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size());
      file.close();
      claSiteFileSync::CopyFileWhenChanged(source, path);
    } else {
      claSiteFileSync::WriteWhenChanged(path, it.value(), QDateTime());
    }
  }
  writer.Finish();
}

// The files (not folders) below `root`, relative.
QSet<QString> FilesBelow(const QString& root) {
  QSet<QString> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) files.insert(QDir(root).relativeFilePath(it.next()));
  return files;
}

// One export of `site` into `target` through the build's own writers; `beforeInstall` runs
// between the build and the move, with the build folder.
bool ExportBuilt(const QString& target, const Tree& site, const QString& sources,
                 const std::function<void(const QString&)>& beforeInstall = {}, bool consent = false, int killAfter = -1) {
  claExportTarget export_(target, kSite);
  if (!export_.HoldsOnlyThisSite() && !consent) return false;
  if (consent) export_.Consent();
  const QString staging = export_.MakeStaging();
  BuildInto(staging, site, sources, killAfter);
  if (beforeInstall) beforeInstall(staging);
  return export_.Install();
}
}  // namespace

// A rebuild writes into its build folder only the files whose bytes the target lacks, and
// installs only what changed: every file whose bytes the target holds keeps its inode and its
// date, and the site is the one an export into an empty folder gives. A target file that is no
// plain file of the target (a link, a folder, a way through a link) is never taken for the
// site's, and one that changes after the build compared it fails the install before anything
// moves, since the build's bytes for it are nowhere.
TEST(ExportTarget, ARebuildLeavesUnchangedFilesWhereAndAsTheyAre) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QString sources = temp.filePath(QStringLiteral("sources"));
  const QString outside = temp.filePath(QStringLiteral("outside"));
  Tree changed = kOldSite, removed = kOldSite, picture = kOldSite, added = kOldSite;
  changed.insert("index.html", "<p>the index, edited</p>");
  removed.remove("about.html");
  picture.insert("media/a.png", "a picture, edited");
  added.insert("contact.html", "<p>contact</p>");
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  };
  const struct {
    const char* name;
    Tree site;
    // What the user does to the target after its first export (the folder's path).
    std::function<void(const QString&)> before;
    // What changes in the target between the build and the move.
    std::function<void(const QString&)> meanwhile;
    QSet<QString> written;  // what the build writes into its folder
    QSet<QString> differs;  // what the rebuild changes in the target, its listing aside
    bool installs;
    bool consent;
  } rows[] = {
      {"nothing changed", kOldSite, {}, {}, {}, {}, true, false},
      {"one page changed", changed, {}, {}, {"index.html"}, {"index.html"}, true, false},
      {"one page removed", removed, {}, {}, {}, {"about.html"}, true, false},
      {"a picture changed", picture, {}, {}, {"media/a.png"}, {"media/a.png"}, true, false},
      {"the user's own file where the site adds the same",
       added,
       [&](const QString& t) { ASSERT_TRUE(write(t + "/contact.html", "<p>contact</p>")); },
       {},
       {},
       {},
       true,
       true},
      {"a target file changed between the build and the move",
       kOldSite,
       {},
       [&](const QString& t) { ASSERT_TRUE(write(t + "/about.html", "<p>ABOUT</p>")); },
       {},
       {},
       false,
       false},
      {"a target file that is a link",
       kOldSite,
       [&](const QString& t) {
         ASSERT_TRUE(QDir().mkpath(outside) && write(outside + "/about.html", "<p>about</p>"));
         ASSERT_TRUE(QFile::remove(t + "/about.html") && QFile::link(outside + "/about.html", t + "/about.html"));
       },
       {},
       {"about.html"},
       {"about.html"},
       true,
       false},
      {"a target folder on the way that is a link",
       kOldSite,
       [&](const QString& t) {
         ASSERT_TRUE(QDir(t + "/media").removeRecursively() && QDir().mkpath(outside + "/media/old"));
         ASSERT_TRUE(write(outside + "/media/a.png", "old picture") && write(outside + "/media/old/only-old.png", "gone next time"));
         ASSERT_TRUE(QFile::link(outside + "/media", t + "/media"));
       },
       {},
       {"media/a.png", "media/old/only-old.png"},
       {},
       false,
       false},
      {"a target page of mode 600",
       kOldSite,
       [&](const QString& t) { ASSERT_EQ(::chmod(QFile::encodeName(t + "/about.html").constData(), 0600), 0); },
       {},
       {"about.html"},
       {"about.html"},
       true,
       false},
      {"a target page of mode 000",
       kOldSite,
       [&](const QString& t) { ASSERT_EQ(::chmod(QFile::encodeName(t + "/about.html").constData(), 0), 0); },
       {},
       {"about.html"},
       {"about.html"},
       true,
       false},
      {"a hard link made to a held page between the build and the move",
       kOldSite,
       {},
       [&](const QString& t) {
         const QString links = QFileInfo(t).absolutePath() + "/links";
         ASSERT_TRUE(QDir().mkpath(links));
         ASSERT_EQ(::link(QFile::encodeName(t + "/about.html").constData(), QFile::encodeName(links + "/linked.html").constData()), 0);
       },
       {},
       {},
       true,
       false},
      {"a target folder where the site has a file",
       kOldSite,
       [&](const QString& t) {
         ASSERT_TRUE(QFile::remove(t + "/about.html") && QDir().mkpath(t + "/about.html") && write(t + "/about.html/x.txt", "mine"));
       },
       {},
       {"about.html"},
       {},
       false,
       false},
  };
  int number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ++number;
    QDir(outside).removeRecursively();
    const QString target = temp.filePath(QStringLiteral("r%1/site").arg(number));
    const QString clean = temp.filePath(QStringLiteral("r%1/clean").arg(number));
    ASSERT_TRUE(ExportBuilt(target, kOldSite, sources));
    Write(target, kUsersFiles);
    if (row.before) row.before(target);
    ASSERT_FALSE(HasFatalFailure());
    const Tree outsideBefore = Snapshot(outside);
    // Dates a clock tick later would tell a rewritten file from one left alone.
    const timespec later{0, 20000000};
    ::nanosleep(&later, nullptr);
    auto before = FolderDates(target);
    Tree atTheMove;
    QSet<QString> written;
    ToldHost host;
    const bool installed = ExportBuilt(
        target, row.site, sources,
        [&](const QString& staging) {
          written = FilesBelow(staging);
          if (row.meanwhile) row.meanwhile(target);
          atTheMove = Snapshot(target);
          before = FolderDates(target);
        },
        row.consent);
    ASSERT_EQ(installed, row.installs) << host.told.join(u'\n').toStdString();
    EXPECT_EQ(written, row.written);
    EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
    EXPECT_EQ(Snapshot(outside), outsideBefore) << "a file outside the target was changed";
    const auto after = FolderDates(target);
    if (!row.installs) {
      // Refused whole, and said why.
      EXPECT_EQ(Snapshot(target), atTheMove);
      EXPECT_EQ(after, before);
      EXPECT_FALSE(host.told.isEmpty());
      if (row.meanwhile) EXPECT_TRUE(host.told.join(u'\n').contains(u"about.html")) << host.told.join(u'\n').toStdString();
      continue;
    }
    // The site an export into an empty folder gives, with the user's files beside it.
    ASSERT_TRUE(ExportBuilt(clean, row.site, sources));
    Tree expected = Snapshot(clean);
    for (auto it = kUsersFiles.cbegin(); it != kUsersFiles.cend(); ++it)
      if (!row.site.contains(it.key())) expected.insert(it.key(), it.value());
    EXPECT_EQ(Snapshot(target), expected);
    EXPECT_TRUE(QFileInfo(target + "/about.html").isSymLink() == false);
    // Every file of the site has the mode the build gives its files.
    for (auto it = row.site.cbegin(); it != row.site.cend(); ++it) {
      struct stat status {}, built {};
      if (it.key().endsWith(u'/') || ::stat(QFile::encodeName(target + u'/' + it.key()).constData(), &status) != 0) continue;
      ASSERT_EQ(::stat(QFile::encodeName(clean + u'/' + it.key()).constData(), &built), 0);
      EXPECT_EQ(status.st_mode & 07777, built.st_mode & 07777) << it.key().toStdString() << " kept a mode the build does not give";
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
      if (row.differs.contains(it.key()) || it.key() == claExportTarget::ListingName) continue;
      EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " was moved, replaced or dated anew";
    }
    if (row.differs.isEmpty() && !row.consent)
      EXPECT_TRUE(after.value(claExportTarget::ListingName) == before.value(claExportTarget::ListingName)) << "the listing was rewritten";
  }
}

// A rebuild killed while it builds (some files left to the target, some written) or while its
// build folder goes after the move leaves the target whole: the old site untouched, or the new
// one in place. The next export removes what the killed one left beside the target and gives
// the site an export into an empty folder gives, the unchanged files where they were.
TEST(ExportTarget, AKillDuringARebuildOrItsCleanUpLeavesTheTargetWholeForTheNextExport) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QString sources = temp.filePath(QStringLiteral("sources"));
  const QString clean = temp.filePath(QStringLiteral("clean/site"));
  ASSERT_TRUE(ExportBuilt(clean, kNewSite, sources));
  const Tree expected = Snapshot(clean);
  // kNewSite shares two of its files with the old site, in bytes, the rest it changes or adds.
  Tree old = kOldSite;
  old.insert("media/new/b.png", "added");
  old.insert("contact.html", "<p>contact</p>");
  const struct {
    const char* name;
    int killAfterFiles;     // files the build makes or leaves to the target before the kill; -1 none
    int killAtRemoval;      // removals inside the build folder before the kill, after the move; -1 none
  } rows[] = {
      {"killed before the build's first file", 0, -1},
      {"killed with files held and written", 3, -1},
      {"killed as the build's last file is due", 4, -1},
      {"killed as the build folder starts to go", -1, 0},
      {"killed as the build folder is half gone", -1, 2},
  };
  int number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString target = temp.filePath(QStringLiteral("k%1/site").arg(++number));
    ASSERT_TRUE(ExportBuilt(target, old, sources));
    const Tree before = Snapshot(target);
    const auto dated = FolderDates(target);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      trace::gStagingRemovals.store(0);
      trace::gStagingKillAt.store(row.killAtRemoval);
      ::_exit(ExportBuilt(target, kNewSite, sources, {}, false, row.killAfterFiles) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the export was not killed: " << status;
    if (row.killAtRemoval < 0) {
      EXPECT_EQ(Snapshot(target), before);
      EXPECT_EQ(FolderDates(target), dated);
    } else {
      EXPECT_EQ(Snapshot(target), expected);
    }
    ASSERT_TRUE(ExportBuilt(target, kNewSite, sources));
    EXPECT_EQ(Snapshot(target), expected);
    EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
    const auto after = FolderDates(target);
    for (const char* same : {"about.html", "support/global_style.css", "media/new/b.png", "contact.html"})
      if (kNewSite.contains(same) && old.value(same) == kNewSite.value(same))
        EXPECT_TRUE(after.value(same) == dated.value(same)) << same << " was moved, replaced or dated anew";
  }
}

// A move killed part way, and the machine given another name before the next export (or the
// export run in another container of the same boot): a renamed machine is still this one, and
// its boot and the killed process's start settle the move; of another process space nothing can
// be told, and its folders stay and are named.
TEST(ExportTarget, AKilledMoveIsSettledAfterTheHostNameChanged) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QString before = temp.filePath(QStringLiteral("before/site"));
  ASSERT_NO_FATAL_FAILURE(ExportOldSiteWithUsersFiles(before));
  const Tree old = Snapshot(before);
  const struct {
    const char* name;
    std::function<void(claRunOwner::Machine&)> change;
    bool settled;
  } rows[] = {
      {"the host name changed", [](claRunOwner::Machine& m) { m.host += "-renamed"; }, true},
      {"another process space", [](claRunOwner::Machine& m) { m.space = "pid:[1]"; }, false},
  };
  const QString machine = claRunOwner::Mark().section(u'~', 1);
  int number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString target = temp.filePath(QStringLiteral("r%1/site").arg(++number));
    Write(target, old);
    ASSERT_EQ(ExportKilledAfter(3, target, kNewSite), Ended::Killed);
    claRunOwner::Machine facts = claRunOwner::ThisMachine();
    row.change(facts);
    const QString changed = claRunOwner::MachineMark(facts);
    QStringList renamed;
    for (const QString& name : Beside(target)) {
      ASSERT_TRUE(name.endsWith(u'~' + machine)) << name.toStdString();
      const QString folder = QFileInfo(target).absolutePath();
      QString now = name;
      now.chop(machine.size());
      now += changed;
      ASSERT_TRUE(QDir(folder).rename(name, now));
      renamed << QDir(folder).filePath(now);
    }
    ASSERT_EQ(renamed.size(), 2) << "a build folder and a trash folder";
    // The journal names its build folder as the run named it, under the other name.
    const QString journal = TrashBeside(target) + QStringLiteral("/journal");
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const QByteArray was = QFile::encodeName(machine).toPercentEncoding("/"), is = QFile::encodeName(changed).toPercentEncoding("/");
    ASSERT_TRUE(text.contains(was));
    text.replace(was, is);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();

    claExportTarget next(target, kSite);
    EXPECT_TRUE(next.HoldsOnlyThisSite());
    if (row.settled) {
      EXPECT_EQ(Snapshot(target), old) << "the killed move was not undone";
      EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
    } else {
      EXPECT_EQ(Beside(target).size(), 2) << "a folder of a build that may still run went";
      for (const QString& folder : std::as_const(renamed))
        EXPECT_TRUE(next.KeptAsideText().contains(QDir::toNativeSeparators(folder))) << next.KeptAsideText().toStdString();
    }
  }
}

// A target that is a link to the folder the site lives in (a web folder linked into the home)
// takes the new site there, as a folder named directly does; the link stays a link.
TEST(ExportTarget, AnExportThroughALinkToTheFolderReplacesTheSiteThere) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QString real = temp.filePath(QStringLiteral("www/site")), link = temp.filePath(QStringLiteral("home/site"));
  ASSERT_NO_FATAL_FAILURE(ExportOldSiteWithUsersFiles(real));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
  ASSERT_TRUE(QFile::link(real, link));
  ASSERT_TRUE(Export(link, kNewSite));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  Tree expected = kNewSite;
  for (auto it = kUsersFiles.cbegin(); it != kUsersFiles.cend(); ++it) expected.insert(it.key(), it.value());
  Tree found = Snapshot(real);
  found.remove(claExportTarget::ListingName);
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(Beside(link).isEmpty()) << Beside(link).join(u' ').toStdString();
}

namespace {
// One export of `site` into `target` whose files are dated by their bytes, as the site build
// dates them: the same bytes built twice have the same size and date.
bool ExportDated(const QString& target, const Tree& site) {
  claExportTarget export_(target, kSite);
  if (!export_.HoldsOnlyThisSite()) return false;
  const QString staging = export_.MakeStaging();
  Write(staging, site);
  for (auto it = site.cbegin(); it != site.cend(); ++it) {
    if (it.key().endsWith(u'/')) continue;
    const timespec dates[2] = {{1600000000 + time_t(qHash(it.value(), 0) % 100000), 0},
                               {1600000000 + time_t(qHash(it.value(), 0) % 100000), 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(QDir(staging).filePath(it.key())).constData(), dates, 0);
  }
  return export_.Install();
}
}  // namespace

namespace {
// Runs `steps` one after the other in a process-number space of their own, each in a process of
// its own there, the next when `Go` is called: the space outlives its processes, so a later step
// there judges an earlier one's folders as a process of that space does.
class OtherSpace {
 public:
  explicit OtherSpace(std::vector<std::function<int()>> steps) : mSteps(std::move(steps)) {}
  ~OtherSpace() {
    if (mChild > 0) {
      ::kill(mChild, SIGKILL);
      ::waitpid(mChild, nullptr, 0);
    }
  }
  // Starts the space and its first step; false (with the reason) where no space can be made.
  bool Start(std::string* why) {
    if (::pipe(mGo) != 0 || ::pipe(mDone) != 0) {
      *why = "no pipe";
      return false;
    }
    std::fflush(nullptr);
    mChild = ::fork();
    if (mChild == 0) {
      ::close(mGo[1]);
      ::close(mDone[0]);
      if (::unshare(CLONE_NEWPID) != 0) {
        const char no = 'n';
        (void)!::write(mDone[1], &no, 1);
        ::_exit(3);
      }
      const pid_t init = ::fork();
      if (init == 0) {
        for (size_t i = 0; i < mSteps.size(); ++i) {
          char go = 0;
          if (i > 0 && ::read(mGo[0], &go, 1) != 1) ::_exit(4);
          std::fflush(nullptr);
          const pid_t step = ::fork();
          if (step == 0) ::_exit(mSteps[i]());
          int status = 0;
          ::waitpid(step, &status, 0);
          const char done = WIFSIGNALED(status) ? char('A' + WTERMSIG(status)) : char('0' + WEXITSTATUS(status));
          (void)!::write(mDone[1], &done, 1);
        }
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(init, &status, 0);
      ::_exit(0);
    }
    ::close(mGo[0]);
    ::close(mDone[1]);
    const char first = Wait();
    if (first == 'n') {
      *why = std::string("no process-number space of its own can be made here: ") + std::strerror(EPERM);
      return false;
    }
    mFirst = first;
    return true;
  }
  // How the first step ended: '0'+exit code, or 'A'+signal.
  char First() const { return mFirst; }
  // Runs the next step; how it ended.
  char Go() {
    const char go = 'g';
    (void)!::write(mGo[1], &go, 1);
    return Wait();
  }

 private:
  char Wait() {
    char done = 0;
    return ::read(mDone[0], &done, 1) == 1 ? done : '?';
  }
  std::vector<std::function<int()>> mSteps;
  pid_t mChild = -1;
  int mGo[2] = {-1, -1}, mDone[2] = {-1, -1};
  char mFirst = 0;
};

// A process of its own that runs `work` and answers how it ended ('0'+exit code, 'A'+signal).
char InAProcess(const std::function<int()>& work) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(work());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? char('A' + WTERMSIG(status)) : char('0' + WEXITSTATUS(status));
}
}  // namespace

// A move cut off after it placed the new site's pages, one of them changed by hand before the
// next export settles (which keeps the changed page and names it, and cannot put the old one
// back), then an export that puts the new site in place whole: from then on no earlier journal
// speaks. Whatever comes later (another export, a refused one, one ended by a signal, one in the
// process-number space the cut-off move ran in) leaves the new site whole, and no warning names
// the page the later export replaced.
TEST(ExportTarget, AJournalSpeaksOnlyUntilALaterMovePutsAWholeSiteInPlace) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  // Six files of the old site aside, one folder made, the new site's five files placed: the kill
  // comes before its listing.
  constexpr int kMovesBeforeTheListing = 12;
  const auto cutOff = [](const QString& target) {
    return [target] {
      qputenv("SOLVANTO_TEST_KILL_AFTER_MOVES", QByteArray::number(kMovesBeforeTheListing));
      return ExportDated(target, kNewSite) ? 0 : 1;
    };
  };
  const auto told = [](const QString& target, qint64 site, bool* held) {
    claExportTarget next(target, site);
    *held = next.HoldsOnlyThisSite();
    return next.KeptAsideText();
  };
  const struct {
    const char* name;
    bool otherSpace;                                // the cut-off move and the later export ran in another space
    std::function<int(const QString&)> later;       // the later export
    bool installs;
  } rows[] = {
      {"a later export", false, [](const QString& t) { return ExportDated(t, kNewSite) ? 0 : 1; }, true},
      {"a later export refused", false,
       [](const QString& t) {
         claExportTarget other(t, kSite + 1);
         return other.HoldsOnlyThisSite() ? 0 : 1;
       },
       false},
      {"a later export ended by SIGTERM as it builds", false,
       [](const QString& t) {
         claExportTarget next(t, kSite);
         if (next.HoldsOnlyThisSite()) Write(next.MakeStaging(), kNewSite);
         ::raise(SIGTERM);
         return 0;
       },
       false},
      {"a later export in the cut-off move's process-number space", true,
       [](const QString& t) { return ExportDated(t, kNewSite) ? 0 : 1; }, true},
      {"a later refused export in the cut-off move's process-number space", true,
       [](const QString& t) {
         claExportTarget other(t, kSite + 1);
         return other.HoldsOnlyThisSite() ? 0 : 1;
       },
       false},
  };
  std::string skipped;
  int number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString target = temp.filePath(QStringLiteral("late%1/site").arg(++number));
    ASSERT_TRUE(ExportDated(target, kOldSite));
    std::unique_ptr<OtherSpace> space;
    if (row.otherSpace) {
      space = std::make_unique<OtherSpace>(std::vector<std::function<int()>>{cutOff(target), [&] { return row.later(target); }});
      std::string why;
      if (!space->Start(&why)) {
        skipped += std::string(row.name) + ": " + why + "\n";
        continue;
      }
      ASSERT_EQ(space->First(), 'A' + SIGKILL) << "the move was not cut off";
    } else {
      ASSERT_EQ(InAProcess(cutOff(target)), 'A' + SIGKILL) << "the move was not cut off";
    }
    ASSERT_EQ(Snapshot(target).value("index.html"), kNewSite.value("index.html")) << "the cut-off move placed no page";
    {
      QFile page(target + "/index.html");
      ASSERT_TRUE(page.open(QIODevice::WriteOnly));
      page.write("<p>changed by hand</p>");
    }
    // The next export settles (in the space of the cut-off move where it can: here it is left). It
    // cannot put the old page back, and names every folder it leaves, once.
    const QStringList cutOffFolders = Beside(target);
    EXPECT_EQ(cutOffFolders.size(), 2) << cutOffFolders.join(u' ').toStdString();
    bool held = false;
    const QString first = told(target, kSite + 1, &held);
    EXPECT_FALSE(held);
    if (!row.otherSpace) {
      EXPECT_TRUE(first.contains(u"index.html")) << first.toStdString();
      for (const QString& name : cutOffFolders)
        EXPECT_EQ(first.count(QDir(QFileInfo(target).absolutePath()).filePath(name)), 1) << first.toStdString();
    }
    EXPECT_EQ(Snapshot(target).value("index.html"), "<p>changed by hand</p>");
    // Then the new site goes in whole.
    ASSERT_TRUE(ExportDated(target, kNewSite));
    const Tree whole = Snapshot(target);
    EXPECT_EQ(whole.value("index.html"), kNewSite.value("index.html"));
    // And whatever comes later leaves it so.
    const char ended = row.otherSpace ? space->Go() : InAProcess([&] { return row.later(target); });
    if (row.installs) EXPECT_EQ(ended, '0');
    EXPECT_EQ(Snapshot(target), whole);
    EXPECT_FALSE(told(target, kSite, &held).contains(u"index.html"));
    EXPECT_TRUE(held);
    EXPECT_EQ(Snapshot(target), whole);
    EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// On exFAT a file's times are coarse and can be set back without a trace: a held page rewritten
// in place with bytes of the same size, its date put back as it was (touch -r), is found changed
// before anything moves, as on every other file system.
TEST(ExportTarget, AHeldPageChangedOnExfatWithItsDatePutBackFailsTheMove) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QString image = temp.filePath(QStringLiteral("exfat.img"));
  const QString mounted = temp.filePath(QStringLiteral("stick"));
  const auto run = [](const QString& program, const QStringList& arguments, QString* why) {
    QProcess process;
    process.start(program, arguments);
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return true;
    *why = program + u' ' + arguments.join(u' ') + QStringLiteral(": ") +
           QString::fromLocal8Bit(process.readAllStandardError()).trimmed() + process.errorString();
    return false;
  };
  QString why;
  {
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(64 << 20));
  }
  ASSERT_TRUE(QDir().mkpath(mounted));
  if (!run(QStringLiteral("mkfs.exfat"), {image}, &why)) GTEST_SKIP() << "no exFAT image can be made: " << why.toStdString();
  // The kernel's exFAT, or where it has none the FUSE one.
  const QString owner = QStringLiteral("uid=%1,gid=%2").arg(::geteuid()).arg(::getegid());
  QString fuse, device;
  const auto onLoop = [&] {
    QProcess losetup;
    losetup.start(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image});
    if (!losetup.waitForFinished(60000) || losetup.exitCode() != 0) {
      fuse = QStringLiteral("losetup: ") + QString::fromLocal8Bit(losetup.readAllStandardError()).trimmed() + losetup.errorString();
      return false;
    }
    device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    return run(QStringLiteral("mount.exfat-fuse"), {QStringLiteral("-o"), owner, device, mounted}, &fuse);
  };
  const auto unmount = qScopeGuard([&] {
    QString ignored;
    run(QStringLiteral("umount"), {QStringLiteral("-l"), mounted}, &ignored);
    if (!device.isEmpty()) run(QStringLiteral("losetup"), {QStringLiteral("-d"), device}, &ignored);
  });
  if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop,") + owner, image, mounted}, &why) && !onLoop())
    GTEST_SKIP() << "the exFAT image cannot be mounted here: " << why.toStdString() << "; " << fuse.toStdString();
  struct statfs fs {};
  ASSERT_EQ(::statfs(QFile::encodeName(mounted).constData(), &fs), 0);
  const QString sources = temp.filePath(QStringLiteral("sources"));
  const QString target = mounted + QStringLiteral("/site");
  ASSERT_TRUE(ExportBuilt(target, kOldSite, sources));
  const Tree before = Snapshot(target);
  ToldHost host;
  const bool installed = ExportBuilt(target, kOldSite, sources, [&](const QString&) {
    const QByteArray page = QFile::encodeName(target + "/about.html");
    struct stat was {};
    ASSERT_EQ(::stat(page.constData(), &was), 0);
    const int fd = ::open(page.constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const QByteArray other = QByteArray(kOldSite.value("about.html")).replace("about", "ABOUT");
    ASSERT_EQ(::pwrite(fd, other.constData(), size_t(other.size()), 0), other.size());
    ::close(fd);
    const timespec dates[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, page.constData(), dates, 0), 0);
  });
  EXPECT_FALSE(installed) << "the move went ahead over bytes that are not the build's";
  EXPECT_TRUE(host.told.join(u'\n').contains(u"about.html")) << host.told.join(u'\n').toStdString();
  Tree expected = before;
  expected.insert("about.html", QByteArray(kOldSite.value("about.html")).replace("about", "ABOUT"));
  EXPECT_EQ(Snapshot(target), expected);
  EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
}

namespace {
// What a reader of `path` meets beside its bytes and mode: owner, group and access attributes.
struct Reader {
  qint64 owner = -1, group = -1;
  QByteArray access;
  bool operator==(const Reader&) const = default;
  static Reader Of(const QString& path) {
    Reader reader;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !claHeldByTarget::AccessOf(fd, &reader.access)) reader.access = "<unreadable>";
    reader.owner = status.st_uid;
    reader.group = status.st_gid;
    if (fd >= 0) ::close(fd);
    return reader;
  }
  std::string Text() const {
    return "owner " + std::to_string(owner) + ", group " + std::to_string(group) + ", attributes " +
           QByteArray(access).replace('\0', ' ').toStdString();
  }
};

QString RunOf(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
  return program + u' ' + arguments.join(u' ') + QStringLiteral(": ") +
         QString::fromLocal8Bit(process.readAllStandardError()).trimmed() + process.errorString();
}
}  // namespace

// A page the target holds with the build's bytes and mode is held only when every reader meets
// it as the build would give it: its owner, its group (the one a setgid folder gives), its access
// list and its security attributes. One that differs in any of them is written anew and gets the
// build's; the same notion tells the rollback the file it placed from one changed since.
TEST(ExportTarget, AHeldPageIsTheBuildsOnlyWithItsOwnerGroupAccessListAndSecurityAttributes) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QString sources = temp.filePath(QStringLiteral("sources"));
  const bool root = ::geteuid() == 0;
  constexpr uid_t kOther = 65534;
  struct Row {
    const char* name;
    const char* needs;  // why the row cannot run here, or nullptr
    // The folder the target is made in, before the first export.
    std::function<void(const QString& parent)> setup;
    // What happens to the held page after the first export; a reason to skip, or empty.
    std::function<QString(const QString& page)> change;
    bool written;
  };
  const Row rows[] = {
      {"nothing changed", nullptr, {}, [](const QString&) { return QString(); }, false},
      {"another owner", root ? nullptr : "only root can give a file to another user",
       {},
       [](const QString& page) {
         return ::chown(QFile::encodeName(page).constData(), kOther, gid_t(-1)) == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
       },
       true},
      {"another group in a setgid folder", root ? nullptr : "only root can give a folder a group it is no member of",
       [](const QString& parent) {
         ASSERT_EQ(::chown(QFile::encodeName(parent).constData(), uid_t(-1), kOther), 0);
         ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 02775), 0);
       },
       [](const QString& page) {
         return ::chown(QFile::encodeName(page).constData(), uid_t(-1), ::getegid()) == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
       },
       true},
      {"an access list entry", nullptr, {},
       [](const QString& page) { return RunOf(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:%1:---").arg(kOther), page}); },
       true},
      {"a security attribute", nullptr, {},
       [](const QString& page) {
         return ::setxattr(QFile::encodeName(page).constData(), "security.solvanto-test", "x", 1, 0) == 0
                    ? QString()
                    : QStringLiteral("security.solvanto-test: ") + QString::fromLocal8Bit(std::strerror(errno));
       },
       true},
  };
  int number = 0;
  QStringList skipped;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ++number;
    if (row.needs) {
      skipped << QStringLiteral("%1: %2").arg(QString::fromLatin1(row.name), QString::fromLatin1(row.needs));
      continue;
    }
    const QString parent = temp.filePath(QStringLiteral("r%1").arg(number));
    ASSERT_TRUE(QDir().mkpath(parent));
    if (row.setup) ASSERT_NO_FATAL_FAILURE(row.setup(parent));
    const QString target = parent + QStringLiteral("/site");
    const QString clean = parent + QStringLiteral("/clean");
    const QString page = target + QStringLiteral("/about.html");
    ASSERT_TRUE(ExportBuilt(target, kOldSite, sources));
    ASSERT_TRUE(ExportBuilt(clean, kOldSite, sources));
    // What the rollback records of a file it placed.
    claHeldByTarget::Identity placed;
    {
      const int fd = ::open(QFile::encodeName(page).constData(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      placed = claHeldByTarget::Identity::Of(fd);
      placed.digest = claHeldByTarget::Digest(fd);
      ::close(fd);
    }
    if (const QString why = row.change(page); !why.isEmpty()) {
      skipped << QStringLiteral("%1: %2").arg(QString::fromLatin1(row.name), why);
      continue;
    }
    {
      const int fd = ::open(QFile::encodeName(page).constData(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(claHeldByTarget::SameFile(fd, placed, false), !row.written) << "the rollback's notion of its file";
      ::close(fd);
    }
    QSet<QString> written;
    ToldHost host;
    ASSERT_TRUE(ExportBuilt(target, kOldSite, sources, [&](const QString& staging) { written = FilesBelow(staging); }))
        << host.told.join(u'\n').toStdString();
    EXPECT_EQ(written.contains(QStringLiteral("about.html")), row.written) << "the page was held or written wrongly";
    EXPECT_EQ(Snapshot(target), Snapshot(clean));
    const Reader got = Reader::Of(page), built = Reader::Of(clean + QStringLiteral("/about.html"));
    EXPECT_TRUE(got == built) << "the page meets its readers as " << got.Text() << ", the build's as " << built.Text();
  }
  if (!skipped.isEmpty()) GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}

// On a FUSE bind mount (bindfs) the attribute cache shows the change time a hard link gave a held
// page late, while the page is compared again before the move: only the change time moved, so
// the bytes decide, and the rebuild goes ahead with the page where it was.
TEST(ExportTarget, AHardLinkToAHeldPageOnAFuseMountIsNoChange) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QString under = temp.filePath(QStringLiteral("under"));
  const QString mounted = temp.filePath(QStringLiteral("mounted"));
  ASSERT_TRUE(QDir().mkpath(under) && QDir().mkpath(mounted));
  if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no FUSE here: /dev/fuse: " << std::strerror(errno);
  if (const QString why = RunOf(QStringLiteral("bindfs"), {under, mounted}); !why.isEmpty())
    GTEST_SKIP() << "no bindfs mount can be made here: " << why.toStdString();
  const auto unmount = qScopeGuard([&] {
    if (!RunOf(QStringLiteral("fusermount"), {QStringLiteral("-u"), mounted}).isEmpty())
      RunOf(QStringLiteral("umount"), {QStringLiteral("-l"), mounted});
  });
  struct statfs fs {};
  ASSERT_EQ(::statfs(QFile::encodeName(mounted).constData(), &fs), 0);
  ASSERT_EQ(quint32(fs.f_type), 0x65735546u) << "not a FUSE mount";
  const QString sources = temp.filePath(QStringLiteral("sources"));
  const QString target = mounted + QStringLiteral("/site");
  ASSERT_TRUE(ExportBuilt(target, kOldSite, sources));
  const Tree before = Snapshot(target);
  struct stat was {};
  ASSERT_EQ(::stat(QFile::encodeName(target + "/about.html").constData(), &was), 0);
  ToldHost host;
  const bool installed = ExportBuilt(target, kOldSite, sources, [&](const QString&) {
    ASSERT_EQ(::link(QFile::encodeName(target + "/about.html").constData(), QFile::encodeName(mounted + "/linked.html").constData()), 0);
  });
  EXPECT_TRUE(installed) << host.told.join(u'\n').toStdString();
  EXPECT_EQ(Snapshot(target), before);
  struct stat now {};
  ASSERT_EQ(::stat(QFile::encodeName(target + "/about.html").constData(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino) << "the held page was replaced";
  EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
}

namespace {
// Sites of one project that two builds put into one folder: the first as the folder held it, then
// what two runs of the project build, each of its own files.
const Tree kEarlier = {{"index.html", "<p>earlier</p>"}, {"about.html", "<p>earlier about</p>"}, {"media/", {}},
                       {"media/a.png", "earlier picture"}};
const Tree kFirstRun = {{"index.html", "<p>first</p>"}, {"about.html", "<p>first about</p>"}, {"media/", {}},
                        {"media/a.png", "first picture"}, {"news.html", "<p>first news</p>"}};
const Tree kSecondRun = {{"index.html", "<p>second</p>"}, {"about.html", "<p>second about</p>"}, {"media/", {}},
                         {"media/a.png", "second picture"}, {"contact.html", "<p>second contact</p>"}};

// The lock file beside `target`, there only while a run holds it.
QString LockBeside(const QString& target) {
  const QFileInfo info(target);
  return QDir(info.absolutePath()).filePath(u'.' + info.fileName() + QStringLiteral(".solvanto-lock"));
}

// Whether the build `other` of `target` says that it waits for another one, before it ends; what
// it said so far in `told`.
bool SaysItWaits(QProcess& other, const QString& target, QByteArray* told) {
  const QByteArray waiting = Multilingual::GetString(QStringLiteral("ProjectExportWaitingForOther"), QDir::toNativeSeparators(target), QString())
                                 .section(u'(', 0, 0)
                                 .toLocal8Bit();
  const bool waited = WaitFor(
      [&] {
        *told += other.readAllStandardOutput();
        return told->contains(waiting) || other.state() == QProcess::NotRunning;
      },
      kPublishRun, "the second build to wait or end");
  *told += other.readAllStandardOutput();
  return !waiting.trimmed().isEmpty() && waited && told->contains(waiting);
}

// How the second build runs: on this machine as it is, under another host name, or with another
// machine id (each in a namespace of its own, as a machine sharing the folder would be).
enum class Machine { Same, OtherHostName, OtherMachineId };

// The program and arguments that run this test binary's child build under `machine`; empty, with
// the reason in `why`, where no namespace can be had.
QStringList Under(Machine machine, const QString& machineId, QString* why) {
  if (machine == Machine::Same) return {};
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (unshare.isEmpty()) {
    *why = QStringLiteral("no unshare program");
    return {};
  }
  QStringList command{unshare};
  if (::geteuid() != 0) command << QStringLiteral("--user") << QStringLiteral("--map-root-user");
  if (machine == Machine::OtherHostName)
    command << QStringLiteral("--uts") << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c")
            << QStringLiteral("hostname solvanto-other-host && exec \"$@\"") << QStringLiteral("sh");
  else
    command << QStringLiteral("--mount") << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c")
            << QStringLiteral("mount --bind \"$0\" /etc/machine-id && exec \"$@\"") << machineId;
  // The namespace must be there: a probe runs `true` in it.
  QProcess probe;
  probe.start(command.front(), command.mid(1) << QStringLiteral("true"));
  if (!probe.waitForFinished(kProgramExit.ms) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
    *why = QStringLiteral("no namespace for it here: ") + QString::fromLocal8Bit(probe.readAllStandardError()).trimmed() +
           probe.errorString();
    return {};
  }
  return command;
}

struct TwoBuildsRow {
  const char* name;
  Machine machine;
};

class TwoBuildsIntoOneFolder : public ::testing::TestWithParam<TwoBuildsRow> {};
}  // namespace

// A child build of this binary (the second of TwoBuildsIntoOneFolder): the command line's steps,
// its target and site named by the environment; what it is told goes to its standard output.
TEST(ExportTargetChild, DISABLED_BuildsAsTheCommandLineDoes) {
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QString target = qEnvironmentVariable("SOLVANTO_TEST_TARGET");
  ASSERT_FALSE(target.isEmpty());
  const auto say = [](const QString& line) {
    std::fputs((line + u'\n').toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
  };
  // The first build of a pair pauses itself in its move, and builds the first site.
  const int stopAfter = qEnvironmentVariableIntValue("SOLVANTO_TEST_STOP_AFTER");
  if (stopAfter > 0) {
    trace::gRenamed.store(0);
    trace::gStopAfter.store(stopAfter);
  }
  claExportTarget export_(target, kSite);
  export_.Take(say);
  if (!export_.HoldsOnlyThisSite()) {
    say(QStringLiteral("refused: the folder holds other files"));
    std::_Exit(1);
  }
  QString staging;
  try {
    staging = export_.MakeStaging();
  } catch (const claException& refusal) {
    say(refusal.Message());
    std::_Exit(1);
  }
  // The second of a pair that pauses too builds the second site.
  Write(staging, stopAfter > 0 && qEnvironmentVariable("SOLVANTO_TEST_SITE") != u"second" ? kFirstRun : kSecondRun);
  const bool installed = export_.Install();
  export_.DiscardStaging();
  say(installed ? QStringLiteral("Built into ") + target : QStringLiteral("not built"));
  std::fflush(nullptr);
  std::_Exit(installed ? 0 : 1);
}

// Two builds into one folder, the first paused (SIGSTOP) in the middle of its move: the second
// waits for it, naming it, whatever machine it runs on, and the folder ends one whole site.
TEST_P(TwoBuildsIntoOneFolder, TheSecondWaitsForThePausedOneAndTheFolderHoldsOneSite) {
  const TwoBuildsRow& row = GetParam();
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QString machineId = temp.filePath(QStringLiteral("machine-id"));
  {
    QFile id(machineId);
    ASSERT_TRUE(id.open(QIODevice::WriteOnly));
    id.write("0123456789abcdef0123456789abcdef\n");
  }
  if (row.machine == Machine::OtherMachineId && !QFileInfo::exists(QStringLiteral("/etc/machine-id")))
    GTEST_SKIP() << "this machine has no /etc/machine-id to stand another one in for";
  QString why;
  const QStringList under = Under(row.machine, machineId, &why);
  if (row.machine != Machine::Same && under.isEmpty()) GTEST_SKIP() << why.toStdString();

  // What the second build alone puts into a folder: the site the folder must end with.
  const QString alone = temp.filePath(QStringLiteral("alone/site"));
  ASSERT_TRUE(Export(alone, kEarlier));
  {
    claExportTarget export_(alone, kSite);
    ASSERT_TRUE(export_.HoldsOnlyThisSite());
    Write(export_.MakeStaging(), kSecondRun);
    ASSERT_TRUE(export_.Install());
  }
  const Tree second = Snapshot(alone);

  const QString target = temp.filePath(QStringLiteral("shared/site"));
  ASSERT_TRUE(Export(target, kEarlier));
  std::fflush(nullptr);
  const pid_t first = ::fork();
  if (first == 0) {
    trace::gRenamed.store(0);
    trace::gStopAfter.store(2);
    claExportTarget export_(target, kSite);
    bool installed = export_.HoldsOnlyThisSite();
    if (installed) {
      Write(export_.MakeStaging(), kFirstRun);
      installed = export_.Install();
    }
    export_.DiscardStaging();
    ::_exit(installed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, WUNTRACED), first);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the first build ended before it paused in its move";
  auto goOn = qScopeGuard([&] {
    ::kill(first, SIGCONT);
    ::waitpid(first, &status, 0);
  });

  QProcess other;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("SOLVANTO_TEST_TARGET"), target);
  other.setProcessEnvironment(env);
  const QStringList child{QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=ExportTargetChild.DISABLED_BuildsAsTheCommandLineDoes"),
                          QStringLiteral("--gtest_also_run_disabled_tests")};
  const QStringList command = under + child;
  other.start(command.front(), command.mid(1));
  ASSERT_TRUE(other.waitForStarted(kServerStart.ms)) << other.errorString().toStdString();
  QByteArray told;
  // The second build says that it waits, naming the first: or it ends without waiting.
  EXPECT_TRUE(SaysItWaits(other, target, &told)) << "the second build went on beside the paused one: " << told.toStdString();
  EXPECT_TRUE(told.contains(QByteArray("process " + QByteArray::number(qint64(first)) + " on "))) << told.toStdString();

  // The first goes on, ends whole; the second then builds the folder over it.
  goOn.dismiss();
  ::kill(first, SIGCONT);
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first build ended with " << status;
  ASSERT_TRUE(other.waitForFinished(kPublishRun.ms));
  told += other.readAllStandardOutput();
  EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(other.exitCode(), 0) << told.toStdString() << other.readAllStandardError().toStdString();
  EXPECT_TRUE(told.contains("Built into ")) << told.toStdString();
  EXPECT_EQ(Snapshot(target), second) << "the folder holds a mix of the two builds' sites";
  EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
  EXPECT_FALSE(QFileInfo::exists(LockBeside(target))) << "the lock stayed beside the folder";
}

INSTANTIATE_TEST_SUITE_P(ExportTarget, TwoBuildsIntoOneFolder,
                         ::testing::Values(TwoBuildsRow{"SameMachine", Machine::Same},
                                           TwoBuildsRow{"AnotherHostName", Machine::OtherHostName},
                                           TwoBuildsRow{"AnotherMachineId", Machine::OtherMachineId}),
                         [](const ::testing::TestParamInfo<TwoBuildsRow>& info) { return std::string(info.param.name); });

// A target copied (or moved) elsewhere together with the folders that a cut-off export left beside
// it: the next export of the copy names each of them, and removes them where their record says
// all they hold was to go, or leaves them where they may hold the only earlier files.
TEST(ExportTarget, ACopiedTargetsFoldersAreNamedAndRemovedOrLeft) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
  ASSERT_FALSE(cp.isEmpty());
  const struct {
    const char* name;
    std::function<Ended(const QString&)> cut;  // the export cut off in its move
    bool removed;                              // the copy's folders go
    const char* key;                           // what the user is told of them
  } rows[] = {
      {"cut before the move was done", [](const QString& t) { return ExportKilledAfter(3, t, kNewSite); }, false,
       "ProjectExportCopiedFoldersLeft"},
      {"cut after the move was done", [](const QString& t) { return ExportKilledAtRemoval(0, t, kNewSite); }, true,
       "ProjectExportCopiedFoldersRemoved"},
  };
  int row = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const QString original = temp.filePath(QStringLiteral("original%1").arg(row));
    const QString copy = temp.filePath(QStringLiteral("copy%1").arg(row++));
    const QString target = original + QStringLiteral("/site");
    ASSERT_NO_FATAL_FAILURE(ExportOldSiteWithUsersFiles(target));
    ASSERT_EQ(r.cut(target), Ended::Killed);
    const QStringList left = Beside(target);
    ASSERT_EQ(left.size(), 2) << "a trash folder and a build folder: " << left.join(u' ').toStdString();
    QProcess copying;
    copying.start(cp, {QStringLiteral("-a"), original, copy});
    ASSERT_TRUE(copying.waitForFinished(kProgramExit.ms) && copying.exitCode() == 0) << copying.readAllStandardError().toStdString();
    const QString copied = copy + QStringLiteral("/site");
    QStringList paths;
    for (const QString& name : left) paths << QDir(copy).filePath(name);
    paths.sort();

    claExportTarget next(copied, kSite);
    next.HoldsOnlyThisSite();
    QStringList named = next.KeptAside();
    named.sort();
    EXPECT_EQ(named, paths) << "every folder the copy carries is named";
    QStringList shown;
    for (const QString& path : paths) shown << QDir::toNativeSeparators(path);
    for (const QString& path : std::as_const(shown))
      EXPECT_TRUE(next.KeptAsideText().contains(path)) << next.KeptAsideText().toStdString();
    EXPECT_TRUE(next.KeptAsideText().startsWith(
        Multilingual::GetString(QString::fromLatin1(r.key), QDir::toNativeSeparators(copied), QString()).section(u':', 0, 0)))
        << next.KeptAsideText().toStdString();
    for (const QString& path : std::as_const(paths))
      EXPECT_EQ(QFileInfo::exists(path), !r.removed) << path.toStdString();
    // The original is the original's: its own next export settles it as ever.
    EXPECT_EQ(Beside(target), left);
    claExportTarget own(target, kSite);
    EXPECT_TRUE(own.HoldsOnlyThisSite());
    EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
  }
}

// Another writer changes the folder while a move is under way (a program, or a build that takes
// no lock): the move takes aside only what its plan saw there and places a file only where nothing
// stands, so it stops, puts the earlier site back and says which file it met.
TEST(ExportTarget, AMoveThatMeetsAFileItsPlanDidNotSeeStopsAndUndoesItself) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const struct {
    const char* name;
    const char* rel;  // what the other writer writes, once the move's first rename is made
  } rows[] = {
      {"a file of the earlier site rewritten before it goes aside", "media/a.png"},
      {"a file put where the build places a new one", "contact.html"},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString target = temp.filePath(QStringLiteral("t%1/site").arg(n++));
    ASSERT_TRUE(Export(target, kOldSite));
    Tree expected = Snapshot(target);
    const QString rel = QString::fromLatin1(row.rel);
    expected.insert(rel, "written by another");
    ToldHost host;
    bool installed = true;
    {
      claExportTarget export_(target, kSite);
      ASSERT_TRUE(export_.HoldsOnlyThisSite());
      Write(export_.MakeStaging(), kNewSite);
      trace::gAfterFirstRename = [&] {
        QFile file(QDir(target).filePath(rel));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("written by another");
      };
      installed = export_.Install();
      trace::gAfterFirstRename = nullptr;
    }
    EXPECT_FALSE(installed) << "the move went on over a file its plan did not see";
    const QString told = host.told.join(u'\n');
    EXPECT_TRUE(told.contains(Multilingual::GetString(QStringLiteral("ProjectExportChangedDuringMove"), rel))) << told.toStdString();
    EXPECT_EQ(Snapshot(target), expected) << "the earlier site is not back, or the other writer's file went";
    EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
  }
}

// Another user's lock beside the folder, which this user cannot open: the folder is refused in
// words that name the file, never built into beside that user's run.
TEST(ExportTarget, ALockFileThatCannotBeOpenedRefusesTheFolderInWords) {
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  claUnprivilegedUser user;
  const claOtherUserFolder own(user.Uid());
  ASSERT_TRUE(own.IsValid());
  const QString target = own.FilePath(QStringLiteral("tmp/site"));
  const QString lock = LockBeside(target);
  {
    // Closed to everybody but the super-user: as another user's lock is to this one.
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.setPermissions({}));
  }
  ASSERT_TRUE(user.Enter()) << user.Why().toStdString();
  QString refusal, thrown;
  {
    claExportTarget export_(target, kSite);
    EXPECT_TRUE(export_.HoldsOnlyThisSite());
    refusal = export_.Refusal();
    try {
      export_.MakeStaging();
    } catch (const claFileSystemException& e) {
      thrown = e.Message();
    }
  }
  user.Leave();
  EXPECT_TRUE(refusal.contains(QDir::toNativeSeparators(lock))) << refusal.toStdString();
  EXPECT_EQ(thrown, refusal) << "the build folder was made beside another user's run";
  EXPECT_TRUE(QFileInfo::exists(lock)) << "another user's lock went";
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
}

namespace {
// A helper program's run: whether it ended 0, with what it said in `said`.
bool Ran(const QString& program, const QStringList& arguments, QString* said) {
  const QString path = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                                QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
  if (path.isEmpty()) {
    *said = QStringLiteral("no %1 program").arg(program);
    return false;
  }
  QProcess process;
  process.start(path, arguments);
  const bool ended = process.waitForFinished(kProgramExit.ms);
  *said = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput()).trimmed();
  return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// How the second build names the first one's folder.
enum class Way { Link, BindMount, FuseView, OtherCase };

struct NameRow {
  const char* name;
  Way way;
  bool bothPause = false;  // the second build pauses in its move too
};

class AnotherNameOfTheFolder : public ::testing::TestWithParam<NameRow> {};

// A place that reaches `shared` (a folder there already) as `way` makes it, undone at its end.
struct Reach {
  QString folder;  // the first build's target
  QString name;    // the same folder, as the second build names it
  QString skip;    // why the way cannot be had here; empty where it can
  std::vector<std::function<void()>> undo;
  ~Reach() {
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
  }
};

void Make(Way way, const QString& root, Reach* reach) {
  QString said;
  const QString shared = root + QStringLiteral("/shared/site");
  reach->folder = shared;
  switch (way) {
    case Way::Link:
      QDir().mkpath(root + QStringLiteral("/links"));
      reach->name = root + QStringLiteral("/links/site");
      if (!QFile::link(shared, reach->name)) reach->skip = QStringLiteral("no link can be made");
      return;
    case Way::BindMount:
    case Way::FuseView: {
      reach->name = root + (way == Way::BindMount ? QStringLiteral("/bound/site") : QStringLiteral("/view/site"));
      QDir().mkpath(reach->name);
      if (way == Way::BindMount) {
        if (::geteuid() != 0) {
          reach->skip = QStringLiteral("a bind mount needs the super-user");
          return;
        }
        if (!Ran(QStringLiteral("mount"), {QStringLiteral("--bind"), shared, reach->name}, &said)) {
          reach->skip = QStringLiteral("no bind mount here: ") + said;
          return;
        }
        reach->undo.push_back([name = reach->name] {
          QString ignored;
          Ran(QStringLiteral("umount"), {QStringLiteral("-l"), name}, &ignored);
        });
        return;
      }
      // A FUSE view of the folder itself, which reaches nothing beside the folder and passes no
      // flock through.
      if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        reach->skip = QStringLiteral("no FUSE here (/dev/fuse)");
        return;
      }
      if (!Ran(QStringLiteral("bindfs"), {QStringLiteral("--no-allow-other"), shared, reach->name}, &said)) {
        reach->skip = QStringLiteral("no FUSE view can be mounted here: ") + said;
        return;
      }
      reach->undo.push_back([name = reach->name] {
        QString ignored;
        if (!Ran(QStringLiteral("fusermount"), {QStringLiteral("-u"), name}, &ignored))
          Ran(QStringLiteral("fusermount"), {QStringLiteral("-uz"), name}, &ignored);
      });
      return;
    }
    case Way::OtherCase: {
      // exFAT folds case; here it is an image of its own, through FUSE as a memory stick often is.
      if (::geteuid() != 0) {
        reach->skip = QStringLiteral("a loop device needs the super-user");
        return;
      }
      const QString image = root + QStringLiteral("/exfat.img");
      {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(32) << 20)) {
          reach->skip = QStringLiteral("no room for an image");
          return;
        }
      }
      if (!Ran(QStringLiteral("mkfs.exfat"), {image}, &said)) {
        reach->skip = QStringLiteral("no exFAT file system can be made here: ") + said;
        return;
      }
      QString device;
      if (!Ran(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &device)) {
        reach->skip = QStringLiteral("no loop device here: ") + device;
        return;
      }
      reach->undo.push_back([device] {
        QString ignored;
        Ran(QStringLiteral("losetup"), {QStringLiteral("-d"), device}, &ignored);
      });
      const QString mounted = root + QStringLiteral("/stick");
      QDir().mkpath(mounted);
      if (!Ran(QStringLiteral("mount.exfat-fuse"), {device, mounted}, &said) && !Ran(QStringLiteral("mount"), {device, mounted}, &said)) {
        reach->skip = QStringLiteral("the exFAT image cannot be mounted here: ") + said;
        return;
      }
      reach->undo.push_back([mounted] {
        QString ignored;
        Ran(QStringLiteral("umount"), {QStringLiteral("-l"), mounted}, &ignored);
      });
      reach->folder = mounted + QStringLiteral("/site");
      reach->name = mounted + QStringLiteral("/SITE");
      return;
    }
  }
}
}  // namespace

// The first build paused in its move (SIGSTOP), the second into the same folder by another name
// of it: a link, a bind mount, a FUSE view, another case on a file system that folds case. The
// second waits or refuses in words, never goes on beside it; where it pauses in its move too, it
// comes to its move only once the first is over. The folder ends one site, whole.
TEST_P(AnotherNameOfTheFolder, WaitsForThePausedBuildAndTheFolderEndsOneSite) {
  const NameRow& row = GetParam();
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QString alone = temp.filePath(QStringLiteral("alone/site"));
  ASSERT_TRUE(Export(alone, kEarlier));
  ASSERT_TRUE(Export(alone, kSecondRun));
  const Tree second = Snapshot(alone);
  const Tree first = [&] {
    const QString firstAlone = temp.filePath(QStringLiteral("first/site"));
    Export(firstAlone, kEarlier);
    Export(firstAlone, kFirstRun);
    return Snapshot(firstAlone);
  }();

  ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("shared/site"))));
  Reach reach;
  Make(row.way, temp.path(), &reach);
  if (!reach.skip.isEmpty()) GTEST_SKIP() << reach.skip.toStdString();
  const QString target = reach.folder;
  ASSERT_TRUE(Export(target, kEarlier));

  // The first build, a program of its own (as the command line's is), pauses in its move.
  const QStringList child{QStringLiteral("--gtest_filter=ExportTargetChild.DISABLED_BuildsAsTheCommandLineDoes"),
                          QStringLiteral("--gtest_also_run_disabled_tests")};
  QProcess firstBuild;
  {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SOLVANTO_TEST_TARGET"), target);
    env.insert(QStringLiteral("SOLVANTO_TEST_STOP_AFTER"), QStringLiteral("2"));
    firstBuild.setProcessEnvironment(env);
  }
  firstBuild.start(QCoreApplication::applicationFilePath(), child);
  ASSERT_TRUE(firstBuild.waitForStarted(kServerStart.ms)) << firstBuild.errorString().toStdString();
  const pid_t paused = pid_t(firstBuild.processId());
  // Whether the process `pid` stands paused (in its move, where the builds pause themselves).
  const auto stands = [](qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
  };
  const auto stopped = [&] { return stands(paused); };
  ASSERT_TRUE(WaitFor([&] { return stopped() || firstBuild.state() == QProcess::NotRunning; }, kPublishRun, "the first build to pause"));
  ASSERT_TRUE(stopped()) << "the first build ended before it paused in its move: " << firstBuild.readAllStandardOutput().toStdString();
  auto goOn = qScopeGuard([&] {
    ::kill(paused, SIGCONT);
    firstBuild.waitForFinished(kPublishRun.ms);
  });

  QProcess other;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("SOLVANTO_TEST_TARGET"), reach.name);
  if (row.bothPause) {
    env.insert(QStringLiteral("SOLVANTO_TEST_STOP_AFTER"), QStringLiteral("2"));
    env.insert(QStringLiteral("SOLVANTO_TEST_SITE"), QStringLiteral("second"));
  }
  other.setProcessEnvironment(env);
  other.start(QCoreApplication::applicationFilePath(), child);
  ASSERT_TRUE(other.waitForStarted(kServerStart.ms)) << other.errorString().toStdString();
  auto secondGoesOn = qScopeGuard([&] {
    ::kill(pid_t(other.processId()), SIGCONT);
    other.waitForFinished(kPublishRun.ms);
  });
  QByteArray told;
  EXPECT_TRUE(SaysItWaits(other, reach.name, &told)) << "the second build went on beside the paused one: " << told.toStdString();
  // Never in its move while the first stands in its own.
  EXPECT_FALSE(stands(other.processId())) << "the second build paused in its move beside the first";

  goOn.dismiss();
  ::kill(paused, SIGCONT);
  ASSERT_TRUE(firstBuild.waitForFinished(kPublishRun.ms));
  if (row.bothPause) {
    // The second comes to its move only now, and pauses there; then it goes on.
    EXPECT_TRUE(WaitFor([&] { return stands(other.processId()) || other.state() == QProcess::NotRunning; }, kPublishRun,
                        "the second build to pause in its move"));
    EXPECT_TRUE(stands(other.processId())) << "the second build ended before it paused in its move";
    ::kill(pid_t(other.processId()), SIGCONT);
  }
  secondGoesOn.dismiss();
  ASSERT_TRUE(other.waitForFinished(kPublishRun.ms));
  told += other.readAllStandardOutput();
  const QByteArray firstTold = firstBuild.readAllStandardOutput();
  const bool firstBuilt = firstBuild.exitStatus() == QProcess::NormalExit && firstBuild.exitCode() == 0 && firstTold.contains("Built into ");
  const bool secondBuilt = other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0 && told.contains("Built into ");
  EXPECT_TRUE(firstBuilt) << firstTold.toStdString();
  EXPECT_TRUE(secondBuilt) << told.toStdString();
  // The last one to put its site in place, whole; "Built into" only over what it built.
  // Seen by the name the last build wrote it by: exFAT through FUSE keeps what each name of a
  // file shows apart for a while.
  EXPECT_EQ(Snapshot(reach.name), secondBuilt ? second : first) << "the folder holds a mix of the two builds' sites";
  EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
  EXPECT_TRUE(MarksIn(reach.name).isEmpty()) << MarksIn(reach.name).join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ExportTarget, AnotherNameOfTheFolder,
                         ::testing::Values(NameRow{"Link", Way::Link}, NameRow{"BindMount", Way::BindMount},
                                           NameRow{"FuseView", Way::FuseView}, NameRow{"OtherCaseOnExfat", Way::OtherCase},
                                           NameRow{"LinkBothPaused", Way::Link, true},
                                           NameRow{"BindMountBothPaused", Way::BindMount, true},
                                           NameRow{"FuseViewBothPaused", Way::FuseView, true},
                                           NameRow{"OtherCaseOnExfatBothPaused", Way::OtherCase, true}),
                         [](const ::testing::TestParamInfo<NameRow>& info) { return std::string(info.param.name); });

// The lock file of a folder that a build holds is removed, replaced by another file, or made a
// folder (a sync tool, `git clean -x`, a tidy of dot files): a second build of the folder is
// refused in words rather than let in beside the first, and the first does not go into the folder.
TEST(ExportTarget, ALockFileLostWhileHeldLetsNoSecondBuildInAndStopsTheFirst) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const auto removed = [](const QString& lock) { return QFile::remove(lock); };
  const auto replaced = [](const QString& lock) {
    const QString other = lock + QStringLiteral(".new");
    QFile file(other);
    return file.open(QIODevice::WriteOnly) && file.write("somebody's\n") > 0 && (file.close(), true) &&
           ::rename(QFile::encodeName(other).constData(), QFile::encodeName(lock).constData()) == 0;
  };
  const auto mark = [](const QString& target) { return QDir(target).filePath(claTargetLock::MarkName); };
  const struct {
    const char* name;
    std::function<QString(const QString& target)> place;  // of what is lost
    std::function<bool(const QString& lock)> lose;
  } rows[] = {
      {"removed", &LockBeside, removed},
      {"replaced", &LockBeside, replaced},
      {"made a folder", &LockBeside, [](const QString& lock) { return QFile::remove(lock) && QDir().mkdir(lock); }},
      {"its mark in the folder removed", mark, removed},
      {"its mark in the folder replaced", mark, replaced},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString target = temp.filePath(QStringLiteral("t%1/site").arg(n++));
    ASSERT_TRUE(Export(target, kOldSite));
    const Tree before = Snapshot(target);
    ToldHost host;
    claExportTarget first(target, kSite);
    ASSERT_TRUE(first.HoldsOnlyThisSite());
    Write(first.MakeStaging(), kNewSite);
    ASSERT_TRUE(row.lose(row.place(target)));

    claExportTarget second(target, kSite);
    second.HoldsOnlyThisSite();
    EXPECT_FALSE(second.Refusal().isEmpty()) << "a second build went in beside the first";
    EXPECT_THROW(second.MakeStaging(), claFileSystemException);

    EXPECT_FALSE(first.Install()) << "the first build went into a folder whose lock it lost";
    first.DiscardStaging();
    const QString told = host.told.join(u'\n');
    EXPECT_TRUE(told.contains(Multilingual::GetString(QStringLiteral("ProjectExportLockLost"), QDir::toNativeSeparators(target),
                                                      QDir::toNativeSeparators(row.place(target)))))
        << told.toStdString();
    EXPECT_EQ(Snapshot(target), before);
  }
}

// What stands at the lock file's place, or at the mark's in the folder, is no lock file (a
// folder, a link): the folder is refused in words that name the place, never built into without
// a lock.
TEST(ExportTarget, ALockPlaceThatHoldsNoLockFileRefusesTheFolderInWords) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const auto mark = [](const QString& target) { return QDir(target).filePath(claTargetLock::MarkName); };
  const struct {
    const char* name;
    std::function<QString(const QString& target)> place;  // where it stands; the folder holds a site for the mark's
    std::function<bool(const QString& place)> stand;
  } rows[] = {
      {"a folder at the lock file's", &LockBeside, [](const QString& place) { return QDir().mkdir(place); }},
      {"a link at the lock file's", &LockBeside,
       [&](const QString& place) { return QFile::link(temp.filePath(QStringLiteral("elsewhere")), place); }},
      {"a folder at the mark's", mark, [](const QString& place) { return QDir().mkdir(place); }},
      {"a link at the mark's", mark, [&](const QString& place) { return QFile::link(temp.filePath(QStringLiteral("elsewhere")), place); }},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString target = temp.filePath(QStringLiteral("t%1/site").arg(n++));
    const QString place = row.place(target);
    const bool inside = place.startsWith(target + u'/');
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    if (inside) ASSERT_TRUE(Export(target, kOldSite));
    const Tree before = inside ? Snapshot(target) : Tree();
    ASSERT_TRUE(row.stand(place));
    {
      claExportTarget export_(target, kSite);
      export_.Take({});
      export_.HoldsOnlyThisSite();
      EXPECT_TRUE(export_.Refusal().contains(QDir::toNativeSeparators(place))) << export_.Refusal().toStdString();
      EXPECT_THROW(export_.MakeStaging(), claFileSystemException);
    }
    if (inside) {
      EXPECT_EQ(Snapshot(target), before);
    } else {
      EXPECT_FALSE(QFileInfo::exists(target));
    }
    EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
  }
}

// A file put at a place after the move placed its own there (by a writer the lock does not reach):
// the move does not say that the site is in place; it undoes itself, keeps that file and names it.
TEST(ExportTarget, AMoveWalksWhatItPlacedBeforeItIsDoneAndUndoesAMix) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QString target = temp.filePath(QStringLiteral("site"));
  ASSERT_TRUE(Export(target, kOldSite));
  Tree expected = Snapshot(target);
  expected.insert(QStringLiteral("index.html"), "another build's");
  ToldHost host;
  bool installed = true;
  {
    claExportTarget export_(target, kSite);
    ASSERT_TRUE(export_.HoldsOnlyThisSite());
    Write(export_.MakeStaging(), kNewSite);
    // Once the move has put the new index in place: replaced by another file of its own.
    trace::gHookTo = QFile::encodeName(QDir(target).filePath(QStringLiteral("index.html"))).toStdString();
    trace::gAfterRename = [&] {
      const QString other = temp.filePath(QStringLiteral("other.html"));
      QFile file(other);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("another build's");
      file.close();
      ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(QDir(target).filePath(QStringLiteral("index.html"))).constData()), 0);
    };
    installed = export_.Install();
    trace::gAfterRename = nullptr;
  }
  EXPECT_FALSE(installed) << "the move said the site was in place over another build's file";
  const QString told = host.told.join(u'\n');
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(QDir(target).filePath(QStringLiteral("index.html"))))) << told.toStdString();
  EXPECT_EQ(Snapshot(target), expected) << "the earlier site is not back, or the other file went";
  // The earlier index, which the other file stands in the way of, stays beside the folder, named.
  const QStringList beside = Beside(target);
  ASSERT_EQ(beside.size(), 1) << beside.join(u' ').toStdString();
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(QFileInfo(target).absoluteDir().filePath(beside.front())))) << told.toStdString();
}

namespace {
// Whether a thread of the process `pid` waits for the flock on the file `path` (its line in
// /proc/locks is one of a waiter, "->", on that file's inode).
bool WaitsOnLock(pid_t pid, const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return false;
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return false;
  const QByteArray inode = ':' + QByteArray::number(quint64(status.st_ino)) + ' ';
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() > 6 && words[1] == "->" && words[2] == "FLOCK" && words[5] == QByteArray::number(qint64(pid)) &&
        QByteArray(words[6] + ' ').endsWith(inode))
      return true;
  }
  return false;
}
}  // namespace

// A settling of `target` by another process, paused (SIGSTOP) once it holds the folder and
// before it puts the folder right, which it does when it goes on; 0 where it did not take it.
pid_t PausedSettling(const QString& target) {
  std::fflush(nullptr);
  const pid_t settling = ::fork();
  if (settling == 0) {
    claTargetLock lock(target, claTargetLock::Kind::Settle);
    QString other;
    if (lock.Take(&other, nullptr) != claTargetLock::Taken::Yes) ::_exit(1);
    ::raise(SIGSTOP);
    claTargetSettling::SettleAll(target, true);
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(settling, &status, WUNTRACED) == settling && WIFSTOPPED(status)) return settling;
  ::kill(settling, SIGKILL);
  ::waitpid(settling, nullptr, 0);
  return 0;
}

// A settling of what an ended run left holds the folder: a build that meets it is told that it
// waits for a clean-up, not for another build; the window's Export (its folder judged on the
// window's thread, the build folder made on the build's) is not refused: it waits for the
// settling and goes in, the folder judged once the settling is over, however the two meet.
TEST(ExportTarget, ASettlingBesideTheFolderIsWaitedForAndNeverRefusesTheExport) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QString clean = temp.filePath(QStringLiteral("clean/site"));
  ASSERT_TRUE(Export(clean, kOldSite));
  ASSERT_TRUE(Export(clean, kNewSite));
  const Tree expected = Snapshot(clean);
  enum class Meets { TheLock, WhileTheBuildWaits, BeforeTheBuildFolderIsMade };
  const struct {
    const char* name;
    Meets meets;
  } rows[] = {
      {"a build's lock waits, told that it waits for a clean-up", Meets::TheLock},
      {"the settling ends while the Export's build waits for it", Meets::WhileTheBuildWaits},
      {"the settling ends before the Export's build folder is made", Meets::BeforeTheBuildFolderIsMade},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString target = temp.filePath(QStringLiteral("t%1/site").arg(n++));
    ASSERT_TRUE(Export(target, kOldSite));
    ASSERT_EQ(ExportKilledAfter(3, target, kNewSite), Ended::Killed);
    const pid_t settling = PausedSettling(target);
    ASSERT_NE(settling, 0) << "the settling did not take the folder";
    int status = 0;
    auto ends = qScopeGuard([&] {
      ::kill(settling, SIGCONT);
      ::waitpid(settling, &status, 0);
    });
    if (row.meets == Meets::TheLock) {
      claTargetLock build(target);
      QString told;
      const std::function<void(const QString&)> waiting = [&](const QString& text) {
        told = text;
        ::kill(settling, SIGCONT);
      };
      EXPECT_EQ(build.Take(&told, &waiting), claTargetLock::Taken::Yes);
      const QString settlingText =
          Multilingual::GetString(QStringLiteral("ProjectExportWaitingForSettle"), QDir::toNativeSeparators(target), QString()).section(u'(', 0, 0);
      EXPECT_TRUE(told.startsWith(settlingText)) << told.toStdString();
      continue;
    }
    ToldHost host;
    claExportTarget export_(target, kSite);
    EXPECT_TRUE(export_.HoldsOnlyThisSite());
    EXPECT_TRUE(export_.Refusal().isEmpty()) << "the Export was refused: " << export_.Refusal().toStdString();
    QString staging, thrown;
    const auto make = [&] {
      try {
        staging = export_.MakeStaging();
      } catch (const claException& e) {
        thrown = e.Message();
      }
    };
    const auto settled = [&] {
      ::kill(settling, SIGCONT);
      ends.dismiss();
      ASSERT_EQ(::waitpid(settling, &status, 0), settling);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the settling ended with " << status;
    };
    if (row.meets == Meets::WhileTheBuildWaits) {
      std::thread builder(make);
      const bool waits = WaitFor([&] { return WaitsOnLock(::getpid(), LockBeside(target)); }, kEventTurn, "the build to wait for the settling");
      settled();
      builder.join();
      ASSERT_TRUE(waits);
    } else {
      settled();
      make();
    }
    ASSERT_TRUE(thrown.isEmpty()) << thrown.toStdString();
    ASSERT_FALSE(staging.isEmpty());
    Write(staging, kNewSite);
    EXPECT_TRUE(export_.Install()) << host.told.join(u'\n').toStdString();
    export_.DiscardStaging();
    EXPECT_EQ(Snapshot(target), expected);
    EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
  }
}

// The record of a run that is gone: of a process that ended, on this machine. Empty if no
// process could be made.
static QByteArray GoneRunRecord() {
  std::fflush(nullptr);
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  if (gone < 0 || ::waitpid(gone, nullptr, 0) != gone) return {};
  return "Solvanto build\npid\t" + QByteArray::number(qint64(gone)) + "\nhost\tx\nsince\t2026-01-01T00:00:00Z\nmark\tgone\nrun\tgone\n";
}

// However a run of a folder ends (its site in place, its move undone, its build given up, a
// signal, a kill followed by the next export or by the settling alone), no mark of a run stays in
// the folder; the mark of a run that is gone, under its own name or the one it was taken aside
// under, is settled by the next run, and never makes the folder somebody else's.
TEST(ExportTarget, NoEndOfARunLeavesAMarkInTheFolder) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QByteArray goneRecord = GoneRunRecord();
  ASSERT_FALSE(goneRecord.isEmpty());
  const auto plant = [&](const QString& target, const QString& name) {
    QFile mark(QDir(target).filePath(name));
    return mark.open(QIODevice::WriteOnly) && mark.write(goneRecord) == goneRecord.size();
  };
  const struct {
    const char* name;
    std::function<void(const QString& target)> run;  // from a folder that holds the old site
    bool newSite;                                    // the folder ends with the new site, else the old one
    Tree others = {};                                // and these files of other writers
  } rows[] = {
      {"its site in place", [](const QString& target) { EXPECT_TRUE(Export(target, kNewSite)); }, true},
      {"its move undone",
       [](const QString& target) {
         // Another writer's file where the move places one, once its first rename is made.
         ToldHost host;
         claExportTarget export_(target, kSite);
         ASSERT_TRUE(export_.HoldsOnlyThisSite());
         Write(export_.MakeStaging(), kNewSite);
         trace::gAfterFirstRename = [&] {
           QFile file(QDir(target).filePath(QStringLiteral("contact.html")));
           ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
           file.write("written by another");
         };
         EXPECT_FALSE(export_.Install());
         trace::gAfterFirstRename = nullptr;
       },
       false, {{"contact.html", "written by another"}}},
      {"its build given up",
       [](const QString& target) {
         claExportTarget export_(target, kSite);
         ASSERT_TRUE(export_.HoldsOnlyThisSite());
         Write(export_.MakeStaging(), kNewSite);
       },
       false},
      {"a signal while it builds",
       [](const QString& target) {
         std::fflush(nullptr);
         const pid_t child = ::fork();
         if (child == 0) {
           claExportTarget export_(target, kSite);
           if (!export_.HoldsOnlyThisSite() || !QFileInfo::exists(QDir(target).filePath(claTargetLock::MarkName))) ::_exit(1);
           export_.MakeStaging();
           claExportTarget::RemoveStagingsNow();
           ::_exit(0);
         }
         int status = 0;
         ASSERT_EQ(::waitpid(child, &status, 0), child);
         EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run held no mark: " << status;
       },
       false},
      {"a kill in its move, then the next export",
       [](const QString& target) {
         ASSERT_EQ(ExportKilledAfter(3, target, kNewSite), Ended::Killed);
         EXPECT_EQ(MarksIn(target), QStringList{claTargetLock::MarkName}) << "the killed run held no mark";
         EXPECT_TRUE(Export(target, kNewSite));
       },
       true},
      {"a kill in its move, then the settling alone",
       [](const QString& target) {
         ASSERT_EQ(ExportKilledAfter(3, target, kNewSite), Ended::Killed);
         claExportTarget::RemoveStale(target);
       },
       false},
      {"a gone run's mark, then the next export",
       [&](const QString& target) {
         ASSERT_TRUE(plant(target, claTargetLock::MarkName));
         EXPECT_TRUE(Export(target, kNewSite));
       },
       true},
      {"a gone run's mark taken aside, then the next export",
       [&](const QString& target) {
         ASSERT_TRUE(plant(target, claTargetLock::MarkName + QStringLiteral(".gone-x")));
         EXPECT_TRUE(Export(target, kNewSite));
       },
       true},
  };
  const QString clean = temp.filePath(QStringLiteral("clean/site"));
  ASSERT_TRUE(Export(clean, kOldSite));
  const Tree old = Snapshot(clean);
  ASSERT_TRUE(Export(clean, kNewSite));
  const Tree built = Snapshot(clean);
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString target = temp.filePath(QStringLiteral("t%1/site").arg(n++));
    ASSERT_TRUE(Export(target, kOldSite));
    row.run(target);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(MarksIn(target).isEmpty()) << MarksIn(target).join(u' ').toStdString();
    Tree expected = row.newSite ? built : old;
    expected.insert(row.others);
    EXPECT_EQ(Snapshot(target), expected);
    EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
  }

  // A folder that holds nothing but a gone run's mark is empty: any site goes in without a word.
  const QString empty = temp.filePath(QStringLiteral("empty/site"));
  ASSERT_TRUE(QDir().mkpath(empty));
  ASSERT_TRUE(plant(empty, claTargetLock::MarkName));
  {
    claExportTarget export_(empty, kSite + 1);
    EXPECT_TRUE(export_.HoldsOnlyThisSite()) << "the mark made the folder somebody else's";
  }
  EXPECT_TRUE(MarksIn(empty).isEmpty()) << MarksIn(empty).join(u' ').toStdString();
}

// The settling of an ended run's target takes the target's lock only where that run left
// something to settle: beside a target it left nothing of, no lock file is ever made, so a build
// of the target beginning then never waits and nothing of the settling stands beside the folder.
TEST(ExportTarget, ASettlingTakesTheLockOnlyWhereARunLeftSomething) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  ASSERT_FALSE(Host().TempFolder().isEmpty());
  const QByteArray goneRecord = GoneRunRecord();
  ASSERT_FALSE(goneRecord.isEmpty());
  const struct {
    const char* name;
    std::function<void(const QString& target)> leave;  // what the ended run left, from a built folder
    bool locks;                                        // whether the settling takes the lock
  } rows[] = {
      {"nothing: its build ended whole", [](const QString&) {}, false},
      {"its build folders, killed in its move",
       [](const QString& target) { ASSERT_EQ(ExportKilledAfter(3, target, kNewSite), Ended::Killed); }, true},
      {"its mark in the folder",
       [&](const QString& target) {
         QFile mark(QDir(target).filePath(claTargetLock::MarkName));
         ASSERT_TRUE(mark.open(QIODevice::WriteOnly) && mark.write(goneRecord) == goneRecord.size());
       },
       true},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString target = temp.filePath(QStringLiteral("t%1/site").arg(n++));
    ASSERT_TRUE(Export(target, kOldSite));
    const Tree old = Snapshot(target);
    row.leave(target);
    ASSERT_FALSE(HasFatalFailure());
    // Every name made or opened beside the target while it is settled, as the kernel tells them.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(QFileInfo(target).absolutePath()).constData(), IN_CREATE | IN_OPEN), 0);
    claTargetSettling::RemoveStale(target);
    QStringList touched;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) touched.append(QFile::decodeName(event->name));
        at += sizeof(inotify_event) + event->len;
      }
    EXPECT_EQ(touched.contains(QFileInfo(LockBeside(target)).fileName()), row.locks) << touched.join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(LockBeside(target)));
    EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
    EXPECT_TRUE(MarksIn(target).isEmpty()) << MarksIn(target).join(u' ').toStdString();
    EXPECT_EQ(Snapshot(target), old);
  }
}

// The folder is replaced while its build runs (moved away, another made at its place): the mark
// goes with the lock into the folder there now, for the whole move, and neither folder keeps one.
TEST(ExportTarget, TheMarkGoesIntoAFolderThatReplacedTheTargetDuringTheBuild) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QString target = temp.filePath(QStringLiteral("site"));
  const QString away = temp.filePath(QStringLiteral("away"));
  ASSERT_TRUE(Export(target, kOldSite));
  ToldHost host;
  bool marked = false;
  {
    claExportTarget export_(target, kSite);
    ASSERT_TRUE(export_.HoldsOnlyThisSite());
    Write(export_.MakeStaging(), kNewSite);
    ASSERT_EQ(::rename(QFile::encodeName(target).constData(), QFile::encodeName(away).constData()), 0);
    ASSERT_TRUE(QDir().mkdir(target));
    trace::gAfterFirstRename = [&] { marked = MarksIn(target) == QStringList{claTargetLock::MarkName}; };
    EXPECT_TRUE(export_.Install()) << host.told.join(u'\n').toStdString();
    trace::gAfterFirstRename = nullptr;
  }
  EXPECT_TRUE(marked) << "the folder at the target's place was moved into unmarked";
  EXPECT_TRUE(MarksIn(target).isEmpty()) << MarksIn(target).join(u' ').toStdString();
  EXPECT_TRUE(MarksIn(away).isEmpty()) << "the replaced folder kept the mark: " << MarksIn(away).join(u' ').toStdString();
  EXPECT_EQ(Snapshot(target).value(QStringLiteral("index.html")), kNewSite.value(QStringLiteral("index.html")));
}

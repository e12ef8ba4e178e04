// The move of a built site into its target, ended part way by SIGKILL (or a power cut): the next
// export of that target finds the old site or the new one, each with its listing and with the
// user's own files kept, and nothing left beside the folder. A signal as the build folder is made
// leaves no build folder. The exports run in child processes, so that the kill ends one at a
// chosen rename (the test hook SOLVANTO_TEST_KILL_AFTER_MOVES) and the signal comes at any moment.
#include "claExportTarget.h"
#include "claHost.h"
#include "support/claSmallDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Files with their bytes, and folders (their path with a closing "/", no bytes). A listing's
// lines are sorted: two builds list the same files in the order their folders give them.
using Tree = QMap<QString, QByteArray>;

Tree Snapshot(const QString& root) {
  Tree tree;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(root).relativeFilePath(path);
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
      ASSERT_TRUE(Export(before, kOldSite));
      Write(before, kUsersFiles);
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
      claExportTarget next(target, kSite);
      EXPECT_TRUE(next.HoldsOnlyThisSite()) << "the folder no longer holds the site's listing";
      const Tree found = QFileInfo::exists(target) ? Snapshot(target) : Tree();
      EXPECT_TRUE(found == old || found == built) << "a mix: " << QStringList(found.keys()).join(u' ').toStdString();
      EXPECT_TRUE(Beside(target).isEmpty()) << Beside(target).join(u' ').toStdString();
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

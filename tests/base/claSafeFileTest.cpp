// Replacing files safely: the target is either the old or the new file, and the temporaries and
// temporary folders that killed processes leave behind are cleaned without touching live ones.
#include "claHost.h"
#include "claRunOwner.h"
#include "claSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace {
QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The id of a process that has ended and been reaped.
qint64 DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

bool Write(const QString& target, const QByteArray& bytes) {
  claSafeFile file(target);
  if (!file.Open()) return false;
  file.Device().write(bytes);
  return file.Commit();
}
}  // namespace

TEST(SafeFile, CommitReplacesWholeAndCancelOrAbandonLeaveTheOldFile) {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("site.svp"));
  Put(target, "old");
  QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);

  {
    claSafeFile file(target);
    ASSERT_TRUE(file.Open());
    file.Device().write("half");
    file.Cancel();
  }
  {
    claSafeFile file(target);
    ASSERT_TRUE(file.Open());
    file.Device().write("abandoned");  // never committed: the destructor drops it
  }
  EXPECT_EQ(Contents(target), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"site.svp"});

  ASSERT_TRUE(Write(target, "new"));
  EXPECT_EQ(Contents(target), "new");
  const QFileDevice::Permissions modeBits(0x7777 & ~0x0F00);  // owner, group, other; not "user"
  EXPECT_EQ(QFileInfo(target).permissions() & modeBits,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup)
      << "the replaced file keeps its permissions";
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"site.svp"});

  QString error;
  claSafeFile missing(dir.filePath(QStringLiteral("no/site.svp")));
  EXPECT_FALSE(missing.Open(&error));
  EXPECT_FALSE(error.isEmpty());
}

// A commit replaces only the file its writer read, judged at the rename: whatever another writer
// did since the write began (renamed its file over, wrote in place, made the file that was not
// there) keeps that writer's file in place and the new bytes whole beside it; what leaves the
// file the one read (nothing, the same bytes copied back, a removal) lets the commit through.
TEST(SafeFile, ACommitReplacesOnlyTheFileItsWriterRead) {
  using Committed = claSafeFile::Committed;
  struct Case {
    const char* name;
    const char* before;  // the target when the writer reads it; nullptr: none
    std::function<void(const QString& target)> other;
    Committed end;
    const char* holds;  // the target afterwards
  };
  const auto renamedOver = [](const QString& target) {
    Put(target + QStringLiteral(".theirs"), "theirs");
    ASSERT_EQ(std::rename(QFile::encodeName(target + QStringLiteral(".theirs")).constData(),
                          QFile::encodeName(target).constData()),
              0);
  };
  const Case cases[] = {
      {"nobody else", "old", [](const QString&) {}, Committed::Replaced, "mine"},
      {"renamed over", "old", renamedOver, Committed::Changed, "theirs"},
      {"written in place, same size", "old",
       [](const QString& target) {
         // In a later tick of the file system's clock: a write within the tick of the one read
         // leaves no trace in the identity, and nothing but the bytes would tell it.
         const claFileIdentity read = claFileIdentity::Of(target);
         const QString tick = target + QStringLiteral(".tick");
         for (;;) {
           Put(tick, "t");
           const claFileIdentity now = claFileIdentity::Of(tick);
           if (now.changeSeconds != read.changeSeconds || now.changeNanoseconds != read.changeNanoseconds) break;
         }
         ASSERT_TRUE(QFile::remove(tick));
         Put(target, "OLD");
       },
       Committed::Changed, "OLD"},
      {"the same bytes copied back", "old",
       [](const QString& target) {
         ASSERT_TRUE(QFile::remove(target));
         Put(target, "old");
       },
       Committed::Replaced, "mine"},
      {"removed", "old", [](const QString& target) { ASSERT_TRUE(QFile::remove(target)); }, Committed::Replaced, "mine"},
      {"made where none was", nullptr, [](const QString& target) { Put(target, "theirs"); }, Committed::Changed, "theirs"},
      {"none, and none made", nullptr, [](const QString&) {}, Committed::Replaced, "mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("site.svp"));
    if (c.before) Put(target, c.before);
    const claFileIdentity read = claFileIdentity::WithDigest(target);
    claSafeFile file(target);
    ASSERT_TRUE(file.Open());
    file.Device().write("mine");
    ASSERT_NO_FATAL_FAILURE(c.other(target));
    QString error;
    EXPECT_EQ(file.CommitReplacing(read, &error), c.end) << error.toStdString();
    EXPECT_EQ(Contents(target), c.holds);
    QStringList beside = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    beside.removeAll(QStringLiteral("site.svp"));
    if (c.end == Committed::Changed) {
      ASSERT_EQ(beside.size(), 1) << beside.join(u' ').toStdString();
      EXPECT_EQ(dir.filePath(beside.first()), file.Kept());
      EXPECT_EQ(Contents(file.Kept()), "mine") << "the bytes written are not kept whole";
    } else {
      EXPECT_TRUE(beside.isEmpty()) << beside.join(u' ').toStdString();
      EXPECT_TRUE(file.Kept().isEmpty());
      // The file put in place is known as this writer's while it stands there, and no longer.
      EXPECT_TRUE(file.Written().SameIdentity(claFileIdentity::Of(target)));
      ASSERT_NO_FATAL_FAILURE(renamedOver(target));
      EXPECT_FALSE(file.Written().Known()) << "another writer's file taken for the one written";
    }
  }
}

TEST(SafeFile, ALinkStaysALinkAndItsTargetGetsTheBytes) {
  QTemporaryDir dir;
  const QString real = dir.filePath(QStringLiteral("real.svp"));
  const QString link = dir.filePath(QStringLiteral("link.svp"));
  Put(real, "old");
  ASSERT_TRUE(QFile::link(real, link));
  ASSERT_TRUE(Write(link, "new"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(Contents(real), "new");
}

TEST(SafeFile, ASaveRemovesTheTemporariesOfGoneWritersOnly) {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("site.svp"));
  Put(target, "old");
  const QString dead = QString::number(DeadPid());
  const QString live = QString::number(qint64(::getppid()));
  const QString self = QString::number(qint64(::getpid()));
  struct Row {
    QString name;
    bool stays;
  };
  const Row rows[] = {
      {"site.svp.saving-" + dead + "-a1b2c3", false},   // a killed save of this file
      {"site.svp.saving-" + self + "-d4e5f6", false},   // this process's, no save of it writes it
      {"site.svp.saving-" + live + "-g7h8i9", true},    // a save of a running process
      {"other.svp.saving-" + dead + "-a1b2c3", true},   // another file's
      {"site.svp.saving-" + dead + "-toolongname", true},  // not a name a save makes
      {"site.svp.backup", true},                        // the user's own file
  };
  for (const Row& row : rows) Put(dir.filePath(row.name), "x");
  ASSERT_TRUE(Write(target, "new"));
  for (const Row& row : rows) EXPECT_EQ(QFileInfo::exists(dir.filePath(row.name)), row.stays) << row.name.toStdString();
  EXPECT_EQ(Contents(target), "new");
}

TEST(SafeFile, StartUpRemovesTheTemporaryFoldersOfRunsThatAreGone) {
  QTemporaryDir parent;
  QTemporaryDir elsewhere;
  Put(elsewhere.filePath(QStringLiteral("keep.txt")), "mine");
  const QString dead = QString::number(DeadPid());
  const QString live = QString::number(qint64(::getppid()));
  const QString unmarkedGone = parent.filePath("Solvanto-" + dead + "-abcdef");  // a number alone: cannot tell
  const QString running = parent.filePath("Solvanto-" + live + "-abcdef");
  const QString older = parent.filePath(QStringLiteral("Solvanto-abcdef"));  // no pid: cannot tell
  const QString link = parent.filePath("Solvanto-" + dead + "-zzzzzz");
  // Marked as this version marks them: the run's start and its machine with its number.
  const QString machine = claRunOwner::Mark().section(u'~', 1);
  const QString boot = claRunOwner::Mark().section(u'~', 0, 0).section(u'.', 0, 0);
  ASSERT_FALSE(machine.isEmpty());
  const QString goneMarked = parent.filePath("Solvanto-" + dead + "-" + boot + ".12345~" + machine + "-abcdef");
  const QString otherMachine = parent.filePath("Solvanto-" + dead + "-" + boot + ".12345~0123456789ab-abcdef");
  const QString unmarkedMachine = parent.filePath("Solvanto-" + dead + "-" + boot + ".12345~-abcdef");
  const QString runningMarked = parent.filePath("Solvanto-" + live + "-" + claRunOwner::MarkOf(::getppid()) + "-abcdef");
  for (const QString& folder : {unmarkedGone, running, older, goneMarked, otherMachine, unmarkedMachine, runningMarked})
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
  Put(goneMarked + QStringLiteral("/sub/undo.bin"), "x");
  ASSERT_TRUE(QFile::link(elsewhere.path(), link));

  EXPECT_EQ(claHost::RemoveStaleTempFolders(parent.path()), 1);
  EXPECT_FALSE(QFileInfo::exists(goneMarked));
  EXPECT_TRUE(QFileInfo::exists(unmarkedGone)) << "a number alone may be another machine's run";
  EXPECT_TRUE(QFileInfo::exists(otherMachine)) << "another machine's run may go on";
  EXPECT_TRUE(QFileInfo::exists(unmarkedMachine)) << "a run of a machine that cannot be told may go on";
  EXPECT_TRUE(QFileInfo::exists(runningMarked));
  EXPECT_TRUE(QFileInfo::exists(running));
  EXPECT_TRUE(QFileInfo::exists(older));
  EXPECT_TRUE(QFileInfo(link).isSymLink()) << "a link is never followed into other files";
  EXPECT_EQ(Contents(elsewhere.filePath(QStringLiteral("keep.txt"))), "mine");

  // The run's own folder carries its pid, so the next run can tell it from a live one.
  const QString own = Host().TempFolder();
  EXPECT_TRUE(QFileInfo(own).fileName().startsWith("Solvanto-" + QString::number(qint64(::getpid())) + "-"));
  // The sweep runs over the shared temporary folder, where runs that other tests killed may have
  // left folders of their own to remove: only this run's folder is sure to stay.
  claHost::RemoveStaleTempFolders(QFileInfo(own).absolutePath());
  EXPECT_TRUE(QFileInfo::exists(own));
}

// A copy kept after such a save goes only while it is that copy: a file put under its name since
// (another program's, a link) stays.
TEST(SafeFileKept, OnlyTheKeptCopyItselfIsRemoved) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    std::function<void(const QString& kept)> meanwhile;
    bool removed;
  };
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  };
  const Case cases[] = {
      {"untouched", [](const QString&) {}, true},
      {"another file renamed over it",
       [&](const QString& kept) {
         write(kept + QStringLiteral(".other"), "other");
         ASSERT_TRUE(QFile::remove(kept));
         ASSERT_TRUE(QFile::rename(kept + QStringLiteral(".other"), kept));
       },
       false},
      {"written to since", [&](const QString& kept) { write(kept, "changed bytes"); }, false},
      {"a link in its place",
       [&](const QString& kept) {
         write(kept + QStringLiteral(".target"), "mine");
         ASSERT_TRUE(QFile::remove(kept));
         ASSERT_TRUE(QFile::link(kept + QStringLiteral(".target"), kept));
       },
       false},
      {"gone", [](const QString& kept) { ASSERT_TRUE(QFile::remove(kept)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString kept = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'-'));
    write(kept, "mine");
    const claFileIdentity identity = claFileIdentity::Of(kept);
    ASSERT_NO_FATAL_FAILURE(c.meanwhile(kept));
    EXPECT_EQ(claSafeFile::RemoveKept(kept, identity), c.removed);
    if (!c.removed && QString::fromLatin1(c.name) != QLatin1String("gone"))
      EXPECT_TRUE(QFileInfo(kept).isSymLink() || QFileInfo::exists(kept)) << "another file was removed";
  }
}

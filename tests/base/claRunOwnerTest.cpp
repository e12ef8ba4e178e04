// Whose a folder named after a run is: a process number names a process only with its start and
// its machine; a folder whose maker cannot be told is never judged ended.
#include "claRunOwner.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

qint64 EndedProcess() {
  QProcess ended;
  ended.start(QStringLiteral("/bin/true"));
  EXPECT_TRUE(ended.waitForStarted(10000));
  // The number has to be read before the wait for the end, since processId() gives 0 once QProcess
  // has seen the process finish. That wait also reaps the process, so no zombie keeps the number
  // in use.
  const qint64 pid = ended.processId();
  EXPECT_TRUE(ended.waitForFinished(10000));
  return pid;
}

}  // namespace

TEST(RunOwner, AFolderIsEndedOnlyWhenItsMakerIsKnownToBeGone) {
  using Verdict = claRunOwner::Verdict;
  const QString mine = claRunOwner::Mark();
  // A mark reads boot.start~machine: the boot and the process's start before the "~", the
  // machine's own mark after it. The rows below join these parts anew.
  const QString start = mine.section(u'~', 0, 0), machine = mine.section(u'~', 1);
  const QString boot = start.section(u'.', 0, 0);
  ASSERT_FALSE(boot.isEmpty()) << mine.toStdString();
  ASSERT_FALSE(machine.isEmpty()) << mine.toStdString();
  // The parent serves as a process that runs during the test and is not this one.
  const qint64 self = ::getpid(), parent = ::getppid(), gone = EndedProcess();
  const QString parents = claRunOwner::MarkOf(parent);
  ASSERT_FALSE(parents.isEmpty());
  // There are two candidates, so that one is sure to differ from the real boot.
  const QString otherBoot = boot == QStringLiteral("00000000") ? QStringLiteral("11111111") : QStringLiteral("00000000");
  // This machine under another name, in another process-number space, and another machine.
  const auto machineWith = [](auto change) {
    claRunOwner::Machine facts = claRunOwner::ThisMachine();
    change(facts);
    return claRunOwner::MachineMark(facts);
  };
  const QString renamed = machineWith([](claRunOwner::Machine& m) { m.host += "-renamed"; });
  const QString otherSpace = machineWith([](claRunOwner::Machine& m) { m.space = "pid:[1]"; });
  const QString otherId = machineWith([](claRunOwner::Machine& m) { m.id = "0123456789abcdef0123456789abcdef"; });
  // Were a changed fact missing from the mark, its rows would only repeat those of the unchanged
  // machine.
  ASSERT_NE(renamed, machine);
  ASSERT_NE(otherSpace, machine);
  // Number, start and machine count together. The parent's number with start 1 on this machine
  // gives Ended, as the parent's real start is another; its real start under a foreign machine
  // gives Unknown, as a number running here says nothing about there. An earlier boot of this
  // machine gives Ended even for another process space, while in the present boot such a space
  // gives Elsewhere. With an empty mark, only this process's own number gives more than Unknown.
  const struct {
    const char* name;
    qint64 pid;
    QString mark;
    Verdict verdict;
  } rows[] = {
      {"this process", self, mine, Verdict::Mine},
      {"this number earlier in this boot", self, boot + QStringLiteral(".1~") + machine, Verdict::Ended},
      {"a running process", parent, parents, Verdict::Running},
      {"a number another process has by now", parent, boot + QStringLiteral(".1~") + machine, Verdict::Ended},
      {"a process gone", gone, boot + QStringLiteral(".1~") + machine, Verdict::Ended},
      {"a boot before this one", parent, otherBoot + QStringLiteral(".1~") + machine, Verdict::Ended},
      {"another machine, a number gone here", gone, start + QStringLiteral("~0123456789ab"), Verdict::Unknown},
      {"another machine, a number running here", parent, parents.section(u'~', 0, 0) + QStringLiteral("~0123456789ab"),
       Verdict::Unknown},
      {"this machine renamed, its process gone", gone, boot + QStringLiteral(".1~") + renamed, Verdict::Ended},
      {"this machine renamed, its process running", parent, parents.section(u'~', 0, 0) + u'~' + renamed, Verdict::Running},
      {"this machine renamed, a boot before this one", parent, otherBoot + QStringLiteral(".1~") + renamed, Verdict::Ended},
      {"another process space of this boot", gone, boot + QStringLiteral(".1~") + otherSpace, Verdict::Elsewhere},
      {"another process space of a boot before", gone, otherBoot + QStringLiteral(".1~") + otherSpace, Verdict::Ended},
      {"another machine id, renamed", gone, boot + QStringLiteral(".1~") + otherId, Verdict::Unknown},
      {"no machine", gone, start + u'~', Verdict::Unknown},
      {"no start", gone, u'~' + machine, Verdict::Unknown},
      {"no start and no machine", gone, QStringLiteral("~"), Verdict::Unknown},
      {"no mark's shape", gone, QStringLiteral("12345"), Verdict::Unknown},
      {"no number", 0, mine, Verdict::Unknown},
      {"a version before marks, gone", gone, QString(), Verdict::Unknown},
      {"a version before marks, running", parent, QString(), Verdict::Unknown},
      {"a version before marks, this process", self, QString(), Verdict::Mine},
  };
  for (const auto& row : rows)
    EXPECT_EQ(claRunOwner::Judge(row.pid, row.mark), row.verdict) << row.name << ": " << row.mark.toStdString();
}

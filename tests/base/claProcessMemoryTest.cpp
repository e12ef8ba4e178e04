#include "claProcessMemory.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct Said {
  bool huge = false;
  QString tunables, marker;
};

// Runs the helper with GLIBC_TUNABLES as given (null: unset), through `loader` when one is given,
// and reads what it says of itself.
Said RunHelper(const char* tunables, const QString& loader = QString()) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("GLIBC_TUNABLES"));
  env.remove(QStringLiteral("SOLVANTO_TUNABLES_BEFORE"));
  env.remove(QStringLiteral("LD_PRELOAD"));
  if (tunables) env.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromUtf8(tunables));
  QProcess p;
  p.setProcessEnvironment(env);
  if (loader.isEmpty())
    p.start(QStringLiteral(SOLVANTO_HEAP_HELPER), {});
  else
    p.start(loader, {QStringLiteral(SOLVANTO_HEAP_HELPER)});
  EXPECT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0);
  const QStringList words = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u' ');
  Said said;
  for (const QString& w : words) {
    const QString value = w.section(u'=', 1);
    if (w.startsWith(u"huge=")) said.huge = value == u"1";
    if (w.startsWith(u"tunables=")) said.tunables = value;
    if (w.startsWith(u"marker=")) said.marker = value;
  }
  return said;
}

}  // namespace

// The heap lies on huge pages wherever the kernel gives them when asked, whatever other tunables
// the user set; the program then sees (and passes on to the programs it starts) the environment it
// was started with. A user's own setting of the tunable is kept as it is.
TEST(ProcessMemory, TheHeapIsOnHugePagesAndTheEnvironmentStaysTheUsers) {
  const bool applies = claProcessMemory::StartsAgainForHugePages();
  struct Case {
    const char* tunables;
    bool huge;
    const char* seen;  // GLIBC_TUNABLES as the program sees it after its start
  } const cases[] = {
      {nullptr, applies, "-"},
      {"", applies, ""},
      {"glibc.malloc.check=0", applies, "glibc.malloc.check=0"},
      {"glibc.malloc.hugetlb=0", false, "glibc.malloc.hugetlb=0"},
  };
  for (const Case& c : cases) {
    const Said said = RunHelper(c.tunables);
    EXPECT_EQ(said.huge, c.huge) << (c.tunables ? c.tunables : "(unset)");
    EXPECT_EQ(said.tunables, QString::fromUtf8(c.seen)) << (c.tunables ? c.tunables : "(unset)");
    EXPECT_EQ(said.marker, u"-") << (c.tunables ? c.tunables : "(unset)");
  }
}

// Started through the dynamic loader, the program runs as it is: started again, the loader would
// take the program's first argument for the program.
TEST(ProcessMemory, AProgramStartedThroughTheLoaderIsNotStartedAgain) {
  const QString loader = QStringLiteral("/lib64/ld-linux-x86-64.so.2");
  if (!QFile::exists(loader)) GTEST_SKIP() << "no loader at " << loader.toStdString();
  const Said said = RunHelper(nullptr, loader);
  EXPECT_FALSE(said.huge);
  EXPECT_EQ(said.tunables, u"-");
  EXPECT_EQ(said.marker, u"-");
}

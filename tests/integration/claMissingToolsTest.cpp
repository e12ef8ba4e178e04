// The tests that run the exported PHP scripts are the only check of the password and redirect
// scripts' handling of hostile input: without PHP they must fail, never pass by skipping, unless the
// developer asked for skips (SOLVANTO_ALLOW_MISSING_TOOLS).
#include "claTestVerdict.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
  int status;
  QString output;
};

// Runs the tests of `filter` in `executable` with a PATH on which no program can be found.
Outcome WithoutPrograms(const QString& executable, const QString& filter, bool allowMissing) {
  QTemporaryDir emptyPath;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PATH"), emptyPath.path());
  env.remove(QStringLiteral("SOLVANTO_ALLOW_MISSING_TOOLS"));
  if (allowMissing) env.insert(QStringLiteral("SOLVANTO_ALLOW_MISSING_TOOLS"), QStringLiteral("1"));
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(executable, {QStringLiteral("--gtest_filter=") + filter});
  if (!process.waitForFinished(240000)) {
    process.kill();
    process.waitForFinished();
    return {-1, QStringLiteral("did not end")};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
          QString::fromUtf8(process.readAll())};
}

// How many tests gtest's summary counts under `mark` ("[  SKIPPED ]", "[  FAILED  ]").
int Counted(const QString& output, const char* mark) {
  const QRegularExpression line(u'^' + QRegularExpression::escape(QLatin1String(mark)) + QStringLiteral(" (\\d+) tests?"),
                                QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = line.match(output);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// How many tests the run ran, by gtest's last line of them.
int Ran(const QString& output) {
  const QRegularExpression line(QStringLiteral("^\\[==========\\] (\\d+) tests? from .* ran\\."), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = line.match(output);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The child run's output as this test prints it: each line behind a mark, so that none of it reads
// as a line of this run's own.
std::string Quoted(const Outcome& run) {
  std::string quoted = "the child run ended " + std::to_string(run.status) + ":\n";
  for (const QString& line : run.output.split(u'\n')) quoted += "  child| " + line.toStdString() + "\n";
  return quoted;
}

}  // namespace

TEST(MissingTools, ThePhpSecurityTestsFailWithoutPhpUnlessSkipsAreAllowed) {
  const struct {
    const char* executable;
    const char* filter;
    int tests;
  } rows[] = {
      {SOLVANTO_TESTS_EXPORT, "PageExport.HostileTextsStayInsideTheirPhpLiteralsAndThePrologueLints:"
                              "PasswordHash.PhpVerifiesOnlyTheRightPassword", 2},
      {SOLVANTO_TESTS_SITE, "RedirectParams.HostileValuesStayInsideTheirLiteralsUnderPhp", 1},
      {SOLVANTO_TESTS_INTEGRATION, "RedirectScript.HostileValuesStayData:PasswordProtectionScript.HostileTextsStayText:"
                                   "ProtectedPageServed.OnlyListedUsersWithTheirOwnPasswordGetIn:"
                                   "SinglePasswordPageServed.*:HostileProtectionTextsServed.*:"
                                   "EscapingRoundTrip.PhpDoubleQuotedStringsGiveBackEveryValue", 6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.filter);
    // Every test the filter selects must fail (tests added under a pattern count too); at least
    // the ones named here are among them.
    const Outcome strict = WithoutPrograms(QString::fromUtf8(row.executable), QString::fromLatin1(row.filter), false);
    EXPECT_NE(strict.status, 0) << Quoted(strict);
    EXPECT_GE(Ran(strict.output), row.tests) << Quoted(strict);
    EXPECT_EQ(Counted(strict.output, "[  FAILED  ]"), Ran(strict.output)) << Quoted(strict);
    EXPECT_EQ(Counted(strict.output, "[  SKIPPED ]"), 0) << Quoted(strict);
    EXPECT_TRUE(strict.output.contains(QStringLiteral("php is not installed"))) << Quoted(strict);

    // Allowed, every one of them is skipped, and the run ends with the status CTest counts as a skip.
    const Outcome allowed = WithoutPrograms(QString::fromUtf8(row.executable), QString::fromLatin1(row.filter), true);
    EXPECT_EQ(allowed.status, kSkippedStatus) << Quoted(allowed);
    EXPECT_GE(Ran(allowed.output), row.tests) << Quoted(allowed);
    EXPECT_EQ(Counted(allowed.output, "[  SKIPPED ]"), Ran(allowed.output)) << Quoted(allowed);
  }
}

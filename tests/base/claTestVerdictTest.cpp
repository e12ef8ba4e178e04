// The suite's verdict is each test's exit status: a test program of the shared main is listed by
// the same gtest_discover_tests script the suite's folders use, and run through CTest under the
// suite's rule (TestVerdict.cmake). What a test prints never turns a failure into a skip.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

struct Ran {
  int status = -1;
  QString output;
};

Ran RunTool(const QString& program, const QStringList& arguments, const QString& folder) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(240000)) {
    process.kill();
    process.waitForFinished();
    return {-1, QStringLiteral("did not end")};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2, QString::fromUtf8(process.readAll())};
}

// Each test's end as CTest's progress lines report it ("Passed", "Failed", "Skipped", ...).
std::map<QString, QString> Reported(const QString& output) {
  std::map<QString, QString> ends;
  const QRegularExpression line(QStringLiteral(R"(Test +#\d+: (\S+) \.+ *(?:\*\*\*)?(\w+))"));
  for (auto it = line.globalMatch(output); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    ends[m.captured(1)] = m.captured(2);
  }
  return ends;
}

}  // namespace

TEST(TestVerdict, AFailureThatPrintsASkipLineIsReportedFailed) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QDir dir(folder.path());
  // The listing as the suite's folders get it (the arguments of gtest_discover_tests' build step).
  const Ran listed = RunTool(QStringLiteral(SOLVANTO_CMAKE),
                         {QStringLiteral("-D"), QStringLiteral("TEST_TARGET=verdict"), QStringLiteral("-D"),
                          QStringLiteral("TEST_EXECUTABLE=" SOLVANTO_VERDICT_HELPER), QStringLiteral("-D"), QStringLiteral("TEST_EXECUTOR="),
                          QStringLiteral("-D"), QStringLiteral("TEST_WORKING_DIR=") + folder.path(), QStringLiteral("-D"),
                          QStringLiteral("TEST_EXTRA_ARGS="), QStringLiteral("-D"), QStringLiteral("TEST_PROPERTIES=LABELS;verdict"),
                          QStringLiteral("-D"), QStringLiteral("TEST_PREFIX=verdict."), QStringLiteral("-D"), QStringLiteral("TEST_SUFFIX="),
                          QStringLiteral("-D"), QStringLiteral("TEST_FILTER="), QStringLiteral("-D"), QStringLiteral("NO_PRETTY_TYPES=FALSE"),
                          QStringLiteral("-D"), QStringLiteral("NO_PRETTY_VALUES=FALSE"), QStringLiteral("-D"),
                          QStringLiteral("TEST_LIST=verdict_TESTS"), QStringLiteral("-D"),
                          QStringLiteral("CTEST_FILE=") + dir.filePath(QStringLiteral("listed.cmake")), QStringLiteral("-D"),
                          QStringLiteral("TEST_DISCOVERY_TIMEOUT=60"), QStringLiteral("-D"), QStringLiteral("TEST_XML_OUTPUT_DIR="),
                          QStringLiteral("-P"), QStringLiteral(SOLVANTO_GTEST_LISTING)},
                         folder.path());
  ASSERT_EQ(listed.status, 0) << listed.output.toStdString();
  QFile project(dir.filePath(QStringLiteral("CTestTestfile.cmake")));
  ASSERT_TRUE(project.open(QIODevice::WriteOnly));
  project.write("include(\"" SOLVANTO_TEST_VERDICT_RULE "\")\ninclude(\"" + dir.filePath(QStringLiteral("listed.cmake")).toUtf8() + "\")\n");
  project.close();

  const Ran ran = RunTool(QStringLiteral(SOLVANTO_CTEST), {QStringLiteral("--output-on-failure")}, folder.path());
  const std::map<QString, QString> ends = Reported(ran.output);
  const std::map<QString, QString> expected = {
      {QStringLiteral("verdict.Verdict.Passes"), QStringLiteral("Passed")},
      {QStringLiteral("verdict.Verdict.Skips"), QStringLiteral("Skipped")},
      {QStringLiteral("verdict.Verdict.FailsPrintingASkipLine"), QStringLiteral("Failed")},
      {QStringLiteral("verdict.Verdict.FailsAfterASkip"), QStringLiteral("Failed")},
  };
  EXPECT_EQ(ends, expected) << ran.output.toStdString();
  EXPECT_NE(ran.status, 0) << ran.output.toStdString();
  EXPECT_TRUE(ran.output.contains(QStringLiteral("50% tests passed, 2 tests failed out of 4"))) << ran.output.toStdString();
}

// The suite's own lists are read under that rule: no test of it carries a pattern on its output,
// and each counts the skipped status as a skip.
TEST(TestVerdict, NoTestOfTheSuiteIsJudgedByItsOutput) {
  const Ran shown = RunTool(QStringLiteral(SOLVANTO_CTEST), {QStringLiteral("--show-only=json-v1"), QStringLiteral("-R"), QStringLiteral("^base\\.TestVerdict\\.")},
                        QStringLiteral(SOLVANTO_TESTS_BUILD_DIR));
  ASSERT_EQ(shown.status, 0) << shown.output.toStdString();
  const QJsonArray tests = QJsonDocument::fromJson(shown.output.toUtf8()).object().value(QStringLiteral("tests")).toArray();
  ASSERT_EQ(tests.size(), 2) << shown.output.toStdString();
  for (const QJsonValue& test : tests) {
    bool skipCode = false;
    for (const QJsonValue& property : test.toObject().value(QStringLiteral("properties")).toArray()) {
      const QString name = property.toObject().value(QStringLiteral("name")).toString();
      EXPECT_NE(name, QStringLiteral("SKIP_REGULAR_EXPRESSION")) << test.toObject().value(QStringLiteral("name")).toString().toStdString();
      if (name == u"SKIP_RETURN_CODE") skipCode = property.toObject().value(QStringLiteral("value")).toInt() == 77;
    }
    EXPECT_TRUE(skipCode) << test.toObject().value(QStringLiteral("name")).toString().toStdString();
  }
}

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
  int status;
  QString stderrText;
};

// Starts the program with `dataFolder` as its data folder and waits for it to end.
Outcome RunProgram(const QString& dataFolder) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SOLVANTO_DATA_DIR", dataFolder);
  // A session of its own: a test of this process that ran the start-up serves the test's session,
  // and the program would hand its start over to it.
  QTemporaryDir runtime;
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {});
  if (!process.waitForFinished(20000)) {
    process.kill();
    process.waitForFinished();
    return {-1, "did not end"};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
          QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

// A program whose language texts are gone must not start with empty captions and report success.
TEST(StartUp, WithoutAnyLanguageFolderEndsWithAnErrorStatus) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkpath("Multilingual/02 de"));

  const Outcome outcome = RunProgram(dir.path());
  EXPECT_NE(outcome.status, 0);
  EXPECT_GT(outcome.status, 0) << outcome.stderrText.toStdString();
  EXPECT_TRUE(outcome.stderrText.contains("Internal Language Error")) << outcome.stderrText.toStdString();
}

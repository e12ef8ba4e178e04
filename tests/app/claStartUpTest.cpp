#include "claStartUp.h"

#include "Multilingual.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Every argument names a file, also one that begins with "-"; what names none is listed as given.
TEST(StartUp, TheCommandLineTakesEveryArgumentAsAFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"-x.svp", "--y.svp", "site.svp"}) QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  const claStartUp::CommandLine line = claStartUp::ParseCommandLine(
      {"solvanto", "-x.svp", "./site.svp", "gone.svp", dir.path(), "--", "--y.svp", "--"});
  QDir::setCurrent(before);
  EXPECT_EQ(line.files, (QStringList{dir.filePath("-x.svp"), dir.filePath("site.svp"), dir.filePath("--y.svp")}));
  // A folder is no project file either; a second "--" is a name like any other.
  EXPECT_EQ(line.refused, (QStringList{"gone.svp", dir.path(), "--"}));
}

// An argument that opens nothing says what it names, so that a user who gave a folder or a pipe is
// not told that there is nothing there.
TEST(StartUp, ARefusedArgumentSaysWhatItIs) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("site.svp");
  ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
  const QString folder = dir.filePath("site folder.svp");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString pipe = dir.filePath("pipe.svp");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString gone = dir.filePath("gone.svp");
  const QString loop = dir.filePath("loop.svp");
  ASSERT_TRUE(QFile::link(dir.filePath("back.svp"), loop));
  ASSERT_TRUE(QFile::link(loop, dir.filePath("back.svp")));
  const QString dangling = dir.filePath("dangling.svp");
  ASSERT_TRUE(QFile::link(gone, dangling));
  // A name with a byte that is no UTF-8: the program gets it as Qt decodes the argument.
  const QByteArray rawName = QFile::encodeName(dir.path()) + "/site\xff.svp";
  const int rawFile = ::open(rawName.constData(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(rawFile, 0);
  ::close(rawFile);
  // The folder's removal goes by names as Qt decodes them, which miss this one's bytes.
  const auto removeRaw = qScopeGuard([&rawName] { ::unlink(rawName.constData()); });
  const QString notText = QString::fromLocal8Bit(rawName);
  const struct {
    const char* name;
    QString argument;
    bool opens;
    const char* told;
  } rows[] = {
      {"a project file", file, true, ""},
      {"nothing of that name", gone, false, "there is no such file"},
      {"a folder", folder, false, "is a folder, not a project file"},
      {"a pipe", pipe, false, "is a pipe, a device or a socket, not a project file"},
      {"links that lead to each other", loop, false, "symbolic links that lead round in a loop"},
      {"a link to nothing", dangling, false, "there is no such file"},
      {"a name that is no text", notText, false, "bytes that are not text"},
  };
  for (const auto& row : rows) {
    const claStartUp::CommandLine line = claStartUp::ParseCommandLine({"solvanto", row.argument});
    EXPECT_EQ(line.files.size(), row.opens ? 1 : 0) << row.name;
    EXPECT_EQ(line.refused.size(), row.opens ? 0 : 1) << row.name;
    if (row.opens) continue;
    const QString told = claStartUp::RefusedArgumentMessage(row.argument);
    EXPECT_TRUE(told.contains(QLatin1String(row.told))) << row.name << ": " << told.toStdString();
    EXPECT_TRUE(told.contains(row.argument)) << row.name << ": " << told.toStdString();
  }
}

// The real program: a file on the command line that is not there is said once, by name, and the
// program still starts.
TEST(StartUp, AMissingFileOnTheCommandLineIsToldOnceByName) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("LANG", "C");
  env.insert("LANGUAGE", "en");
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("XDG_RUNTIME_DIR", home.path());
  // Killed below: the temporary folder it leaves is the test's, not the system's.
  env.insert("TMPDIR", home.path());
  QProcess process;
  process.setProcessEnvironment(env);
  const QString missing = home.filePath("no such site.svp");
  process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {missing});
  ASSERT_TRUE(process.waitForStarted(10000));
  QString text;
  QElapsedTimer timer;
  timer.start();
  // It goes on running with its first window: read until the socket of the running program is up.
  while (timer.elapsed() < 20000 && !QFile::exists(home.filePath("org.solvanto.1Socket"))) {
    process.waitForReadyRead(100);
    text += QString::fromUtf8(process.readAllStandardError());
  }
  process.waitForReadyRead(500);
  text += QString::fromUtf8(process.readAllStandardError());
  EXPECT_EQ(process.state(), QProcess::Running);
  process.kill();
  process.waitForFinished(10000);
  EXPECT_EQ(text.count(missing), 1) << text.toStdString();
}

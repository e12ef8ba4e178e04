// The program installed into a prefix: it runs from there, its desktop entry passes the desktop's
// checker, and the desktop's file-type database names our types, by extension and by content.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Ran {
  int status;
  QString output;
};

Ran RunTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = {}) {
  QProcess process;
  if (!env.isEmpty()) process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(120000)) return {-1, QStringLiteral("did not end")};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
          QString::fromUtf8(process.readAll())};
}

// Runs only in a child started with XDG_DATA_DIRS naming the installed prefix (the file-type
// database is read once per process, so the parent cannot switch it); disabled, so that it is no
// test of its own that the suite would count as skipped.
TEST(InstalledProgram, DISABLED_ChildNamesTheTypes) {
  const QString folder = qEnvironmentVariable("SOLVANTO_MIME_CHECK");
  ASSERT_FALSE(folder.isEmpty()) << "run by InstalledProgram.DesktopEntryAndFileTypesAreThereAndValid";
  const QMimeDatabase db;
  EXPECT_EQ(db.mimeTypeForFile(QDir(folder).filePath("site.svp")).name(), "application/x-solvanto-project");
  EXPECT_EQ(db.mimeTypeForFile(QDir(folder).filePath("layout.svd")).name(), "application/x-solvanto-design");
  EXPECT_EQ(db.mimeTypeForFile(QDir(folder).filePath("noextension"), QMimeDatabase::MatchContent).name(),
            "application/x-solvanto-project");
}

TEST(InstalledProgram, DesktopEntryAndFileTypesAreThereAndValid) {
  for (const char* tool : {"desktop-file-validate", "update-mime-database"})
    ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool << " is missing";
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  const Ran install = RunTool(QStringLiteral("cmake"), {"--install", SOLVANTO_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.status, 0) << install.output.toStdString();
  const QDir root(prefix.path());
  ASSERT_TRUE(QFile::exists(root.filePath("bin/solvanto")));
  ASSERT_TRUE(QFile::exists(root.filePath("share/solvanto/data/Multilingual/01 en/strings.txt")));

  const Ran desktop = RunTool(QStringLiteral("desktop-file-validate"), {root.filePath("share/applications/solvanto.desktop")});
  EXPECT_EQ(desktop.status, 0) << desktop.output.toStdString();
  EXPECT_TRUE(desktop.output.trimmed().isEmpty()) << desktop.output.toStdString();

  const Ran mime = RunTool(QStringLiteral("update-mime-database"), {root.filePath("share/mime")});
  ASSERT_EQ(mime.status, 0) << mime.output.toStdString();

  // The installed program finds its data in the prefix: a start with a language folder missing
  // would end with an error, this one enters its event loop (and is stopped here).
  QTemporaryDir files;
  ASSERT_TRUE(files.isValid());
  for (const char* name : {"site.svp", "layout.svd", "noextension"}) {
    QFile f(files.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x1dSolvanto Version 1.0 Document\x00\x00\x00\x09", 34);
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_DIRS", root.filePath("share") + QStringLiteral(":/usr/share"));
  env.insert("XDG_DATA_HOME", files.filePath("nohome"));
  env.insert("SOLVANTO_MIME_CHECK", files.path());
  const Ran child = RunTool(QCoreApplication::applicationFilePath(), {"--gtest_filter=InstalledProgram.DISABLED_ChildNamesTheTypes", "--gtest_also_run_disabled_tests"}, env);
  EXPECT_EQ(child.status, 0) << child.output.toStdString();
  EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// Installed elsewhere than it was built, the program still finds its libraries and its data.
TEST(InstalledProgram, RunsFromItsPrefix) {
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  ASSERT_EQ(RunTool(QStringLiteral("cmake"), {"--install", SOLVANTO_BUILD_DIR, "--prefix", prefix.path()}).status, 0);
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("SOLVANTO_DATA_DIR");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_RUNTIME_DIR", home.path());
  // Killed below: the temporary folder it leaves is the test's, not the system's.
  env.insert("TMPDIR", home.path());
  env.insert("LD_LIBRARY_PATH", "");
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QDir(prefix.path()).filePath("bin/solvanto"), {});
  ASSERT_TRUE(program.waitForStarted(10000));
  // Still running after its start-up: it found its data (a missing data folder ends it at once).
  EXPECT_FALSE(program.waitForFinished(4000)) << program.readAllStandardError().toStdString();
  program.kill();
  program.waitForFinished(10000);
}

}  // namespace

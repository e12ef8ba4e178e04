#pragma once

#include "Multilingual.h"
#include "claCommandLine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The surroundings of a script that runs the program: its own settings folder and session below
// `temp`, no display, no password of the caller's; then `extra` over them.
inline QProcessEnvironment claScriptEnvironment(const QTemporaryDir& temp, const QProcessEnvironment& extra) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", temp.filePath(QStringLiteral("config")));
  env.insert("XDG_RUNTIME_DIR", temp.filePath(QStringLiteral("runtime")));
  QDir().mkpath(temp.filePath(QStringLiteral("runtime")));
  // As a session makes it: Qt warns of any other mode, a line no run of the program prints.
  QFile::setPermissions(temp.filePath(QStringLiteral("runtime")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  env.remove(QString::fromLatin1(claCommandLine::kPasswordVariable));
  for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
  return env;
}

// A test that runs the program as a script would: a temporary folder of its own, the English
// language table, and the project file's place ("project/Site.svp") below that folder.
class claScriptTest : public ::testing::Test {
 public:
  struct Outcome {
    int status = -1;  // the exit code; -1 when it did not end normally
    QString errors;   // what it wrote to stderr
  };

 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    projectFile = mTemp.filePath(QStringLiteral("project/Site.svp"));
    QDir().mkpath(QFileInfo(projectFile).absolutePath());
  }

  QProcessEnvironment Environment(const QProcessEnvironment& extra) { return claScriptEnvironment(mTemp, extra); }

  // The program run with `arguments` in these surroundings, within three minutes.
  Outcome RunProgram(const QStringList& arguments, const QProcessEnvironment& extra = {}) {
    QProcess process;
    process.setProcessEnvironment(Environment(extra));
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), arguments);
    Outcome outcome;
    if (!process.waitForFinished(180000)) {
      process.kill();
      process.waitForFinished();
      outcome.errors = QStringLiteral("the program did not end within three minutes");
      return outcome;
    }
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.errors = QString::fromUtf8(process.readAllStandardError());
    return outcome;
  }

  QTemporaryDir mTemp;
  QString projectFile;
};

#pragma once

#include "claCommandLine.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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

#pragma once

// The servers that tests start from tests/helpers (a real SMTP server, stand-ins of outside web
// services): Debian's Python to run them, ports on 127.0.0.1, and a helper program that binds its
// own port and says so.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>

#include "claServerPorts.h"

// Debian's Python, which holds the packages the install script adds (another python3 may come first
// on the PATH).
inline QString Python() {
  return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                              : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// A helper program of tests/helpers serving on a port it binds itself (port 0 asks it to choose),
// ready once it printed "ready <port>". It runs until this ends, which closes its standard input.
class HelperServer {
 public:
  bool Start(const QString& script, const QStringList& arguments) {
    mProcess.start(Python(), QStringList{QStringLiteral(SOLVANTO_TESTS_DIR "/helpers/") + script} + arguments);
    if (!mProcess.waitForStarted(10000)) return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
      mProcess.waitForReadyRead(200);
      mOutput += mProcess.readAllStandardOutput();
      const qsizetype ready = mOutput.indexOf("ready ");
      const qsizetype end = mOutput.indexOf('\n', ready);
      if (ready >= 0 && end > ready) {
        mPort = quint16(mOutput.mid(ready + 6, end - ready - 6).trimmed().toUInt());
        return mPort != 0;
      }
      if (mProcess.state() != QProcess::Running) break;
    }
    return false;
  }
  ~HelperServer() {
    if (mProcess.state() == QProcess::NotRunning) return;
    mProcess.closeWriteChannel();
    if (!mProcess.waitForFinished(5000)) {
      mProcess.kill();
      mProcess.waitForFinished(5000);
    }
  }
  QString Errors() { return QString::fromUtf8(mProcess.readAllStandardError()); }
  quint16 Port() const { return mPort; }

 private:
  QProcess mProcess;
  QByteArray mOutput;
  quint16 mPort = 0;
};

// What network_trickle.py logs ("begin <n>" as a question comes, <n> being how many it has open
// then, and "end <n>" as its asker goes): the most questions it had open at once, and how many
// ended.
inline int MostOpenAtOnce(const QString& log) {
  QFile f(log);
  int most = 0;
  if (!f.open(QIODevice::ReadOnly)) return most;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("begin ")) most = std::max(most, line.mid(6).toInt());
  return most;
}
inline int QuestionsEnded(const QString& log) {
  QFile f(log);
  return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("end ")) : 0;
}

#pragma once

// The clock of a PHP server a test starts, moved by the test: libfaketime loaded into the
// server's processes, reading the clock's offset from a file of its own at every question for
// the time, so that one server sees its clock set back or forward between two requests while
// the test, its stand-ins and the system keep the real one. Monotonic clocks stay real, so that
// every wait of the server (a socket's, a lock's) keeps its length.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

class FakeClock {
 public:
  FakeClock() {
    for (const QString& folder : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QString library = QStringLiteral("/usr/lib/%1/faketime/libfaketime.so.1").arg(folder);
      if (QFileInfo::exists(library)) mLibrary = library;
    }
    if (mLibrary.isEmpty() && QFileInfo::exists(QStringLiteral("/usr/lib/faketime/libfaketime.so.1")))
      mLibrary = QStringLiteral("/usr/lib/faketime/libfaketime.so.1");
    Set(0);
  }

  bool Usable() const { return !mLibrary.isEmpty() && mTemp.isValid(); }
  QString Why() const { return QStringLiteral("libfaketime is not installed"); }

  // The variables of the server's environment, added before it starts.
  QList<QPair<QString, QString>> Environment() const {
    return {{QStringLiteral("LD_PRELOAD"), mLibrary},
            {QStringLiteral("FAKETIME_TIMESTAMP_FILE"), File()},
            {QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1")},
            {QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1")}};
  }

  // The server's clock `seconds` ahead of the real one (behind, when negative), from its next
  // question for the time on. Written aside and renamed, so that no question reads half a line.
  void Set(qint64 seconds) {
    mOffset = seconds;
    QFile f(File() + QStringLiteral(".new"));
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write((seconds < 0 ? QByteArray("-") : QByteArray("+")) + QByteArray::number(qAbs(seconds)) + '\n');
    f.close();
    ::rename(QFile::encodeName(File() + QStringLiteral(".new")).constData(), QFile::encodeName(File()).constData());
  }
  qint64 Offset() const { return mOffset; }

 private:
  QString File() const { return mTemp.path() + QStringLiteral("/offset"); }

  QTemporaryDir mTemp;
  QString mLibrary;
  qint64 mOffset = 0;
};

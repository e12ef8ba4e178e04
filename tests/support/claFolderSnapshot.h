#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <gtest/gtest.h>

// Every file below `root`, hidden ones too, by its path relative to `root`, with its bytes: what
// two builds are compared by. A file that cannot be read fails the test.
inline QMap<QString, QByteArray> FolderSnapshot(const QString& root) {
  QMap<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    files.insert(QDir(root).relativeFilePath(path), f.readAll());
  }
  return files;
}

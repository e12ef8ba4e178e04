#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

// Writes `bytes` to `path` and gives the file the modification date `modified`.
inline void WriteDated(const QString& path, const QByteArray& bytes, const QDateTime& modified) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  // Written out first, or the close would date the file anew.
  ASSERT_TRUE(f.flush());
  ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

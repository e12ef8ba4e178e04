#pragma once

// Reference files of the export tests: what a build writes is compared byte for byte with a file
// in the checkout, read by eye when it was made. SOLVANTO_UPDATE_GOLDEN=1 writes the files instead
// of comparing, after a change to the output that was meant.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

inline void claExpectGolden(const QString& path, const QString& actual) {
  ASSERT_FALSE(actual.isEmpty()) << path.toStdString() << ": nothing was written";
  if (qEnvironmentVariableIsSet("SOLVANTO_UPDATE_GOLDEN")) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(actual.toUtf8());
    return;
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString()
                                           << " (run with SOLVANTO_UPDATE_GOLDEN=1 to write it)";
  EXPECT_EQ(actual.toStdString(), QString::fromUtf8(f.readAll()).toStdString())
      << "golden " << path.toStdString() << " (SOLVANTO_UPDATE_GOLDEN=1 rewrites it)";
}

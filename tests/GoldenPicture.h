#pragma once

// Reference pictures of the drawing tests, kept in the checkout and looked at by eye when they were
// made. SOLVANTO_UPDATE_GOLDEN=1 writes the pictures instead of comparing, after a change to the
// drawing that was meant.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

// The golden picture at `path` (ARGB32) for comparing `actual` with; a null image when there is
// nothing to compare: the picture is missing (a test failure), or `actual` was written in its place.
inline QImage GoldenPicture(const QString& path, const QImage& actual) {
  if (qEnvironmentVariableIsSet("SOLVANTO_UPDATE_GOLDEN")) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(actual.save(path, "PNG")) << path.toStdString();
    return {};
  }
  QImage golden(path);
  EXPECT_FALSE(golden.isNull()) << "missing golden " << path.toStdString() << " (SOLVANTO_UPDATE_GOLDEN=1 writes it)";
  return golden.convertToFormat(QImage::Format_ARGB32);
}

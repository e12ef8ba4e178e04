#pragma once

// The program's data folder as the benchmarks find it: beside the build, where the build copies
// data/. A benchmark run elsewhere (a copied binary, a build that did not copy it) stops here with
// where it looked, instead of failing later with an exception about some file inside it.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

inline QDir BenchDataFolder() {
  const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../data"));
  if (!QFileInfo(path + QStringLiteral("/Multilingual/01 en/strings.txt")).isFile()) {
    std::fprintf(stderr,
                 "The benchmark reads the program's data folder %s, which is missing or holds no language table "
                 "(Multilingual/01 en/strings.txt). Run it from the build tree, after a build that copies data/ "
                 "there.\n",
                 qPrintable(QDir::toNativeSeparators(path)));
    std::exit(1);
  }
  return QDir(path);
}

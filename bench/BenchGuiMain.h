#pragma once

// The main of the benchmarks that build documents: the page and site exports read the data folder
// and the program's version from the host and the application, and draw through Qt's offscreen
// platform.
#include "BenchDataFolder.h"
#include "BenchRatio.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include "claHost.h"

inline int RunGuiBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
  SolvantoSteadyAllocator();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  app.setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  Host().SetDataFolder(BenchDataFolder());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

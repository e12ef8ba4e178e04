#pragma once

// The main of the benchmarks that drive the editor's widgets: a widget application on Qt's
// offscreen platform, the data folder beside the build and the program's English texts.
#include "BenchDataFolder.h"
#include "BenchRatio.h"
#include "BenchRunFixtures.h"

#include <QApplication>
#include <QDir>

#include "Multilingual.h"
#include "claHost.h"

inline int RunWidgetBenchmarks(int argc, char** argv) {
  SolvantoSteadyAllocator();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Host().SetDataFolder(BenchDataFolder());
  Multilingual::LoadLanguageFile(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/../data/Multilingual/01 en/strings.txt"));
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ReleaseBenchRunFixtures();
  return 0;
}

#pragma once

// What the benchmarks that time whole programs share: a program run timed from its start to its
// exit, and a reporter that keeps each benchmark's median time, so that the ratios between
// programs measured in the same run can be printed at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <string>

// Seconds from the start of `program` to its exit; -1 when it did not end well within `timeoutMs`.
inline double TimedProcess(const QString& program, const QStringList& arguments, int timeoutMs = 600000) {
  QElapsedTimer timer;
  timer.start();
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, arguments);
  if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
  return double(timer.nsecsElapsed()) / 1e9;
}

// Keeps the median of every repeated benchmark, in seconds, under "Function/args" ("Hugo/1000").
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        mSeconds[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime() / 1000.0;
  }

 protected:
  // 0 for a benchmark that did not run.
  double Seconds(const std::string& name) const {
    const auto it = mSeconds.find(name);
    return it == mSeconds.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> mSeconds;
};

// A file of a site a benchmark writes for another program, its folders made.
inline void WriteSiteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Times hugo's build of `site` once an iteration, from a clean output and cache. `mustWrite`, when
// given, is a file of the output the build has to write for the comparison to hold.
inline void TimeHugoBuild(benchmark::State& state, const QString& site, const QString& mustWrite = {}) {
  const QString hugo = QStandardPaths::findExecutable(QStringLiteral("hugo"));
  if (hugo.isEmpty()) {
    state.SkipWithError("hugo is not installed (scripts/install.sh)");
    return;
  }
  for (auto _ : state) {
    for (const char* cache : {"/public", "/resources", "/cache"}) QDir(site + QLatin1String(cache)).removeRecursively();
    const double seconds = TimedProcess(hugo, {QStringLiteral("--quiet"), QStringLiteral("--source"), site});
    if (seconds < 0 || (!mustWrite.isEmpty() && !QFileInfo(site + mustWrite).size())) {
      state.SkipWithError("hugo failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

// Times the site build tool beside the benchmark building `project` into `out` once an iteration,
// from an empty output. `mustWrite`, when given, is a file of the output the build has to write.
inline void TimeSiteBuild(benchmark::State& state, const QString& project, const QString& out,
                          const QString& mustWrite = {}, int timeoutMs = 600000) {
  const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/SolvantoSiteBuild");
  for (auto _ : state) {
    QDir(out).removeRecursively();
    const double seconds = TimedProcess(tool, {project, out}, timeoutMs);
    if (seconds < 0) {
      state.SkipWithError("the build failed");
      break;
    }
    if (!mustWrite.isEmpty() && !QFileInfo(out + mustWrite).size()) {
      state.SkipWithError("the build did not write what it must");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

// The end of a run against hugo at two sizes: the ratio of the benchmark `built` to "Hugo" with its
// goal, the plain build's share of hugo's time, and how `built` scales from the small to the large
// size, with its goal.
class HugoRatioReporter : public MedianReporter {
 public:
  HugoRatioReporter(std::string built, std::string what, int small, int large, double goal, double scalingGoal)
      : mBuilt(std::move(built)), mWhat(std::move(what)), mSmall(small), mLarge(large), mGoal(goal),
        mScalingGoal(scalingGoal) {}

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const int size : {mSmall, mLarge}) {
      const std::string n = std::to_string(size);
      const double built = Seconds(mBuilt + "/" + n), plain = Seconds("PlainBuild/" + n), hugo = Seconds("Hugo/" + n);
      if (built > 0 && hugo > 0)
        std::printf("RATIO %s pages %s: build %.2f s, hugo %.2f s: %.2fx (goal at most %.1f)\n", n.c_str(),
                    mWhat.c_str(), built, hugo, built / hugo, mGoal);
      if (plain > 0 && hugo > 0)
        std::printf("PLAIN %s pages: build %.2f s: %.2fx hugo's time\n", n.c_str(), plain, plain / hugo);
    }
    const double small = Seconds(mBuilt + "/" + std::to_string(mSmall));
    const double large = Seconds(mBuilt + "/" + std::to_string(mLarge));
    if (small > 0 && large > 0)
      std::printf("SCALING t(%d)/t(%d) = %.2f (at most %.1f)\n", mLarge, mSmall, large / small, mScalingGoal);
  }

 private:
  std::string mBuilt, mWhat;
  int mSmall, mLarge;
  double mGoal, mScalingGoal;
};

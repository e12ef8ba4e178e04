#pragma once

// What the benchmarks that time whole programs share: a program run timed from its start to its
// exit, and a reporter that keeps each benchmark's median time, so that the ratios between
// programs measured in the same run can be printed at the end.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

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

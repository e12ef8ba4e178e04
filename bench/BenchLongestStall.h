#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

// The longest gap between the ticks of a main-thread timer while `work` is started from the event
// loop and until `done` answers true; `meanwhile` runs at every turn of the loop after the start.
inline qint64 LongestStall(const std::function<void()>& work, const std::function<bool()>& done,
                           const std::function<void()>& meanwhile = {}) {
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  bool started = false;
  clock.start();
  tick.start();
  QTimer::singleShot(0, [&] {
    work();
    started = true;
  });
  while (!started || !done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (started && meanwhile) meanwhile();
  }
  tick.stop();
  return std::max(longest, clock.elapsed() - last);
}

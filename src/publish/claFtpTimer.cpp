#include "claFtpTimer.h"

claFtpTimer::claFtpTimer(int periodMs, std::function<void()> action) {
  mTimer.setSingleShot(true);
  // A guard's period is a promise (the probe check waits its full 10 s): no coarse rounding.
  mTimer.setTimerType(Qt::PreciseTimer);
  mTimer.setInterval(periodMs);
  QObject::connect(&mTimer, &QTimer::timeout, [action = std::move(action)] { action(); });
}

void claFtpTimer::Start() { mTimer.start(); }

void claFtpTimer::Cancel() { mTimer.stop(); }

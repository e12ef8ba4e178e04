#include "claFtpTimer.h"

claFtpTimer::claFtpTimer(int periodMs, std::function<void()> action) {
  mTimer.setSingleShot(true);
  mTimer.setInterval(periodMs);
  QObject::connect(&mTimer, &QTimer::timeout, [action = std::move(action)] { action(); });
}

void claFtpTimer::Start() { mTimer.start(); }

void claFtpTimer::Cancel() { mTimer.stop(); }

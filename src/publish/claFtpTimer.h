#pragma once

#include <QTimer>
#include <functional>

// The one-shot guards and pacers of the FTP client: the reply time-out and the keep-alive of the
// control connection, the chunk pacer and the idle time-out of a data connection. Created off;
// Start arms it (again from the full period when armed), Cancel disarms it so that an action not
// yet run never runs. Main thread, like the sockets it guards.
class claFtpTimer {
 public:
  claFtpTimer(int periodMs, std::function<void()> action);
  void Start();
  void Cancel();
  // Armed and not yet fired.
  bool Running() const { return mTimer.isActive(); }
  void SetPeriod(int periodMs) { mTimer.setInterval(periodMs); }
  int Period() const { return mTimer.interval(); }

 private:
  QTimer mTimer;
};

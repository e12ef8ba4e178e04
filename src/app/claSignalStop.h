#pragma once

#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// Signals that end the program from outside (Ctrl-C, a scheduler's time limit, a logout) brought
// into the event loop: the handler only writes the signal's number to a socket pair, and `stop`
// runs in the event loop that reads it, once, on the thread that made the object. A second signal
// of the same kind ends the process the default way. One object at a time per process; the old
// handlers come back when it goes.
class claSignalStop {
 public:
  claSignalStop(std::initializer_list<int> signals, std::function<void(int)> stop);
  ~claSignalStop();
  claSignalStop(const claSignalStop&) = delete;
  claSignalStop& operator=(const claSignalStop&) = delete;
  // The signal that came, 0 for none.
  int Signal() const { return mSignal; }
  void SetStop(std::function<void(int)> stop) { mStop = std::move(stop); }

 private:
  static void Handler(int number);
  static inline int sFds[2] = {-1, -1};
  std::function<void(int)> mStop;
  std::unique_ptr<QSocketNotifier> mNotifier;
  std::vector<std::pair<int, struct sigaction>> mOld;
  int mSignal = 0;
};

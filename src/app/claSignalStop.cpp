/*
 * Carries a signal from its handler to the event loop: Handler writes one byte into a static
 * socket pair, and the notifier on the other end reads it and calls mStop.
 */
#include "claSignalStop.h"

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

claSignalStop::claSignalStop(std::initializer_list<int> signals, std::function<void(int)> stop)
    : mStop(std::move(stop)) {
  // Without the pair no handler is installed, and the signals act as before.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sFds) != 0) return;
  mNotifier = std::make_unique<QSocketNotifier>(sFds[1], QSocketNotifier::Read);
  QObject::connect(mNotifier.get(), &QSocketNotifier::activated, [this] {
    unsigned char number = 0;
    // A different signal arriving later is read but does not run mStop again.
    if (::read(sFds[1], &number, 1) != 1 || mSignal != 0) return;
    mSignal = number;
    if (mStop) mStop(mSignal);
  });
  struct sigaction action {};
  action.sa_handler = &claSignalStop::Handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int number : signals) {
    struct sigaction old {};
    if (::sigaction(number, &action, &old) == 0) mOld.emplace_back(number, old);
  }
}

claSignalStop::~claSignalStop() {
  // Handlers are restored before the sockets close, so Handler cannot write to a closed
  // descriptor.
  for (const auto& [number, old] : mOld) ::sigaction(number, &old, nullptr);
  mNotifier.reset();
  for (int& fd : sFds)
    if (fd >= 0) ::close(std::exchange(fd, -1));
}

void claSignalStop::Handler(int number) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(sFds[0], &byte, 1);
  errno = saved;
}

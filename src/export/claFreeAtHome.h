#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// What a build's threads made, freed on the thread that made it. glibc serves each thread from an
// arena of its own, and a block freed on another thread takes that arena's lock, on which the
// arena's own thread then waits as it allocates its next page: a page's texts built ahead by
// whichever thread took their share, and a page exported on one thread and committed on another,
// made most of a build's waits on those locks.
//
// A thread's home is made the first time the thread asks for it and lives as long as the thread.
// What is sent to a home waits for its thread's next Drain, or its end; what is sent to no home,
// or to one whose thread has ended, is freed at once by the thread that sends it.
//
// Threads: any.
class claFreeAtHome {
 public:
  class Home {
   public:
    Home() = default;
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

   private:
    friend class claFreeAtHome;
    std::mutex lock;
    std::vector<std::shared_ptr<void>> sent;  // under lock
    bool ended = false;                       // under lock: the thread is gone
  };
  using HomeRef = std::shared_ptr<Home>;

  // The calling thread's home.
  static HomeRef Here();
  // Hands `what` (the last holder of whatever it holds, as a rule) to `home` to be freed there.
  static void Send(const HomeRef& home, std::shared_ptr<void> what);
  // The same for a value: moved into a holder of its own, freed at home with it.
  template <class T>
  static void SendValue(const HomeRef& home, T&& value) {
    if (!home) return;  // freed here, as the caller's own
    Send(home, std::make_shared<std::decay_t<T>>(std::forward<T>(value)));
  }
  // On any thread: frees what other threads sent to the calling thread's home.
  static void Drain();

 private:
  friend struct claFreeAtHomeOwner;
  static void Free(Home& home, bool end);
};

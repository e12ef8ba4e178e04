#include "claFreeAtHome.h"

#include "claThreadLocals.h"

// The thread's own end of its home: drains it and closes it as the thread ends.
struct claFreeAtHomeOwner {
  claFreeAtHome::HomeRef home = std::make_shared<claFreeAtHome::Home>();
  ~claFreeAtHomeOwner() { claFreeAtHome::Free(*home, true); }
};

namespace {
claThreadLocal<claFreeAtHomeOwner> tHome;
}  // namespace

claFreeAtHome::HomeRef claFreeAtHome::Here() { return tHome->home; }

void claFreeAtHome::Send(const HomeRef& home, std::shared_ptr<void> what) {
  if (!home || !what) return;
  {
    const std::lock_guard hold(home->lock);
    if (!home->ended) {
      home->sent.push_back(std::move(what));
      return;
    }
  }
  what.reset();  // its thread is gone: freed here
}

void claFreeAtHome::Drain() { Free(*tHome->home, false); }

void claFreeAtHome::Free(Home& home, bool end) {
  std::vector<std::shared_ptr<void>> sent;
  {
    const std::lock_guard hold(home.lock);
    sent.swap(home.sent);
    if (end) home.ended = true;
  }
  // Outside the lock: a sender does not wait for the frees.
  sent.clear();
}

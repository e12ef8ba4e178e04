#include "claRunClaims.h"

#include <stdexcept>

claRunClaims::Turn claRunClaims::Claim(const QString& name) {
  std::unique_lock<std::mutex> locker(mLock);
  auto it = mEntries.find(name);
  if (it == mEntries.end()) {
    mEntries.insert(name, Entry{State::Making, std::this_thread::get_id(), nullptr});
    return Turn::Yours;
  }
  if (it->state == State::Making && it->maker == std::this_thread::get_id())
    throw std::logic_error("A run claim waits for itself: " + name.toStdString());
  // The table may grow while this thread waits: the entry is looked up anew each time.
  mSettled.wait(locker, [&] {
    it = mEntries.find(name);
    return it->state != State::Making;
  });
  if (it->state == State::Made) return Turn::Made;
  if (it->error) std::rethrow_exception(it->error);
  return Turn::Failed;
}

void claRunClaims::Settle(const QString& name, bool made, std::exception_ptr error) {
  {
    const std::lock_guard<std::mutex> locker(mLock);
    Entry& entry = mEntries[name];
    entry.state = made ? State::Made : State::Failed;
    entry.error = std::move(error);
  }
  mSettled.notify_all();
}

bool claRunClaims::IsMade(const QString& name) const {
  const std::lock_guard<std::mutex> locker(mLock);
  const auto it = mEntries.constFind(name);
  return it != mEntries.cend() && it->state == State::Made;
}

void claRunClaims::MarkMade(const QString& name) {
  const std::lock_guard<std::mutex> locker(mLock);
  if (!mEntries.contains(name)) mEntries.insert(name, Entry{State::Made, {}, nullptr});
}

#include "claPageTurns.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
struct Current {
  claPageTurns* turns = nullptr;
  size_t page = 0;
  std::vector<std::function<void()>> atCommit;
};
thread_local Current tCurrent;
}  // namespace

// A page's export starts no other page's on its thread: one current page at a time.
claPageTurns::Page::Page(claPageTurns& turns, size_t page) { tCurrent = {&turns, page, {}}; }

claPageTurns::Page::~Page() { tCurrent = {}; }

bool claPageTurns::AtCommit(std::function<void()> step) {
  if (!tCurrent.turns) return false;
  tCurrent.atCommit.push_back(std::move(step));
  return true;
}

void claPageTurns::Discard() { tCurrent.atCommit.clear(); }

void claPageTurns::Commit() {
  std::vector<std::function<void()>> steps = std::move(tCurrent.atCommit);
  tCurrent.atCommit.clear();
  // The steps do what they kept for the commit, not keep it again.
  claPageTurns* const turns = std::exchange(tCurrent.turns, nullptr);
  struct Back {
    claPageTurns* turns;
    ~Back() { tCurrent.turns = turns; }
  } back{turns};
  for (const auto& step : steps) step();
}

void claPageTurns::AwaitTurn() {
  if (tCurrent.turns) tCurrent.turns->Await(tCurrent.page);
}

void claPageTurns::OnlyOneAfterTheOther() {
  if (tCurrent.turns) throw OneThreadNeeded{};
}

bool claPageTurns::SideBySide() { return tCurrent.turns != nullptr; }

void claPageTurns::Await(size_t page) {
  std::unique_lock lock(mMutex);
  if (!mStopped && mNext < page) {
    Waiter waiter{page, {}};
    mWaiters.push_back(&waiter);
    waiter.changed.wait(lock, [&] { return mStopped || mNext >= page; });
    mWaiters.erase(std::find(mWaiters.begin(), mWaiters.end(), &waiter));
  }
  if (mStopped) throw Stopped{};
}

void claPageTurns::Done(size_t page) {
  const std::lock_guard lock(mMutex);
  if (page != mNext) return;
  ++mNext;
  // Under the lock: a waiter leaves, and its condition with it, only once it holds the lock.
  for (Waiter* waiter : mWaiters)
    if (waiter->page == mNext) waiter->changed.notify_one();
}

void claPageTurns::Stop() {
  const std::lock_guard lock(mMutex);
  mStopped = true;
  for (Waiter* waiter : mWaiters) waiter->changed.notify_one();
}

bool claPageTurns::IsStopped() const {
  const std::lock_guard lock(mMutex);
  return mStopped;
}

#include "claPageTurns.h"
#include "claThreadLocals.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
struct Current {
  claPageTurns* turns = nullptr;
  size_t page = 0;
  std::vector<std::function<void()>> atCommit;
};
claThreadLocal<Current> tCurrent;
}  // namespace

claPageTurns::claPageTurns(size_t first, size_t ahead) : mNext(first), mAhead(std::max<size_t>(ahead, 1)) {}

// A page's export starts no other page's on its thread: one current page at a time.
claPageTurns::Page::Page(claPageTurns& turns, size_t page) { *tCurrent = {&turns, page, {}}; }

claPageTurns::Page::~Page() { *tCurrent = {}; }

bool claPageTurns::AtCommit(std::function<void()> step) {
  if (!tCurrent->turns) return false;
  tCurrent->atCommit.push_back(std::move(step));
  return true;
}

void claPageTurns::Discard() { tCurrent->atCommit.clear(); }

void claPageTurns::Commit() {
  std::vector<std::function<void()>> steps = std::move(tCurrent->atCommit);
  tCurrent->atCommit.clear();
  // The steps do what they kept for the commit, not keep it again.
  claPageTurns* const turns = std::exchange(tCurrent->turns, nullptr);
  struct Back {
    claPageTurns* turns;
    ~Back() { tCurrent->turns = turns; }
  } back{turns};
  for (const auto& step : steps) step();
}

void claPageTurns::AwaitTurn() {
  if (tCurrent->turns) tCurrent->turns->Await(tCurrent->page);
}

void claPageTurns::OnlyOneAfterTheOther() {
  if (tCurrent->turns) throw OneThreadNeeded{};
}

bool claPageTurns::SideBySide() { return tCurrent->turns != nullptr; }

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

void claPageTurns::AwaitRoom(size_t page) {
  if (page >= mAhead) Await(page - mAhead + 1);
  else if (IsStopped()) throw Stopped{};
}

void claPageTurns::Advance() {
  ++mNext;
  // Under the lock: a waiter leaves, and its condition with it, only once it holds the lock.
  for (Waiter* waiter : mWaiters)
    if (waiter->page <= mNext) waiter->changed.notify_one();
}

std::vector<claPageTurns::Handed> claPageTurns::TakeHanded() {
  std::vector<Handed> taken;
  taken.reserve(mHanded.size());
  for (auto& [page, handed] : mHanded) taken.push_back(std::move(handed));
  mHanded.clear();
  return taken;
}

void claPageTurns::MergeRuns(std::function<void()> begin, std::function<void()> end) {
  const std::lock_guard lock(mMutex);
  mMergeBegin = std::move(begin);
  mMergeEnd = std::move(end);
}

void claPageTurns::Merge(std::vector<std::pair<size_t, Handed>>& row) {
  if (row.empty() || !row.front().second.merge) return;
  // Outside any page: a merge passes no point, and keeps nothing for a commit.
  Current own = std::exchange(*tCurrent, Current{});
  if (mMergeBegin) mMergeBegin();
  for (auto& entry : row) {
    Handed& handed = entry.second;
    bool merged = false;
    if (handed.merge) {
      try {
        merged = handed.merge();
      } catch (...) {
      }
    }
    handed.merge = {};
    if (!merged) break;
  }
  if (mMergeEnd) mMergeEnd();
  *tCurrent = std::move(own);
}

void claPageTurns::CommitReady(std::unique_lock<std::mutex>& lock) {
  while (!mStopped) {
    // The pages handed over in a row from the one whose turn it is.
    std::vector<std::pair<size_t, Handed>> row;
    for (auto it = mHanded.find(mNext); it != mHanded.end() && it->first == mNext + row.size(); it = mHanded.erase(it))
      row.emplace_back(it->first, std::move(it->second));
    if (row.empty()) break;
    lock.unlock();
    Merge(row);
    // The commits run as their pages would in their turns, whatever page this thread was on.
    Current own = std::exchange(*tCurrent, Current{});
    size_t done = 0;
    for (auto& [page, handed] : row) {
      *tCurrent = Current{this, page, std::move(handed.steps)};
      std::exception_ptr error;
      bool stopped = false;
      try {
        handed.commit();
      } catch (const Stopped&) {
        stopped = true;
      } catch (...) {
        error = std::current_exception();
      }
      // What the commit held goes now, not with the row.
      handed = Handed{};
      ++done;
      lock.lock();
      if (error && !mFailure) mFailure = error;
      if (error || stopped) {
        mStopped = true;
        for (Waiter* waiter : mWaiters) waiter->changed.notify_one();
      } else {
        Advance();
      }
      const bool stop = mStopped;
      lock.unlock();
      if (stop) break;
    }
    *tCurrent = std::move(own);
    // A stop leaves the rest of the row uncommitted.
    for (size_t k = done; k < row.size(); ++k)
      if (row[k].second.drop) row[k].second.drop();
    lock.lock();
  }
  if (!mStopped) return;
  std::vector<Handed> dropped = TakeHanded();
  lock.unlock();
  for (Handed& handed : dropped)
    if (handed.drop) handed.drop();
  lock.lock();
}

void claPageTurns::Finished(std::function<void()> commit, std::function<void()> drop, std::function<bool()> merge) {
  Handed handed{std::move(commit), std::move(drop), std::move(tCurrent->atCommit), std::move(merge)};
  tCurrent->atCommit.clear();
  std::unique_lock lock(mMutex);
  if (mStopped) {
    lock.unlock();
    if (handed.drop) handed.drop();
    return;
  }
  mHanded.emplace(tCurrent->page, std::move(handed));
  // One thread commits at a time; the one at it now finds this page when its turn comes.
  if (mCommitting) return;
  mCommitting = true;
  CommitReady(lock);
  mCommitting = false;
}

void claPageTurns::Done(size_t page) {
  std::unique_lock lock(mMutex);
  if (page != mNext) return;
  Advance();
  if (mCommitting) return;
  mCommitting = true;
  CommitReady(lock);
  mCommitting = false;
}

void claPageTurns::Stop() {
  std::unique_lock lock(mMutex);
  mStopped = true;
  for (Waiter* waiter : mWaiters) waiter->changed.notify_one();
  std::vector<Handed> dropped = TakeHanded();
  lock.unlock();
  for (Handed& handed : dropped)
    if (handed.drop) handed.drop();
}

bool claPageTurns::IsStopped() const {
  const std::lock_guard lock(mMutex);
  return mStopped;
}

std::exception_ptr claPageTurns::Failure() const {
  const std::lock_guard lock(mMutex);
  return mFailure;
}

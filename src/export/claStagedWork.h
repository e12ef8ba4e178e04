#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

// Work in a few stages, taken share by share by threads that are busy with other work and help
// whenever they pass by (a site build's page threads preparing the next window's texts while
// they export this window's pages). A share of a stage is handed out only once every share of
// the stages before it has returned, so a stage may read what the one before made; within a
// stage the shares are disjoint runs of its items, handed out in order.
//
// Any thread, any number of them, one alone included: Finish, on the thread that owns the work,
// does whatever no helper took and returns once every share has returned, so nothing of the work
// runs after it. What a share throws is kept (the first failure) and rethrown by Finish; the
// other shares are still done, so each stage's work tells the failures that matter itself.
class claStagedWork {
 public:
  struct Stage {
    size_t count = 0;  // items of the stage
    size_t batch = 1;  // items of one share
    // Does the items [begin, end) of the stage.
    std::function<void(size_t begin, size_t end)> work;
  };
  explicit claStagedWork(std::vector<Stage> stages);
  claStagedWork(const claStagedWork&) = delete;
  claStagedWork& operator=(const claStagedWork&) = delete;
  // Waits for the shares on their way, whatever ended the owner's part.
  ~claStagedWork();

  // Does one share of the stage under way, when one can be handed out now; false when none can
  // (every share handed out, or the next stage waits for shares still on their way), without
  // waiting.
  bool HelpOnce();
  // Does shares until none is left, waiting where a stage waits for the shares of the one before;
  // returns when every share has returned, and rethrows the first failure of any share.
  void Finish();
  // Whether every share of every stage has been handed out (some may be on their way still).
  bool HandedOut() const { return mHandedOut.load(std::memory_order_acquire); }

 private:
  struct Share {
    size_t stage, begin, end;
  };
  // Takes the next share; with `wait`, waits for shares on their way where the next stage needs
  // them. False when no share is left (or none can be had now, without `wait`).
  bool Take(Share& share, bool wait);
  void Do(const Share& share);

  const std::vector<Stage> mStages;
  std::atomic<bool> mHandedOut{false};
  std::mutex mLock;
  std::condition_variable mReturned;
  size_t mStage = 0;     // under mLock: the stage whose shares are handed out
  size_t mNext = 0;      // under mLock: its next item
  size_t mOnTheirWay = 0;  // under mLock: shares handed out and not yet returned
  std::exception_ptr mFailure;  // under mLock
};

#include "claStagedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
// What the shares of a run did: per stage and item, how often it was done, and whether a share of
// a stage began before every item of the stage before was done.
struct Record {
  std::vector<std::vector<std::atomic<int>>> done;
  std::vector<std::atomic<size_t>> finished;  // items done, per stage
  std::atomic<bool> early{false};

  explicit Record(const std::vector<size_t>& counts) : done(counts.size()), finished(counts.size()) {
    for (size_t s = 0; s < counts.size(); ++s) done[s] = std::vector<std::atomic<int>>(counts[s]);
  }
};

std::vector<claStagedWork::Stage> StagesOf(const std::vector<size_t>& counts, size_t batch, Record& record) {
  std::vector<claStagedWork::Stage> stages;
  for (size_t s = 0; s < counts.size(); ++s)
    stages.push_back({counts[s], batch, [&record, &counts, s](size_t begin, size_t end) {
                        for (size_t before = 0; before < s; ++before)
                          if (record.finished[before].load() != counts[before]) record.early = true;
                        for (size_t i = begin; i < end; ++i) ++record.done[s][i];
                        record.finished[s] += end - begin;
                      }});
  return stages;
}
}  // namespace

// A share done twice builds a text twice at once (a race on its runs); one left out leaves a text
// unbuilt for its page; a measure that begins before its text is built reads half-made runs.
TEST(StagedWork, EveryItemIsDoneOnceAndNoStageBeginsBeforeTheOneBeforeHasReturned) {
  const struct {
    const char* name;
    std::vector<size_t> counts;
    size_t batch;
    int helpers;  // threads helping beside the owner's Finish
  } cases[] = {
      {"no stages", {}, 4, 3},
      {"empty stages only", {0, 0}, 4, 3},
      {"one item, owner alone", {1}, 16, 0},
      {"an empty stage between two", {5, 0, 7}, 2, 3},
      {"a batch of 0 is a batch of 1", {9, 9}, 0, 2},
      {"counts at a batch's edges", {16, 17, 15}, 16, 4},
      {"many small shares, many helpers", {1000, 700}, 3, 8},
      {"one share a stage", {40, 40}, 64, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record record(c.counts);
    std::atomic<bool> go{false};
    {
      claStagedWork work(StagesOf(c.counts, c.batch, record));
      std::vector<std::thread> helpers;
      for (int h = 0; h < c.helpers; ++h)
        helpers.emplace_back([&] {
          while (!go.load()) std::this_thread::yield();
          // A helper that finds nothing to do now goes away, as a page's thread goes to its page.
          while (!work.HandedOut())
            if (!work.HelpOnce()) std::this_thread::yield();
        });
      go = true;
      work.Finish();
      // Finish returned: nothing of the work runs any more.
      for (size_t s = 0; s < c.counts.size(); ++s) EXPECT_EQ(record.finished[s].load(), c.counts[s]) << s;
      EXPECT_TRUE(work.HandedOut());
      EXPECT_FALSE(work.HelpOnce());
      for (std::thread& t : helpers) t.join();
    }
    EXPECT_FALSE(record.early.load());
    for (size_t s = 0; s < c.counts.size(); ++s)
      for (size_t i = 0; i < c.counts[s]; ++i) EXPECT_EQ(record.done[s][i].load(), 1) << "stage " << s << " item " << i;
  }
}

namespace {
// A share of the first stage that waits for its release.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false, open = false;
  void Enter() {
    std::unique_lock hold(lock);
    entered = true;
    changed.notify_all();
    changed.wait(hold, [this] { return open; });
  }
  void AwaitEntered() {
    std::unique_lock hold(lock);
    changed.wait(hold, [this] { return entered; });
  }
  void Open() {
    const std::lock_guard hold(lock);
    open = true;
    changed.notify_all();
  }
};
}  // namespace

// A thread passing by between its pages must never wait there for another thread's share: it
// would hold its page back for nothing.
TEST(StagedWork, AHelperDoesNotWaitForAShareOnItsWayAndTheNextStageFollowsIt) {
  Gate gate;
  std::atomic<int> second{0};
  claStagedWork work({{1, 1, [&](size_t, size_t) { gate.Enter(); }}, {3, 1, [&](size_t, size_t) { ++second; }}});
  std::thread first([&] { EXPECT_TRUE(work.HelpOnce()); });
  gate.AwaitEntered();
  // The first stage's one share is out: nothing can be handed out until it returns.
  EXPECT_FALSE(work.HelpOnce());
  EXPECT_FALSE(work.HandedOut());
  EXPECT_EQ(second.load(), 0);
  gate.Open();
  first.join();
  while (work.HelpOnce()) {
  }
  EXPECT_EQ(second.load(), 3);
  EXPECT_TRUE(work.HandedOut());
  work.Finish();
}

// A failure in a share (memory short inside the font code) must reach the build, which ends with
// it, and must not leave the other shares undone: the stage after reads what they made.
TEST(StagedWork, TheFirstFailureComesOutOfFinishAndTheOtherSharesAreStillDone) {
  std::atomic<int> done{0};
  claStagedWork work({{6, 1,
                       [&](size_t begin, size_t) {
                         if (begin == 2) throw std::runtime_error("share 2");
                         if (begin == 4) throw std::runtime_error("share 4");
                         ++done;
                       }},
                      {2, 1, [&](size_t, size_t) { ++done; }}});
  try {
    work.Finish();
    ADD_FAILURE() << "no failure came out";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "share 2");
  }
  EXPECT_EQ(done.load(), 4 + 2);
}

// The owner may leave before it calls Finish (its page round failed): the shares other threads
// still do read what the work owns, so it waits for them before it goes.
TEST(StagedWork, WorkLeftWithoutFinishWaitsForTheSharesOnTheirWay) {
  Gate gate;
  std::atomic<bool> returned{false};
  std::thread helper;
  {
    claStagedWork work({{1, 1, [&](size_t, size_t) {
                          gate.Enter();
                          returned = true;
                        }}});
    helper = std::thread([&] { work.HelpOnce(); });
    gate.AwaitEntered();
    gate.Open();
  }
  EXPECT_TRUE(returned.load());
  helper.join();
}

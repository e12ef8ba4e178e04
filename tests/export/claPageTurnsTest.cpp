// Pages exported side by side take their turns in page order, whatever order their threads come
// in: what a page does in its turn, and what it kept for its commit, lands in page order.
#include "claPageTurns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// `pages` pages from `first` on, on `threads` threads that take them in order, each page doing a
// drawn amount of work before its turn and keeping one step for its commit; answers what landed,
// in the order it landed.
std::vector<int> RunPages(size_t first, size_t pages, int threads, bool stopAtMiddle = false) {
  claPageTurns turns(first);
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::vector<int> landed;
  const auto land = [&](int what) {
    const std::lock_guard guard(lock);
    landed.push_back(what);
  };
  const auto work = [&](unsigned seed) {
    std::minstd_rand draw(seed);
    for (;;) {
      const size_t k = next.fetch_add(1);
      if (k >= pages) return;
      const size_t page = first + k;
      const claPageTurns::Page current(turns, page);
      volatile unsigned spin = 0;
      for (unsigned n = draw() % 20000; n > 0; --n) spin = spin + n;
      // Kept for the commit: lands as minus the page.
      EXPECT_TRUE(claPageTurns::AtCommit([&land, page] { land(-int(page)); }));
      try {
        claPageTurns::AwaitTurn();
      } catch (const claPageTurns::Stopped&) {
        continue;
      }
      land(int(page));
      claPageTurns::Commit();
      if (stopAtMiddle && k == pages / 2) {
        turns.Stop();
        continue;
      }
      turns.Done(page);
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) helpers.emplace_back(work, unsigned(t));
  work(0u);
  for (std::thread& helper : helpers) helper.join();
  return landed;
}

}  // namespace

TEST(PageTurns, PagesLandInPageOrderWhateverTheirThreadsDo) {
  struct Case {
    size_t first;
    size_t pages;
    int threads;
  };
  for (const Case c : {Case{1, 1, 1}, Case{1, 40, 1}, Case{3, 40, 2}, Case{1, 200, 8}, Case{7, 64, 16}}) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages on " << c.threads << " threads");
    const std::vector<int> landed = RunPages(c.first, c.pages, c.threads);
    std::vector<int> expected;
    for (size_t p = c.first; p < c.first + c.pages; ++p) {
      expected.push_back(int(p));
      expected.push_back(-int(p));
    }
    EXPECT_EQ(landed, expected);
  }
}

// A run that stops keeps what its pages did up to the page that stopped it, and nothing of any page
// after it: those that waited for their turn, and those that came to wait later.
TEST(PageTurns, AStopLeavesNothingOfThePagesAfterIt) {
  const std::vector<int> landed = RunPages(1, 41, 8, true);
  std::vector<int> expected;
  for (int p = 1; p <= 21; ++p) {
    expected.push_back(p);
    expected.push_back(-p);
  }
  EXPECT_EQ(landed, expected);
}

// Outside a page (a build on one thread, an export on its own) every point passes at once.
TEST(PageTurns, AThreadOutsideAPagePassesEveryPoint) {
  EXPECT_FALSE(claPageTurns::SideBySide());
  EXPECT_NO_THROW(claPageTurns::AwaitTurn());
  EXPECT_NO_THROW(claPageTurns::OnlyOneAfterTheOther());
  EXPECT_FALSE(claPageTurns::AtCommit([] {}));

  claPageTurns turns(5);
  {
    const claPageTurns::Page page(turns, 5);
    EXPECT_TRUE(claPageTurns::SideBySide());
    EXPECT_THROW(claPageTurns::OnlyOneAfterTheOther(), claPageTurns::OneThreadNeeded);
    // A step a page keeps is its own: dropped when the page is exported again.
    int done = 0;
    EXPECT_TRUE(claPageTurns::AtCommit([&done] { ++done; }));
    claPageTurns::Discard();
    EXPECT_TRUE(claPageTurns::AtCommit([&done] { done += 10; }));
    claPageTurns::AwaitTurn();
    claPageTurns::Commit();
    EXPECT_EQ(done, 10);
  }
  EXPECT_FALSE(claPageTurns::SideBySide());
}

#include "claRunCache.h"

#include <QString>
#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {
// Counts how many objects of its kind were made and how many went.
template <int Kind> struct Counted {
  static inline int made = 0, gone = 0;
  Counted() { ++made; }
  ~Counted() { ++gone; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  int value = 0;
};
using First = Counted<1>;
using Second = Counted<2>;

// Two exporters' memos of the same layout: their types, not their shapes, keep them apart.
struct ShapeMemo {
  QString css;
  int hits = 0;
};
struct LinkMemo {
  QString css;
  int hits = 0;
};

void ResetCounts() {
  First::made = First::gone = 0;
  Second::made = Second::gone = 0;
}
}  // namespace

TEST(RunCache, OneObjectPerTypeMadeOnFirstUseAndKeptUntilCleared) {
  ResetCounts();
  {
    claRunCache cache;
    EXPECT_EQ(First::made, 0);  // nothing is made before it is asked for
    First& first = cache.Get<First>();
    EXPECT_EQ(first.value, 0);
    first.value = 7;
    EXPECT_EQ(&cache.Get<First>(), &first);
    EXPECT_EQ(cache.Get<First>().value, 7);
    EXPECT_EQ(First::made, 1);
    EXPECT_EQ(Second::made, 0);

    cache.Get<Second>().value = 9;
    EXPECT_EQ(Second::made, 1);
    EXPECT_EQ(cache.Get<First>().value, 7);  // a later slot leaves an earlier one where it was

    cache.Clear();
    EXPECT_EQ(First::gone, 1);
    EXPECT_EQ(Second::gone, 1);
    EXPECT_EQ(cache.Get<First>().value, 0);  // a new object after a clear
    EXPECT_EQ(First::made, 2);
  }
  // The cache takes its objects with it.
  EXPECT_EQ(First::gone, 2);
  EXPECT_EQ(Second::gone, 1);
}

TEST(RunCache, TypesOfTheSameShapeHaveSlotsOfTheirOwn) {
  claRunCache cache;
  cache.Get<ShapeMemo>().css = QStringLiteral("width:1px;");
  cache.Get<LinkMemo>().hits = 3;
  EXPECT_EQ(cache.Get<ShapeMemo>().css, QStringLiteral("width:1px;"));
  EXPECT_EQ(cache.Get<ShapeMemo>().hits, 0);
  EXPECT_TRUE(cache.Get<LinkMemo>().css.isNull());
  EXPECT_EQ(cache.Get<LinkMemo>().hits, 3);
  EXPECT_NE(static_cast<void*>(&cache.Get<ShapeMemo>()), static_cast<void*>(&cache.Get<LinkMemo>()));
}

TEST(RunCache, EachRunHasItsOwnObjects) {
  claRunCache a, b;
  a.Get<std::vector<std::string>>().push_back("a");
  EXPECT_TRUE(b.Get<std::vector<std::string>>().empty());
  b.Get<std::vector<std::string>>().push_back("b");
  EXPECT_EQ(a.Get<std::vector<std::string>>(), std::vector<std::string>{"a"});
  EXPECT_EQ(b.Get<std::vector<std::string>>(), std::vector<std::string>{"b"});
}

namespace {
// Many kinds, so that the threads below fill slots in several blocks at once.
template <size_t N> struct Tally {
  std::atomic<int> hits{0};
};
constexpr size_t kKinds = 150;  // more than two blocks of slots

template <size_t... N> void HitAll(claRunCache& cache, std::vector<void*>& seen, std::index_sequence<N...>) {
  ((seen[N] = &cache.Get<Tally<N>>(), cache.Get<Tally<N>>().hits.fetch_add(1)), ...);
}
}  // namespace

// Pages exported on several threads ask one run's cache for the same kinds at the same moment:
// each kind must be made once and every thread handed that one object, or a memo's entries would
// be lost or an object freed under another thread's feet.
TEST(RunCache, ThreadsAskingAtOnceShareOneObjectOfEachType) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    ResetCounts();
    claRunCache cache;
    std::vector<std::vector<void*>> seen(kThreads, std::vector<void*>(kKinds));
    std::vector<First*> firsts(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        firsts[size_t(t)] = &cache.Get<First>();
        HitAll(cache, seen[size_t(t)], std::make_index_sequence<kKinds>());
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(First::made, 1);
    for (int t = 1; t < kThreads; ++t) {
      EXPECT_EQ(firsts[size_t(t)], firsts[0]);
      EXPECT_EQ(seen[size_t(t)], seen[0]);
    }
    std::vector<int> hits;
    [&]<size_t... N>(std::index_sequence<N...>) {
      (hits.push_back(cache.Get<Tally<N>>().hits.load()), ...);
    }(std::make_index_sequence<kKinds>());
    EXPECT_EQ(hits, std::vector<int>(kKinds, kThreads));
  }
}

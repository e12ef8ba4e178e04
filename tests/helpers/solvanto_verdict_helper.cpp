// A test program on the shared main of the base layer, listed and run through CTest by the base
// tests of the suite's verdict: one test of each way a test can end, and one that fails while its
// output holds the lines a skipped run prints (as a test quoting a child run's output does).
#include <gtest/gtest.h>

#include <cstdio>

TEST(Verdict, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(Verdict, Skips) { GTEST_SKIP() << "what it needs is missing"; }

TEST(Verdict, FailsPrintingASkipLine) {
  std::printf("[  SKIPPED ] Verdict.Child\n[  SKIPPED ] 1 test, listed below:\n");
  std::fflush(stdout);
  FAIL() << "the child run above did not end as it should";
}

TEST(Verdict, FailsAfterASkip) {
  ADD_FAILURE() << "a check failed before the test gave up";
  GTEST_SKIP() << "what it needs is missing";
}

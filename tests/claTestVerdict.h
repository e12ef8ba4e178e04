#pragma once

// How a test process ends for CTest: the exit status alone says it (tests/TestVerdict.cmake drops
// the pattern on the output that gtest_discover_tests sets). A run in which every test that ran
// was skipped by gtest's own skip, and nothing failed, ends with kSkippedStatus, which CTest counts
// as skipped; anything printed, a child run's quoted output included, changes nothing.
#include <gtest/gtest.h>

inline constexpr int kSkippedStatus = 77;  // as in TestVerdict.cmake

// The exit status of a test process whose RUN_ALL_TESTS answered `status`.
inline int claTestVerdict(int status) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (status == 0 && unit.test_to_run_count() > 0 && unit.failed_test_count() == 0 && !unit.ad_hoc_test_result().Failed() &&
      unit.skipped_test_count() == unit.test_to_run_count())
    return kSkippedStatus;
  return status;
}

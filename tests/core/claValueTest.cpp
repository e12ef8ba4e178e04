/*
 * Runs a table of doubles, dates and byte texts through ToInt64, expecting truncation toward zero,
 * clamping at the qint64 limits, or 0 for what is no finite number.
 */
#include "claValue.h"

#include <gtest/gtest.h>
#include <limits>

TEST(claValue, NumbersOutsideTheIntegerRangeSaturateAndNonNumbersGiveZero) {
  // No double equals 2^63 - 1; converted, it rounds up to 2^63, already out of range. Hence the
  // rows on both sides: 2^63 - 1024 stays exact, 2^63 clamps.
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Infinity must give 0, whereas the finite 1e300 clamps to kMax.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    claValue value;
    qint64 expected;
  } cases[] = {
      {"double within range truncates", -2.9, -2},
      {"largest double below 2^63 is exact", 9223372036854774784.0, 9223372036854774784LL},
      {"double 2^63", 9223372036854775808.0, kMax},
      {"double 1e300", 1e300, kMax},
      {"double -1e300", -1e300, kMin},
      {"double -2^63 is exact", -9223372036854775808.0, kMin},
      {"NaN double", nan, 0},
      {"infinite double", inf, 0},
      {"date 1e300", claDate{1e300}, kMax},
      {"NaN date", claDate{nan}, 0},
      {"negative infinite date", claDate{-inf}, 0},
      {"text 1e300", QByteArray("1e300"), kMax},
      {"text -1e300", QByteArray(" -1e300 "), kMin},
      {"text of the largest integer", QByteArray("9223372036854775807"), kMax},
      {"text past the largest integer", QByteArray("9223372036854775808"), kMax},
      {"text nan", QByteArray("nan"), 0},
      {"text 12.7", QByteArray("12.7"), 12},
  };
  // The rows share this one check, so the name tells which failed; the rest still run.
  for (const auto& c : cases) EXPECT_EQ(c.value.ToInt64(), c.expected) << c.name;
}

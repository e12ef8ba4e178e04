#include "claItemHitIndex.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Frame = claItemHitIndex::Frame;

// The plain walk over every item, written from the rule itself: the last item whose frame
// (strictly inside) or one of whose eight handle squares (strict bounds) holds the point.
qint64 Scan(const std::vector<Frame>& frames, qint64 x, qint64 y) {
  qint64 result = -1;
  for (size_t i = 0; i < frames.size(); ++i) {
    const qint64 L = frames[i].x, T = frames[i].y, W = frames[i].width, H = frames[i].height;
    if (L < x && x < L + W && T < y && y < T + H) {
      result = qint64(i);
      continue;
    }
    const double c = L + (W - 7) / 2.0, m = T + (H - 7) / 2.0;
    const auto col = [&](int k) {
      return k == 0 ? (L - 7 < x && x < L) : k == 1 ? (c < x && x < c + 7) : (L + W < x && x < L + W + 7);
    };
    const auto row = [&](int k) {
      return k == 0 ? (T - 7 < y && y < T) : k == 1 ? (m < y && y < m + 7) : (T + H < y && y < T + H + 7);
    };
    const int squares[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (const auto& s : squares)
      if (col(s[0]) && row(s[1])) {
        result = qint64(i);
        break;
      }
  }
  return result;
}

claItemHitIndex Index(const std::vector<Frame>& frames) {
  claItemHitIndex index;
  for (const Frame& f : frames) index.Add(nullptr, f);
  return index;
}

}  // namespace

TEST(ItemHitIndex, FramesAndHandleSquaresHaveStrictBounds) {
  // Item A at (10, 20) 100 x 50: squares span the columns 4-9, 57-63, 111-116 and the rows 14-19,
  // 42-48, 71-76.
  const claItemHitIndex index = Index({{10, 20, 100, 50}});
  struct Case {
    qint64 x, y, expected;
  } cases[] = {{50, 40, 0},  {10, 40, -1}, {9, 40, -1},  {9, 42, 0},   {9, 48, 0},   {9, 49, -1},
               {60, 17, 0},  {56, 17, -1}, {64, 17, -1}, {3, 17, -1},  {110, 75, -1}, {111, 75, 0},
               {116, 76, 0}, {117, 76, -1}, {4, 14, 0},  {60, 45, 0}};
  for (const Case& c : cases) EXPECT_EQ(index.TopmostAt(c.x, c.y), c.expected) << c.x << "," << c.y;
  EXPECT_EQ(claItemHitIndex().TopmostAt(0, 0), -1);
}

TEST(ItemHitIndex, TheLaterItemWinsWhetherByFrameOrBySquare) {
  // B's top-left square covers a point inside A's frame, and A's bottom-right square lies inside C.
  const claItemHitIndex index = Index({{10, 20, 100, 50}, {60, 60, 40, 40}, {105, 65, 40, 40}});
  EXPECT_EQ(index.TopmostAt(55, 55), 1);   // A's frame, B's top-left square
  EXPECT_EQ(index.TopmostAt(112, 72), 2);  // A's bottom-right square, C's frame
  // An item of size 0 is found only through its squares.
  const claItemHitIndex empty = Index({{50, 50, 0, 0}});
  EXPECT_EQ(empty.TopmostAt(50, 50), -1);
  EXPECT_EQ(empty.TopmostAt(47, 47), 0);
  EXPECT_EQ(empty.TopmostAt(45, 52), 0);
}

// Random layouts of overlapping items of every size (tiny, negative, huge enough to be kept aside),
// far apart and near the origin: the index answers exactly what the walk over every item answers.
TEST(ItemHitIndex, AgreesWithTheWalkOverEveryItemOnRandomLayouts) {
  QRandomGenerator random(20201);
  for (int layout = 0; layout < 12; ++layout) {
    std::vector<Frame> frames;
    const int count = 50 + int(random.bounded(400));
    const qint64 span = 200 + random.bounded(3000);
    for (int i = 0; i < count; ++i) {
      Frame f;
      f.x = qint64(random.bounded(int(span))) - span / 4;
      f.y = qint64(random.bounded(int(span))) - span / 4;
      const int kind = int(random.bounded(10));
      f.width = kind == 0 ? qint64(random.bounded(14)) - 4 : kind == 1 ? 3000 + random.bounded(30000)
                                                                      : 1 + random.bounded(300);
      f.height = kind == 0 ? qint64(random.bounded(14)) - 4 : kind == 1 ? 3000 + random.bounded(30000)
                                                                       : 1 + random.bounded(300);
      frames.push_back(f);
    }
    const claItemHitIndex index = Index(frames);
    for (int p = 0; p < 4000; ++p) {
      // Half the points near an item's edges, where the bounds matter.
      qint64 x, y;
      if (p % 2 == 0) {
        const Frame& f = frames[size_t(random.bounded(count))];
        x = f.x + qint64(random.bounded(int(std::max<qint64>(f.width, 1)) + 20)) - 10;
        y = f.y + qint64(random.bounded(int(std::max<qint64>(f.height, 1)) + 20)) - 10;
      } else {
        x = qint64(random.bounded(int(span) + 200)) - span / 4 - 100;
        y = qint64(random.bounded(int(span) + 200)) - span / 4 - 100;
      }
      ASSERT_EQ(index.TopmostAt(x, y), Scan(frames, x, y)) << "layout " << layout << " point " << x << "," << y;
    }
  }
}

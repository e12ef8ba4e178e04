/*
 * Fits new boxes into an area by arithmetic on copies and tells whether an area holds an item,
 * leaving the area and its items as they are.
 */
#include "claDropFit.h"

#include "claPageArea.h"
#include "claSpace.h"

#include <algorithm>
#include <cmath>

claDropFit claDropFit::Inside(const claPageArea& area, claDropFit box, Ratio ratio, QSize frame) {
  const qint64 boxWidth = area.DrawContentWidth > 0 ? area.DrawContentWidth : area.Width();
  const qint64 boxHeight = area.DrawContentHeight > 0 ? area.DrawContentHeight : area.Height();
  if (boxWidth > 0 && box.width > boxWidth) {
    const qint64 innerWidth = box.width - frame.width(), innerHeight = box.height - frame.height();
    if (ratio == Ratio::Kept && innerWidth > 0) {
      // Only the part within the frame is scaled: a 1000 x 520 box with a 20 x 20 frame in a 500
      // wide area has 980 x 500 inside, becomes 480 x 245, and ends 500 x 265.
      const qint64 narrowed = std::max<qint64>(1, boxWidth - frame.width());
      box.height =
          std::max<qint64>(1, qint64(std::llround(double(innerHeight) * double(narrowed) / double(innerWidth)))) +
          frame.height();
    }
    box.width = boxWidth;
  }
  box.left = std::clamp(box.left, qint64(0), std::max<qint64>(0, boxWidth - box.width));
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
  // box taller than the area gets top 0.
  box.top = std::clamp(box.top, qint64(0), std::max<qint64>(0, boxHeight - box.height));
  return box;
}

qint64 claDropFit::ClearDown(const std::vector<claDropFit>& boxes, const std::vector<claDropFit>& others) {
  const auto covers = [](const claDropFit& b, qint64 dy, const claDropFit& o) {
    return b.left < o.left + o.width && o.left < b.left + b.width && b.top + dy < o.top + o.height &&
           o.top < b.top + dy + b.height;
  };
  // Each pass moves the boxes on until the one that covered something lies below it; a box once
  // passed is never covered again, so there are at most as many passes as pairs.
  qint64 dy = 0;
  for (size_t pass = 0; pass <= boxes.size() * others.size(); ++pass) {
    bool moved = false;
    for (const claDropFit& b : boxes)
      for (const claDropFit& o : others)
        if (covers(b, dy, o)) {
          // Set, not added: this puts b's top exactly at o's lower edge, and since b still
          // overlapped o, dy can only grow.
          dy = o.top + o.height - b.top;
          moved = true;
        }
    if (!moved) break;
  }
  return dy;
}

bool claDropFit::Holds(const claPageArea& area, const claPageItem* item) {
  // Index 0 of a space is passed over, so an item there is not reported as held.
  for (const auto& space : area.Space)
    for (size_t i = 1; i < space->Item.size(); ++i)
      if (space->Item[i].get() == item) return true;
  return false;
}

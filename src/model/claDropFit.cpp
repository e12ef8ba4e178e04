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
      const qint64 narrowed = std::max<qint64>(1, boxWidth - frame.width());
      box.height =
          std::max<qint64>(1, qint64(std::llround(double(innerHeight) * double(narrowed) / double(innerWidth)))) +
          frame.height();
    }
    box.width = boxWidth;
  }
  box.left = std::clamp(box.left, qint64(0), std::max<qint64>(0, boxWidth - box.width));
  box.top = std::clamp(box.top, qint64(0), std::max<qint64>(0, boxHeight - box.height));
  return box;
}

claDropFit claDropFit::Clear(claDropFit box, const std::vector<claDropFit>& others) {
  const auto covers = [&box](const claDropFit& o) {
    return box.left < o.left + o.width && o.left < box.left + box.width && box.top < o.top + o.height &&
           o.top < box.top + box.height;
  };
  // Each pass moves the box below a box it covers, which it can then never cover again.
  for (size_t pass = 0; pass <= others.size(); ++pass) {
    bool moved = false;
    for (const claDropFit& o : others)
      if (covers(o)) {
        box.top = o.top + o.height;
        moved = true;
      }
    if (!moved) break;
  }
  return box;
}

bool claDropFit::Holds(const claPageArea& area, const claPageItem* item) {
  for (const auto& space : area.Space)
    for (size_t i = 1; i < space->Item.size(); ++i)
      if (space->Item[i].get() == item) return true;
  return false;
}

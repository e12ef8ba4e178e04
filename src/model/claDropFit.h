#pragma once

#include <QSize>
#include <QtGlobal>
#include <vector>

class claPageArea;
class claPageItem;

// Where a new item from the palette or from another program lies: inside its area's content box,
// where the user can see and reach it. One wider than the box is narrowed to its width (with the
// ratio kept, that of what lies within the frame, its borders and paddings, stays); one placed
// across an edge moves in; one taller than the box starts at its top, and the area grows down to
// it as for every item. Content coordinates, in canvas pixels.
struct claDropFit {
  qint64 left = 0, top = 0, width = 0, height = 0;

  enum class Ratio { Free, Kept };
  // The box fitted into `area`'s content box as the canvas last drew it (its stored size before).
  static claDropFit Inside(const claPageArea& area, claDropFit box, Ratio ratio, QSize frame = {});
  // How far `boxes`, moved together straight down, go so that none of them covers any of
  // `others`: below each box one would cover, and again below those met there. What lies there is
  // the owner's; a new item never lands over it. The items of a paste or of a drag out of another
  // canvas keep their places to one another; left edges and sizes stay. 0 when none covers anything.
  static qint64 ClearDown(const std::vector<claDropFit>& boxes, const std::vector<claDropFit>& others);
  // Whether `item` lies in one of the area's spaces.
  static bool Holds(const claPageArea& area, const claPageItem* item);
};

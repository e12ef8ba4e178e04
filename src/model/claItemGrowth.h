#pragma once

#include <QtGlobal>
#include <vector>

class claPageArea;
class claPageItem;
class claProject;

// What an item's growth does to the items around it. An item whose frame grows (a menu given
// pages, a gallery given pictures, a form given a field, a text given lines) moves the items that
// lie below it in its area down by as much as it grew, and those that lie to its right on by as
// much as it widened, so that two items that did not overlap before the growth do not overlap
// after it. An item that is pushed pushes in turn what lies below (or beside) it; items that
// already overlapped the grown one before, and items above or to its left, stay where they are.
//
// The rule is plain geometry (Pushes) so that it can be read and tested without a project; Push
// applies it to the items drawn together with the grown one: the other items of its space, and
// when the grown item lies in an area template, the items of the areas that show that template.
// The moves go through the journaled SetValue, so they join the undo step the caller opened.
// Main thread; reads and writes through the active responsive variant set.
namespace claItemGrowth {

struct Box {
  qint64 left = 0, top = 0, width = 0, height = 0;
  qint64 Right() const { return left + width; }
  qint64 Bottom() const { return top + height; }
  bool Overlaps(const Box& o) const {
    return left < o.Right() && o.left < Right() && top < o.Bottom() && o.top < Bottom();
  }
  bool operator==(const Box&) const = default;
};

struct Move {
  qint64 dx = 0, dy = 0;
  bool operator==(const Move&) const = default;
};

// For an item grown from `before` to `after` (same left and top, no side smaller), the move of
// each box of `others`, in their order.
std::vector<Move> Pushes(const Box& before, const Box& after, const std::vector<Box>& others);

// Moves the neighbours of `item`, which has just grown from `before` to its present frame.
// Answers whether any item moved.
bool Push(claPageItem& item, const Box& before);

// Raises every frame of `project` (of its pages, page templates and area templates, in every
// slide) that is smaller than its content, and moves what lies below each grown item, as an edit
// would grow it (claPageItem::GrowToContent), but recorded in no undo step: a correction of a
// document whose frames were never fitted to their content here (written by another program, a
// script, or on a machine whose fonts lay the texts out taller). Base values (variant set 0).
// Main thread; answers how many items grew. The document is marked changed when one did, and
// its undo journal told (claUndoManager::FramesFittedOutside).
int FitAll(claProject& project);
// The same for the items of `areas` alone (every slide of each), which must be areas of `project`.
int FitAreas(claProject& project, const std::vector<claPageArea*>& areas);

}  // namespace claItemGrowth

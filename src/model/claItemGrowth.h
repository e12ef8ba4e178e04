#pragma once

#include "claMeasureMemo.h"

#include <QtGlobal>
#include <optional>
#include <unordered_map>
#include <vector>

class claDynamicVariables;
class claPageArea;
class claPageItem;
class claProject;

// What an item's growth does to the items around it. A growth has one direction: down. An item
// whose frame grows (a menu given pages, a gallery given pictures, a form given a field, a text
// given lines) moves the items that lie below it in its area down by exactly as much as it grew;
// an item that is pushed pushes in turn what lies below it. Nothing moves sideways or up: items
// beside the grown one, above it, or overlapping it already stay where they are, so nothing is
// pushed out of its column or off the page, and the area grows with its lowest item. A frame that
// a command gives its size (Original size, its file's size) may reach over an item beside it:
// that item moves down below it as well (Settle), so that nothing it did not cover before is
// covered after.
//
// A frame whose content asks for more width (a button's label, a form's row) widens only into
// the room it has (Room): up to its area's content width, and never into an item beside it, so
// that two items that did not overlap before a growth do not overlap after it either. What the
// content needs beyond that room it has to find by growing down.
//
// The rules are plain geometry (Pushes, Room) so that they can be read and tested without a
// project; Push and RoomFor apply them to the items drawn together with the grown one: the other
// items of its list in its own area, and when the grown item lies in an area template, the items
// of the areas that show that template. Only those areas are looked at: during a fit of many
// frames (FitAreas, FitAll) an index of the pass says where each item lies, and an
// edit's item is looked for in the areas of the page its canvas shows first. The moves go through
// the journaled SetValue, so they join the undo step the caller opened. Main thread; reads and
// writes through the active responsive variant set.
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

// For an item whose frame went from `before` to `after` (grown by its content, or resized or
// moved by its owner), the move of each box of `others`, in their order. The growth is how far the
// bottom went down; every move is straight down by it, of the boxes that lay wholly below the old
// bottom in the new frame's column (and of what they push in turn). A bottom that rose or stayed
// moves nothing.
std::vector<Move> Pushes(const Box& before, const Box& after, const std::vector<Box>& others);

// The moves of `others` for an item given its final size by a command (Original size, the file
// that gives a picture its size, a width typed in): those of Pushes, and a box that the new frame
// covers and the old one did not (one beside it, reached by a widening) moves below the new frame
// too, pushing what lies below it in turn. Every box that moves moves by one step, the larger of
// the growth and what the lowest cover takes, so the moved ones keep their places among
// themselves. For a growth that covers nothing new, exactly Pushes.
std::vector<Move> PushesClear(const Box& before, const Box& after, const std::vector<Box>& others);

// The widest the item framed by `before` may become: up to `areaWidth` (its area's content
// width, from the area's left edge) and up to the left edge of the nearest box of `others` that
// lies wholly to its right and shares some of its height; never narrower than it is.
qint64 Room(const Box& before, qint64 areaWidth, const std::vector<Box>& others);

// Room for `item` (framed as it is) among the items drawn with it; its width when no area holds
// it, and unbounded for a member of a group (the group's own frame is what its area bounds).
qint64 RoomFor(claPageItem& item);

// Moves the neighbours of `item`, whose frame has just gone from `before` to its present one
// (Pushes). Answers whether any item moved.
bool Push(claPageItem& item, const Box& before);

// An item whose frame a command has just given its final size (from `before`), in the caller's
// undo step: the frame moves down below what of its area's templates it newly covers (those items
// are every page's and do not move for one), then its neighbours move as PushesClear says.
// A frame that did not grow (only moved) is placed where the user put it: Push alone. Answers
// whether anything moved.
bool Settle(claPageItem& item, const Box& before);

// The frames drawn in the place of `area`'s shown items: those items, the items of its template
// chain under them and, for an area template, the own items of every area that shows it. What a
// new item of the area must not land on (claPageArea::Land).
std::vector<Box> DrawnWith(claPageArea& area);

// How a fit of many frames (FitAreas, FitAll) measures what their contents need.
enum class Measure {
  // The items whose needs are their own (MeasuredSideBySide) measured first, side by side; the
  // fit then takes their answers, and measures the other items itself as it meets them.
  SideBySide,
  // Every item measured by the fit as it meets it, on its own thread (a build on one thread).
  OnThisThread,
};

// The needs of many items measured side by side on the program's threads (claThreadBudget), each
// item once, before a fit applies their growths one after the other: only the items whose needs
// are a function of their own content, their fonts and their width (claPageItem::MeasureAlone,
// the answers the measure memo keeps durably), so that what a thread measures touches nothing
// another thread measures, and what the fit does with the answers (the growths, the pushes, in
// their order) is exactly what it does when it measures each item itself. Every answer is the
// measure's, read from the memo or measured into it, in the base values (variant set 0). An item
// measured here is not measured again while its settings stay as they were (For); an item whose
// measure failed here is left to the fit, which meets the failure again on its own thread and
// tells it. The items must be read by no other thread meanwhile (a window's items are measured
// while its main thread waits here). A handful of items is left to the fit alone.
class MeasuredSideBySide {
 public:
  explicit MeasuredSideBySide(const std::vector<claPageItem*>& items);
  // The items named, measured later by Measure: by threads that share the work out themselves
  // (a build measuring the next window while it exports this one's pages).
  struct Later {};
  MeasuredSideBySide(const std::vector<claPageItem*>& items, Later);
  // The items to measure, each once.
  size_t Items() const { return mItems.size(); }
  // Measures the items [begin, end) of Items(), on any thread, in the base values; each item by
  // one call only, and every call returned before For is asked or the fit begins.
  void Measure(size_t begin, size_t end);
  // The answer measured for `item`, while its settings are those it was measured with and the
  // base values are read; none otherwise.
  std::optional<claMeasureMemo::Needs> For(const claPageItem& item) const;
  // How many items were measured here.
  size_t Count() const;

 private:
  struct Answer {
    const claDynamicVariables* store;
    quint64 settings;
    claMeasureMemo::Needs needs;
  };
  std::vector<claPageItem*> mItems;                // each once
  std::vector<std::optional<Answer>> mAnswers;     // by item
  std::unordered_map<const claPageItem*, size_t> mIndex;
};

// What the fit of many frames that runs on this thread measured of `item` side by side
// (MeasuredSideBySide::For); none outside such a fit.
std::optional<claMeasureMemo::Needs> MeasuredAhead(const claPageItem& item);

// Raises every frame of `project` (of its pages, page templates and area templates, in every
// slide) that is smaller than its content, and moves what lies below each grown item, as an edit
// would grow it (claPageItem::GrowToContent), but recorded in no undo step: a correction of a
// document whose frames were never fitted to their content here (written by another program, a
// script, or on a machine whose fonts lay the texts out taller). Base values (variant set 0).
// Main thread; answers how many items grew. The document is marked changed when one did, and
// its undo journal told (claUndoManager::FramesFittedOutside).
int FitAll(claProject& project, Measure measure = Measure::SideBySide);
// The same for the items of `areas` alone (every slide of each), which must be areas of `project`.
int FitAreas(claProject& project, const std::vector<claPageArea*>& areas, Measure measure = Measure::SideBySide);
// The same with the answers `ahead` measured of their items before (ItemsOf), as SideBySide.
int FitAreas(claProject& project, const std::vector<claPageArea*>& areas, const MeasuredSideBySide& ahead);
// The items a fit of `areas` measures, in the order it meets them (groups' members after them).
std::vector<claPageItem*> ItemsOf(const std::vector<claPageArea*>& areas);
// The same fit with its writes going through the journal into the step it records at the moment
// (a paste's, or the step a replay brings back, claUndoManager): what comes back into the
// document is fitted as part of the step that brings it, so one Undo takes both back.
int FitAreasInStep(claProject& project, const std::vector<claPageArea*>& areas);

// Whether a fit of many frames of `project` (FitAreas, FitAll) goes on on this thread:
// the panel and the document's changed mark are told once at its end, not for every frame.
bool Fitting(const claProject& project);

// How many areas the pushes and room questions of this thread have looked into so far: the work
// of one growth follows its own area, not the project (tests).
quint64 AreasLookedAt();

}  // namespace claItemGrowth

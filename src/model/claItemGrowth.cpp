#include "claItemGrowth.h"

#include "claDynamicVariables.h"
#include "claItemWalk.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claUndoManager.h"

#include <algorithm>
#include <optional>

namespace claItemGrowth {
namespace {

using Items = std::vector<std::unique_ptr<claPageItem>>;

// One direction of the push. A pusher moves every box that lies wholly past its far edge as it
// was before the growth and shares its span across; each box moved is a pusher in turn. All of
// them move by the same step, so those that moved keep their places among themselves, and a box
// that stays lies before them, beside them, or overlapped one of them already.
void PushAlong(bool down, const Box& grown, qint64 grownFarEdge, qint64 step, std::vector<Box>& boxes,
               std::vector<Move>& moves) {
  if (step <= 0) return;
  struct Pusher {
    qint64 farEdge, spanFrom, spanTo;
  };
  const auto spanOf = [down](const Box& b) { return down ? std::pair{b.left, b.Right()} : std::pair{b.top, b.Bottom()}; };
  const auto nearEdge = [down](const Box& b) { return down ? b.top : b.left; };
  const auto farEdge = [down](const Box& b) { return down ? b.Bottom() : b.Right(); };
  std::vector<Pusher> pushers{{grownFarEdge, spanOf(grown).first, spanOf(grown).second}};
  std::vector<bool> moved(boxes.size(), false);
  for (size_t next = 0; next < pushers.size(); ++next) {
    const Pusher p = pushers[next];
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (moved[i]) continue;
      const auto [from, to] = spanOf(boxes[i]);
      if (nearEdge(boxes[i]) < p.farEdge || !(from < p.spanTo && p.spanFrom < to)) continue;
      moved[i] = true;
      // A box of no width still pushes what lies in its line.
      pushers.push_back({farEdge(boxes[i]), from, std::max(to, from + 1)});
    }
  }
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (!moved[i]) continue;
    if (down) {
      boxes[i].top += step;
      moves[i].dy += step;
    } else {
      boxes[i].left += step;
      moves[i].dx += step;
    }
  }
}

// The item list that holds `item`, searched through `items` and the groups in it.
Items* ListHolding(Items& items, const claPageItem& item) {
  for (size_t i = 1; i < items.size(); ++i) {
    if (items[i].get() == &item) return &items;
    if (Items* inner = items[i]->GroupItems())
      if (Items* found = ListHolding(*inner, item)) return found;
  }
  return nullptr;
}

template <class F>
void EachArea(claProject& project, F&& f) {
  for (auto* pages : {&project.Page, &project.TemplatePage})
    for (size_t i = 1; i < pages->size(); ++i)
      for (size_t j = 1; j < (*pages)[i]->Area.size(); ++j) f(*(*pages)[i]->Area[j]);
  for (size_t i = 1; i < project.TemplateArea.size(); ++i) f(*project.TemplateArea[i]);
}

// The lists drawn together with `item`'s, its own first; empty when no area of the project holds it.
std::vector<Items*> ListsBeside(claProject& project, const claPageItem& item) {
  std::vector<Items*> lists;
  claPageArea* owner = nullptr;
  bool topLevel = false;
  EachArea(project, [&](claPageArea& area) {
    if (!lists.empty()) return;
    for (const auto& space : area.Space)
      if (Items* found = ListHolding(space->Item, item)) {
        lists.push_back(found);
        owner = &area;
        topLevel = found == &space->Item;
        return;
      }
  });
  if (!owner || !topLevel) return lists;
  const auto& templates = project.TemplateArea;
  const bool shared = std::any_of(templates.begin() + (templates.empty() ? 0 : 1), templates.end(),
                                  [owner](const auto& t) { return t.get() == owner; });
  if (!shared) return lists;
  // Every area that shows the grown item's area as its template draws its own items over it.
  EachArea(project, [&](claPageArea& area) {
    if (&area == owner) return;
    const std::vector<claPageArea*> chain = area.TemplateChain();
    if (std::find(chain.begin(), chain.end(), owner) == chain.end()) return;
    for (const auto& space : area.Space) lists.push_back(&space->Item);
  });
  return lists;
}

}  // namespace

std::vector<Move> Pushes(const Box& before, const Box& after, const std::vector<Box>& others) {
  std::vector<Box> boxes = others;
  std::vector<Move> moves(others.size());
  // Down first, with the grown item at its new width; then across, at its new height, from where
  // the first pass left the others.
  const Box tall{after.left, after.top, after.width, before.height};
  PushAlong(true, tall, before.Bottom(), after.height - before.height, boxes, moves);
  PushAlong(false, after, before.Right(), after.width - before.width, boxes, moves);
  return moves;
}

bool Push(claPageItem& item, const Box& before) {
  claProject* project = item.Base();
  if (!project) return false;
  const claPageItem::FrameBox f = item.OuterFrame();
  const Box after{f.left, f.top, f.width, f.height};
  if (after.height <= before.height && after.width <= before.width) return false;
  std::vector<claPageItem*> neighbours;
  std::vector<Box> boxes;
  for (Items* list : ListsBeside(*project, item))
    claItemWalk::Each(*list, [&](claPageItem& other) {
      if (&other == &item) return;
      const claPageItem::FrameBox o = other.OuterFrame();
      neighbours.push_back(&other);
      boxes.push_back(Box{o.left, o.top, o.width, o.height});
    });
  const std::vector<Move> moves = Pushes(before, after, boxes);
  bool any = false;
  for (size_t i = 0; i < moves.size(); ++i) {
    claDynamicVariables& d = neighbours[i]->Dyn();
    if (moves[i].dy != 0) d.SetValue(u"Top", boxes[i].top + moves[i].dy);
    if (moves[i].dx != 0) d.SetValue(u"Left", boxes[i].left + moves[i].dx);
    any = any || moves[i].dx != 0 || moves[i].dy != 0;
  }
  return any;
}

int FitAll(claProject& project) {
  std::vector<claPageArea*> areas;
  EachArea(project, [&](claPageArea& area) { areas.push_back(&area); });
  return FitAreas(project, areas);
}

int FitAreas(claProject& project, const std::vector<claPageArea*>& areas) {
  claVarSetScope baseValues(0);
  std::optional<claUndoWritingScope> unrecorded;
  if (claUndoManager* journal = project.UndoManager()) unrecorded.emplace(*journal);
  std::vector<claPageItem*> items;
  for (claPageArea* area : areas)
    for (const auto& space : area->Space)
      claItemWalk::Each(space->Item, [&](claPageItem& item) { items.push_back(&item); });
  int grown = 0;
  for (claPageItem* item : items)
    if (item->GrowToContent()) ++grown;
  // The steps recorded before may hold frames smaller than they need now.
  if (grown > 0 && unrecorded) project.UndoManager()->FramesFittedOutside();
  return grown;
}

}  // namespace claItemGrowth

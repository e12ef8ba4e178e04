#include "claItemGrowth.h"

#include "claCanvasView.h"
#include "claDropFit.h"
#include "claDynamicVariables.h"
#include "claItemWalk.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claThreadBudget.h"
#include "claUndoManager.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace claItemGrowth {
namespace {

using Items = std::vector<std::unique_ptr<claPageItem>>;

thread_local quint64 tAreasLookedAt = 0;

// Pushers move every box that lies wholly below their bottom as it was before the growth and
// shares their span across; each box moved is a pusher in turn. All of them move down by the same
// step, so those that moved keep their places among themselves, and a box that stays lies above
// them, beside them, or overlapped one of them already.
// `moved` may name boxes that move whatever lies where (those the grown frame newly covers); they
// push in turn.
void PushDown(const Box& grown, qint64 grownBottom, qint64 step, std::vector<Box>& boxes, std::vector<Move>& moves,
              std::vector<bool> moved = {}) {
  if (step <= 0) return;
  struct Pusher {
    qint64 bottom, spanFrom, spanTo;
  };
  std::vector<Pusher> pushers{{grownBottom, grown.left, grown.Right()}};
  moved.resize(boxes.size(), false);
  for (size_t i = 0; i < boxes.size(); ++i)
    if (moved[i]) pushers.push_back({boxes[i].Bottom(), boxes[i].left, std::max(boxes[i].Right(), boxes[i].left + 1)});
  for (size_t next = 0; next < pushers.size(); ++next) {
    const Pusher p = pushers[next];
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (moved[i]) continue;
      const qint64 from = boxes[i].left, to = boxes[i].Right();
      if (boxes[i].top < p.bottom || !(from < p.spanTo && p.spanFrom < to)) continue;
      moved[i] = true;
      // A box of no width still pushes what lies in its line.
      pushers.push_back({boxes[i].Bottom(), from, std::max(to, from + 1)});
    }
  }
  for (size_t i = 0; i < boxes.size(); ++i)
    if (moved[i]) {
      boxes[i].top += step;
      moves[i].dy += step;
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

bool IsTemplateArea(const claProject& project, const claPageArea* area) {
  const auto& templates = project.TemplateArea;
  return std::any_of(templates.begin() + (templates.empty() ? 0 : 1), templates.end(),
                     [area](const auto& t) { return t.get() == area; });
}

// Where an item lies: its area and the list that holds it (the area's own list of a space, or a
// group's).
struct Place {
  claPageArea* area = nullptr;
  Items* list = nullptr;
  bool topLevel = false;
};

std::optional<Place> FindIn(claPageArea& area, const claPageItem& item) {
  ++tAreasLookedAt;
  for (const auto& space : area.Space)
    if (Items* found = ListHolding(space->Item, item)) return Place{&area, found, found == &space->Item};
  return std::nullopt;
}

// The index of a fit of many frames: where each of their items lies, and which areas show each
// area template, each learnt once for the pass. A fit moves items but never adds, removes or
// regroups one, so the index holds for the whole pass.
class Pass {
 public:
  Pass(claProject& project, const std::vector<claPageArea*>& areas, const MeasuredSideBySide* ahead)
      : mProject(project), mAhead(ahead), mBefore(tPass) {
    for (claPageArea* area : areas)
      for (const auto& space : area->Space) Index(*area, space->Item, true, space->Item);
    tPass = this;
  }
  ~Pass() { tPass = mBefore; }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  static Pass* Current(const claProject& project) { return tPass && &tPass->mProject == &project ? tPass : nullptr; }
  const MeasuredSideBySide* Ahead() const { return mAhead; }
  std::optional<Place> Where(const claPageItem& item) const {
    const auto it = mPlaces.find(&item);
    if (it == mPlaces.end()) return std::nullopt;
    ++tAreasLookedAt;
    return it->second;
  }
  const std::vector<claPageArea*>& Showing(claPageArea& shared) {
    if (!mUsersKnown) {
      mUsersKnown = true;
      EachArea(mProject, [&](claPageArea& area) {
        const std::vector<claPageArea*> chain = area.TemplateChain();
        for (size_t i = 1; i < chain.size(); ++i) mUsers[chain[i]].push_back(&area);
      });
    }
    static const std::vector<claPageArea*> none;
    const auto it = mUsers.find(&shared);
    return it == mUsers.end() ? none : it->second;
  }

 private:
  void Index(claPageArea& area, Items& list, bool topLevel, Items& own) {
    for (size_t i = 1; i < list.size(); ++i) {
      mPlaces.emplace(list[i].get(), Place{&area, &list, topLevel});
      if (Items* inner = list[i]->GroupItems()) Index(area, *inner, false, own);
    }
  }
  static thread_local Pass* tPass;
  claProject& mProject;
  const MeasuredSideBySide* mAhead;
  Pass* mBefore;
  std::unordered_map<const claPageItem*, Place> mPlaces;
  std::unordered_map<const claPageArea*, std::vector<claPageArea*>> mUsers;
  bool mUsersKnown = false;
};
thread_local Pass* Pass::tPass = nullptr;

// An edit's item lies on the page its canvas shows: the area the canvas edits, the page's areas
// and the templates they show are looked into first; the whole project only when none holds it
// (an item changed by a command away from its canvas).
std::optional<Place> Locate(claProject& project, const claPageItem& item) {
  if (Pass* pass = Pass::Current(project))
    if (std::optional<Place> place = pass->Where(item)) return place;
  std::vector<claPageArea*> near;
  if (claCanvasView* canvas = project.Editor) {
    if (claPageArea* area = canvas->Area())
      for (claPageArea* a : area->TemplateChain()) near.push_back(a);
    if (claPage* page = canvas->Page())
      for (size_t j = 1; j < page->Area.size(); ++j)
        for (claPageArea* a : page->Area[j]->TemplateChain())
          if (std::find(near.begin(), near.end(), a) == near.end()) near.push_back(a);
  }
  for (claPageArea* area : near)
    if (std::optional<Place> place = FindIn(*area, item)) return place;
  std::optional<Place> found;
  EachArea(project, [&](claPageArea& area) {
    if (!found && std::find(near.begin(), near.end(), &area) == near.end()) found = FindIn(area, item);
  });
  return found;
}

// The lists drawn together with `item`'s, its own first; empty when no area of the project holds it.
std::vector<Items*> ListsBeside(claProject& project, const claPageItem& item) {
  const std::optional<Place> place = Locate(project, item);
  if (!place) return {};
  std::vector<Items*> lists{place->list};
  if (!place->topLevel || !IsTemplateArea(project, place->area)) return lists;
  // Every area that shows the grown item's area as its template draws its own items over it.
  const auto addShowing = [&](claPageArea& area) {
    ++tAreasLookedAt;
    for (const auto& space : area.Space) lists.push_back(&space->Item);
  };
  if (Pass* pass = Pass::Current(project)) {
    for (claPageArea* area : pass->Showing(*place->area)) addShowing(*area);
    return lists;
  }
  claPageArea* owner = place->area;
  EachArea(project, [&](claPageArea& area) {
    if (&area == owner) return;
    const std::vector<claPageArea*> chain = area.TemplateChain();
    if (std::find(chain.begin() + 1, chain.end(), owner) != chain.end()) addShowing(area);
  });
  return lists;
}

// The frames of every item of `lists` but `item`, with the items.
void Neighbours(const std::vector<Items*>& lists, const claPageItem& item, std::vector<claPageItem*>& items,
                std::vector<Box>& boxes) {
  for (Items* list : lists)
    claItemWalk::Each(*list, [&](claPageItem& other) {
      if (&other == &item) return;
      const claPageItem::FrameBox o = other.OuterFrame();
      items.push_back(&other);
      boxes.push_back(Box{o.left, o.top, o.width, o.height});
    });
}

}  // namespace

MeasuredSideBySide::MeasuredSideBySide(const std::vector<claPageItem*>& items, Later) {
  mItems.reserve(items.size());
  mIndex.reserve(items.size());
  for (claPageItem* item : items)
    if (item && mIndex.emplace(item, mItems.size()).second) mItems.push_back(item);
  mAnswers.resize(mItems.size());
}

MeasuredSideBySide::MeasuredSideBySide(const std::vector<claPageItem*>& items) : MeasuredSideBySide(items, Later{}) {
  // Items are taken in small batches: a thread's start costs a few dozen measures.
  constexpr size_t kBatch = 16;
  const size_t batches = (mItems.size() + kBatch - 1) / kBatch;
  claThreadBudget& budget = claThreadBudget::Process();
  const size_t threads = std::min<size_t>(size_t(std::max(budget.Threads(), 1)), batches);
  if (threads < 2) return;
  std::atomic<size_t> next{0};
  const auto work = [this, &next] {
    for (size_t first = next.fetch_add(kBatch); first < mItems.size(); first = next.fetch_add(kBatch))
      Measure(first, std::min(first + kBatch, mItems.size()));
  };
  budget.Run(threads - 1, work);
}

void MeasuredSideBySide::Measure(size_t begin, size_t end) {
  // As the fit reads the settings: their base values.
  const claVarSetScope baseValues(0);
  // The words of a site's texts mostly recur: measured once on each thread.
  const claStyledText::SharedWordWidths shared;
  for (size_t i = begin; i < std::min(end, mItems.size()); ++i) {
    claPageItem& item = *mItems[i];
    try {
      if (item.MeasureAlone())
        mAnswers[i] = Answer{&item.Dyn(), item.Dyn().SettingsGeneration(), {item.MinWidth, item.MinHeight}};
    } catch (...) {
      // Measured again by the fit, on its own thread, where the failure is told (and where
      // the font code, once memory ran out in it, is not entered again).
    }
  }
}

size_t MeasuredSideBySide::Count() const {
  return size_t(std::count_if(mAnswers.begin(), mAnswers.end(), [](const auto& a) { return a.has_value(); }));
}

std::optional<claMeasureMemo::Needs> MeasuredSideBySide::For(const claPageItem& item) const {
  const auto it = mIndex.find(&item);
  if (it == mIndex.end() || !mAnswers[it->second] || claDynamicVariables::VarSet() != 0) return std::nullopt;
  const Answer& a = *mAnswers[it->second];
  if (a.store != &item.Dyn() || a.settings != item.Dyn().SettingsGeneration()) return std::nullopt;
  return a.needs;
}

std::optional<claMeasureMemo::Needs> MeasuredAhead(const claPageItem& item) {
  const claProject* project = item.Base();
  const Pass* pass = project ? Pass::Current(*project) : nullptr;
  if (!pass || !pass->Ahead()) return std::nullopt;
  return pass->Ahead()->For(item);
}

std::vector<Move> Pushes(const Box& before, const Box& after, const std::vector<Box>& others) {
  std::vector<Box> boxes = others;
  std::vector<Move> moves(others.size());
  PushDown(after, before.Bottom(), after.Bottom() - before.Bottom(), boxes, moves);
  return moves;
}

std::vector<Move> PushesClear(const Box& before, const Box& after, const std::vector<Box>& others) {
  std::vector<Box> boxes = others;
  std::vector<Move> moves(others.size());
  std::vector<bool> covered(others.size(), false);
  qint64 step = after.Bottom() - before.Bottom();
  for (size_t i = 0; i < others.size(); ++i)
    if (others[i].Overlaps(after) && !others[i].Overlaps(before)) {
      covered[i] = true;
      step = std::max(step, after.Bottom() - others[i].top);
    }
  PushDown(after, before.Bottom(), step, boxes, moves, std::move(covered));
  return moves;
}

qint64 Room(const Box& before, qint64 areaWidth, const std::vector<Box>& others) {
  qint64 right = std::max(areaWidth, before.Right());
  for (const Box& o : others)
    if (o.left >= before.Right() && o.top < before.Bottom() && before.top < o.Bottom()) right = std::min(right, o.left);
  return std::max(before.width, right - before.left);
}

qint64 RoomFor(claPageItem& item) {
  const claPageItem::FrameBox f = item.OuterFrame();
  claProject* project = item.Base();
  if (!project) return f.width;
  const std::optional<Place> place = Locate(*project, item);
  if (!place) return f.width;
  if (!place->topLevel) return std::numeric_limits<qint64>::max();
  std::vector<claPageItem*> items;
  std::vector<Box> boxes;
  Neighbours(ListsBeside(*project, item), item, items, boxes);
  // The width inside the margins and side borders of the area's template end, from which the
  // items' left edges are measured; an area that states none bounds nothing.
  const claDynamicVariables& a = place->area->TemplateChain().back()->Dyn();
  const qint64 content = a.GetInt(u"Width") - a.GetInt(u"MarginLeft") - a.GetInt(u"BorderLeftWidth") -
                         a.GetInt(u"BorderRightWidth") - a.GetInt(u"MarginRight");
  return Room(Box{f.left, f.top, f.width, f.height}, content > 0 ? content : std::numeric_limits<qint64>::max() / 4,
              boxes);
}

bool Push(claPageItem& item, const Box& before) {
  claProject* project = item.Base();
  if (!project) return false;
  const claPageItem::FrameBox f = item.OuterFrame();
  const Box after{f.left, f.top, f.width, f.height};
  if (after.Bottom() <= before.Bottom()) return false;
  std::vector<claPageItem*> neighbours;
  std::vector<Box> boxes;
  Neighbours(ListsBeside(*project, item), item, neighbours, boxes);
  const std::vector<Move> moves = Pushes(before, after, boxes);
  bool any = false;
  for (size_t i = 0; i < moves.size(); ++i) {
    if (moves[i].dy == 0) continue;
    neighbours[i]->Dyn().SetValue(u"Top", boxes[i].top + moves[i].dy);
    any = true;
  }
  return any;
}

namespace {
// The frames of the items the areas of `area`'s template chain draw under its own.
std::vector<Box> TemplateFrames(claPageArea& area) {
  std::vector<Box> boxes;
  const std::vector<claPageArea*> chain = area.TemplateChain();
  for (size_t i = 1; i < chain.size(); ++i)
    claItemWalk::Each(chain[i]->Item(), [&](claPageItem& other) {
      const claPageItem::FrameBox o = other.OuterFrame();
      boxes.push_back(Box{o.left, o.top, o.width, o.height});
    });
  return boxes;
}
}  // namespace

bool Settle(claPageItem& item, const Box& before) {
  claProject* project = item.Base();
  if (!project) return false;
  const claPageItem::FrameBox f = item.OuterFrame();
  Box after{f.left, f.top, f.width, f.height};
  // A frame only moved was placed where the user put it, over whatever lies there.
  if (after.width <= before.width && after.height <= before.height) return Push(item, before);
  const std::optional<Place> place = Locate(*project, item);
  if (!place) return false;
  bool any = false;
  // What a template draws here is every page's: the frame goes below what of it it newly covers.
  if (place->topLevel) {
    std::vector<claDropFit> fixed;
    for (const Box& t : TemplateFrames(*place->area))
      if (!t.Overlaps(before)) fixed.push_back({t.left, t.top, t.width, t.height});
    after.top += claDropFit::ClearDown({{after.left, after.top, after.width, after.height}}, fixed);
    if (after.top != f.top) {
      item.Dyn().SetValue(u"Top", after.top);
      any = true;
    }
  }
  std::vector<claPageItem*> neighbours;
  std::vector<Box> boxes;
  Neighbours(ListsBeside(*project, item), item, neighbours, boxes);
  const std::vector<Move> moves = PushesClear(before, after, boxes);
  for (size_t i = 0; i < moves.size(); ++i) {
    if (moves[i].dy == 0) continue;
    neighbours[i]->Dyn().SetValue(u"Top", boxes[i].top + moves[i].dy);
    any = true;
  }
  return any;
}

std::vector<Box> DrawnWith(claPageArea& area) {
  std::vector<Box> boxes;
  const auto add = [&boxes](const Items& list) {
    claItemWalk::Each(list, [&](claPageItem& other) {
      const claPageItem::FrameBox o = other.OuterFrame();
      boxes.push_back(Box{o.left, o.top, o.width, o.height});
    });
  };
  add(area.Item());
  for (const Box& t : TemplateFrames(area)) boxes.push_back(t);
  claProject* project = area.Base();
  if (!project || !IsTemplateArea(*project, &area)) return boxes;
  // A shared area is drawn under the own items of every area that shows it.
  EachArea(*project, [&](claPageArea& other) {
    if (&other == &area) return;
    const std::vector<claPageArea*> chain = other.TemplateChain();
    if (std::find(chain.begin() + 1, chain.end(), &area) == chain.end()) return;
    ++tAreasLookedAt;
    for (const auto& space : other.Space) add(space->Item);
  });
  return boxes;
}

quint64 AreasLookedAt() { return tAreasLookedAt; }

bool Fitting(const claProject& project) { return Pass::Current(project) != nullptr; }

namespace {
// The editor learns once of a pass's growths: its panel shows the corrected sizes and the
// document is marked changed.
int Told(claProject& project, int grown) {
  if (grown > 0 && project.Editor) {
    project.Editor->RefreshProperties();
    project.Editor->CallSetSaveChanges();
  }
  return grown;
}
}  // namespace

int FitAll(claProject& project, Measure measure) {
  std::vector<claPageArea*> areas;
  EachArea(project, [&](claPageArea& area) { areas.push_back(&area); });
  return FitAreas(project, areas, measure);
}

std::vector<claPageItem*> ItemsOf(const std::vector<claPageArea*>& areas) {
  std::vector<claPageItem*> items;
  for (claPageArea* area : areas)
    for (const auto& space : area->Space)
      claItemWalk::Each(space->Item, [&](claPageItem& item) { items.push_back(&item); });
  return items;
}

namespace {
// `ahead`: what was measured of the items before, or none (the fit measures each itself).
int Fit(claProject& project, const std::vector<claPageArea*>& areas, bool inStep, const std::vector<claPageItem*>& items,
        const MeasuredSideBySide* ahead) {
  claVarSetScope baseValues(0);
  std::optional<claUndoWritingScope> unrecorded;
  if (claUndoManager* journal = project.UndoManager(); journal && !inStep) unrecorded.emplace(*journal);
  int grown = 0;
  {
    const Pass pass(project, areas, ahead);
    for (claPageItem* item : items)
      if (item->GrowToContent()) ++grown;
  }
  // The steps recorded before may hold frames smaller than they need now.
  if (grown > 0 && unrecorded) project.UndoManager()->FramesFittedOutside();
  return Told(project, grown);
}

int Fit(claProject& project, const std::vector<claPageArea*>& areas, bool inStep, Measure measure) {
  const std::vector<claPageItem*> items = ItemsOf(areas);
  std::optional<const MeasuredSideBySide> ahead;
  if (measure == Measure::SideBySide) ahead.emplace(items);
  return Fit(project, areas, inStep, items, ahead ? &*ahead : nullptr);
}
}  // namespace

int FitAreas(claProject& project, const std::vector<claPageArea*>& areas, Measure measure) {
  return Fit(project, areas, false, measure);
}

int FitAreas(claProject& project, const std::vector<claPageArea*>& areas, const MeasuredSideBySide& ahead) {
  return Fit(project, areas, false, ItemsOf(areas), &ahead);
}

int FitAreasInStep(claProject& project, const std::vector<claPageArea*>& areas) {
  return Fit(project, areas, true, Measure::SideBySide);
}

}  // namespace claItemGrowth

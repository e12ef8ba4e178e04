// The area's pointer gestures on the canvas: the press that selects, grips a handle or a guide, the
// drag steps that move and resize items or move a guide, and the release that turns the gesture
// into one undo step. The drag writes previews without the journal; only the release journals.
#include "claPageArea.h"
#include "claItemGrowth.h"

#include "Multilingual.h"
#include "claAlignmentGuide.h"
#include "claCanvasView.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claItemPictures.h"
#include "claPointerInput.h"
#include "claMedia.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claToolItemText.h"
#include "claUndoManager.h"

#include <QMimeData>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

constexpr qint64 kHandle = 7;  // side of a resize handle square
constexpr qint64 kRuler = 16;  // the rulers along the canvas's top and left edges
// A box's repaint margin: the handle squares outside the frame and the frame line.
constexpr int kMarkMargin = int(kHandle) + 2;

constexpr const char16_t* kGeometryKeys[4] = {u"Left", u"Top", u"Width", u"Height"};

// A drag writes its preview where the release's journaled write will go: under the active variant
// set's own key while one is active, so the preview and the undo step always agree.
void Preview(claDynamicVariables& d, QStringView key, qint64 value) { d.ValueXXX(key, claValue(value)); }

// A project that never locked its guides may not hold the key.
bool GuidesLockedIn(claProject& project) {
  return project.Dyn().Lookup(u"LockAlignmentGuides", claValue(false)).ToBoolean();
}

bool Inside(double low, qint64 v, double high) { return low < double(v) && double(v) < high; }

// The region a step repaints: the union of the boxes in a few rectangles. A moved selection gives
// hundreds of boxes, and under a clip of hundreds of rectangles the raster engine fills span by
// span (and farms fills out to its threads); the boxes of one step mostly lie together, so a few
// rectangles around them repaint little more. Small sets stay exact; larger ones become the cells
// of a grid they touch, merged into rows and equal rows into blocks, the grid coarser until the
// blocks are few, or one rectangle where the boxes fill most of their bounds.
QRegion FewRectangles(const std::vector<QRect>& boxes) {
  constexpr size_t kExact = 8;
  constexpr int kMaxRectangles = 24;
  QRect bounds;
  for (const QRect& r : boxes) bounds |= r;
  if (bounds.isEmpty()) return {};
  if (boxes.size() <= kExact) {
    QRegion region;
    for (const QRect& r : boxes) region += r;
    return region;
  }
  for (const int cells : {32, 16, 8}) {  // per side of the bounds at most
    const int cell = std::max(16, (std::max(bounds.width(), bounds.height()) + cells - 1) / cells);
    const int columns = (bounds.width() + cell - 1) / cell, rows = (bounds.height() + cell - 1) / cell;
    std::vector<char> touched(size_t(columns) * size_t(rows), 0);
    for (const QRect& r : boxes) {
      if (r.isEmpty()) continue;
      const int c0 = (r.left() - bounds.left()) / cell, c1 = (r.right() - bounds.left()) / cell;
      const int r0 = (r.top() - bounds.top()) / cell, r1 = (r.bottom() - bounds.top()) / cell;
      for (int y = r0; y <= r1; ++y) std::fill_n(touched.begin() + qsizetype(y) * columns + c0, c1 - c0 + 1, 1);
    }
    const qsizetype count = std::count(touched.begin(), touched.end(), 1);
    if (count * 4 >= qsizetype(touched.size()) * 3) break;
    // Runs of touched cells per row; a run that repeats the one right above it extends that block.
    std::vector<QRect> blocks;
    std::vector<size_t> open;  // blocks ending on the row above
    for (int y = 0; y < rows; ++y) {
      std::vector<size_t> now;
      for (int x = 0; x < columns;) {
        if (!touched[size_t(y) * size_t(columns) + size_t(x)]) {
          ++x;
          continue;
        }
        const int start = x;
        while (x < columns && touched[size_t(y) * size_t(columns) + size_t(x)]) ++x;
        const QRect run(bounds.left() + start * cell, bounds.top() + y * cell, (x - start) * cell, cell);
        const auto above = std::find_if(open.begin(), open.end(), [&](size_t b) {
          return blocks[b].left() == run.left() && blocks[b].width() == run.width();
        });
        if (above != open.end()) {
          blocks[*above].setBottom(run.bottom());
          now.push_back(*above);
        } else {
          blocks.push_back(run);
          now.push_back(blocks.size() - 1);
        }
      }
      open.swap(now);
    }
    QRegion region;
    for (const QRect& b : blocks) region += b & bounds;
    if (region.rectCount() <= kMaxRectangles) return region;
  }
  return QRegion(bounds);
}

// The canvas box an item at frame (x, y, w, h) paints with its selection marks: a turned item
// reaches up to half its diagonal from the centre, a picture's reflection lies below its frame and
// its shadow beside it.
QRect MarkedBox(const claPageItem& item, qint64 x, qint64 y, qint64 w, qint64 h) {
  const claDynamicVariables& d = item.Dyn();
  qint64 extra = 0;
  if (d.Lookup(u"Rotation", claValue(qint64(0))).ToInt64() != 0) {
    const double r = std::ceil(std::hypot(double(w), double(h)) / 2.0);
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    x = qint64(std::floor(cx - r));
    y = qint64(std::floor(cy - r));
    w = h = qint64(2 * r) + 1;
  }
  if (d.Lookup(u"HasReflection", claValue(false)).ToBoolean()) h *= 2;
  if (d.Lookup(u"HasShadow", claValue(false)).ToBoolean())
    extra = std::abs(d.Lookup(u"ShadowOffset", claValue(qint64(0))).ToInt64()) +
            3 * std::abs(d.Lookup(u"ShadowBlur", claValue(qint64(0))).ToInt64()) + 2;
  const int m = kMarkMargin + int(extra);
  return QRect(int(x) - m, int(y) - m, int(w) + 2 * m, int(h) + 2 * m);
}

}  // namespace

const QRegion& claPageArea::LastDragRegion() const {
  static const QRegion none;
  return mLastDragRegion ? *mLastDragRegion : none;
}

// ---------------------------------------------------------------------------------------------
// Hit test and snapping

claPageItem* claPageArea::GetPageItemOfPosition(qint64 x, qint64 y) {
  const auto& items = Item();
  // The index the last drawing pass filled answers without visiting every item while it holds
  // exactly the items of the list in their order; after an edit that added, removed or re-ordered
  // items, until the next paint, the list itself is scanned.
  if (HitIndex.Count() + 1 == items.size()) {
    bool same = true;
    for (size_t i = 1; same && i < items.size(); ++i) same = HitIndex.ItemAt(i - 1) == items[i].get();
    if (same) return HitIndex.ItemAtPoint(x, y);
  }
  claPageItem* found = nullptr;
  for (size_t i = 1; i < items.size(); ++i) {
    claPageItem& it = *items[i];
    if (claItemHitIndex::Holds({it.DrawX, it.DrawY, it.DrawWidth, it.DrawHeight}, x, y)) found = &it;
  }
  return found;
}

bool claPageArea::SnappingOn() const {
  claCanvasView* view = mProject ? mProject->Editor : nullptr;
  if (!view || !view->UsesAlignmentGuides()) return false;
  const Qt::KeyboardModifiers keys = claPointerInput::KeyboardModifiers();
  bool on = claPointerInput::SnappingPreferences().snapIn;
  if (keys & Qt::ControlModifier) on = !on;
  if (!on) return false;
  // Shift keeps snapping only for the middle handles of an edge (Shift there means proportions).
  if (keys & Qt::ShiftModifier) return ActionResizeLeft || ActionResizeRight || ActionResizeTop || ActionResizeBottom;
  return true;
}

// The content's own targets: the near edge, the centre (a guide drag only) and the far edge.
qint64 claPageArea::SnapAreaTargets(qint64 pos, qint64 extent, bool withCentre, bool* found) const {
  const qint64 p = claPointerInput::SnappingPreferences().precision;
  *found = true;
  if (-p <= pos && pos < p) return pos;
  if (withCentre) {
    const double c = extent * 0.5;
    if (c - p <= double(pos) && double(pos) < c + p) return qint64(double(pos) - c);
  }
  if (extent - p <= pos && pos < extent + p) return pos - extent;
  *found = false;
  return 0;
}

qint64 claPageArea::SnapToItemsScanned(qint64 pos, bool vertical) {
  const qint64 p = claPointerInput::SnappingPreferences().precision;
  const QStringView nearKey = vertical ? u"Top" : u"Left", extentKey = vertical ? u"Height" : u"Width";
  const auto& items = Item();
  for (size_t i = 1; i < items.size(); ++i) {
    const claDynamicVariables& d = items[i]->Dyn();
    const qint64 n = d.GetInt(nearKey), e = d.GetInt(extentKey);
    if (n - p < pos && pos < n + p) return pos - n;
    const double m = n + e * 0.5;
    if (m - p < double(pos) && double(pos) < m + p) return qint64(double(pos) - m);
    if (n + e - p < pos && pos < n + e + p) return pos - (n + e);
  }
  return 0;
}

// The same answer as the scan from the edges gathered at the press: the targets in reach lie in
// one window of the sorted list, and the scan's first is the one of the lowest order.
qint64 claPageArea::SnapToItemsGathered(qint64 pos, bool vertical) {
  if (!mGuideSnapValid) GatherGuideSnapTargets();
  const std::vector<SnapTarget>& targets = vertical ? mGuideSnapY : mGuideSnapX;
  const double p = double(claPointerInput::SnappingPreferences().precision);
  const double v = double(pos);
  auto it = std::upper_bound(targets.begin(), targets.end(), v - p,
                             [](double value, const SnapTarget& t) { return value < t.pos; });
  const SnapTarget* best = nullptr;
  for (; it != targets.end() && it->pos < v + p; ++it)
    if (!best || it->order < best->order) best = &*it;
  return best ? qint64(v - best->pos) : 0;
}

void claPageArea::GatherGuideSnapTargets() {
  mGuideSnapX.clear();
  mGuideSnapY.clear();
  const auto& items = Item();
  const bool vertical = !DragAlignmentGuide || DragAlignmentGuide->Alignment == 0;
  const bool horizontal = !DragAlignmentGuide || DragAlignmentGuide->Alignment == 1;
  if (vertical) mGuideSnapY.reserve(3 * items.size());
  if (horizontal) mGuideSnapX.reserve(3 * items.size());
  for (size_t i = 1; i < items.size(); ++i) {
    const claDynamicVariables& d = items[i]->Dyn();
    const auto add = [i](std::vector<SnapTarget>& to, qint64 n, qint64 e) {
      const qint64 order = qint64(i) * 3;
      to.push_back({double(n), order});
      to.push_back({n + e * 0.5, order + 1});
      to.push_back({double(n + e), order + 2});
    };
    if (horizontal) add(mGuideSnapX, d.GetInt(u"Left"), d.GetInt(u"Width"));
    if (vertical) add(mGuideSnapY, d.GetInt(u"Top"), d.GetInt(u"Height"));
  }
  const auto byPos = [](const SnapTarget& a, const SnapTarget& b) { return a.pos < b.pos; };
  std::sort(mGuideSnapX.begin(), mGuideSnapX.end(), byPos);
  std::sort(mGuideSnapY.begin(), mGuideSnapY.end(), byPos);
  mGuideSnapValid = true;
}

qint64 claPageArea::GetCorrectionPosX(qint64 pos, bool itemDrag) {
  if (!SnappingOn()) return 0;
  bool found = false;
  const qint64 c = SnapAreaTargets(pos, DrawContentWidth, !itemDrag, &found);
  if (found) return c;
  if (!itemDrag) return mGuideSnapValid ? SnapToItemsGathered(pos, false) : SnapToItemsScanned(pos, false);
  return SnapToGuides(pos, 1);
}

qint64 claPageArea::GetCorrectionPosY(qint64 pos, bool itemDrag) {
  if (!SnappingOn()) return 0;
  bool found = false;
  const qint64 c = SnapAreaTargets(pos, DrawContentHeight, !itemDrag, &found);
  if (found) return c;
  if (!itemDrag) return mGuideSnapValid ? SnapToItemsGathered(pos, true) : SnapToItemsScanned(pos, true);
  return SnapToGuides(pos, 0);
}

qint64 claPageArea::SnapToGuides(qint64 pos, qint64 alignment) {
  const qint64 p = claPointerInput::SnappingPreferences().precision;
  const bool templates = claPointerInput::SnappingPreferences().templates;
  // A template chain that comes back to an area it passed (a damaged file) is walked once.
  std::vector<const claPageArea*> visited;
  for (claPageArea* area = this; area;) {
    visited.push_back(area);
    for (size_t i = 1; i < area->AlignmentGuide.size(); ++i) {
      const claAlignmentGuide& g = *area->AlignmentGuide[i];
      if (g.Alignment == alignment && g.Pos - p < pos && pos < g.Pos + p) return pos - g.Pos;
    }
    if (!templates || !mProject) break;
    const qint64 id = area->TemplateAreaId();
    area = id != 0 ? mProject->GetTemplateArea(id) : nullptr;
    if (std::find(visited.begin(), visited.end(), area) != visited.end()) break;
  }
  return 0;
}

void claPageArea::SearchDragAlignmentGuide(qint64 x, qint64 y) {
  DragAlignmentGuide = nullptr;
  claCanvasView* view = mProject ? mProject->Editor : nullptr;
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (view && view->UsesAlignmentGuides() && !GuidesLockedIn(*mProject)) {
    for (size_t i = 1; i < AlignmentGuide.size(); ++i) {
      claAlignmentGuide& g = *AlignmentGuide[i];
      if (g.Alignment != 0 && g.Alignment != 1) continue;
      const qint64 d = g.Alignment == 0 ? y - DrawContentY : x - DrawContentX;
      if (g.Pos - 1 <= d && d <= g.Pos + 1) {
        DragAlignmentGuide = &g;
        DragAlignmentGuideCorrection = g.Pos - d;
        shape = g.Alignment == 0 ? Qt::SplitVCursor : Qt::SplitHCursor;
      }
    }
  }
  if (view) view->SetCursorShape(shape);
}

// ---------------------------------------------------------------------------------------------
// The press

void claPageArea::RecordGestureStart() {
  mGestureStart.clear();
  mGestureHeight.valid = false;
  mItemPictures->SetActive(true);
  mGestureStart.reserve(Selected.size());
  const bool varSet = claDynamicVariables::VarSet() != 0;
  for (size_t k = 1; k < Selected.size(); ++k) {
    claPageItem* item = Selected[k];
    if (!item) continue;
    const claDynamicVariables& d = item->Dyn();
    GestureStart s;
    s.item = item;
    s.left = d.GetInt(u"Left");
    s.top = d.GetInt(u"Top");
    s.width = d.GetInt(u"Width");
    s.height = d.GetInt(u"Height");
    for (int i = 0; i < 4; ++i) s.hadOverride[i] = varSet && d.HasKeyVs(kGeometryKeys[i]);
    mGestureStart.push_back(s);
  }
}

bool claPageArea::Event_MouseDown(int x, int y) {
  // A press during a keyboard move closes it first: the two are separate undo steps.
  FinishKeyMove();
  if (claPageItem* item = EditedItem()) {
    const bool inside = item->DrawContentX <= x && x <= item->DrawContentX + item->DrawContentWidth &&
                        item->DrawContentY <= y && y <= item->DrawContentY + item->DrawContentHeight;
    if (inside) return item->CallMouseDown(x, y);
    if (!item->CallEditDeactivate(x, y)) {
      StopEdit(x, y);
      return true;
    }
    return item->CallMouseDown(x, y);
  }
  claCanvasView* view = mProject ? mProject->Editor : nullptr;
  mDraggedOut = false;
  mGuideSnapValid = false;
  // What an earlier gesture left (its release may never have come, as after a system drag).
  ClearDragVariables();

  // A press on a ruler pulls out a new guide.
  if (y <= kRuler || x <= kRuler) {
    const bool top = y <= kRuler;
    const bool allowed = (top ? x >= kRuler + 2 : y >= kRuler + 2) && view && view->UsesAlignmentGuides() &&
                         !GuidesLockedIn(*mProject);
    if (!allowed) {
      Host().Beep();
      return false;
    }
    auto guide = std::make_unique<claAlignmentGuide>(top ? y - DrawContentY : x - DrawContentX, top ? 0 : 1);
    DragAlignmentGuide = guide.get();
    DragAlignmentGuideCorrection = 0;
    AlignmentGuide.push_back(std::move(guide));
    view->SetCursorShape(top ? Qt::SplitVCursor : Qt::SplitHCursor);
    mGuideWasNew = true;
    mGuidePressPos = DragAlignmentGuide->Pos;
    GatherGuideSnapTargets();
    mItemPictures->SetActive(true);
    return true;
  }
  // The pointer rested on a guide: the press grips it.
  if (DragAlignmentGuide) {
    mGuideWasNew = false;
    mGuidePressPos = DragAlignmentGuide->Pos;
    GatherGuideSnapTargets();
    mItemPictures->SetActive(true);
    return true;
  }

  // The back and forward buttons of a slide show; their zones follow the built-in pictures.
  if (Edit && IsMultiSpace()) {
    static const QImage back = picMultiSpaceBack(), forward = picMultiSpaceForward();
    const double hb = back.height();
    const double cy = DrawContentY + (DrawContentHeight - hb) * 0.5;
    if (Inside(cy, y, cy + hb)) {
      const qint64 left = DrawContentX + 10, right = DrawContentX + DrawContentWidth - 10;
      int step = 0;
      if (left < x && x < left + back.width())
        step = -1;
      else if (right - forward.width() < x && x < right)
        step = 1;
      if (step != 0) {
        SkipToSpace(SpacePos + step);
        if (view) view->Refresh(false);
        return false;
      }
    }
  }

  ActionStartX = x;
  ActionStartY = y;
  if (Selected.size() == 2 && Selected[1] && !Selected[1]->Dyn().GetBool(u"Locked")) {
    const claPageItem& it = *Selected[1];
    const qint64 L = it.DrawX, T = it.DrawY, W = it.DrawWidth, H = it.DrawHeight;
    const double mx = L + (W - kHandle) * 0.5, my = T + (H - kHandle) * 0.5;
    const bool left = L - kHandle < x && x < L, right = L + W < x && x < L + W + kHandle;
    const bool centre = Inside(mx, x, mx + kHandle);
    if (T - kHandle < y && y < T) {
      ActionResizeTopLeft = left;
      ActionResizeTop = !left && centre;
      ActionResizeTopRight = !left && !centre && right;
    } else if (Inside(my, y, my + kHandle)) {
      ActionResizeLeft = left;
      ActionResizeRight = !left && right;
    } else if (T + H < y && y < T + H + kHandle) {
      ActionResizeBottomLeft = left;
      ActionResizeBottom = !left && centre;
      ActionResizeBottomRight = !left && !centre && right;
    }
  }
  const bool resizing = ActionResizeLeft || ActionResizeTop || ActionResizeRight || ActionResizeBottom ||
                        ActionResizeTopLeft || ActionResizeBottomLeft || ActionResizeTopRight || ActionResizeBottomRight;
  if (!resizing) {
    claPageItem* hit = GetPageItemOfPosition(x, y);
    auto at = hit ? std::find(Selected.begin() + 1, Selected.end(), hit) : Selected.end();
    bool found = at != Selected.end();
    if (claPointerInput::KeyboardModifiers() & Qt::ShiftModifier) {
      if (found)
        Selected.erase(at);
      else if (hit)
        Selected.push_back(hit);
      SelectionChanged();
    } else if (!hit) {
      DeselectAll();
      SelectionChanged();
      ActionSelect = true;
    } else if (!found) {
      DeselectAll();
      Selected.push_back(hit);
      SelectionChanged();
      found = true;
    }
    if (ActionSelect) {
      ActionSelectX = x;
      ActionSelectY = y;
    }
    const bool locked = std::any_of(Selected.begin() + 1, Selected.end(),
                                    [](claPageItem* item) { return item && item->Dyn().GetBool(u"Locked"); });
    ActionDrag = found && !locked;
  }
  RecordGestureStart();
  return true;
}

// ---------------------------------------------------------------------------------------------
// The drag steps

void claPageArea::Event_MouseDrag(int x, int y) {
  if (claPageItem* item = EditedItem()) {
    item->CallMouseDrag(x, y);
    return;
  }
  claCanvasView* view = mProject ? mProject->Editor : nullptr;
  mLastDragRegion.reset();
  if (DragAlignmentGuide) {
    DragGuide(x, y);
    return;
  }
  const bool resizing = ActionResizeLeft || ActionResizeTop || ActionResizeRight || ActionResizeBottom ||
                        ActionResizeTopLeft || ActionResizeBottomLeft || ActionResizeTopRight || ActionResizeBottomRight;
  if (ActionDrag) {
    DragMoveSelection(x, y);
  } else if (resizing) {
    // The old boxes before the step changes them; the new ones follow from the stored values.
    std::vector<QRect> boxes;
    std::unordered_set<const claPageItem*> selected(Selected.begin() + 1, Selected.end());
    for (const GestureStart& s : mGestureStart) {
      if (!selected.count(s.item)) continue;
      boxes.push_back(MarkedBox(*s.item, s.item->DrawX, s.item->DrawY, s.item->DrawWidth, s.item->DrawHeight));
      DragResizeItem(s, x, y);
      const claDynamicVariables& d = s.item->Dyn();
      boxes.push_back(MarkedBox(*s.item, DrawContentX + d.GetInt(u"Left"), DrawContentY + d.GetInt(u"Top"),
                                d.GetInt(u"Width"), d.GetInt(u"Height")));
    }
    mLastDragRegion = std::make_unique<QRegion>(FewRectangles(boxes));
  }
  if (ActionSelect) {
    mLastDragRegion.reset();
    ActionSelectX = x;
    ActionSelectY = y;
  }
  if (ActionItemEdited && view) view->RefreshProperties();
  if (!view) return;
  // A page draws distances to the neighbours of a dragged item anywhere on the canvas; an area
  // that grows or shrinks moves what lies below it. Those repaint everything.
  if (mLastDragRegion && view->Area() == this &&
      std::max(GetTemplateArea()->Height(), AreaHeightDuringGesture()) == DrawHeight)
    view->RefreshRegion(*mLastDragRegion);
  else {
    mLastDragRegion.reset();
    view->Refresh(false);
  }
}

qint64 claPageArea::CanvasAreaHeight() {
  const bool resizing = ActionResizeLeft || ActionResizeTop || ActionResizeRight || ActionResizeBottom ||
                        ActionResizeTopLeft || ActionResizeBottomLeft || ActionResizeTopRight || ActionResizeBottomRight;
  return !mGestureStart.empty() && (ActionDrag || resizing) ? AreaHeightDuringGesture() : GetAreaHeight();
}

qint64 claPageArea::AreaHeightDuringGesture() {
  // The gesture changes only its own items. Once the selection no longer holds all of them (an
  // item deselected, perhaps deleted), or the shown list changed size, the whole walk answers.
  std::unordered_set<const claPageItem*> moving(Selected.begin() + 1, Selected.end());
  for (const GestureStart& s : mGestureStart)
    if (!moving.count(s.item)) return GetAreaHeight();
  if (!mGestureHeight.valid || mGestureHeight.items != Item().size()) {
    moving.clear();
    for (const GestureStart& s : mGestureStart) moving.insert(s.item);
    claPageArea* t = GetTemplateArea();
    const claDynamicVariables& d = t->Dyn();
    qint64 others = d.GetInt(u"Height");
    for (claPageArea* area : TemplateChain())
      for (const auto& space : area->Space)
        for (size_t i = 1; i < space->Item.size(); ++i) {
          if (moving.count(space->Item[i].get())) continue;
          const claDynamicVariables& item = space->Item[i]->Dyn();
          others = std::max(others, item.GetInt(u"Top") + item.GetInt(u"Height"));
        }
    mGestureHeight = {true, others,
                      d.GetInt(u"MarginTop") + d.GetInt(u"BorderTopWidth") + d.GetInt(u"BorderBottomWidth") +
                          d.GetInt(u"MarginBottom"),
                      Item().size()};
  }
  qint64 height = mGestureHeight.others;
  for (const GestureStart& s : mGestureStart) {
    const claDynamicVariables& d = s.item->Dyn();
    height = std::max(height, d.GetInt(u"Top") + d.GetInt(u"Height"));
  }
  return height + mGestureHeight.margins;
}

void claPageArea::DragGuide(qint64 x, qint64 y) {
  claAlignmentGuide& g = *DragAlignmentGuide;
  if (g.Alignment == 0) {
    const qint64 p = y - DrawContentY + DragAlignmentGuideCorrection;
    g.Pos = p - GetCorrectionPosY(p, false);
  } else if (g.Alignment == 1) {
    const qint64 p = x - DrawContentX + DragAlignmentGuideCorrection;
    g.Pos = p - GetCorrectionPosX(p, false);
  }
  if (claCanvasView* view = mProject ? mProject->Editor : nullptr) view->Refresh(false);
}

void claPageArea::DragMoveSelection(qint64 x, qint64 y) {
  claCanvasView* view = mProject ? mProject->Editor : nullptr;
  std::unordered_set<const claPageItem*> selected(Selected.begin() + 1, Selected.end());
  if (view && view->IsOutsideWindow(int(x), int(y))) {
    for (const GestureStart& s : mGestureStart) {
      if (!selected.count(s.item)) continue;
      claDynamicVariables& d = s.item->Dyn();
      Preview(d, u"Left", s.left);
      Preview(d, u"Top", s.top);
    }
    if (!mDraggedOut) StartItemDragOut();
    return;
  }
  const qint64 dx = x - ActionStartX, dy = y - ActionStartY;
  qint64 cx = 0, cy = 0;
  if (dx != 0 || dy != 0) {
    // Each item asks afresh; the last selected item's corrections move the whole selection, so it
    // keeps its shape. Near edges win over far edges, both over the centre lines.
    for (const GestureStart& s : mGestureStart) {
      if (!selected.count(s.item)) continue;
      const qint64 L = s.left + dx, T = s.top + dy;
      const claDynamicVariables& d = s.item->Dyn();
      const qint64 W = d.GetInt(u"Width"), H = d.GetInt(u"Height");
      // The stored position never carries the canvas's edge-scroll step: a snapped edge lands on
      // its target wherever the pointer is.
      cx = GetCorrectionPosX(L, true);
      cy = GetCorrectionPosY(T, true);
      if (cx == 0) cx = GetCorrectionPosX(L + W, true);
      if (cy == 0) cy = GetCorrectionPosY(T + H, true);
      if (cx == 0) cx = GetCorrectionPosX(qint64(L + d.GetDouble(u"Width") * 0.5), true);
      if (cy == 0) cy = GetCorrectionPosY(qint64(T + d.GetDouble(u"Height") * 0.5), true);
    }
  }
  std::vector<QRect> boxes;
  boxes.reserve(2 * mGestureStart.size());
  for (const GestureStart& s : mGestureStart) {
    if (!selected.count(s.item)) continue;
    claPageItem& item = *s.item;
    claDynamicVariables& d = item.Dyn();
    const qint64 left = s.left + dx - cx, top = s.top + dy - cy;
    const quint64 before = d.Generation();
    Preview(d, u"Left", left);
    Preview(d, u"Top", top);
    mItemPictures->Moved(&item, before, d.Generation());
    if (d.GetInt(u"Left") != s.left || d.GetInt(u"Top") != s.top) ActionItemEdited = true;
    boxes.push_back(MarkedBox(item, item.DrawX, item.DrawY, item.DrawWidth, item.DrawHeight));
    boxes.push_back(MarkedBox(item, DrawContentX + left, DrawContentY + top, item.DrawWidth, item.DrawHeight));
  }
  mLastDragRegion = std::make_unique<QRegion>(FewRectangles(boxes));
  if (view) view->RequestEdgeScroll();
}

void claPageArea::DragResizeItem(const GestureStart& s, qint64 x, qint64 y) {
  claPageItem& item = *s.item;
  claDynamicVariables& d = item.Dyn();
  const qint64 dx = x - ActionStartX, dy = y - ActionStartY;
  if (dx != 0 || dy != 0) ActionItemEdited = true;
  const bool leftEdge = ActionResizeLeft || ActionResizeTopLeft || ActionResizeBottomLeft;
  const bool topEdge = ActionResizeTop || ActionResizeTopLeft || ActionResizeTopRight;
  const bool rightEdge = ActionResizeRight || ActionResizeTopRight || ActionResizeBottomRight;
  const bool bottomEdge = ActionResizeBottom || ActionResizeBottomLeft || ActionResizeBottomRight;
  qint64 W = d.GetInt(u"Width"), H = d.GetInt(u"Height");
  // The minimum comes before the snap, so a snapped edge may leave the item up to the snap reach
  // below its minimum.
  if (leftEdge) {
    const qint64 w = std::max(item.MinWidth, s.width - dx);
    W = w + GetCorrectionPosX(s.left + s.width - w, true);
  }
  // The height the top handle was dragged to: the top goes where the owner puts it (snapped, and
  // never past the bottom), and a content that needs more grows the frame down from there, never
  // above it.
  qint64 draggedH = H;
  if (topEdge) {
    const qint64 h = std::max<qint64>(1, s.height - dy);
    draggedH = h + GetCorrectionPosY(s.top + s.height - h, true);
    H = std::max(item.MinHeight, draggedH);
  }
  if (rightEdge) {
    const qint64 w = std::max(item.MinWidth, s.width + dx);
    W = w - GetCorrectionPosX(s.left + w, true);
  }
  if (bottomEdge) {
    const qint64 h = std::max(item.MinHeight, s.height + dy);
    H = h - GetCorrectionPosY(s.top + h, true);
  }
  const bool shift = claPointerInput::KeyboardModifiers() & Qt::ShiftModifier;
  // Without a size to scale from there is no proportion to keep: the free result stands.
  if (d.GetBool(u"KeepAspectRatio") != shift && s.width > 0 && s.height > 0) {
    const double ow = double(s.width), oh = double(s.height);
    double f;
    if (ActionResizeLeft || ActionResizeRight)
      f = W / ow;
    else if (ActionResizeTop || ActionResizeBottom)
      f = H / oh;
    else
      f = std::abs(W - ow) > std::abs(H - oh) ? W / ow : H / oh;
    if (topEdge && std::isfinite(f)) draggedH = std::llround(oh * f);
    if (W <= item.MinWidth && f < 1) f = item.MinWidth / ow;
    if (H <= item.MinHeight && f < 1) f = item.MinHeight / oh;
    if (std::isfinite(f)) {
      W = std::llround(ow * f);
      H = std::llround(oh * f);
    }
  }
  if (leftEdge || rightEdge || W != d.GetInt(u"Width")) Preview(d, u"Width", W);
  if (topEdge || bottomEdge || H != d.GetInt(u"Height")) Preview(d, u"Height", H);
  if (leftEdge) Preview(d, u"Left", s.left + s.width - W);
  if (topEdge) Preview(d, u"Top", s.top + s.height - std::min(H, draggedH));
}

// The pointer left the window while moving items: the items go back, copies of them travel in one
// system drag that another window can drop, and the gesture ends with it. No release follows a
// system drag, so nothing of this gesture is journaled.
void claPageArea::StartItemDragOut() {
  claCanvasView* view = mProject ? mProject->Editor : nullptr;
  mDraggedOut = true;
  auto data = std::make_unique<QMimeData>();
  claDragItemStore& store = Host().DragItem();
  std::unordered_set<const claPageItem*> selected(Selected.begin() + 1, Selected.end());
  for (const GestureStart& s : mGestureStart) {
    if (!selected.count(s.item)) continue;
    claPageItem& item = *s.item;
    std::unique_ptr<claPageItem> copy = item.CallDuplicate(nullptr, mProject ? &mProject->Media() : nullptr,
                                                           &store.Media(), 0);
    claDragItemStore::AddKey(*data, store.AddItem(claParkedItem(std::make_shared<std::unique_ptr<claPageItem>>(std::move(copy)))));
    // Where the item lay under the pointer when it was gripped, at its drawn size.
    claDragItemStore::AddItemRect(*data, QRect(int(DrawContentX + s.left - ActionStartX),
                                               int(DrawContentY + s.top - ActionStartY), int(item.DrawWidth),
                                               int(item.DrawHeight)));
    item.CallFillDragItem(data.get());
  }
  ClearDragVariables();
  if (view) {
    view->Refresh(false);
    view->RunItemDrag(std::move(data));
  }
  // Whatever the drag's outcome, the parked copies go with it.
  store.DragEnded();
}

// ---------------------------------------------------------------------------------------------
// The release

void claPageArea::GuideGestureEnded(bool deleted) {
  const bool changed = deleted ? !mGuideWasNew : (mGuideWasNew || DragAlignmentGuide->Pos != mGuidePressPos);
  // Guides are saved with the area but are no undoable edit: the document only counts as changed.
  if (changed && mProject && mProject->Editor) mProject->Editor->CallSetSaveChanges();
}

void claPageArea::Event_MouseUp(int x, int y) {
  if (claPageItem* item = EditedItem()) {
    item->CallMouseUp(x, y);
    return;
  }
  claCanvasView* view = mProject ? mProject->Editor : nullptr;
  if (DragAlignmentGuide) {
    const bool deleted = x < kRuler + 1 || y < kRuler + 1;
    if (deleted)
      for (size_t i = AlignmentGuide.size() - 1; i >= 1; --i)
        if (AlignmentGuide[i].get() == DragAlignmentGuide) {
          GuideGestureEnded(true);
          AlignmentGuide.erase(AlignmentGuide.begin() + qsizetype(i));
        }
    if (!deleted) GuideGestureEnded(false);
    DragAlignmentGuide = nullptr;
  }
  if (ActionSelect) {
    const qint64 left = std::min(ActionStartX, ActionSelectX), right = std::max(ActionStartX, ActionSelectX);
    const qint64 top = std::min(ActionStartY, ActionSelectY), bottom = std::max(ActionStartY, ActionSelectY);
    const auto& items = Item();
    for (size_t j = 1; j < items.size(); ++j) {
      claPageItem& it = *items[j];
      if (it.DrawX >= left && it.DrawX + it.DrawWidth <= right && it.DrawY >= top && it.DrawY + it.DrawHeight <= bottom &&
          !IsSelected(&it))
        Selected.push_back(&it);
    }
    SelectionChanged();
  }
  if (ActionItemEdited) {
    // Only items still in the shown space are journaled; one removed meanwhile has no record.
    std::unordered_set<const claPageItem*> live;
    for (const auto& item : Item()) live.insert(item.get());
    claUndoManager* journal = mProject ? mProject->UndoManager() : nullptr;
    if (journal) journal->StopStep(Multilingual::GetString(ActionDrag ? QStringLiteral("UndoMove")
                                                                       : QStringLiteral("UndoResize")));
    for (const GestureStart& s : mGestureStart) {
      if (!live.count(s.item)) continue;
      claDynamicVariables& d = s.item->Dyn();
      const qint64 start[4] = {s.left, s.top, s.width, s.height};
      claValue now[4];
      for (int i = 0; i < 4; ++i) now[i] = d.Value(kGeometryKeys[i]);
      for (int i = 0; i < 4; ++i) {
        if (claDynamicVariables::VarSet() != 0 && !s.hadOverride[i])
          d.RemoveVs(kGeometryKeys[i]);
        else
          Preview(d, kGeometryKeys[i], start[i]);
      }
      for (int i = 0; i < 4; ++i) d.SetValue(kGeometryKeys[i], now[i]);
    }
    // A resize pushes what lies below by how far the frame's bottom went down from where the
    // gesture found it (the drag applied the height as it went, so the frame at the release may
    // already hold its content); then an item whose content wraps may need more height at its new
    // width (a narrower text): it grows, and pushes on from there. All in the resize's step.
    if (!ActionDrag)
      for (const GestureStart& s : mGestureStart)
        if (live.count(s.item)) {
          claItemGrowth::Push(*s.item, claItemGrowth::Box{s.left, s.top, s.width, s.height});
          s.item->GrowToContent();
        }
    if (view) {
      view->CallSetUndoStep();
      view->CallSetSaveChanges();
      view->RefreshProperties();
    }
    SetModified();
  }
  ClearDragVariables();
  mGuideSnapValid = false;
  if (view) view->Refresh(false);
  SearchDragAlignmentGuide(x, y);
}

bool claPageArea::Event_EditDeactivate(int x, int y) {
  // A real press on an item, a ruler or a guide keeps the area in editing: it is meant for them.
  if (x >= 1 && y >= 1 && (GetPageItemOfPosition(x, y) || x < kRuler + 1 || y < kRuler + 1 || DragAlignmentGuide))
    return true;
  bool keep = false;
  if (claPageItem* item = EditedItem()) keep = item->CallEditDeactivate(x, y);
  if (!keep) DeselectAll();
  return keep;
}

// How an area appears on the canvas: border and background, the items of its template chain and
// of its shown space (rotated and translucent ones through a picture of their own), the blog and
// guestbook placeholder, the slide-show buttons and page dots, and the overlay of selection
// marks, guides, marquee and space badge. Painting only reads the document: whatever it corrects
// (minimum sizes) it corrects in what it draws.
#include "claPageArea.h"
#include "claItemWalk.h"
#include "claPropertyTable.h"

#include "claBackground.h"
#include "claBorder.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claBuiltInPicture.h"
#include "claComposedBuffer.h"
#include "claHost.h"
#include "claItemPictures.h"
#include "claPointerInput.h"
#include "claMedia.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claUiColor.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace {

// Handles hang 7 pixels outside the frame and the frame line one more.
constexpr qint64 kMarkReach = 8;

// The part of the surface being repainted, in the wrapper's drawing coordinates: everything, or
// the painter's clip. Whatever lies wholly outside it is not drawn at all; the clip cuts the rest.
// A moved selection invalidates hundreds of boxes, so the region is looked up through a grid of
// cells it touches rather than rectangle by rectangle; a box meeting a touched cell counts (a few
// more items are drawn near the region's edges, and the clip cuts them).
class RepaintRegion {
 public:
  explicit RepaintRegion(claGraphics& g) : mScale(g.Scal), mLeft(g.Left()), mTop(g.Top()) {
    QPainter& p = g.g();
    if (!p.hasClipping()) return;
    mAll = false;
    const QRegion region = p.clipRegion();
    mBounds = region.boundingRect();
    if (mBounds.isEmpty()) return;
    mColumns = (mBounds.width() >> kShift) + 1;
    mRows = (mBounds.height() >> kShift) + 1;
    mCells.assign(size_t(mColumns) * size_t(mRows), 0);
    for (const QRect& r : region) {
      const int c0 = (r.left() - mBounds.left()) >> kShift, c1 = (r.right() - mBounds.left()) >> kShift;
      const int r0 = (r.top() - mBounds.top()) >> kShift, r1 = (r.bottom() - mBounds.top()) >> kShift;
      for (int y = r0; y <= r1; ++y) std::fill_n(mCells.begin() + qsizetype(y) * mColumns + c0, c1 - c0 + 1, 1);
    }
  }
  bool Touches(qint64 x, qint64 y, qint64 width, qint64 height) const {
    if (mAll) return true;
    const double l = mScale * double(x - mLeft), t = mScale * double(y - mTop);
    const double r = l + mScale * double(std::max<qint64>(width, 1));
    const double b = t + mScale * double(std::max<qint64>(height, 1));
    // Whole pixels the box reaches into, clamped to the region's bounds.
    const double left = std::max(std::floor(l), double(mBounds.left()));
    const double top = std::max(std::floor(t), double(mBounds.top()));
    const double right = std::min(std::ceil(r) - 1, double(mBounds.right()));
    const double bottom = std::min(std::ceil(b) - 1, double(mBounds.bottom()));
    if (left > right || top > bottom) return false;
    const int c0 = (int(left) - mBounds.left()) >> kShift, c1 = (int(right) - mBounds.left()) >> kShift;
    const int r0 = (int(top) - mBounds.top()) >> kShift, r1 = (int(bottom) - mBounds.top()) >> kShift;
    for (int row = r0; row <= r1; ++row)
      for (int c = c0; c <= c1; ++c)
        if (mCells[size_t(row) * size_t(mColumns) + size_t(c)]) return true;
    return false;
  }
  bool Touches(const QRect& box) const { return Touches(box.x(), box.y(), box.width(), box.height()); }
  bool All() const { return mAll; }

 private:
  static constexpr int kShift = 4;  // cells of 16 device pixels
  bool mAll = true;
  QRect mBounds;
  int mColumns = 0, mRows = 0;
  std::vector<char> mCells;
  double mScale;
  qint64 mLeft, mTop;
};

bool InCanvas(qint64 x, qint64 y, qint64 width, qint64 height, const QSize& canvas) {
  return x + width >= 1 && x < canvas.width() && y + height >= 1 && y < canvas.height();
}

// The box a drawn item covers: its frame, or for a turned item the circle around its frame.
QRect ItemBox(const claPageItem& item, bool turned) {
  if (!turned) return QRect(int(item.DrawX), int(item.DrawY), int(item.DrawWidth), int(item.DrawHeight));
  const double cx = item.DrawX + item.DrawWidth * 0.5, cy = item.DrawY + item.DrawHeight * 0.5;
  const double r = std::hypot(double(item.DrawWidth), double(item.DrawHeight)) * 0.5 + 2;
  return QRect(QPoint(int(std::floor(cx - r)), int(std::floor(cy - r))),
               QPoint(int(std::ceil(cx + r)), int(std::ceil(cy + r))));
}

bool IsTurned(const claPageItem& item) {
  if (item.claEditorPart::Edit) return false;
  const qint64 rotation = item.Dyn().GetInt(u"Rotation");
  return rotation > 0 && rotation % 360 != 0;
}

}  // namespace

QImage claPageArea::picBlogIcon() {
  return claBuiltInPicture(u"picBlogIcon.png");
}

QImage claPageArea::picGuestbookIcon() {
  return claBuiltInPicture(u"picGuestbookIcon.png");
}

QImage claPageArea::picMenuImageBoxBack() {
  return claBuiltInPicture(u"picMenuImageBoxBack.png");
}

QImage claPageArea::picMenuImageBoxForward() {
  return claBuiltInPicture(u"picMenuImageBoxForward.png");
}

std::vector<claPageArea*> claPageArea::TemplateChain() {
  std::vector<claPageArea*> chain{this};
  if (!mProject) return chain;
  for (claPageArea* a = this;;) {
    const qint64 id = a->TemplateAreaId();
    claPageArea* next = id != 0 ? mProject->GetTemplateArea(id) : nullptr;
    if (!next || std::find(chain.begin(), chain.end(), next) != chain.end()) break;
    chain.push_back(next);
    a = next;
  }
  return chain;
}

QRect claPageArea::ItemRepaintBox(const claPageItem& item) {
  const QRect frame(int(item.DrawX), int(item.DrawY), int(item.DrawWidth), int(item.DrawHeight));
  const int reach = int(kMarkReach);
  return frame.adjusted(-reach, -reach, reach, reach) | ItemBox(item, IsTurned(item));
}

void claPageArea::UpdateBack(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool) {
  const claDynamicVariables& d = *mDyn;
  const qint64 ml = d.GetInt(u"MarginLeft"), mt = d.GetInt(u"MarginTop");
  const qint64 w = width - ml - d.GetInt(u"MarginRight"), h = height - mt - d.GetInt(u"MarginBottom");
  mBorder->Update(g, x + ml, y + mt, w, h);
  const qint64 bl = d.GetInt(u"BorderLeftWidth"), bt = d.GetInt(u"BorderTopWidth");
  mBackground->Update(g, x + ml + bl, y + mt + bt, w - bl - d.GetInt(u"BorderRightWidth"),
                      h - bt - d.GetInt(u"BorderBottomWidth"), 0, 0);
}

void claPageArea::Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) {
  // The minimum size holds for what is drawn; the stored size stays as the user left it.
  width = std::max(width, MinWidth);
  height = std::max(height, MinHeight);
  claCanvasView* canvas = mProject ? mProject->Editor : nullptr;
  // The items' pictures are made at the resolution of the surface they land on, and never below
  // the screen's.
  const QPaintDevice* device = g.g().device();
  const double scale = std::max(canvas ? canvas->ScalingFactor() : 1.0, device ? device->devicePixelRatioF() : 1.0) *
                       std::max(g.Scal, 1e-9);
  const QSize canvasSize = canvas ? canvas->CanvasSize() : QSize();
  const RepaintRegion region(g);
  claPageItem* single = Selected.size() == 2 ? Selected[1] : nullptr;

  // A repaint of part of the canvas (a drag step) places again only the items whose settings
  // changed since the pass before, and corrects the hit index for those, while the index still
  // holds exactly the area's items; every other pass places everything and fills the index anew.
  const bool partial = !region.All();
  bool keepIndex = false;
  if (partial && !IsBlog() && !IsGuestbook()) {
    const auto& own = Item();
    keepIndex = HitIndex.Count() + 1 == own.size();
    for (size_t i = 1; keepIndex && i < own.size(); ++i) keepIndex = HitIndex.ItemAt(i - 1) == own[i].get();
  }
  if (!keepIndex) HitIndex.Clear();
  if (IsBlog() || IsGuestbook()) {
    DrawPlaceholder(g, x, y, width, height);
  } else {
    const std::vector<claPageArea*> chain = TemplateChain();
    size_t placed = 0;
    for (auto a = chain.rbegin(); a != chain.rend(); ++a) {
      const bool own = *a == this;
      auto& items = (*a)->Item();
      for (size_t i = 1; i < items.size(); ++i) {
        claPageItem& item = *items[i];
        if (!partial || !StillPlaced(placed, item, x, y)) item.Place(x, y);
        RecordPlacement(placed++, item, x, y);
        const claItemHitIndex::Frame frame{item.DrawX, item.DrawY, item.DrawWidth, item.DrawHeight};
        if (own && keepIndex)
          HitIndex.Replace(i - 1, frame);
        else if (own)
          HitIndex.Add(&item, frame);
        // Without a canvas (a picture of the area) every item counts as shown.
        item.IsInView = printing || &item == single || !canvas ||
                        InCanvas(item.DrawX, item.DrawY, item.DrawWidth, item.DrawHeight, canvasSize);
        // The circle around the frame holds the item at any turn, and is found without a setting.
        if (item.IsInView && region.Touches(ItemBox(item, true)) && region.Touches(ItemBox(item, IsTurned(item))))
          DrawItem(g, item, printing, scale);
      }
    }
  }
  DrawSlideShowButtons(g, x, y, width, height, printing);
  DrawPageDots(g, x, y, width, height);
}

// An item's drawing fields follow from its settings, its minimum size, the variant set and the
// origin. They still hold what a placement now would give while all of those are as they were
// and nobody placed the item since (an item of a template is placed by every area showing it).
bool claPageArea::StillPlaced(size_t at, const claPageItem& item, qint64 x, qint64 y) const {
  if (at >= mPlacements.size()) return false;
  const Placement& p = mPlacements[at];
  return p.item == &item && p.x == x && p.y == y && p.generation == item.Dyn().Generation() &&
         p.varSet == claDynamicVariables::VarSet() && p.minWidth == item.MinWidth && p.minHeight == item.MinHeight &&
         p.fields == Placement::Fields(item);
}

void claPageArea::RecordPlacement(size_t at, const claPageItem& item, qint64 x, qint64 y) {
  if (mPlacements.size() <= at) mPlacements.resize(at + 1);
  mPlacements[at] = Placement{&item, item.Dyn().Generation(), claDynamicVariables::VarSet(), item.MinWidth,
                              item.MinHeight, x, y, Placement::Fields(item)};
}

std::array<qint64, 8> claPageArea::Placement::Fields(const claPageItem& item) {
  return {item.DrawX, item.DrawY, item.DrawWidth, item.DrawHeight, item.DrawContentX, item.DrawContentY,
          item.DrawContentWidth, item.DrawContentHeight};
}

void claPageArea::DrawItem(claGraphics& g, claPageItem& item, bool printing, double scale) {
  // An item edited in place is drawn upright and opaque, as the user edits it.
  if (item.claEditorPart::Edit) return item.DrawPlaced(g, printing);
  const qint64 rotation = item.Dyn().GetInt(u"Rotation");
  const qint64 opacity = item.Dyn().GetInt(u"Opacity");
  if (rotation <= 0 && opacity >= 100) {
    // A shape is made of fills alone, which a picture of its own reproduces; its rounded corners
    // and outlines cost far more to fill anew at each step than to lay down.
    if (mItemPictures && mItemPictures->Active() && item.Type().compare(QLatin1String("Shape"), Qt::CaseInsensitive) == 0) {
      const claItemPictures::Key key{item.Dyn().Generation(), claDynamicVariables::VarSet(), item.DrawWidth,
                                     item.DrawHeight, 0, 100, scale, printing};
      const claComposedBuffer* kept = mItemPictures->Find(&item, key);
      if (kept && kept->DrawOn(g, item.DrawX, item.DrawY)) return;
      claComposedBuffer recorded;
      constexpr qint64 kMargin = 2;
      if (recorded.Record(g, item.DrawX, item.DrawY, item.DrawWidth, item.DrawHeight, kMargin,
                          [&](claGraphics& picture) { item.DrawPlaced(picture, printing); }) &&
          recorded.DrawOn(g, item.DrawX, item.DrawY)) {
        mItemPictures->Keep(&item, key, std::move(recorded));
        return;
      }
    }
    return item.DrawPlaced(g, printing);
  }
  // A picture with no pixels in one direction shows nothing and cannot be made.
  if (qint64(scale * double(item.DrawWidth)) <= 0 || qint64(scale * double(item.DrawHeight)) <= 0) return;
  const bool keep = mItemPictures && mItemPictures->Active();
  claItemPictures::Key key;
  if (keep) {
    key = {item.Dyn().Generation(), claDynamicVariables::VarSet(), item.DrawWidth, item.DrawHeight, rotation, opacity,
           scale, printing};
    const claComposedBuffer* kept = mItemPictures->Find(&item, key);
    if (kept && kept->DrawOn(g, item.DrawX, item.DrawY)) return;
  }
  claGraphics picture(g.g(), item.DrawX, item.DrawY, item.DrawWidth, item.DrawHeight, scale, rotation, opacity);
  item.DrawPlaced(picture, printing);
  claComposedBuffer composed;
  if (keep && composed.Compose(picture, g, item.DrawX, item.DrawY) && composed.DrawOn(g, item.DrawX, item.DrawY)) {
    mItemPictures->Keep(&item, key, std::move(composed));
    return;
  }
  picture.DrawBuffer(g);
}

void claPageArea::DrawPlaceholder(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height) {
  const QImage p = IsBlog() ? picBlogIcon() : picGuestbookIcon();
  if (p.isNull()) return;
  const double pw = p.width() * 0.5, ph = p.height() * 0.5;
  if (double(width) < pw || double(height) < ph) return;
  g.DrawPicture(p, qint64((width - pw) * 0.5 + x), qint64((height - ph) * 0.5 + y), qint64(pw), qint64(ph), 0, 0,
                p.width(), p.height());
}

void claPageArea::DrawSlideShowButtons(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height,
                                       bool printing) {
  const claDynamicVariables& d = *mDyn;
  if (!d.GetBool(u"MultiSpace")) return;
  const claPageItem* first = Selected.size() > 1 ? Selected[1] : nullptr;
  // Hidden controls are shown to the editing user only; a print shows what a visitor sees.
  if (d.GetBool(u"MultiSpaceHideControls") && (printing || !(Edit && (!first || !first->claEditorPart::Edit))))
    return;
  for (const bool back : {true, false}) {
    const qint64 id = d.GetInt(back ? u"MultiSpaceLeftPictureId" : u"MultiSpaceRightPictureId");
    QImage p;
    if (id != 0 && mProject) p = mProject->Media().GetPicture(id, 0, 0);
    // Built-in and vector pictures are made at double resolution; so is everything of a project
    // made for high-resolution screens.
    const bool own = !p.isNull();
    const double s = !own || (mProject && mProject->IsRetina()) ||
                             mProject->Media().GetType(id).compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0
                         ? 2.0
                         : 1.0;
    if (!own) p = back ? picMenuImageBoxBack() : picMenuImageBoxForward();
    if (p.isNull()) continue;
    const double pw = p.width() / s, ph = p.height() / s;
    const qint64 left = back ? x + 10 : qint64((x - 10 + width) - pw);
    g.DrawPicture(p, left, qint64((height - ph) * 0.5 + y), qint64(pw), qint64(ph), 0, 0, p.width(), p.height());
  }
}

void claPageArea::DrawPageDots(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height) {
  const claDynamicVariables& d = *mDyn;
  if (!d.GetBool(u"MultiSpace") || !d.GetBool(u"MultiSpaceShowPages")) return;
  g.ForeColor = d.GetColor(u"MultiSpacePagesColor");
  g.PenWidth = 3;
  g.PenHeight = 3;
  const qint64 n = qint64(Space.size()) - 1;
  double offset = qint64((width - 14 - 19 * n) * 0.5);
  for (qint64 i = 0; i <= n; ++i, offset += 19) {
    const qint64 left = x + qint64(offset), top = y + height - 24;
    if (i == SpacePos)
      g.FillOval(left, top, 14, 14);
    else
      g.DrawOval(left, top, 14, 14);
  }
}

void claPageArea::UpdateTop(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64, bool printing) {
  // The marks belong to a canvas; an area drawn without one has none.
  claCanvasView* canvas = mProject ? mProject->Editor : nullptr;
  if (!canvas) return;
  const QSize canvasSize = canvas->CanvasSize();
  const RepaintRegion region(g);
  claPageItem* first = Selected.size() > 1 ? Selected[1] : nullptr;
  const bool visible = printing || Edit || InCanvas(DrawX, DrawY, DrawWidth, DrawHeight, canvasSize);
  if (visible) {
    const bool editing = first && first->claEditorPart::Edit;
    const bool form = editing && first->Type().compare(QLatin1String("Form"), Qt::CaseInsensitive) == 0;
    for (size_t i = 1; i < Selected.size(); ++i) {
      const claPageItem& item = *Selected[i];
      const int mode = editing ? (form ? 2 : 0) : (item.Dyn().GetBool(u"Locked") ? 3 : 1);
      // The edit mask covers the whole canvas; every other mark hangs close around the frame.
      if (mode != 2 && !region.Touches(item.DrawX - kMarkReach, item.DrawY - kMarkReach,
                                       item.DrawWidth + 2 * kMarkReach, item.DrawHeight + 2 * kMarkReach))
        continue;
      canvas->DrawSelection(g.g(), int(item.DrawX), int(item.DrawY), int(item.DrawWidth), int(item.DrawHeight), mode,
                            printing);
    }
    if (canvas->UsesAlignmentGuides() && !printing) DrawGuides(g, x, y, canvasSize);
    if (ActionSelect) {
      const qint64 left = std::min(ActionStartX, ActionSelectX), top = std::min(ActionStartY, ActionSelectY);
      canvas->DrawSelection(g.g(), int(left), int(top), int(std::max(ActionStartX, ActionSelectX) - left),
                            int(std::max(ActionStartY, ActionSelectY) - top), 4, printing);
    }
    claPageItem* single = Selected.size() == 2 ? Selected[1] : nullptr;
    auto& items = Item();
    for (size_t k = 1; k < items.size(); ++k) {
      claPageItem& item = *items[k];
      const bool due = printing || &item == single ||
                       InCanvas(item.DrawX, item.DrawY, item.DrawWidth, item.DrawHeight, canvasSize);
      // The single selected item's overlay may reach far beyond its frame (a picture's slider).
      const int reach = int(kMarkReach);
      if (!due || (&item != single && !region.Touches(ItemBox(item, true).adjusted(-reach, -reach, reach, reach))))
        continue;
      item.CallUpdateTop(g, item.DrawContentX, item.DrawContentY, item.DrawContentWidth, item.DrawContentHeight,
                         printing);
    }
  }
  if (mDyn->GetBool(u"MultiSpace") && Edit && !printing && (!first || !first->claEditorPart::Edit))
    DrawSpaceBadge(g, x, y, width);
}

void claPageArea::DrawGuides(claGraphics& g, qint64 x, qint64 y, const QSize& canvas) {
  const auto colors = Host().UiColor();
  const bool templates = claPointerInput::SnappingPreferences().templates;
  const std::vector<claPageArea*> chain = TemplateChain();
  for (size_t a = 0; a < (templates ? chain.size() : 1); ++a)
    for (size_t j = 1; j < chain[a]->AlignmentGuide.size(); ++j) {
      const claAlignmentGuide& guide = *chain[a]->AlignmentGuide[j];
      g.ForeColor = colors->EditorAlignmentGuideColor;
      if (guide.Alignment == 0)
        g.FillRect(0, y + guide.Pos, canvas.width(), 1);
      else if (guide.Alignment == 1)
        g.FillRect(x + guide.Pos, 0, 1, canvas.height());
    }
  const claAlignmentGuide* dragged = DragAlignmentGuide;
  if (!dragged) return;
  g.TextSize = 9;
  g.TextFont = QStringLiteral("SmallSystem");
  g.ForeColor = colors->EditorAlignmentGuideColor;
  const QString s = QString::number(dragged->Pos);
  const qint64 boxWidth = qint64(g.StringWidth(s) + 4), boxHeight = g.TextSize + 4;
  if (dragged->Alignment == 0) {
    const qint64 ly = y + dragged->Pos + 2;
    g.FillRoundRect(18, ly, boxWidth, boxHeight, 5, 5);
    g.ForeColor = colors->EditorAlignmentGuideTextColor;
    g.DrawString(s, 20, ly + g.TextSize + 1, 0, false);
  } else if (dragged->Alignment == 1) {
    const qint64 lx = x + dragged->Pos + 2;
    g.FillRoundRect(lx, 18, boxWidth, boxHeight, 5, 5);
    g.ForeColor = colors->EditorAlignmentGuideTextColor;
    g.DrawString(s, lx + 2, g.TextSize + 19, 0, false);
  }
}

void claPageArea::DrawSpaceBadge(claGraphics& g, qint64 x, qint64 y, qint64 width) {
  const auto colors = Host().UiColor();
  // A fixed font: the badge should not take whatever font the drawing before it left behind.
  g.TextFont = QStringLiteral("SmallSystem");
  g.TextSize = 12;
  g.ForeColor = colors->EditorTextInfoBackgroundColor;
  const QString s = QString::number(SpacePos);
  const double sw = g.StringWidth(s);
  g.FillRoundRect(qint64((width - sw) * 0.5 + x - 5), y + 5, qint64(sw + 10), g.TextSize + 10, 10, 10);
  g.ForeColor = colors->EditorTextInfoColor;
  g.DrawString(s, qint64((width - sw) * 0.5 + x), y + 9 + g.TextSize, 0, false);
}

qint64 claPageArea::GetAreaHeight() {
  claPageArea* t = GetTemplateArea();
  const claDynamicVariables& d = t->Dyn();
  qint64 height = d.GetInt(u"Height");
  // Every space counts, the hidden ones too, of the area and of every template beneath it.
  static const claPropertyKey kTop(u"Top"), kHeight(u"Height");
  for (claPageArea* area : TemplateChain())
    for (const auto& space : area->Space)
      claItemWalk::Each(space->Item, [&](const claPageItem& each) {
        const claDynamicVariables& item = each.Dyn();
        height = std::max(height, item.GetInt(kTop) + item.GetInt(kHeight));
      });
  return height + d.GetInt(u"MarginTop") + d.GetInt(u"BorderTopWidth") + d.GetInt(u"BorderBottomWidth") +
         d.GetInt(u"MarginBottom");
}

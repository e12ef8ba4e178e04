#include "claBackground.h"
#include "claBorder.h"
#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claGraphics.h"
#include "claItemGrowth.h"
#include "claPageItem.h"
#include "claProject.h"

#include <QImage>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

claPageItem::Frame claPageItem::ReadFrame() const {
  const claDynamicVariables& d = *mDyn;
  return Frame{d.GetInt(u"Left"),           d.GetInt(u"Top"),           d.GetInt(u"Width"),
               d.GetInt(u"Height"),         d.GetInt(u"BorderLeftWidth"), d.GetInt(u"BorderTopWidth"),
               d.GetInt(u"BorderRightWidth"), d.GetInt(u"BorderBottomWidth"), d.GetInt(u"PaddingLeft"),
               d.GetInt(u"PaddingTop"),     d.GetInt(u"PaddingRight"),  d.GetInt(u"PaddingBottom"),
               d.GetBool(u"KeepAspectRatio")};
}

// The frame ("Width", "Height", borders and paddings included) never drops below what the
// content needs. Reads go through the active responsive variant set, and so do the corrections:
// a variant's size is corrected in that variant, never by overwriting the base layout. With a
// locked aspect ratio the other dimension follows, except from a dimension of 0, whose ratio has
// no value: the other one then keeps its size and its own step enforces its own minimum.
bool claPageItem::ApplyLimits(Frame& f, bool write) {
  claDynamicVariables& d = *mDyn;
  bool changed = false;
  const qint64 rw = f.borderLeft + MinWidth + f.paddingLeft + f.paddingRight + f.borderRight;
  if (f.width < rw) {
    if (f.keepAspectRatio && f.width != 0) {
      f.height = qint64(std::llround(double(rw) / double(f.width) * double(f.height)));
      if (write) d.ValueXXX(u"Height", f.height);
    }
    f.width = rw;
    if (write) d.ValueXXX(u"Width", rw);
    changed = true;
  }
  const qint64 rh = f.borderTop + MinHeight + f.paddingTop + f.paddingBottom + f.borderBottom;
  if (f.height < rh) {
    if (f.keepAspectRatio && f.height != 0) {
      f.width = qint64(std::llround(double(rh) / double(f.height) * double(f.width)));
      if (write) d.ValueXXX(u"Width", f.width);
    }
    f.height = rh;
    if (write) d.ValueXXX(u"Height", rh);
    changed = true;
  }
  return changed;
}

qint64 claPageItem::MaxContentHeight() const {
  const Frame f = ReadFrame();
  // Each part within the side, so that a damaged record cannot overflow the sum.
  auto part = [](qint64 v) { return std::clamp<qint64>(v, 0, kMaxFrameSide); };
  const qint64 used = part(f.borderTop) + part(f.paddingTop) + part(f.paddingBottom) + part(f.borderBottom);
  return std::max<qint64>(0, kMaxFrameSide - used);
}

// A correction is no undo step, but the document is marked as changed, so a corrected file is
// not closed without the question to save it; the panel shows the corrected size.
void claPageItem::LimitsChanged() {
  if (!mBase || !mBase->Editor) return;
  mBase->Editor->RefreshProperties();
  mBase->Editor->CallSetSaveChanges();
}

void claPageItem::CallCalculateMinMax() {
  Event_CalculateMinMax();
  Frame frame = ReadFrame();
  if (ApplyLimits(frame, true)) LimitsChanged();
}

qint64 claPageItem::ContentWidthWithin(qint64 minWidth) const {
  const Frame f = ReadFrame();
  const qint64 sides = f.borderLeft + f.paddingLeft + f.paddingRight + f.borderRight;
  return std::max<qint64>(0, std::max(f.width, sides + minWidth) - sides);
}

void claPageItem::MeasureContent() {
  if (!MeasureRemembered(claMeasureMemo::Keep::Session)) MeasureContentNow();
}

bool claPageItem::MeasureAlone() { return MeasureRemembered(claMeasureMemo::Keep::Durable); }

// The measure through the memo, for an item whose answer the memo keeps at least as `least`;
// false, with nothing measured, for any other.
bool claPageItem::MeasureRemembered(claMeasureMemo::Keep least) {
  claMeasureMemo::Inputs inputs;
  const claMeasureMemo::Keep keep = Event_MeasureInputs(inputs);
  if (keep == claMeasureMemo::Keep::None || (least == claMeasureMemo::Keep::Durable && keep != least)) return false;
  inputs.Add(QByteArrayView(SettingsDigest()));
  inputs.Add(mType);
  inputs.Add(claDynamicVariables::VarSet());
  const QByteArray key = inputs.Digest();
  claMeasureMemo& memo = claMeasureMemo::Process();
  if (const std::optional<claMeasureMemo::Needs> known = memo.Find(key)) {
    MinWidth = known->width;
    MinHeight = known->height;
    return true;
  }
  MeasureContentNow();
  memo.Remember(key, {MinWidth, MinHeight}, keep);
  return true;
}

// The frame's place and height, and the item's identity, are no input of what its content needs.
const QByteArray& claPageItem::SettingsDigest() {
  SettingsDigestCache& c = mSettingsDigest;
  if (c.store != mDyn.get() || c.generation != mDyn->SettingsGeneration() || c.digest.isEmpty()) {
    claMeasureMemo::Inputs settings;
    settings.AddStore(*mDyn, {u"Left", u"Top", u"Height", u"Id", u"ModificationDate"});
    c = SettingsDigestCache{mDyn.get(), mDyn->SettingsGeneration(), settings.Digest()};
  }
  return c.digest;
}

void claPageItem::MeasureContentNow() {
  if (!Event_SizedByDrawing()) {
    Event_CalculateMinMax();
    return;
  }
  // The content origin of the last drawing: the pointer reads the drawing fields until the
  // canvas draws again.
  const qint64 originX = mFrameCache.valid ? DrawX - mFrameCache.frame.left : 0;
  const qint64 originY = mFrameCache.valid ? DrawY - mFrameCache.frame.top : 0;
  // What the content needs may depend on the width it is laid out in, which follows the needs
  // measured before: the pass is repeated while a pass changes them, a few times at most.
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  for (int pass = 0; pass < 3; ++pass) {
    const qint64 minWidth = MinWidth, minHeight = MinHeight;
    claGraphics g(scratch, 1.0);
    Place(originX, originY);
    DrawPlaced(g, false);
    if (MinWidth == minWidth && MinHeight == minHeight) break;
  }
}

bool claPageItem::GrowToContent() {
  if (const std::optional<claMeasureMemo::Needs> known = claItemGrowth::MeasuredAhead(*this)) {
    MinWidth = known->width;
    MinHeight = known->height;
  } else {
    MeasureContent();
  }
  const Frame before = ReadFrame();
  Frame needed = before;
  const bool limits = ApplyLimits(needed, false);
  const qint64 across = before.borderLeft + before.paddingLeft + before.paddingRight + before.borderRight;
  // Content that could be laid out narrower (a caption that wraps) asks for its widest form.
  const qint64 widest = before.keepAspectRatio ? 0 : across + Event_WidestNeed();
  const bool wider = widest > needed.width;
  if (wider) needed.width = widest;
  if (!limits && !wider) return false;
  // The limits only ever raise a side (with a kept aspect ratio the other side follows upwards).
  // A widening stays within the room beside the frame; the height is the content's to take.
  claDynamicVariables& d = *mDyn;
  if (needed.width > before.width) needed.width = std::min(needed.width, claItemGrowth::RoomFor(*this));
  if (needed.width > before.width) {
    d.SetValue(u"Width", needed.width);
    if (wider) {
      // The height the content needs in the width it got, not in the one it had.
      MeasureContent();
      needed.height = std::max(before.height, before.borderTop + before.paddingTop + MinHeight + before.paddingBottom +
                                                   before.borderBottom);
    }
  } else if (needed.height <= before.height) {
    return false;
  }
  if (needed.height > before.height) d.SetValue(u"Height", needed.height);
  claItemGrowth::Push(*this, claItemGrowth::Box{before.left, before.top, before.width, before.height});
  if (!mBase || !claItemGrowth::Fitting(*mBase)) LimitsChanged();
  return true;
}

bool claPageItem::FitNewFrame() {
  MeasureContent();
  Frame frame = ReadFrame();
  // A new frame takes the width its content asks for at its widest; the drop keeps it in its area.
  const qint64 widest =
      frame.borderLeft + frame.paddingLeft + Event_WidestNeed() + frame.paddingRight + frame.borderRight;
  const bool wider = !frame.keepAspectRatio && widest > frame.width;
  if (wider) {
    mDyn->ValueXXX(u"Width", widest);
    MeasureContent();
    frame = ReadFrame();
  }
  return ApplyLimits(frame, true) || wider;
}

void claPageItem::Draw(claGraphics& g, qint64 x, qint64 y, bool printing) {
  Place(x, y);
  DrawPlaced(g, printing);
}

// A paint only reads: a minimum enforced here would otherwise land in the document unasked (as a
// change without an undo step, in shared template items and in items nobody looked at).
void claPageItem::Place(qint64 x, qint64 y) {
  Event_CalculateMinMax();
  FrameCache& c = mFrameCache;
  const qint64 varSet = claDynamicVariables::VarSet();
  if (!c.valid || c.generation != mDyn->Generation() || c.varSet != varSet || c.minWidth != MinWidth ||
      c.minHeight != MinHeight) {
    c.frame = ReadFrame();
    ApplyLimits(c.frame, false);
    c = FrameCache{c.frame, mDyn->Generation(), varSet, MinWidth, MinHeight, true};
  }
  const Frame& f = c.frame;
  DrawX = x + f.left;
  DrawY = y + f.top;
  DrawWidth = f.width;
  DrawHeight = f.height;
  DrawContentX = DrawX + f.borderLeft + f.paddingLeft;
  DrawContentY = DrawY + f.borderTop + f.paddingTop;
  DrawContentWidth = DrawWidth - f.borderLeft - f.paddingLeft - f.paddingRight - f.borderRight;
  DrawContentHeight = DrawHeight - f.borderTop - f.paddingTop - f.paddingBottom - f.borderBottom;
}

void claPageItem::DrawPlaced(claGraphics& g, bool printing) {
  Graphics = &g;
  const auto forget = qScopeGuard([this] { Graphics = nullptr; });
  const Frame& f = mFrameCache.frame;
  if (f.borderLeft >= 1 || f.borderTop >= 1 || f.borderRight >= 1 || f.borderBottom >= 1)
    mBorder->Update(g, DrawX, DrawY, DrawWidth, DrawHeight);
  mBackground->Update(g, DrawX + f.borderLeft, DrawY + f.borderTop, DrawWidth - f.borderLeft - f.borderRight,
                      DrawHeight - f.borderTop - f.borderBottom, 0, 0);
  CallUpdate(g, DrawContentX, DrawContentY, DrawContentWidth, DrawContentHeight, printing);
}

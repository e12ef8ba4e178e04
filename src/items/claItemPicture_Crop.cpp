// Crop mode: pan, slider zoom and edge drags of the picture item, recorded as one undo step.
#include "claItemPicture.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <cmath>

namespace {
// Settings read as whole numbers: a drag leaves fractions in the crop keys, and a damaged file may
// hold anything; both are truncated, and what is not a finite number reads as 0.
qint64 Whole(const claDynamicVariables& d, QStringView key) {
  // The bounds lie just under 2 to the power of 53, where a double still holds whole numbers
  // exactly, and well inside qint64, whose conversion from a larger double would be undefined. So
  // 12.7 reads as 12, and 1e300 as 9.0e15.
  const double v = d.GetDouble(key);
  if (!std::isfinite(v)) return 0;
  return qint64(std::clamp(v, -9.0e15, 9.0e15));
}

// A crop side as the drag may write it: at least one source pixel and a finite number.
double CropSide(double v) { return std::isfinite(v) ? std::max(1.0, v) : 1.0; }

// The start arrays in Event_EditActivate and Event_EditDeactivate are matched to this list by
// index; a key added or moved here has to be added or moved there as well.
const char16_t* const kGeometryKeys[] = {u"Left",       u"Top",       u"Width",       u"Height",
                                         u"SourceLeft", u"SourceTop", u"SourceWidth", u"SourceHeight"};
}  // namespace

// Runs on press, move and release but not during a drag, so the flags chosen at the press hold
// until the button is let go.
void claItemPicture::CheckPos(qint64 x, qint64 y) {
  const qint64 l = DrawContentX, t = DrawContentY, w = DrawContentWidth, h = DrawContentHeight;
  ActionResize = ActionMove = ActionLeft = ActionRight = ActionTop = ActionBottom = false;
  if (t <= y && y <= t + h) {
    // The edge handles are bands two pixels wide just outside the content box: with l = 100 and w
    // = 200, the left one covers x 98 and 99, the right one 300 and 301. Right and bottom can both
    // be set only at the corner point (l + w, t + h), where the right edge wins in the cursor and
    // in the drag.
    ActionLeft = l - 2 <= x && x < l;
    ActionRight = l + w <= x && x < l + w + 2;
  }
  if (l <= x && x <= l + w) {
    ActionTop = t - 2 <= y && y < t;
    ActionBottom = t + h <= y && y < t + h + 2;
  }
  ActionMove = l <= x && x < l + w && t <= y && y < t + h;
  // Matches the slider as Event_UpdateTop places it, 10 pixels below the content and 10 high, with
  // 5 more at each end for the overhanging knob. ScalerLeft and ScalerWidth are set by that
  // drawing.
  ActionResize = ScalerLeft - 5 <= x && x < ScalerLeft + ScalerWidth + 5 && t + h + 10 <= y && y < t + h + 20;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  if (ActionLeft || ActionRight)
    cursor = Qt::SizeHorCursor;
  else if (ActionTop || ActionBottom)
    cursor = Qt::SizeVerCursor;
  else if (ActionMove)
    cursor = Qt::OpenHandCursor;
  if (Base() && Base()->Editor) Base()->Editor->SetCursorShape(cursor);
}

// Crop mode needs a calculated raster picture. The refusals come before the journal is locked, so
// a refused start leaves no lock behind.
bool claItemPicture::Event_EditActivate(int, int) {
  claDynamicVariables& d = Dyn();
  if (!d.GetBool(u"CalculatePicture") || !Base()) return false;
  const qint64 fileId = d.GetInt(u"FileId");
  if (Base()->Media().GetPicture(fileId, 0, 0).isNull()) return false;
  if (Base()->Media().GetType(fileId).compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) return false;
  if (claUndoManager* journal = Base()->UndoManager()) journal->SetUndoLock(true);
  qint64* start[] = {&EditStartLeft,       &EditStartTop,       &EditStartWidth,       &EditStartHeight,
                     &EditStartSourceLeft, &EditStartSourceTop, &EditStartSourceWidth, &EditStartSourceHeight};
  // Remembered as whole numbers, so that leaving the mode can give the journal the values from
  // before the first drag.
  for (size_t i = 0; i < std::size(kGeometryKeys); ++i) *start[i] = Whole(d, kGeometryKeys[i]);
  Edit = true;
  ActionItemEdited = false;
  return true;
}

// Records everything a drag starts from. Event_MouseDrag computes from these values instead of the
// previous position, so rounding does not add up over many events.
bool claItemPicture::Event_MouseDown(int x, int y) {
  const claDynamicVariables& d = Dyn();
  CheckPos(x, y);
  ActionStartX = x;
  ActionStartY = y;
  ActionStartLeft = Whole(d, u"Left");
  ActionStartTop = Whole(d, u"Top");
  ActionStartWidth = Whole(d, u"Width");
  ActionStartHeight = Whole(d, u"Height");
  ActionStartSourceLeft = Whole(d, u"SourceLeft");
  ActionStartSourceTop = Whole(d, u"SourceTop");
  ActionStartSourceWidth = Whole(d, u"SourceWidth");
  ActionStartSourceHeight = Whole(d, u"SourceHeight");
  ActionStartDrawContentWidth = DrawContentWidth;
  ActionStartDrawContentHeight = DrawContentHeight;
  return true;
}

void claItemPicture::Event_MouseDrag(int x, int y) {
  claDynamicVariables& d = Dyn();
  const QSize picture = SourcePictureSize();
  if (picture.isEmpty()) return;
  const double W = picture.width(), H = picture.height();
  // The crop at the press, with 0 standing for the whole side as everywhere else.
  const double assw = ActionStartSourceWidth >= 1 ? double(ActionStartSourceWidth) : W;
  const double assh = ActionStartSourceHeight >= 1 ? double(ActionStartSourceHeight) : H;

  if (ActionMove) {
    // The origin moves against the pointer so that the picture follows it: from SourceLeft 100,
    // dragging 30 to the right gives 70. Values outside the picture are corrected by the clamp at
    // the end.
    d.Assign(u"SourceLeft", qint64(ActionStartX - x + ActionStartSourceLeft));
    d.Assign(u"SourceTop", qint64(ActionStartY - y + ActionStartSourceTop));
    // Dropping the cached picture makes the next Event_Update render again.
    BufferPicture = QImage();
    ActionItemEdited = true;
  }
  if (ActionResize) {
    // Maps the slider's length to 100 to 400 percent. Halfway along, p is 150 and s is 250, so a
    // picture 1000 wide is cropped to 400.
    const double p = ScalerWidth >= 1 ? std::round(double(x - ScalerLeft) / double(ScalerWidth) * 300.0) : 0.0;
    const double s = std::min(400.0, std::max(100.0, p + 100.0));
    const double a = assh / assw;
    const double w = W / (s / 100.0);
    // The height follows from the crop's ratio at the press; a crop that would not be lower than
    // the picture is not taken, and the previous one stays.
    if (H > w * a) {
      d.Assign(u"SourceWidth", CropSide(w));
      d.Assign(u"SourceHeight", CropSide(d.GetDouble(u"SourceWidth") * a));
    }
    BufferPicture = QImage();
    ActionItemEdited = true;
  }

  // An edge never passes the opposite one: the frame and the crop keep at least one pixel. A box
  // of no size at the press has no display ratio; the edge then moves one source pixel per pixel.
  const auto edge = [&](bool leading, double startSource, double startBox, double limit, qint64 movement,
                        const char16_t* sizeKey, const char16_t* posKey, const char16_t* sourceSizeKey,
                        const char16_t* sourcePosKey, qint64 startSize, qint64 startPos, double startSourcePos) {
    // r is source pixels per canvas pixel. With a crop of 800 shown 400 wide, r is 2; in a picture
    // 1000 wide, pulling the right edge out by 150 would need 1100, so dd is cut to 100 and the
    // crop ends at 1000.
    const double r = startBox >= 1 ? startSource / startBox : 1.0;
    qint64 dd = movement;
    const double grown = leading ? startSource - dd * r : startSource + dd * r;
    if (grown > limit) dd = qint64(std::trunc((leading ? startSource - limit : limit - startSource) / r));
    // The other bound: the frame and the crop keep at least one pixel.
    const qint64 maxShrink = std::min<qint64>(qint64(startBox) - 1, qint64(std::floor((startSource - 1.0) / r)));
    if (leading)
      dd = std::min(dd, std::max<qint64>(0, maxShrink));
    else
      dd = std::max(dd, -std::max<qint64>(0, maxShrink));
    if (leading) {
      // A leading edge moves position and size in opposite directions, which keeps the far edge in
      // place; the trailing edge changes only the size.
      d.Assign(sizeKey, startSize - dd);
      d.Assign(posKey, startPos + dd);
      d.Assign(sourceSizeKey, CropSide(startSource - r * dd));
      d.Assign(sourcePosKey, startSourcePos + r * dd);
    } else {
      d.Assign(sizeKey, startSize + dd);
      d.Assign(sourceSizeKey, CropSide(startSource + r * dd));
    }
    BufferPicture = QImage();
    ActionItemEdited = true;
  };
  if (ActionLeft)
    edge(true, assw, ActionStartDrawContentWidth, W, x - ActionStartX, u"Width", u"Left", u"SourceWidth", u"SourceLeft",
         ActionStartWidth, ActionStartLeft, ActionStartSourceLeft);
  else if (ActionRight)
    edge(false, assw, ActionStartDrawContentWidth, W, x - ActionStartX, u"Width", u"Left", u"SourceWidth",
         u"SourceLeft", ActionStartWidth, ActionStartLeft, ActionStartSourceLeft);
  else if (ActionTop)
    edge(true, assh, ActionStartDrawContentHeight, H, y - ActionStartY, u"Height", u"Top", u"SourceHeight",
         u"SourceTop", ActionStartHeight, ActionStartTop, ActionStartSourceTop);
  else if (ActionBottom)
    edge(false, assh, ActionStartDrawContentHeight, H, y - ActionStartY, u"Height", u"Top", u"SourceHeight",
         u"SourceTop", ActionStartHeight, ActionStartTop, ActionStartSourceTop);

  // The crop origin stays inside the picture.
  const auto clamp = [&](const char16_t* posKey, const char16_t* sizeKey, double side) {
    // With a side of 1000 and a crop of 800 the origin may be at most 200, so 300 becomes 200. A
    // size of 0 counts as the whole side and leaves only 0.
    const qint64 size = Whole(d, sizeKey) >= 1 ? Whole(d, sizeKey) : qint64(side);
    const qint64 pos = Whole(d, posKey);
    if (pos < 0)
      d.Assign(posKey, qint64(0));
    else if (qint64(side) - size < pos)
      d.Assign(posKey, std::max<qint64>(0, qint64(side) - size));
  };
  clamp(u"SourceLeft", u"SourceWidth", W);
  clamp(u"SourceTop", u"SourceHeight", H);
  if (Base() && Base()->Editor) Base()->Editor->Refresh(false);
}

void claItemPicture::Event_MouseMove(int x, int y) { CheckPos(x, y); }

void claItemPicture::Event_MouseUp(int x, int y) {
  CheckPos(x, y);
  if (ActionItemEdited && Base() && Base()->Editor) Base()->Editor->CallSetSaveChanges();
}

// Returning true keeps crop mode running: the pointer is on the slider or an edge handle, which
// lie outside the picture, and a press there is meant for them.
bool claItemPicture::Event_EditDeactivate(int, int) {
  if (ActionResize || ActionLeft || ActionTop || ActionRight || ActionBottom) return true;
  Edit = false;
  claUndoManager* journal = Base() ? Base()->UndoManager() : nullptr;
  // Unlocked before the early return, so an unchanged item also frees the journal, and before the
  // SetValue calls below, which have to be recorded.
  if (journal) journal->SetUndoLock(false);
  if (!ActionItemEdited) return false;
  if (journal) journal->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
  claDynamicVariables& d = Dyn();
  qint64 now[std::size(kGeometryKeys)];
  for (size_t i = 0; i < std::size(kGeometryKeys); ++i) now[i] = Whole(d, kGeometryKeys[i]);
  const qint64 start[] = {EditStartLeft,       EditStartTop,       EditStartWidth,       EditStartHeight,
                          EditStartSourceLeft, EditStartSourceTop, EditStartSourceWidth, EditStartSourceHeight};
  // The journal records each key once, from its value when the mode began to its final value.
  for (size_t i = 0; i < std::size(kGeometryKeys); ++i) d.Assign(kGeometryKeys[i], start[i]);
  // SetValue has to find the starting value in the store, which is why it was put back first. The
  // result is written as whole numbers, dropping fractions a drag left in the crop.
  for (size_t i = 0; i < std::size(kGeometryKeys); ++i) d.SetValue(kGeometryKeys[i], now[i]);
  SetModified();
  return false;
}

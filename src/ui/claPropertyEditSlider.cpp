/*
 * Lets a number, or the transparency of a colour, be set by dragging a handle or typing into a
 * small box. Update computes the track and box positions that the pointer methods and ShowField
 * rely on, so a paint has to come first. A press on the track saves the starting value, drags
 * write live values without an undo step, and MouseUp turns the whole gesture into one step. Typed
 * text takes a separate path through ChangeValue, which keeps a refused entry for display until a
 * number is accepted.
 */
#include "claPropertyEditSlider.h"

#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claProject.h"
#include "claPropertiesEdit.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditSliderColor.h"
#include "claPropertyEditText.h"
#include "claPropertyStyle.h"

#include <QDateTime>
#include <QPainter>
#include <cmath>

using claPropertyStyle::Color;

// The maximum is raised to at least 1 because ValueToHandleLeft divides by it.
claPropertyEditSlider::claPropertyEditSlider(claDynamicVariables* record, const QString& caption, const QString& key,
                                             qint64 maxValue, claProject* project, const QString& checkboxKey)
    : claPropertyEdit(record, caption, project, checkboxKey, false), mValue(key), mMaxValue(qMax<qint64>(1, maxValue)) {}

// The handle's centre follows the pointer, hence the 6.5, half its width of 13. With the track at
// 2, a width of 115 and a maximum of 100, px = 58 gives 49.5, which rounds to 50; positions beyond
// the ends are held to 0 and the maximum.
qint64 claPropertyEditSlider::PointerToValue(double px, qint64 sliderLeft, qint64 sliderWidth, qint64 maxValue) {
  // The handle's travel is the width less 15, so a narrower track would divide by zero or reverse
  // the direction.
  if (sliderWidth <= 15) return 0;
  const double raw = double(maxValue) / double(sliderWidth - 15) * (px - double(sliderLeft) - 6.5);
  const qint64 n = std::llround(raw);
  return qMax<qint64>(0, qMin(n, maxValue));
}

// Gives the left edge of the handle, not its centre. With the same track of 115 at 2, the value 50
// lands at 53, and 100 at 103, where the handle ends at 116, just inside the track's end at 117.
qint64 claPropertyEditSlider::ValueToHandleLeft(qint64 value, qint64 sliderLeft, qint64 sliderWidth, qint64 maxValue) {
  return static_cast<qint64>(std::trunc(double(sliderWidth - 15) / double(maxValue) * double(value) +
                                        double(sliderLeft) + 1));
}

// A colour is shown as percent transparency, the reverse of its alpha: 255 shows as 0, 128 as 50
// and 0 as 100.
qint64 claPropertyEditSlider::ShownValue(const claValue& stored) {
  if (stored.IsColor()) return std::llround(100.0 - stored.ToColor().Alpha() / 255.0 * 100.0);
  return stored.ToInt64();
}

// The type of the stored value decides the form, so a colour keeps its red, green and blue. The
// local transparency holds the new alpha: 50 gives 127.5, cut to 127, which ShownValue reads back
// as 50. The cut loses less than one alpha step, under 0.4 percent, so rounding restores the
// number.
claValue claPropertyEditSlider::ValueToStore(const claValue& stored, qint64 shown) {
  if (stored.IsColor()) {
    const claColor c = stored.ToColor();
    const int transparency = static_cast<int>(std::trunc(255.0 - double(shown) / 100.0 * 255.0));
    return claValue(claColor(c.Red(), c.Green(), c.Blue(), qBound(0, transparency, 255)));
  }
  return claValue(shown);
}

qint64 claPropertyEditSlider::Shown() const { return ShownValue(ReadValue(mValue, claValue(qint64(0)))); }

void claPropertyEditSlider::WriteLive(qint64 shown) {
  if (!Dyn()) return;
  // The current value is read first so that a colour stays a colour while it is dragged.
  Dyn()->Assign(mValue, ValueToStore(ReadValue(mValue, claValue(qint64(0))), shown));
}

void claPropertyEditSlider::Update(QPainter& g, int x, int y, int w, int h) {
  SliderUpdate(g, x, y, w, h);
  mSliderLeft = dynamic_cast<claPropertyEditSliderColor*>(this) ? x + 76 : x + 2;
  mSliderWidth = x + w - 33 - mSliderLeft;
  const qint64 v = Shown();
  mHandleLeft = ValueToHandleLeft(v, mSliderLeft, mSliderWidth, mMaxValue);
  const bool active = IsActive();
  // A row 50 wide leaves a track of 15, or less where the track starts at x + 76. No track or
  // handle is drawn then, but the number box still is.
  if (mSliderWidth < 16) {
    mSliderLeft = -1;
    mSliderWidth = 0;
    mHandleLeft = -1;
  } else {
    const QString strip = QStringLiteral("picPropertySlider");
    const double H = claPropertyStyle::Picture(strip).height();
    // Source pieces are drawn at half size and centred in the row: a strip 40 high in a row 24
    // high starts at y + 2.
    const double top = y + (h - H / 2) / 2;
    auto piece = [&](double left, double width, double sx, double sw) {
      claPropertyStyle::DrawCell(g, QRectF(left, top, width, H / 2), strip, QRectF(sx, 0, sw, H));
    };
    const double centre = mHandleLeft + 6.5;
    piece(mSliderLeft, 2, 7, 4);
    // The left part runs from the 2 wide end piece to the handle's centre: 4.5 is 6.5 less those
    // 2. The next piece starts at that centre, and the handle is drawn last to cover the joint.
    piece(mSliderLeft + 2, mHandleLeft - mSliderLeft + 4.5, 10, 1);
    piece(centre, mSliderLeft + mSliderWidth - centre, active ? 3 : 17, 1);
    piece(mSliderLeft + mSliderWidth - 2, 2, active ? 3 : 17, 4);
    piece(mHandleLeft, 13, active ? (mPressed ? 73 : 21) : 47, 26);
  }
  g.setPen(claPropertyStyle::Get(Color::DarkBevel));
  g.setBrush(Qt::NoBrush);
  g.drawRect(QRectF(x + w - 30.5, y + 2.5, 28, h - 5));
  g.fillRect(QRect(x + w - 30, y + 3, 27, h - 6), Qt::white);
  mSliderFieldLeft = x + w - 30;
  mSliderFieldTop = y + 3;
  mSliderFieldHeight = h - 6;
  // A refused entry stays in the box, in red, until an entry is taken.
  g.setPen(mFault.isEmpty() ? ValueTextColor() : QColor(Qt::red));
  claPropertyStyle::SetTextSize(g, 10);
  claPropertyStyle::DrawLine(g, mFault.isEmpty() ? QString::number(v) : mRefused, mSliderFieldLeft + 2, y, h, 25);
}

bool claPropertyEditSlider::MouseDown(int px, int py) {
  if (px >= Width() - 31) {
    ShowField();
    return false;
  }
  if (!OverTrack(px)) return OuterMouseDown(px, py);
  // Kept before the first live write; MouseUp needs it both as the undo origin and to tell whether
  // anything changed.
  mStartValue = ReadValue(mValue, claValue(qint64(0)));
  WriteLive(PointerToValue(px, mSliderLeft, mSliderWidth, mMaxValue));
  Change();
  if (Base() && Base()->Editor) Base()->Editor->Refresh(true);
  if (Parent()) Parent()->Refresh(false);
  // Marks a gesture that began on the track, the only kind MouseUp commits.
  mPressed = true;
  return true;
}

void claPropertyEditSlider::MouseDrag(int px, int py) {
  if (!OverTrack(px)) {
    OuterMouseDrag(px, py);
    return;
  }
  // Read before the live write, so that ElementEdited is called only for drag steps that change
  // the shown number.
  const qint64 before = Shown();
  const qint64 n = PointerToValue(px, mSliderLeft, mSliderWidth, mMaxValue);
  WriteLive(n);
  Change();
  if (n != before) ElementEdited();
  if (Parent()) Parent()->Refresh(false);
}

void claPropertyEditSlider::MouseUp(int px, int py) {
  const bool over = OverTrack(px);
  if (!over) OuterMouseUp(px, py);
  if (!mPressed) return;
  // Every gesture that began on the track ends here, wherever the release is: the live value
  // (the pointer's, or the last drag step's when the release lies off the track) is committed as
  // one undo step from the value before the press.
  const qint64 n = over ? PointerToValue(px, mSliderLeft, mSliderWidth, mMaxValue) : Shown();
  mPressed = false;
  if (Dyn()) {
    // Puts the original value back before the undo step opens; otherwise the step would start from
    // the last dragged value.
    Dyn()->Assign(mValue, mStartValue);
    const claValue target = ValueToStore(mStartValue, n);
    // A handle brought back to its starting value opens no step and leaves the original in place.
    if (!(target == mStartValue)) {
      OpenUndoStep();
      Dyn()->SetValue(mValue, target);
      Change();
      if (Base() && Base()->Editor) Base()->Editor->UpdateSelection(true);
      Dyn()->Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
      ElementEdited();
    }
  }
  if (Parent()) Parent()->Refresh(false);
}

void claPropertyEditSlider::ShowField() {
  claPropertiesEdit* panel = Panel();
  claPropertyField* field = panel ? panel->Field() : nullptr;
  if (!field) return;
  // Remembered so that ChangeValue can tell an untouched box from an edit. After a refusal the box
  // opens with the refused text, ready to be corrected.
  mOpenedText = mFault.isEmpty() ? QString::number(Shown()) : mRefused;
  field->Open(this, QRect(int(mSliderFieldLeft), int(mSliderFieldTop), 27, int(mSliderFieldHeight)), mOpenedText,
              false);
}

bool claPropertyEditSlider::ChangeValue(const QString& text) {
  // Unchanged text writes nothing, but while a fault stands even the same text is parsed again.
  if (!Dyn() || (text.trimmed() == mOpenedText && mFault.isEmpty())) return false;
  double number = 0;
  if (!claPropertyEditText::ParseNumber(text, number)) {
    mRefused = text;
    mFault = claPropertyEditText::NotANumber(text);
    if (claPropertiesEdit* panel = Panel()) panel->update();
    return false;
  }
  if (!mFault.isEmpty()) {
    mFault.clear();
    mRefused.clear();
    if (claPropertiesEdit* panel = Panel()) panel->update();
  }
  // The inner bound keeps huge input within what llround can convert: 1e30 becomes 1e15 and then
  // the maximum. Fractions are rounded, so 2.6 gives 3, and negative entries end at 0.
  const qint64 n = qBound<qint64>(0, std::llround(qBound(-1.0e15, number, 1.0e15)), mMaxValue);
  const claValue stored = ReadValue(mValue, claValue(qint64(0)));
  const claValue target = ValueToStore(stored, n);
  if (target == stored) return false;
  OpenUndoStep();
  Dyn()->SetValue(mValue, target);
  // Passes on the value as read back from the record rather than the one computed above.
  ValueChanged(ReadValue(mValue, target));
  Change();
  return true;
}

bool claPropertyEditSlider::SetFocus() {
  ShowField();
  // The focus is accepted even when no field could be opened, so the section's search for a
  // focusable row stops here.
  return true;
}

void claPropertyEditSlider::ValueChanged(const claValue&) {}
void claPropertyEditSlider::Action() {}
// Presses off the track and the number box come here; answering false means that no drag is
// wanted.
bool claPropertyEditSlider::OuterMouseDown(int, int) { return false; }
void claPropertyEditSlider::OuterMouseDrag(int, int) {}
void claPropertyEditSlider::OuterMouseUp(int, int) {}
// Update calls this before it paints the track, so whatever an override draws lies underneath.
void claPropertyEditSlider::SliderUpdate(QPainter&, int, int, int, int) {}
// Called after the live writes of a press or drag and after a committed value.
void claPropertyEditSlider::Change() {}

/*
 * Puts a colour swatch and a code box in front of the inherited opacity slider. The picker and a
 * typed code both end in WriteColor, which keeps the stored opacity. The panel's one text field
 * serves the code box as well as the opacity box, so mCodeFieldOpen tells ChangeValue whose text
 * is being committed; a press or focus elsewhere resets it.
 */
#include "claPropertyEditSliderColor.h"

#include "claControlServices.h"
#include "claDynamicVariables.h"
#include "claPropertiesEdit.h"
#include "claPropertyEditColor.h"
#include "claPropertyStyle.h"

#include <QPainter>
#include <cctype>

using claPropertyStyle::Color;

claPropertyEditSliderColor::claPropertyEditSliderColor(claDynamicVariables* record, const QString& caption,
                                                       const QString& key, claProject* project,
                                                       const QString& checkboxKey)
    : claPropertyEditSlider(record, caption, key, 100, project, checkboxKey) {}

claColor claPropertyEditSliderColor::Current() const { return ReadValue(Value(), claValue(claColor())).ToColor(); }

void claPropertyEditSliderColor::SliderUpdate(QPainter& g, int x, int y, int, int h) {
  const claColor c = Current();
  // The slider beside the swatch shows the opacity.
  claPropertyEditColor::DrawSwatch(g, x, y, h, c);
  g.drawRect(QRectF(x + 23.5, y + 2.5, 49, h - 5));
  g.fillRect(QRect(x + 24, y + 3, 48, h - 6), Qt::white);
  // ShowCodeField places the text field by these numbers, so they follow the white area of each
  // drawing.
  mFieldLeft = x + 24;
  mFieldTop = y + 3;
  mFieldHeight = h - 6;
  g.setPen(ValueTextColor());
  claPropertyStyle::SetTextSize(g, 10);
  claPropertyStyle::DrawLine(g, claPropertyEditColor::GetCodeOfColor(c), x + 28, y, h, 46);
}

bool claPropertyEditSliderColor::MouseDown(int x, int y) {
  // A press elsewhere than the code box opens the opacity field or works the slider.
  mCodeFieldOpen = false;
  return claPropertyEditSlider::MouseDown(x, y);
}

bool claPropertyEditSliderColor::SetFocus() {
  mCodeFieldOpen = false;
  return claPropertyEditSlider::SetFocus();
}

bool claPropertyEditSliderColor::OuterMouseDown(int x, int) {
  const double half = Width() / 2.0 + ValueShift(int(Width()) - 2);
  // With half at 100, a press up to 120 opens the picker, one from 123 on opens the code box, and
  // 121 and 122 do nothing.
  if (x <= half + 20) {
    claColor chosen;
    // The picker does not go through the text field's Commit, which reports typed changes, so the
    // change is reported here.
    if (SelectColor(Current(), chosen) && WriteColor(chosen)) ElementEdited();
  } else if (x >= half + 23) {
    ShowCodeField();
  }
  return false;
}

bool claPropertyEditSliderColor::SelectColor(claColor start, claColor& chosen) {
  return claControlServices::Current().ChooseColor(Panel(), start, chosen);
}

void claPropertyEditSliderColor::ShowCodeField() {
  claPropertiesEdit* panel = Panel();
  claPropertyField* field = panel ? panel->Field() : nullptr;
  if (!field) return;
  mOpenedCode = claPropertyEditColor::GetCodeOfColor(Current());
  mCodeFieldOpen = true;
  field->Open(this, FieldRect(), mOpenedCode, false);
}

bool claPropertyEditSliderColor::ChangeValue(const QString& text) {
  if (!mCodeFieldOpen) return claPropertyEditSlider::ChangeValue(text);
  mCodeFieldOpen = false;
  if (!Dyn() || text.trimmed() == mOpenedCode) return false;
  claColor typed;
  if (!ColorOfCode(text, Current().Alpha(), typed)) return false;
  return WriteColor(typed);
}

bool claPropertyEditSliderColor::ColorOfCode(const QString& text, int alpha, claColor& result) {
  QString code = text.trimmed();
  if (code.startsWith(u'#')) code.remove(0, 1);
  // The range test keeps isxdigit to ASCII; toLatin1 can give a negative char, for which isxdigit
  // is undefined.
  for (QChar ch : code)
    if (ch.unicode() > 127 || !isxdigit(ch.toLatin1())) return false;
  // "#abc" gives red 171 from "ab", green 12 from the lone "c" and blue 0; an empty text gives
  // black.
  const auto pair = [&](int i) { return i < code.size() ? code.mid(i, 2).toInt(nullptr, 16) : 0; };
  result = claColor(pair(0), pair(2), pair(4), alpha);
  return true;
}

bool claPropertyEditSliderColor::WriteColor(claColor color) {
  if (!Dyn()) return false;
  const claColor stored = Current();
  const claColor target(color.Red(), color.Green(), color.Blue(), stored.Alpha());
  // Compared before the undo step opens, so an unchanged colour leaves no empty step; a picked
  // colour that differs in opacity alone counts as unchanged.
  if (target == stored) return false;
  OpenUndoStep();
  Dyn()->SetValue(Value(), target);
  return true;
}

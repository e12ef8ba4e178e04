/*
 * Shows a colour as a swatch and a hexadecimal code, and writes it back under one key by two
 * routes. A press on the swatch runs the picker and stores its result at once; a press on the code
 * box opens the panel's shared text field, whose text comes back through ChangeValue. Both routes
 * skip an unchanged colour and open an undo step before they write. Update also records where the
 * code box lies, which ShowField needs to place the field.
 */
#include "claPropertyEditColor.h"

#include "claDynamicVariables.h"
#include "claPropertiesEdit.h"
#include "claPropertyStyle.h"

#include <QColorDialog>
#include <QPainter>

using claPropertyStyle::Color;

claPropertyEditColor::claPropertyEditColor(claDynamicVariables* record, const QString& caption, const QString& key,
                                           claProject* project, const QString& checkBoxKey, bool variantAware)
    : claPropertyEdit(record, caption, project, checkBoxKey, variantAware), mTheColor(key) {}

QString claPropertyEditColor::GetCodeOfColor(claColor c) {
  return QStringLiteral("#%1%2%3")
      .arg(c.Red(), 2, 16, QLatin1Char('0'))
      .arg(c.Green(), 2, 16, QLatin1Char('0'))
      .arg(c.Blue(), 2, 16, QLatin1Char('0'));
}

bool claPropertyEditColor::ParseColorCode(const QString& text, claColor current, claColor& result) {
  QString code = text.trimmed();
  if (code.startsWith(QLatin1Char('#'))) code.remove(0, 1);
  // Once every character is known to be a hexadecimal digit, the conversions in pair cannot fail.
  for (QChar ch : code)
    if (!isxdigit(ch.toLatin1()) || ch.unicode() > 127) return false;
  auto pair = [&](int i) { return code.mid(i, 2).toInt(nullptr, 16); };
  switch (code.size()) {
    case 3: {
      // Each digit is doubled, so "f80" becomes "ff8800" and is read again as six digits.
      const QString longForm = QString(code[0]) + code[0] + code[1] + code[1] + code[2] + code[2];
      return ParseColorCode(longForm, current, result);
    }
    case 6: result = claColor(pair(0), pair(2), pair(4), current.Alpha()); return true;
    // The colour stores transparency, the reverse of the typed opacity: a last pair of "40" is 64,
    // stored as 255 - 64 = 191.
    case 8: result = claColor(pair(0), pair(2), pair(4), 255 - pair(6)); return true;
    default: return false;
  }
}

claColor claPropertyEditColor::Current() const { return ReadValue(mTheColor, claValue(claColor())).ToColor(); }

QColor claPropertyEditColor::DrawSwatch(QPainter& g, int x, int y, int h, const claColor& color) {
  const QColor bevel = claPropertyStyle::Get(Color::DarkBevel);
  g.setBrush(Qt::NoBrush);
  g.setPen(bevel);
  g.drawRect(QRectF(x + 2.5, y + 2.5, 17, h - 5));
  // The swatch shows the colour opaque; its opacity has a field of its own.
  g.fillRect(QRect(x + 3, y + 3, 16, h - 6), QColor(color.Red(), color.Green(), color.Blue()));
  g.setPen(bevel);
  return bevel;
}

void claPropertyEditColor::Update(QPainter& g, int x, int y, int w, int h) {
  const claColor color = Current();
  const QColor bevel = DrawSwatch(g, x, y, h, color);
  g.drawRect(QRectF(x + 23.5, y + 2.5, w - 26, h - 5));
  g.fillRect(QRect(x + 24, y + 3, w - 27, h - 6), Qt::white);
  // Kept for FieldRect, so the text field opens over the box as last painted.
  mFieldLeft = x + 24;
  mFieldTop = y + 2;
  mFieldWidth = w - 25;
  mFieldHeight = h - 4;
  g.setPen(ValueTextColor());
  claPropertyStyle::SetTextSize(g, 10);
  claPropertyStyle::DrawLine(g, GetCodeOfColor(color), x + 28, y, h, w - 31);
}

void claPropertyEditColor::ShowField() {
  claPropertiesEdit* panel = Panel();
  claPropertyField* field = panel ? panel->Field() : nullptr;
  if (!field) return;
  // Remembered so that ChangeValue can tell an untouched field from an edited one.
  mOpenedText = GetCodeOfColor(Current());
  field->Open(this, FieldRect(), mOpenedText, false);
}

bool claPropertyEditColor::ChangeValue(const QString& text) {
  if (!Dyn() || text.trimmed() == mOpenedText) return false;
  const claColor current = Current();
  claColor color;
  // Another spelling of the same colour is no change either: "F80" typed over "#ff8800" opens no
  // undo step.
  if (!ParseColorCode(text, current, color) || color == current) return false;
  OpenUndoStep();
  Dyn()->SetValue(mTheColor, color);
  ValueChanged();
  return true;
}

bool claPropertyEditColor::SetFocus() {
  ShowField();
  return true;
}

bool claPropertyEditColor::SelectColor(claColor start, claColor& chosen) {
  const QColor picked = QColorDialog::getColor(start.ToQColor(), Panel(), QString(), QColorDialog::ShowAlphaChannel);
  // Qt answers an invalid colour when the dialog is cancelled; chosen then stays as it was.
  if (!picked.isValid()) return false;
  chosen = claColor::FromQColor(picked);
  return true;
}

bool claPropertyEditColor::MouseDown(int x, int) {
  // The value half starts here, and the limits below match what Update draws. With half at 100, a
  // press up to 120 opens the picker, one from 123 on opens the field, and 121 and 122 do nothing.
  const double half = Width() / 2.0 + ValueShift(int(Width()) - 2);
  if (x <= half + 20) {
    const claColor current = Current();
    claColor chosen;
    if (!SelectColor(current, chosen) || chosen == current || !Dyn()) return false;
    OpenUndoStep();
    Dyn()->SetValue(mTheColor, chosen);
    // Called after the write but before the edit is reported, so a subclass can react to the new
    // colour first.
    Action();
    ElementEdited();
  } else if (x >= half + 23) {
    ShowField();
  }
  return false;
}

// Looks at the colour's key alone; the check box key plays no part here.
bool claPropertyEditColor::HasValueMq() { return Dyn() && Dyn()->HasKeyVs(mTheColor); }

void claPropertyEditColor::RemoveValueMq() {
  if (Dyn() && Dyn()->HasKeyVs(mTheColor)) Dyn()->RemoveVs(mTheColor);
}

void claPropertyEditColor::ValueChanged() {}
void claPropertyEditColor::Action() {}

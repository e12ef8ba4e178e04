/*
 * Shows one stored setting in a row and takes its edits, with mType choosing how it is read, drawn
 * and parsed. Update draws the masked text and records the box; ShowField opens the panel's field
 * there; the field's commit arrives in ChangeValue, which writes within an undo step or hands the
 * text to Refuse. A refusal lives in mFault and mRefused, which change both the drawing and the
 * text the field next opens with.
 */
#include "claPropertyEditText.h"

#include "claDynamicVariables.h"
#include "claPropertiesEdit.h"
#include "claPropertyField.h"
#include "claPropertyStyle.h"
#include "Multilingual.h"
#include "claNumberText.h"

#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <cmath>

using claPropertyStyle::Color;

claPropertyEditText::claPropertyEditText(claDynamicVariables* record, const QString& caption, const QString& key,
                                         qint64 type, claProject* project, const QString& checkBoxKey,
                                         bool variantAware)
    : claPropertyEdit(record, caption, project, checkBoxKey, variantAware), mText(key), mType(type) {}

bool claPropertyEditText::ParseNumber(const QString& text, double& value) {
  const std::optional<double> number = claNumberText::Read(text);
  if (!number) return false;
  value = *number;
  return true;
}

QString claPropertyEditText::NotANumber(const QString& text) {
  return Multilingual::GetString(QStringLiteral("NumberRowNotANumber"), text.trimmed(),
                                 claNumberText::Write(12.5, 2, false));
}

QString claPropertyEditText::CleanIdentifier(const QString& text) {
  static const QRegularExpression others(QStringLiteral("[^a-zA-Z0-9_-]+"));
  QString result = text;
  return result.remove(others);
}

QString claPropertyEditText::FormatNumber(double value, int decimals) {
  return claNumberText::Write(value, decimals, true);
}

QString claPropertyEditText::GetText(bool masked) const {
  const claValue stored = ReadValue(mText, claValue(QByteArray()));
  switch (mType) {
    case TypeText:
    case TypeIdentifier: return stored.ToString();
    case TypeInteger: return QString::number(stored.ToInt64());
    case TypeDecimal:
    case TypeOneDecimal: {
      const double v = stored.ToDouble();
      // A stored 1234.567 is drawn with two decimals here, while the field gets all three.
      if (masked) return FormatNumber(v, mType == TypeDecimal ? 2 : 1);
      return claNumberText::Write(v, -1, false);
    }
    case TypePassword: {
      const QString text = stored.ToString();
      if (!masked) return text;
      // One bullet for each character the user typed: an accented letter written as a base and a
      // combining mark, or a letter outside the basic plane, is one.
      qsizetype characters = 0;
      // For "e" plus a combining accent the finder answers 2, then -1: one bullet. An empty text
      // answers -1 at once and gives none.
      QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
      while (graphemes.toNextBoundary() > 0) ++characters;
      return QString(characters, QChar(0x2022));
    }
    default: return QString();
  }
}

void claPropertyEditText::Update(QPainter& g, int x, int y, int w, int h) {
  g.fillRect(QRect(x + 3, y + 3, w - 6, h - 6), Qt::white);
  g.setPen(claPropertyStyle::Get(Color::DarkBevel));
  g.setBrush(Qt::NoBrush);
  g.drawRect(QRectF(x + 2.5, y + 2.5, w - 5, h - 5));
  mFieldLeft = x + 2;
  mFieldTop = y + 2;
  mFieldWidth = w - 4;
  mFieldHeight = h - 4;
  g.setPen(ValueTextColor());
  claPropertyStyle::SetTextSize(g, 10);
  if (!mFault.isEmpty()) g.setPen(Qt::red);
  claPropertyStyle::DrawLine(g, mFault.isEmpty() ? GetText(true) : mFault, x + 4, y, h, w - 8);
}

void claPropertyEditText::ShowField() {
  claPropertiesEdit* panel = Panel();
  claPropertyField* field = panel ? panel->Field() : nullptr;
  if (!field) return;
  // A refused entry opens again as typed, for the owner to mend.
  mOpenedText = mFault.isEmpty() ? GetText(false) : mRefused;
  field->Open(this, FieldRect(), mOpenedText, mType == TypePassword);
}

bool claPropertyEditText::SetFocus() {
  // Opening the field first commits another row's pending text, so Action sees the stored value
  // after that write.
  ShowField();
  Action();
  return true;
}

bool claPropertyEditText::MouseDown(int, int) {
  ShowField();
  Action();
  return false;
}

bool claPropertyEditText::ChangeValue(const QString& text) {
  // While a fault stands, even the unchanged reopened text goes on, to be judged again.
  if (text == mOpenedText && mFault.isEmpty()) return false;
  claValue value;
  double number = 0;
  switch (mType) {
    case TypeText:
    case TypeIdentifier:
    case TypePassword: value = claValue(text); break;
    case TypeInteger:
      // The bound keeps llround within qint64, whose largest value is about 9.22e18. Halves round
      // away from zero: 2.5 gives 3 and -2.5 gives -3.
      if (!ParseNumber(text, number) || std::fabs(number) > 9.0e18) return Refuse(text);
      value = claValue(static_cast<qint64>(std::llround(number)));
      break;
    case TypeDecimal:
    case TypeOneDecimal:
      if (!ParseNumber(text, number)) return Refuse(text);
      value = claValue(number);
      break;
    default: return false;
  }
  // Done before the comparison with the stored value, so that typing that value again also takes
  // the red message away.
  if (!mFault.isEmpty()) {
    mFault.clear();
    mRefused.clear();
    Repaint();
  }
  if (!Dyn() || ReadValue(mText, claValue(QByteArray())) == value) return false;
  if (mType == TypeIdentifier && mKeepWhenEmpty && CleanIdentifier(text).isEmpty()) return false;

  OpenUndoStep();
  Dyn()->SetValue(mText, value);
  // Runs on the raw text, so a handler that picks an identifier out of a pasted link still sees
  // the "/" and "?" that the clean-up removes.
  ValueChanged();
  if (mType == TypeIdentifier) {
    // Read again because the handler may have replaced the text; "my clip.1" ends up stored as
    // "myclip1".
    const QString stored = ReadValue(mText, claValue(QByteArray())).ToString();
    const QString cleaned = CleanIdentifier(stored);
    if (cleaned != stored) Dyn()->SetValue(mText, cleaned);
  }
  return true;
}

bool claPropertyEditText::Refuse(const QString& text) {
  mRefused = text;
  mFault = NotANumber(text);
  // Answering false keeps the field from reporting an edit, so the row has to ask for its own
  // repaint.
  Repaint();
  return false;
}

void claPropertyEditText::Repaint() {
  if (claPropertiesEdit* panel = Panel()) panel->update();
}

bool claPropertyEditText::HasValueMq() { return Dyn() && Dyn()->HasKeyVs(mText); }

void claPropertyEditText::RemoveValueMq() {
  if (Dyn() && Dyn()->HasKeyVs(mText)) Dyn()->RemoveVs(mText);
}

void claPropertyEditText::Action() {}
void claPropertyEditText::ValueChanged() {}

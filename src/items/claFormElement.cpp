/*
 * Implements what the kinds of form element share: creation from a property record, reading
 * settings, measuring, label drawing and the common property rows. Public calls such as CallUpdate
 * and GetHeight do the common part and hand the rest to the kind's Event_ methods. Form settings
 * come from Parent, so a form must hold the element before it is measured or drawn. DrawHeight is
 * shared state: CallUpdate starts it, the kind's Event_Update completes it and CallUpdate then
 * adds the spacing below.
 */
#include "claFormElement.h"
#include "claThreadLocals.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claFormElementCheckbox.h"
#include "claFormElementFile.h"
#include "claFormElementNote.h"
#include "claFormElementSelect.h"
#include "claFormElementText.h"
#include "claFormElementTextarea.h"
#include "claFormFields.h"
#include "claGraphics.h"
#include "claItemForm.h"
#include "claPropertyTable.h"
#include "claStyledText.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// The thread's measuring picture: a build measures on its threads.
claThreadLocal<QImage> tFormPicture([] { return QImage(1, 1, QImage::Format_ARGB32_Premultiplied); });
}  // namespace

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
}  // namespace

// The part base takes its pointer from mRecord, since the parameter is already empty once the
// first base has moved from it.
claFormElement::claFormElement(std::unique_ptr<claDynamicVariables> record, claProject* project, const QString& kind)
    : claFormElementRecord(std::move(record)), claItemPart(mRecord.get(), QString(), project), ElementType(kind) {}

claFormElement::~claFormElement() = default;

void claFormElement::DeclareCommon(claPropertyTable& t) {
  // The localised defaults without a number: a form that takes the element in numbers them.
  t.Add(u"DisplayName", Text("FormPropertyDefaultDisplayName").trimmed());
  t.Add(u"ShowDisplayName", false);
  t.Add(u"Name", Text("FormPropertyDefaultName").trimmed());
  t.Add(u"Required", false);
  t.Add(u"Width", qint64(100));
}

// Answers the listed spelling, not the caller's, so "TEXTAREA" gives "Textarea" and Create can
// compare exactly. Whole names are compared, so "Text" does not catch "Textarea".
QString claFormElement::KindName(const QString& kind) {
  for (const char* name : {"Text", "Textarea", "Checkbox", "Select", "Note", "File"})
    if (kind.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return QString::fromLatin1(name);
  return {};
}

// For an unknown kind the result is null and the record handed in is destroyed with the parameter.
std::unique_ptr<claFormElement> claFormElement::Create(const QString& kind, std::unique_ptr<claDynamicVariables> record,
                                                       claProject* project) {
  const QString name = KindName(kind);
  if (name == u"Text") return New<claFormElementText>(std::move(record), project);
  if (name == u"Textarea") return New<claFormElementTextarea>(std::move(record), project);
  if (name == u"Checkbox") return New<claFormElementCheckbox>(std::move(record), project);
  if (name == u"Select") return New<claFormElementSelect>(std::move(record), project);
  if (name == u"Note") return New<claFormElementNote>(std::move(record), project);
  if (name == u"File") return New<claFormElementFile>(std::move(record), project);
  return nullptr;
}

// GetWidth, GetHeight, GetMinWidth and CallUpdate reach the settings through here, so they throw
// on a new or duplicated element until Parent is set.
claItemForm& claFormElement::Form() const {
  if (!Parent) throw claNilObjectException(QStringLiteral("The form element \"%1\" belongs to no form.").arg(ElementType));
  return *Parent;
}

// Skips i - 1 separators, then takes the text up to the next one or the end. With "a|b|c" and i =
// 2, from becomes 2 and end is 3, which gives "b"; i = 4 runs out of separators and gives an empty
// text. An i below 1 reads the first field.
QString claFormElement::FieldOf(const QString& text, QChar separator, int i) {
  qsizetype from = 0;
  for (int n = 1; n < i; ++n) {
    const qsizetype at = text.indexOf(separator, from);
    if (at < 0) return {};
    from = at + 1;
  }
  const qsizetype end = text.indexOf(separator, from);
  return text.mid(from, end < 0 ? -1 : end - from);
}

// A value out of range is replaced, not clamped: with the range 0 to 2 and outside 0, a stored 7
// reads as 0, while 2.9 is truncated first and reads as 2.
qint64 claFormElement::ReadInt(QStringView key, qint64 low, qint64 high, qint64 outside) const {
  const claValue& v = Record().ValueRef(key);
  const qint64 n = v.IsDouble() ? qint64(std::trunc(v.ToDouble())) : v.ToInt64();
  return n < low || n > high ? outside : n;
}

qint64 claFormElement::ReadAtLeast(QStringView key, qint64 low) const {
  const claValue& v = Record().ValueRef(key);
  const qint64 n = v.IsDouble() ? qint64(std::trunc(v.ToDouble())) : v.ToInt64();
  return std::max(low, n);
}

QString claFormElement::GetCaption() const {
  const QString name = Record().GetString(u"DisplayName");
  return Record().GetBool(u"Required") ? name + QStringLiteral(" *") : name;
}

// Name and DisplayName are overwritten even when their fields are empty. Required is only ever
// switched on here, so any other text than "1" leaves the record's value. The fifth field may hold
// a list of its own, which the kind splits with a different separator.
void claFormElement::CallOldImport(const QString& line) {
  const QChar tab(11);
  claDynamicVariables& d = Record();
  d.Assign(u"Name", FieldOf(line, tab, 2));
  d.Assign(u"DisplayName", FieldOf(line, tab, 3));
  if (FieldOf(line, tab, 4) == u"1") d.Assign(u"Required", true);
  Event_OldImport(FieldOf(line, tab, 5));
}

QString claFormElement::CallGetSearchIndexContent() const {
  return Record().GetString(u"DisplayName") + u' ' + Event_GetSearchIndexContent();
}

// The copied record passes through the kind's New, which adds keys it lacks without changing those
// it has.
std::unique_ptr<claFormElement> claFormElement::CallDuplicate() const {
  return Event_Duplicate(Record().Duplicate(nullptr));
}

// Counts both opposite borders: a width of 3 gives 6. A negative stored width counts as 0, so it
// can't shrink a control.
qint64 claFormElement::FieldBorderAllowance() const {
  const claDynamicVariables& f = Form().Dyn();
  return f.GetBool(u"FieldHasBorder") ? 2 * std::max<qint64>(0, f.GetInt(u"FieldBorderWidth")) : 0;
}

void claFormElement::CallUpdate(claGraphics& g, qint64 x, qint64 y, qint64 width) {
  claItemForm& form = Form();
  if (!HasCaptionLine()) {
    // Must be set before Event_Update, because kinds such as the check box add to DrawHeight
    // instead of assigning it; a height left from the last layout would otherwise grow with each
    // drawing.
    DrawHeight = 0;
    Event_Update(g, x, y, width);
  } else {
    // The caption wraps within the element's width as the site's label does, each line as tall
    // as the label's line height.
    form.DisplayFont->SetGraphics(g);
    // TextSize is read only after SetGraphics, so that it belongs to the caption's font.
    const qint64 lineHeight = g.TextSize + form.DisplayFont->LineSpace();
    const std::vector<claLabelLines::Line> lines = LabelLines(g, GetCaption(), double(width));
    // DrawString gets the baseline, one text size below the line's top. With y = 10, text size 12
    // and line space 4, two lines have baselines at 22 and 38, and the control starts at 42.
    for (size_t i = 0; i < lines.size(); ++i)
      g.DrawString(lines[i].text, x, y + qint64(i) * lineHeight + g.TextSize, 0, false);
    DrawHeight = qint64(lines.size()) * lineHeight;
    Event_Update(g, x, y + DrawHeight, width);
  }
  // Despite its name, MarginHorizontal is used as vertical space below the element; GetHeight adds
  // the same value.
  DrawHeight += form.Dyn().GetInt(u"MarginHorizontal");
}

// Works without a graphics object and without a width, so the caption counts as one line here,
// whereas CallUpdate counts the wrapped lines.
qint64 claFormElement::GetHeight() const {
  const claItemForm& form = Form();
  const qint64 margin = form.Dyn().GetInt(u"MarginHorizontal");
  if (!HasCaptionLine()) return Event_CalculateHeight() + margin;
  // Truncated after the sum: 12.6 and 2.6 give 15, not 14.
  const qint64 caption = qint64(form.DisplayFont->GetAttribute(claFont::kSize).ToDouble() +
                                form.DisplayFont->GetAttribute(claFont::kLineSpace).ToDouble());
  return caption + Event_CalculateHeight() + margin;
}

// The painter ends when the function returns, which frees the thread's picture for the next
// measurement; a paint device takes only one active painter at a time.
double claFormElement::MeasureWidth(const claFont& font, const QString& text) {
  // One measuring picture per thread: the build measures on its own thread.
  QPainter painter(&*tFormPicture);
  claGraphics g(painter, 1.0);
  font.SetGraphics(g);
  return g.StringWidth(text);
}

qint64 claFormElement::GetMinWidth() const {
  // The mark counts whether or not the element is required, so the width fits both.
  const double caption = MeasureWidth(*Form().DisplayFont, Record().GetString(u"DisplayName") + QStringLiteral(" *"));
  return qint64(std::max(caption, double(Event_CalculateMinWidth())) + 5);
}

qint64 claFormElement::GetNarrowestWidth() const { return std::max<qint64>(1, Event_CalculateControlWidth()); }

std::vector<claLabelLines::Line> claFormElement::LabelLines(claGraphics& g, const QString& text, double width,
                                                           claLabelLines::Start start) {
  claStyledText::PageMeasure measure(g);
  return claLabelLines::Wrap(text, width, [&measure](const QString& s) { return measure.Width(s); }, start);
}

qint64 claFormElement::DrawLabel(claGraphics& g, const std::vector<claLabelLines::Line>& lines, qint64 x, qint64 top,
                                 qint64 width, qint64 lineHeight, qint64 alignment) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const claLabelLines::Line& line = lines[i];
    const qint64 w = qint64(line.width);
    qint64 left = x;
    if (alignment == 1)
      left = qint64(double(x) + double(width - w) * 0.5);
    else if (alignment == 2)
      left = x + width - w;
    else if (alignment != 0)
      continue;
    const qint64 lineTop = top + qint64(i) * lineHeight;
    // Sets the baseline: a line height of 20 with text height 14 and ascent 11 puts it 3 + 11 = 14
    // below the line's top.
    g.DrawString(line.text, left, lineTop + (lineHeight - g.TextHeight()) / 2 + g.TextAscent(), 0, false);
  }
  return qint64(lines.size()) * lineHeight;
}

qint64 claFormElement::DrawToggleLabel(claGraphics& g, const claFont& font, const QString& text, qint64 x, qint64 top,
                                       qint64 width) const {
  const qint64 beside = ToggleWidth();
  font.SetGraphics(g);
  // Keeps the wrapping width positive when the element is narrower than the box and its gap. With
  // a width of 100 and 20 for both, the label gets 80.
  const qint64 room = std::max<qint64>(1, width - beside);
  return DrawLabel(g, LabelLines(g, text, double(room)), x + beside, top, room, g.TextSize + font.LineSpace());
}

qint64 claFormElement::ToggleWidth() const { return Form().Fields->ToggleSize() + kToggleGap; }

// Width is a percentage of the row, and MarginVertical acts as the gap between neighbours. Adding
// one gap before taking the share and removing it afterwards makes shares that total 100 fill the
// row exactly: with 400 available, a gap of 10 and 50 %, each element gets 410 / 2 - 10 = 195, and
// 195 + 10 + 195 = 400.
qint64 claFormElement::GetWidth(qint64 available) const {
  const qint64 m = Form().Dyn().GetInt(u"MarginVertical");
  const qint64 p = Record().GetInt(u"Width");
  // A share of 0 % or less would give a negative box.
  return std::max<qint64>(1, qint64(double((available + m) * p) / 100.0 - double(m)));
}

void claFormElement::BuildPropertyRows(claPropertyRows& rows, bool flag) { Event_BuildProperties(&rows, flag); }

// Common rows come first, then a separator and the kind's rows. A row returned by Append is
// completed before the next Append, so the code doesn't rely on the reference outliving further
// growth of the list.
void claFormElement::Event_BuildProperties(claPropertyRows* rows, bool) {
  if (!rows) return;
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Record();
  if (ElementType != u"Note") {  // a note has no caption, name or required flag
    rows->Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormElementDisplayName"), QStringLiteral("DisplayName")));
    claPropertyRow& name = rows->Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormElementName"), QStringLiteral("Name")));
    name.textType = claPropertyRow::TypeIdentifier;
    rows->Append(claPropertyRow::Bound(Kind::Checkbox, d, QStringLiteral("FormElementRequired"), QStringLiteral("Required")));
  }
  claPropertyRow& width = rows->Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormElementWidth"), QStringLiteral("Width")));
  width.textType = claPropertyRow::TypeInteger;
  width.minimum = 1;
  rows->AddSeperator();
  Event_KindBuildProperties(*rows);
}

/*
 * Draws, measures, imports and edits a choice among fixed options in its three presentations. The
 * options live as text in the record's "Options" key, and ParseOptions splits that text anew
 * whenever drawing, measuring or indexing needs it, so no parsed copy can go stale. Kind() picks
 * the branch for drawing, measuring and the property rows. OptionLines and Event_OldImport bring
 * other text into the CR and TAB form that ParseOptions expects.
 */
#include "claFormElementSelect.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFormFields.h"
#include "claGraphics.h"
#include "claItemForm.h"
#include "claLink.h"
#include "claPropertyTable.h"

#include <QImage>
#include <algorithm>
#include <cmath>

namespace {
void Declare(claPropertyTable& t) {
  claFormElement::DeclareCommon(t);
  t.Add(u"Height", qint64(75));
  t.Add(u"Kind", qint64(1));
  t.Add(u"Multiple", false);
  // The default options come from a language text, whose line ends may be LF; ParseOptions splits
  // on CR alone and would then see a single option.
  t.Add(u"Options", claFormElementSelect::OptionLines(Multilingual::GetString(QStringLiteral("FormElementSelectDefaultOptions"))));
}
}  // namespace

const claPropertyTable& claFormElementSelect::Table() {
  static const claOwnerKind kind(&Declare);
  return kind.Table();
}

claFormElementSelect::claFormElementSelect(std::unique_ptr<claDynamicVariables> record, claProject* project)
    : claFormElement(std::move(record), project, QStringLiteral("Select")) {}

claFormElementSelect::~claFormElementSelect() = default;

QString claFormElementSelect::OptionLines(QString text) {
  // CR LF must go first: replacing the lone LF first would turn it into two CRs, which
  // ParseOptions reads as a blank option in between. "a\r\nb\nc" becomes "a\rb\rc".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
  text.replace(u'\n', u'\r');
  return text;
}

std::vector<claFormElementSelect::Option> claFormElementSelect::ParseOptions(const QString& options) {
  std::vector<Option> result;
  // An empty list is no option at all: a radio group of none draws nothing.
  if (options.isEmpty()) return result;
  // The split keeps empty pieces, so a doubled or trailing CR yields a blank option. The line r,
  // TAB, Red, TAB, 1 gives value "r", text "Red" and selected; a third field of "0" or "10" leaves
  // it unselected.
  for (const QString& line : options.split(u'\r')) {
    Option o;
    o.value = FieldOf(line, u'\t', 1);
    o.text = FieldOf(line, u'\t', 2);
    o.selected = FieldOf(line, u'\t', 3) == u"1";
    result.push_back(std::move(o));
  }
  return result;
}

// Import stores whatever number it reads, so code that needs the presentation asks here instead of
// reading the key: a stored 7 counts as 1.
qint64 claFormElementSelect::Kind() const { return ReadInt(u"Kind", 0, 2, 1); }

void claFormElementSelect::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width) {
  claItemForm& form = Form();
  const claDynamicVariables& f = form.Dyn();
  const std::vector<Option> options = ParseOptions(Record().GetString(u"Options"));
  const qint64 b = FieldBorderAllowance();
  switch (Kind()) {
    case 0: {
      // The stored height is that of the inside; border and paddings come on top. With an
      // allowance of 2, paddings of 3 and 3 and a "Height" of 75, the box is 83 tall.
      const qint64 h = b + f.GetInt(u"FieldPaddingTop") + ReadAtLeast(u"Height", 1) + f.GetInt(u"FieldPaddingBottom");
      QString text;
      for (const Option& o : options) text += o.text + u'\n';
      form.Fields->DrawField(g, x, y, width, h, 5, text, QString(), 0);
      DrawHeight += h;
      break;
    }
    case 1: {
      QString shown;
      for (const Option& o : options)
        if (o.selected) {
          shown = o.text;
          break;
        }
      // The first option stands in when none is selected, and also when the selected one has an
      // empty text. The empty() test is needed because front() on an empty vector is undefined.
      if (shown.isEmpty() && !options.empty()) shown = options.front().text;
      const claFont& font = form.Fields->Font();
      const qint64 h = b + f.GetInt(u"FieldPaddingTop") + font.Size() + font.LineSpace() + f.GetInt(u"FieldPaddingBottom");
      form.Fields->DrawPopupMenu(g, x, y, width, h, shown);
      DrawHeight += h;
      break;
    }
    default: {
      // As the site's rows: each button a line spacing below its row's top, in the labels' style,
      // its label beside it from the top; a row is as tall as the button with that spacing or
      // the label's lines, whichever is taller.
      const claFont& font = *form.DisplayFont;
      const qint64 ls = font.LineSpace();
      const qint64 side = form.Fields->ToggleSize();
      for (const Option& o : options) {
        form.Fields->DrawRadio(g, x, y + ls, font, QString(), o.selected);
        // DrawToggleLabel both draws the label and returns its height. With a line spacing of 4
        // and a button of 13, a label 12 tall gives a row of 17, and one 30 tall a row of 30.
        const qint64 row = std::max(ls + side, DrawToggleLabel(g, font, o.text, x, y, width));
        DrawHeight += row;
        y += row;
      }
      break;
    }
  }
}

// Apart from the drawn height: the list box counts its inside only, and the popup half its
// picture's height, with no font or padding involved.
qint64 claFormElementSelect::Event_CalculateHeight() const {
  switch (Kind()) {
    case 0: return ReadAtLeast(u"Height", 1);
    case 1: return claFormFields::picFormPopup().height() / 2;
    default: {
      const claFont& font = *Form().DisplayFont;
      const double s = font.GetAttribute(claFont::kSize).ToDouble();
      const double l = font.GetAttribute(claFont::kLineSpace).ToDouble();
      const double p = claFormFields::picFormRadio().height() / 4.0;
      // The fraction is dropped after every option, not once at the end. With a font size of 12, a
      // line space of 3.5 and p at 8, three options give 15, 30 and 45, not 46.
      qint64 total = 0;
      for (size_t i = 0; i < ParseOptions(Record().GetString(u"Options")).size(); ++i)
        total = qint64(std::trunc(double(total) + std::max(s, p) + l));
      return total;
    }
  }
}

qint64 claFormElementSelect::Event_CalculateMinWidth() const {
  if (Kind() != 2) return 0;
  const claFont& font = *Form().DisplayFont;
  const double half = claFormFields::picFormRadio().width() / 2.0;
  // Keeps the widest label plus half the picture's width, cut to a whole number: labels of 40.6
  // and 30.2 with a half of 8 give 48. Without options it stays 0.
  qint64 result = 0;
  for (const Option& o : ParseOptions(Record().GetString(u"Options")))
    result = qint64(std::max(double(result), MeasureWidth(font, o.text) + half));
  return result;
}

qint64 claFormElementSelect::Event_CalculateControlWidth() const { return Kind() == 2 ? ToggleWidth() : 0; }

QString claFormElementSelect::Event_GetSearchIndexContent() const {
  QString text;
  for (const Option& o : ParseOptions(Record().GetString(u"Options"))) text += o.text;
  return text;
}

std::unique_ptr<claFormElement> claFormElementSelect::Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const {
  return New<claFormElementSelect>(std::move(record), Base());
}

void claFormElementSelect::Event_OldImport(const QString& kindData) {
  const QChar ff(12);
  claDynamicVariables& d = Record();
  d.Assign(u"Kind", claLink::NumericValue(FieldOf(kindData, ff, 1)));
  d.Assign(u"Height", claLink::NumericValue(FieldOf(kindData, ff, 2)));
  if (FieldOf(kindData, ff, 3) == u"1") d.Assign(u"Multiple", true);
  // Every option is ended by character 14: the piece after the last one is no option.
  const QStringList records = FieldOf(kindData, ff, 4).split(QChar(14));
  QStringList lines;
  for (qsizetype i = 0; i + 1 < records.size(); ++i) {
    const QString& r = records[i];
    // CR separates fields in the old records but lines in "Options", so the fields are rejoined
    // with TAB. Any mark other than "1" is written as "0".
    lines << FieldOf(r, u'\r', 1) + u'\t' + FieldOf(r, u'\r', 2) + u'\t' +
                 (FieldOf(r, u'\r', 3) == u"1" ? QStringLiteral("1") : QStringLiteral("0"));
  }
  // Joined without a closing CR, which ParseOptions would take for one more blank option.
  d.Assign(u"Options", lines.join(u'\r'));
}

void claFormElementSelect::Event_KindBuildProperties(claPropertyRows& rows) {
  using Row = claPropertyRow::Kind;
  claDynamicVariables* d = &Record();
  claPropertyRow& kind = rows.Append(claPropertyRow::Bound(Row::Popup, d, QStringLiteral("FormElementSelectKind"), QStringLiteral("Kind")));
  kind.project = Base();
  kind.entries.push_back(claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("FormElementSelectKindList")));
  kind.entries.push_back(claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("FormElementSelectKindPopup")));
  kind.entries.push_back(claPropertyPopupEntry::Choice(qint64(2), QStringLiteral("FormElementSelectKindRadio")));
  claPropertyRow& options = rows.Append(claPropertyRow::Bound(Row::ValueListButton, d, QStringLiteral("FormElementSelectOptions"), QStringLiteral("Options")));
  // The captions follow the order of the fields in an option line, and columnKinds below runs
  // parallel to them; change all three together.
  for (const char* column : {"FormElementSelectOptionsValue", "FormElementSelectOptionsDisplayValue", "FormElementSelectOptionsSelected"})
    options.columns << Multilingual::GetString(QString::fromLatin1(column));
  options.columnKinds = {claPropertyRow::ColumnText2, claPropertyRow::ColumnText, claPropertyRow::ColumnCheckbox};
  // Only the list box uses these two keys; the export likewise ignores "Multiple" for the other
  // presentations.
  if (this->Kind() == 0) {
    claPropertyRow& height = rows.Append(claPropertyRow::Bound(Row::Text, d, QStringLiteral("FormElementSelectHeight"), QStringLiteral("Height")));
    height.textType = claPropertyRow::TypeInteger;
    height.minimum = 1;
    rows.Append(claPropertyRow::Bound(Row::Checkbox, d, QStringLiteral("FormElementSelectMultiple"), QStringLiteral("Multiple")));
  }
}

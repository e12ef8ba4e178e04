/*
 * Draws, measures, imports and edits a multi-line text input whose text, height and limits live in
 * the record. Drawing and measuring both read "Height" with a floor of 1, but only drawing adds
 * the form's border and paddings. Event_OldImport fills some of the keys that the property rows
 * are bound to, so imported and edited values meet in the record.
 */
#include "claFormElementTextarea.h"

#include "claDynamicVariables.h"
#include "claFormFields.h"
#include "claItemForm.h"
#include "claLink.h"
#include "claPropertyTable.h"

namespace {
void Declare(claPropertyTable& t) {
  claFormElement::DeclareCommon(t);
  t.Add(u"Height", qint64(100));
  t.Add(u"DeactivateAutocapitalize", false);
  t.Add(u"DeactivateAutocorrect", false);
  t.Add(u"Text", QString());
  t.Add(u"PlaceHolder", QString());
  t.Add(u"HasMaxLength", false);
  t.Add(u"MaxLength", qint64(200));
  t.Add(u"Resizable", qint64(0));
}
}  // namespace

const claPropertyTable& claFormElementTextarea::Table() {
  static const claOwnerKind kind(&Declare);
  return kind.Table();
}

claFormElementTextarea::claFormElementTextarea(std::unique_ptr<claDynamicVariables> record, claProject* project)
    : claFormElement(std::move(record), project, QStringLiteral("Textarea")) {}

claFormElementTextarea::~claFormElementTextarea() = default;

void claFormElementTextarea::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width) {
  claItemForm& form = Form();
  const claDynamicVariables& f = form.Dyn();
  // "Height" is the inside of the box: with an allowance of 2, paddings of 3 and 3 and a stored
  // 100, the box is 108 tall. A stored 0 counts as 1.
  const qint64 h = FieldBorderAllowance() + f.GetInt(u"FieldPaddingTop") + ReadAtLeast(u"Height", 1) +
                   f.GetInt(u"FieldPaddingBottom");
  QString text = Record().GetString(u"Text");
  // Changes a local copy only; the record keeps its line ends. CR LF must go before the lone CR,
  // or each pair would become two line breaks: "a\r\nb\rc" gives "a\nb\nc".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  form.Fields->DrawField(g, x, y, width, h, f.GetInt(u"FieldBorderArc"), text, Record().GetString(u"PlaceHolder"), 0);
  DrawHeight += h;
}

qint64 claFormElementTextarea::Event_CalculateHeight() const { return ReadAtLeast(u"Height", 1); }

QString claFormElementTextarea::Event_GetSearchIndexContent() const { return Record().GetString(u"Text"); }

std::unique_ptr<claFormElement> claFormElementTextarea::Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const {
  return New<claFormElementTextarea>(std::move(record), Base());
}

// The pieces are text, height, autocorrect flag and autocapitalize flag, with no difference by
// file version. A flag is written only when it is "1", and keys without a piece, such as
// "PlaceHolder" and "Resizable", keep their values.
void claFormElementTextarea::Event_OldImport(const QString& kindData) {
  const QChar ff(12);
  claDynamicVariables& d = Record();
  d.Assign(u"Text", FieldOf(kindData, ff, 1));
  d.Assign(u"Height", claLink::NumericValue(FieldOf(kindData, ff, 2)));
  if (FieldOf(kindData, ff, 3) == u"1") d.Assign(u"DeactivateAutocorrect", true);
  if (FieldOf(kindData, ff, 4) == u"1") d.Assign(u"DeactivateAutocapitalize", true);
}

void claFormElementTextarea::Event_KindBuildProperties(claPropertyRows& rows) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Record();
  rows.Append(claPropertyRow::Bound(Kind::TextAreaButton, d, QStringLiteral("FormElementTextareaDefaultText"), QStringLiteral("Text")));
  rows.Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormElementPlaceholder"), QStringLiteral("PlaceHolder")));
  // Each returned reference is finished with before the next Append, so nothing here depends on
  // earlier rows staying in place.
  claPropertyRow& height = rows.Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormElementTextareaHeight"), QStringLiteral("Height")));
  height.textType = claPropertyRow::TypeInteger;
  height.minimum = 1;
  claPropertyRow& length = rows.Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormElementMaxLength"), QStringLiteral("MaxLength")));
  length.textType = claPropertyRow::TypeInteger;
  // Couples the number to its on/off key; the minimum of 1 matches the export, which raises
  // smaller limits to 1.
  length.checkboxKey = QStringLiteral("HasMaxLength");
  length.minimum = 1;
  claPropertyRow& resize = rows.Append(claPropertyRow::Bound(Kind::Popup, d, QStringLiteral("FormElementResizable"), QStringLiteral("Resizable")));
  resize.project = Base();
  // Counts along with the captions, so none is 0 and both is 3. The export hands the stored number
  // on as it is, so reordering the captions would change existing records.
  int value = 0;
  for (const char* caption : {"FormElementResizableNone", "FormElementResizableHorizontal", "FormElementResizableVertical",
                              "FormElementResizableBoth"})
    resize.entries.push_back(claPropertyPopupEntry::Choice(qint64(value++), QString::fromLatin1(caption)));
  rows.Append(claPropertyRow::Bound(Kind::Checkbox, d, QStringLiteral("FormElementDeactivateAutocorrect"), QStringLiteral("DeactivateAutocorrect")));
  rows.Append(claPropertyRow::Bound(Kind::Checkbox, d, QStringLiteral("FormElementDeactivateAutocapitalize"), QStringLiteral("DeactivateAutocapitalize")));
}

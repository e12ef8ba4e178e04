/*
 * Draws, imports and edits a single-line input whose content, type and limits live in the record.
 * The number in "Type" ties the methods together: it decides what drawing shows, which property
 * rows appear and, in the export, which input is written. Event_OldImport translates two older
 * layouts into the same keys, choosing between them by the file version of the parent's project.
 */
#include "claFormElementText.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFormFields.h"
#include "claItemForm.h"
#include "claLink.h"
#include "claProject.h"
#include "claPropertyTable.h"

namespace {
void Declare(claPropertyTable& t) {
  claFormElement::DeclareCommon(t);
  t.Add(u"DeactivateAutocapitalize", false);
  t.Add(u"DeactivateAutocorrect", false);
  t.Add(u"Type", qint64(0));
  t.Add(u"Value", QString());
  t.Add(u"PlaceHolder", QString());
  t.Add(u"HasMaxLength", false);
  // Has no effect until "HasMaxLength" is true: the export writes no limit before that.
  t.Add(u"MaxLength", qint64(30));
}
}  // namespace

const claPropertyTable& claFormElementText::Table() {
  static const claOwnerKind kind(&Declare);
  return kind.Table();
}

claFormElementText::claFormElementText(std::unique_ptr<claDynamicVariables> record, claProject* project)
    : claFormElement(std::move(record), project, QStringLiteral("Text")) {}

claFormElementText::~claFormElementText() = default;

// For type 2 the text is four bullets whatever is stored, so the drawing does not give away the
// length either. DrawHeight is increased, not set, which keeps any height counted before.
void claFormElementText::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width) {
  claItemForm& form = Form();
  const claDynamicVariables& f = form.Dyn();
  // A password is never shown, and neither is its placeholder.
  const QString shown = ReadInt(u"Type", 0, 7, 0) == 2 ? QStringLiteral("\u2022\u2022\u2022\u2022") : Record().GetString(u"Value");
  const claFont& font = form.Fields->Font();
  // One line of text with its surroundings: an allowance of 2, paddings of 3 and 3, a font size of
  // 12 and a line space of 4 make 24.
  const qint64 h = FieldBorderAllowance() + f.GetInt(u"FieldPaddingTop") + font.Size() + font.LineSpace() +
                   f.GetInt(u"FieldPaddingBottom");
  form.Fields->DrawField(g, x, y, width, h, f.GetInt(u"FieldBorderArc"), shown, Record().GetString(u"PlaceHolder"), 0);
  DrawHeight += h;
}

qint64 claFormElementText::Event_CalculateHeight() const { return 22; }

QString claFormElementText::Event_GetSearchIndexContent() const { return Record().GetString(u"Value"); }

std::unique_ptr<claFormElement> claFormElementText::Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const {
  return New<claFormElementText>(std::move(record), Base());
}

void claFormElementText::Event_OldImport(const QString& kindData) {
  const QChar ff(12);
  claDynamicVariables& d = Record();
  d.Assign(u"Value", FieldOf(kindData, ff, 1));
  // Parent must be set before the import for the version to be found; without a parent or project,
  // 9 selects the newer layout.
  const qint64 version = Parent && Parent->Base() ? Parent->Base()->FileVersion : 9;
  // Up to version 8, fields 2 and 3 are a password and an e-mail flag. Later, field 2 is the type
  // number and field 3 the autocorrect flag, so this branch must return before the code below
  // reads them. With neither flag set, "Type" keeps its value.
  if (version <= 8) {
    // Both flags set: the e-mail type wins.
    if (FieldOf(kindData, ff, 2) == u"1") d.Assign(u"Type", qint64(2));
    if (FieldOf(kindData, ff, 3) == u"1") d.Assign(u"Type", qint64(1));
    return;
  }
  d.Assign(u"Type", claLink::NumericValue(FieldOf(kindData, ff, 2)));
  if (FieldOf(kindData, ff, 3) == u"1") d.Assign(u"DeactivateAutocorrect", true);
  if (FieldOf(kindData, ff, 4) == u"1") d.Assign(u"DeactivateAutocapitalize", true);
}

void claFormElementText::Event_KindBuildProperties(claPropertyRows& rows) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Record();
  rows.Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormElementTextDefaultText"), QStringLiteral("Value")));
  rows.Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormElementPlaceholder"), QStringLiteral("PlaceHolder")));
  claPropertyRow& type = rows.Append(claPropertyRow::Bound(Kind::Popup, d, QStringLiteral("FormElementTextType"), QStringLiteral("Type")));
  // The deactivation rows follow the type.
  type.project = Base();
  // The position is the stored number: text is 0, password 2, time 7. The export's type table has
  // the same order, so a caption put in the middle would change the meaning of stored records. A
  // new last one also needs the upper bound 7 raised where "Type" is read.
  int value = 0;
  for (const char* caption : {"FormElementTextTypeText", "FormElementTextTypeEmail", "FormElementTextTypePassword",
                              "FormElementTextTypePhone", "FormElementTextTypeNumber", "FormElementTextTypeUrl",
                              "FormElementTextTypeDate", "FormElementTextTypeTime"})
    type.entries.push_back(claPropertyPopupEntry::Choice(qint64(value++), QString::fromLatin1(caption)));
  claPropertyRow& length = rows.Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormElementMaxLength"), QStringLiteral("MaxLength")));
  length.textType = claPropertyRow::TypeInteger;
  length.checkboxKey = QStringLiteral("HasMaxLength");
  length.minimum = 1;
  // Hiding these rows leaves the stored flags as they are.
  if (ReadInt(u"Type", 0, 7, 0) == 0) {
    rows.Append(claPropertyRow::Bound(Kind::Checkbox, d, QStringLiteral("FormElementDeactivateAutocorrect"), QStringLiteral("DeactivateAutocorrect")));
    rows.Append(claPropertyRow::Bound(Kind::Checkbox, d, QStringLiteral("FormElementDeactivateAutocapitalize"), QStringLiteral("DeactivateAutocapitalize")));
  }
}

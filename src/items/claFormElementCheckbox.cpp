/*
 * Implements the check box element: a box with its caption beside it, on top of the shared form
 * element code. The frame draws no caption line for it, so Event_Update draws box and label
 * itself, while the estimates take the box's size from its picture.
 */
#include "claFormElementCheckbox.h"

#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFormFields.h"
#include "claItemForm.h"
#include "claPropertyTable.h"

#include <QImage>
#include <algorithm>

namespace {
// The common keys go in first, since the table's order is the order in the record.
void Declare(claPropertyTable& t) {
  claFormElement::DeclareCommon(t);
  t.Add(u"Checked", false);
}
}  // namespace

const claPropertyTable& claFormElementCheckbox::Table() {
  // Built once, on the first call; the language makes that initialisation safe across threads.
  static const claOwnerKind kind(&Declare);
  return kind.Table();
}

claFormElementCheckbox::claFormElementCheckbox(std::unique_ptr<claDynamicVariables> record, claProject* project)
    : claFormElement(std::move(record), project, QStringLiteral("Checkbox")) {}

claFormElementCheckbox::~claFormElementCheckbox() = default;

void claFormElementCheckbox::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width) {
  claItemForm& form = Form();
  // As the site's row: the box, and the caption beside it at the row's top; the row is as tall as
  // the box or the caption's lines, whichever is taller.
  form.Fields->DrawCheckbox(g, x, y, *form.DisplayFont, QString(), Record().GetBool(u"Checked"));
  // DrawToggleLabel draws and answers the label's height in one call. A box of 14 beside two lines
  // of 18 adds 36; beside one line of 12 it adds 14.
  DrawHeight += std::max(form.Fields->ToggleSize(), DrawToggleLabel(g, *form.DisplayFont, GetCaption(), x, y, width));
}

qint64 claFormElementCheckbox::Event_CalculateHeight() const {
  const double size = Form().DisplayFont->GetAttribute(claFont::kSize).ToDouble();
  return qint64(std::max(size, claFormFields::picFormCheckbox().height() / 4.0));
}

// Measures the caption on one line and with the mark even if not required, so switching Required
// leaves the width unchanged.
qint64 claFormElementCheckbox::Event_CalculateMinWidth() const {
  const double caption = MeasureWidth(*Form().DisplayFont, Record().GetString(u"DisplayName") + QStringLiteral(" *"));
  return qint64(caption + claFormFields::picFormCheckbox().width() / 2.0);
}

qint64 claFormElementCheckbox::Event_CalculateControlWidth() const { return ToggleWidth(); }

std::unique_ptr<claFormElement> claFormElementCheckbox::Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const {
  return New<claFormElementCheckbox>(std::move(record), Base());
}

void claFormElementCheckbox::Event_OldImport(const QString& kindData) {
  // The kind's data is split at character 12, unlike the line around it. Anything but "1" leaves
  // Checked as it is.
  if (FieldOf(kindData, QChar(12), 1) == u"1") Record().Assign(u"Checked", true);
}

void claFormElementCheckbox::Event_KindBuildProperties(claPropertyRows& rows) {
  rows.Append(claPropertyRow::Bound(claPropertyRow::Kind::Checkbox, &Record(), QStringLiteral("FormElementCheckboxChecked"),
                                    QStringLiteral("Checked")));
}

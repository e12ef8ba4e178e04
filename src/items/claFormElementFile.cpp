/*
 * Implements the file upload element, which the editor shows as a button with an upload icon and
 * the form's choose-file text. The frame draws the caption line and passes the position below it;
 * Event_Update sizes the button from the form's field settings and adds its height to DrawHeight.
 * The element's own record holds only the choices about which files and how many, so the button's
 * look changes with the form.
 */
#include "claFormElementFile.h"

#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFormFields.h"
#include "claGraphics.h"
#include "claItemForm.h"
#include "claPropertyTable.h"

#include <QImage>
#include <algorithm>
#include <cmath>

namespace {
void Declare(claPropertyTable& t) {
  claFormElement::DeclareCommon(t);
  t.Add(u"Multiple", false);
  // A whole number from 0 to 2, matching the popup entries in Event_KindBuildProperties;
  // CustomFileType has its row only for 2.
  t.Add(u"FileType", qint64(0));
  t.Add(u"CustomFileType", QStringLiteral(".jpg, .jpeg, .png"));
}
}  // namespace

const claPropertyTable& claFormElementFile::Table() {
  static const claOwnerKind kind(&Declare);
  return kind.Table();
}

claFormElementFile::claFormElementFile(std::unique_ptr<claDynamicVariables> record, claProject* project)
    : claFormElement(std::move(record), project, QStringLiteral("File")) {}

claFormElementFile::~claFormElementFile() = default;

void claFormElementFile::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64) {
  claItemForm& form = Form();
  const claDynamicVariables& f = form.Dyn();
  const QString caption = f.GetString(u"StringFileSelectFile");
  const qint64 b = FieldBorderAllowance();
  const claFont& font = form.Fields->Font();
  // One text line with paddings and both borders: 2 + 4 + 12 + 4 + 4 gives 26.
  const qint64 h = b + f.GetInt(u"FieldPaddingTop") + font.Size() + font.LineSpace() + f.GetInt(u"FieldPaddingBottom");
  // Has to come before StringWidth below, which would otherwise measure in the font left by the
  // caption.
  font.SetGraphics(g);
  // The button is as wide as its text needs, whatever the element's width, and laid out as the
  // site's: the left padding and the icon's room before the text, the right padding (at least a
  // quarter of the height) after it, and the borders.
  const double indent = double(f.GetInt(u"FieldPaddingLeft")) + 0.75 * double(h);
  // With h = 24, no border, paddings of 8 left and 4 right and a text 70 wide, indent is 8 + 18 =
  // 26, after is max(6, 4) = 6 and the button is 102 wide. The icon covers 6 to 18 of it, so the
  // text starts one left padding after the icon.
  const double after = std::max(0.25 * double(h), double(f.GetInt(u"FieldPaddingRight")));
  const qint64 w = qint64(std::ceil(indent + g.StringWidth(caption) + after + 2.0 * double(b)));
  form.Fields->DrawField(g, x, y, w, h, 5, caption, QString(), qint64(indent));
  const QImage icon = form.Fields->GetIconFromColor(QStringLiteral("Upload"), font.GetAttribute(claFont::kColor).ToColor());
  const QImage model = claFormFields::picFormUpload();
  if (!icon.isNull())
    g.DrawPicture(icon, qint64(x + h / 4.0), qint64(y + h / 4.0), qint64(h / 2.0), qint64(h / 2.0), 0, 0, model.width(),
                  model.height());
  DrawHeight += h;
}

qint64 claFormElementFile::Event_CalculateHeight() const { return 22; }

// Uses GetHeight as the allowance for the icon and the space around the text, so it needs a form
// just as drawing does.
qint64 claFormElementFile::Event_CalculateMinWidth() const {
  const claItemForm& form = Form();
  const double text = MeasureWidth(form.Fields->Font(), form.Dyn().GetString(u"StringFileSelectFile"));
  return qint64(form.Dyn().GetInt(u"FieldPaddingLeft") + (text + double(GetHeight())));
}

// The button keeps its text on one line, as the site's does.
qint64 claFormElementFile::Event_CalculateControlWidth() const { return Event_CalculateMinWidth(); }

std::unique_ptr<claFormElement> claFormElementFile::Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const {
  return New<claFormElementFile>(std::move(record), Base());
}

void claFormElementFile::Event_KindBuildProperties(claPropertyRows& rows) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Record();
  rows.Append(claPropertyRow::Bound(Kind::Checkbox, d, QStringLiteral("FormElementSelectMultiple"), QStringLiteral("Multiple")));
  claPropertyRow& type = rows.Append(claPropertyRow::Bound(Kind::Popup, d, QStringLiteral("FormElementAllowedFileTypes"), QStringLiteral("FileType")));
  type.project = Base();
  // The choices are qint64 like the declared default, and their values are what the record stores.
  type.entries.push_back(claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("FormElementAllowedFileTypesAll")));
  type.entries.push_back(claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("FormElementAllowedFileTypesPictures")));
  type.entries.push_back(claPropertyPopupEntry::Choice(qint64(2), QStringLiteral("FormElementAllowedFileTypesOther")));
  // Decided while the rows are built, from the stored type; an unknown value counts as 0 and shows
  // no row. CustomFileType keeps its text while the row is absent.
  if (ReadInt(u"FileType", 0, 2, 0) == 2)
    rows.Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormElementFileExtensions"), QStringLiteral("CustomFileType")));
}

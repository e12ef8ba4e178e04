/*
 * Manages a shape item's settings: defaults, the fill colour of new shapes, the conversion of old
 * records, the minimum size and the property rows. The "Shape" setting holds either the number of
 * a built-in shape or the file name of an SVG template. IsTemplate tells the two apart, and a
 * template is then measured and edited like a rectangle. The templates are fetched in
 * Event_Construct, which must have run before any method that reads mTemplates.
 */
#include "claItemShape.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claShapeTemplates.h"

#include <QRandomGenerator>

// The size must agree with the bound of the random draw in Event_Construct. The first colour is
// also the table's default.
const claColor claItemShape::kRandomColors[13] = {
    claColor(0xFF, 0x00, 0x80), claColor(0xFF, 0x00, 0x00), claColor(0x00, 0xFF, 0x00), claColor(0x80, 0x00, 0xFF),
    claColor(0x00, 0xFF, 0xFF), claColor(0x00, 0x80, 0xFF), claColor(0xFF, 0x00, 0xFF), claColor(0x80, 0x40, 0x00),
    claColor(0xFF, 0xFF, 0x00), claColor(0xFF, 0x80, 0x00), claColor(0x66, 0xCC, 0xFF), claColor(0x80, 0x80, 0x00),
    claColor(0xCC, 0xFF, 0x66),
};

// A value that is not a string is a built-in shape. So is a string that reads as a number, such as
// " 2 ", while other text counts as a template name.
bool claItemShape::IsTemplate(const claValue& shape) {
  if (!shape.IsString()) return false;
  // A template names its file, and no number ends in ".svg": asked for every shape of a page, the
  // answer then needs no text made from the stored bytes.
  const QByteArray bytes = shape.ToBytes();
  // The size test also keeps last(4) within the bytes.
  if (bytes.size() > 4 && QByteArrayView(bytes).last(4).compare(".svg", Qt::CaseInsensitive) == 0) return true;
  bool number = false;
  shape.ToString().trimmed().toDouble(&number);
  return !number;
}

namespace {
void DeclareShape(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"HasShape", true);
  t.Add(u"Shape", qint64(claItemShape::RoundedRectangle));
  t.Add(u"RoundEdgesArc", qint64(15));
  t.Add(u"HasBorder", true);
  t.Add(u"BorderWidth", qint64(3));
  t.Add(u"BorderColor", claColor(0, 0, 0));
  t.Add(u"HasFillColor", true);
  // Each new shape draws its own (Event_Construct).
  t.Add(u"FillColor", claItemShape::kRandomColors[0]);
}
}  // namespace

const claPropertyTable& claItemShape::Event_Table() const {
  static const claOwnerKind kind(&DeclareShape);
  return kind.Table();
}

// Decided ahead of Event_Construct, which acts on it. An existing store without a FillColor key
// draws a colour as well.
void claItemShape::Event_ConstructBefore() { mDrawsFill = StoreIsNew() || !Dyn().HasKey(u"FillColor"); }

void claItemShape::Event_Construct() {
  SetType(QStringLiteral("Shape"));
  // A loaded or copied shape keeps its colour; only a new one draws.
  if (mDrawsFill) Dyn().Assign(u"FillColor", kRandomColors[QRandomGenerator::global()->bounded(13)]);
  mTemplates = claShapeTemplates::Of();
}

const claShapeTemplates& claItemShape::Templates() const { return *mTemplates; }

QString claItemShape::GetShapeSvg(const QString& fileName) const { return mTemplates->Svg(fileName); }

// Works only on its arguments: the item's own settings are neither read nor changed, so the caller
// passes the values to apply.
QString claItemShape::ModifyShapeSvg(const QString& svg, qint64 width, qint64 height, bool hasFill, claColor fillColor,
                                     qint64 borderWidth, claColor borderColor) const {
  return claShapeTemplates::Modify(svg, width, height, hasFill, fillColor, borderWidth, borderColor);
}

std::unique_ptr<claPageItem> claItemShape::Event_Duplicate(claProject* project, claMedia*, claMedia*) {
  std::unique_ptr<claItemShape> copy(new claItemShape());
  // The copy is built over a duplicate of the store and so brings its settings along; both media
  // arguments go unused.
  copy->Constructor(project, Dyn().Duplicate(project), 0);
  return copy;
}

void claItemShape::Event_Loaded() {
  // The conversion must stay limited to old files: on a newer record it would overwrite the border
  // colour with the fill colour.
  if (Base() && Base()->FileVersion <= 6) UpgradeFormat6();
}

void claItemShape::UpgradeFormat6() {
  claDynamicVariables& d = Dyn();
  // A damaged old record may lack either key; the shape then keeps the default of that setting.
  if (d.HasKey(u"FillColor")) d.Assign(u"BorderColor", d.Get(u"FillColor")->ToColor());
  // A LineSize of 2 becomes a BorderWidth of 2; the old key stays in the store.
  if (d.HasKey(u"LineSize")) d.Assign(u"BorderWidth", d.Get(u"LineSize")->ToInt64());
}

void claItemShape::Event_CalculateMinMax() {
  const claDynamicVariables& d = Dyn();
  if (!d.GetBool(u"HasShape")) {
    // With the shape switched off, the item can shrink to a single pixel.
    MinWidth = MinHeight = 1;
    return;
  }
  const claValue shape = d.Value(u"Shape");
  const qint64 kind = IsTemplate(shape) ? Rectangle : shape.ToInt64();
  const qint64 border = d.GetBool(u"HasBorder") ? d.GetInt(u"BorderWidth") : 0;
  switch (kind) {
    case Rectangle:
    // A border on both sides and one pixel between them: width 3 gives 1 + 2 * 3 = 7.
    case Oval: MinWidth = MinHeight = 1 + 2 * border; break;
    // Both corner arcs have to fit as well: with the defaults, arc 15 and border 3, that is 30 + 1
    // + 6 = 37.
    case RoundedRectangle: MinWidth = MinHeight = 2 * d.GetInt(u"RoundEdgesArc") + 1 + 2 * border; break;
    case Line:
      MinWidth = 1;
      // A line is as thick as BorderWidth, whatever HasBorder says.
      MinHeight = d.GetInt(u"BorderWidth");
      break;
    // An unknown number leaves the minimum size as it was.
    default: break;
  }
}

void claItemShape::Event_BuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Dyn();
  claPropertyRows* section = properties->AddSection(Multilingual::GetString(QStringLiteral("ShapePropertyShape")));

  // A popup that rebuilds the panel, since the rows below depend on the chosen shape.
  claPropertyRow popup = claPropertyRow::Bound(Kind::PopupRebuild, d, QStringLiteral("ShapePropertyHasShape"),
                                               QStringLiteral("Shape"));
  popup.checkboxKey = QStringLiteral("HasShape");
  popup.project = Base();
  for (const auto& [value, captionKey] : {std::pair{Rectangle, "ShapePropertyHasShapeRectangle"},
                                          std::pair{RoundedRectangle, "ShapePropertyHasShapeRoundedRectangle"},
                                          std::pair{Oval, "ShapePropertyHasShapeOval"},
                                          std::pair{Line, "ShapePropertyHasShapeLine"}})
    popup.entries.push_back(claPropertyPopupEntry::Choice(qint64(value), QString::fromLatin1(captionKey)));
  claPropertyPopupEntry separator;
  separator.separator = true;
  popup.entries.push_back(separator);
  for (const claShapeTemplates::Entry& t : mTemplates->Entries()) {
    claPropertyPopupEntry entry;
    // Stores the file name as text, the form IsTemplate recognises.
    entry.value = claValue(t.fileName);
    entry.caption = t.displayName;
    popup.entries.push_back(std::move(entry));
  }
  section->Append(std::move(popup));
  // Only the popup with its checkbox remains, so the shape can be switched on again.
  if (!d->GetBool(u"HasShape")) return;

  const claValue shape = d->Value(u"Shape");
  const qint64 kind = IsTemplate(shape) ? Rectangle : shape.ToInt64();
  auto number = [&](const char* captionKey, const char* key, const char* checkboxKey = "") {
    claPropertyRow& r = section->Append(
        claPropertyRow::Bound(Kind::Text, d, QString::fromLatin1(captionKey), QString::fromLatin1(key)));
    r.textType = claPropertyRow::TypeInteger;
    r.minimum = 0;
    r.checkboxKey = QString::fromLatin1(checkboxKey);
    r.project = Base();
  };
  auto colour = [&](const char* captionKey, const char* key, const char* checkboxKey = "") -> claPropertyRow& {
    claPropertyRow& r = section->Append(
        claPropertyRow::Bound(Kind::Color, d, QString::fromLatin1(captionKey), QString::fromLatin1(key)));
    r.checkboxKey = QString::fromLatin1(checkboxKey);
    r.project = Base();
    return r;
  };
  if (kind == RoundedRectangle) number("ShapePropertyArc", "RoundEdgesArc");
  // A line has no fill and uses the border's colour and width as its own, so its rows carry no
  // checkbox.
  if (kind == Line) {
    colour("ShapePropertyColor", "BorderColor");
    number("ShapePropertySize", "BorderWidth");
    return;
  }
  colour("ShapePropertyFillColor", "FillColor", "HasFillColor");
  number("ShapePropertyBorderWidth", "BorderWidth", "HasBorder");
  // The checkbox for HasBorder sits on the width row; this row only follows its state.
  colour("ShapePropertyBorderColor", "BorderColor").enabledBy = QStringLiteral("HasBorder");
}

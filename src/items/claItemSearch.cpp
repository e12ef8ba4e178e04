/*
 * Sets up a search field, draws it in the editor and lists its settings in the property panel.
 * DeclareSearch gives each stored setting its default, and Event_Construct then builds the styling
 * parts over the same store, so the prefixes and default colours must agree in both. The looks of
 * the result links for hover, active and visited hang in the slots of mEffects, paired by index
 * with kStates. Event_CalculateMinMax and Event_Update share FieldHeight and FieldMargin, so the
 * measured size fits the drawn one. The result links and the overlay are not drawn here; their
 * settings take effect in the export.
 */
#include "claItemSearch.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claBuiltInPicture.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claPadding.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claUsedMedia.h"

namespace {
// Shared default of the field's border and the placeholder text.
const claColor kGrey(0xaf, 0xaf, 0xaf);

// The prefix and default background of one link state. Both DeclareSearch and Event_Construct read
// them from here, so a default changed here reaches the table and the part together.
struct StateLook {
  const char16_t* prefix;
  claColor background;
};
// Event_Construct fills its slots by index from this array, so the order hover, active, visited
// must stay the same in both places.
const StateLook kStates[] = {{u"LinkHover", claColor(0x96, 0x96, 0x96)},
                             {u"LinkActive", claColor(0x4e, 0x71, 0xf2)},
                             {u"LinkVisited", claColor(0x78, 0x00, 0xff)}};

// The order matters: a key declared earlier keeps its default when a part declares it again (the
// link paddings 8, the hover and active background switches on).
void DeclareSearch(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"Type", qint64(0));
  t.Add(u"HasPlaceholder", true);
  t.AddDesign(u"Placeholder", Multilingual::GetString(QStringLiteral("SearchPropertyPlaceholderDefault")), false);
  t.Add(u"FieldBackgroundColor", claColor(255, 255, 255));
  t.Add(u"FieldBorderColor", kGrey);
  // With this switch off the export passes a limit of 0 instead of MaxSearchResults.
  t.Add(u"HasMaxSearchResults", true);
  t.Add(u"MaxSearchResults", qint64(5));
  claFont::Declare(t, QStringLiteral("Font"), false, false);
  t.Add(u"PlaceholderFontColor", kGrey);
  for (const char16_t* side : {u"LinkPaddingLeft", u"LinkPaddingRight", u"LinkPaddingTop", u"LinkPaddingBottom"})
    t.Add(side, qint64(8));
  t.Add(u"LinkHoverChangeBackground", true);
  t.Add(u"LinkActiveChangeBackground", true);
  // Pixels; the export hands this width to the script only when the results show in the overlay.
  t.Add(u"LinkWidth", qint64(400));
  // 0 is left, 1 centre and 2 right, as the popup in the panel and the text-align rule of the
  // export read it.
  t.Add(u"LinkAlignment", qint64(0));
  const QString link = QStringLiteral("Link");
  claBackground::Declare(t, link, true, claColor(0xd9, 0xd9, 0xd9), false);
  claBorder::Declare(t, link, 0, 0, 0, 0);
  claPadding::Declare(t, link);
  claFont::Declare(t, link, false, false);
  claEffects::Declare(t, link);
  // Each state has its own full set of keys, such as those starting with "LinkHover", beside the
  // plain "Link" ones.
  for (const StateLook& state : kStates) {
    const QString prefix = QString::fromUtf16(state.prefix);
    claBackground::Declare(t, prefix, true, state.background, false);
    claBorder::Declare(t, prefix, 0, 0, 0, 0);
    claPadding::Declare(t, prefix);
    claFont::Declare(t, prefix, false, false);
  }
  // A percentage: the export divides it by 100, so 80 becomes an opacity of 0.8.
  t.Add(u"OverlayBackgroundOpacity", qint64(80));
  claBackground::Declare(t, QStringLiteral("Overlay"), true, claColor(0, 0, 0), false);
}
}  // namespace

claItemSearch::claItemSearch() = default;
claItemSearch::~claItemSearch() = default;

const claPropertyTable& claItemSearch::Event_Table() const {
  // Built at the first call and then shared by all search items; the language makes this first
  // initialisation happen once even when threads race for it.
  static const claOwnerKind kind(&DeclareSearch);
  return kind.Table();
}

// All parts work on the item's one store and differ only by their prefix. The order counts at one
// point: mLinkFont and mEffects must exist before the loop, which links the state fonts to the
// former and fills the slots of the latter.
void claItemSearch::Event_Construct() {
  SetType(QStringLiteral("Search"));
  claDynamicVariables* d = &Dyn();
  claProject* project = Base();
  const QString link = QStringLiteral("Link");
  mFont = std::make_unique<claFont>(d, QStringLiteral("Font"), project, false, false);
  mLinkBackground = std::make_unique<claBackground>(d, link, project, true, claColor(0xd9, 0xd9, 0xd9), true, false);
  mLinkBorder = std::make_unique<claBorder>(d, link, project, 0, 0, 0, 0, false);
  mLinkPadding = std::make_unique<claPadding>(d, link, project, false);
  mLinkFont = std::make_unique<claFont>(d, link, project, false, false);
  mEffects = std::make_unique<claEffects>(d, link, project);
  claEffects& e = *mEffects;
  // The members are references to the pointers inside mEffects, so an assignment in the loop lands
  // there and not in a local copy. The font slot has the base type claItemPart, which is why the
  // export casts it back to claFont.
  struct Slots {
    claBackground*& background;
    claBorder*& border;
    claPadding*& padding;
    claItemPart*& font;
  } slots[] = {{e.HoverBackground, e.HoverBorder, e.HoverPadding, e.HoverFont},
               {e.ActiveBackground, e.ActiveBorder, e.ActivePadding, e.ActiveFont},
               {e.VisitedBackground, e.VisitedBorder, e.VisitedPadding, e.VisitedFont}};
  // The count must match both kStates and slots; a further state needs an entry in each of them.
  for (size_t i = 0; i < 3; ++i) {
    const QString prefix = QString::fromUtf16(kStates[i].prefix);
    slots[i].background = new claBackground(d, prefix, project, true, kStates[i].background, true, false);
    slots[i].border = new claBorder(d, prefix, project, 0, 0, 0, 0, false);
    slots[i].padding = new claPadding(d, prefix, project, false);
    // A state font takes what it does not set itself from the plain result link.
    auto* font = new claFont(d, prefix, project, false, false);
    // An unowned pointer: code that replaces mLinkFont has to set it again in all three state
    // fonts.
    font->ParentFont = mLinkFont.get();
    slots[i].font = font;
  }
  mOverlayBackground =
      std::make_unique<claBackground>(d, QStringLiteral("Overlay"), project, true, claColor(0, 0, 0), true, false);
}

// The store is duplicated first and the copy builds its own parts over it. The calls after that
// deal with media moving from source to target, for the same three parts that Event_UseMedia asks,
// so a new part with media belongs in both methods.
std::unique_ptr<claPageItem> claItemSearch::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  auto copy = claPageItem::New<claItemSearch>(project, Dyn().Duplicate(project), 0);
  mLinkBackground->Duplicate(copy->Dyn(), source, target);
  mOverlayBackground->Duplicate(copy->Dyn(), source, target);
  mEffects->Duplicate(copy->Dyn(), source, target);
  return copy;
}

void claItemSearch::Event_UseMedia(claUsedMedia* used) {
  mEffects->CallUseMedia(used);
  mLinkBackground->CallUseMedia(used);
  mOverlayBackground->CallUseMedia(used);
}

void claItemSearch::Event_SetBase(claProject* project) {
  // The casts give the braced list one element type; pointers of different classes would not
  // compile here. A part added to the class must be added to this list and to the one in
  // Event_Loaded.
  for (claItemPart* part : {static_cast<claItemPart*>(mFont.get()), static_cast<claItemPart*>(mLinkFont.get()),
                            static_cast<claItemPart*>(mEffects.get()), static_cast<claItemPart*>(mLinkBackground.get()),
                            static_cast<claItemPart*>(mLinkBorder.get()), static_cast<claItemPart*>(mLinkPadding.get()),
                            static_cast<claItemPart*>(mOverlayBackground.get())})
    part->CallSetBase(project);
}

void claItemSearch::Event_Loaded() {
  for (claItemPart* part : {static_cast<claItemPart*>(mEffects.get()), static_cast<claItemPart*>(mFont.get()),
                            static_cast<claItemPart*>(mLinkBackground.get()), static_cast<claItemPart*>(mLinkBorder.get()),
                            static_cast<claItemPart*>(mLinkFont.get()), static_cast<claItemPart*>(mLinkPadding.get()),
                            static_cast<claItemPart*>(mOverlayBackground.get())})
    part->CallLoaded();
}

namespace {
// Loaded at the first use and kept until the program ends. A null image has width and height 0, so
// the size calculations still work without the picture.
const QImage& SearchIcon() {
  static const QImage icon = claBuiltInPicture(u"picSearchIcon.png");
  return icon;
}
// The field box is twice the text size high; the magnifier, drawn at half its pixel size, keeps
// the same margin to the left and above.
qint64 FieldHeight(qint64 textSize) { return qint64(textSize / 2.0 + textSize + textSize / 2.0); }
// For a field 32 high and a picture 40 pixels high, drawn 20 high, the margin is (32 - 20) / 2 =
// 6.
qint64 FieldMargin(qint64 fieldHeight) { return qint64((fieldHeight - SearchIcon().height() / 2.0) / 2.0); }
}  // namespace

// The field with the magnifier and the whole placeholder in one line.
void claItemSearch::Event_CalculateMinMax() {
  // Nothing is drawn on this image; it only gives the graphics a surface so that text can be
  // measured.
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  claGraphics g(scratch, 1.0);
  // Must come before TextSize and StringWidth are read, as both depend on the font set here.
  mFont->SetGraphics(g);
  const qint64 h = FieldHeight(g.TextSize);
  const qint64 m = FieldMargin(h);
  // Margins stand left of the picture, between picture and text, and after the text: with margin
  // 6, a picture drawn 20 wide and a text of 100 this gives 6 + 20 + 6 + 100 + 6 = 138. The text
  // counts even while HasPlaceholder is off, so that switch leaves the minimum width alone.
  MinWidth = qint64(m + SearchIcon().width() / 2.0 + m + g.StringWidth(Dyn().GetString(u"Placeholder")) + m);
  MinHeight = h;
}

// The field box at the top of the content.
void claItemSearch::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 w, qint64, bool) {
  // The height handed in is ignored: the box takes its height from the font, and a taller item
  // stays empty below it.
  const claDynamicVariables& d = Dyn();
  mFont->SetGraphics(g);
  const qint64 ts = g.TextSize;
  const qint64 h = FieldHeight(ts);
  g.ForeColor = d.GetColor(u"FieldBackgroundColor");
  // The fill goes first, because the border drawn afterwards lies on its edge.
  g.FillRoundRect(x, y, w, h, 10, 10);
  g.ForeColor = d.GetColor(u"FieldBorderColor");
  g.PenWidth = 1;
  g.PenHeight = 1;
  g.DrawRoundRect(x, y, w, h, 10, 10);
  const QImage& icon = SearchIcon();
  const qint64 iw = icon.width(), ih = icon.height();
  const qint64 m = FieldMargin(h);
  if (!icon.isNull()) g.DrawPicture(icon, x + m, y + m, iw / 2, ih / 2, 0, 0, iw, ih);
  const QString placeholder = d.GetString(u"Placeholder");
  if (d.GetBool(u"HasPlaceholder")) {
    g.ForeColor = d.GetColor(u"PlaceholderFontColor");
    // The text is centred in the box: at text size 16 and height 32 it starts (32 - 16) / 2 = 8
    // below the top.
    mFont->DrawString(g, placeholder, x + m + iw / 2 + m, y + qint64((h - ts) / 2.0), ts, 0, false, -1, 0);
  }
}

void claItemSearch::Event_BuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Dyn();
  // Without a key the row is bound to no setting, as for the heading of the overlay rows.
  const auto row = [d](Kind kind, const char* caption, const char16_t* key = nullptr) {
    return claPropertyRow::Bound(kind, d, QString::fromLatin1(caption), key ? QString::fromUtf16(key) : QString());
  };

  claPropertyRows* field = properties->AddSection(Multilingual::GetString(QStringLiteral("SearchPropertySearch")));
  field->Append(row(Kind::Color, "SearchPropertyBackgroundColor", u"FieldBackgroundColor"));
  field->Append(row(Kind::Color, "SearchPropertyBorderColor", u"FieldBorderColor"));
  field->AppendPart(mFont.get(), false);
  claPropertyRow php;
  php.kind = Kind::PhpMessage;
  field->Append(std::move(php));
  field->AddSeperator();
  claPropertyRow& placeholder = field->Append(row(Kind::Text, "SearchPropertyPlaceholder", u"Placeholder"));
  placeholder.checkboxKey = QStringLiteral("HasPlaceholder");
  placeholder.project = Base();
  // The colour row appears only while the placeholder is switched on.
  if (d->GetBool(u"HasPlaceholder")) field->Append(row(Kind::Color, "SearchPropertyFontColor", u"PlaceholderFontColor"));
  // The rebuilding kind of popup is used since the choice decides whether the overlay rows further
  // down exist.
  claPropertyRow& results = field->Append(row(Kind::PopupRebuild, "SearchPropertyResults", u"Type"));
  results.entries = {claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("SearchPropertyResultsBelow")),
                     claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("SearchPropertyResultsOverlay"))};
  results.project = Base();
  claPropertyRow& limit = field->Append(row(Kind::Text, "SearchPropertyLimitSearchResultTo", u"MaxSearchResults"));
  limit.textType = claPropertyRow::TypeInteger;
  limit.checkboxKey = QStringLiteral("HasMaxSearchResults");
  limit.minimum = 0;
  if (d->GetInt(u"Type") == 1) {
    field->Append(row(Kind::Heading, "SearchPropertyPageOverlay"));
    field->AppendPart(mOverlayBackground.get(), false);
    field->Append(row(Kind::Slider, "SearchPropertyOpacity", u"OverlayBackgroundOpacity")).maximum = 100;
  }

  claPropertyRows* links = properties->AddSection(Multilingual::GetString(QStringLiteral("SearchPropertyResultLinks")));
  claPropertyRow& width = links->Append(row(Kind::Text, "SearchPropertyWidth", u"LinkWidth"));
  width.textType = claPropertyRow::TypeInteger;
  width.minimum = 0;
  claPropertyRow& position = links->Append(row(Kind::PopupAlignment, "SearchPropertyPosition", u"LinkAlignment"));
  position.entries = {claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("PropertyPopupAlignmentLeft")),
                      claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("PropertyPopupAlignmentCenter")),
                      claPropertyPopupEntry::Choice(qint64(2), QStringLiteral("PropertyPopupAlignmentRight"))};
  links->AppendPart(mLinkFont.get(), false);
  links->AddSeperator();
  links->AppendPart(mLinkPadding.get(), false);
  links->AddSeperator();
  links->AppendPart(mLinkBackground.get(), false);
  links->AddSeperator();
  links->AppendPart(mLinkBorder.get(), false);
  links->AppendPart(mEffects.get(), false);
}

/*
 * Keeps the settings of a menu entry's box under a key prefix and turns them into CSS classes. The
 * values live in the shared store; the parts made in the constructor read them there, and the
 * state parts hang on the effects. A look is a set of pointers to a background, border, padding
 * and font, starting from the normal parts and swapped state by state. Block turns a look into
 * declarations, which Export registers as a set of link rules and ExportActive as one plain class.
 */
#include "claMenuEntry.h"

#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claLabelLines.h"
#include "claPadding.h"
#include "claStylesheets.h"

#include <algorithm>

namespace {
// The order is shared with the colour and pointer arrays in Declare and the constructor, which are
// indexed alongside it. The names also become part of the keys: prefix "Menu" gives "MenuHover" as
// the prefix of the hover parts.
constexpr const char16_t* kStates[] = {u"Hover", u"Active", u"Visited"};
}  // namespace

// Declares the defaults of the normal parts under the prefix, then those of the three state parts
// under the prefix plus the state's name. Only the size and the background colours vary with
// `defaults`; the rest is fixed here.
void claMenuEntry::Declare(claPropertyTable& t, const QString& prefix, const Defaults& defaults) {
  // The style's own values come first: they take the place of the padding's and effects' defaults.
  t.Add(prefix, u"Width", defaults.width);
  t.Add(prefix, u"Height", defaults.height);
  t.Add(prefix, u"PaddingTop", qint64(8));
  // Centred: Block reads 0, 1 and 2 as left, center and right.
  t.Add(prefix, u"Alignment", qint64(1));
  t.Add(prefix, u"HoverChangeBackground", true);
  t.Add(prefix, u"ActiveChangeBackground", true);
  claBackground::Declare(t, prefix, true, defaults.background, false);
  claBorder::Declare(t, prefix, 0, 0, 0, 0);
  claPadding::Declare(t, prefix);
  claFont::Declare(t, prefix, false, false);
  claEffects::Declare(t, prefix);
  const claColor colours[] = {defaults.hover, defaults.active, defaults.visited};
  for (int i = 0; i < 3; ++i) {
    const QString s = prefix + QStringView(kStates[i]);
    claBackground::Declare(t, s, true, colours[i], false);
    claBorder::Declare(t, s, 0, 0, 0, 0);
    claPadding::Declare(t, s);
    claFont::Declare(t, s, false, false);
  }
}

// Creates the parts over the same store and prefix, so they share the values instead of the entry
// holding them itself.
claMenuEntry::claMenuEntry(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  // Declared with a plain Defaults, the same one that supplies the colours to the parts below, so
  // the table and the parts start from equal values.
  AddPartDefaults(u"Width", "menuEntry", prefix, [&](claPropertyTable& t) { Declare(t, prefix, Defaults()); });
  const Defaults d;
  mBackground = std::make_unique<claBackground>(store, prefix, project, true, d.background, true, false);
  mBorder = std::make_unique<claBorder>(store, prefix, project, 0, 0, 0, 0, false);
  mPadding = std::make_unique<claPadding>(store, prefix, project, false);
  mFont = std::make_unique<claFont>(store, prefix, project, false, false);
  mEffects = std::make_unique<claEffects>(store, prefix, project);
  const claColor colours[] = {d.hover, d.active, d.visited};
  // Slots inside the effects, one array per kind of part. The loop fills them by index, so each
  // array must list hover, active and visited in that order.
  claBackground** backgrounds[] = {&mEffects->HoverBackground, &mEffects->ActiveBackground,
                                   &mEffects->VisitedBackground};
  claBorder** borders[] = {&mEffects->HoverBorder, &mEffects->ActiveBorder, &mEffects->VisitedBorder};
  claPadding** paddings[] = {&mEffects->HoverPadding, &mEffects->ActivePadding, &mEffects->VisitedPadding};
  claItemPart** fonts[] = {&mEffects->HoverFont, &mEffects->ActiveFont, &mEffects->VisitedFont};
  for (int i = 0; i < 3; ++i) {
    const QString s = prefix + QStringView(kStates[i]);
    *backgrounds[i] = new claBackground(store, s, project, true, colours[i], true, false);
    *borders[i] = new claBorder(store, s, project, 0, 0, 0, 0, false);
    *paddings[i] = new claPadding(store, s, project, false);
    auto* font = new claFont(store, s, project, false, false);
    // State fonts hang on the normal font. The pointer is borrowed, so mFont has to be created
    // before this loop and must not be replaced while the state fonts are in use.
    font->ParentFont = mFont.get();
    *fonts[i] = font;
  }
}

claMenuEntry::~claMenuEntry() = default;

// A stored size of zero or less reads as 1, so the box keeps an extent even when the store holds
// something unusable.
qint64 claMenuEntry::Width() const { return std::max<qint64>(1, Dyn()->GetInt(KeyOf(u"Width"))); }
qint64 claMenuEntry::Height() const { return std::max<qint64>(1, Dyn()->GetInt(KeyOf(u"Height"))); }
qint64 claMenuEntry::Alignment() const { return Dyn()->GetInt(KeyOf(u"Alignment")); }

// The look borrows the parts, so it must not outlive this entry.
claMenuEntry::Look claMenuEntry::NormalLook() const {
  return {mBackground.get(), mBorder.get(), mPadding.get(), mFont.get()};
}

// Starts from the normal look and replaces a part only where the state's own switch is on. With
// just "HoverChangeFont" set under the prefix, the hover look has the hover font but the normal
// background, border and padding.
claMenuEntry::Look claMenuEntry::StateLook(const char16_t* state) const {
  Look look = NormalLook();
  const claDynamicVariables& d = *Dyn();
  const QString s = Prefix() + QStringView(state);
  const claEffects& e = *mEffects;
  // The first letter decides: H is hover, A is active, and anything else counts as visited.
  const bool hover = state[0] == u'H', active = state[0] == u'A';
  const auto pick = [&](auto* h, auto* a, auto* v) { return hover ? h : active ? a : v; };
  if (d.GetBool(QString(s + u"ChangeBackground"))) look.background = pick(e.HoverBackground, e.ActiveBackground, e.VisitedBackground);
  if (d.GetBool(QString(s + u"ChangePadding"))) look.padding = pick(e.HoverPadding, e.ActivePadding, e.VisitedPadding);
  if (d.GetBool(QString(s + u"ChangeBorder"))) look.border = pick(e.HoverBorder, e.ActiveBorder, e.VisitedBorder);
  if (d.GetBool(QString(s + u"ChangeFont")))
    look.font = static_cast<claFont*>(pick(e.HoverFont, e.ActiveFont, e.VisitedFont));
  return look;
}

claMenuEntry::Look claMenuEntry::ActiveLook() const { return StateLook(u"Active"); }

// The order is normal, visited, hover, active, as in Export's rules, and not the order of kStates.
// Code that indexes the result depends on it.
std::array<claMenuEntry::Look, 4> claMenuEntry::Looks() const {
  return {NormalLook(), StateLook(u"Visited"), StateLook(u"Hover"), StateLook(u"Active")};
}

// Writes one look as the body of a rule. `width` and `height` are the outer size of the entry,
// while CSS takes the content size, so borders and paddings are subtracted: a width of 200 with
// borders of 1 and paddings of 10 on each side leaves 178.
QString claMenuEntry::Block(const Look& look, qint64 width, qint64 height, bool preload, claHtmlFile& html,
                            claCreateWebsite& website) const {
  const claBorder::Widths b = look.border->SideWidths();
  const claPadding::Sides p = look.padding->Values();
  QString css;
  css.reserve(512);
  css += QStringLiteral("display:block;\nmargin:0px;\nwidth:");
  // A box narrower than its borders and paddings has no room for content, not a negative one.
  css += QString::number(CssLength(width - b.left - p.left - p.right - b.right));
  css += QStringLiteral("px;\nheight:");
  css += QString::number(CssLength(height - b.top - p.top - p.bottom - b.bottom));
  css += QStringLiteral("px;\n");
  css += look.padding->Export();
  css += look.border->Export();
  css += look.background->Export(html, website, preload);
  css += look.font->Export(false);
  // A word wider than the entry breaks inside it, where the editor's label breaks it.
  css += claLabelLines::WrapCss();
  // Written last, so it wins over an earlier text-align in the same block. An unknown value writes
  // nothing and leaves the alignment to the page.
  switch (Alignment()) {
    case 0: css += QStringLiteral("text-align:left;"); break;
    case 1: css += QStringLiteral("text-align:center;"); break;
    case 2: css += QStringLiteral("text-align:right;"); break;
    default: break;
  }
  return css;
}

// Returns the class name for an entry's link. The plain block serves both the bare class and the
// unvisited link.
QString claMenuEntry::Export(claHtmlFile& html, claCreateWebsite& website, qint64 width, qint64 height) {
  claStylesheets& style = *website.Style;
  // The five rules go in without another registry call between them: the pending rules are the
  // build's, not this style's.
  const QString plain = Block(NormalLook(), width, height, true, html, website);
  const QString visited = Block(StateLook(u"Visited"), width, height, true, html, website);
  const QString hover = Block(StateLook(u"Hover"), width, height, true, html, website);
  const QString active = Block(StateLook(u"Active"), width, height, true, html, website);
  style.AddPseudoStyle(QString(), plain);
  style.AddPseudoStyle(QStringLiteral("link"), plain);
  style.AddPseudoStyle(QStringLiteral("visited"), visited);
  // Hover and active follow visited because, at equal specificity, the later CSS rule wins;
  // otherwise a visited link would not show its hover look.
  style.AddPseudoStyle(QStringLiteral("hover"), hover);
  style.AddPseudoStyle(QStringLiteral("active"), active);
  return style.AddPseudoStyleDone(Dyn()->GetInt(u"Id"), QStringLiteral("menuLink"));
}

// The active look becomes an ordinary class without link states, so this class alone changes
// nothing when the pointer is over the entry. Unlike Export, it asks for no preloading of the
// background.
QString claMenuEntry::ExportActive(claHtmlFile& html, claCreateWebsite& website, qint64 width, qint64 height) {
  const QString block = Block(ActiveLook(), width, height, false, html, website);
  return website.Style->AddStyle(Dyn()->GetInt(u"Id"), QStringLiteral("menuActive"), block);
}

// Only the background and the effects are handed the two media libraries; they are also the parts
// that Event_UseMedia asks for used media.
void claMenuEntry::Duplicate(claDynamicVariables& target, claMedia* source, claMedia* targetMedia) const {
  mBackground->Duplicate(target, source, targetMedia);
  mEffects->Duplicate(target, source, targetMedia);
}

// Without a row list there is nothing to fill, and the call does nothing.
void claMenuEntry::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}

// The flag is ignored: the parts are appended with false whatever the caller passes.
void claMenuEntry::BuildPropertyRows(claPropertyRows& rows, bool) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = Dyn();
  for (const auto& [caption, name] : {std::pair{"MenuPropertyEntryWidth", u"Width"},
                                      std::pair{"MenuPropertyEntryHeight", u"Height"}}) {
    claPropertyRow& r = rows.Append(claPropertyRow::Bound(Kind::Text, d, QString::fromLatin1(caption), KeyOf(name)));
    r.textType = claPropertyRow::TypeInteger;
    r.minimum = 1;  // an entry box of no size cannot be drawn or written
  }
  claPropertyRow& align =
      rows.Append(claPropertyRow::Bound(Kind::PopupAlignment, d, QStringLiteral("MenuPropertyAlignment"), KeyOf(u"Alignment")));
  // These values must match the cases in Block, which turns them into text-align.
  align.entries = {claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("PropertyPopupAlignmentLeft")),
                   claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("PropertyPopupAlignmentCenter")),
                   claPropertyPopupEntry::Choice(qint64(2), QStringLiteral("PropertyPopupAlignmentRight"))};
  rows.AppendPart(mFont.get(), false);
  rows.AddSeperator();
  rows.AppendPart(mPadding.get(), false);
  rows.AddSeperator();
  rows.AppendPart(mBackground.get(), false);
  rows.AddSeperator();
  rows.AppendPart(mBorder.get(), false);
  rows.AppendPart(mEffects.get(), false);
}

// Passes the project on to the five parts held here. The state parts get no call of their own, as
// they belong to the effects. A new part needs a line both here and in Event_Loaded.
void claMenuEntry::Event_SetBase(claProject* project) {
  mBackground->CallSetBase(project);
  mBorder->CallSetBase(project);
  mEffects->CallSetBase(project);
  mFont->CallSetBase(project);
  mPadding->CallSetBase(project);
}

void claMenuEntry::Event_UseMedia(claUsedMedia* used) {
  mBackground->CallUseMedia(used);
  mEffects->CallUseMedia(used);
}

void claMenuEntry::Event_Loaded() {
  mBackground->CallLoaded();
  mBorder->CallLoaded();
  mEffects->CallLoaded();
  mFont->CallLoaded();
  mPadding->CallLoaded();
}

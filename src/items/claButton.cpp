#include "claButton.h"
#include "claThreadLocals.h"
#include "claPropertyTable.h"

#include "ColorLibrary.h"
#include "StringUtils.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claFontList.h"
#include "claGraphics.h"
#include "claLabelLines.h"
#include "claPadding.h"
#include "claStyledText.h"
#include "claStylesheets.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {
const claColor kBlack(0, 0, 0);
const claColor kWhite(255, 255, 255);
}  // namespace

claButton::claButton(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  AddPartDefaults(u"Width", "button", prefix, [&](claPropertyTable& t) { Declare(t, prefix); });
  mPadding = std::make_unique<claPadding>(store, prefix, project, false);
  mFont = std::make_unique<claFont>(store, prefix, project, false, false);
  mEffects = std::make_unique<claEffects>(store, prefix, project);
  const auto statePadding = [&](const char16_t* state) {
    return new claPadding(store, prefix + QStringView(state), project, false);
  };
  const auto stateFont = [&](const char16_t* state) {
    auto* font = new claFont(store, prefix + QStringView(state), project, false, false);
    font->ParentFont = mFont.get();
    return font;
  };
  mEffects->HoverPadding = statePadding(u"Hover");
  mEffects->HoverFont = stateFont(u"Hover");
  mEffects->ActivePadding = statePadding(u"Active");
  mEffects->ActiveFont = stateFont(u"Active");
  mEffects->VisitedPadding = statePadding(u"Visited");
  mEffects->VisitedFont = stateFont(u"Visited");
}

void claButton::Declare(claPropertyTable& t, const QString& prefix) {
  const auto set = [&](QStringView name, const claValue& value) { t.Add(prefix, name, value); };
  set(u"Width", qint64(140));
  set(u"Height", qint64(40));
  set(u"PaddingTop", qint64(9));
  set(u"Alignment", qint64(1));
  set(u"BorderArc", qint64(10));
  set(u"HasBorder", true);
  set(u"BorderWidth", qint64(2));
  set(u"BorderColor", kBlack);
  set(u"HasBackgroundColor", true);
  set(u"BackgroundColor", claColor(255, 255, 255, 127));
  claPadding::Declare(t, prefix);
  set(u"SizeEnabled", true);
  set(u"Size", qint64(18));
  claFont::Declare(t, prefix, false, false);

  struct StateDefaults {
    const char16_t* state;
    claColor background;
  };
  for (const auto& [state, background] : {StateDefaults{u"Hover", claColor(0, 0, 0, 127)},
                                          StateDefaults{u"Active", kBlack}}) {
    const QString s = prefix + QStringView(state);
    t.Add(s, u"ChangeFont", true);
    t.Add(s, u"ColorEnabled", true);
    t.Add(s, u"Color", kWhite);
    t.Add(s, u"ChangeSingleBackground", true);
    t.Add(s, u"HasBackgroundColor", true);
    t.Add(s, u"BackgroundColor", background);
    t.Add(s, u"ChangeSingleBorder", false);
    t.Add(s, u"HasBorder", true);
    t.Add(s, u"BorderWidth", qint64(2));
    t.Add(s, u"BorderColor", kBlack);
  }
  set(u"VisitedChangeSingleBackground", false);
  set(u"VisitedHasBackgroundColor", true);
  set(u"VisitedBackgroundColor", claColor(0xc8, 0xc8, 0xc8));
  set(u"VisitedChangeSingleBorder", false);
  set(u"VisitedHasBorder", true);
  set(u"VisitedBorderWidth", qint64(2));
  set(u"VisitedBorderColor", kBlack);
  claEffects::Declare(t, prefix);
  for (const char16_t* state : {u"Hover", u"Active", u"Visited"}) {
    claPadding::Declare(t, prefix + QStringView(state));
    claFont::Declare(t, prefix + QStringView(state), false, false);
  }
}

claButton::~claButton() = default;

void claButton::Event_SetBase(claProject* project) {
  mEffects->CallSetBase(project);
  mFont->CallSetBase(project);
  mPadding->CallSetBase(project);
}

void claButton::Event_UseMedia(claUsedMedia* used) { mEffects->CallUseMedia(used); }

void claButton::Event_Loaded() {
  // A damaged record may lack keys the button reads: they go in again with their defaults.
  const QString& prefix = Prefix();
  Dyn()->AddDefaults(claPartTable("button", prefix, [&](claPropertyTable& t) { Declare(t, prefix); }));
  mEffects->CallLoaded();
  mFont->CallLoaded();
  mPadding->CallLoaded();
}

void claButton::Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const {
  mEffects->Duplicate(target, sourceMedia, targetMedia);
}

namespace {
// The keys one button's passes read, spelled once per prefix and thread. A store finds a key
// again by its text's address, so keys that keep their address skip the folding and hashing
// that a key made afresh for every read would cost, four passes per button.
struct PassKeys {
  // Per look: 0 normal, then "Visited", "Hover", "Active".
  struct Look {
    QString changeSingleBackground, changePadding, changeSingleBorder, changeFont;
    QString hasBorder, borderWidth, borderColor, hasBackgroundColor, backgroundColor;
    // The look's padding part stores under the button's prefix and the look's name.
    QString paddingTop, paddingRight, paddingBottom, paddingLeft;
  };
  QString prefix;
  QString width, height, alignment, borderArc;
  std::array<Look, 4> looks;
};

constexpr std::array<const char16_t*, 4> kLookNames = {u"", u"Visited", u"Hover", u"Active"};

claThreadLocal<PassKeys> tPassKeys;

const PassKeys& KeysFor(const QString& prefix) {
  PassKeys& keys = *tPassKeys;
  thread_local bool made = false;
  if (made && keys.prefix == prefix) return keys;
  keys.prefix = prefix;
  const auto key = [&](QStringView look, QStringView name) {
    QString k = prefix;
    k += look;
    k += name;
    return k;
  };
  keys.width = key({}, u"Width");
  keys.height = key({}, u"Height");
  keys.alignment = key({}, u"Alignment");
  keys.borderArc = key({}, u"BorderArc");
  for (size_t i = 0; i < kLookNames.size(); ++i) {
    const QStringView look(kLookNames[i]);
    PassKeys::Look& l = keys.looks[i];
    l.changeSingleBackground = key(look, u"ChangeSingleBackground");
    l.changePadding = key(look, u"ChangePadding");
    l.changeSingleBorder = key(look, u"ChangeSingleBorder");
    l.changeFont = key(look, u"ChangeFont");
    l.hasBorder = key(look, u"HasBorder");
    l.borderWidth = key(look, u"BorderWidth");
    l.borderColor = key(look, u"BorderColor");
    l.hasBackgroundColor = key(look, u"HasBackgroundColor");
    l.backgroundColor = key(look, u"BackgroundColor");
    l.paddingTop = key(look, u"PaddingTop");
    l.paddingRight = key(look, u"PaddingRight");
    l.paddingBottom = key(look, u"PaddingBottom");
    l.paddingLeft = key(look, u"PaddingLeft");
  }
  made = true;
  return keys;
}
}  // namespace

// The block of one pass; `look` is 0 for the normal and link looks, else 1 "Visited", 2 "Hover" or
// 3 "Active", whose switches may replace the fill, padding, border and font. The passes of one
// button mostly share a font: `fontCss` keeps the declarations of each font met, by look.
QString claButton::PassCss(int look, QString* fontCss) const {
  const claDynamicVariables& d = *Dyn();
  const PassKeys& keys = KeysFor(Prefix());
  const claPadding* padding = mPadding.get();
  const claFont* font = mFont.get();
  size_t backgroundLook = 0, borderLook = 0, paddingLook = 0, fontLook = 0;
  if (look != 0) {
    const PassKeys::Look& l = keys.looks[size_t(look)];
    if (d.GetBool(l.changeSingleBackground)) backgroundLook = size_t(look);
    if (d.GetBool(l.changePadding)) {
      padding = look == 2 ? mEffects->HoverPadding : look == 3 ? mEffects->ActivePadding : mEffects->VisitedPadding;
      paddingLook = size_t(look);
    }
    if (d.GetBool(l.changeSingleBorder)) borderLook = size_t(look);
    if (d.GetBool(l.changeFont)) {
      font = static_cast<const claFont*>(look == 2   ? mEffects->HoverFont
                                         : look == 3 ? mEffects->ActiveFont
                                                     : mEffects->VisitedFont);
      fontLook = size_t(look);
    }
  }
  const PassKeys::Look& border = keys.looks[borderLook];
  const PassKeys::Look& background = keys.looks[backgroundLook];
  qint64 bw = 0;
  if (d.GetBool(border.hasBorder)) bw = d.GetInt(border.borderWidth);
  // The padding part of a look stores in the button's own store under the look's keys.
  const PassKeys::Look& pad = keys.looks[paddingLook];
  const claDynamicVariables& p = *padding->Dyn();
  const qint64 top = p.GetInt(pad.paddingTop), right = p.GetInt(pad.paddingRight);
  const qint64 bottom = p.GetInt(pad.paddingBottom), left = p.GetInt(pad.paddingLeft);

  QString css;
  css.reserve(640);
  css += QLatin1String(
      "display:inline-block;\nbox-sizing:content-box;\n-webkit-appearance:none;\n-moz-appearance:none;\n"
      "appearance:none;\nmargin:0;\n");
  // A box smaller than its borders and paddings has no room for content: a negative length would
  // make the browser drop the declaration and size the button by its caption instead.
  css += QLatin1String("width:");
  StringUtils::AppendNumber(css, CssLength(d.GetInt(keys.width) - bw - left - right - bw));
  css += QLatin1String("px;\nheight:");
  StringUtils::AppendNumber(css, CssLength(d.GetInt(keys.height) - bw - top - bottom - bw));
  css += QLatin1String("px;\npadding:");
  StringUtils::AppendNumber(css, CssLength(top));
  css += QLatin1String("px ");
  StringUtils::AppendNumber(css, CssLength(right));
  css += QLatin1String("px ");
  StringUtils::AppendNumber(css, CssLength(bottom));
  css += QLatin1String("px ");
  StringUtils::AppendNumber(css, CssLength(left));
  css += QLatin1String("px;\n");
  if (bw >= 1) {
    css += QLatin1String("border:");
    StringUtils::AppendNumber(css, bw);
    css += QLatin1String("px solid ");
    css += ColorLibrary::GetCodeOfColor(d.GetColor(border.borderColor), true);
    css += QLatin1String(";\n");
  }
  if (d.GetBool(background.hasBackgroundColor)) {
    css += QLatin1String("background-color:");
    css += ColorLibrary::GetCodeOfColor(d.GetColor(background.backgroundColor), true);
    css += QLatin1String(";\n");
  }
  QString& fontBlock = fontCss[fontLook];
  if (fontBlock.isNull()) fontBlock = font->Export(false);
  css += fontBlock;
  switch (d.GetInt(keys.alignment)) {
    case 0: css += QLatin1String("text-align:left;"); break;
    case 1: css += QLatin1String("text-align:center;"); break;
    case 2: css += QLatin1String("text-align:right;"); break;
    default: break;
  }
  const claValue arc = d.Value(keys.borderArc);
  if (arc.ToInt64() >= 1) {
    const QString r = arc.ToString();
    css += QLatin1String("-webkit-border-radius: ");
    css += r;
    css += QLatin1String("px;-moz-border-radius: ");
    css += r;
    css += QLatin1String("px;border-radius: ");
    css += r;
    css += QLatin1String("px;");
  }
  css += QLatin1String("cursor:pointer;");
  return css;
}

namespace {
// The blocks a run's buttons were given, by everything they were made of: every entry of the
// button's store under its prefix (the button's, its padding parts' and its fonts' keys; the rest
// of the store is the item's) and the font catalogue. A font answers a key from the project's
// templates where its own is switched off, and those stay as they are while a build runs, so two
// buttons whose entries are the same give the same blocks. Entries match by the key they are
// under (one name for every store, found by its address) and by kind and value, a number to the
// bit: -0 is written apart from 0.
struct ButtonBlocksMemo {
  struct Made {
    std::vector<std::pair<const QString*, claValue>> entries;
    std::shared_ptr<const claFontList> catalogue;  // held, so that no other catalogue takes its place
    qsizetype catalogueSize = 0;
    std::array<QString, 4> blocks;
    quint64 layoutNumber = 0;  // the layout the entries were taken under (see below)
  };
  std::unordered_multimap<size_t, Made> made;
  // The blocks handed out last: the buttons of a site share one look nearly always, and one that
  // has it is told by a single walk over its entries, without hashing them first.
  const Made* last = nullptr;
  // The keys of the store met last, in order, and which of them lie under the prefix: the buttons
  // of a site hold the same keys in the same order nearly always, and telling them by their
  // addresses spares reading the text of every key of every button.
  std::vector<const QString*> layout;
  std::vector<qsizetype> under;
  QString layoutPrefix, layoutOwnerKey;
  // Counts the layouts met: entries taken under the layout in force lie under the same keys as
  // the store met now, which then need no comparing.
  quint64 layoutNumber = 0;
};

// The same entry to the bit. In line: a button's memo compares a hundred entries of every button,
// nearly all of them whole numbers, switches and colours.
inline bool SameEntry(const claValue& a, const claValue& b) {
  if (const qint64* x = a.If<qint64>()) {
    const qint64* y = b.If<qint64>();
    return y && *x == *y;
  }
  if (const bool* x = a.If<bool>()) {
    const bool* y = b.If<bool>();
    return y && *x == *y;
  }
  if (const claColor* x = a.If<claColor>()) {
    const claColor* y = b.If<claColor>();
    return y && *x == *y;
  }
  if (!(a == b)) return false;
  if (a.IsDouble()) {
    const double x = a.ToDouble(), y = b.ToDouble();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  if (a.IsDate()) {
    const double x = a.ToDate().seconds, y = b.ToDate().seconds;
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return true;
}

size_t HashOf(const QString* key, const claValue& v, size_t seed) {
  seed = qHashMulti(seed, quintptr(key), int(v.GetKind()));
  switch (v.GetKind()) {
    case claValue::Kind::String: return qHash(*v.StringPtr(), seed);
    case claValue::Kind::Double: return qHash(v.ToDouble(), seed);
    case claValue::Kind::Date: return qHash(v.ToDate().seconds, seed);
    case claValue::Kind::Color: return qHash(v.ToColor().packed, seed);
    case claValue::Kind::Boolean: return qHash(v.ToBoolean(), seed);
    case claValue::Kind::Integer: return qHash(v.ToInt64(), seed);
  }
  return seed;
}

// Whether a key may lie under `prefix` as the store compares keys (without letter case). Keys and
// prefixes are ASCII nearly always, compared here without the Unicode tables; a key with any other
// character counts as under it, which costs a memo hit at worst, never a wrong block.
bool MayBeUnder(QStringView key, QStringView prefix) {
  const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  const qsizetype n = prefix.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (i >= key.size()) {
      for (const QChar c : key)
        if (c.unicode() >= 0x80) return true;
      return false;
    }
    const char16_t c = key[i].unicode(), p = prefix[i].unicode();
    if (c >= 0x80 || p >= 0x80) return true;
    if (fold(c) != fold(p)) return false;
  }
  return true;
}
}  // namespace

std::array<QString, 4> claButton::Blocks() const {
  // Every block is made before the first is handed over: a record that fails to read leaves the
  // registry without half a button pending, which the next class of the run would take up.
  QString fontCss[4];
  // A look whose switches are all off is the normal look: its block is that one, not made again.
  const PassKeys& keys = KeysFor(Prefix());
  const claDynamicVariables& d = *Dyn();
  const auto changes = [&](int look) {
    const PassKeys::Look& l = keys.looks[size_t(look)];
    return d.GetBool(l.changeSingleBackground) || d.GetBool(l.changePadding) || d.GetBool(l.changeSingleBorder) ||
           d.GetBool(l.changeFont);
  };
  std::array<QString, 4> blocks;
  blocks[0] = PassCss(0, fontCss);
  for (int look = 1; look < 4; ++look) blocks[size_t(look)] = changes(look) ? PassCss(look, fontCss) : blocks[0];
  return blocks;
}

QString claButton::Export(claHtmlFile& /*file*/, claCreateWebsite& build) {
  const claDynamicVariables& d = *Dyn();
  const std::array<QString, 4>* blocks = nullptr;
  std::array<QString, 4> own;
  // A variant set reads entries of other names: those buttons make their blocks themselves.
  if (claDynamicVariables::VarSet() == 0) {
    auto& memo = build.RunCache.Memo<ButtonBlocksMemo>();
    std::shared_ptr<const claFontList> catalogue = claFontList::Current();
    const qsizetype catalogueSize = catalogue->Count();
    const qsizetype count = d.Count();
    bool sameLayout = memo.layoutPrefix == Prefix() && memo.layoutOwnerKey == mOwnerKey &&
                      qsizetype(memo.layout.size()) == count;
    if (sameLayout) {
      const QString* const* met = memo.layout.data();
      for (qsizetype i = 0; i < count; ++i)
        if (met[i] != &d.Key(i)) {
          sameLayout = false;
          break;
        }
    }
    if (!sameLayout) {
      memo.layoutPrefix = Prefix();
      memo.layoutOwnerKey = mOwnerKey;
      memo.layout.clear();
      memo.under.clear();
      ++memo.layoutNumber;
      const QStringView prefix(Prefix());
      for (qsizetype i = 0; i < count; ++i) {
        const QString& key = d.Key(i);
        memo.layout.push_back(&key);
        if (!MayBeUnder(key, prefix)) continue;
        if (key.size() == mOwnerKey.size() && key.compare(mOwnerKey, Qt::CaseInsensitive) == 0) continue;
        memo.under.push_back(i);
      }
    }
    // The entries under the prefix, by index, and the store's keys, which the layout holds now.
    const std::vector<qsizetype>& under = memo.under;
    const std::vector<const QString*>& keys = memo.layout;
    const auto same = [&](const ButtonBlocksMemo::Made& m) {
      if (m.catalogue != catalogue || m.catalogueSize != catalogueSize || m.entries.size() != under.size())
        return false;
      const qsizetype* at = under.data();
      const auto* entry = m.entries.data();
      const size_t n = under.size();
      if (m.layoutNumber != memo.layoutNumber)
        for (size_t k = 0; k < n; ++k)
          if (entry[k].first != keys[size_t(at[k])]) return false;
      for (size_t k = 0; k < n; ++k)
        if (!SameEntry(entry[k].second, d.ValueAt(at[k]))) return false;
      return true;
    };
    if (memo.last && same(*memo.last)) blocks = &memo.last->blocks;
    if (!blocks) {
      size_t hash = qHashMulti(0, quintptr(catalogue.get()), catalogueSize);
      for (const qsizetype i : under) hash = HashOf(keys[size_t(i)], d.ValueAt(i), hash);
      const ButtonBlocksMemo::Made* found = nullptr;
      for (auto [at, end] = memo.made.equal_range(hash); at != end && !found; ++at)
        if (same(at->second)) found = &at->second;
      if (!found) {
        ButtonBlocksMemo::Made made;
        made.blocks = Blocks();
        made.entries.reserve(under.size());
        for (const qsizetype i : under) made.entries.emplace_back(keys[size_t(i)], d.ValueAt(i));
        made.catalogue = std::move(catalogue);
        made.catalogueSize = catalogueSize;
        made.layoutNumber = memo.layoutNumber;
        found = &memo.made.emplace(hash, std::move(made))->second;
      }
      memo.last = found;
      blocks = &found->blocks;
    }
  } else {
    own = Blocks();
    blocks = &own;
  }
  const qint64 id = d.Lookup(u"Id", qint64(0)).ToInt64();
  claStylesheets& style = *build.Style;
  style.AddPseudoStyle(QString(), (*blocks)[0]);
  style.AddPseudoStyle(QStringLiteral("link"), (*blocks)[0]);
  style.AddPseudoStyle(QStringLiteral("visited"), (*blocks)[1]);
  style.AddPseudoStyle(QStringLiteral("hover"), (*blocks)[2]);
  style.AddPseudoStyle(QStringLiteral("active"), (*blocks)[3]);
  return style.AddPseudoStyleDone(id, QStringLiteral("buttonLink"));
}

QString claButton::ExportActive(claHtmlFile&, claCreateWebsite&, qint64, qint64) { return {}; }

void claButton::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}

void claButton::BuildPropertyRows(claPropertyRows& rows, bool) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = Dyn();
  const auto integer = [&](const char* caption, QStringView name) -> claPropertyRow& {
    claPropertyRow row = claPropertyRow::Bound(Kind::Text, d, QString::fromLatin1(caption), KeyOf(name));
    row.textType = claPropertyRow::TypeInteger;
    return rows.Append(std::move(row));
  };
  integer("ButtonPropertyWidth", u"Width").minimum = 0;
  integer("ButtonPropertyHeight", u"Height").minimum = 0;
  rows.Append(claPropertyRow::Bound(Kind::PopupAlignment, d, QStringLiteral("ButtonPropertyAlignment"),
                                    KeyOf(u"Alignment")));
  rows.AppendPart(mFont.get(), false);
  integer("ButtonPropertyArc", u"BorderArc").minimum = 0;
  rows.AddSeperator();
  rows.AppendPart(mPadding.get(), false);
  rows.AddSeperator();
  claPropertyRow background = claPropertyRow::Bound(Kind::SliderColor, d, QStringLiteral("ButtonPropertyBackgroundColor"),
                                                    KeyOf(u"BackgroundColor"));
  background.checkboxKey = KeyOf(u"HasBackgroundColor");
  rows.Append(std::move(background));
  claPropertyRow& border = integer("ButtonPropertyBorderWidth", u"BorderWidth");
  border.minimum = 0;
  border.checkboxKey = KeyOf(u"HasBorder");
  border.project = Base();  // the border colour row comes and goes with the check box
  if (d->Lookup(KeyOf(u"HasBorder"), false).ToBoolean())
    rows.Append(claPropertyRow::Bound(Kind::Color, d, QStringLiteral("ButtonPropertyBorderColor"), KeyOf(u"BorderColor")));
  rows.AppendPart(mEffects.get(), false);
}

namespace {
// The box's fill and border in its normal look, `height` tall; `b` is its border's width.
void DrawBox(claGraphics& g, const claDynamicVariables& d, const claItemPart& part, qint64 b, qint64 left, qint64 top,
             qint64 height) {
  const qint64 w = d.GetInt(part.KeyOf(u"Width"));
  const qint64 r = d.GetInt(part.KeyOf(u"BorderArc"));
  if (d.GetBool(part.KeyOf(u"HasBackgroundColor"))) {
    g.ForeColor = d.GetColor(part.KeyOf(u"BackgroundColor"));
    g.PenWidth = b;
    g.PenHeight = b;
    g.FillRoundRect(left, top, w, height, 2 * r, 2 * r);
  }
  if (d.GetBool(part.KeyOf(u"HasBorder")) && b > 0) {
    g.ForeColor = d.GetColor(part.KeyOf(u"BorderColor"));
    g.PenWidth = b;
    g.PenHeight = b;
    g.DrawRoundRect(left, top, w, height, 2 * r, 2 * r);
  }
}
}  // namespace

void claButton::Update(claGraphics& g, const QString& caption, qint64 left, qint64 top, bool /*flag*/) {
  const claDynamicVariables& d = *Dyn();
  const qint64 b = d.GetBool(KeyOf(u"HasBorder")) ? d.GetInt(KeyOf(u"BorderWidth")) : 0;
  const qint64 pl = d.GetInt(KeyOf(u"PaddingLeft"));
  const qint64 pt = d.GetInt(KeyOf(u"PaddingTop"));
  const qint64 pr = d.GetInt(KeyOf(u"PaddingRight"));
  const qint64 w = d.GetInt(KeyOf(u"Width"));
  DrawBox(g, d, *this, b, left, top, d.GetInt(KeyOf(u"Height")));
  mFont->SetGraphics(g);
  qint64 x = 0;
  switch (d.GetInt(KeyOf(u"Alignment"))) {
    case 0: x = b + pl; break;
    case 1: x = qint64(((double(w - pl - b) - g.StringWidth(caption) - double(pr) - double(b)) * 0.5) + double(pl + b)); break;
    case 2: x = qint64(double(w - pl - b) - g.StringWidth(caption) - double(pr) - double(b) + double(pl + b)); break;
    default: break;
  }
  const qint64 y = b + pt;
  mFont->DrawString(g, caption, left + x, top + y, g.TextSize, 0, false, -1, 0);
}

namespace {
// What the box keeps of its width and height for borders and paddings.
struct Frame {
  qint64 border, left, top, right, bottom;
};
Frame FrameOf(const claDynamicVariables& d, const claItemPart& part) {
  const qint64 b = d.GetBool(part.KeyOf(u"HasBorder")) ? std::max<qint64>(0, d.GetInt(part.KeyOf(u"BorderWidth"))) : 0;
  return {b, d.GetInt(part.KeyOf(u"PaddingLeft")), d.GetInt(part.KeyOf(u"PaddingTop")),
          d.GetInt(part.KeyOf(u"PaddingRight")), d.GetInt(part.KeyOf(u"PaddingBottom"))};
}
}  // namespace

QStringList claButton::CaptionLines(claGraphics& g, const QString& caption) const {
  const Frame f = FrameOf(*Dyn(), *this);
  const double room = double(std::max<qint64>(1, Dyn()->GetInt(KeyOf(u"Width")) - 2 * f.border - f.left - f.right));
  mFont->SetGraphics(g);
  claStyledText::PageMeasure measure(g);
  QString text = caption;
  text.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
  QStringList lines;
  for (const QString& own : text.split(u'\n'))
    for (const claLabelLines::Line& line : claLabelLines::Wrap(own, room, [&](const QString& s) { return measure.Width(s); }))
      lines << line.text;
  return lines;
}

qint64 claButton::CaptionLineHeight() const { return std::max<qint64>(1, mFont->Size()); }

qint64 claButton::HeightFor(qsizetype lines) const {
  const Frame f = FrameOf(*Dyn(), *this);
  const qint64 own = Dyn()->GetInt(KeyOf(u"Height"));
  return std::max(own, 2 * f.border + f.top + f.bottom + qint64(lines) * CaptionLineHeight());
}

QString claButton::LinesCss(qsizetype lines) const {
  const Frame f = FrameOf(*Dyn(), *this);
  const qint64 content = qint64(lines) * CaptionLineHeight();
  if (content <= Dyn()->GetInt(KeyOf(u"Height")) - 2 * f.border - f.top - f.bottom) return {};
  return QStringLiteral("min-height:") + QString::number(content) + QStringLiteral("px;");
}

void claButton::UpdateLines(claGraphics& g, const QStringList& lines, qint64 left, qint64 top) {
  const claDynamicVariables& d = *Dyn();
  const Frame f = FrameOf(d, *this);
  const qint64 w = d.GetInt(KeyOf(u"Width"));
  DrawBox(g, d, *this, f.border, left, top, HeightFor(lines.size()));
  mFont->SetGraphics(g);
  claStyledText::PageMeasure measure(g);
  const qint64 inner = w - 2 * f.border - f.left - f.right;
  const qint64 lineHeight = CaptionLineHeight();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const double width = measure.Width(lines[i]);
    qint64 x = f.border + f.left;
    switch (d.GetInt(KeyOf(u"Alignment"))) {
      case 1: x += qint64((double(inner) - width) * 0.5); break;
      case 2: x += qint64(double(inner) - width); break;
      default: break;
    }
    mFont->DrawString(g, lines[i], left + x, top + f.border + f.top + qint64(i) * lineHeight, g.TextSize, 0, false, -1, 0);
  }
}

namespace {
// Named references a caption may use; others would not be understood by every browser.
const QSet<QString>& KnownEntities() {
  static const QSet<QString> names = {
      QStringLiteral("amp"),    QStringLiteral("lt"),     QStringLiteral("gt"),     QStringLiteral("quot"),   QStringLiteral("apos"),   QStringLiteral("nbsp"),   QStringLiteral("shy"),
      QStringLiteral("copy"),   QStringLiteral("reg"),    QStringLiteral("trade"),  QStringLiteral("hellip"), QStringLiteral("mdash"),  QStringLiteral("ndash"),  QStringLiteral("euro"),
      QStringLiteral("pound"),  QStringLiteral("yen"),    QStringLiteral("cent"),   QStringLiteral("sect"),   QStringLiteral("deg"),    QStringLiteral("middot"), QStringLiteral("bull"),
      QStringLiteral("laquo"),  QStringLiteral("raquo"),  QStringLiteral("lsaquo"), QStringLiteral("rsaquo"), QStringLiteral("ldquo"),  QStringLiteral("rdquo"),  QStringLiteral("bdquo"),
      QStringLiteral("lsquo"),  QStringLiteral("rsquo"),  QStringLiteral("sbquo"),  QStringLiteral("times"),  QStringLiteral("divide"), QStringLiteral("plusmn"), QStringLiteral("larr"),
      QStringLiteral("rarr"),   QStringLiteral("uarr"),   QStringLiteral("darr"),   QStringLiteral("hearts"), QStringLiteral("auml"),   QStringLiteral("ouml"),   QStringLiteral("uuml"),
      QStringLiteral("Auml"),   QStringLiteral("Ouml"),   QStringLiteral("Uuml"),   QStringLiteral("szlig"),  QStringLiteral("eacute"), QStringLiteral("egrave"), QStringLiteral("agrave"),
      QStringLiteral("aacute"), QStringLiteral("ccedil"), QStringLiteral("ntilde"), QStringLiteral("oacute"), QStringLiteral("uacute"), QStringLiteral("iacute"), QStringLiteral("ecirc"),
  };
  return names;
}

// The length of the character reference at `at` ("&...;"), or 0 when there is none to keep.
qsizetype ReferenceLength(const QString& text, qsizetype at) {
  static const QRegularExpression reference(
      QStringLiteral("\\G&(?:#([0-9]{1,7})|#[xX]([0-9A-Fa-f]{1,6})|([A-Za-z][A-Za-z0-9]{1,15}));"));
  const QRegularExpressionMatch m = reference.match(text, at);
  if (!m.hasMatch()) return 0;
  if (m.hasCaptured(3)) return KnownEntities().contains(m.captured(3)) ? m.capturedLength() : 0;
  const uint code = m.hasCaptured(1) ? m.captured(1).toUInt() : m.captured(2).toUInt(nullptr, 16);
  // Only characters a page may hold: no NUL, no C0/C1 control, no surrogate, nothing beyond Unicode.
  const bool allowed = (code >= 0x20 || code == 0x09 || code == 0x0A) && !(code >= 0x7F && code <= 0x9F) &&
                       !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF;
  return allowed ? m.capturedLength() : 0;
}
}  // namespace

QString claButton::CaptionHtml(const QString& caption) {
  static const QRegularExpression tag(QStringLiteral("\\G<(/?)(b|i|u|em|strong|br)\\s*(/?)>"),
                                      QRegularExpression::CaseInsensitiveOption);
  // Nearly every caption is plain text with single blanks between its words, which passes as it is.
  if (!caption.startsWith(u' ') && !caption.contains(QStringLiteral("  ")) &&
      std::none_of(caption.begin(), caption.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'<' || u == u'&' || u == u'>' || u == u'"' || u == u'\'';
      }))
    return caption;
  QString out;
  out.reserve(caption.size() + 16);
  std::vector<QString> open;
  // The caption's blanks as the editor lays them out (claLabelLines::PageBlanks): one that starts
  // a line or follows an ordinary blank is a fixed one, so that a run shows whole.
  bool fixNext = true;
  for (qsizetype i = 0; i < caption.size();) {
    const QChar c = caption[i];
    if (c == u' ') {
      out += fixNext ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
      fixNext = !fixNext;
      ++i;
      continue;
    }
    // A tag of emphasis leaves the blanks' count as it is; every character ends a run.
    const bool fixBefore = fixNext;
    fixNext = false;
    if (c == u'<') {
      const QRegularExpressionMatch m = tag.match(caption, i);
      if (m.hasMatch()) {
        const QString name = m.captured(2).toLower();
        const bool closing = !m.captured(1).isEmpty(), selfClosing = !m.captured(3).isEmpty();
        if (name == QLatin1String("br") && !closing) {
          out += QStringLiteral("<br>");
          i += m.capturedLength();
          fixNext = true;
          continue;
        }
        if (name != QLatin1String("br") && !closing && !selfClosing) {
          fixNext = fixBefore;
          open.push_back(name);
          out += u'<' + name + u'>';
          i += m.capturedLength();
          continue;
        }
        if (closing && !selfClosing) {
          const auto it = std::find(open.rbegin(), open.rend(), name);
          if (it != open.rend()) {
            fixNext = fixBefore;
            // Elements left open inside the one closed end with it, so the markup stays nested.
            while (open.back() != name) {
              out += QStringLiteral("</") + open.back() + u'>';
              open.pop_back();
            }
            out += QStringLiteral("</") + name + u'>';
            open.pop_back();
            i += m.capturedLength();
            continue;
          }
        }
      }
      out += QStringLiteral("&lt;");
    } else if (c == u'&') {
      if (const qsizetype n = ReferenceLength(caption, i); n > 0) {
        out += QStringView(caption).mid(i, n);
        i += n;
        continue;
      }
      out += QStringLiteral("&amp;");
    } else if (c == u'>') {
      out += QStringLiteral("&gt;");
    } else if (c == u'"') {
      out += QStringLiteral("&quot;");
    } else if (c == u'\'') {
      out += QStringLiteral("&#39;");
    } else {
      out += c;
    }
    ++i;
  }
  while (!open.empty()) {
    out += QStringLiteral("</") + open.back() + u'>';
    open.pop_back();
  }
  return out;
}

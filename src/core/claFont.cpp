#include "claFont.h"
#include "claThreadLocals.h"
#include "claPropertyTable.h"

#include "ColorLibrary.h"
#include "Multilingual.h"
#include "StringUtils.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFontList.h"
#include "claFontTemplates.h"
#include "claFontUi.h"
#include "claGraphics.h"
#include "claPropertyRows.h"
#include "claProject.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {
constexpr QChar kSeparator(13);
const QLatin1String kEndOfLine("\n");

bool IsStyleSwitch(QStringView key) {
  for (const char16_t* k : {claFont::kBold, claFont::kItalic, claFont::kUnderline, claFont::kStrike})
    if (key.compare(QStringView(k), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool IsParagraphKey(QStringView key) {
  return key.compare(QStringView(claFont::kLineSpace), Qt::CaseInsensitive) == 0 ||
         key.compare(QStringView(claFont::kAlignment), Qt::CaseInsensitive) == 0;
}

QString EnableKeyOf(QStringView key) {
  if (IsStyleSwitch(key)) return QString::fromUtf16(claFont::kStyleEnabled);
  return key.toString() + QLatin1String("Enabled");
}

// Generic families are CSS keywords: quoted, they would name a font called "sans-serif" and the
// fallback would never apply.
bool IsGenericFamily(const QString& name) {
  static const QStringList generic{QStringLiteral("serif"),   QStringLiteral("sans-serif"),
                                   QStringLiteral("monospace"), QStringLiteral("cursive"),
                                   QStringLiteral("fantasy"), QStringLiteral("system-ui")};
  return generic.contains(name, Qt::CaseInsensitive);
}

// A font name as a single-quoted CSS string. Names come from project files and the user, so
// quotes, backslashes, line ends and angle brackets (a "</style>" would end the style element)
// are escaped and cannot leave the string.
QString CssString(const QString& name) {
  QString out;
  out.reserve(name.size() + 2);
  out += QLatin1Char('\'');
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (u == '\'' || u == '\\') {
      out += QLatin1Char('\\');
      out += c;
    } else if (u < 0x20 || u == 0x7F || u == '<' || u == '>') {
      out += QLatin1Char('\\') + QString::number(u, 16) + QLatin1Char(' ');
    } else {
      out += c;
    }
  }
  out += QLatin1Char('\'');
  return out;
}

struct WeightRow {
  const char* text;
  int weight;
};
// First match wins, so "ExtraLight" is listed before "Light".
constexpr WeightRow kWeights[] = {{"Thin", 100},     {"Hairline", 100}, {"UltraLight", 100}, {"ExtraLight", 100},
                                  {"Light", 300},    {"Book", 300},     {"Medium", 500},     {"SemiBold", 600},
                                  {"DemiBold", 600}, {"Heavy", 800},    {"Black", 800},      {"ExtraBold", 800},
                                  {"UltraBold", 900}, {"Fat", 900},     {"Poster", 900}};

int DetectWeight(QString name) {
  name.remove(QLatin1Char(' '));
  name.remove(QLatin1Char('-'));
  for (const WeightRow& row : kWeights)
    if (name.contains(QLatin1String(row.text), Qt::CaseInsensitive)) return row.weight;
  return 0;
}

bool SameValue(const claValue& a, const claValue& b) {
  if (a.IsString() && b.IsString()) return a.ToString().compare(b.ToString(), Qt::CaseInsensitive) == 0;
  const bool aNumber = a.IsInteger() || a.IsDouble();
  const bool bNumber = b.IsInteger() || b.IsDouble();
  if (aNumber && bNumber) {
    if (a.IsInteger() && b.IsInteger()) return a.ToInt64() == b.ToInt64();
    return a.ToDouble() == b.ToDouble();
  }
  return a == b;
}
}  // namespace

namespace {
constexpr const char16_t* kSwitches[] = {claFont::kFontEnabled,   claFont::kColorEnabled,    claFont::kSizeEnabled,
                                         claFont::kStyleEnabled,  claFont::kLineSpaceEnabled, claFont::kAlignmentEnabled};
constexpr const char16_t* kStyles[] = {claFont::kBold, claFont::kItalic, claFont::kUnderline, claFont::kStrike};
}  // namespace

QString claFont::DefaultFontList() {
  return QStringLiteral("Helvetica Neue") + kSeparator + QStringLiteral("Helvetica") + kSeparator +
         QStringLiteral("Arial") + kSeparator + QStringLiteral("sans-serif");
}

claFont::claFont(claDynamicVariables* store, const QString& prefix, claProject* project, bool hasParagraph,
                 bool hasTextAlignJustified)
    : claItemPart(store, prefix, project) {
  if (!store) throw claNilObjectException(QStringLiteral("A text style needs its owner's store."));
  mHasParagraph = hasParagraph;
  mHasTextAlignJustified = hasTextAlignJustified;
  AddPartDefaults(kFontEnabled, "font", [&]() -> QString { return prefix + u'/' + QString::number(hasParagraph); },
                  [&](claPropertyTable& t) { Declare(t, prefix, hasParagraph, hasTextAlignJustified); });
  // A file of format 2 or lower styled text only by what its records hold: every switch its
  // records lack is on. Its stores are new while it is read, so nothing earlier is overwritten.
  if (project && project->OpenOldFontHack)
    for (const char16_t* k : kSwitches) store->Assign(KeyOf(k), true);
}

void claFont::Declare(claPropertyTable& t, const QString& prefix, bool hasParagraph, bool) {
  static const claValue kFontList(DefaultFontList());
  for (const char16_t* k : kSwitches) t.Add(prefix, k, false);
  t.Add(prefix, kFont, kFontList);
  t.Add(prefix, kColor, claColor());
  t.Add(prefix, kSize, kDefaultSize);
  for (const char16_t* k : kStyles) t.Add(prefix, k, false);
  t.Add(prefix, kTemplateFont, qint64(0));
  if (hasParagraph) {
    t.Add(prefix, kLineSpace, kDefaultLineSpace);
    t.Add(prefix, kAlignment, qint64(0));
  }
}

claFont::claFont(const claFont& shown, claFont* parent)
    : claItemPart(shown.Dyn(), shown.Prefix(), shown.Base()), ParentFont(parent),
      mHasParagraph(shown.mHasParagraph), mHasTextAlignJustified(shown.mHasTextAlignJustified) {}

claFont::~claFont() = default;

// --- Effective values -------------------------------------------------------------------------

const claFont* claFont::MasterTemplate() const {
  return Base() ? Base()->FontTemplates().GetFont(claFontTemplates::kMaster) : nullptr;
}

namespace {
claThreadLocal<std::vector<const claFont*>> tAskedChain;

// Runs `ask` with the list of styles asked. The chain is a few entries long and an export reads
// attributes by the thousand: one list per thread spares an allocation per read. A read that
// starts while the thread's list is in use (none does today) gets a list of its own.
template <class Ask>
auto WithAskedList(Ask ask) {
  std::vector<const claFont*>& chain = *tAskedChain;
  thread_local bool inUse = false;
  if (inUse) {
    std::vector<const claFont*> asked;
    return ask(asked);
  }
  inUse = true;
  chain.clear();
  struct Release {
    ~Release() { inUse = false; }
  } release;
  return ask(chain);
}
}  // namespace

claValue claFont::GetAttribute(QStringView key) const {
  return WithAskedList([&](std::vector<const claFont*>& asked) { return Resolve(key, asked); });
}

claValue claFont::OwnValueOrDefault(QStringView key) const {
  const QString k = KeyOf(key);
  if (Dyn()->HasKey(k) || Dyn()->HasKeyVs(k)) return Dyn()->Value(k);
  // Only a style without paragraph values lacks keys, and only these two.
  if (key.compare(QStringView(kLineSpace), Qt::CaseInsensitive) == 0) return kDefaultLineSpace;
  if (key.compare(QStringView(kAlignment), Qt::CaseInsensitive) == 0) return qint64(0);
  return Dyn()->Value(k);  // a key no style has: the store's key-not-found error
}

namespace {
// The value keys a style resolves and the group whose enable flag decides where each is read.
enum Attribute { kAttrFont, kAttrColor, kAttrSize, kAttrBold, kAttrItalic, kAttrUnderline, kAttrStrike,
                 kAttrLineSpace, kAttrAlignment, kAttrCount };
constexpr std::array<const char16_t*, kAttrCount> kAttributeNames = {
    claFont::kFont,   claFont::kColor,  claFont::kSize,      claFont::kBold,     claFont::kItalic,
    claFont::kUnderline, claFont::kStrike, claFont::kLineSpace, claFont::kAlignment};
constexpr std::array<const char16_t*, kAttrCount> kEnableNames = {
    claFont::kFontEnabled,  claFont::kColorEnabled, claFont::kSizeEnabled,      claFont::kStyleEnabled,
    claFont::kStyleEnabled, claFont::kStyleEnabled, claFont::kStyleEnabled,     claFont::kLineSpaceEnabled,
    claFont::kAlignmentEnabled};

// The attribute `key` names, or -1 for a key of no group. Callers pass the named constants, so the
// address answers before the text is compared.
int AttributeOf(QStringView key) {
  for (int i = 0; i < kAttrCount; ++i)
    if (key.utf16() == kAttributeNames[size_t(i)]) return i;
  for (int i = 0; i < kAttrCount; ++i)
    if (key.compare(QStringView(kAttributeNames[size_t(i)]), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The keys of the styles of one prefix as handles, made once per thread and prefix: an export
// resolves a handful of attributes through two or three styles for every run of every text, and a
// handle is found by one comparison where a key text is folded and hashed at every read.
struct PrefixKeys {
  QString prefix;
  std::array<claPropertyKey, kAttrCount> value;
  std::array<claPropertyKey, kAttrCount> enabled;
  claPropertyKey templateFont;
};

claThreadLocal<std::vector<std::unique_ptr<PrefixKeys>>> tPrefixKeys;

const PrefixKeys& KeysOf(const QString& prefix) {
  // A site's styles use a few dozen prefixes; the table is capped so that no run of odd prefixes
  // makes it grow without end.
  constexpr size_t kCap = 64;
  std::vector<std::unique_ptr<PrefixKeys>>& table = *tPrefixKeys;
  thread_local size_t next = 0;
  thread_local PrefixKeys* last = nullptr;
  // A style's prefix shares its characters with the copy kept here: the address answers before
  // the text is compared.
  const auto same = [&prefix](const QString& kept) {
    return (kept.constData() == prefix.constData() && kept.size() == prefix.size()) || kept == prefix;
  };
  if (last && same(last->prefix)) return *last;
  for (const auto& keys : table)
    if (same(keys->prefix)) return *(last = keys.get());
  auto keys = std::make_unique<PrefixKeys>();
  keys->prefix = prefix;
  for (size_t i = 0; i < kAttrCount; ++i) {
    keys->value[i] = claPropertyKey(QString(prefix + QStringView(kAttributeNames[i])));
    keys->enabled[i] = claPropertyKey(QString(prefix + QStringView(kEnableNames[i])));
  }
  keys->templateFont = claPropertyKey(QString(prefix + QStringView(claFont::kTemplateFont)));
  if (table.size() < kCap) {
    table.push_back(std::move(keys));
    last = table.back().get();
  } else {
    table[next] = std::move(keys);
    last = table[next].get();
    next = (next + 1) % kCap;
  }
  return *last;
}
}  // namespace

claFont::Answer claFont::Answering(QStringView key, std::vector<const claFont*>& asked) const {
  if (std::find(asked.begin(), asked.end(), this) != asked.end()) {
    // A damaged file may have templates that name each other: end at the master template, or,
    // when the master itself is in the loop, at what this style stores.
    const claFont* master = MasterTemplate();
    if (master && std::find(asked.begin(), asked.end(), master) == asked.end()) return master->Answering(key, asked);
    return {this, false};
  }
  asked.push_back(this);

  // A style without paragraph values takes them from elsewhere whatever its flags say; nothing
  // is written, since reads also run on build threads.
  const int attribute = AttributeOf(key);
  const bool paragraphKey =
      attribute >= 0 ? attribute == kAttrLineSpace || attribute == kAttrAlignment : IsParagraphKey(key);
  const bool ownGroup = mHasParagraph || !paragraphKey;
  // Valid until the next prefix is looked up, which only the next style of the chain does.
  const PrefixKeys* keys = attribute >= 0 ? &KeysOf(Prefix()) : nullptr;
  if (ownGroup) {
    if (keys) {
      if (Dyn()->GetBool(keys->enabled[size_t(attribute)])) return {this, true};
    } else if (Dyn()->GetBool(KeyOf(EnableKeyOf(key)))) {
      return {this, true};
    }
  }
  if (ParentFont) return ParentFont->Answering(key, asked);
  if (Base()) {
    const claFontTemplates& templates = Base()->FontTemplates();
    const claFont* source = templates.GetFont(keys ? Dyn()->GetInt(keys->templateFont) : Dyn()->GetInt(KeyOf(kTemplateFont)));
    if (!source) source = templates.GetFont(claFontTemplates::kMaster);
    if (source) return source->Answering(key, asked);
  }
  // A style of no project (a clipboard's, a test's) has no templates to ask.
  return {this, false};
}

claValue claFont::AnswerOf(const Answer& answer, QStringView key) {
  if (!answer.enabled) return answer.font->OwnValueOrDefault(key);
  const int attribute = AttributeOf(key);
  if (attribute >= 0) return answer.font->Dyn()->Value(KeysOf(answer.font->Prefix()).value[size_t(attribute)]);
  return answer.font->Dyn()->Value(answer.font->KeyOf(key));
}

claValue claFont::Resolve(QStringView key, std::vector<const claFont*>& asked) const {
  return AnswerOf(Answering(key, asked), key);
}

void claFont::StyleSwitches(bool& bold, bool& italic, bool& underline, bool& strike) const {
  // The four switches share one enable flag, so the style that answers one answers all four: the
  // chain of styles is walked once for them.
  const Answer answer = WithAskedList([&](std::vector<const claFont*>& asked) { return Answering(kBold, asked); });
  bold = AnswerOf(answer, kBold).ToBoolean();
  italic = AnswerOf(answer, kItalic).ToBoolean();
  underline = AnswerOf(answer, kUnderline).ToBoolean();
  strike = AnswerOf(answer, kStrike).ToBoolean();
}

QStringList claFont::FontFamilies() const { return GetAttribute(kFont).ToString().split(kSeparator); }

// --- CSS ------------------------------------------------------------------------------------------

namespace {
// The CSS font-family list of `fontList` (names joined by the separator) and the weight its first
// name implies.
QString FamilyList(const claFontList& catalogue, const QString& fontList, int& weight) {
  QStringList entries;
  weight = 0;
  bool first = true;
  for (const QString& name : fontList.split(kSeparator)) {
    if (name.isEmpty()) continue;
    if (IsGenericFamily(name)) {
      entries << name.toLower();
    } else {
      const std::optional<QString> ps = catalogue.FontPsName(name);
      if (ps && ps->compare(name, Qt::CaseInsensitive) != 0) entries << CssString(*ps);
      entries << CssString(name);
      const std::optional<QString> family = catalogue.FontFamily(name);
      if (family && family->compare(name, Qt::CaseInsensitive) != 0) entries << CssString(*family);
    }
    if (first) weight = DetectWeight(name);
    first = false;
  }

  return entries.join(QLatin1Char(','));
}

// The font-family list of the style last exported on this thread, with the weight its first name
// implies. A site's styles name a few font lists over and over, and looking each name up in the
// catalogue costs more than the rest of the block. The catalogue is only read once it is current,
// so its pointer and size tell whether an answer still holds.
struct FamilyCss {
  std::shared_ptr<const claFontList> catalogue;
  qsizetype catalogueSize = -1;
  QString fontList;
  QString css;
  int weight = 0;
};
claThreadLocal<FamilyCss> tLastFamilyCss;
}  // namespace

const QString& claFont::FamiliesCss(int& weight) const {
  std::shared_ptr<const claFontList> catalogue = claFontList::Current();
  const QString fontList = GetAttribute(kFont).ToString();
  FamilyCss& last = *tLastFamilyCss;
  if (last.catalogue != catalogue || last.catalogueSize != catalogue->Count() || last.fontList != fontList) {
    last.css = FamilyList(*catalogue, fontList, last.weight);
    last.fontList = fontList;
    last.catalogueSize = catalogue->Count();
    last.catalogue = std::move(catalogue);
  }
  weight = last.weight;
  return last.css;
}

QString claFont::ExportFace() const {
  int weight = 0;
  return QLatin1String("font-family:") + FamiliesCss(weight) + QLatin1Char(';') + kEndOfLine + QLatin1String("font-size:") +
         StringUtils::Number(Size()) + QLatin1String("px;") + kEndOfLine;
}

QString claFont::Export(bool withLineSpace) const {
  int weight = 0;
  const QString families = FamiliesCss(weight);

  const qint64 size = Size();
  bool bold = false, italic = false, underline = false, strike = false;
  StyleSwitches(bold, italic, underline, strike);

  QString css;
  css.reserve(256);
  css += QLatin1String("font-family:") + families + QLatin1Char(';') + kEndOfLine;
  css += QLatin1String("font-size:") + StringUtils::Number(size) + QLatin1String("px;") + kEndOfLine;
  css += QLatin1String("color:") + ColorLibrary::GetCodeOfColor(GetAttribute(kColor).ToColor(), true) +
         QLatin1Char(';') + kEndOfLine;
  css += QLatin1String("line-height:") + StringUtils::Number(withLineSpace ? size + LineSpace() : size) +
         QLatin1String("px;") + kEndOfLine;
  if (weight > 0)
    css += QLatin1String("font-weight:") + StringUtils::Number(weight) + QLatin1Char(';') + kEndOfLine;
  else
    css += (bold ? QLatin1String("font-weight:bold;") : QLatin1String("font-weight:normal;")) + kEndOfLine;
  css += (italic ? QLatin1String("font-style:italic;") : QLatin1String("font-style:normal;")) + kEndOfLine;
  if (underline || strike) {
    QStringList words;
    if (underline) words << QStringLiteral("underline");
    if (strike) words << QStringLiteral("line-through");
    css += QLatin1String("text-decoration:") + words.join(QLatin1Char(' ')) + QLatin1Char(';') + kEndOfLine;
  } else {
    css += QLatin1String("text-decoration:none;") + kEndOfLine;
  }
  return css;
}

QString claFont::ExportParagraph(bool withLineSpace) const {
  QString css;
  switch (GetAttribute(kAlignment).ToInt64()) {
    case 0: css += QLatin1String("text-align:left;") + kEndOfLine; break;
    case 1: css += QLatin1String("text-align:center;") + kEndOfLine; break;
    case 2: css += QLatin1String("text-align:right;") + kEndOfLine; break;
    case 3:
      css += (mHasTextAlignJustified ? QLatin1String("text-align:justify;") : QLatin1String("text-align:left;")) +
             kEndOfLine;
      break;
    default: break;
  }
  const qint64 size = Size();
  css += QLatin1String("line-height:") + QString::number(withLineSpace ? size + LineSpace() : size) +
         QLatin1String("px;") + kEndOfLine;
  return css;
}

// --- Comparison -------------------------------------------------------------------------------

bool claFont::Equals(const claFont& other) const {
  const claDynamicVariables& a = *Dyn();
  const claDynamicVariables& b = *other.Dyn();
  auto same = [&](const char16_t* k) { return SameValue(a.Value(KeyOf(k)), b.Value(other.KeyOf(k))); };
  for (const char16_t* k : {kFontEnabled, kFont, kColorEnabled, kColor, kSizeEnabled, kSize, kStyleEnabled, kBold,
                            kItalic, kUnderline, kStrike, kTemplateFont})
    if (!same(k)) return false;
  if (a.HasKey(KeyOf(kLineSpace)) && b.HasKey(other.KeyOf(kLineSpace)))
    if (!same(kLineSpaceEnabled) || !same(kLineSpace)) return false;
  if (a.HasKey(KeyOf(kAlignment)) && b.HasKey(other.KeyOf(kAlignment)))
    if (!same(kAlignmentEnabled) || !same(kAlignment)) return false;
  return true;
}

// --- Drawing ------------------------------------------------------------------------------------

QString claFont::GetFontForGraphics() const {
  const std::shared_ptr<const claFontList> catalogue = claFontList::Current();
  for (const QString& name : FontFamilies()) {
    if (name.isEmpty()) continue;
    if (catalogue->FontPsName(name)) return name;
    if (const std::optional<QString> activated = claFontList::ActivatedFont(name)) return *activated;
  }
  return QString();
}

void claFont::SetGraphics(claGraphics& g) const {
  g.TextFont = GetFontForGraphics();
  g.ForeColor = GetAttribute(kColor).ToColor();
  g.TextSize = Size();
  g.Bold = GetAttribute(kBold).ToBoolean();
  g.Italic = GetAttribute(kItalic).ToBoolean();
  g.Underline = GetAttribute(kUnderline).ToBoolean();
  g.Strike = GetAttribute(kStrike).ToBoolean();
}

void claFont::DrawCursor(claGraphics& g, qint64 x, qint64 y, qint64 height) const {
  g.ForeColor = claColor(0, 0, 0);
  g.FillRect(x, y, 1, height);
}

void claFont::DrawString(claGraphics& g, const QString& text, qint64 x, qint64 y, qint64 height,
                         qint64 spaceWidth, bool showCursor, qint64 selStart, qint64 selLength) const {
  const claColor remembered = g.ForeColor;
  QString first = text, selected, last;
  if (selLength >= 1) {
    const qint64 start = std::clamp<qint64>(selStart, 0, text.size());
    first = text.left(start);
    selected = text.mid(start, selLength);
    last = text.mid(std::min<qint64>(start + selLength, text.size()));
  }
  // Halves round away from zero, as the line layout of the callers does.
  const qint64 top = qint64(std::round((double(height) - double(g.TextHeight())) * 0.5));
  const qint64 baseline = y + g.TextAscent() + top;

  g.DrawString(first, x, baseline, 0, false);
  if (!selected.isEmpty()) {
    double extra = 0;
    if (spaceWidth >= 1 && selected.endsWith(QLatin1Char(' ')))
      extra = std::trunc(double(spaceWidth) - g.StringWidth(QStringLiteral(" ")));
    const double firstWidth = g.StringWidth(first);
    g.ForeColor = claColor::FromQColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
    g.FillRect(x + qint64(firstWidth), y, qint64(g.StringWidth(selected) + extra + 1), height);
    g.ForeColor = remembered;
    g.DrawString(selected, qint64(double(x) + firstWidth), baseline, 0, false);
  }
  if (!last.isEmpty()) g.DrawString(last, qint64(double(x) + g.StringWidth(first + selected)), baseline, 0, false);
  if (showCursor && selStart >= 0 && selStart < text.size() && selLength <= 0) {
    DrawCursor(g, qint64(double(x) + g.StringWidth(text.left(selStart))), y, height);
    g.ForeColor = remembered;
  }
}

// --- Property row ---------------------------------------------------------------------------------

QString claFont::PropertyCaption() const {
  return PropertyDescription.isEmpty() ? Multilingual::GetString(QStringLiteral("FontPropertyFontStyle"))
                                       : PropertyDescription;
}

void claFont::Event_BuildProperties(claPropertyRows* rows, bool) {
  if (!rows) throw claNilObjectException(QStringLiteral("No property section for the text style row."));
  claPropertyRow row;
  row.kind = claPropertyRow::Kind::FontButton;
  row.store = Dyn();
  if (PropertyDescription.isEmpty()) row.captionKey = QStringLiteral("FontPropertyFontStyle");
  row.caption = PropertyCaption();
  row.project = Base();
  row.part = this;
  rows->Append(std::move(row));
}

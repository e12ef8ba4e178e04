/*
 * Keeps one run of formatted text: cuts it into words, measures them, works out the font in force,
 * compares and copies the run, and writes its settings as data attributes. The settings sit in a
 * store the run owns, laid out by one key table shared by the runs, and the run's own font is a
 * view over that store. SetText fills the word list and the four measure lists together, and
 * CalculateWidth then fills the widths, measuring through the chain of fonts that EffectiveFont
 * builds. Index 0 of these lists is a placeholder, so loops over words start at 1.
 */
#include "claStyle.h"
#include "claPropertyTable.h"

#include "ColorLibrary.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claGraphics.h"
#include "claProject.h"

namespace {
// The keys DeclareRun adds after the font's own. Equals walks this list, so a key declared there
// but absent here would let two runs that differ in it pass as equal.
constexpr const char16_t* kRunKeys[] = {u"HasLink", u"Link", u"TextType", u"ListPadding", u"ListHasPicture",
                                        u"ListPictureId"};

// An integer 20 and a double 20.0 count as the same. Two integers are compared as integers because
// doubles merge neighbours above 2^53: 9007199254740993 would equal 9007199254740992.
bool SameStored(const claValue& a, const claValue& b) {
  const bool aNumber = a.IsInteger() || a.IsDouble();
  const bool bNumber = b.IsInteger() || b.IsDouble();
  if (aNumber && bNumber) {
    if (a.IsInteger() && b.IsInteger()) return a.ToInt64() == b.ToInt64();
    return a.ToDouble() == b.ToDouble();
  }
  // Text compares with letter case: a link's address may depend on it.
  return a == b;
}

QString Escaped(QString text) {
  // The ampersand goes first: replaced last, it would also hit the entities just written and turn
  // &quot; into &amp;quot;.
  text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  return text;
}

QString TrueFalse(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// Both failures throw, so callers get a usable reference and need no null check.
claFont& Template(claProject* project, qint64 id) {
  if (!project) throw claNilObjectException(QStringLiteral("A text run without a project has no text style templates."));
  claFont* font = project->FontTemplates().GetFont(id);
  if (!font) throw claNilObjectException(QStringLiteral("The project has no text style template %1.").arg(id));
  return *font;
}
}  // namespace

void claStyle::DeclareRun(claPropertyTable& t) {
  // The empty prefix and the two flags match those the constructors pass to claFont, so that the
  // view finds the keys declared here. The order of declaration matters too: Duplicate checks it
  // with StartsWith before it copies a store whole.
  claFont::Declare(t, QString(), true, true);
  t.Add(u"HasLink", false);
  t.Add(u"Link", QByteArray());
  t.Add(u"TextType", qint64(0));
  t.Add(u"ListPadding", qint64(20));
  t.Add(u"ListHasPicture", false);
  t.Add(u"ListPictureId", qint64(0));
}

namespace {
const claOwnerKind& RunKind() {
  // Built on first use and then shared, so a new run does not declare its keys again.
  static const claOwnerKind kind(&claStyle::DeclareRun);
  return kind;
}
}  // namespace

// The measure lists and WordText start with one entry, the unused index 0. mFont points into the
// store, which is declared before it in the class and therefore destroyed after it.
claStyle::claStyle(claProject* project, claFont* linkFont)
    : mDyn(std::make_unique<claDynamicVariables>(nullptr, RunKind().Table())), WordDrawHeight(1, 0), WordDrawWidth(1, 0),
      WordDrawX(1, 0), WordDrawY(1, 0), WordText(QString()), mLinkFont(linkFont), mProject(project) {
  mFont = std::make_unique<claFont>(mDyn.get(), QString(), project, true, true);
  TempCharCount = -1;
}

claStyle::claStyle(claProject* project, claFont* linkFont, std::unique_ptr<claDynamicVariables> copied)
    : mDyn(std::move(copied)), WordDrawHeight(1, 0), WordDrawWidth(1, 0), WordDrawX(1, 0), WordDrawY(1, 0),
      WordText(QString()), mLinkFont(linkFont), mProject(project) {
  mFont = std::make_unique<claFont>(mDyn.get(), QString(), project, true, true);
  TempCharCount = -1;
}

// Defined here because the header only forward-declares claDynamicVariables, and its unique_ptr
// needs the complete type to delete it.
claStyle::~claStyle() = default;

void claStyle::AppendWord(const QString& word) {
  WordText.append(word);
  WordDrawWidth.push_back(0);
  WordDrawHeight.push_back(0);
  WordDrawX.push_back(0);
  WordDrawY.push_back(0);
}

// Replaces the text and resets the word geometry to zero, so widths must be calculated again. "a
// b" gives two words, "a " and "b", in lists of three entries; an empty text leaves just index 0.
void claStyle::SetText(const QString& text) {
  TempCharCount = -1;
  if (OwnerStamp) ++*OwnerStamp;
  TempText = text;
  // A word ends after each separator; the rest after the last one is a word as well. Counted
  // first, so that the word list and the four measure lists are made at their size at once
  // instead of growing word by word for every run a project loads.
  const auto separator = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\t'; };
  const qsizetype n = text.size();
  qsizetype words = 0;
  for (qsizetype i = 0; i < n; ++i)
    if (separator(text.at(i))) ++words;
  // Text that ends in a separator has no further word: "a " counts one, "a b" two.
  if (n > 0 && !separator(text.at(n - 1))) ++words;
  WordText.clear();
  WordText.reserve(words + 1);
  WordText.append(QString());
  WordDrawWidth.assign(size_t(words) + 1, 0);
  WordDrawHeight.assign(size_t(words) + 1, 0);
  WordDrawX.assign(size_t(words) + 1, 0);
  WordDrawY.assign(size_t(words) + 1, 0);
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    if (separator(text.at(i))) {
      WordText.append(text.mid(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < n) WordText.append(text.mid(start));
}

// A pair never straddles two words, since words are cut only after separators, so looking back
// within the word is enough. An "a", a surrogate pair and a blank are four code units but count as
// 3.
qint64 claStyle::GetCharCount() {
  if (TempCharCount >= 0) return TempCharCount;
  qint64 count = 0;
  // Only the second half of a complete pair is passed over: text from a paste or a damaged file
  // may hold a lone half, which must still occupy a position or the caret could not reach it.
  for (qsizetype w = 1; w < WordText.size(); ++w) {
    const QString& word = WordText.at(w);
    for (qsizetype i = 0; i < word.size(); ++i)
      if (!(word.at(i).isLowSurrogate() && i > 0 && word.at(i - 1).isHighSurrogate())) ++count;
  }
  TempCharCount = count;
  return count;
}

void claStyle::CalculateWidth(claGraphics& g) {
  // Must come before the first StringWidth, so that the blank and the words are measured in the
  // run's effective font.
  SetGraphics(g);
  MaxWordWidth = 0;
  SpaceWidth = g.StringWidth(QStringLiteral(" "));
  for (qsizetype w = 1; w < WordText.size(); ++w) {
    // The cast drops the fraction: a word 12.9 wide is kept as 12.
    const qint64 width = static_cast<qint64>(g.StringWidth(WordText.at(w).trimmed()));
    WordDrawWidth[static_cast<size_t>(w)] = width;
    if (width > MaxWordWidth) MaxWordWidth = width;
  }
}

claStyle::EffectiveFont::EffectiveFont(const claStyle& run) : mTop(&run.Font()) {
  static const claPropertyKey kTextType(u"TextType"), kHasLink(u"HasLink");
  // Type and link flag come from the run's own store, even while Font() shows another style.
  const qint64 type = run.mDyn->GetInt(kTextType);
  if (type >= 1 && type <= 6) {
    // Heading types 1 to 6 map to template ids -5 to -10, so type 2 takes -6. Other values add no
    // heading layer.
    mHeading.emplace(Template(run.Font().Base(), -4 - type), &run.Font());
    mTop = &*mHeading;
  }
  if (!run.mDyn->GetBool(kHasLink)) return;
  if (!run.mLinkFont) throw claNilObjectException(QStringLiteral("A linked text run has no link style."));
  // Each layer gets the one below as its parent: own font, heading if any, link template, link
  // style on top. The template comes from the link style's project, not the run's.
  mLinkTemplate.emplace(Template(run.mLinkFont->Base(), claFontTemplates::kLink), mTop);
  mLink.emplace(*run.mLinkFont, &*mLinkTemplate);
  mTop = &*mLink;
}

// The result is built directly in the caller's object; mTop may point into that object's own
// members, so it could not simply be copied.
claStyle::EffectiveFont claStyle::GetFontWithTemplates() const { return EffectiveFont(*this); }

void claStyle::SetGraphics(claGraphics& g) { GetFontWithTemplates()->SetGraphics(g); }

bool claStyle::Equals(const claStyle& other) const {
  // Compares the runs' own fonts, not a style set through SetFont; text and geometry play no part.
  if (!mFont->Equals(*other.mFont)) return false;
  for (const char16_t* key : kRunKeys)
    if (!SameStored(mDyn->Value(key), other.mDyn->Value(key))) return false;
  return true;
}

std::unique_ptr<claStyle> claStyle::Duplicate() const {
  // Texts cut runs in two at every insertion and selection: the copy takes the store whole, with
  // its entries in their order, as a new run's defaults overwritten by every value would have
  // made it. Unless an entry left the store (or a variant set is active): then the long way.
  std::unique_ptr<claStyle> copy;
  if (claDynamicVariables::VarSet() == 0 && mDyn->StartsWith(RunKind().Table())) {
    // The constructor used here is private, out of reach for make_unique.
    copy.reset(new claStyle(mFont->Base(), mLinkFont, mDyn->Duplicate(nullptr)));
  } else {
    copy = std::make_unique<claStyle>(mFont->Base(), mLinkFont);
    mDyn->CopyValuesToDyn(copy->mDyn.get());
  }
  // Words and geometry are copied instead of calling SetText, which would zero the measures. The
  // copy has no OwnerStamp, shows its own font and counts its characters afresh.
  copy->TempText = TempText;
  for (qsizetype w = 1; w < WordText.size(); ++w) {
    const size_t i = static_cast<size_t>(w);
    copy->WordText.append(WordText.at(w));
    copy->WordDrawWidth.push_back(WordDrawWidth[i]);
    copy->WordDrawHeight.push_back(WordDrawHeight[i]);
    copy->WordDrawX.push_back(WordDrawX[i]);
    copy->WordDrawY.push_back(WordDrawY[i]);
  }
  return copy;
}

QString claStyle::GetStyle(bool paragraphOnly) const {
  const claDynamicVariables& d = *mDyn;
  QStringList parts;
  auto add = [&parts](const char* name, const QString& value) {
    parts << QString::fromLatin1(name) + QStringLiteral("=\"") + Escaped(value) + QLatin1Char('"');
  };
  auto number = [&d](const char16_t* key) { return QString::number(d.GetInt(key)); };
  add("data-alignmentenabled", TrueFalse(d.GetBool(u"AlignmentEnabled")));
  add("data-alignment", number(u"Alignment"));
  add("data-lineSpaceenabled", TrueFalse(d.GetBool(u"LineSpaceEnabled")));
  add("data-linespace", number(u"LineSpace"));
  if (paragraphOnly) return parts.join(QLatin1Char(' ')) + QLatin1Char(' ');
  add("data-fontenabled", TrueFalse(d.GetBool(u"FontEnabled")));
  // A raw carriage return in HTML would be read back as a line feed, so a marker stands for it:
  // "a\rb" becomes "a#chr13#b". The marker holds nothing that Escaped changes.
  add("data-font", d.GetString(u"Font").replace(QLatin1Char('\r'), QLatin1String("#chr13#")));
  add("data-templatefont", number(u"TemplateFont"));
  add("data-colorenabled", TrueFalse(d.GetBool(u"ColorEnabled")));
  add("data-color", ColorLibrary::GetCodeOfColor(d.GetColor(u"Color"), false));
  add("data-sizeenabled", TrueFalse(d.GetBool(u"SizeEnabled")));
  add("data-size", number(u"Size"));
  add("data-styleenabled", TrueFalse(d.GetBool(u"StyleEnabled")));
  add("data-bold", TrueFalse(d.GetBool(u"Bold")));
  add("data-italic", TrueFalse(d.GetBool(u"Italic")));
  add("data-underline", TrueFalse(d.GetBool(u"Underline")));
  add("data-strike", TrueFalse(d.GetBool(u"Strike")));
  add("data-texttype", number(u"TextType"));
  add("data-listpadding", number(u"ListPadding"));
  add("data-listpictureid", number(u"ListPictureId"));
  add("data-linkenabled", TrueFalse(d.GetBool(u"HasLink")));
  add("data-link", d.GetString(u"Link").replace(QLatin1Char('\t'), QLatin1String("#chr9#")));
  return parts.join(QLatin1Char(' '));
}

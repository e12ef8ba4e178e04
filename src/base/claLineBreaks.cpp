#include "claLineBreaks.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <functional>

namespace {
bool PrintableAscii(QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E; }
bool AsciiAlphanumeric(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}
bool Blank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool OneOf(QChar c, const char* set) {
  for (; *set; ++set)
    if (c.unicode() == char16_t(*set)) return true;
  return false;
}

// The browsers' pair table between two printable ASCII characters (`twoBefore` is the one
// before `before`, or a null character).
bool AsciiPair(QChar twoBefore, QChar before, QChar after) {
  if (before == u'-' && after.unicode() >= u'0' && after.unicode() <= u'9') return AsciiAlphanumeric(twoBefore);
  if (before == u'-') return !OneOf(after, "!$),./:;?]}");
  if (before == u'?') return !OneOf(after, "!\"'),./:;?]}");
  if (OneOf(before, "!\"#%&)*+,.:;=>\\]|}~")) return OneOf(after, "(<[{");
  return false;
}

// Letters and digits of ASCII never meet a break between them: a word of them alone has none.
bool PlainAscii(QStringView text) {
  for (const QChar c : text)
    if (!AsciiAlphanumeric(c)) return false;
  return true;
}

// Chromium's tailoring of the Unicode rule (its newer revision), which Qt's finder does not share:
// - After a hyphen that follows a Hebrew letter, a line breaks only before another Hebrew letter
//   ("שלום-עולם" breaks after the "-", "שלום-😀" does not; Qt never breaks there).
// - A hyphen at a word's start stays with the letters after it ("x ‐abc", "x -עולם").
// - The small kana and the prolonged sound mark (class CJ) are ideographs, as the browser's
//   line-break: auto (normal) takes them: a line may break before "ェ" of "カフェ".
// Between two printable ASCII characters the pair table below decides, as in the browser.
bool HebrewLetter(QChar c) { return c.isLetter() && c.script() == QChar::Script_Hebrew; }
bool Hyphen(QChar c) {
  switch (c.unicode()) {
    case 0x002D: case 0x00AD: case 0x058A: case 0x05BE: case 0x1400: case 0x1806:
    case 0x2010: case 0x2012: case 0x2013: case 0x2E17: case 0x2E1A:
      return true;
    default:
      return false;
  }
}
bool Mark(QChar c) {
  const QChar::Category k = c.category();
  return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}
bool SmallKana(QChar c) {
  switch (c.unicode()) {
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049: case 0x3063: case 0x3083: case 0x3085:
    case 0x3087: case 0x308E: case 0x3095: case 0x3096: case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7:
    case 0x30A9: case 0x30C3: case 0x30E3: case 0x30E5: case 0x30E7: case 0x30EE: case 0x30F5: case 0x30F6:
    case 0x30FC:
      return true;
    default:
      return (c.unicode() >= 0x31F0 && c.unicode() <= 0x31FF) || (c.unicode() >= 0xFF67 && c.unicode() <= 0xFF70);
  }
}
// A letter of an alphabet (the classes AL and HL), not of a script that breaks between its
// characters or by a dictionary. Surrogates are none.
bool AlphabetLetter(QChar c) {
  if (!c.isLetter()) return false;
  switch (c.script()) {
    case QChar::Script_Han: case QChar::Script_Hiragana: case QChar::Script_Katakana: case QChar::Script_Hangul:
    case QChar::Script_Bopomofo: case QChar::Script_Yi: case QChar::Script_Thai: case QChar::Script_Lao:
    case QChar::Script_Khmer: case QChar::Script_Myanmar:
      return false;
    default:
      return true;
  }
}
// What may stand before a word-initial hyphen: a blank, a line end, a no-break space or nothing.
bool WordStart(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(0x00A0) || c == QChar(0x202F) ||
         c == QChar(0x2007) || c == QChar(0x200B) || c == QChar(0x2060) || c == QChar(0xFEFF);
}
// The base letter of the character before p, past its combining marks; -1 when there is none.
qsizetype BaseBefore(QStringView text, qsizetype p) {
  qsizetype i = p - 1;
  while (i >= 0 && Mark(text.at(i))) --i;
  return i;
}
bool AfterHebrewHyphen(QStringView text, qsizetype p) {
  if (!Hyphen(text.at(p - 1))) return false;
  const qsizetype base = BaseBefore(text, p - 1);
  return base >= 0 && HebrewLetter(text.at(base));
}
bool AfterWordInitialHyphen(QStringView text, qsizetype p) {
  const QChar hyphen = text.at(p - 1);
  return (hyphen == u'-' || hyphen == QChar(0x2010)) && (p == 1 || WordStart(text.at(p - 2))) &&
         AlphabetLetter(text.at(p));
}
enum class Tailoring {
  None,      // the finder's answer stands
  Never,     // no break
  AsLetter,  // the finder's answer for a copy that has a Latin letter before the hyphen
  AsKana,    // ... for a copy whose small kana are ordinary kana
};
Tailoring TailoringAt(QStringView text, qsizetype p) {
  if (SmallKana(text.at(p)) || SmallKana(text.at(p - 1))) return Tailoring::AsKana;
  if (AfterHebrewHyphen(text, p)) return HebrewLetter(text.at(p)) ? Tailoring::AsLetter : Tailoring::Never;
  if (AfterWordInitialHyphen(text, p)) return Tailoring::Never;
  return Tailoring::None;
}

// Between two printable ASCII characters the pair table decides alone: a word of them needs no
// Unicode finder.
bool PrintableAsciiOnly(QStringView text) {
  for (const QChar c : text)
    if (!PrintableAscii(c) && !Blank(c)) return false;
  return true;
}
}  // namespace

std::vector<qsizetype> claLineBreaks::Inside(QStringView text) {
  std::vector<qsizetype> out;
  if (text.size() < 2 || PlainAscii(text)) return out;
  std::vector<bool> unicode(size_t(text.size()) + 1, false);
  if (!PrintableAsciiOnly(text)) {
    const auto ask = [&unicode](const QString& copy, const std::function<bool(qsizetype)>& counts) {
      QTextBoundaryFinder finder(QTextBoundaryFinder::Line, copy);
      for (qsizetype p = finder.toNextBoundary(); p > 0 && p < copy.size(); p = finder.toNextBoundary())
        if (counts(p))
          unicode[size_t(p)] =
              finder.boundaryReasons() & (QTextBoundaryFinder::BreakOpportunity | QTextBoundaryFinder::SoftHyphen);
    };
    ask(text.toString(), [](qsizetype) { return true; });
    QString tailored = text.toString();
    std::vector<bool> asked(size_t(text.size()) + 1, false);
    bool any = false;
    for (qsizetype p = 1; p < text.size(); ++p) {
      const Tailoring t = TailoringAt(text, p);
      if (t == Tailoring::None) continue;
      unicode[size_t(p)] = false;
      if (t == Tailoring::Never) continue;
      any = asked[size_t(p)] = true;
      if (t == Tailoring::AsLetter) tailored[BaseBefore(text, p - 1)] = u'a';
      if (SmallKana(text.at(p))) tailored[p] = QChar(0x3042);
      if (SmallKana(text.at(p - 1))) tailored[p - 1] = QChar(0x3042);
    }
    if (any) ask(tailored, [&asked](qsizetype p) { return bool(asked[size_t(p)]); });
  }
  for (qsizetype p = 1; p < text.size(); ++p) {
    const QChar before = text.at(p - 1), after = text.at(p);
    if (Blank(before) || Blank(after)) continue;
    const bool breaks = PrintableAscii(before) && PrintableAscii(after)
                            ? AsciiPair(p >= 2 ? text.at(p - 2) : QChar(), before, after)
                            : bool(unicode[size_t(p)]);
    if (breaks) out.push_back(p);
  }
  return out;
}

bool claLineBreaks::Between(QStringView before, QStringView after) {
  if (before.isEmpty() || after.isEmpty()) return false;
  // The two halves of one character never part.
  if (before.back().isHighSurrogate() && after.front().isLowSurrogate()) return false;
  // Enough of each side for every rule above (a letter, its marks and a hyphen before the place;
  // the character after it with its marks), never starting or ending inside a surrogate pair.
  qsizetype take = std::min<qsizetype>(before.size(), 8);
  if (take < before.size() && before.at(before.size() - take).isLowSurrogate()) ++take;
  qsizetype give = std::min<qsizetype>(after.size(), 4);
  if (give < after.size() && after.at(give - 1).isHighSurrogate()) ++give;
  const QString joined = before.right(take).toString() + after.left(give).toString();
  for (const qsizetype p : Inside(joined))
    if (p == take) return true;
  return false;
}

#include "claLineBreaks.h"

#include <QTextBoundaryFinder>
#include <algorithm>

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
    const QString copy = text.toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, copy);
    for (qsizetype p = finder.toNextBoundary(); p > 0 && p < text.size(); p = finder.toNextBoundary())
      if (finder.boundaryReasons() & (QTextBoundaryFinder::BreakOpportunity | QTextBoundaryFinder::SoftHyphen))
        unicode[size_t(p)] = true;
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
  // Enough of each side for the pair and the character before it; a surrogate pair stays whole.
  const qsizetype take = std::min<qsizetype>(before.size(), 3);
  const QString joined = before.right(take).toString() + after.left(std::min<qsizetype>(after.size(), 2)).toString();
  for (const qsizetype p : Inside(joined))
    if (p == take) return true;
  return false;
}

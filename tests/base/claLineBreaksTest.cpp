// The line-break rule against the places Chromium breaks words (claLineBreakCases), and the rule
// for two pieces that meet (Between) against the rule for the whole text.
#include "claLineBreaks.h"

#include "base/claLineBreakCases.h"

#include <gtest/gtest.h>

namespace {
std::string Positions(const std::vector<qsizetype>& positions) {
  std::string out;
  for (const qsizetype p : positions) out += std::to_string(p) + ' ';
  return out;
}
}  // namespace

// Regression: a Hebrew hyphenated word never broke after its "-" and "カフェ" never before its
// "ェ" in the editor, where Chromium breaks both, so the editor's lines were longer than the page's.
TEST(LineBreaks, WordsBreakWhereChromiumBreaksThem) {
  for (const claLineBreakCase& c : claLineBreakCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Positions(claLineBreaks::Inside(c.text)), Positions(c.breaks));
  }
}

// Regression: two pieces that met inside a surrogate pair (a run boundary between the halves of
// an emoji) could be told a break. Every place of every case, split into the two sides: Between
// answers what Inside answers there, and never inside a pair.
TEST(LineBreaks, TwoPiecesBreakWhereTheWholeTextBreaks) {
  for (const claLineBreakCase& c : claLineBreakCases()) {
    const std::vector<qsizetype> inside = claLineBreaks::Inside(c.text);
    for (qsizetype p = 1; p < c.text.size(); ++p) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(p));
      const bool pairHalves = c.text.at(p - 1).isHighSurrogate() && c.text.at(p).isLowSurrogate();
      const bool expected = !pairHalves && std::find(inside.begin(), inside.end(), p) != inside.end();
      if (c.text.at(p - 1) == u' ' || c.text.at(p) == u' ') continue;  // the blank's own place
      EXPECT_EQ(claLineBreaks::Between(QStringView(c.text).left(p), QStringView(c.text).mid(p)), expected);
    }
  }
  // A pair split by the caller, with nothing else on either side.
  EXPECT_FALSE(claLineBreaks::Between(u"\xD83D", u"\xDE00"));
  EXPECT_FALSE(claLineBreaks::Between(QString::fromUtf16(u"a\xD83D"), QString::fromUtf16(u"\xDE00" "b")));
}

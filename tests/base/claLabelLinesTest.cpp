// A label's blanks as the site's page holds them and lays them out: runs kept by no-break spaces,
// what is left collapsing into one breakable blank, a leading blank kept only where the label
// starts. The editor's layout and the export read the same rule, so a label with runs of blanks
// has the browser's lines in the editor.
#include "claLabelLines.h"

#include <gtest/gtest.h>

namespace {
constexpr char16_t kFixed = 0x00A0;

// "_" stands for the no-break space in the tables.
QString Shown(QString text) { return text.replace(QChar(kFixed), u'_'); }
QString Typed(const char16_t* text) { return QString::fromUtf16(text).replace(u'_', QChar(kFixed)); }

// One unit a character: a line of `width` holds that many.
double Units(const QString& text) { return double(text.size()); }
}  // namespace

TEST(LabelLines, BlanksTheMarkupKeeps) {
  using S = claLabelLines::Start;
  const struct {
    const char16_t* typed;
    S start;
    const char16_t* page;
  } cases[] = {
      {u"a b", S::Label, u"a b"},
      {u"a  b", S::Label, u"a _b"},
      {u"a   b", S::Label, u"a _ b"},
      {u"a    b", S::Label, u"a _ _b"},
      {u" a", S::Label, u"_a"},
      {u"  a", S::Label, u"_ a"},
      {u" a", S::Continued, u" a"},
      {u"  a", S::Continued, u" _a"},
      {u"a \t b", S::Label, u"a \t b"},  // a tab breaks the run: the page collapses all three
      {u"a_ b", S::Label, u"a_ b"},      // a typed no-break space stays one, the blank after it ordinary
      {u"a  ", S::Label, u"a _"},
      {u"", S::Label, u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Shown(claLabelLines::PageBlanks(Typed(c.typed), c.start)), Shown(Typed(c.page)))
        << Shown(Typed(c.typed)).toStdString();
}

TEST(LabelLines, TheLinesOfALabelWithRunsOfBlanks) {
  const struct {
    const char* name;
    const char16_t* typed;
    double width;
    std::vector<const char16_t*> lines;
  } cases[] = {
      {"single blanks collapse as before", u"ab cd", 5, {u"ab cd"}},
      {"a run widens the line and adds one", u"ab   cd", 5, {u"ab _", u"cd"}},
      {"a run inside a line is drawn whole", u"ab   cd", 7, {u"ab _ cd"}},
      {"a leading blank takes its room", u" abcd", 4, {u"_abc", u"d"}},
      {"tabs and line ends collapse into one blank", u"ab\t\n cd", 5, {u"ab cd"}},
      {"a typed no-break space joins its words", u"ab_cd ef", 5, {u"ab_cd", u"ef"}},
      {"blanks at the end hang past the line", u"abcd ", 4, {u"abcd"}},
      {"a kept blank at the end opens a line where it does not fit", u"abcd  ", 5, {u"abcd", u"_"}},
      {"an empty label is one empty line", u"", 4, {u""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList lines;
    for (const claLabelLines::Line& line : claLabelLines::Wrap(Typed(c.typed), c.width, &Units)) lines << Shown(line.text);
    QStringList expected;
    for (const char16_t* line : c.lines) expected << QString::fromUtf16(line);
    EXPECT_EQ(lines, expected);
  }
}

TEST(LabelLines, WordsSplitAtEveryRunOfCollapsingWhiteSpace) {
  EXPECT_EQ(claLabelLines::Words(QStringLiteral("  a \t\r\n b\fc ")), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(claLabelLines::Words(Typed(u"_a_ b")), (QStringList{Typed(u"_a_"), "b"}));
  EXPECT_TRUE(claLabelLines::Words(QStringLiteral(" \t ")).isEmpty());
}

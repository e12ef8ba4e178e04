// Placing the user's code snippets into freshly generated page code.
#include "claCodeSnippet.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claPlaceCodeSnippetEngineTextFile.h"
#include "claProject.h"
#include "claTextFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Runs snippets through the engine and compares the finished page text. A fixture test fills the
// list, and Place hands it to the engine of a real text file, closes that file and reads it back
// from disk. Snippets work in list order, each on the text the earlier ones left. The last test
// calls the engine's uniqueness check directly, without a file.
std::unique_ptr<claCodeSnippet> Snippet(const QString& code, const QString& before, const QString& after) {
  auto s = std::make_unique<claCodeSnippet>(std::make_unique<claDynamicVariables>());
  s->Dyn().Assign(u"Code", code);
  s->Dyn().Assign(u"Before", before);
  s->Dyn().Assign(u"After", after);
  return s;
}

class Snippets : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  claProject project;
  // Members are initialized in the order they are declared, so temp and project must stay above
  // site, which uses both.
  claCreateWebsite site{&project, temp.path() + QStringLiteral("/out"), BuildKind::Export};
  std::vector<std::unique_ptr<claCodeSnippet>> list;

  // The text of a page file written with `text` and the snippets of `list`.
  QString Place(const QString& text) {
    claTextFile file(temp.path() + QStringLiteral("/page.html"), {}, QStringConverter::Utf8);
    file.PlaceCodeSnippetsEngine = std::make_unique<claPlaceCodeSnippetEngineTextFile>(&file, &site);
    file.PlaceCodeSnippetsEngine->Snippet = &list;
    file.Buffer() = text;
    // The file is read back from disk below, so the snippets must be placed and the text written
    // by the time this returns.
    file.Close();
    QFile f(file.OutputFile());
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  }
};
}  // namespace

TEST_F(Snippets, AnchorsFixThePlaceOfTheCode) {
  // In the first row "b" and "ab" each occur three times and "cab" once, so the code goes behind
  // "cab". In the half-character row "ab" occurs twice; adding just the shared second unit would
  // give a false single match, while the whole character is not in the text.
  const struct {
    const char* name;
    const char* text;
    const char* before;
    const char* after;
    const char* result;
  } cases[] = {
      {"shortest unique tail of Before", "xab yab zcab", "zcab", "", "xab yab zcab[C]"},
      {"a head of After when Before is too short", "<b>one</b><i>two</i>", "b", "<i>t", "<b>one</b>[C]<i>two</i>"},
      {"Before and After together", "ab-cd ab+cd ab-ce", "ab", "-cd", "ab[C]-cd ab+cd ab-ce"},
      {"letter case is ignored", "<DIV id=x>", "<div ", "", "<DIV [C]id=x>"},
      {"not placeable: a tail that is missing", "abc abc", "zz", "abc", "abc abc"},
      {"overlapping occurrences count", "aaaa", "aa", "", "aaaa"},
      // U+1F200 and U+1F600 share their second UTF-16 unit; anchors grow by whole characters.
      {"half of another character is no match", "\xF0\x9F\x88\x80" "ab ab", "\xF0\x9F\x98\x80" "ab", "",
       "\xF0\x9F\x88\x80" "ab ab"},
      {"one non-BMP character is too short an anchor", "a\xF0\x9F\x98\x80" "b", "\xF0\x9F\x98\x80", "",
       "a\xF0\x9F\x98\x80" "b"},
  };
  for (const auto& k : cases) {
    // The list lives as long as the fixture, so a snippet left from the previous row would be
    // placed again.
    list.clear();
    list.push_back(Snippet(QStringLiteral("[C]"), QString::fromUtf8(k.before), QString::fromUtf8(k.after)));
    EXPECT_EQ(Place(QString::fromUtf8(k.text)), QString::fromUtf8(k.result)) << k.name;
  }
}

TEST_F(Snippets, AnEmptyFileTakesTheFirstCodeAndLaterSnippetsAreSearchedInIt) {
  list.push_back(Snippet(QStringLiteral("<p>first</p>"), QStringLiteral("whatever"), QString()));
  // "p>" also occurs in the closing tag of the first code, so only the full "<p>" is unique.
  list.push_back(Snippet(QStringLiteral("[2]"), QStringLiteral("<p>"), QString()));
  EXPECT_EQ(Place(QString()), QStringLiteral("<p>[2]first</p>"));
}

TEST_F(Snippets, TwoSnippetsWithOneAnchorStandInReverseOrder) {
  list.push_back(Snippet(QStringLiteral("[1]"), QStringLiteral("<body>"), QString()));
  // The first code already stands right behind the anchor, and this one is inserted between the
  // two.
  list.push_back(Snippet(QStringLiteral("[2]"), QStringLiteral("<body>"), QString()));
  EXPECT_EQ(Place(QStringLiteral("<html><body></body>")), QStringLiteral("<html><body>[2][1]</body>"));
}

// A snippet whose place is gone is left out of the file, but the build keeps a note of it.
TEST_F(Snippets, ASnippetWithoutAPlaceIsLeftOutAndNoted) {
  list.push_back(Snippet(QStringLiteral("lost()"), QStringLiteral("nowhere"), QStringLiteral("either")));
  EXPECT_EQ(Place(QStringLiteral("<html></html>")), QStringLiteral("<html></html>"));
  ASSERT_EQ(site.UnplacedCodeSnippets.size(), 1);
  EXPECT_TRUE(site.UnplacedCodeSnippets[0].endsWith(QStringLiteral("\tlost()")));
}

TEST(SnippetEngine, CheckUniqueCountsOccurrences) {
  claPlaceCodeSnippetEngineTextFile engine(nullptr, nullptr);
  engine.Text = QStringLiteral("abcabc");
  EXPECT_EQ(engine.CheckUnique(QStringLiteral("x")), -1);
  // The result is not a count: 1 means exactly one occurrence, 0 several and -1 none. "ABC" gives
  // 0 because it matches at positions 0 and 3 when case is ignored.
  EXPECT_EQ(engine.CheckUnique(QStringLiteral("ca")), 1);
  EXPECT_EQ(engine.CheckUnique(QStringLiteral("ABC")), 0);
  EXPECT_EQ(engine.CheckUnique(QString()), -1);
}

// The escaping rules, as tables of cases; their round trip through real PHP and JavaScript is in
// tests/integration.
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claProject.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct Case {
  const char16_t* input;
  const char16_t* output;
};

class Escaping : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  claProject project;
  claCreateWebsite c{&project, temp.path(), BuildKind::Preview};
};
}  // namespace

TEST_F(Escaping, HtmlText) {
  const Case cases[] = {
      {u"a<b & \"c\"", u"a&lt;b &amp; &quot;c&quot;"},
      {u"&amp;", u"&amp;amp;"},
      {u"   ", u"&nbsp; &nbsp;"},
      {u"    ", u"&nbsp; &nbsp; "},
      {u" x", u"&nbsp;x"},
      {u"a  b", u"a &nbsp;b"},
      {u"it's\nok", u"it's\nok"},
      {u"", u""},
  };
  for (const Case& k : cases) EXPECT_EQ(claCreateWebsite::GetHtmlString(QString::fromUtf16(k.input)), QString::fromUtf16(k.output));
}

// Regression: the part of a consent after its link began with a fixed blank, which glued the link
// to the next word where the editor broke the line between them.
TEST_F(Escaping, HtmlTextAfterOtherTextOfItsLabelKeepsAnOrdinaryFirstBlank) {
  const Case cases[] = {
      {u" und mehr", u" und mehr"},
      {u"  und", u" &nbsp;und"},
      {u"a  b", u"a &nbsp;b"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(claCreateWebsite::GetHtmlString(QString::fromUtf16(k.input), claLabelLines::Start::Continued),
              QString::fromUtf16(k.output));
}

TEST_F(Escaping, HtmlAttributesKeepBlanksAndEscapeBothQuotes) {
  EXPECT_EQ(claCreateWebsite::GetHtmlAttributeString(QStringLiteral("a  \"b\" 'c' <d>&")),
            QStringLiteral("a  &quot;b&quot; &#39;c&#39; &lt;d&gt;&amp;"));
}

// The text goes into double-quoted strings of PHP and of JavaScript alike.
TEST_F(Escaping, PhpArguments) {
  const Case cases[] = {
      {u"a\r\nb", u"a\\nb"},
      {u"a\r\nb\nc\rd", u"a\\nb\\nc\\nd"},  // every line end, whatever kind the text mixes
      {u"\\", u"\\\\"},
      {u"\"", u"\\\""},
      {u"'", u"\\x27"},  // "\'" would stay two characters in PHP's double quotes
      {u"$x", u"\\$x"},
      {u"</script>", u"\\x3C/script>"},
  };
  for (const Case& k : cases) EXPECT_EQ(c.GetPhpArgumentString(QString::fromUtf16(k.input)), QString::fromUtf16(k.output));
}

TEST_F(Escaping, PhpStringsEscapeWhatDoubleQuotesRead) {
  EXPECT_EQ(c.GetPhpString(QStringLiteral("a \"b\" \\ $c 'd'\n")), QStringLiteral("a \\\"b\\\" \\\\ \\$c 'd'\n"));
}

TEST_F(Escaping, HtmlInPhpTurnsLineEndsIntoBreaksAndKeepsATypedBackslashN) {
  EXPECT_EQ(c.GetHtmlPhpString(QStringLiteral("one\ntwo\r\nthree")), QStringLiteral("one<br>two<br>three"));
  // A user's backslash followed by "n" is text, not a line end.
  EXPECT_EQ(c.GetHtmlPhpString(QStringLiteral("C:\\new")), QStringLiteral("C:\\\\new"));
  EXPECT_EQ(c.GetHtmlPhpString(QStringLiteral("<b>\"$x\"")), QStringLiteral("&lt;b&gt;&quot;\\$x&quot;"));
}

TEST_F(Escaping, JavaScriptStringsCannotCloseTheStringOrTheScript) {
  const QString hostile = QStringLiteral("'\"\\\r\n</script><!--") + QChar(0) + QChar(0x2028);
  const QString out = claCreateWebsite::GetJavaScriptString(hostile);
  EXPECT_EQ(out, QStringLiteral("\\'\\\"\\\\\\r\\n\\x3C/script>\\x3C!--\\x00\\u2028"));
  EXPECT_FALSE(out.contains(u"</"));
}

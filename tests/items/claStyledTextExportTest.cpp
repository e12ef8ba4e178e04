// The page markup of a rich text, its link state classes and the HTML for the web text editor.
#include "StyledTextFixture.h"
#include "TextKernelPaths.h"
#include "claCreateWebsite.h"
#include "claEffects.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claStyle.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

namespace {
const QString kLinkTo = QStringLiteral("q~3\t0\thttp://example.com/?a=1&b=2|");

class StyledTextExport : public StyledTextTest {
 protected:
  QTemporaryDir temp;
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    owner.Assign(u"Id", qint64(7));
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("home")));
    site = std::make_unique<claCreateWebsite>(&project, temp.path() + QStringLiteral("/out"), BuildKind::Export);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(project.Page.back().get()), QDateTime::currentDateTime(),
                                         QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), project.Page.back().get(), &project);
  }

  // The body written, with every registered class reduced to its prefix.
  QString Exported() {
    const qsizetype before = html->BodyText().size();
    text->Export(*html, *site, 1, 2);
    QString body = html->BodyText().mid(before);
    static const QRegularExpression name(QStringLiteral("class=\"(paragraph|headline|list|text|link)[^\"]*\""));
    return body.replace(name, QStringLiteral("class=\"\\1\""));
  }
  // The characters between a one-run text's start tag and its end tag: a span, or a link.
  QString ExportedRunText(bool link) {
    const QString body = Exported();
    const QString open = link ? QStringLiteral("class=\"link\">") : QStringLiteral("<span class=\"text\">");
    const qsizetype from = body.indexOf(open);
    if (from < 0) return QStringLiteral("(no %1 in %2)").arg(open, body);
    const qsizetype to = body.lastIndexOf(link ? QStringLiteral("</a>") : QStringLiteral("</span>"));
    return body.mid(from + open.size(), to - from - open.size());
  }
};

// The tests of characters to escape at every place of a run, and of line ends and characters
// beyond ASCII in the markup, run on each path of the text kernels.
class StyledTextExportOnEachKernelPath : public OnEachTextKernelPath<StyledTextExport> {};
SOLVANTO_ON_EACH_TEXT_KERNEL_PATH(StyledTextExportOnEachKernelPath);
}  // namespace

TEST_F(StyledTextExport, MarkupOfParagraphsListsAndLinks) {
  const struct {
    const char* name;
    std::vector<std::pair<QString, QString>> runs;
    QString html;
  } cases[] = {
      {"one paragraph", {{"Hello", ""}}, R"(<p class="paragraph"><span class="text">Hello</span></p>)"},
      {"a heading ends with its line break",
       {{"Title\r", "t~3~20~0|"}},
       R"(<h3 class="headline"><span class="text">Title<br></span></h3>)"},
      {"an empty paragraph keeps a line break",
       {{"\r", ""}},
       R"(<p class="paragraph"><span class="text"><br></span></p>)"},
      {"two bullets share one list",
       {{"a\r", "t~9~20~0|"}, {"b\r", "t~9~20~0|"}},
       R"(<div class="list"><ul class="list"><li class="list"><span class="text">a<br></span></li>)"
       R"(<li class="list"><span class="text">b<br></span></li></ul></div>)"},
      {"a change of list kind closes the list first",
       {{"a\r", "t~9~20~0|"}, {"b", "t~8~20~0|"}},
       R"(<div class="list"><ul class="list"><li class="list"><span class="text">a<br></span></li></ul></div>)"
       R"(<div class="list"><ol class="list"><li class="list"><span class="text">b</span></li></ol></div>)"},
      {"an unmarked list", {{"a", "t~7~20~0|"}},
       R"(<div class="list"><ul class="list" ><li class="list"><span class="text">a</span></li></ul></div>)"},
      {"tabs keep their width", {{"a\tb", ""}},
       "<p class=\"paragraph\"><span class=\"text\">a<span style=\"white-space:pre\">\t</span>b</span></p>"},
      {"blanks and markup characters", {{" x  <&\">", ""}},
       R"(<p class="paragraph"><span class="text">&nbsp;x &nbsp;&lt;&amp;&quot;&gt;</span></p>)"},
      {"a linked run with a line end",
       {{"see ", ""}, {"here\r", kLinkTo}},
       R"(<p class="paragraph"><span class="text">see </span>)"
       R"(<a href="http://example.com/?a=1&amp;b=2" class="link">here<br/></a></p>)"},
      {"a linked run keeps a bare tab", {{"a\tb", kLinkTo}},
       "<p class=\"paragraph\"><a href=\"http://example.com/?a=1&amp;b=2\" class=\"link\">a\tb</a></p>"},
      {"a typed address becomes a valid one", {{"x", "q~3\t0\thttp://example.com/a b?q=\"<x>\"&p=100%#top#end|"}},
       R"(<p class="paragraph"><a href="http://example.com/a%20b?q=%22%3Cx%3E%22&amp;p=100%25#top%23end")"
       R"( class="link">x</a></p>)"},
      {"a script address gets none", {{"x", "q~3\t0\tjavascript:alert(1)|"}},
       R"(<p class="paragraph"><a href="" class="link">x</a></p>)"},
      {"equal neighbours are written as one", {{"ab", ""}, {"cd", ""}},
       R"(<p class="paragraph"><span class="text">abcd</span></p>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString s;
    for (const auto& [t, extra] : c.runs) s += Run(t, extra);
    ASSERT_TRUE(text->SetStyledText(s));
    EXPECT_EQ(Exported(), c.html);
  }
  // Nothing at all for a text without characters.
  text->SetStyledText(QString());
  EXPECT_EQ(Exported(), QString());
}

TEST_F(StyledTextExport, UnknownParagraphKindIsAParagraph) {
  SetRuns({{"x", ""}});
  RunDyn(1).Assign(u"TextType", qint64(99));
  EXPECT_EQ(Exported(), R"(<p class="paragraph"><span class="text">x</span></p>)");
  RunDyn(1).Assign(u"TextType", qint64(-3));
  EXPECT_EQ(Exported(), R"(<p class="paragraph"><span class="text">x</span></p>)");
}

TEST_F(StyledTextExport, ClassesLandInTheStylesheet) {
  SetRuns({{"Big\r", "se~1|s~30|"}, {"a\r", "t~9~35~0|"}, {"go", kLinkTo}, {"", ""}, {"!", kLinkTo}});
  const QStringList before = Texts();
  text->Export(*html, *site, 0, 0);
  const QString written = html->BodyText();
  const QString css = site->Style->ExportStyle();
  static const QRegularExpression classes(QStringLiteral("class=\"([^\"]+)\""));
  for (auto it = classes.globalMatch(written); it.hasNext();) {
    const QString name = it.next().captured(1);
    EXPECT_TRUE(css.contains(QLatin1Char('.') + name)) << name.toStdString();
  }
  EXPECT_TRUE(css.contains(QStringLiteral("font-size:30px;")));
  EXPECT_TRUE(css.contains(QStringLiteral("padding: 0px 0px 0px 35px;")));
  EXPECT_TRUE(css.contains(QStringLiteral("list-style-type:disc;")));
  EXPECT_TRUE(css.contains(QStringLiteral(":hover")));
  EXPECT_TRUE(css.contains(QStringLiteral(":active")));
  // The text does not change when it is exported: the editor may hold it meanwhile.
  EXPECT_EQ(Texts(), before);
}

TEST_F(StyledTextExport, LinkStateClassesAreShared) {
  SetRuns({{"one ", kLinkTo}, {"plain ", ""}, {"two", QStringLiteral("q~3\t0\thttp://other.example/|")}});
  const QString a = text->ExportLinkStyle(*html, *site, text->Run(1));
  const QString b = text->ExportLinkStyle(*html, *site, text->Run(3));
  EXPECT_TRUE(a.startsWith(QStringLiteral("link")));
  EXPECT_EQ(a, b);  // the same look, whatever the address
  // With every state switched off, the five selectors carry one block.
  owner.Assign(u"HoverChangeFont", false);
  owner.Assign(u"ActiveChangeFont", false);
  const QString c = text->ExportLinkStyle(*html, *site, text->Run(1));
  EXPECT_NE(a, c);
  const QString css = site->Style->ExportStyle();
  EXPECT_TRUE(css.contains(QLatin1Char('.') + c + QStringLiteral(":hover")));
}

// An export chained the project's heading and link templates (and a link state's template) to the
// run it wrote and left them so: every later text then read the last run's look, and once that text
// was deleted the templates pointed into freed memory.
TEST_F(StyledTextExport, TheExportLeavesTheSharedStylesAsTheyWere) {
  claFontTemplates& templates = project.FontTemplates();
  const auto parents = [&] {
    std::vector<const claFont*> out;
    for (qint64 id : templates.Ids()) out.push_back(templates.GetFont(id)->ParentFont);
    out.push_back(text->LinkFont().ParentFont);
    for (claItemPart* state : {text->Effects().HoverFont, text->Effects().ActiveFont, text->Effects().VisitedFont})
      out.push_back(dynamic_cast<claFont*>(state)->ParentFont);
    return out;
  };
  const std::vector<const claFont*> before = parents();
  owner.Assign(u"HoverChangeFont", true);
  SetRuns({{"Title\r", QStringLiteral("t~2~20~0|") + kLinkTo}, {"body", kLinkTo}});
  const QString body = Exported();
  EXPECT_TRUE(body.contains(u"<h2 class=\"headline\"><a href=")) << body.toStdString();
  EXPECT_FALSE(text->HtmlForEditField().isEmpty());
  EXPECT_EQ(parents(), before);
  text.reset();
  EXPECT_FALSE(templates.GetFont(-6)->Export(true).isEmpty());
  EXPECT_FALSE(templates.GetFont(claFontTemplates::kLinkHover)->Export(true).isEmpty());
}

TEST_F(StyledTextExport, EditorHtmlIsAnEscapedLiteral) {
  SetRuns({{"x\r", ""}, {"a\r", "t~8~20~0|"}, {"b", "t~8~20~0|"}});
  text->Run(1).SetText(QStringLiteral("Say \"hi\"\\\r"));
  const QString js = text->ExportForHtmlEditField();
  EXPECT_TRUE(js.startsWith(QStringLiteral("<p style=\\\"text-align:left;line-height:")));
  EXPECT_TRUE(js.contains(QStringLiteral("Say &quot;hi&quot;\\\\<br></span></p>")));
  EXPECT_TRUE(js.contains(QStringLiteral("<div class=\\\"liDiv\\\" style=\\\"margin:0px;padding:0 0 0 20px;\\\"><ol style=")));
  EXPECT_EQ(js.count(QStringLiteral("<li ")), 2);
  EXPECT_TRUE(js.endsWith(QStringLiteral("</li></ol></div>")));
  EXPECT_FALSE(js.contains(QLatin1Char('\r')));
  EXPECT_FALSE(js.contains(QLatin1Char('\n')));
  // No quote stands unescaped.
  static const QRegularExpression bareQuote(QStringLiteral("(^|[^\\\\])(\\\\\\\\)*\""));
  EXPECT_FALSE(bareQuote.match(js).hasMatch()) << js.toStdString();
  text->SetStyledText(QString());
  EXPECT_EQ(text->ExportForHtmlEditField(), QString());
}

TEST_P(StyledTextExportOnEachKernelPath, RunTextIsWrittenAsTheEscapingRulesMakeIt) {
  // Whatever way the export takes, a run's text must come out as the site's escaping makes it:
  // valid text, entities, fixed blanks, then line breaks and (outside links) tab wrappers.
  auto expected = [](const QString& t, bool link) {
    QString s = claCreateWebsite::GetHtmlString(claStyledText::ValidText(t));
    s.replace(QLatin1Char('\r'), link ? QStringLiteral("<br/>") : QStringLiteral("<br>"));
    if (!link) s.replace(QLatin1Char('\t'), QStringLiteral("<span style=\"white-space:pre\">\t</span>"));
    return s;
  };
  const QString texts[] = {
      QStringLiteral("plain words only"),
      QStringLiteral(" leading"),
      QStringLiteral("  two leading"),
      QStringLiteral("   three leading"),
      QStringLiteral("a  b   c    d     e"),
      QStringLiteral("end  "),
      QStringLiteral("a \t  b\t\tc"),
      QStringLiteral("line  \r  next\r"),
      QStringLiteral("a\nb"),
      QStringLiteral("<a href=\"x\">&amp;</a>'"),
      QStringLiteral("1 > 0, 2 = 2; ok?"),
      QString::fromUtf16(u"\u00e9t\u00e9 \u20ac \U0001F600 \U0001F600x"),
      QString::fromUtf16(u"nul\u0000here", 8),
      QString(QStringLiteral("lone ")) + QChar(0xD800) + QStringLiteral(" high"),
      QString(QStringLiteral("lone ")) + QChar(0xDC00) + QStringLiteral(" low"),
      QString(QChar(0xD800)) + QChar(0xD800) + QChar(0xDC00) + QChar(0xDC00),
      QString::fromUtf16(u"a\U0001F600b"),
      QString(QStringLiteral("ab")) + QChar(0xD800),
  };
  // Equal neighbours are written as one text, so a split anywhere must not show: the blanks count
  // on across it and only the first run's first blank is a leading one.
  for (const bool link : {false, true}) {
    for (const QString& t : texts) {
     for (const qsizetype split : {qsizetype(0), qsizetype(1), t.size() / 2, t.size() - 1}) {
      if (split > 0 && t.at(split - 1) == u'\r') continue;  // a paragraph ends there
      SCOPED_TRACE(t.toStdString() + (link ? " (link)" : "") + " split at " + std::to_string(split));
      const QString extra = link ? kLinkTo : QString();
      // Two runs that the reader keeps apart, then given one look, as editing leaves them.
      SetRuns({{QStringLiteral("x"), extra}, {QStringLiteral("y"), extra + QStringLiteral("be~1|b~1|")}});
      ASSERT_GE(text->RunCount(), 2);
      RunDyn(2).Assign(u"StyleEnabled", false);
      RunDyn(2).Assign(u"Bold", false);
      ASSERT_TRUE(text->Run(1).Equals(text->Run(2)));
      text->Run(1).SetText(t.left(split));
      text->Run(2).SetText(t.mid(split));
      EXPECT_EQ(ExportedRunText(link), expected(t, link));
     }
    }
  }
}

TEST_P(StyledTextExportOnEachKernelPath, ThePageFileGetsEveryLineEndOfTheMarkupAsCrLf) {
  // A LF in a run's text stays a LF in the markup; written into the page with what the page's
  // other items wrote around it, every line end must become CR LF, as if all were one text.
  const struct {
    const char16_t* text;
    QString extra;
  } cases[] = {
      {u"plain words", QString()},
      {u"a\nb", QString()},
      {u"a\nb", kLinkTo},
      {u"one\rtwo\n\nthree", QStringLiteral("be~1|b~1|")},
      {u"\n", QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    file = std::make_unique<claTextFile>(site->GetFileOfPage(project.Page.back().get()), QDateTime(),
                                         QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), project.Page.back().get(), &project);
    SetRuns({{QString::fromUtf16(c.text), c.extra}, {QStringLiteral("end"), QString()}});
    html->Write(QStringLiteral("<div>\r"));
    text->Export(*html, *site, 1, 2);
    html->Write(QStringLiteral("\n</div>"));
    QString expected;
    claTextFile::AppendCrLf(expected, html->BodyText());
    html->WriteBody(*file);
    EXPECT_EQ(file->Buffer(), expected);
  }
}

TEST_F(StyledTextExport, RunsOfOneFormatShareTheirClassesAndAddresses) {
  // Formats come back after others; every element must still carry the class and address of its
  // own run, exactly as the registry names the run's own style. A font name in other letter case
  // is another format.
  const QString other = QStringLiteral("q~3\t0\thttp://other.example/|");
  SetRuns({{"a ", ""},
           {"b ", "be~1|b~1|"},
           {"c ", ""},
           {"d ", kLinkTo},
           {"e ", "se~1|s~18|"},
           {"f ", other},
           {"g ", "be~1|b~1|"},
           {"h\r", kLinkTo},
           {"i ", "t~3~20~0|"},
           {"j\r", "t~3~20~0|ce~1|c~200030060|"},
           {"k ", "fe~1|f~Arial|"},
           {"l ", "be~1|b~1|"},
           {"m ", "fe~1|f~arial|"},
           {"n ", ""},
           {"o ", "fe~1|f~Arial|"},
           {"p\r", other}});
  text->Export(*html, *site, 1, 2);
  const QString body = html->BodyText();
  static const QRegularExpression element(
      QStringLiteral("<(span|a)( href=\"([^\"]*)\")? class=\"([^\"]+)\">([a-z])"));
  QStringList seen;
  for (auto it = element.globalMatch(body); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const qint64 index = m.captured(5).at(0).unicode() - u'a' + 1;
    SCOPED_TRACE(m.captured(5).toStdString());
    claStyle& run = text->Run(index);
    if (m.captured(1) == u"span") {
      EXPECT_EQ(m.captured(4), site->Style->AddStyle(7, QStringLiteral("text"), run.GetFontWithTemplates()->Export(true)));
    } else {
      EXPECT_EQ(m.captured(4), text->ExportLinkStyle(*html, *site, run));
      EXPECT_EQ(m.captured(3), run.Dyn().GetString(u"Link").contains(u"other") ? QStringLiteral("http://other.example/")
                                                                               : QStringLiteral("http://example.com/?a=1&amp;b=2"));
    }
    seen << m.captured(5);
  }
  EXPECT_EQ(seen.join(QString()), QStringLiteral("abcdefghijklmnop"));
  // The Arial runs share a class and the arial run has its own.
  auto classOf = [&body](char letter) {
    const QRegularExpression re(QStringLiteral("class=\"([^\"]+)\">%1").arg(QLatin1Char(letter)));
    return re.match(body).captured(1);
  };
  EXPECT_EQ(classOf('k'), classOf('o'));
  EXPECT_NE(classOf('k'), classOf('m'));
  EXPECT_EQ(classOf('b'), classOf('g'));
  // The same text exported twice into one build writes the same markup.
  const qsizetype first = body.size();
  text->Export(*html, *site, 3, 4);
  EXPECT_EQ(html->BodyText().mid(first), body);
}

TEST_F(StyledTextExport, AnEditBetweenTwoExportsReachesTheSecond) {
  // Runs remember their format from one export to the next; every way of changing a run's record
  // must make the next export see the change.
  SetRuns({{"one ", ""}, {"two ", "be~1|b~1|"}, {"three", ""}});
  const QString merged = R"(<p class="paragraph"><span class="text">one two three</span></p>)";
  const QString apart =
      R"(<p class="paragraph"><span class="text">one </span><span class="text">two </span><span class="text">three</span></p>)";
  EXPECT_EQ(Exported(), apart);
  RunDyn(2).Assign(u"Bold", false);
  RunDyn(2).Assign(u"StyleEnabled", false);
  EXPECT_EQ(Exported(), merged);

  // The property panel's path: the selection's style applied to the middle word.
  text->SetSelection(4, 8);
  text->SelectionDyn().Assign(u"StyleEnabled", true);
  text->SelectionDyn().Assign(u"Bold", true);
  text->SelectionChanged.insert(QStringLiteral("Style"), true);
  text->SetStyleOfSelection(true);
  EXPECT_EQ(Exported(), apart);
  const QString body = html->BodyText();
  static const QRegularExpression span(QStringLiteral("<span class=\"([^\"]+)\">two "));
  const QString boldClass = span.match(body.mid(body.lastIndexOf(QStringLiteral("<p ")))).captured(1);
  EXPECT_EQ(boldClass, site->Style->AddStyle(7, QStringLiteral("text"), text->Run(2).GetFontWithTemplates()->Export(true)));

  // A record read anew (undo puts back a whole text this way) and a link added to one run.
  ASSERT_TRUE(text->SetStyledText(Run(QStringLiteral("one two three"))));
  EXPECT_EQ(Exported(), merged);
  ASSERT_TRUE(text->SetStyledText(Run(QStringLiteral("one ")) + Run(QStringLiteral("two "), kLinkTo) +
                                  Run(QStringLiteral("three"))));
  EXPECT_EQ(Exported(),
            R"(<p class="paragraph"><span class="text">one </span><a href="http://example.com/?a=1&amp;b=2" class="link">two </a><span class="text">three</span></p>)");
}

TEST_F(StyledTextExport, WhatWasCompleteStaysWhenTheExportFails) {
  // The failing piece's block tags, written before its own look failed, stay as well.
  const struct {
    const char* what;
    qint64 removedStyle;
    QString failing;
    QString kept;
  } cases[] = {
      {"a heading without its style", -7, QStringLiteral("t~3~20~0|"), QString()},
      {"a link without its hover style", claFontTemplates::kLinkHover, kLinkTo,
       QStringLiteral(R"(<p class="paragraph">)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(project.Page.back().get()), QDateTime::currentDateTime(),
                                         QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), project.Page.back().get(), &project);
    // Enough pieces before it that the failure meets some written and some still gathered.
    QString runs;
    for (int i = 0; i < 100; ++i) runs += Run(QStringLiteral("kept\r"), i % 2 ? QStringLiteral("be~1|b~1|") : QString());
    ASSERT_TRUE(text->SetStyledText(runs + Run(QStringLiteral("lost"), c.failing)));
    project.FontTemplates().RemoveFont(c.removedStyle);
    EXPECT_THROW(text->Export(*html, *site, 1, 2), claNilObjectException);
    static const QRegularExpression name(QStringLiteral("class=\"(paragraph|text)[^\"]*\""));
    QString expected;
    for (int i = 0; i < 100; ++i) expected += QStringLiteral(R"(<p class="paragraph"><span class="text">kept<br></span></p>)");
    EXPECT_EQ(html->BodyText().replace(name, QStringLiteral("class=\"\\1\"")), expected + c.kept);
  }
}

TEST_P(StyledTextExportOnEachKernelPath, CharactersToEscapeComeOutRightWhereverTheyStandInALongRun) {
  // Long stretches are checked several characters at a time: a character to escape, a row of
  // blanks or half a pair must come out as the site's escaping makes it at every place in a block.
  auto expected = [](const QString& t, bool link) {
    QString s = claCreateWebsite::GetHtmlString(claStyledText::ValidText(t));
    s.replace(QLatin1Char('\r'), link ? QStringLiteral("<br/>") : QStringLiteral("<br>"));
    if (!link) s.replace(QLatin1Char('\t'), QStringLiteral("<span style=\"white-space:pre\">\t</span>"));
    return s;
  };
  const QString base = QStringLiteral("sites show words in runs of text that go on for a while");
  const QString tokens[] = {QStringLiteral(" "),     QStringLiteral("  "),     QStringLiteral("   "),
                            QStringLiteral("&"),     QStringLiteral("<>\""),   QStringLiteral("\t"),
                            QStringLiteral("\r"),    QStringLiteral("\n"),     QString(QChar(0)),
                            QString(QChar(0xD83D)),  QString(QChar(0xDE00)),   QStringLiteral("\U0001F600"),
                            QStringLiteral("\u00e9"), QString(QChar(0xDE00)) + QChar(0xD83D)};
  for (const bool link : {false, true}) {
    for (const QString& token : tokens) {
      for (qsizetype at = 0; at <= 20; ++at) {
        const QString t = base.left(at) + token + base.mid(at);
        SCOPED_TRACE(t.toStdString() + (link ? " (link)" : "") + " at " + std::to_string(at));
        SetRuns({{QStringLiteral("x"), link ? kLinkTo : QString()}});
        text->Run(1).SetText(t);
        EXPECT_EQ(ExportedRunText(link), expected(t, link));
      }
    }
  }
}

TEST_F(StyledTextExport, AnExportAfterAnyEditEqualsThatOfTheSameTextReadAnew) {
  // The export keeps what it derived from the runs between exports; each kind of change to the runs
  // must show in the next export exactly as in one of a text that never had the earlier state.
  const QString bold = QStringLiteral("be~1|b~1|");
  const struct {
    const char* name;
    std::function<void(claStyledText&)> edit;
  } cases[] = {
      {"a run's text set", [](claStyledText& t) { t.Run(2).SetText(QStringLiteral("other words ")); }},
      {"a run's record written", [](claStyledText& t) {
         // The third run takes the look of the second: the two join.
         t.Run(3).Dyn().Assign(u"StyleEnabled", true);
         t.Run(3).Dyn().Assign(u"Bold", true);
       }},
      {"typing", [](claStyledText& t) {
         t.SetSelection(5, 5);
         t.InsertText(QStringLiteral("typed & more\rnext "));
       }},
      {"deleting", [](claStyledText& t) {
         t.SetSelection(3, 17);
         t.DeleteSelection(false);
       }},
      {"the selection restyled", [](claStyledText& t) {
         t.SetSelection(2, 9);
         t.SelectionDyn().Assign(u"StyleEnabled", true);
         t.SelectionDyn().Assign(u"Italic", true);
         t.SelectionChanged.insert(QStringLiteral("Style"), true);
         t.SetStyleOfSelection(true);
       }},
      {"runs pasted", [&bold](claStyledText& t) {
         t.SetSelection(4, 6);
         ASSERT_TRUE(t.SetStyledTextInSelection(StyledTextTest::Run(QStringLiteral("pasted "), bold)));
       }},
      {"a run's record read from bytes", [](claStyledText& t) {
         t.Run(3).Dyn().DeSerialize(t.Run(2).Dyn().Serialize(false), false);
       }},
      {"a run's record changed as an edit", [](claStyledText& t) {
         t.Run(1).Dyn().SetValue(u"StyleEnabled", true);
         t.Run(1).Dyn().SetValue(u"Italic", true);
       }},
      {"two runs swapped in the list", [](claStyledText& t) { std::swap(t.Style[1], t.Style[4]); }},
      {"a run taken out, restyled and put back in its place", [](claStyledText& t) {
         std::unique_ptr<claStyle> run = std::move(t.Style[3]);
         run->Dyn().Assign(u"StyleEnabled", true);
         run->Dyn().Assign(u"Bold", true);
         t.Style[3] = std::move(run);
       }},
      {"nothing", [](claStyledText&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetRuns({{"one ", ""}, {"two ", bold}, {"three ", ""}, {"four\r", kLinkTo}, {"five ", bold}, {"six", ""}});
    // Twice: the edit then meets what an export kept, not what it had just made.
    Exported();
    Exported();
    c.edit(*text);
    const QString after = Exported();
    const QString runs = text->GetStyledText(0, 0);
    text = std::make_unique<claStyledText>(&owner, &project);
    ASSERT_TRUE(text->SetStyledText(runs));
    EXPECT_EQ(after, Exported());
  }
}

TEST_F(StyledTextExport, ARunPutIntoTheListDirectlyIsWatchedFromTheExportOn) {
  SetRuns({{"one ", ""}});
  std::unique_ptr<claStyle> added = text->Run(1).Duplicate();
  added->SetText(QStringLiteral("two"));
  claStyle& two = *added;
  text->Style.push_back(std::move(added));
  EXPECT_EQ(Exported(), R"(<p class="paragraph"><span class="text">one two</span></p>)");
  two.Dyn().Assign(u"StyleEnabled", true);
  two.Dyn().Assign(u"Bold", true);
  EXPECT_EQ(Exported(), R"(<p class="paragraph"><span class="text">one </span><span class="text">two</span></p>)");

  // A run that leaves the text may outlive it and be written to after.
  std::unique_ptr<claStyle> kept = std::move(text->Style.back());
  text->Style.pop_back();
  text.reset();
  kept->Dyn().Assign(u"Bold", false);
  EXPECT_FALSE(kept->Dyn().GetBool(u"Bold"));
}

TEST_P(StyledTextExportOnEachKernelPath, TheMarkupMadeAsUtf8GivesThePageTheBytesOfTheMarkupMadeAsText) {
  // A UTF-8 page gets the markup as bytes, any other page as text; both must end as the same bytes
  // in the file, between what the page's other items wrote, whatever the text holds.
  const QString high(QChar(0xD83D)), low(QChar(0xDE00));
  const struct {
    const char* what;
    std::vector<std::pair<QString, QString>> runs;
  } cases[] = {
      {"letters in paragraphs, lists and links",
       {{"plain words ", ""}, {"bold\r", "be~1|b~1|"}, {"item\r", "t~9~20~0|"}, {"a link", kLinkTo}}},
      {"characters beyond ASCII", {{"caf\u00e9 \u20ac \u4e2d\u6587 " + high + low + " \u00ff\u0100\u07ff\u0800", ""}}},
      {"lone halves, NUL, tabs and blanks",
       {{"a" + high + "b" + low + " " + QString(QChar(0)) + "\t  x", ""}, {high + "\t" + low, kLinkTo}}},
      {"a line end in the text", {{"one\ntwo\r", ""}, {"\u00e9\n", kLinkTo}}},
      {"an accent in an address", {{"x", "q~3\t0\thttp://example.com/caf\u00e9|"}}},
      {"a long run with a character to escape at every place",
       {{QString(40, u'a') + "\u00e9" + QString(17, u'b') + high + low + QString(15, u'c') + "&" + QString(33, u'd'), ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QString runs;
    for (const auto& [t, extra] : c.runs) runs += Run(t, extra);
    ASSERT_TRUE(text->SetStyledText(runs));
    QByteArray written[2];
    for (const bool asBytes : {true, false}) {
      const QString path = temp.filePath(QStringLiteral("page.html"));
      claTextFile page(path, QDateTime(), QStringConverter::Utf8);
      // A page without its file makes its markup as text.
      claHtmlFile body(asBytes ? &page : nullptr, project.Page.back().get(), &project);
      EXPECT_EQ(body.TakesUtf8(), asBytes);
      body.Write(QStringLiteral("<div>\u00e9") + high);
      text->Export(body, *site, 1, 2);
      body.Write(low + QStringLiteral("\n</div>"));
      body.WriteBody(page);
      page.Close();
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      written[asBytes ? 0 : 1] = f.readAll();
    }
    EXPECT_EQ(written[0], written[1]);
    EXPECT_TRUE(written[0].contains("<p class=\"paragraph"));
  }
}

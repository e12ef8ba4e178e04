// A rich text with hostile content, exported into a page: the browser shows the model's text and
// runs nothing of it, and the checker passes the page. The web text editor's string literal,
// evaluated by the browser, gives back the HTML it stands for.
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlChecker.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claStyledText.h"
#include "claStylesheets.h"
#include "claTestTools.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Halves of a surrogate pair. Alone, neither is valid UTF-16 nor has a UTF-8 form, so text holding
// one cannot reach a page unchanged.
const QChar kLoneHigh(0xD800), kLoneLow(0xDC00);

// Run texts with everything that could break out of the markup or be changed on the way.
QStringList HostileTexts() {
  // Each entry goes into the run of the same order, so text 0 ends up in run 1. The numbers
  // assigned to window.pwned differ (1 and 2 here, 3 in the link's address), so a failing check
  // tells which script ran last.
  return {
      QStringLiteral("<script>window.pwned=1</script><img src=x onerror=\"window.pwned=2\"> "),
      QStringLiteral("quotes \" ' & &amp; &lt; \r"),
      QStringLiteral("nul ") + QChar(0) + QStringLiteral(" lone ") + kLoneHigh + QStringLiteral(" and ") + kLoneLow +
          QStringLiteral(" pair \U0001F600 "),
      QStringLiteral("bidi \u202Eevil\u200F done\ttab"),
  };
}

// The font name tries to close its CSS string and rule and then hide the body. The extra fields
// must bring their own closing "|", because the backslash that ends the run follows them directly.
QString RunFields(const QString& extra = QString(), int size = 14) {
  return QStringLiteral("|d~1|fe~1|f~Evil\";}body{display:none}.x{|x~0|c~000000000|s~%1|z~8|t~0~20~0|").arg(size) +
         extra + u'\\';
}

bool ValidUtf8(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end of the bytes an error instead of input held back
  // for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder converts only when its result becomes a QString, so the type must be spelled out
  // here: with auto, hasError would be asked before anything was decoded. NUL is valid UTF-8 and
  // needs its own test.
  const QString s = decoder(bytes);
  return !decoder.hasError() && !s.contains(QChar(0));
}

// Undoes the script string escaping, as a script engine reads the literal.
QString FromLiteral(const QString& s) {
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (s[i] != u'\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const QChar c = s[++i];
    if (c == u'n') out += u'\n';
    else if (c == u'r') out += u'\r';
    else if (c == u'u') {
      out += QChar(s.mid(i + 1, 4).toUShort(nullptr, 16));
      i += 4;
    } else out += c;
  }
  return out;
}
}  // namespace

TEST(StyledTextInBrowser, HostileTextShowsAsTheModelHoldsIt) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  claProject project;
  claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Text"));
  claCreateWebsite site(&project, temp.path() + QStringLiteral("/out"), BuildKind::Export);
  claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claDynamicVariables owner;
  owner.Assign(u"Id", qint64(3));
  claStyledText text(&owner, &project);

  // Plain runs, and a link whose address tries to leave its attribute.
  QString format;
  // Stand-ins of different sizes, so that the reader keeps them apart; the hostile texts go in below.
  const QStringList hostile = HostileTexts();
  for (int i = 0; i < hostile.size(); ++i)
    format += (hostile[i].endsWith(u'\r') ? QStringLiteral("x\r") : QStringLiteral("x ")) + RunFields(QString(), 14 + i);
  format += QStringLiteral("link") +
            RunFields(QStringLiteral("q~") +
                      claStyledText::EncodeLinkField(QStringLiteral("3\t1\thttp://x.example/?a=\"><script>window.pwned=3</script>")) +
                      u'|');
  ASSERT_TRUE(text.SetStyledText(format));
  // Four hostile runs and the link: the loop below addresses runs 1 to 4, counted from 1.
  ASSERT_GE(text.RunCount(), 5);
  // The reader keeps what it can; the hostile characters go in unfiltered.
  for (qint64 i = 1; i <= 4; ++i) text.Run(i).SetText(HostileTexts()[i - 1]);
  const QString model = text.GetText(0, 0);

  {
    claHtmlFile html(&file, page, &project);
    html.Title = QStringLiteral("Text");
    html.WriteHeaderLine(QStringLiteral("<link rel=\"stylesheet\" href=\"style.css\">"));
    html.Write(QStringLiteral("<div id=\"t\">"));
    text.Export(html, site, 0, 0);
    html.Write(QStringLiteral("</div>"));
    html.ExportFile(site);
  }
  const QString pagePath = file.OutputFile();
  const QString cssPath = QFileInfo(pagePath).absolutePath() + QStringLiteral("/style.css");
  {
    // The header links the sheet by its bare name, so it must lie beside the page. Leaving the
    // block closes the file, which puts its bytes on disk before readCss opens it.
    QFile css(cssPath);
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write(site.Style->ExportStyle().toUtf8());
  }
  QFile read(pagePath);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ValidUtf8(read.readAll()));
  QFile readCss(cssPath);
  ASSERT_TRUE(readCss.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ValidUtf8(readCss.readAll()));

  claBrowserProbe probe;
  claBrowserProbe::Options options;
  options.script = QStringLiteral(
      "const t = document.getElementById('t');"
      "const a = t.querySelector('a');"
      "return {text: t.textContent, pwned: window.pwned || 0, scripts: t.querySelectorAll('script,img').length,"
      " anchorAttributes: a ? Array.from(a.attributes).map(x => x.name).join(',') : '',"
      " visible: getComputedStyle(document.body).display};");
  const claBrowserProbe::Result r = probe.OpenFile(pagePath, options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  // NUL and lone surrogates cannot come back from a page, so the model goes through ValidText
  // first. The \r goes too, since textContent yields no character for a paragraph's end or a <br>.
  QString expected = claStyledText::ValidText(model);
  expected.remove(u'\r');
  QString shown = r.value[QStringLiteral("text")].toString();
  // Blanks may be exported as U+00A0. Only the browser's side is levelled, so the model's text
  // must not hold that character itself.
  shown.replace(QChar(0xA0), u' ');
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(r.value[QStringLiteral("pwned")].toInt(), 0);
  EXPECT_EQ(r.value[QStringLiteral("scripts")].toInt(), 0);
  // An address that broke out of its quotes would add names to this list, and a missing link would
  // leave it empty.
  EXPECT_EQ(r.value[QStringLiteral("anchorAttributes")].toString(), QStringLiteral("href,target,class"));
  // Turns to "none" if the font name's CSS took effect.
  EXPECT_EQ(r.value[QStringLiteral("visible")].toString(), QStringLiteral("block"));

  QString why;
  // Comes last, so the browser's checks have already run on a machine without the checker.
  if (claHtmlChecker::Available(&why)) {
    const QList<claHtmlChecker::Message> errors = claHtmlChecker::Errors(claHtmlChecker::Check({pagePath}));
    EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
  } else {
    SOLVANTO_REQUIRE_TOOL(false, why);
  }
}

TEST(StyledTextInBrowser, EditorLiteralGivesBackItsHtml) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  claProject project;
  claDynamicVariables owner;
  owner.Assign(u"Id", qint64(4));
  claStyledText text(&owner, &project);
  ASSERT_TRUE(text.SetStyledText(QStringLiteral("a\r") + RunFields() + QStringLiteral("b") + RunFields()));
  // Characters that could end or spoil a script string: the quote, the backslash, the line
  // separators and the raw \r.
  text.Run(1).SetText(QStringLiteral("quote \" back \\ nul ") + QChar(0) + QStringLiteral(" ls \u2028 ps \u2029 ") +
                      kLoneLow + QStringLiteral(" </script>\r"));
  text.Run(2).SetText(QStringLiteral("tab\tend"));
  const QString literal = text.ExportForHtmlEditField();
  const QString html = FromLiteral(literal);
  ASSERT_FALSE(html.contains(QChar(0)));

  const QString pagePath = temp.path() + QStringLiteral("/editor.html");
  {
    QFile f(pagePath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>editor</title><script>"
            "var got = null, placeholder = null;"
            "function setHtml(html, isPlaceholder) { got = html; placeholder = isPlaceholder; }"
            "</script></head><body><div id=\"e\"></div></body></html>");
  }
  claBrowserProbe probe;
  claBrowserProbe::Options options;
  // The literal comes without its surrounding quotes and is pasted in as it is, so a character
  // left unescaped would break the script or change what setHtml receives.
  options.script = QStringLiteral("setHtml(\"") + literal +
                   QStringLiteral("\", true);"
                                  "const e = document.getElementById('e'); e.innerHTML = got;"
                                  "return {html: got, placeholder: placeholder, text: e.textContent,"
                                  " spans: e.querySelectorAll('span').length, scripts: e.querySelectorAll('script').length};");
  const claBrowserProbe::Result r = probe.OpenFile(pagePath, options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  // Two independent readers of the same literal, the browser and FromLiteral, must agree.
  EXPECT_EQ(r.value[QStringLiteral("html")].toString(), html);
  EXPECT_TRUE(r.value[QStringLiteral("placeholder")].toBool());
  // One span for each of the two runs.
  EXPECT_EQ(r.value[QStringLiteral("spans")].toInt(), 2);
  EXPECT_EQ(r.value[QStringLiteral("scripts")].toInt(), 0);
  QString expected = claStyledText::ValidText(text.GetText(0, 0));
  expected.remove(u'\r');
  QString shown = r.value[QStringLiteral("text")].toString();
  shown.replace(QChar(0xA0), u' ');
  EXPECT_EQ(shown, expected);
}

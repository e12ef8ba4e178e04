// Rich text as a visitor sees it: the golden text's page passes the checker, and the canvas breaks
// lines where the browser breaks the exported page, for text in an embedded font at several widths.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "claBrowserProbe.h"
#include "claFontList.h"
#include "claGraphics.h"
#include "claHtmlChecker.h"
#include "claStylesheets.h"
#include "claTestTools.h"
#include "items/StyledTextGolden.h"

namespace {

const QString kFamily = QStringLiteral("Solvanto Test Sans");

QString FontFile(const char* name) {
  return QStringLiteral(SOLVANTO_TESTS_DIR "/integration/fonts/") + QLatin1String(name);
}

// Writes the site's page holding the text in a box, with the stylesheet beside it and extra head
// lines; answers the page's path.
QString WritePage(StyledTextGolden::Site& site, const QStringList& headLines, QString* cssPath) {
  site.html->Title = QStringLiteral("Text");
  site.html->WriteHeaderLine(QStringLiteral("<link rel=\"stylesheet\" href=\"style.css\">"));
  for (const QString& line : headLines) site.html->WriteHeaderLine(line);
  site.html->Write(QStringLiteral("<div id=\"t\">"));
  site.text->Export(*site.html, *site.website, 0, 0);
  site.html->Write(QStringLiteral("</div>"));
  site.html->ExportFile(*site.website);
  const QString page = site.output->OutputFile();
  *cssPath = QFileInfo(page).absolutePath() + QStringLiteral("/style.css");
  QFile css(*cssPath);
  if (css.open(QIODevice::WriteOnly)) css.write(site.website->Style->ExportStyle().toUtf8());
  return page;
}

// --- The text whose lines are compared ---------------------------------------------------------

// A run in the test font: its text and its look.
QString Run(const QString& text, int size, bool bold, int alignment = 1,
            const QString& type = QStringLiteral("0~20~0")) {
  return text + QStringLiteral("|de~1|d~%1|fe~1|f~%2|x~0|c~000000000|se~1|s~%3|be~1|%4z~8|t~%5|\\")
                    .arg(alignment)
                    .arg(kFamily)
                    .arg(size)
                    .arg(bold ? QStringLiteral("b|") : QString())
                    .arg(type);
}

// Words of many lengths in a fixed order, so that the breaks fall differently at every width.
QString Words(int count, quint32& seed) {
  static const QStringList vocabulary = {
      QStringLiteral("a"),
      QStringLiteral("at"),
      QStringLiteral("the"),
      QStringLiteral("page"),
      QStringLiteral("layout"),
      QStringLiteral("website"),
      QStringLiteral("paragraph"),
      QStringLiteral("of"),
      QStringLiteral("builder"),
      QStringLiteral("Mixed"),
      QStringLiteral("lines,"),
      QStringLiteral("WWW"),
      QStringLiteral("illicit"),
      QStringLiteral("mm"),
      QStringLiteral("breaking"),
      QStringLiteral("text."),
      QStringLiteral("horizontal"),
      QStringLiteral("I"),
      QStringLiteral("wraps"),
      QStringLiteral("quietly"),
      QStringLiteral("Stylesheet"),
      QStringLiteral("(boxes)"),
      QStringLiteral("42"),
      QStringLiteral("on;"),
      QStringLiteral("extraordinarily"),
      QStringLiteral("fit"),
      QStringLiteral("jump"),
      QStringLiteral("Vy"),
  };
  QStringList out;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    out << vocabulary[int((seed >> 16) % quint32(vocabulary.size()))];
  }
  return out.join(u' ');
}

QString LineTestText() {
  quint32 seed = 7;
  // One piece a statement: the operands of one expression are evaluated in an order each compiler
  // chooses (gcc right to left, clang left to right), and the words would come out differently.
  auto words = [&seed](int count) { return Words(count, seed); };
  QString s;
  // Left aligned, with bold and larger words inside the paragraph.
  s += Run(words(30) + u' ', 14, false);
  s += Run(words(6) + u' ', 14, true);
  s += Run(words(5) + u' ', 22, false);
  s += Run(words(40) + QStringLiteral("\r"), 14, false);
  s += Run(words(45) + QStringLiteral("\r"), 16, false, 2);  // centred
  s += Run(words(20) + u' ', 12, false, 3);                  // right
  s += Run(words(25) + QStringLiteral("\r"), 18, true, 3);
  s += Run(words(35) + u' ', 14, false, 4);  // justified
  s += Run(words(4) + u' ', 14, true, 4);
  s += Run(words(30) + QStringLiteral("\r"), 14, false, 4);
  for (int i = 0; i < 3; ++i)
    s += Run(words(12 + 5 * i) + QStringLiteral("\r"), 14, false, 1, QStringLiteral("9~30~0"));
  for (int i = 0; i < 2; ++i) s += Run(words(18) + QStringLiteral("\r"), 15, i == 1, 1, QStringLiteral("8~40~0"));
  // Bold words whose following run begins with the blank: the line may break at that blank.
  for (int i = 0; i < 14; ++i) {
    s += Run(words(1 + i % 3), 14, true);
    s += Run(u' ' + words(2 + i % 4) + u' ', 14, false);
  }
  s += Run(QStringLiteral("end\r"), 14, false);
  s += Run(words(50), 13, false);
  return s;
}

// Words that break inside at the places a browser breaks them (web addresses, hyphenated compounds,
// e-mail addresses, soft hyphens, ideographs, numbers with dashes), each a paragraph of its own.
struct BreakCase {
  const char* name;
  QString text;
};
QList<BreakCase> BreakCases() {
  return {
      {"web address", QStringLiteral("Visit https://www.example.com/angebote/familien/sommer-2024/"
                                     "index.html?kategorie=reisen&sort=preis&seite=2 today")},
      {"hyphenated compound", QStringLiteral("Unsere angebote-fuer-familien-und-kinder-im-sommer-und-herbst sind da")},
      {"e-mail address", QStringLiteral("Write to max.mustermann@beispiel-firma.example.com or call")},
      {"soft hyphens", QStringLiteral("Die Donau\u00ADdampf\u00ADschiff\u00ADfahrts\u00ADgesellschafts\u00AD"
                                      "kapitaens\u00ADmuetze")},
      {"ideographs", QStringLiteral("東京都渋谷区の新しい事務所へようこそ。お問い合わせください。")},
      {"numbers and dashes", QStringLiteral("Call 0800-123-456-789 at 10-20 h or (-5) x-ray")},
      {"path and query", QStringLiteral("see foo/bar?baz=1&x=2&y=3/z?w=[4]+(5)")},
  };
}

// The probe: for each width, the character positions where a line begins, counted as the text
// counts them (a <br> is the line end that closes its paragraph). A character starts a line when
// it stands below every character of the line so far; characters without width (a blank collapsed
// at a break, the <br>) stay on the line they follow.
const char* kLineStartsScript = R"JS(
await document.fonts.ready;
const t = document.getElementById('t');
const result = {fontLoaded: document.fonts.check('14px "Solvanto Test Sans"'), widths: {}};
for (const w of WIDTHS) {
  t.style.width = w + 'px';
  const starts = [];
  let pos = 0;
  for (const block of t.querySelectorAll('p,h1,h2,h3,h4,h5,h6,li')) {
    let band = null, first = true;
    const consider = (rect) => {
      const box = rect && rect.height > 0 && rect.width > 0 ? rect : null;
      if (first) {
        starts.push(pos);
        first = false;
        band = box ? {bottom: box.bottom} : null;
        return;
      }
      if (!box) return;
      if (band && (box.top + box.bottom) / 2 > band.bottom) {
        starts.push(pos);
        band = {bottom: box.bottom};
      } else {
        band = {bottom: band ? Math.max(band.bottom, box.bottom) : box.bottom};
      }
    };
    const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if (n.nodeType === Node.ELEMENT_NODE) {
        if (n.tagName === 'BR') {
          const r = document.createRange();
          r.selectNode(n);
          consider(r.getClientRects()[0] || null);
          pos++;
        }
        continue;
      }
      const s = n.data;
      for (let i = 0; i < s.length;) {
        const len = s.codePointAt(i) > 0xFFFF ? 2 : 1;
        const r = document.createRange();
        r.setStart(n, i);
        r.setEnd(n, i + len);
        // The hyphen a soft hyphen shows at a break is counted in the next character's boxes too,
        // before that character's own: a character stands where its last box is.
        consider([...r.getClientRects()].filter(b => b.width > 0 && b.height > 0).pop() || null);
        pos++;
        i += len;
      }
    }
  }
  result.widths[w] = starts;
}
return result;
)JS";

class StyledTextPage : public ::testing::Test {
 protected:
  QTemporaryDir temp;
};
}  // namespace

TEST_F(StyledTextPage, GoldenTextPagePassesTheChecker) {
  SOLVANTO_REQUIRE_CHECKER();
  StyledTextGolden::Site site(temp.path() + QStringLiteral("/out"));
  QString css;
  const QString page = WritePage(site, {}, &css);
  const QList<claHtmlChecker::Message> html = claHtmlChecker::Errors(claHtmlChecker::Check({page}));
  EXPECT_TRUE(html.isEmpty()) << claHtmlChecker::Text(html).toStdString();
  const QList<claHtmlChecker::Message> sheet = claHtmlChecker::Errors(claHtmlChecker::CheckCss({css}));
  EXPECT_TRUE(sheet.isEmpty()) << claHtmlChecker::Text(sheet).toStdString();
}

TEST_F(StyledTextPage, CanvasBreaksLinesWhereTheBrowserDoes) {
  SOLVANTO_REQUIRE_CHROMIUM();
  const int regular = QFontDatabase::addApplicationFont(FontFile("SolvantoTestSans.ttf"));
  const int bold = QFontDatabase::addApplicationFont(FontFile("SolvantoTestSans-Bold.ttf"));
  ASSERT_GE(regular, 0);
  ASSERT_GE(bold, 0);
  ASSERT_TRUE(QFontDatabase::applicationFontFamilies(regular).contains(kFamily));
  // As an embedded font of a project is activated: the text styles draw with it by its name.
  claFontList::SetActivatedFont(kFamily, kFamily);

  StyledTextGolden::Site site(temp.path() + QStringLiteral("/out"), LineTestText());
  ASSERT_GE(site.text->GetText(0, 0).count(u' '), 300);
  const QString fontFace =
      QStringLiteral("@font-face{font-family:\"%1\";font-weight:%2;src:url(\"%3\") format(\"truetype\")}");
  QString css;
  const QString page =
      WritePage(site,
                {QStringLiteral("<style>") +
                 fontFace.arg(kFamily, QStringLiteral("normal"), QStringLiteral("SolvantoTestSans.ttf")) +
                 fontFace.arg(kFamily, QStringLiteral("bold"), QStringLiteral("SolvantoTestSans-Bold.ttf")) +
                 QStringLiteral("</style>")},
                &css);
  for (const char* name : {"SolvantoTestSans.ttf", "SolvantoTestSans-Bold.ttf"})
    ASSERT_TRUE(QFile::copy(FontFile(name), QFileInfo(page).absolutePath() + u'/' + QLatin1String(name)));

  const QList<int> widths = {200, 333, 600};
  QStringList widthList;
  for (int w : widths) widthList << QString::number(w);
  claBrowserProbe probe({QStringLiteral("--font-render-hinting=none")});
  claBrowserProbe::Options options;
  options.width = 1000;
  options.script =
      QString::fromLatin1(kLineStartsScript).replace(QStringLiteral("WIDTHS"), u'[' + widthList.join(u',') + u']');
  const claBrowserProbe::Result r = probe.OpenFile(page, options);
  claFontList::ClearActivatedFonts();
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  ASSERT_TRUE(r.value[QStringLiteral("fontLoaded")].toBool()) << "the page did not load the test font";

  QImage image(700, 100, QImage::Format_ARGB32_Premultiplied);
  const QString plain = site.text->GetText(0, 0);
  for (int w : widths) {
    SCOPED_TRACE(w);
    claFontList::SetActivatedFont(kFamily, kFamily);
    claGraphics g(image, 1.0);
    site.text->Update(g, 0, 0, w, true, 0, 0, 0);
    claFontList::ClearActivatedFonts();
    const std::vector<qint64> model(site.text->DrawLineStart.begin() + 1, site.text->DrawLineStart.end());
    std::vector<qint64> browser;
    for (const QJsonValue& v : r.value[QStringLiteral("widths")][QString::number(w)].toArray())
      browser.push_back(v.toInteger());
    EXPECT_GT(model.size(), 20u);
    if (model == browser) continue;
    // Where they part: the lines around the first difference, as each side breaks them.
    size_t k = 0;
    while (k < model.size() && k < browser.size() && model[k] == browser[k]) ++k;
    auto line = [&plain](const std::vector<qint64>& starts, size_t i) {
      if (i >= starts.size()) return std::string("(none)");
      const qint64 end = i + 1 < starts.size() ? starts[i + 1] : plain.size();
      return QString(u'"' + plain.mid(starts[i], end - starts[i]) + u'"')
          .replace(u'\r', QStringLiteral("\\r"))
          .toStdString();
    };
    ADD_FAILURE() << "line " << k << " of " << model.size() << " (canvas) / " << browser.size() << " (browser)\n"
                  << "canvas:  " << (k ? line(model, k - 1) : "") << " | " << line(model, k) << "\n"
                  << "browser: " << (k ? line(browser, k - 1) : "") << " | " << line(browser, k);
  }
}

// Regression: the canvas broke a long web address or hyphenated word between any two letters while
// the browser breaks after "-" and "?" first, so the page needed a line more than the editor
// measured and the text's last line lay over the next item. For every case and width the canvas
// starts its lines where the browser does (and so has the browser's line count).
TEST_F(StyledTextPage, WordsBreakInsideWhereTheBrowserBreaksThem) {
  SOLVANTO_REQUIRE_CHROMIUM();
  const int regular = QFontDatabase::addApplicationFont(FontFile("SolvantoTestSans.ttf"));
  ASSERT_GE(regular, 0);
  claFontList::SetActivatedFont(kFamily, kFamily);
  const QList<BreakCase> cases = BreakCases();
  QString runs;
  for (int i = 0; i < cases.size(); ++i)
    runs += ::Run(cases[i].text + (i + 1 < cases.size() ? QStringLiteral("\r") : QString()), 14, false);
  StyledTextGolden::Site site(temp.path() + QStringLiteral("/out"), runs);
  const QString fontFace =
      QStringLiteral("<style>@font-face{font-family:\"%1\";src:url(\"SolvantoTestSans.ttf\") format(\"truetype\")}</style>");
  QString css;
  const QString page = WritePage(site, {fontFace.arg(kFamily)}, &css);
  ASSERT_TRUE(QFile::copy(FontFile("SolvantoTestSans.ttf"), QFileInfo(page).absolutePath() + QStringLiteral("/SolvantoTestSans.ttf")));

  const QList<int> widths = {70, 130, 210};
  QStringList widthList;
  for (int w : widths) widthList << QString::number(w);
  claBrowserProbe probe({QStringLiteral("--font-render-hinting=none")});
  claBrowserProbe::Options options;
  options.width = 1000;
  options.script =
      QString::fromLatin1(kLineStartsScript).replace(QStringLiteral("WIDTHS"), u'[' + widthList.join(u',') + u']');
  const claBrowserProbe::Result r = probe.OpenFile(page, options);
  claFontList::ClearActivatedFonts();
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  ASSERT_TRUE(r.value[QStringLiteral("fontLoaded")].toBool()) << "the page did not load the test font";

  // Each case's characters in the text's count, its line end included.
  const QString plain = site.text->GetText(0, 0);
  std::vector<std::pair<qint64, qint64>> spans;
  qint64 at = 0;
  for (const BreakCase& c : cases) {
    const qint64 n = qint64(c.text.toUcs4().size()) + 1;
    spans.push_back({at, at + n});
    at += n;
  }
  QImage image(700, 100, QImage::Format_ARGB32_Premultiplied);
  for (int w : widths) {
    claFontList::SetActivatedFont(kFamily, kFamily);
    claGraphics g(image, 1.0);
    site.text->Update(g, 0, 0, w, true, 0, 0, 0);
    claFontList::ClearActivatedFonts();
    const std::vector<qint64> model(site.text->DrawLineStart.begin() + 1, site.text->DrawLineStart.end());
    std::vector<qint64> browser;
    for (const QJsonValue& v : r.value[QStringLiteral("widths")][QString::number(w)].toArray())
      browser.push_back(v.toInteger());
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(std::string(cases[int(i)].name) + " at " + std::to_string(w));
      auto within = [&](const std::vector<qint64>& starts) {
        QStringList lines;
        std::vector<qint64> own;
        for (const qint64 s : starts)
          if (s >= spans[i].first && s < spans[i].second) own.push_back(s);
        for (size_t k = 0; k < own.size(); ++k)
          lines << plain.mid(own[k], (k + 1 < own.size() ? own[k + 1] : spans[i].second) - own[k]).trimmed();
        return lines;
      };
      const QStringList canvas = within(model), site = within(browser);
      EXPECT_GT(site.size(), 1) << "the case breaks at this width";
      EXPECT_EQ(canvas.size(), site.size()) << "line count";
      EXPECT_EQ(canvas.join(QStringLiteral(" | ")).toStdString(), site.join(QStringLiteral(" | ")).toStdString());
    }
  }
}

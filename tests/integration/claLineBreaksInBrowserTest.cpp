// The words of claLineBreakCases in Chromium itself: each in a box one pixel wide, so that a line
// ends at every place the browser may break; those places are the table's, and the rule's.
#include "claBrowserProbe.h"
#include "claLineBreaks.h"
#include "claTestTools.h"

#include "base/claLineBreakCases.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

std::string Positions(const std::vector<qsizetype>& positions) {
  std::string out;
  for (const qsizetype p : positions) out += std::to_string(p) + ' ';
  return out;
}

// For each box of class "w", the positions (UTF-16) of the characters that start a line, but the
// first and those right after a blank.
const char* kBreaksScript = R"JS(
const out = [];
for (const box of document.querySelectorAll('.w')) {
  const n = box.firstChild, s = n.data, breaks = [];
  let lastTop = null;
  for (let k = 0; k < s.length;) {
    const len = s.codePointAt(k) > 0xFFFF ? 2 : 1;
    const r = document.createRange();
    r.setStart(n, k);
    r.setEnd(n, k + len);
    const rects = r.getClientRects();
    if (rects.length && rects[0].width > 0) {
      if (lastTop !== null && rects[0].top > lastTop + 1 && s[k - 1] !== ' ') breaks.push(k);
      lastTop = rects[0].top;
    }
    k += len;
  }
  out.push(breaks);
}
return out;)JS";
}  // namespace

TEST(LineBreaksInBrowser, ChromiumBreaksTheWordsWhereTheRuleDoes) {
  SOLVANTO_REQUIRE_CHROMIUM();
  const std::vector<claLineBreakCase> cases = claLineBreakCases();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString html = QStringLiteral(
      "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Breaks</title>"
      "<style>.w{width:1px;font:16px sans-serif}</style></head><body>");
  for (const claLineBreakCase& c : cases) html += QStringLiteral("<div class=\"w\">") + Escaped(c.text) + QStringLiteral("</div>");
  html += QStringLiteral("</body></html>");
  const QString page = dir.filePath(QStringLiteral("breaks.html"));
  QFile file(page);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(html.toUtf8());
  file.close();
  claBrowserProbe probe;
  claBrowserProbe::Options o;
  o.script = QString::fromLatin1(kBreaksScript);
  const claBrowserProbe::Result r = probe.OpenFile(page, o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonArray measured = r.value.toArray();
  ASSERT_EQ(measured.size(), qsizetype(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    std::vector<qsizetype> browser;
    for (const QJsonValue& v : measured[qsizetype(i)].toArray()) browser.push_back(v.toInteger());
    EXPECT_EQ(Positions(browser), Positions(cases[i].breaks)) << "the table holds what Chromium does";
    EXPECT_EQ(Positions(claLineBreaks::Inside(cases[i].text)), Positions(browser)) << "the rule breaks as Chromium";
  }
}

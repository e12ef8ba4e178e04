// The exported blog's text editor asks for a link's address with "https://" filled in; a full
// address typed after it used to become "https://https://…", and a script address became a link
// every reader of the entry could run. The shipped script in Chromium, on the editor's markup.
#include "claBrowserProbe.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <iterator>
#include <gtest/gtest.h>

TEST(BlogLinkQuestion, AFullAddressTypedAfterThePrefillMakesALinkWithOneScheme) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The editor as the blog's page writes it (data/blog.php), its script the one the site ships.
  const QString script = QUrl::fromLocalFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/blog/script.js")).toString();
  QFile page(dir.filePath(QStringLiteral("editor.html")));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write(QStringLiteral("<!doctype html><html lang=\"en\"><title>e</title><div class=\"blog\">"
                            "<form class=\"blogEditor\"><div class=\"blogTools\" data-link-question=\"Address?\">"
                            "<button type=\"button\" data-command=\"createLink\">link</button></div>"
                            "<textarea name=\"html\" class=\"blogHtml\" aria-label=\"Text\">word</textarea>"
                            "</form></div><script src=\"%1\"></script>")
                 .arg(script)
                 .toUtf8());
  page.close();

  const struct {
    const char* typed;  // after the prefilled "https://"
    const char* href;   // empty: no link made
  } cases[] = {
      {"example.org/a", "https://example.org/a"},
      {"https://example.org/a", "https://example.org/a"},
      {"http://example.org/", "http://example.org/"},
      {"mailto:info@example.org", "mailto:info@example.org"},
      {"tel:+4930123", "tel:+4930123"},
      {"localhost:8080/x", "https://localhost:8080/x"},
      {"javascript:alert(1)", ""},
      {"javascript://%0aalert(1)", ""},
      {"data:text/html,x", ""},
  };
  QJsonArray typed;
  for (const auto& row : cases) typed.append(QString::fromUtf8(row.typed));
  claBrowserProbe::Options options;
  // The prompt answers what its field would hold: the prefill, then what was typed.
  options.script = QStringLiteral(
                       "const typed = %1;"
                       "const rich = document.querySelector('.blogRich');"
                       "const button = document.querySelector('button[data-command=createLink]');"
                       "const out = [];"
                       "for (const text of typed) {"
                       "  rich.innerHTML = 'word';"
                       "  const range = document.createRange();"
                       "  range.selectNodeContents(rich);"
                       "  const selection = window.getSelection();"
                       "  selection.removeAllRanges();"
                       "  selection.addRange(range);"
                       "  let prefill = null;"
                       "  window.prompt = (question, value) => { prefill = value; return value + text; };"
                       "  button.click();"
                       "  const link = rich.querySelector('a');"
                       "  out.push({prefill, href: link ? link.getAttribute('href') : ''});"
                       "}"
                       "return out;")
                       .arg(QString::fromUtf8(QJsonDocument(typed).toJson(QJsonDocument::Compact)));
  claBrowserProbe probe;
  const claBrowserProbe::Result r = probe.OpenFile(page.fileName(), options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  const QJsonArray made = r.value.toArray();
  ASSERT_EQ(made.size(), qsizetype(std::size(cases)));
  for (qsizetype i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(cases[i].typed);
    EXPECT_EQ(made[i].toObject().value(QStringLiteral("prefill")).toString(), QStringLiteral("https://"));
    EXPECT_EQ(made[i].toObject().value(QStringLiteral("href")).toString().toStdString(), cases[i].href);
  }
}

// A project's embedded web fonts as a visitor's browser loads them from the exported stylesheet: a
// TrueType regular and a WOFF2 bold face of one family, each loaded and drawing as the same file
// loaded by hand does; the page and the stylesheet pass the Nu Html Checker.
#include "../items/PictureFixture.h"

#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claTestTools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace picture_fixture;

namespace {
// Returns the bytes of a font from the tests' folder, or none when it cannot be opened. The caller
// must check for that, or an empty font would be embedded.
QByteArray Font(const char* name) {
  QFile f(QStringLiteral(SOLVANTO_TESTS_DIR "/integration/fonts/") + QString::fromLatin1(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// Proves that each face is really used by measuring one sample text three ways: in the embedded
// family, in the fallback alone and in the same file loaded by hand. The first must differ from
// the second and equal the third.
TEST(WebFontsInBrowser, TrueTypeAndWoff2FacesLoadAndDrawAsTheirFiles) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  PictureProject f;
  const QByteArray regular = Font("SolvantoTestSans.ttf");
  const QByteArray bold = Font("SolvantoTestSans-Bold.woff2");
  ASSERT_FALSE(regular.isEmpty());
  ASSERT_FALSE(bold.isEmpty());
  // The ids link the family's records to the stored files: with 5 and 6, the regular record ends
  // in 5 and the bold one in 6. The file names matter too, as the script loads the same files by
  // them from the media folder.
  const qint64 ttf = f.AddMedia(regular, QStringLiteral("web-regular.ttf"));
  const qint64 woff2 = f.AddMedia(bold, QStringLiteral("web-bold.woff2"));
  // A family name unlike any installed one, with an apostrophe the rules must escape.
  f.project.Dyn().Assign(u"EmbeddedFonts", QStringLiteral("Jo's Web Sans\t0\t%1\rJo's Web Sans\t1\t%2").arg(ttf).arg(woff2));
  const claExportedPages out = claExportPages(f.project, temp.path(), {f.page});
  ASSERT_EQ(out.files.size(), 1);
  ASSERT_TRUE(out.website->Errors().isEmpty()) << out.website->Errors().join(u'\n').toStdString();

  claBrowserProbe browser;
  claBrowserProbe::Options options;
  // Browsers fetch a declared face only when something needs it, so both are requested explicitly
  // before measuring. The faces are listed before the two reference ones are added, which keeps
  // those out of the count. Each width falls back to monospace, so a face that failed to load
  // measures the same as the fallback. `pre` keeps the sample on one line.
  options.script = QStringLiteral(R"js(
    const sample = 'Hamburgefonstiv WAVE 0123';
    const width = (font) => {
      const span = document.createElement('span');
      span.style.font = font;
      span.style.whiteSpace = 'pre';
      span.textContent = sample;
      document.body.appendChild(span);
      const w = span.getBoundingClientRect().width;
      span.remove();
      return w;
    };
    await document.fonts.load("16px 'Jo\\'s Web Sans'");
    await document.fonts.load("bold 16px 'Jo\\'s Web Sans'");
    await document.fonts.ready;
    const faces = [];
    document.fonts.forEach((face) => faces.push({family: face.family, weight: face.weight, status: face.status}));
    const refRegular = new FontFace('RefRegular', "url('media/web-regular.ttf')");
    const refBold = new FontFace('RefBold', "url('media/web-bold.woff2')", {weight: 'bold'});
    for (const face of [refRegular, refBold]) { document.fonts.add(face); await face.load(); }
    return {faces,
            regular: width("16px 'Jo\\'s Web Sans', monospace"),
            bold: width("bold 16px 'Jo\\'s Web Sans', monospace"),
            fallback: width("16px monospace"),
            fallbackBold: width("bold 16px monospace"),
            refRegular: width("16px RefRegular, monospace"),
            refBold: width("bold 16px RefBold, monospace")};
  )js");
  const claBrowserProbe::Result r = browser.OpenFile(out.files[0], options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  const QJsonObject v = r.value.toObject();

  int loaded = 0;
  for (const QJsonValue& face : v[QStringLiteral("faces")].toArray()) {
    const QJsonObject o = face.toObject();
    // Matches part of the name, so the way the browser quotes or escapes the apostrophe does not
    // matter.
    if (!o[QStringLiteral("family")].toString().contains(u"Web Sans")) continue;
    EXPECT_EQ(o[QStringLiteral("status")].toString(), QStringLiteral("loaded"))
        << o[QStringLiteral("weight")].toString().toStdString();
    ++loaded;
  }
  // Exactly one face for each weight: a dropped rule gives 1, a repeated one 3.
  EXPECT_EQ(loaded, 2) << QJsonDocument(v).toJson().toStdString();
  const double regularWidth = v[QStringLiteral("regular")].toDouble();
  const double boldWidth = v[QStringLiteral("bold")].toDouble();
  // More than 5 pixels apart from monospace, so the fallback cannot pass for the embedded face.
  EXPECT_GT(std::abs(regularWidth - v[QStringLiteral("fallback")].toDouble()), 5.0);
  EXPECT_GT(std::abs(boldWidth - v[QStringLiteral("fallbackBold")].toDouble()), 5.0);
  // The same file at the same size must give the same width, so swapped regular and bold files
  // would fail here.
  EXPECT_DOUBLE_EQ(regularWidth, v[QStringLiteral("refRegular")].toDouble());
  EXPECT_DOUBLE_EQ(boldWidth, v[QStringLiteral("refBold")].toDouble());
  // Equal widths would mean that one face served both weights, or that the sample cannot tell them
  // apart.
  EXPECT_NE(regularWidth, boldWidth);

  // Required only here, so the browser expectations above have already run on a machine without
  // the checker.
  SOLVANTO_REQUIRE_CHECKER();
  const QList<claHtmlChecker::Message> page = claHtmlChecker::Errors(claHtmlChecker::Check(out.files));
  EXPECT_TRUE(page.isEmpty()) << claHtmlChecker::Text(page).toStdString();
  const QList<claHtmlChecker::Message> css = claHtmlChecker::Errors(claHtmlChecker::CheckCss({out.stylesheet}));
  EXPECT_TRUE(css.isEmpty()) << claHtmlChecker::Text(css).toStdString();
}

// The site's service settings (web fonts, kit, analytics, verification) end up in every page's
// head. Values holding quotes, "<", "|" and blanks, as a paste can leave them, give a page that
// the Nu Html Checker accepts and in which a visitor's browser finds no element the values
// describe.
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claTestTools.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ServiceIdsEscaped, HostileValuesGiveAValidPageWithoutInjectedElements) {
  SOLVANTO_REQUIRE_CHECKER();
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  claProject project;
  const claSiteFixtures::FixtureA fixture = claSiteFixtures::BuildFixtureA(project);
  claDynamicVariables& d = project.Dyn();
  d.Assign(u"GoogleFonts", QStringLiteral("Open Sans:400|Lato\"><b id=\"injected\">x</b><\""));
  d.Assign(u"TypekitId", QStringLiteral("kit\"></script><b id=\"injected\">"));
  d.Assign(u"GoogleAnalytics", QStringLiteral("UA-1'</script><b id=\"injected\">\"<!--"));
  d.Assign(u"GoogleWebmasterTools", QStringLiteral("tok\"><b id=\"injected\">"));
  const claExportedPages out = claExportPages(project, temp.path(), {fixture.page});
  ASSERT_EQ(out.files.size(), 1);
  // What a visitor's browser gets of the page: the document without its PHP blocks, beside the
  // page, so that its support files are found.
  QFile exported(out.files[0]);
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  static const QRegularExpression kPhp(QStringLiteral("<\\?php.*?\\?>(\\r\\n)?"),
                                       QRegularExpression::DotMatchesEverythingOption);
  const QByteArray html = QString::fromUtf8(exported.readAll()).remove(kPhp).toUtf8();
  ASSERT_TRUE(html.startsWith("<!DOCTYPE html>")) << html.left(200).toStdString();
  const QString page = out.files[0] + QStringLiteral(".checked.html");
  QFile copy(page);
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.write(html);
  copy.close();

  const QList<claHtmlChecker::Message> errors = claHtmlChecker::Errors(claHtmlChecker::Check({page}));
  EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();

  claBrowserProbe browser;
  claBrowserProbe::Options options;
  options.script = QStringLiteral(
      "return {injected: document.querySelectorAll('#injected').length,"
      " fonts: (document.querySelector('link[href*=\"family=\"]') || {}).href || ''};");
  const claBrowserProbe::Result result = browser.OpenFile(page, options);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_EQ(result.value[QStringLiteral("injected")].toInt(-1), 0) << result.dom.toStdString();
  // The font list stays one query value of the style sheet's address.
  const QString fonts = result.value[QStringLiteral("fonts")].toString();
  EXPECT_TRUE(fonts.contains(QStringLiteral("family=Open%20Sans:400%7CLato%22%3E%3Cb"))) << fonts.toStdString();
}

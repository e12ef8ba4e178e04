// A site of format version 1, converted and exported: its pages pass the Nu Html Checker, and in a
// visitor's browser a text link to a page whose record came later in the old file reaches it.
#include "Multilingual.h"
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claTestTools.h"
#include "claVersionOneWriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
std::unique_ptr<claProject> ConvertedSite(int pages) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  QByteArray bytes = claVersionOne::Write(claVersionOne::GeneratedSite(pages));
  QBuffer in(&bytes);
  in.open(QIODevice::ReadOnly);
  claProjectFile::ReadResult read = claProjectFile::Read(in, false, QStringLiteral("old.svp"));
  EXPECT_FALSE(read.incomplete) << read.error.toStdString();
  // The old site's description becomes a sharing tag, which names the site's address.
  if (read.project) read.project->Dyn().Assign(u"PageUrl", QStringLiteral("https://example.org/"));
  return std::move(read.project);
}
}  // namespace

TEST(VersionOneSiteInBrowser, ExportedPagesPassTheChecker) {
  QString why;
  SOLVANTO_REQUIRE_TOOL(claHtmlChecker::Available(&why), why);
  auto project = ConvertedSite(3);
  ASSERT_TRUE(project);
  QTemporaryDir temp;
  const claExportedPages out = claExportPages(*project, temp.path());
  ASSERT_EQ(out.files.size(), 3);
  const QList<claHtmlChecker::Message> html = claHtmlChecker::Errors(claHtmlChecker::Check(out.files));
  EXPECT_TRUE(html.isEmpty()) << claHtmlChecker::Text(html).toStdString();
  const QList<claHtmlChecker::Message> css = claHtmlChecker::Errors(claHtmlChecker::CheckCss({out.stylesheet}));
  EXPECT_TRUE(css.isEmpty()) << claHtmlChecker::Text(css).toStdString();
}

TEST(VersionOneSiteInBrowser, ATextLinkToALaterPageReachesIt) {
  SOLVANTO_REQUIRE_CHROMIUM();
  auto project = ConvertedSite(3);
  ASSERT_TRUE(project);
  QTemporaryDir temp;
  const claExportedPages out = claExportPages(*project, temp.path());
  ASSERT_EQ(out.files.size(), 3);
  // The start page's "Next page" run links to old page 3, whose record follows the start page's.
  const QString next = QFileInfo(out.files[1]).fileName();
  claBrowserProbe browser;
  claBrowserProbe::Options options;
  options.clicks = {QStringLiteral("a[href$=\"%1\"]").arg(next)};
  // The link's page, loaded whole; a link that goes nowhere fails the run naming this.
  options.scriptWhen = QStringLiteral("location.pathname.endsWith('/%1') && document.readyState === 'complete'").arg(next);
  options.script = QStringLiteral("return {href: location.href, title: document.title};");
  const claBrowserProbe::Result result = browser.OpenFile(out.files[0], options);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString() << "\n" << result.dom.left(4000).toStdString();
  EXPECT_TRUE(result.value.toObject().value(QStringLiteral("href")).toString().endsWith(next))
      << result.value.toObject().value(QStringLiteral("href")).toString().toStdString();
  EXPECT_EQ(result.value.toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Page 2"));
}

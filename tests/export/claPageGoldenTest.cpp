// Whole exported documents of the shared fixtures, and the stylesheet of a build, against reference
// files: any change of the markup, its order, its classes or its line ends shows up as a difference.
// Only what legitimately changes from run to run is replaced before comparing (the build's date in
// the stylesheet address and the program's version); the site's id, which salts the password
// hashes, is fixed instead, so the hashes stay as they are.
#include "claGolden.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "Multilingual.h"
#include "claHost.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kWebsiteId = 482913775;

QString GoldenFolder() { return QStringLiteral(SOLVANTO_TESTS_DIR "/export/golden/"); }

QString ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString Stable(QString text) {
  text.replace(QRegularExpression(QStringLiteral("\\?cdate=[0-9]{14}")), QStringLiteral("?cdate=@CDATE@"));
  text.replace(Host().LongVersion(), QStringLiteral("@VERSION@"));
  return text;
}

// SOLVANTO_UPDATE_GOLDEN=1 writes the reference files instead of comparing.
void ExpectGolden(const QString& name, const QString& actual) {
  claExpectGolden(GoldenFolder() + name, actual);
}

// The program's English texts, as a user's build has them: the defaults of captions and notices
// come from them.
class PageGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  }
};

}  // namespace

TEST_F(PageGolden, FixtureAPageAndTheStylesheetOfItsBuild) {
  QTemporaryDir temp;
  claProject project;
  project.Dyn().Assign(u"WebsiteId", kWebsiteId);
  const claSiteFixtures::FixtureA a = claSiteFixtures::BuildFixtureA(project);
  const claExportedPages out = claExportPages(project, temp.path() + QStringLiteral("/site"), {a.page});
  ASSERT_EQ(out.files.size(), 1);
  EXPECT_EQ(QFileInfo(out.files[0]).fileName(), QStringLiteral("index.php"));
  ExpectGolden(QStringLiteral("page_fixture_a.php"), Stable(ReadText(out.files[0])));
  ExpectGolden(QStringLiteral("stylesheet_fixture_a.css"), Stable(ReadText(out.stylesheet)));
}

TEST_F(PageGolden, FixtureBProtectedPageWithItsPrologue) {
  QTemporaryDir temp;
  claProject project;
  project.Dyn().Assign(u"WebsiteId", kWebsiteId);
  const claSiteFixtures::FixtureB b = claSiteFixtures::BuildFixtureB(project);
  // The whole site, as a build writes it; the protected folder page is compared.
  const claExportedPages out = claExportPages(project, temp.path() + QStringLiteral("/site"));
  const QString members = temp.path() + QStringLiteral("/site/members/index.php");
  ASSERT_TRUE(out.files.contains(members)) << out.files.join(u' ').toStdString();
  const QString document = ReadText(members);
  // Nothing of the user list reaches the page in the clear.
  for (const QString& entry : b.userList.split(u'\r'))
    EXPECT_FALSE(document.contains(entry.section(u'\t', 1))) << entry.toStdString();
  ExpectGolden(QStringLiteral("page_fixture_b_protected.php"), Stable(document));
}

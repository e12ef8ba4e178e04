// An area whose purpose its layout names (the site's header, navigation, main content, footer)
// carries the matching landmark role, which every page that shows it inherits through its area
// template; any other value never reaches the page.
#include "claSiteBuild.h"
#include "claSiteFixtures.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claStartLayout.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString Page(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

TEST(AreaLandmarks, TheRoleOfAnAreaTemplateReachesEveryAreaThatFollowsIt) {
  const struct {
    const char* name;
    const char* stored;
    const char* written;  // null: no role attribute
  } cases[] = {
      {"a banner", "banner", "banner"},
      {"the main content", "main", "main"},
      {"a role outside the four", "search", nullptr},
      {"markup in the value", "main\" onclick=\"x()", nullptr},
      {"none", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    claProject project;
    const auto fixture = claSiteFixtures::BuildFixtureA(project);
    fixture.areaTemplate->Dyn().Assign(u"LandmarkRole", QString::fromUtf8(c.stored));
    QTemporaryDir temp;
    claPerformProgress progress;
    ASSERT_TRUE(claSiteBuild(project,
                             {.folder = temp.path(), .kind = BuildKind::Preview, .websiteName = QStringLiteral("Site")},
                             &progress)
                    .Run()
                    .website);
    const QString html = Page(temp.filePath(QStringLiteral("index.html")));
    ASSERT_FALSE(html.isEmpty());
    const qsizetype roles = html.count(QStringLiteral(" role=\""));
    const qsizetype buttons = html.count(QStringLiteral(" role=\"button\""));
    if (c.written) {
      EXPECT_EQ(html.count(QStringLiteral(" role=\"%1\"").arg(QString::fromUtf8(c.written))), 1);
      EXPECT_EQ(roles - buttons, 1);
    } else {
      EXPECT_EQ(roles - buttons, 0);
    }
    EXPECT_FALSE(html.contains(QStringLiteral("onclick=\"x()")));
  }
}

// The start layouts name the areas a page has one of.
TEST(AreaLandmarks, TheStartLayoutsNameTheirHeaderNavigationMainAndFooter) {
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
  claStartLayout::Build(project, 0, false);
  QStringList roles;
  for (size_t i = 1; i < project.TemplateArea.size(); ++i)
    roles << project.TemplateArea[i]->Dyn().Lookup(u"LandmarkRole", claValue(QString())).ToString();
  EXPECT_EQ(roles, (QStringList{"banner", "navigation", "main", "contentinfo"}));
}

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claProjectProperties.h"
#include "claUndoManager.h"

#include <gtest/gtest.h>

namespace {
using Kind = claPropertyRowSpec::Kind;

const claPropertyRowSpec* FindRow(const claPropertySectionSpec& section, const QString& key) {
  for (const auto& row : section.rows)
    if (row.key == key) return &row;
  return nullptr;
}

claPropertyRowSpec RowOf(const claProject& p, const char* key) {
  for (const auto& section : claProjectProperties::Build(p))
    if (const auto* row = FindRow(section, QString::fromLatin1(key))) return *row;
  ADD_FAILURE() << "no row for " << key;
  return {};
}

class ProjectProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageText(u"ProjectPropertyIncludeStatsAddress: at <!%PLACEHOLDER#1%!>\n"
                                   u"ProjectPropertyProject: Project\n");
  }
};
}  // namespace

TEST_F(ProjectProperties, NewProjectShowsSixSectionsWithItsConditions) {
  claProject p;
  auto sections = claProjectProperties::Build(p);
  ASSERT_EQ(sections.size(), 6u);
  EXPECT_EQ(sections[0].title, QStringLiteral("Project"));
  EXPECT_EQ(sections[2].title, QStringLiteral("Google"));
  EXPECT_EQ(sections[3].title, QStringLiteral("Typekit"));
  EXPECT_EQ(sections[0].rows.size(), 23u);
  EXPECT_NE(FindRow(sections[0], QStringLiteral("RobotsTxtDisallowMedia")), nullptr);
  EXPECT_EQ(sections[1].rows.size(), 1u);
  EXPECT_EQ(FindRow(sections[2], QStringLiteral("GoogleAnalyticsAnonymizeIp")), nullptr);
  EXPECT_EQ(sections[4].rows.front().kind, Kind::CookiesRows);
  EXPECT_EQ(sections[5].rows.front().kind, Kind::PrivacyRows);

  const auto jpeg = RowOf(p, "JpegExportQuality");
  ASSERT_EQ(jpeg.popupEntries.size(), 4u);
  EXPECT_EQ(jpeg.popupEntries[2].first, 80);
  const auto smart = RowOf(p, "SmartText");
  ASSERT_EQ(smart.columns.size(), 7u);
  EXPECT_EQ(smart.columns[5].kind, 2);
  int rebuilding = 0;
  for (const auto& section : sections)
    for (const auto& row : section.rows) rebuilding += row.rebuilds;
  EXPECT_EQ(rebuilding, 5);
}

TEST_F(ProjectProperties, ConditionalRowsFollowTheRecordAndKeysStay) {
  claProject p;
  p.Dyn().Assign(u"IncludeStats", true);
  p.Dyn().Assign(u"RobotsTxtCreate", false);
  p.Dyn().Assign(u"RobotsTxtDisallowMedia", true);
  p.Dyn().Assign(u"GoogleAnalytics", QByteArray("UA-1"));
  auto sections = claProjectProperties::Build(p);
  ASSERT_EQ(sections[1].rows.size(), 12u);
  EXPECT_EQ(sections[1].rows[1].key, QStringLiteral("StatsStringToday"));
  EXPECT_EQ(sections[1].rows[10].kind, Kind::Message);
  EXPECT_EQ(sections[1].rows[10].caption, QStringLiteral("at /support/stats"));
  EXPECT_TRUE(sections[1].rows[10].link.isEmpty());
  EXPECT_EQ(sections[1].rows[11].kind, Kind::MessagePHP);
  EXPECT_EQ(FindRow(sections[0], QStringLiteral("RobotsTxtDisallowMedia")), nullptr);
  EXPECT_TRUE(p.Dyn().GetBool(u"RobotsTxtDisallowMedia"));
  EXPECT_NE(FindRow(sections[2], QStringLiteral("GoogleAnalyticsAnonymizeIp")), nullptr);

  p.Dyn().Assign(u"PageUrl", QByteArray("https://example.com"));
  p.Dyn().Assign(u"SupportFolderName", QByteArray("s"));
  const auto address = claProjectProperties::Build(p)[1].rows[10];
  EXPECT_EQ(address.caption, QStringLiteral("at example.com/s/stats"));
  EXPECT_EQ(address.link, QUrl(QStringLiteral("https://example.com/s/stats")));
}

TEST_F(ProjectProperties, CommitCleansUpAndJournalsTheChange) {
  struct Case {
    const char* key;
    claValue typed;
    bool stored;
    claValue expected;
  } cases[] = {
      {"PageUrl", QByteArray("example.com/"), true, QByteArray("http://example.com")},
      {"PageUrl", QByteArray("https://x.org"), true, QByteArray("https://x.org")},
      {"PageUrl", QByteArray(""), true, QByteArray("")},
      {"GoogleAnalytics", QByteArray("<script>ga('create', 'UA-123-4', 'auto')"), true, QByteArray("UA-123-4")},
      {"GoogleWebmasterTools", QByteArray("<meta name=\"v\" content=\"tok_EN-1\" />"), true, QByteArray("tok_EN-1")},
      {"GoogleFonts", QByteArray("<link href=\"https://f/css?family=Roboto|Lato\" rel>"), true,
       QByteArray("Roboto|Lato")},
      {"TypekitId", QByteArray("<script src=\"https://use.typekit.net/abc123.js\"></script>"), true,
       QByteArray("abc123")},
      {"AdminPassword", QByteArray("p@ss w"), true, QByteArray("p@ss w")},
      {"MaxFilenameLength", QByteArray("31.6"), true, qint64(32)},
      {"MaxFilenameLength", QByteArray("0"), true, qint64(1)},
      {"MaxFilenameLength", QByteArray("100000"), true, qint64(255)},
      {"MaxFilenameLength", QByteArray("many"), false, qint64(255)},
      {"IndexFileName", QByteArray("start"), true, QByteArray("start")},
      {"IndexFileName", QByteArray("../start"), false, QByteArray("index")},
      {"MediaFolderName", QByteArray("a/b"), false, QByteArray("media")},
      {"SupportFolderName", QByteArray(""), false, QByteArray("support")},
      {"SupportFolderName", QByteArray(".."), false, QByteArray("support")},
      {"CodeFileSuffix", QByteArray("htm"), true, QByteArray("htm")},
      {"CodeFileSuffix", QByteArray("x.html"), false, QByteArray("html")},
      {"JpegExportQuality", qint64(80), true, qint64(80)},
      {"CodeFileEncoding", qint64(1), true, qint64(1)},
      {"Retina", false, true, false},
  };
  for (const Case& c : cases) {
    claProject p;
    const auto row = RowOf(p, c.key);
    const double before = p.Dyn().GetDate(u"ModificationDate").seconds;
    const auto result = claProjectProperties::Commit(p, row, c.typed);
    EXPECT_EQ(result.stored, c.stored) << c.key << " " << c.typed.ToBytes().constData();
    EXPECT_EQ(p.Dyn().Value(QString::fromLatin1(c.key)).ToBytes(), c.expected.ToBytes()) << c.key;
    EXPECT_EQ(p.UndoManager()->RecordCount(), c.stored ? 1 : 0) << c.key;
    if (c.stored) {
      EXPECT_GE(p.Dyn().GetDate(u"ModificationDate").seconds, before);
    }
    EXPECT_EQ(result.rebuild, c.stored && row.rebuilds) << c.key;
  }
}

TEST_F(ProjectProperties, LinksOpenThroughTheHookAndOnlyOnTheWeb) {
  QList<QUrl> opened;
  auto previous = claProjectProperties::SetLinkOpener([&](const QUrl& url) { opened.push_back(url); });
  EXPECT_TRUE(claProjectProperties::OpenLink(QUrl(QStringLiteral("https://example.com/support/stats"))));
  EXPECT_FALSE(claProjectProperties::OpenLink(QUrl(QStringLiteral("file:///etc/passwd"))));
  EXPECT_FALSE(claProjectProperties::OpenLink(QUrl(QStringLiteral("javascript:alert(1)"))));
  EXPECT_FALSE(claProjectProperties::OpenLink(QUrl()));
  claProjectProperties::SetLinkOpener(std::move(previous));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].host(), QStringLiteral("example.com"));
}

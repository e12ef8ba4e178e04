/*
 * Checks the project property sheet in both directions: Build turns the record of a claProject
 * into sections of rows, and Commit takes a typed value back through such a row into the record.
 * Rows are looked up by key in a freshly built sheet, because which rows exist depends on the
 * values the record holds at that moment. Commits are judged by the stored value, the number of
 * undo records and the rebuild flag. The fixture loads language text first, since captions are
 * made from it, while the string clean-ups are called directly and need neither a project nor a
 * fixture.
 */
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claProjectProperties.h"
#include "claUndoManager.h"

#include <gtest/gtest.h>

namespace {
using Kind = claPropertyRowSpec::Kind;

// The pointer goes into the section passed in and is valid only as long as that section's rows
// are. Null means the row is absent, which several tests expect, so a miss is not reported here.
const claPropertyRowSpec* FindRow(const claPropertySectionSpec& section, const QString& key) {
  for (const auto& row : section.rows)
    if (row.key == key) return &row;
  return nullptr;
}

// Returns a copy, because the sheet built in the loop header is gone once the function returns and
// a pointer from FindRow would dangle.
claPropertyRowSpec RowOf(const claProject& p, const char* key) {
  for (const auto& section : claProjectProperties::Build(p))
    if (const auto* row = FindRow(section, QString::fromLatin1(key))) return *row;
  // A fatal ASSERT needs a function returning void, so a miss is recorded as a plain failure and
  // the caller goes on with an empty row.
  ADD_FAILURE() << "no row for " << key;
  return {};
}

class ProjectProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    // One "key: text" entry per line. The placeholder is where the statistics address goes, so
    // "at" plus the address gives "at /support/stats" further down.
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
  // Only one row while the statistics are off; the next test sets IncludeStats and gets twelve.
  EXPECT_EQ(sections[1].rows.size(), 1u);
  EXPECT_EQ(FindRow(sections[2], QStringLiteral("GoogleAnalyticsAnonymizeIp")), nullptr);
  EXPECT_EQ(sections[4].rows.front().kind, Kind::CookiesRows);
  EXPECT_EQ(sections[5].rows.front().kind, Kind::PrivacyRows);

  const auto jpeg = RowOf(p, "JpegExportQuality");
  ASSERT_EQ(jpeg.popupEntries.size(), 4u);
  // The first member of an entry is the value behind the menu line; the commit test stores this
  // same 80 as a qint64.
  EXPECT_EQ(jpeg.popupEntries[2].first, 80);
  const auto smart = RowOf(p, "SmartText");
  ASSERT_EQ(smart.columns.size(), 7u);
  EXPECT_EQ(smart.columns[5].kind, 2);
  // Adds up the bool flags of all rows. Marking one more row as rebuilding, or one fewer, must
  // change the expected 5.
  int rebuilding = 0;
  for (const auto& section : sections)
    for (const auto& row : section.rows) rebuilding += row.rebuilds;
  EXPECT_EQ(rebuilding, 5);
}

TEST_F(ProjectProperties, ConditionalRowsFollowTheRecordAndKeysStay) {
  claProject p;
  p.Dyn().Assign(u"IncludeStats", true);
  p.Dyn().Assign(u"RobotsTxtCreate", false);
  // Set although RobotsTxtCreate is off: the row has to disappear from the sheet while the value
  // stays in the record, so switching the option on again would not lose it.
  p.Dyn().Assign(u"RobotsTxtDisallowMedia", true);
  p.Dyn().Assign(u"GoogleAnalytics", QByteArray("UA-1"));
  auto sections = claProjectProperties::Build(p);
  // The address message is expected at index 10 and the PHP message at index 11, so a row added
  // before them shifts the indexes used below.
  ASSERT_EQ(sections[1].rows.size(), 12u);
  EXPECT_EQ(sections[1].rows[1].key, QStringLiteral("StatsStringToday"));
  EXPECT_EQ(sections[1].rows[10].kind, Kind::Message);
  // Without a PageUrl the address is only a path built from the support folder, and a path alone
  // gives no link.
  EXPECT_EQ(sections[1].rows[10].caption, QStringLiteral("at /support/stats"));
  EXPECT_TRUE(sections[1].rows[10].link.isEmpty());
  EXPECT_EQ(sections[1].rows[11].kind, Kind::MessagePHP);
  EXPECT_EQ(FindRow(sections[0], QStringLiteral("RobotsTxtDisallowMedia")), nullptr);
  EXPECT_TRUE(p.Dyn().GetBool(u"RobotsTxtDisallowMedia"));
  EXPECT_NE(FindRow(sections[2], QStringLiteral("GoogleAnalyticsAnonymizeIp")), nullptr);

  p.Dyn().Assign(u"PageUrl", QByteArray("https://example.com"));
  p.Dyn().Assign(u"SupportFolderName", QByteArray("s"));
  // The sheet is built again because the earlier sections are a snapshot from before the two
  // assignments. The caption leaves out the scheme, the link keeps it.
  const auto address = claProjectProperties::Build(p)[1].rows[10];
  EXPECT_EQ(address.caption, QStringLiteral("at example.com/s/stats"));
  EXPECT_EQ(address.link, QUrl(QStringLiteral("https://example.com/s/stats")));
}

TEST_F(ProjectProperties, CommitCleansUpAndJournalsTheChange) {
  // One commit on a new project. Where stored is false, expected is the value the project started
  // with, for example "index" after "../start" was refused. MaxFilenameLength shows the difference
  // between correcting and refusing: "31.6" is rounded to 32, "0" and "100000" are pulled to the
  // limits 1 and 255, but "many" is no number and leaves 255 standing.
  struct Case {
    const char* key;
    claValue typed;
    bool stored;
    claValue expected;
    int records = -1;  // journal records; unless given, one for a stored value
  } cases[] = {
      {"PageUrl", QByteArray("example.com/"), true, QByteArray("http://example.com")},
      {"PageUrl", QByteArray("https://x.org"), true, QByteArray("https://x.org")},
      {"PageUrl", QByteArray(""), true, QByteArray("")},
      {"GoogleAnalytics", QByteArray("<script>ga('create', 'UA-123-4', 'auto')"), true, QByteArray("UA-123-4")},
      // The pasted tag, then its shortening in a step of its own.
      {"GoogleWebmasterTools", QByteArray("<meta name=\"v\" content=\"tok_EN-1\" />"), true, QByteArray("tok_EN-1"), 2},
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
    // A new project for each case, so that no value or undo record of an earlier case counts in
    // this one.
    claProject p;
    const auto row = RowOf(p, c.key);
    const double before = p.Dyn().GetDate(u"ModificationDate").seconds;
    const auto result = claProjectProperties::Commit(p, row, c.typed);
    EXPECT_EQ(result.stored, c.stored) << c.key << " " << c.typed.ToBytes().constData();
    // Both sides are compared as bytes, which lets one line serve text, numbers and bools.
    EXPECT_EQ(p.Dyn().Value(QString::fromLatin1(c.key)).ToBytes(), c.expected.ToBytes()) << c.key;
    // Three outcomes: the explicit count where one is given (2 for GoogleWebmasterTools),
    // otherwise 1 for a stored value and 0 for a refused one.
    EXPECT_EQ(p.UndoManager()->RecordCount(), c.records >= 0 ? c.records : c.stored ? 1 : 0) << c.key;
    if (c.stored) {
      // Not "greater than", because the clock may not have moved between creating the project and
      // committing.
      EXPECT_GE(p.Dyn().GetDate(u"ModificationDate").seconds, before);
    }
    // A row that rebuilds must still not ask for it when its value was refused, since the record
    // is unchanged then.
    EXPECT_EQ(result.rebuild, c.stored && row.rebuilds) << c.key;
  }
}

TEST_F(ProjectProperties, LinksOpenThroughTheHookAndOnlyOnTheWeb) {
  QList<QUrl> opened;
  // The opener is shared by all tests and this one refers to a local list, so the previous opener
  // must be put back before the list goes out of scope. That is why only EXPECT, which does not
  // leave the function, is used until then.
  auto previous = claProjectProperties::SetLinkOpener([&](const QUrl& url) { opened.push_back(url); });
  EXPECT_TRUE(claProjectProperties::OpenLink(QUrl(QStringLiteral("https://example.com/support/stats"))));
  EXPECT_FALSE(claProjectProperties::OpenLink(QUrl(QStringLiteral("file:///etc/passwd"))));
  EXPECT_FALSE(claProjectProperties::OpenLink(QUrl(QStringLiteral("javascript:alert(1)"))));
  EXPECT_FALSE(claProjectProperties::OpenLink(QUrl()));
  claProjectProperties::SetLinkOpener(std::move(previous));
  // Four URLs were tried and one arrived, so the refused ones did not reach the opener at all.
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].host(), QStringLiteral("example.com"));
}

// The clean-ups of pasted service codes, on the text as typed. Markers are found in any letter
// case, a cut that finds nothing keeps the typed text, and a marker without its closing quote
// cuts to the end (never a negative length).
TEST(ProjectPropertiesCleanUps, EachServiceCodeGivesItsIdentifier) {
  using Fn = QString (*)(const QString&);
  struct Case {
    const char* name;
    Fn clean;
    const char* typed;
    const char* expected;
  } const cases[] = {
      {"bare host, one slash dropped", claProjectProperties::NormalisePageUrl, "Example.org/", "http://Example.org"},
      {"scheme in capitals kept", claProjectProperties::NormalisePageUrl, "HTTPS://x.org//", "HTTPS://x.org/"},
      {"http in mixed case kept", claProjectProperties::NormalisePageUrl, "Http://x.org", "Http://x.org"},
      {"just a slash", claProjectProperties::NormalisePageUrl, "/", "http://"},
      {"empty stays empty", claProjectProperties::NormalisePageUrl, "", ""},
      {"a full address pasted after a scheme", claProjectProperties::NormalisePageUrl, "https://https://x.org/",
       "https://x.org"},
      {"id in single quotes", claProjectProperties::ExtractGoogleAnalyticsId, "ga('create', 'UA-12345-1', 'auto');",
       "UA-12345-1"},
      {"id up to a later double quote", claProjectProperties::ExtractGoogleAnalyticsId, "x UA-1', y\"", "UA-1', y"},
      {"lower-case marker", claProjectProperties::ExtractGoogleAnalyticsId, "<script src=\"?id=ua-9-2\">", "ua-9-2"},
      {"no marker, untouched", claProjectProperties::ExtractGoogleAnalyticsId, "G-ABC123", "G-ABC123"},
      {"no closing quote: to the end", claProjectProperties::ExtractGoogleAnalyticsId, "id UA-77-1", "UA-77-1"},
      {"content attribute", claProjectProperties::ExtractWebmasterToolsToken,
       "<meta name=\"google-site-verification\" content=\"abc_12-3\" />", "abc_12-3"},
      {"content in capitals", claProjectProperties::ExtractWebmasterToolsToken, "<META CONTENT=\"Tok\">", "Tok"},
      {"content without closing quote", claProjectProperties::ExtractWebmasterToolsToken, "content=\"abc", "abc"},
      {"empty content keeps the typed text", claProjectProperties::ExtractWebmasterToolsToken, "content=\"\"",
       "content=\"\""},
      {"bare code untouched", claProjectProperties::ExtractWebmasterToolsToken, "abc", "abc"},
      {"family up to the double quote", claProjectProperties::ExtractGoogleFonts,
       "<link href=\"https://fonts.googleapis.com/css?family=Open+Sans:400|Lato&display=swap\" rel=\"stylesheet\">",
       "Open+Sans:400|Lato&display=swap"},
      {"single quote before a double one", claProjectProperties::ExtractGoogleFonts, "family=A'b\"c", "A'b"},
      {"only single quotes", claProjectProperties::ExtractGoogleFonts, "href='x?family=Lato'", "Lato"},
      {"FAMILY= in capitals", claProjectProperties::ExtractGoogleFonts, "x?FAMILY=Roboto\"", "Roboto"},
      {"family= then a quote keeps the text", claProjectProperties::ExtractGoogleFonts, "family=\"", "family=\""},
      {"family= without a quote: to the end", claProjectProperties::ExtractGoogleFonts, "family=Lato", "Lato"},
      {"list typed alone", claProjectProperties::ExtractGoogleFonts, "Roboto|Lato", "Roboto|Lato"},
      {"kit script tag", claProjectProperties::ExtractTypekitId,
       "<script src=\"https://use.typekit.net/xyz987.js\"></script>", "xyz987"},
      {"kit host in capitals", claProjectProperties::ExtractTypekitId, "\"//USE.TYPEKIT.NET/k1.JS\"", "k1"},
      {"kit without .js\" keeps the text", claProjectProperties::ExtractTypekitId, "use.typekit.net/k1", "use.typekit.net/k1"},
      {"kit id alone", claProjectProperties::ExtractTypekitId, "abc123", "abc123"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.clean(QString::fromUtf8(c.typed)), QString::fromUtf8(c.expected)) << c.name;
}

// The verification code's shortening is an undo step of its own: one undo gives the pasted tag
// back, a second one the value before.
TEST_F(ProjectProperties, VerificationShorteningIsAnUndoStepOfItsOwn) {
  claProject p;
  p.Dyn().Assign(u"GoogleWebmasterTools", QStringLiteral("old"));
  const auto row = RowOf(p, "GoogleWebmasterTools");
  const QString pasted = QStringLiteral("<meta name=\"google-site-verification\" content=\"abc_12-3\" />");
  // Closes the step that holds the assignment of "old", so that undoing the commit does not take
  // that assignment back as well.
  p.UndoManager()->StopStep(QStringLiteral("UndoModification"));
  // ASSERT, because after a refused commit the undos below would act on the setup instead.
  ASSERT_TRUE(claProjectProperties::Commit(p, row, pasted).stored);
  EXPECT_EQ(p.Dyn().GetString(u"GoogleWebmasterTools"), "abc_12-3");
  p.UndoManager()->Undo();
  EXPECT_EQ(p.Dyn().GetString(u"GoogleWebmasterTools"), pasted);
  p.UndoManager()->Undo();
  EXPECT_EQ(p.Dyn().GetString(u"GoogleWebmasterTools"), "old");
  // Two redos mirror the two undos: the first brings back the pasted tag, the second its shortened
  // form.
  p.UndoManager()->Redo();
  p.UndoManager()->Redo();
  EXPECT_EQ(p.Dyn().GetString(u"GoogleWebmasterTools"), "abc_12-3");
}

// The social sharing item: its keys, the Shariff markup per theme, the follow links, the backend
// script with hostile credentials (linted by PHP), and the removal of a stale script.
#include "PictureFixture.h"
#include "claTestTools.h"

#include "claCreateWebsite.h"
#include "claHtmlFile.h"
#include "claItemSocialMarketing.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace picture_fixture;

namespace {
// Hands the item over to the first space of the fixture's area and returns a plain pointer to it,
// so the pointer is good only while that project keeps the item. The tests pass type 0 for share
// buttons and 1 for follow links. The fixed Id 42 reappears in the backend script's name,
// shariffBackend42.php.
claItemSocialMarketing* AddSocial(PictureProject& f, qint64 type) {
  auto item = claItemFactory::Create(QStringLiteral("SocialMarketing"), &f.project,
                                     std::make_unique<claDynamicVariables>(&f.project));
  item->Dyn().Assign(u"Id", qint64(42));
  item->Dyn().Assign(u"SocialType", type);
  item->Dyn().Assign(u"Width", qint64(424));
  item->Dyn().Assign(u"Height", qint64(30));
  // Taken before the move below, which leaves the local pointer without the item.
  auto* social = dynamic_cast<claItemSocialMarketing*>(item.get());
  f.area->Space[0]->Item.push_back(std::move(item));
  return social;
}

// Holds copies of the results, because the page, file and site objects that Export works with are
// gone once it returns.
struct Built {
  QString body, head;
  QString support;
};

// Runs just the items' own export against one page, not a whole site build. Files land in the
// given folder, so a second call with the same folder meets what the first one left there; the
// stale script test relies on that. Passing an item twice puts it on the page twice.
Built Export(PictureProject& f, const QString& folder, const std::vector<claItemSocialMarketing*>& items,
             bool preview = false) {
  claCreateWebsite site(&f.project, folder, preview ? BuildKind::Preview : BuildKind::Export);
  claTextFile file(site.GetFileOfPage(f.page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, f.page, &f.project);
  // The items share one page object and one site object, which lets a test see whether a header
  // link is written once for several items.
  for (auto* item : items) item->CallExport(html, site);
  return {html.BodyText(), html.HeaderCode(), site.GetSupportFolder()};
}

// Empty when no php is found on the search path.
QString Php() { return QStandardPaths::findExecutable(QStringLiteral("php")); }

// Returns the first match, still escaped, and an empty string when the attribute is missing. The
// leading space keeps a short name from matching the end of a longer one: "src" does not find
// data-src. A raw quote inside a value ends the capture early, which is how broken escaping shows
// up in the comparisons.
QString Attribute(const QString& body, const char* name) {
  const QRegularExpression re(QStringLiteral(" %1=\"([^\"]*)\"").arg(QLatin1String(name)));
  return re.match(body).captured(1);
}

QString Unescape(QString v) {
  // The ampersand has to come last. Text typed as &lt; is escaped to &amp;lt; and must read back
  // as &lt;; with the ampersand replaced first it would go on to become a bare angle bracket.
  return v.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&#39;"), QLatin1String("'"))
      .replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"))
      .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// A missing attribute or invalid JSON gives an empty list, so a comparison with the expected
// services fails instead of crashing.
QStringList Services(const QString& body) {
  QStringList out;
  for (const QJsonValue& v : QJsonDocument::fromJson(Unescape(Attribute(body, "data-services")).toUtf8()).array())
    out << v.toString();
  return out;
}
}  // namespace

TEST(ItemSocialMarketing, NewItemSharesOnFacebookTwitterAndInfoAndKeepsStoredValues) {
  PictureProject f;
  claItemSocialMarketing* item = AddSocial(f, 0);
  const claDynamicVariables& d = item->Dyn();
  EXPECT_EQ(item->Type(), QStringLiteral("SocialMarketing"));
  int on = 0;
  // Each key that is on adds 1, so the sum is 4 only if all four are. Youtube counts here but is
  // missing from the shared services below.
  for (const char16_t* key : {u"Facebook", u"Twitter", u"Youtube", u"Info"}) on += d.GetBool(key);
  EXPECT_EQ(on, 4);
  EXPECT_FALSE(d.GetBool(u"Flipboard"));
  // Google+ closed: a new item does not follow it.
  EXPECT_FALSE(d.GetBool(u"Googleplus"));
  // One key under both spellings.
  item->Dyn().Assign(u"GoogleplusId", QStringLiteral("someone"));
  EXPECT_EQ(d.GetString(u"GooglePlusId"), QStringLiteral("someone"));
  // Closed networks get no button.
  EXPECT_EQ(item->SharedServices(), (QStringList{"facebook", "twitter", "info"}));
}

TEST(ItemSocialMarketing, BackendCredentialsAreDesignCriticalAndIdsDesignValues) {
  PictureProject f;
  claItemSocialMarketing* item = AddSocial(f, 0);
  const claDynamicVariables& d = item->Dyn();
  for (const char16_t* key : {u"BackendFacebookAppId", u"BackendFacebookSecret"}) {
    EXPECT_TRUE(d.HasDesignValue(key));
    EXPECT_TRUE(d.IsDesignValueCritical(key));
  }
  for (const char16_t* key : {u"FacebookId", u"SnapchatId", u"FlattrUser", u"FlattrCategory"}) {
    EXPECT_TRUE(d.HasDesignValue(key));
    EXPECT_FALSE(d.IsDesignValueCritical(key));
  }
  // The counter-check: an answer of true for every key would pass the two loops above.
  EXPECT_FALSE(d.HasDesignValue(u"Facebook"));
}

TEST(ItemSocialMarketing, ShareMarkupListsServicesAsAJsonArrayInItemOrderPerTheme) {
  struct Case {
    qint64 theme;
    const char* word;
  };
  // Theme 5 has no word of its own here and must fall back to "standard". Each case gets a new
  // project and folder, so nothing from the previous theme can satisfy a check.
  for (const Case& c : {Case{0, "standard"}, Case{1, "grey"}, Case{2, "white"}, Case{5, "standard"}}) {
    PictureProject f;
    QTemporaryDir out;
    claItemSocialMarketing* item = AddSocial(f, 0);
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Theme", c.theme);
    // Switched on in a different order from the one expected below, so the list cannot simply
    // follow the assignments. AddThis is on as well but adds no service.
    for (const char16_t* key : {u"TencentWeibo", u"Mail", u"Flattr", u"AddThis", u"Linkedin"}) d.Assign(key, true);
    // Unescaped, the quote would end the attribute after "a", and the value read back below would
    // no longer match.
    d.Assign(u"FlattrUser", QStringLiteral("a\"b<c>"));
    d.Assign(u"FlattrCategory", QStringLiteral("text"));
    const Built b = Export(f, out.path(), {item});
    EXPECT_EQ(Services(b.body), (QStringList{"facebook", "twitter", "linkedin", "flattr", "tencent", "mail", "info"}));
    EXPECT_FALSE(Services(b.body).contains(u"weibo"));
    EXPECT_EQ(Attribute(b.body, "data-theme"), QString::fromLatin1(c.word));
    // The test sets no language on page or project, so this is the default.
    EXPECT_EQ(Attribute(b.body, "data-lang"), QStringLiteral("en"));
    EXPECT_EQ(Unescape(Attribute(b.body, "data-flattr-user")), QStringLiteral("a\"b<c>"));
    EXPECT_EQ(Attribute(b.body, "data-mail-url"), QStringLiteral("mailto:"));
    EXPECT_FALSE(b.body.contains(u"data-backend-url"));
    EXPECT_EQ(b.head.count(u"shariff.min.js"), 1);
    EXPECT_TRUE(b.head.contains(u"shariff/shariff.complete.css"));
    EXPECT_TRUE(b.head.contains(u"shariff/style.css"));
    EXPECT_TRUE(QFile::exists(b.support + QStringLiteral("/shariff/shariff.min.js")));
  }
}

TEST(ItemSocialMarketing, LanguageComesFromTheMetaTagsAndIsEscaped) {
  PictureProject f;
  QTemporaryDir out;
  claItemSocialMarketing* item = AddSocial(f, 0);
  f.project.Dyn().Assign(u"MetaTagLanguage", QStringLiteral("fr"));
  EXPECT_EQ(Attribute(Export(f, out.path(), {item}).body, "data-lang"), QStringLiteral("fr"));
  // The page's own value wins over the "fr" still set on the project.
  f.page->Dyn().Assign(u"MetaTagLanguage", QStringLiteral("de\" onmouseover=\"x"));
  const Built b = Export(f, out.path(), {item});
  // The search includes the raw quote because the word itself may stay in the value; only with
  // that quote would it have become an attribute of its own.
  EXPECT_FALSE(b.body.contains(u"onmouseover=\""));
  EXPECT_EQ(Unescape(Attribute(b.body, "data-lang")), QStringLiteral("de\" onmouseover=\"x"));
}

TEST(ItemSocialMarketing, FollowLinksEncodeTheIdAsOneSegmentAndUseTheThemesIcons) {
  struct Case {
    qint64 theme;
    const char* container;
    const char* icon;
  };
  for (const Case& c : {Case{0, "socialMarketingFollowStandard", "facebookWhite.svg"},
                        Case{1, "socialMarketingFollowGrey", "facebookWhite.svg"},
                        Case{2, "socialMarketingFollowWhite", "facebook.svg"}}) {
    PictureProject f;
    QTemporaryDir out;
    claItemSocialMarketing* item = AddSocial(f, 1);
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Theme", c.theme);
    // On in a new item; switching it off leaves Facebook, Youtube and the two LinkedIn links.
    d.Assign(u"Twitter", false);
    // An older file switched the closed network on: its link is never written.
    d.Assign(u"Googleplus", true);
    d.Assign(u"GooglePlusId", QStringLiteral("someone"));
    d.Assign(u"Linkedin", true);
    d.Assign(u"LinkedinCompany", true);
    // Holds the characters that would end the attribute, add path segments, or start a query or
    // fragment. Each must arrive percent-encoded; the dots may stay, since with %2F around them
    // they are no segment of their own.
    d.Assign(u"FacebookId", QStringLiteral("my page\"/../x?y#z"));
    d.Assign(u"YoutubeId", QStringLiteral("channel"));
    // The same item twice: two containers in the body, yet the style sheet must be linked once.
    const Built b = Export(f, out.path(), {item, item});
    QStringList lines;
    for (const QString& line : b.body.split(u'\n'))
      if (line.startsWith(u"<div class=\"socialMarketingFollow") || line.startsWith(u"<a ")) lines << line;
    // Stops the test here on a wrong count, as the lines are read by index below. Each container
    // gives 1 + 4 lines, so the second starts at index 5.
    ASSERT_EQ(lines.size(), 10) << b.body.toStdString();  // two containers of four links
    EXPECT_EQ(lines[0], QStringLiteral("<div class=\"socialMarketingFollow ") + QLatin1String(c.container) + u"\">");
    EXPECT_EQ(lines[5], lines[0]);
    EXPECT_EQ(Attribute(lines[1], "href"), QStringLiteral("https://www.facebook.com/my%20page%22%2F..%2Fx%3Fy%23z"));
    // The ending tells the variants apart: facebookWhite.svg does not end in facebook.svg.
    EXPECT_TRUE(Attribute(lines[1], "src").endsWith(QLatin1String(c.icon))) << lines[1].toStdString();
    EXPECT_EQ(Attribute(lines[2], "href"), QStringLiteral("https://www.youtube.com/user/channel"));
    // No LinkedIn id was assigned, so both links stop after their fixed path.
    EXPECT_EQ(Attribute(lines[3], "href"), QStringLiteral("https://www.linkedin.com/in/"));
    EXPECT_EQ(Attribute(lines[4], "href"), QStringLiteral("https://www.linkedin.com/company/"));
    EXPECT_FALSE(b.body.contains(u"plus.google.com")) << b.body.toStdString();
    EXPECT_EQ(b.head.count(u"follow/style.css"), 1);
    // Both variants of every icon listed are copied, including those of networks that are switched
    // off or never linked.
    for (const char* icon : {"facebook", "twitter", "youtube", "linkedin", "googleplus", "flickr", "vimeo", "pinterest",
                             "instagram", "foursquare", "snapchat"}) {
      EXPECT_TRUE(QFile::exists(b.support + QStringLiteral("/follow/%1.svg").arg(QLatin1String(icon)))) << icon;
      EXPECT_TRUE(QFile::exists(b.support + QStringLiteral("/follow/%1White.svg").arg(QLatin1String(icon)))) << icon;
    }
  }
}

TEST(ItemSocialMarketing, BackendScriptTakesHostileCredentialsAsLiteralsThatPhpAccepts) {
  // A quote or backslash in the id or secret must neither break the script nor run as code.
  PictureProject f;
  QTemporaryDir out;
  claItemSocialMarketing* item = AddSocial(f, 0);
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"HasBackend", true);
  d.Assign(u"Linkedin", true);
  // The site's own address, the one the backend counts for, goes in with the characters that
  // quote or escape in a script percent-encoded, and without its closing "/", as every writer of
  // the address has it.
  const QString site = QStringLiteral("https://example.com/o'brien/");
  f.project.Dyn().Assign(u"PageUrl", site);
  const QString id = QStringLiteral("12'; system('touch /tmp/x'); //");
  // The backslash before the quote is the hard case. Escaping the quote alone would give two
  // backslashes and a quote: PHP reads the pair as one backslash and the quote closes the literal.
  // The rest adds a closing tag, a line break and a new opening tag.
  const QString secret = QStringLiteral("s\\'?>\n<?php echo 1;");
  d.Assign(u"BackendFacebookAppId", id);
  d.Assign(u"BackendFacebookSecret", secret);
  const Built b = Export(f, out.path(), {item});
  const QString script = b.support + QStringLiteral("/shariffBackend/shariffBackend42.php");
  ASSERT_TRUE(QFile::exists(script));
  EXPECT_TRUE(QFileInfo(b.support + QStringLiteral("/saved/shariffCache")).isDir());
  EXPECT_TRUE(QFile::exists(b.support + QStringLiteral("/shariffBackend/ShariffBackend.php")));
  EXPECT_TRUE(Attribute(b.body, "data-backend-url").endsWith(u"shariffBackend/shariffBackend42.php"));
  // The secret stands in the script alone.
  EXPECT_FALSE(b.body.contains(u"s\\'") || b.head.contains(u"s\\'"));

  SOLVANTO_REQUIRE_TOOL(!Php().isEmpty(), QStringLiteral("php is not installed"));
  QProcess lint;
  // With -l PHP only parses the script and does not run it.
  lint.start(Php(), {QStringLiteral("-l"), script});
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAll().toStdString();
  // PHP reads back exactly what was typed: the script beside a library that prints its settings.
  QTemporaryDir probe;
  ASSERT_TRUE(QFile::copy(script, probe.filePath(QStringLiteral("s.php"))));
  QFile library(probe.filePath(QStringLiteral("ShariffBackend.php")));
  ASSERT_TRUE(library.open(QIODevice::WriteOnly));
  // Defines the function the script calls with its settings and prints three of them as an array,
  // so services, Facebook credentials and site come back as elements 0, 1 and 2.
  library.write("<?php function shariff_backend_answer($c){echo json_encode([$c['services'],$c['Facebook'],$c['site']]);}");
  // Closing flushes the text to disk before PHP reads it.
  library.close();
  QProcess read;
  // With -n PHP ignores php.ini, so local settings cannot change the output.
  read.start(Php(), {QStringLiteral("-n"), probe.filePath(QStringLiteral("s.php"))});
  ASSERT_TRUE(read.waitForFinished(30000));
  // Any stray output makes the JSON invalid and the array empty; the reads below then yield empty
  // values and fail the comparisons.
  const QJsonArray config = QJsonDocument::fromJson(read.readAllStandardOutput()).array();
  // The backend has its own spelling, "LinkedIn" against "linkedin" in the markup, and gets
  // neither Twitter nor Info although both are on.
  EXPECT_EQ(config[0].toArray().toVariantList(), (QVariantList{"Facebook", "LinkedIn"}));
  EXPECT_EQ(config[1].toObject().value(QStringLiteral("app_id")).toString(), id);
  EXPECT_EQ(config[1].toObject().value(QStringLiteral("secret")).toString(), secret);
  EXPECT_EQ(config[2].toString(), QStringLiteral("https://example.com/o%27brien"));
}

TEST(ItemSocialMarketing, ScriptOfABackendSwitchedOffIsRemovedAndAPreviewWritesNone) {
  PictureProject f;
  QTemporaryDir out;
  claItemSocialMarketing* item = AddSocial(f, 0);
  item->Dyn().Assign(u"HasBackend", true);
  item->Dyn().Assign(u"BackendFacebookSecret", QStringLiteral("topsecret"));
  const Built first = Export(f, out.path(), {item});
  const QString script = first.support + QStringLiteral("/shariffBackend/shariffBackend42.php");
  ASSERT_TRUE(QFile::exists(script));
  // Facebook off: the script is rewritten without the credentials.
  item->Dyn().Assign(u"Facebook", false);
  Export(f, out.path(), {item});
  QFile written(script);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_FALSE(written.readAll().contains("topsecret"));
  // Closed before the next export, because Windows refuses to delete a file that is still open.
  written.close();
  // The backend off: the old script goes.
  item->Dyn().Assign(u"HasBackend", false);
  Export(f, out.path(), {item});
  EXPECT_FALSE(QFile::exists(script));

  // A new folder, so the missing backend directory cannot be confused with what the earlier
  // exports left.
  QTemporaryDir previewOut;
  item->Dyn().Assign(u"HasBackend", true);
  // HasBackend is on again, which leaves the preview flag as the only reason for writing no
  // script.
  const Built preview = Export(f, previewOut.path(), {item}, true);
  EXPECT_FALSE(preview.body.contains(u"data-backend-url"));
  EXPECT_FALSE(QFileInfo::exists(preview.support + QStringLiteral("/shariffBackend")));
}

TEST(ItemSocialMarketing, MinimumSizeFollowsTheGridOfTheContentWidth) {
  PictureProject f;
  claItemSocialMarketing* item = AddSocial(f, 0);
  const QSize cell = claItemSocialMarketing::CellSize(false);
  // Guards the subtractions below: a cell without width or height would make the expected sizes
  // meaningless.
  ASSERT_FALSE(cell.isEmpty());
  item->CallCalculateMinMax();
  EXPECT_EQ(item->MinWidth, cell.width() - 10);
  EXPECT_EQ(item->MinHeight, cell.height() - 10);  // three buttons fit into 424
  // Padding takes room from the buttons: the rows wrap against the content width.
  claDynamicVariables& d = item->Dyn();
  // Without padding the content is 35 wider than one cell; the left padding of 40 below makes it 5
  // narrower than one. Fewer buttons per row means more rows, hence the greater minimum height.
  d.Assign(u"Width", qint64(cell.width() + 35));
  item->CallCalculateMinMax();
  // Kept aside because the next calculation overwrites MinHeight.
  const qint64 unpadded = item->MinHeight;
  d.Assign(u"PaddingLeft", qint64(40));
  item->CallCalculateMinMax();
  EXPECT_GT(item->MinHeight, unpadded);
}

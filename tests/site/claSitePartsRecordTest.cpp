// The records of the site parts: the media their keys name survive pruning, saving and reopening,
// and travel with a page copied into another project; the meta tag record's own operations.
#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claCode.h"
#include "claCookies.h"
#include "claPrivacy.h"
#include "claCreateWebsite.h"
#include "claHtmlFile.h"
#include "claPropertyRows.h"
#include "claTextFile.h"
#include "claDynamicVariables.h"
#include "claFontTemplates.h"
#include "claLink.h"
#include "claMedia.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claRedirect.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Saves a project into memory, and together with Reopen forms the round trip the tests use to see
// what a project file keeps. The tests below fill the records of a project and its page with keys,
// run an operation such as pruning, copying, converting or building property rows, and then read
// the records, media or rows back. The fixture gives each test a new project with one page, so
// nothing carries over between them.
QByteArray Bytes(claProject& project) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  claProjectFile::Write(project, buffer, false);
  return bytes;
}

// Takes the bytes by value because QBuffer needs an array it can point to and modify. The result
// carries either a project or an error text, so callers check project before they use it.
claProjectFile::ReadResult Reopen(QByteArray bytes) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return claProjectFile::Read(buffer, false, QStringLiteral("test.svp"));
}

// Builds a link to a media file: kind 2, then 0, the key and an empty last field. Key 7 gives
// "2\t0\t7\t".
QString MediaLink(qint64 key) { return QStringLiteral("2\t0\t") + QString::number(key) + QStringLiteral("\t"); }

// Loads the English captions, since some tests compare display names with the table, and keeps
// page as a shortcut to the one page that the project owns.
class SiteParts : public ::testing::Test {
 protected:
  claProject project;
  claPage* page = nullptr;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    page = project.Page.back().get();
  }
  // Stores the text itself as the file's content and returns the new key. A later GetMedia can
  // then be compared with the same text, which shows that a key still leads to the right file and
  // not just to some file.
  qint64 Entry(const char* bytes) {
    return project.Media().InsertMedia(QByteArray(bytes), QString::fromLatin1(bytes) + QStringLiteral(".bin"), QImage(),
                                       QString());
  }
};

// Every key that names a media file, with the record it lives in: the file only it names must
// outlive the pruning before a save.
struct MediaUse {
  // Serves both as the label in failure messages and as the content of the media file, so it has
  // to be different in each row.
  const char* name;
  // Chooses the record that gets the key: the page's when true, the project's when false.
  bool onPage;
  const char16_t* key;
  bool link;  // a link value rather than a plain key
};
// Some keys appear twice, once for the page and once for the project. Each row gets a media file
// of its own, so a use that is missed in one record cannot be hidden by the other. A new key that
// names a media file needs a row here to be covered by the tests below.
const MediaUse kUses[] = {
    {"redirect target of a rule that is on", true, u"RedirectLink1", true},
    {"redirect target of a rule that is off", true, u"RedirectLink10", true},
    {"site icon of a page", true, u"MetaTagIcon", false},
    {"share picture of a page", true, u"MetaTagPreviewPicture", false},
    {"site icon of the project", false, u"MetaTagIcon", false},
    {"share picture of the project", false, u"MetaTagPreviewPicture", false},
    {"cookie notice picture of a page", true, u"CookiesBackgroundImage", false},
    {"cookie notice picture of the project", false, u"CookiesBackgroundImage", false},
    {"privacy link of the project", false, u"PrivacyPrivacyLink", true},
    {"privacy link of a page's notice", true, u"CookiesPrivacyPrivacyLink", true},
};
}  // namespace

TEST_F(SiteParts, EveryMediaKeyOfThePartsIsCountedAndKeptThroughSaveAndReopen) {
  // Switches on rule 1 only. Rule 10 keeps its default, so the table covers a rule that is on and
  // one that is off; the target of a switched-off rule must survive too.
  page->Dyn().Assign(u"HasRedirect1", true);
  std::vector<qint64> keys;
  for (const MediaUse& use : kUses) {
    const qint64 key = Entry(use.name);
    keys.push_back(key);
    claDynamicVariables& d = use.onPage ? page->Dyn() : project.Dyn();
    // A link is stored as text with the key in its third field, a plain use as the number. Both
    // branches are wrapped in claValue because the conditional operator needs one common type.
    d.Assign(QStringView(use.key), use.link ? claValue(MediaLink(key)) : claValue(key));
  }
  const qint64 unused = Entry("nothing names this");
  claUsedMedia used;
  project.UseMedia(used);
  // Exactly 1: a count of 0 would let the pruning drop the file, and 2 would mean that one use is
  // counted twice.
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(used.GetCounter(keys[i]), 1) << kUses[i].name;

  project.UndoManager()->StopStep(QStringLiteral("UndoDelete"));
  // Eleven files are stored at this point and ten are named by a key, so only the unnamed one may
  // go.
  project.Media().DeleteNotUsedMedia();
  EXPECT_FALSE(project.Media().HasEntry(unused));
  auto reopened = Reopen(Bytes(project));
  ASSERT_TRUE(reopened.project) << reopened.error.toStdString();
  claMedia& media = reopened.project->Media();
  // The reopened project holds one file for each row, so the pruned one did not get into the saved
  // bytes.
  EXPECT_EQ(media.Count(), qsizetype(std::size(kUses)));
  // The files are looked up under the keys from before the save, because the links and numbers in
  // the records still hold those.
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(media.GetMedia(keys[i]), QByteArray(kUses[i].name)) << kUses[i].name;
}

TEST_F(SiteParts, APageCopiedIntoAnotherProjectCarriesItsFilesUnderTheTargetsKeys) {
  claProject other;
  other.Media().InsertMedia("taken", QStringLiteral("taken.bin"), QImage(), QString());  // key 1 there is another file
  other.Page.push_back(std::make_unique<claPage>(&other, nullptr, 1, 0, QStringLiteral("index")));
  std::vector<qint64> keys;
  for (const MediaUse& use : kUses) {
    // Project rows are skipped, as Duplicate copies a page and not the record of its project.
    if (!use.onPage) continue;
    const qint64 key = Entry(use.name);
    keys.push_back(key);
    page->Dyn().Assign(QStringView(use.key), use.link ? claValue(MediaLink(key)) : claValue(key));
  }
  page->Dyn().Assign(u"RedirectLink5", QStringLiteral("3\t0\thttps://example.com/"));  // not a file: unchanged
  // The two media stores tell the copy where its files come from and where they go. The page
  // belongs to no project list yet; the test owns it through the returned pointer.
  auto copy = page->Duplicate(&other, 0, &project.Media(), &other.Media(), 0, QStringLiteral("copy"));
  size_t k = 0;
  for (const MediaUse& use : kUses) {
    if (!use.onPage) continue;
    const claDynamicVariables& d = copy->Dyn();
    // Reads the key the copy holds now, from the third field of a link or directly as a number.
    // The old key would be no use here, since the target numbers its files itself.
    const qint64 key = use.link ? claLink::IntegerValue(claLink::Field(d.GetString(QStringView(use.key)), 3))
                                : d.GetInt(QStringView(use.key));
    // Compares content, not numbers: a key left unchanged could still exist in the target and lead
    // to a different file.
    EXPECT_EQ(other.Media().GetMedia(key), QByteArray(use.name)) << use.name;
    if (use.link) {
      // The link must still be of kind 2, so only its key may be rewritten.
      EXPECT_EQ(claLink::Field(d.GetString(QStringView(use.key)), 1), QStringLiteral("2")) << use.name;
    }
    ++k;
  }
  EXPECT_EQ(copy->Dyn().GetString(u"RedirectLink5"), QStringLiteral("3\t0\thttps://example.com/"));
  // Within one project the copy keeps the keys.
  auto same = page->Duplicate(&project, 0, &project.Media(), &project.Media(), 0, QStringLiteral("same"));
  // With the same store as source and target there is nothing to move, and the link text stays
  // identical.
  EXPECT_EQ(same->Dyn().GetString(u"RedirectLink1"), page->Dyn().GetString(u"RedirectLink1"));
}

TEST_F(SiteParts, MetaTagRecordHasItsKeysAndDefaults) {
  const claDynamicVariables& d = page->Dyn();
  // Presence is asserted apart from the empty value, on the page and on the project, since both
  // carry the full set of keys.
  for (const char16_t* key : {u"MetaTagLanguage", u"MetaTagAuthor", u"MetaTagPublisher", u"MetaTagCopyright",
                              u"MetaTagKeywords", u"MetaTagTitle", u"MetaTagDescription", u"MetaTagAudience",
                              u"MetaTagPageTopic", u"MetaTagRobotsIndex", u"MetaTagRobotsFollow", u"MetaTagRevisitAfter",
                              u"MetaTagTags", u"MetaTags"}) {
    ASSERT_TRUE(d.HasKey(QStringView(key))) << QString::fromUtf16(key).toStdString();
    EXPECT_EQ(d.GetString(QStringView(key)), QString());
    ASSERT_TRUE(project.Dyn().HasKey(QStringView(key)));
  }
  // White is only the stored starting colour; the separate switch below it is off, so a new page
  // has no background colour of its own.
  EXPECT_EQ(d.Value(u"MetaTagBackgroundColor").ToColor(), claColor(255, 255, 255));
  EXPECT_FALSE(d.GetBool(u"MetaTagHasBackgroundColor"));
  EXPECT_EQ(d.GetInt(u"MetaTagIcon"), 0);
  EXPECT_EQ(d.GetInt(u"MetaTagPreviewPicture"), 0);
}

// Only an empty page value falls back. A single space counts as a value and comes back as it is,
// so nothing is trimmed, and with both empty the result is empty. The project's own record has
// nothing further to fall back to.
TEST_F(SiteParts, LanguageFallsBackToTheProjects) {
  const struct {
    const char* page;
    const char* project;
    const char* language;
  } cases[] = {{"fr", "de", "fr"}, {"", "de", "de"}, {"", "", ""}, {" ", "de", " "}};
  for (const auto& c : cases) {
    page->Dyn().Assign(u"MetaTagLanguage", QString::fromLatin1(c.page));
    project.Dyn().Assign(u"MetaTagLanguage", QString::fromLatin1(c.project));
    EXPECT_EQ(page->MetaTags().GetLanguage(), QString::fromLatin1(c.language)) << c.page << "/" << c.project;
    EXPECT_EQ(project.MetaTags().GetLanguage(), QString::fromLatin1(c.project));
  }
}

TEST_F(SiteParts, DisplayNamesOfStoredValues) {
  using T = claMetaTags;
  // Each row pairs a static lookup with a stored value. A null key means that the value is unknown
  // and the display name must be empty, as for "45 days". NOINDEX and "30 Days" show that case
  // does not matter.
  const struct {
    QString (*lookup)(const QString&);
    const char* value;
    const char* key;  // of the caption, or none
  } cases[] = {
      {&T::GetMetatagRobotsIndexDisplayName, "index", "MetaTagsAddPageToSearchIndexYes"},
      {&T::GetMetatagRobotsIndexDisplayName, "NOINDEX", "MetaTagsAddPageToSearchIndexNo"},
      {&T::GetMetatagRobotsIndexDisplayName, "", nullptr},
      {&T::GetMetatagRobotsFollowDisplayName, "follow", "MetaTagsAddLinkedPagesYes"},
      {&T::GetMetatagRobotsFollowDisplayName, "nofollow", "MetaTagsAddLinkedPagesNo"},
      {&T::GetMetatagRobotsFollowDisplayName, "no follow", nullptr},
      {&T::GetMetatagRevisitAfterDisplayName, "7 days", "MetaTagsUpdateEntryEvery7Days"},
      {&T::GetMetatagRevisitAfterDisplayName, "30 Days", "MetaTagsUpdateEntryEvery1Month"},
      {&T::GetMetatagRevisitAfterDisplayName, "90 days", "MetaTagsUpdateEntryEvery3Months"},
      {&T::GetMetatagRevisitAfterDisplayName, "45 days", nullptr},
      {&T::GetMetatagLanguageDisplayName, "de-DE", nullptr},
      {&T::GetMetatagLanguageDisplayName, "()", nullptr},
  };
  for (const auto& c : cases) {
    const QString expected = c.key ? Multilingual::GetString(QString::fromLatin1(c.key)) : QString();
    // Guards the comparison below: if the table returned the key in place of a caption, both sides
    // could agree without a real caption being there.
    if (c.key) ASSERT_NE(expected, QString::fromLatin1(c.key)) << "the caption is in the table";
    EXPECT_EQ(c.lookup(QString::fromLatin1(c.value)), expected) << c.value;
  }
  // Every language row ends with its own code, no two share one, and each is found again by it.
  QStringList codes;
  // Languages are numbered from 1, and the number also forms the caption key, so code n belongs to
  // MetaTagsLanguage followed by n. Adding or moving a language has to keep the two in step.
  for (int n = 1; n <= claMetaTags::kLanguageCount; ++n) {
    const QString code = claMetaTags::LanguageCode(n);
    ASSERT_EQ(code.size(), 2) << n;
    EXPECT_FALSE(codes.contains(code)) << code.toStdString();
    codes << code;
    // The lookup gets the code in capitals, so it must ignore case and still return the caption
    // with the same number.
    EXPECT_EQ(claMetaTags::GetMetatagLanguageDisplayName(code.toUpper()),
              Multilingual::GetString(QStringLiteral("MetaTagsLanguage") + QString::number(n)));
  }
  // Caption 40 does not close with a parenthesis, so code that reads captions cannot rely on that
  // last character.
  EXPECT_FALSE(Multilingual::GetString(QStringLiteral("MetaTagsLanguage40")).endsWith(u')'));
}

TEST_F(SiteParts, LegacyTagListsConvertIntoKeysAndEscapedHeadLines) {
  const QString cr = QStringLiteral("\r"), bs = QStringLiteral("\b");
  // Writes one record of the old list: name, backspace, content, backspace, flag, carriage return.
  // For an unknown name the flag chooses the attribute, so generator with 0 becomes meta name and
  // refresh with 1 becomes meta http-equiv. The return type is spelled out so that a finished
  // QString is returned, whatever type the concatenation has.
  auto record = [&](const QString& name, const QString& content, const QString& flag) -> QString {
    return name + bs + content + bs + flag + cr;
  };
  // Each row gives a list and the keys worth checking after the import. Known names go to their
  // own keys whatever the flag, robots is split into two keys, and unknown names are gathered as
  // lines in MetaTagTags, joined by a line break without one at the end.
  const struct {
    const char* name;
    QString list;
    std::vector<std::pair<const char16_t*, const char*>> keys;
  } cases[] = {
      {"empty list", QString(), {{u"MetaTagTags", ""}, {u"MetaTagTitle", ""}}},
      {"known names in any case", record("Title", "Hello", "0") + record("AUTHOR", "Jo", "1") +
                                      record("content-language", "de-DE", "0") + record("revisit-after", "1 month", "0"),
       {{u"MetaTagTitle", "Hello"}, {u"MetaTagAuthor", "Jo"}, {u"MetaTagLanguage", "de-DE"},
        {u"MetaTagRevisitAfter", "1 month"}, {u"MetaTagTags", ""}}},
      {"robots noindex, follow", record("robots", "noindex, follow", "0"),
       {{u"MetaTagRobotsIndex", "noindex"}, {u"MetaTagRobotsFollow", "follow"}}},
      {"robots in capitals", record("robots", "INDEX,NOFOLLOW", "0"),
       {{u"MetaTagRobotsIndex", "index"}, {u"MetaTagRobotsFollow", "nofollow"}}},
      {"robots without either word", record("robots", "all", "0"),
       {{u"MetaTagRobotsIndex", ""}, {u"MetaTagRobotsFollow", ""}}},
      {"unknown names become head lines", record("generator", "x", "0") + record("refresh", "5", "1"),
       {{u"MetaTagTags", "<meta name=\"generator\" content=\"x\">\n<meta http-equiv=\"refresh\" content=\"5\">"}}},
      {"hostile text stays inside the attribute", record("a\"><script>", "b\"<i>", "0"),
       {{u"MetaTagTags", "<meta name=\"a&quot;&gt;&lt;script&gt;\" content=\"b&quot;&lt;i&gt;\">"}}},
      {"an unterminated last record is no record", record("title", "kept", "0") + QStringLiteral("title") + bs + "lost",
       {{u"MetaTagTitle", "kept"}}},
      {"the later of two wins", record("keywords", "a", "0") + record("keywords", "b", "0"), {{u"MetaTagKeywords", "b"}}},
      {"an empty record", cr, {{u"MetaTagTags", "<meta name=\"\" content=\"\">"}}},
  };
  for (const auto& c : cases) {
    // A new project for each row keeps values of one list from showing up in the next. The added
    // page is found at index 1, as index 0 is already in use in a new project.
    claProject fresh;
    fresh.Page.push_back(std::make_unique<claPage>(&fresh, nullptr, 1, 0, QStringLiteral("index")));
    claDynamicVariables& d = fresh.Page[1]->Dyn();
    // The import replaces this text and does not add to it: even the empty list must leave
    // MetaTagTags empty.
    d.Assign(u"MetaTagTags", QStringLiteral("before"));
    d.Assign(u"MetaTags", c.list);
    // Set to a value no list contains, so the check at the end of the loop notices an import that
    // writes into the project's record.
    fresh.Dyn().Assign(u"MetaTagTitle", QStringLiteral("project"));
    fresh.Page[1]->MetaTags().ImportFromSolvanto3();
    for (const auto& [key, value] : c.keys)
      EXPECT_EQ(d.GetString(QStringView(key)).toStdString(), value) << c.name << " " << QString::fromUtf16(key).toStdString();
    EXPECT_EQ(d.GetString(u"MetaTags"), c.list) << c.name;  // the list itself stays
    EXPECT_EQ(fresh.Dyn().GetString(u"MetaTagTitle"), QStringLiteral("project")) << "a page's list is the page's";
  }
}

namespace {
// A project file of format 7 with legacy lists in the project's and the page's records.
QByteArray Version7File(const QString& projectList, const QString& pageList) {
  // This project serves only as a source of records to save; the file around them is written by
  // hand, since claProjectFile::Write produces the current format. The order of the writes is the
  // file format, so none may be moved or left out.
  claProject p;
  p.Dyn().Assign(u"IdCounter", qint64(0));
  p.Dyn().Assign(u"MetaTags", projectList);
  QByteArray bytes;
  claBinaryStream s(&bytes);
  s.WritePString(claProjectFile::HeaderText());
  s.WriteInt32(7);
  s.WriteInt32(0);
  s.WritePString(QByteArray("old"));
  p.Dyn().Save(s, false);
  s.WriteInt32(1);
  // A plain record and not a claPage, so that the file holds the old keys assigned here and none
  // of the newer MetaTag keys, which the reader has to supply.
  claDynamicVariables page;
  page.Assign(u"Id", qint64(5));
  page.Assign(u"Parent", qint64(0));
  page.Assign(u"TemplatePage", qint64(0));
  page.Assign(u"DisableContent", false);
  page.Assign(u"HtmlHeaderCode", QByteArray());
  page.Assign(u"HtmlBodyCode", QByteArray());
  page.Assign(u"HtmlCssCode", QByteArray());
  page.Assign(u"MetaTags", pageList);
  page.Save(s, false);
  s.WriteInt32(0);  // no areas
  s.WriteInt32(0);
  s.WriteInt32(0);
  p.FontTemplates().Save(s);
  p.Media().Save(s);
  s.Close();
  return bytes;
}
}  // namespace

TEST_F(SiteParts, AFileOfFormatSevenConvertsItsListsAndANewerOneDoesNot) {
  // Two records for the project and two for the page, with different names, so that a list
  // converted into the wrong record shows up.
  const QString projectList = QStringLiteral("description\bThe site\b0\rrobots\bnoindex\b0\r");
  const QString pageList = QStringLiteral("title\bNews\b0\rverify\bcode\b0\r");
  auto read = Reopen(Version7File(projectList, pageList));
  ASSERT_TRUE(read.project) << read.error.toStdString();
  claProject& p = *read.project;
  EXPECT_EQ(p.Dyn().GetString(u"MetaTagDescription"), QStringLiteral("The site"));
  // The list says only noindex, and this goes to the index key in lower case.
  EXPECT_EQ(p.Dyn().GetString(u"MetaTagRobotsIndex"), QStringLiteral("noindex"));
  // One page was written, and the slot at index 0 makes it two.
  ASSERT_EQ(p.Page.size(), 2u);
  const claDynamicVariables& d = p.Page[1]->Dyn();
  EXPECT_EQ(d.GetString(u"MetaTagTitle"), QStringLiteral("News"));
  // The name verify has no key of its own, so it becomes a head line, while title in the same list
  // goes to its key.
  EXPECT_EQ(d.GetString(u"MetaTagTags"), QStringLiteral("<meta name=\"verify\" content=\"code\">"));
  EXPECT_EQ(d.GetString(u"MetaTagDescription"), QString()) << "the project's list stays the project's";

  // Saved in the current format and opened again, nothing converts a second time.
  p.Page[1]->Dyn().Assign(u"MetaTagTitle", QStringLiteral("Edited"));
  auto again = Reopen(Bytes(p));
  ASSERT_TRUE(again.project);
  EXPECT_EQ(again.project->Page[1]->Dyn().GetString(u"MetaTagTitle"), QStringLiteral("Edited"));
}

TEST_F(SiteParts, CodeIsKeptAndExportedExactlyAsTyped) {
  claDynamicVariables record(&project);
  // The empty prefix gives the key its bare name, Code. The part adds the key to the record when
  // it is created, as the next line checks.
  claCode code(&record, QString(), &project, QStringLiteral("HTML"));
  ASSERT_TRUE(record.HasKey(u"Code"));
  QTemporaryDir temp;
  claCreateWebsite site(&project, temp.path() + QStringLiteral("/out"), BuildKind::Preview);
  claTextFile file(temp.path() + QStringLiteral("/page.html"), QDateTime::currentDateTime(), QStringConverter::Utf8);
  // No page is passed, so the export of a code part has to work without one.
  claHtmlFile html(&file, nullptr, &project);
  // Covers what a helpful clean-up would change: no text, spaces only, Windows and Unix line ends
  // together, quotes and ampersands, letters beyond ASCII, and script text with < and &&.
  const QString cases[] = {QString(), QStringLiteral("   "),
                           QStringLiteral("<div class=\"a\">\r\n  'x' & \"y\" \u00e9\u4e2d\n</div>\n"),
                           QStringLiteral("<script>if (a < b && c > d) {}</script>")};
  for (const QString& text : cases) {
    code.SetCode(text);
    EXPECT_EQ(code.GetCode(), text);
    // Export must return the text unescaped and untrimmed, as it is HTML already.
    EXPECT_EQ(code.Export(html, site), text);
  }
  // A prefixed part keeps its code under its own key, and its row edits that key.
  claCode other(&record, QStringLiteral("Footer"), &project, QStringLiteral("Footer code"));
  // Both parts share one record, and only the prefix keeps them apart: Footer and Code give
  // FooterCode.
  other.SetCode(QStringLiteral("<p>f</p>"));
  EXPECT_EQ(record.GetString(u"FooterCode"), QStringLiteral("<p>f</p>"));
  claPropertyRows rows;
  other.CallBuildProperties(&rows, false);
  // Stops the test before the row is accessed if the list is empty.
  ASSERT_EQ(rows.Rows().size(), 1u);
  EXPECT_EQ(rows.Rows()[0].kind, claPropertyRow::Kind::CodeButton);
  EXPECT_EQ(rows.Rows()[0].key, QStringLiteral("FooterCode"));
  EXPECT_EQ(rows.Rows()[0].caption, QStringLiteral("Footer code"));
}

TEST_F(SiteParts, PrivacyRowsDependOnTheOwnerAndItsSwitch) {
  using Kind = claPropertyRow::Kind;
  // Reduces the rows to kind and caption key, in order, so that one comparison covers which rows
  // exist and how they follow each other.
  const auto kinds = [](claItemPart& part) {
    claPropertyRows rows;
    part.CallBuildProperties(&rows, false);
    std::vector<std::pair<Kind, QString>> out;
    for (const claPropertyRow& r : rows.Rows()) out.emplace_back(r.kind, r.captionKey);
    return out;
  };
  using Rows = std::vector<std::pair<Kind, QString>>;
  claPrivacy& own = project.Privacy();
  EXPECT_EQ(kinds(own), (Rows{{Kind::LinkButton, QStringLiteral("PrivacyPropertyPrivacyLink")}}));
  // Switching the link on adds a row for its caption; the link button is there either way, since
  // it also carries the switch.
  project.Dyn().Assign(u"PrivacyHasPrivacyLink", true);
  EXPECT_EQ(kinds(own), (Rows{{Kind::LinkButton, QStringLiteral("PrivacyPropertyPrivacyLink")},
                              {Kind::Text, QStringLiteral("PrivacyPropertyPrivacyLinkCaption")}}));
  // A page's notice: the note while it falls back to the project's link, its caption once its own.
  claPrivacy& notice = page->Cookies().Privacy();
  // The project's link is on by now, yet the page's notice still shows the message row, so its
  // rows follow its own switch and not the project's.
  EXPECT_EQ(kinds(notice), (Rows{{Kind::LinkButton, QStringLiteral("PrivacyPropertyCustomPrivacyLink")},
                                 {Kind::Message, QStringLiteral("PrivacyPropertyProjectDescription")}}));
  // The same switch as the project's, under the prefix Cookies, because this privacy part sits
  // inside the page's cookie part.
  page->Dyn().Assign(u"CookiesPrivacyHasPrivacyLink", true);
  EXPECT_EQ(kinds(notice), (Rows{{Kind::LinkButton, QStringLiteral("PrivacyPropertyCustomPrivacyLink")},
                                 {Kind::Text, QStringLiteral("PrivacyPropertyCustomPrivacyLinkCaption")}}));
  claPropertyRows rows;
  // Built with the switch on, so there are two rows and index 1 below exists. Each key must carry
  // the full prefix, or an edit in the page's notice would be stored under a name the notice does
  // not read.
  notice.CallBuildProperties(&rows, false);
  EXPECT_EQ(rows.Rows()[0].key, QStringLiteral("CookiesPrivacyPrivacyLink"));
  EXPECT_EQ(rows.Rows()[0].checkboxKey, QStringLiteral("CookiesPrivacyHasPrivacyLink"));
  EXPECT_EQ(rows.Rows()[1].key, QStringLiteral("CookiesPrivacyPrivacyLinkCaption"));
  EXPECT_NE(Multilingual::GetString(QStringLiteral("PrivacyDefaultPrivacyLinkCaption")), QString());
}

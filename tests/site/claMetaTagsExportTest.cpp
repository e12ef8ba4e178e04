// The head lines of a page's meta data, with the project's values as fallbacks.
#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claProject.h"
#include "claTextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray Png(const QColor& color) {
  QImage picture(8, 4, QImage::Format_RGB32);
  picture.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

class MetaTagsExport : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  claProject project;
  claPage* index = nullptr;
  claPage* news = nullptr;

  void SetUp() override {
    index = Add(1, 0, QStringLiteral("index"));
    news = Add(2, 0, QStringLiteral("news"));
    project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/site/"));
  }
  claPage* Add(qint64 id, qint64 parent, const QString& name) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, name));
    return project.Page.back().get();
  }
  QString Out() const { return temp.path() + QStringLiteral("/out"); }
  qint64 Picture(const QString& name, const QByteArray& bytes) {
    return project.Media().InsertMedia(bytes, name, QImage::fromData(bytes), QString());
  }
  // The head lines of `page` in a run of the given kind.
  QString Head(claPage* page, claCreateWebsite& site) {
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    const QString head = page->MetaTags().Export(project.MetaTags(), html, site);
    EXPECT_TRUE(html.HeaderCode().isEmpty());  // the caller places the text
    return head;
  }
  QString Head(claPage* page) {
    claCreateWebsite site(&project, Out(), BuildKind::Export);
    return Head(page, site);
  }
};
}  // namespace

TEST_F(MetaTagsExport, EveryBlockInOrderWithPageValuesFallingBackKeyByKey) {
  claDynamicVariables& p = news->Dyn();
  claDynamicVariables& g = project.Dyn();
  p.Assign(u"MetaTagTitle", QStringLiteral("Our News"));
  g.Assign(u"MetaTagTitle", QStringLiteral("The Site"));
  g.Assign(u"MetaTagDescription", QStringLiteral("About \"things\" & <more>"));
  p.Assign(u"MetaTagKeywords", QStringLiteral("a, b"));
  g.Assign(u"MetaTagAuthor", QStringLiteral("Jane O'Hara"));
  g.Assign(u"MetaTagLanguage", QStringLiteral("en"));
  p.Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex"));
  g.Assign(u"MetaTagRobotsFollow", QStringLiteral("follow"));
  p.Assign(u"MetaTagRevisitAfter", QStringLiteral("7 days"));
  p.Assign(u"MetaTagTags", QStringLiteral("<link rel=\"me\" href=\"https://example.org/\">"));
  g.Assign(u"MetaTagTags", QStringLiteral("<!-- site -->\n<meta name=\"x\" content=\"1\">\n"));
  // The share picture and the colour are the project's, the icon the page's own.
  g.Assign(u"MetaTagPreviewPicture", Picture(QStringLiteral("share.png"), Png(Qt::green)));
  p.Assign(u"MetaTagIcon", Picture(QStringLiteral("icon.png"), Png(Qt::blue)));
  g.Assign(u"MetaTagBackgroundColor", claColor(255, 0, 0));  // the project's switch stays off

  EXPECT_EQ(Head(news).toStdString(),
            "<meta property=\"og:title\" content=\"Our News\">\n"
            "<meta property=\"og:description\" content=\"About &quot;things&quot; &amp; &lt;more&gt;\">\n"
            "<meta property=\"og:image\" content=\"https://example.com/site/media/share.png\">\n"
            "<meta property=\"og:type\" content=\"website\">\n"
            "<meta property=\"og:url\" content=\"https://example.com/site/news.html\">\n"
            "<link rel=\"apple-touch-icon\" sizes=\"180x180\" href=\"media/apple-touch-icon-180x180_1.png\">\n"
            "<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\"media/favIcon32x32_1.png\">\n"
            "<link rel=\"icon\" type=\"image/png\" sizes=\"194x194\" href=\"media/favIcon194x194_1.png\">\n"
            "<link rel=\"icon\" type=\"image/png\" sizes=\"16x16\" href=\"media/favIcon16x16_1.png\">\n"
            "<link rel=\"icon\" type=\"image/png\" sizes=\"192x192\" href=\"media/androidChrome192x192_1.png\">\n"
            "<link rel=\"manifest\" href=\"support/manifest_1.json\">\n"
            "<meta name=\"msapplication-config\" content=\"support/browserconfig_1.xml\">\n"
            "<meta name=\"theme-color\" content=\"#ff0000\">\n"
            "<meta name=\"author\" content=\"Jane O&#39;Hara\">\n"
            "<meta name=\"keywords\" content=\"a, b\">\n"
            "<meta name=\"title\" content=\"Our News\">\n"
            "<meta name=\"description\" content=\"About &quot;things&quot; &amp; &lt;more&gt;\">\n"
            "<meta name=\"robots\" content=\"noindex,follow\">\n"
            "<meta name=\"revisit-after\" content=\"7 days\">\n"
            "<link rel=\"me\" href=\"https://example.org/\">\n"
            "<!-- site -->\n<meta name=\"x\" content=\"1\">\n\n");
  // The picture's bytes as stored, in the media folder.
  QFile share(Out() + QStringLiteral("/media/share.png"));
  ASSERT_TRUE(share.open(QIODevice::ReadOnly));
  EXPECT_EQ(share.readAll(), Png(Qt::green));
}

TEST_F(MetaTagsExport, EmptyValuesFallBackButBlanksAreThePagesOwn) {
  const struct {
    const char* name;
    const char* page;
    const char* project;
    const char* head;
  } cases[] = {
      {"nothing anywhere", "", "", ""},
      {"the project's title", "", "Site",
       "<meta property=\"og:title\" content=\"Site\">\n<meta property=\"og:type\" content=\"website\">\n"
       "<meta property=\"og:url\" content=\"https://example.com/site/news.html\">\n"
       "<meta name=\"title\" content=\"Site\">\n"},
      {"a blank of the page", " ", "Site",
       "<meta property=\"og:title\" content=\" \">\n<meta property=\"og:type\" content=\"website\">\n"
       "<meta property=\"og:url\" content=\"https://example.com/site/news.html\">\n"
       "<meta name=\"title\" content=\" \">\n"},
      {"blanks inside stay blanks", "a  b", "",
       "<meta property=\"og:title\" content=\"a  b\">\n<meta property=\"og:type\" content=\"website\">\n"
       "<meta property=\"og:url\" content=\"https://example.com/site/news.html\">\n"
       "<meta name=\"title\" content=\"a  b\">\n"},
  };
  for (const auto& c : cases) {
    news->Dyn().Assign(u"MetaTagTitle", QString::fromUtf8(c.page));
    project.Dyn().Assign(u"MetaTagTitle", QString::fromUtf8(c.project));
    EXPECT_EQ(Head(news).toStdString(), c.head) << c.name;
  }
}

TEST_F(MetaTagsExport, RobotsLineJoinsWhatIsSet) {
  const struct {
    const char* index;
    const char* follow;
    const char* line;
  } cases[] = {{"index", "follow", "<meta name=\"robots\" content=\"index,follow\">\n"},
               {"noindex", "", "<meta name=\"robots\" content=\"noindex\">\n"},
               {"", "nofollow", "<meta name=\"robots\" content=\"nofollow\">\n"},
               {"", "", ""}};
  for (const auto& c : cases) {
    project.Dyn().Assign(u"MetaTagRobotsIndex", QString::fromUtf8(c.index));
    project.Dyn().Assign(u"MetaTagRobotsFollow", QString::fromUtf8(c.follow));
    EXPECT_EQ(Head(news).toStdString(), c.line) << c.index << "/" << c.follow;
  }
}

// A record from any file may hold markup in any value; none of it may open an element of its own.
TEST_F(MetaTagsExport, HostileValuesAreEscapedForTheirAttributeButFreeLinesStayAsTyped) {
  const QString hostile = QStringLiteral("\"><script>alert(1)</script>");
  const QString escaped = QStringLiteral("&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;");
  const char16_t* keys[] = {u"MetaTagLanguage",    u"MetaTagAuthor",       u"MetaTagPublisher",  u"MetaTagCopyright",
                            u"MetaTagKeywords",    u"MetaTagTitle",        u"MetaTagDescription", u"MetaTagAudience",
                            u"MetaTagPageTopic",   u"MetaTagRobotsIndex",  u"MetaTagRevisitAfter"};
  for (const char16_t* key : keys) news->Dyn().Assign(QStringView(key), hostile);
  project.Dyn().Assign(u"MetaTagRobotsFollow", hostile);
  news->Dyn().Assign(u"MetaTagTags", QStringLiteral("<script src=\"own.js\"></script>"));
  const QString head = Head(news);

  EXPECT_EQ(head.count(QStringLiteral("<script")), 1) << head.toStdString();  // the user's own line only
  EXPECT_TRUE(head.contains(QStringLiteral("<script src=\"own.js\"></script>\n")));
  // og:title, og:description, the ten name lines (robots holds two values); the language goes to
  // the html element, which the document writer escapes.
  EXPECT_EQ(head.count(escaped), 2 + 10 + 1);
  EXPECT_TRUE(head.contains(QStringLiteral("<meta name=\"robots\" content=\"") + escaped + u',' + escaped + u"\">"));
  for (const QString& line : head.split(u'\n', Qt::SkipEmptyParts)) {
    if (line.startsWith(QStringLiteral("<script"))) continue;
    EXPECT_TRUE(line.endsWith(QStringLiteral("\">"))) << line.toStdString();
    EXPECT_EQ(line.count(u'"'), 4) << line.toStdString();  // attribute quotes only
  }
}

TEST_F(MetaTagsExport, PicturesFallBackByWhetherTheyGiveAPicture) {
  const qint64 broken = project.Media().InsertMedia("not a picture", QStringLiteral("broken.png"), QImage(), QString());
  const qint64 icon = Picture(QStringLiteral("icon.png"), Png(Qt::blue));
  const QString theme = QStringLiteral("<meta name=\"theme-color\" content=\"");
  // The site icon's files and their lines come before the colour (their own test is elsewhere).
  const QString block = QStringLiteral(
      "<link rel=\"apple-touch-icon\" sizes=\"180x180\" href=\"media/apple-touch-icon-180x180_1.png\">\n"
      "<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\"media/favIcon32x32_1.png\">\n"
      "<link rel=\"icon\" type=\"image/png\" sizes=\"194x194\" href=\"media/favIcon194x194_1.png\">\n"
      "<link rel=\"icon\" type=\"image/png\" sizes=\"16x16\" href=\"media/favIcon16x16_1.png\">\n"
      "<link rel=\"icon\" type=\"image/png\" sizes=\"192x192\" href=\"media/androidChrome192x192_1.png\">\n"
      "<link rel=\"manifest\" href=\"support/manifest_1.json\">\n"
      "<meta name=\"msapplication-config\" content=\"support/browserconfig_1.xml\">\n");

  // Without any icon there is no theme colour, whatever the switch says.
  news->Dyn().Assign(u"MetaTagHasBackgroundColor", true);
  news->Dyn().Assign(u"MetaTagBackgroundColor", claColor(0, 0, 255, 128));
  EXPECT_FALSE(Head(news).contains(theme));
  // The page's icon gives no picture: the project's counts, with the page's own colour (alpha
  // never shows).
  news->Dyn().Assign(u"MetaTagIcon", broken);
  project.Dyn().Assign(u"MetaTagIcon", icon);
  EXPECT_EQ(Head(news), block + theme + QStringLiteral("#0000ff\">\n"));
  // Without the page's switch the project's colour applies: white by default.
  news->Dyn().Assign(u"MetaTagHasBackgroundColor", false);
  EXPECT_EQ(Head(news), block + theme + QStringLiteral("#ffffff\">\n"));

  // A share picture alone gives the picture's, the type's and the address's lines; every page of a
  // run shares the one file.
  project.Dyn().Assign(u"MetaTagIcon", qint64(0));
  ASSERT_TRUE(QDir(Out()).removeRecursively());  // the icon files of the runs above
  news->Dyn().Assign(u"MetaTagPreviewPicture", broken);
  project.Dyn().Assign(u"MetaTagPreviewPicture", icon);
  claCreateWebsite site(&project, Out(), BuildKind::Export);
  const QString newsHead = Head(news, site);
  const QString indexHead = Head(index, site);
  EXPECT_EQ(newsHead.toStdString(),
            "<meta property=\"og:image\" content=\"https://example.com/site/media/icon.png\">\n"
            "<meta property=\"og:type\" content=\"website\">\n"
            "<meta property=\"og:url\" content=\"https://example.com/site/news.html\">\n");
  // The index page is addressed by its folder.
  EXPECT_TRUE(indexHead.contains(QStringLiteral("og:url\" content=\"https://example.com/site/\">"))) << indexHead.toStdString();
  EXPECT_EQ(QDir(Out() + QStringLiteral("/media")).entryList(QDir::Files), QStringList{QStringLiteral("icon.png")});
}

TEST_F(MetaTagsExport, PublishRunWritesTheAddressTokenAndRecordsThePage) {
  project.Dyn().Assign(u"MetaTagTitle", QStringLiteral("Site"));
  claCreateWebsite site(&project, Out(), BuildKind::Publish);
  const QString head = Head(news, site);
  EXPECT_TRUE(head.contains(QStringLiteral("og:url\" content=\"<!%PLACEHOLDER#PAGEURL%!>/news.html\">"))) << head.toStdString();
  ASSERT_EQ(site.PageUrlPlaceholderFiles().size(), 1);
  EXPECT_TRUE(site.PageUrlPlaceholderFiles()[0].endsWith(QStringLiteral("/news.html")));
}

// A new site is written in the language the user works in, so that its pages carry "lang"; a
// language the site already has, the design's own, stays.
TEST(NewSiteLanguage, ANewSiteTakesTheInterfaceLanguageUnlessItHasOne) {
  const struct {
    const char* interface;
    const char* before;
    const char* after;
  } cases[] = {
      {"01 en", "", "en"},
      {"02 de", "", "de"},
      {"02 de", "fr", "fr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.interface) + " / " + c.before);
    Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QString::fromLatin1(c.interface));
    claProject project;
    project.Dyn().Assign(u"MetaTagLanguage", QString::fromLatin1(c.before));
    claMetaTags::SetNewSiteLanguage(project);
    EXPECT_EQ(project.Dyn().GetString(u"MetaTagLanguage"), QString::fromLatin1(c.after));

    // The page written from it says so.
    QTemporaryDir temp;
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    claCreateWebsite website(&project, temp.path(), BuildKind::Export);
    claTextFile file(temp.filePath(QStringLiteral("index.html")), QDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, project.Page[1].get(), &project);
    html.ExportFile(website);
    QFile written(temp.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray attribute = QByteArray("<html lang=\"") + c.after + '"';
    EXPECT_TRUE(written.readAll().contains(attribute)) << attribute.toStdString();
  }
  Multilingual::LoadLanguageText(u"");
}

// The phone twin of a page kept out of search engines says "noindex" as its desktop page does;
// the twin of a page that may be listed keeps its own value.
TEST_F(MetaTagsExport, ThePhoneTwinOfAPageKeptOutIsKeptOutToo) {
  index->Dyn().Assign(u"HasSubPages", true);
  news->Dyn().Assign(u"Parent", qint64(1));
  claPage* phone = Add(3, 1, QStringLiteral("mobile"));
  phone->Dyn().Assign(u"HasSubPages", true);
  claPage* phoneNews = Add(4, 3, QStringLiteral("news"));
  const struct {
    const char* name;
    const char* desktop;  // the desktop page's value
    bool kept;            // whether the twins say noindex
  } cases[] = {{"kept out", "noindex", true}, {"listed", "index", false}, {"no value", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    index->Dyn().Assign(u"MetaTagRobotsIndex", QString::fromLatin1(c.desktop));
    news->Dyn().Assign(u"MetaTagRobotsIndex", QString::fromLatin1(c.desktop));
    for (claPage* twin : {phone, phoneNews}) {
      const QString head = Head(twin);
      EXPECT_EQ(head.contains(QStringLiteral("<meta name=\"robots\" content=\"noindex\">")), c.kept)
          << twin->Dyn().GetString(u"Name").toStdString() << ": " << head.toStdString();
    }
  }
}

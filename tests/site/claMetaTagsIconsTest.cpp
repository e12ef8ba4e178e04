// The site icon's files of an exported page: seven pictures, the web-app manifest, the tile
// configuration and the head lines that point to them.
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claProject.h"
#include "claTestTools.h"
#include "claTextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A picture of the size, red on the left half and blue on the right, opaque.
QByteArray Png(int width, int height, QColor left = Qt::red, QColor right = Qt::blue) {
  // The split uses integer division, so an odd width gives the right half the extra column: at 101
  // pixels, columns 0 to 49 are red and 50 to 100 are blue. Tests that sample the halves must stay
  // away from the middle.
  QImage picture(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixelColor(x, y, x < width / 2 ? left : right);
  QByteArray bytes;
  // The buffer writes straight into the byte array, and it must be open for writing before the
  // picture can be saved through it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

QByteArray Read(const QString& path) {
  QFile f(path);
  // A file that cannot be opened yields a marker text instead of an empty array, so a failed
  // comparison shows that the file was absent and not merely empty.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Fixture with a small page tree and an output folder below a temporary directory. Tests set
// values on the project or a page, create a run, call Head() for a page and then check both the
// returned lines and the files that call left in the output folder. GoogleTest builds a new
// fixture for each test, so neither values nor files carry over between tests.
class MetaTagsIcons : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  claProject project;
  // These are plain pointers for convenience; the project's page list owns the pages.
  claPage* index = nullptr;
  claPage* news = nullptr;
  claPage* deep = nullptr;  // in the folder of "news"

  void SetUp() override {
    index = Add(1, 0, QStringLiteral("index"));
    index->Dyn().Assign(u"HasSubPages", true);
    // Although its parent is the index page, this page is written beside it at the output root,
    // which is why its addresses start with "media/" and not "../media/".
    news = Add(2, 1, QStringLiteral("news"));
    Add(4, 1, QStringLiteral("folder"))->Dyn().Assign(u"HasSubPages", true);
    // The parent is id 4, the page named "folder", so this page's file lies one level below the
    // output root and its relative addresses need "../".
    deep = Add(3, 4, QStringLiteral("deep"));
    project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/site/"));
  }
  claPage* Add(qint64 id, qint64 parent, const QString& name) {
    // The list holds owning pointers, so a returned raw pointer stays valid when later pages make
    // the list grow.
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, name));
    return project.Page.back().get();
  }
  QString Out() const { return temp.path() + QStringLiteral("/out"); }
  QString Media(const QString& name) const { return Out() + QStringLiteral("/media/") + name; }
  QString Support(const QString& name) const { return Out() + QStringLiteral("/support/") + name; }
  qint64 Icon(const QByteArray& png, const QString& name = QStringLiteral("icon.png")) {
    // The stored bytes and the decoded picture are passed separately. The returned number is what
    // the tests assign to "MetaTagIcon".
    return project.Media().InsertMedia(png, name, QImage::fromData(png), QString());
  }
  QString Head(claPage* page, claCreateWebsite& site) {
    // The run is passed in because variant numbers are counted per run: calls sharing one run
    // share its files, while a new run starts again at 1. Besides returning the text, Export()
    // writes the pictures, the manifest and the tile configuration, and some tests call this for
    // those files alone.
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    return page->MetaTags().Export(project.MetaTags(), html, site);
  }
  // Only the lines of the icon block (theme colour included).
  static QString IconLines(const QString& head) {
    // The lines are joined without a final line break, so a head without an icon block gives an
    // empty string.
    QStringList lines;
    for (const QString& line : head.split(u'\n', Qt::SkipEmptyParts))
      if (line.startsWith(QStringLiteral("<link")) || line.contains(QStringLiteral("msapplication")) ||
          line.contains(QStringLiteral("theme-color")))
        lines << line;
    return lines.join(u'\n');
  }
};

// Five of the seven pictures are linked here. The 512 picture is named only in the manifest and
// the 150 one only in the tile configuration. The head uses plain line feeds, whereas those two
// texts use carriage return and line feed.
const char kHeadOfNews[] =
    "<link rel=\"apple-touch-icon\" sizes=\"180x180\" href=\"media/apple-touch-icon-180x180_1.png\">\n"
    "<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\"media/favIcon32x32_1.png\">\n"
    "<link rel=\"icon\" type=\"image/png\" sizes=\"194x194\" href=\"media/favIcon194x194_1.png\">\n"
    "<link rel=\"icon\" type=\"image/png\" sizes=\"16x16\" href=\"media/favIcon16x16_1.png\">\n"
    "<link rel=\"icon\" type=\"image/png\" sizes=\"192x192\" href=\"media/androidChrome192x192_1.png\">\n"
    "<link rel=\"manifest\" href=\"support/manifest_1.json\">\n"
    "<meta name=\"msapplication-config\" content=\"support/browserconfig_1.xml\">\n"
    "<meta name=\"theme-color\" content=\"#336699\">\n";

// The picture addresses start at the support folder, where the manifest lies, and not at the page.
// That makes the text the same for pages at different depths.
const char kManifest1[] =
    "{\t\"name\": \"\",\r\n"
    "\t\"icons\": [\r\n"
    "\t\t{\r\n"
    "\t\t\t\"src\": \"../media/androidChrome192x192_1.png\",\r\n"
    "\t\t\t\"sizes\": \"192x192\",\r\n"
    "\t\t\t\"type\": \"image/png\"\r\n"
    "\t\t},\r\n"
    "\t\t{\r\n"
    "\t\t\t\"src\": \"../media/androidChrome512x512_1.png\",\r\n"
    "\t\t\t\"sizes\": \"512x512\",\r\n"
    "\t\t\t\"type\": \"image/png\"\r\n"
    "\t\t}\r\n"
    "\t],\r\n"
    "\t\"theme_color\": \"#336699\",\r\n"
    "\t\"background_color\": \"#336699\"\r\n"
    "}";

const char kBrowserConfig1[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<browserconfig>\r\n"
    "\t<msapplication>\r\n"
    "\t\t<tile>\r\n"
    "\t\t\t<square150x150logo src=\"../media/msTile150x150_1.png\"/>\r\n"
    "\t\t\t<TileColor>#336699</TileColor>\r\n"
    "\t\t</tile>\r\n"
    "\t</msapplication>\r\n"
    "</browserconfig>";
}  // namespace

TEST_F(MetaTagsIcons, HeadLinesManifestAndTileConfigurationHaveTheirExactForm) {
  project.Dyn().Assign(u"MetaTagIcon", Icon(Png(64, 64)));
  // The three parts print as two hexadecimal digits each, giving the "#336699" found in all three
  // expected texts. The project's colour applies although its switch is never set.
  project.Dyn().Assign(u"MetaTagBackgroundColor", claColor(0x33, 0x66, 0x99));
  // The texts carry the page's date (its latest change, the project's included).
  project.Dyn().Assign(u"ModificationDate", claDate{1600000000.0});
  // The page's date is later than the project's, so it is the one expected as the manifest's file
  // time below.
  news->Dyn().Assign(u"ModificationDate", claDate{1700000000.0});
  claCreateWebsite site(&project, Out(), BuildKind::Export);
  EXPECT_EQ(Head(news, site).toStdString(), kHeadOfNews);
  EXPECT_EQ(Read(Support(QStringLiteral("manifest_1.json"))).toStdString(), kManifest1);
  EXPECT_EQ(Read(Support(QStringLiteral("browserconfig_1.xml"))).toStdString(), kBrowserConfig1);
  EXPECT_EQ(QFileInfo(Support(QStringLiteral("manifest_1.json"))).lastModified().toSecsSinceEpoch(), 1700000000);
  // The byte comparison fixes the form; parsing the text as well shows that this form is valid
  // JSON with both icons in it.
  const QJsonDocument manifest = QJsonDocument::fromJson(Read(Support(QStringLiteral("manifest_1.json"))));
  ASSERT_TRUE(manifest.isObject());
  EXPECT_EQ(manifest[QStringLiteral("icons")].toArray().size(), 2);

  // A page one folder down shares the files and reaches them by its own relative addresses.
  const QString deepHead = Head(deep, site);
  EXPECT_TRUE(deepHead.contains(QStringLiteral("href=\"../media/favIcon32x32_1.png\""))) << deepHead.toStdString();
  EXPECT_TRUE(deepHead.contains(QStringLiteral("href=\"../support/manifest_1.json\"")));
  // A second manifest here would mean that the page's depth had leaked into the text and split one
  // content into two variants.
  EXPECT_EQ(QDir(Out() + QStringLiteral("/support")).entryList({QStringLiteral("manifest*")}, QDir::Files).size(), 1);
  EXPECT_EQ(QDir(Out() + QStringLiteral("/media")).entryList(QDir::Files).size(), 7);
}

// An icon is shrunk to fit its square with its proportions kept, and is never enlarged. 400x200
// becomes 194x97 for the 194 file but stays 400x200 for the 512 file, and a 10x10 icon stays 10x10
// everywhere.
TEST_F(MetaTagsIcons, EachFileHasItsSizeAndTheTouchIconIsCentredOnTheColour) {
  const struct {
    int width, height;
    // Sizes of the 32, 194, 16, 192, 512 and 150 files, then the icon's place on the touch square.
    QSize sizes[6];
    // The place follows from centring the fitted icon on 180 pixels: 400x200 becomes 180x90, so y
    // is (180 - 90) / 2 = 45, and 101x101 gives (180 - 101) / 2 = 39.5.
    double x, y, w, h;
  } cases[] = {
      {400, 200, {{32, 16}, {194, 97}, {16, 8}, {192, 96}, {400, 200}, {150, 75}}, 0, 45, 180, 90},
      {200, 400, {{16, 32}, {97, 194}, {8, 16}, {96, 192}, {200, 400}, {75, 150}}, 45, 0, 90, 180},
      {10, 10, {{10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}}, 85, 85, 10, 10},
      {101, 101, {{32, 32}, {101, 101}, {16, 16}, {101, 101}, {101, 101}, {101, 101}}, 39.5, 39.5, 101, 101},
  };
  // The sizes are read by a separate program, so they do not rest on the image library that these
  // tests use to make their pictures.
  const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
  SOLVANTO_REQUIRE_TOOL(!identify.isEmpty(), QStringLiteral("ImageMagick's identify is not installed"));
  // This differs clearly from the icon's red and blue, so a sampled pixel tells background from
  // icon.
  const QColor colour(0, 200, 0);
  project.Dyn().Assign(u"MetaTagBackgroundColor", claColor::FromQColor(colour));
  int variant = 0;
  for (const auto& c : cases) {
    ++variant;
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    project.Dyn().Assign(u"MetaTagIcon", Icon(Png(c.width, c.height)));
    // A new run for each case restarts the numbering, so every case finds its files under "_1" and
    // replaces those of the case before.
    claCreateWebsite site(&project, Out(), BuildKind::Export);
    Head(news, site);
    const char* names[] = {"favIcon32x32", "favIcon194x194", "favIcon16x16", "androidChrome192x192",
                           "androidChrome512x512", "msTile150x150"};
    for (int i = 0; i < 6; ++i) {
      const QString file = Media(QString::fromLatin1(names[i]) + QStringLiteral("_1.png"));
      QProcess p;
      p.start(identify, {QStringLiteral("-format"), QStringLiteral("%w %h"), file});
      // This also fails when the program does not start or takes longer than 30 seconds, before
      // its output is compared.
      ASSERT_TRUE(p.waitForFinished(30000));
      EXPECT_EQ(QString::fromLatin1(p.readAllStandardOutput()).trimmed(),
                QStringLiteral("%1 %2").arg(c.sizes[i].width()).arg(c.sizes[i].height()))
          << names[i];
    }
    const QImage touch(Media(QStringLiteral("apple-touch-icon-180x180_1.png")));
    ASSERT_EQ(touch.size(), QSize(180, 180));
    // Outside the icon: the colour; inside, away from its edges: the icon's halves.
    EXPECT_EQ(touch.pixelColor(0, 0), colour);
    EXPECT_EQ(touch.pixelColor(179, 179), colour);
    // With x at 0 there is no column left of the icon to test. For 39.5 the tested column is 38,
    // the last one the icon does not touch, since column 39 is half covered.
    if (c.x >= 1) EXPECT_EQ(touch.pixelColor(int(c.x) - 1, 90), colour);
    if (c.y >= 1) EXPECT_EQ(touch.pixelColor(90, int(c.y) - 1), colour);
    // The quarter points lie in the middle of each half, where blending at the edges or at the
    // colour change does not reach. For 101x101 the columns are 64 and 115.
    EXPECT_EQ(touch.pixelColor(int(c.x + c.w * 0.25), int(c.y + c.h * 0.5)), QColor(Qt::red));
    EXPECT_EQ(touch.pixelColor(int(c.x + c.w * 0.75), int(c.y + c.h * 0.5)), QColor(Qt::blue));
    // Only the 101x101 case has a fractional place.
    if (c.x != std::floor(c.x)) {
      // Drawn at a half pixel: the first column is a mix of the colour and the icon, not either.
      const QColor edge = touch.pixelColor(int(c.x), 90);
      EXPECT_NE(edge, colour);
      EXPECT_NE(edge, QColor(Qt::red));
    }
  }
}

// One run is used throughout, because the expected numbers build on each other: each step adds a
// variant only where a file's content is new, and content seen before gets its earlier number
// back.
TEST_F(MetaTagsIcons, VariantNumbersFollowContentAcrossPagesIconsColoursAndPathForms) {
  const qint64 first = Icon(Png(64, 64));
  // Other colours give other picture bytes, so none of this icon's files can match those of the
  // first.
  const qint64 second = Icon(Png(64, 64, Qt::green, Qt::yellow), QStringLiteral("other.png"));
  project.Dyn().Assign(u"MetaTagIcon", first);
  claCreateWebsite site(&project, Out(), BuildKind::Export);
  const QString indexHead = IconLines(Head(index, site));
  // Same icon and colour: the same lines, every file written once.
  EXPECT_EQ(IconLines(Head(news, site)), indexHead);
  EXPECT_TRUE(indexHead.contains(QStringLiteral("manifest_1.json")));

  // Another icon on one page: all its files are the second variants.
  news->Dyn().Assign(u"MetaTagIcon", second);
  const QString other = IconLines(Head(news, site));
  for (const char* name : {"apple-touch-icon-180x180_2.png", "favIcon32x32_2.png", "favIcon194x194_2.png",
                           "favIcon16x16_2.png", "androidChrome192x192_2.png", "manifest_2.json", "browserconfig_2.xml"})
    EXPECT_TRUE(other.contains(QString::fromLatin1(name))) << name;
  EXPECT_TRUE(QFile::exists(Media(QStringLiteral("androidChrome512x512_2.png"))));
  EXPECT_TRUE(QFile::exists(Media(QStringLiteral("msTile150x150_2.png"))));

  // The first icon on another colour: only the touch icon among the pictures is new; the two texts
  // hold the colour, so they are new too.
  news->Dyn().Assign(u"MetaTagIcon", first);
  // The page's own colour counts only while this switch is on.
  news->Dyn().Assign(u"MetaTagHasBackgroundColor", true);
  news->Dyn().Assign(u"MetaTagBackgroundColor", claColor(0, 0, 0));
  const QString dark = IconLines(Head(news, site));
  // Numbers 1 and 2 of the touch icon are taken by the two earlier icons, so this one is 3. The 32
  // picture does not contain the colour, so it equals the first variant and keeps number 1.
  EXPECT_TRUE(dark.contains(QStringLiteral("apple-touch-icon-180x180_3.png"))) << dark.toStdString();
  EXPECT_TRUE(dark.contains(QStringLiteral("favIcon32x32_1.png")));
  EXPECT_TRUE(dark.contains(QStringLiteral("manifest_3.json")));
  EXPECT_TRUE(dark.contains(QStringLiteral("browserconfig_3.xml")));

  // Absolute paths on one page: the pictures stay, the texts name their pictures differently.
  news->Dyn().Assign(u"MetaTagHasBackgroundColor", false);
  news->Dyn().Assign(u"UseAbsolutePaths", true);
  // The path part of this address, "/site", becomes the prefix of the absolute paths.
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/site"));
  const QString absolute = IconLines(Head(news, site));
  EXPECT_TRUE(absolute.contains(QStringLiteral("href=\"/site/media/favIcon32x32_1.png\""))) << absolute.toStdString();
  EXPECT_TRUE(absolute.contains(QStringLiteral("href=\"/site/support/manifest_4.json\"")));
  EXPECT_TRUE(Read(Support(QStringLiteral("manifest_4.json"))).contains("\"src\": \"/site/media/androidChrome192x192_1.png\""));
  EXPECT_TRUE(Read(Support(QStringLiteral("browserconfig_4.xml"))).contains("src=\"/site/media/msTile150x150_1.png\""));

  // Empty content gets no file name at all. Otherwise the number goes before the extension, and
  // the dot is written even when the name has none.
  EXPECT_EQ(claMetaTags::GetUniqueFileName(site, QStringLiteral("manifest.json"), QString()), QString());
  EXPECT_EQ(claMetaTags::GetUniqueFileName(site, QStringLiteral("plain"), QStringLiteral("x")), QStringLiteral("plain_1."));
}

TEST_F(MetaTagsIcons, PublishRunKeepsTheTokenEscapesAroundItAndRecordsTheTexts) {
  project.Dyn().Assign(u"MetaTagIcon", Icon(Png(20, 20)));
  // This value makes the tile configuration declare ISO-8859-1 instead of UTF-8.
  project.Dyn().Assign(u"CodeFileEncoding", qint64(1));
  news->Dyn().Assign(u"UseAbsolutePaths", true);
  claCreateWebsite site(&project, Out(), BuildKind::Publish);
  const QString head = Head(news, site);
  // The token contains "<" and ">", yet it must appear unchanged in the attribute; escaping
  // applies only to the text around it.
  EXPECT_TRUE(head.contains(QStringLiteral("href=\"<!%PLACEHOLDER#PAGEURLPATH%!>/support/manifest_1.json\"")))
      << head.toStdString();
  const QByteArray manifest = Read(Support(QStringLiteral("manifest_1.json")));
  EXPECT_TRUE(manifest.contains("\"src\": \"<!%PLACEHOLDER#PAGEURLPATH%!>/media/androidChrome192x192_1.png\""));
  const QByteArray tile = Read(Support(QStringLiteral("browserconfig_1.xml")));
  EXPECT_TRUE(tile.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n")) << tile.toStdString();
  // The run lists the files that contain the token, by their full path in the output folder.
  const QStringList& recorded = site.PageUrlPlaceholderFiles();
  EXPECT_TRUE(recorded.contains(Support(QStringLiteral("manifest_1.json"))));
  EXPECT_TRUE(recorded.contains(Support(QStringLiteral("browserconfig_1.xml"))));
}

TEST_F(MetaTagsIcons, AddressesAreEscapedForHtmlJsonAndXml) {
  project.Dyn().Assign(u"MetaTagIcon", Icon(Png(20, 20)));
  // The name holds characters with a meaning in HTML, JSON or XML, among them exactly one double
  // quote, on which the parity checks below rely.
  project.Dyn().Assign(u"MediaFolderName", QStringLiteral("m&\"'<x>"));
  claCreateWebsite site(&project, Out(), BuildKind::Export);
  const QString head = Head(news, site);
  const QByteArray manifest = Read(Support(QStringLiteral("manifest_1.json")));
  const QByteArray tile = Read(Support(QStringLiteral("browserconfig_1.xml")));
  // Whatever the address form of the folder's name, each text reads back to the one address.
  const QJsonDocument json = QJsonDocument::fromJson(manifest);
  ASSERT_TRUE(json.isObject()) << manifest.toStdString();
  const QString src = json[QStringLiteral("icons")].toArray()[0].toObject()[QStringLiteral("src")].toString();
  EXPECT_TRUE(src.startsWith(QStringLiteral("../"))) << src.toStdString();
  EXPECT_FALSE(head.contains(QStringLiteral("<x>")));
  // An unescaped quote from the folder name would make the count odd: a picture line with four
  // attributes has 8 quotes and would then have 9.
  for (const QString& line : head.split(u'\n', Qt::SkipEmptyParts)) EXPECT_EQ(line.count(u'"') % 2, 0) << line.toStdString();
  EXPECT_FALSE(tile.contains("<x>"));
  EXPECT_EQ(tile.count('"') % 2, 0);
}

TEST_F(MetaTagsIcons, AStaleFileIsRewrittenAndAnUnwritablePictureIsAnErrorWithoutItsLine) {
  const QByteArray png = Png(32, 32);
  project.Dyn().Assign(u"MetaTagIcon", Icon(png));
  // The folders must exist before the run so that the old manifest and the obstacle can be placed
  // in them.
  QDir().mkpath(Out() + QStringLiteral("/media"));
  QDir().mkpath(Out() + QStringLiteral("/support"));
  {
    QFile stale(Support(QStringLiteral("manifest_1.json")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("{}");
  }
  // A folder where the 16 picture goes: that file cannot be written.
  ASSERT_TRUE(QDir().mkpath(Media(QStringLiteral("favIcon16x16_1.png"))));
  // The new run has not numbered anything yet, so it chooses "manifest_1.json" again and must
  // replace the content found there instead of moving on to number 2.
  claCreateWebsite site(&project, Out(), BuildKind::Export);
  const QString head = Head(news, site);
  EXPECT_TRUE(Read(Support(QStringLiteral("manifest_1.json"))).startsWith("{\t\"name\""));
  EXPECT_FALSE(head.contains(QStringLiteral("favIcon16x16"))) << head.toStdString();
  // One failed picture costs only its own line; the others are still written and linked.
  EXPECT_TRUE(head.contains(QStringLiteral("favIcon32x32_1.png")));
  ASSERT_EQ(site.Errors().size(), 1);
  EXPECT_TRUE(site.Errors()[0].contains(QStringLiteral("favIcon16x16_1.png"))) << site.Errors()[0].toStdString();
}

TEST_F(MetaTagsIcons, NoIconGivesNoneOfTheBlock) {
  // The medium exists and has a number, but its bytes cannot be decoded, so a set value alone does
  // not count as an icon.
  project.Dyn().Assign(u"MetaTagIcon", project.Media().InsertMedia("not a picture", QStringLiteral("x.png"), QImage(), QString()));
  claCreateWebsite site(&project, Out(), BuildKind::Export);
  // The theme colour is part of the filtered lines, so this also checks that no colour is given
  // without an icon.
  EXPECT_EQ(IconLines(Head(news, site)), QString());
  // The support folder itself may exist; the check fails only if it holds a manifest.
  EXPECT_FALSE(QDir(Out() + QStringLiteral("/support")).exists() &&
               !QDir(Out() + QStringLiteral("/support")).entryList({QStringLiteral("manifest*")}).isEmpty());
}

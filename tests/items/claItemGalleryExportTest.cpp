// The gallery's export: markup and CSS of each presentation with and without Retina against golden
// files (one picture that does not load between two good ones), the classic pages, the thumbnail
// and slide-show picture files, and hostile names and settings.
#include "claGolden.h"
#include "GalleryFixture.h"

#include "claCreateWebsite.h"
#include "claHtmlFile.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace gallery_fixture;

namespace {
// What one export leaves behind, copied out by value because the site, the text file and the HTML
// writer live inside Export and are gone when it returns. The addresses in `body` and `head` are
// relative, so a test resolves them against `pageFolder` before it looks for a file; thumbnails
// are looked up in `mediaFolder` directly.
struct Built {
  QString body;
  QString css;
  QString head;
  QStringList errors;
  QString pageFolder;
  QString mediaFolder;
  QString supportFolder;
};

// Runs CallExport of the given items against one page, without the rest of a site build. Nothing
// here ends the build, so files that are written at its end do not exist afterwards. The results
// are read after the loop because each item adds its markup, CSS and header code while it exports.
Built Export(GalleryProject& f, const QString& folder, const std::vector<claItemGallery*>& items) {
  claCreateWebsite site(&f.project, folder, BuildKind::Export);
  const QString pageFile = site.GetFileOfPage(f.page);
  claTextFile file(pageFile, QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, f.page, &f.project);
  for (claItemGallery* item : items) item->CallExport(html, site);
  return Built{html.BodyText(), site.Style->ExportStyle(), html.HeaderCode(), site.Errors(),
               QFileInfo(pageFile).absolutePath(), site.GetMediaFolder(), site.GetSupportFolder()};
}

// Every src and href of the markup, decoded, as a path from `from`'s folder.
QStringList Addresses(const QString& markup) {
  // The value ends at the first plain quote. That is enough because a quote inside an address
  // arrives as an entity or as %22.
  static const QRegularExpression attribute(QStringLiteral("(?:src|href)=\"([^\"]*)\""));
  QStringList out;
  for (auto it = attribute.globalMatch(markup); it.hasNext();) {
    QString value = it.next().captured(1);
    // Entities go before the percent codes, the reverse of how the address was written.
    // "media/a%22b&amp;c%20%231_pi_1.png" first becomes "media/a%22b&c%20%231_pi_1.png" and then
    // the file name a"b&c #1_pi_1.png. &amp; comes after &quot; so that an escaped "&amp;quot;"
    // ends as the text "&quot;" and not as a quote.
    value.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
    out << QUrl::fromPercentEncoding(value.toUtf8());
  }
  return out;
}

// A file that cannot be opened reads as an empty string. Checks that expect some text then fail,
// but checks that expect a text to be absent would pass, so a test needs one of the first kind for
// each page.
QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A missing or unreadable file gives an invalid size, which equals none of the expected sizes, so
// a comparison also proves that the file is there.
QSize PictureSize(const QString& path) { return QImageReader(path).size(); }

// Qt writes no GIF: ImageMagick makes one.
QByteArray Gif(int width, int height) {
  QProcess convert;
  // "gif:-" sends the finished picture to standard output, where it is collected without a
  // temporary file.
  convert.start(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(width).arg(height),
                                            QStringLiteral("xc:red"), QStringLiteral("gif:-")});
  // EXPECT and not ASSERT, since gtest's ASSERT macros need a function that returns void. If the
  // program does not start, the result is empty and the caller's own ASSERT on the bytes ends the
  // test.
  EXPECT_TRUE(convert.waitForFinished(30000)) << "ImageMagick's convert is needed for this test";
  return convert.readAllStandardOutput();
}

// The good, the damaged and the good: a JPEG with a comment, bytes that decode to nothing, and a
// PNG whose name holds characters that addresses must escape.
struct Sample {
  GalleryProject f;
  // Keys in the project's media library, in the order in which the gallery lists them.
  qint64 sea = 0, broken = 0, odd = 0;
  claItemGallery* g = nullptr;
  Sample() {
    picture_fixture::LoadEnglish();
    // Wide here and tall for the PNG, so the two thumbnails fill their box along different sides.
    // The description carries an ampersand, quotes and a carriage return for the classic pages to
    // escape and keep.
    sea = f.Photo(400, 300, QStringLiteral("sea.beach.jpg"), QStringLiteral("Sea & \"sky\"\rat dusk"));
    broken = f.AddMedia(QByteArray("this is no picture"), QStringLiteral("broken.jpg"));
    odd = f.AddMedia(Encode(Quarters(300, 400), "png"), QStringLiteral("a\"b&c #1.png"));
    // Names as a user's files bring them; the library's import would tidy them.
    f.project.Media().MetaData(sea)->Assign(u"Name", QStringLiteral("sea.beach.jpg"));
    f.project.Media().MetaData(odd)->Assign(u"Name", QStringLiteral("a\"b&c #1.png"));
    g = f.AddGallery({sea, broken, odd}, 10, 10, 300, 300);
  }
};
}  // namespace

TEST(GalleryExport, EachPresentationMatchesItsGoldenFile) {
  // 0 to 3 are the values that the gallery's settings allow for ShowType. With the two Retina
  // states this makes eight golden files, from gallery_type0_plain to gallery_type3_retina.
  for (qint64 type = 0; type <= 3; ++type) {
    for (bool retina : {false, true}) {
      const QString name = QStringLiteral("gallery_type%1_%2").arg(type).arg(retina ? "retina" : "plain");
      SCOPED_TRACE(name.toStdString());
      QTemporaryDir temp;
      // A new project and folder in each round, so that no thumbnail or setting of the round
      // before can satisfy a check.
      Sample s;
      s.f.project.Dyn().Assign(u"Retina", retina);
      s.g->Dyn().Assign(u"ShowType", type);
      const Built b = Export(s.f, temp.path(), {s.g});
      claExpectGolden(QStringLiteral(SOLVANTO_TESTS_DIR "/items/golden/") + name + QStringLiteral(".txt"),
                      b.body + QStringLiteral("\n---- css\n") + b.css + QStringLiteral("\n---- head\n") + b.head);
      // Every address of the page stands for a file the build wrote.
      for (const QString& address : Addresses(b.body))
        EXPECT_TRUE(QFileInfo::exists(QDir(b.pageFolder).filePath(address))) << address.toStdString();
      for (const QString& address : Addresses(b.head))
        EXPECT_TRUE(QFileInfo::exists(QDir(b.pageFolder).filePath(address))) << address.toStdString();
      // The damaged picture gets nothing: two thumbnails.
      EXPECT_EQ(b.body.count(QStringLiteral("galleryPreviewIcon")), 2);
      EXPECT_FALSE(b.body.contains(QStringLiteral("broken")));
      // The quote, the blank and the # of the name become %22, %20 and %23. The & may stand in an
      // address, so it stays and is escaped for the attribute as &amp;.
      EXPECT_TRUE(b.body.contains(QStringLiteral("\"media/a%22b&amp;c%20%231_pi_1.png\""))) << "names reach addresses percent-encoded and escaped";
    }
  }
}

TEST(GalleryExport, ThumbnailsHaveTheRendererSizeTwiceTheBoxWithRetina) {
  for (bool retina : {false, true}) {
    SCOPED_TRACE(retina ? "retina" : "plain");
    QTemporaryDir temp;
    Sample s;
    s.f.project.Dyn().Assign(u"Retina", retina);
    const Built b = Export(s.f, temp.path(), {s.g});
    // The pattern picks the generated thumbnails out of the media folder. The damaged picture adds
    // none, hence two files for three entries.
    const QStringList thumbs = QDir(b.mediaFolder).entryList({QStringLiteral("*_pi_*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(thumbs.size(), 2) << thumbs.join(u',').toStdString();
    const int f = retina ? 2 : 1;
    // 400 x 300 in a 120 x 120 box keeps its ratio: 120 x 90 CSS pixels.
    EXPECT_EQ(PictureSize(QDir(b.mediaFolder).filePath(QStringLiteral("a\"b&c #1_pi_1.png"))), QSize(90 * f, 120 * f));
    EXPECT_EQ(PictureSize(QDir(b.mediaFolder).filePath(QStringLiteral("sea_pi_1.png"))), QSize(120 * f, 90 * f));
    // The CSS is the same in both rounds, since Retina doubles the pixels of the file and not the
    // size on the page. The 15px margin centres the 90 high picture in its 120 high box: (120 -
    // 90) / 2.
    EXPECT_TRUE(b.css.contains(QStringLiteral("\twidth:120px;\n\theight:90px;\n\tborder-width:0px;margin:15px 0px 0px 0px;")))
        << b.css.toStdString();
  }
}

TEST(GalleryExport, ClassicPagesAreNumberedOverThePicturesThatLoad) {
  QTemporaryDir temp;
  Sample s;
  s.g->Dyn().Assign(u"ShowType", qint64(0));
  s.g->Dyn().Assign(u"GalleryTitle", QStringLiteral("Trip <2024>"));
  const Built b = Export(s.f, temp.path(), {s.g});
  // The gallery's Id is part of the folder name, which keeps the pages of two galleries on one
  // host page apart.
  const QString pages = QDir(b.pageFolder).filePath(QStringLiteral("gallery%1Pages").arg(s.g->Dyn().GetInt(u"Id")));
  EXPECT_EQ(QDir(pages).entryList(QDir::Files, QDir::Name), QStringList({QStringLiteral("page1.html"), QStringLiteral("page2.html")}));
  const QString page1 = ReadText(pages + QStringLiteral("/page1.html"));
  const QString page2 = ReadText(pages + QStringLiteral("/page2.html"));
  // The total counts the pictures that load: three entries, one damaged, so "1/2" and not "1/3".
  // The angle brackets of the title have to arrive as entities.
  EXPECT_TRUE(page1.contains(QStringLiteral("<title>Trip &lt;2024&gt; (1/2)</title>"))) << page1.toStdString();
  EXPECT_TRUE(page2.contains(QStringLiteral("(2/2)")));
  // A ring: page 1's previous and next are page 2, and so are page 2's.
  for (const QString& page : {page1, page2})
    for (QString address : Addresses(page))
      // The site stylesheet is written when the build ends.
      if (!address.contains(QLatin1String("global_style.css")))
      EXPECT_TRUE(QFileInfo::exists(QDir(pages).filePath(address))) << address.toStdString() << page.toStdString();
  // A click on the picture goes on to the next page. The image address starts with "../" because
  // the pages lie one folder below the host page.
  EXPECT_TRUE(page1.contains(QStringLiteral("<a href=\"page2.html\"><img src=\"../")));
  EXPECT_TRUE(page2.contains(QStringLiteral("<a href=\"page1.html\"><img src=\"../")));
  EXPECT_TRUE(page1.contains(QStringLiteral("id=\"navigationStop\"")));
  EXPECT_TRUE(page1.contains(QStringLiteral("diaShowSpeed_10")));
  // The description keeps its line break and is escaped.
  EXPECT_TRUE(page1.contains(QStringLiteral("white-space:pre;\">Sea &amp; &quot;sky&quot;")));
  // Page 2 shows the PNG, which was added without a description, so no description block may
  // appear.
  EXPECT_FALSE(page2.contains(QStringLiteral("white-space:pre;")));
  EXPECT_TRUE(QFileInfo::exists(b.supportFolder + QStringLiteral("/classicGallery/navigationNext.svg")));
  // The host page's thumbnails link to the pages that exist.
  EXPECT_TRUE(b.body.contains(QStringLiteral("/page1.html\"")));
  EXPECT_TRUE(b.body.contains(QStringLiteral("/page2.html\"")));
  EXPECT_FALSE(b.body.contains(QStringLiteral("page3")));
}

TEST(GalleryExport, SlideShowResizesLargeJpegsAndCopiesTheRest) {
  struct Case {
    const char* name;
    bool retina;
    int w, h;
    const char* format;
    const char* ext;
    QSize large;     // the picture the slide show shows, in pixels
    bool copied;     // the media file itself
  };
  // The area is 600 wide and 300 high. 1200 x 800 is limited by the height: 1200 * 300 / 800 =
  // 450. With Retina the box doubles to 1200 x 600 and gives 900 x 600. 500 x 300 touches the
  // height but does not exceed it, so it is copied. GIF and SVG keep their 1200 x 800 although
  // they exceed the area.
  const Case cases[] = {
      {"large jpeg", false, 1200, 800, "jpeg", "jpg", QSize(450, 300), false},
      {"large jpeg retina", true, 1200, 800, "jpeg", "jpg", QSize(900, 600), false},
      {"fits already", false, 500, 300, "jpeg", "jpg", QSize(500, 300), true},
      {"gif is copied", false, 1200, 800, "gif", "gif", QSize(1200, 800), true},
      {"svg is copied", false, 1200, 800, "svg", "svg", QSize(1200, 800), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    GalleryProject f;
    f.project.Dyn().Assign(u"Retina", c.retina);
    const QString name = QStringLiteral("big.") + QLatin1String(c.ext);
    // arg() replaces %1 and %2 and leaves "100%" alone, because no digit follows that percent
    // sign.
    const QByteArray svg = QStringLiteral("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                                          "<rect width=\"100%\" height=\"100%\" fill=\"red\"/></svg>")
                               .arg(c.w)
                               .arg(c.h)
                               .toUtf8();
    // The QByteArray on the left makes == compare the characters; two plain char pointers would
    // compare addresses.
    const QByteArray bytes = QByteArray(c.format) == "gif"   ? Gif(c.w, c.h)
                             : QByteArray(c.format) == "svg" ? svg
                                                             : Encode(Quarters(c.w, c.h), c.format);
    ASSERT_FALSE(bytes.isEmpty());
    const qint64 id = f.AddMedia(bytes, name);
    claItemGallery* g = f.AddGallery({id}, 0, 0, 600, 700);
    g->Dyn().Assign(u"ShowType", qint64(3));
    g->Dyn().Assign(u"SlideShowAreaHeight", qint64(300));
    const Built b = Export(f, temp.path(), {g});
    // Captures the address, the CSS width and the CSS height of the first picture in the area,
    // which the checks below compare with the file on disk.
    static const QRegularExpression area(QStringLiteral("id=\"slideShowArea\\d+\"><img src=\"([^\"]+)\" style=\"width:(\\d+)px;height:(\\d+)px"));
    const auto m = area.match(b.body);
    ASSERT_TRUE(m.hasMatch()) << b.body.toStdString();
    const QString file = QDir(b.pageFolder).filePath(QUrl::fromPercentEncoding(m.captured(1).toUtf8()));
    EXPECT_EQ(PictureSize(file), c.large);
    // A copied file keeps its media name, "big.jpg", while a resized one is written under another
    // name. The name alone therefore tells which way was taken.
    EXPECT_EQ(QFileInfo(file).fileName() == name, c.copied);
    const int factor = c.retina ? 2 : 1;
    // The page states CSS pixels: 900 x 600 with Retina is shown as 450 x 300, the same place as
    // without it.
    EXPECT_EQ(m.captured(2).toInt(), c.large.width() / factor);
    EXPECT_EQ(m.captured(3).toInt(), c.large.height() / factor);
  }
}

TEST(GalleryExport, AreaWithoutPixelsCopiesTheMediaFileAndWidthsStayPositive) {
  QTemporaryDir temp;
  GalleryProject f;
  // This picture has a description, so the export also has to write a width for the description
  // block.
  const qint64 tiny = f.Photo(10, 10, QStringLiteral("tiny.jpg"), QStringLiteral("small"));
  const qint64 big = f.Photo(800, 600, QStringLiteral("big.jpg"));
  claItemGallery* g = f.AddGallery({tiny, big}, 0, 0, 400, 600);
  g->Dyn().Assign(u"ShowType", qint64(3));
  // The steps of Export are written out here, so that the width can be set to 0 after the page and
  // its writer exist and just before the item exports.
  claCreateWebsite site(&f.project, temp.path(), BuildKind::Export);
  const QString pageFile = site.GetFileOfPage(f.page);
  claTextFile file(pageFile, QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, f.page, &f.project);
  // A content box of no width: the resize has no box to fit and the media file goes as it is.
  g->Dyn().Assign(u"Width", qint64(0));
  g->CallExport(html, site);
  const QString body = html.BodyText();
  // The quote directly after the name shows that the address is that of the media file itself and
  // not of a picture derived from it.
  EXPECT_TRUE(body.contains(QStringLiteral("big.jpg\""))) << body.toStdString();
  EXPECT_FALSE(body.contains(QStringLiteral("width:-")));
  EXPECT_TRUE(body.contains(QStringLiteral("style=\"width:0px;"))) << "a description narrower than 20 is written 0";
}

TEST(GalleryExport, AnExportIntoTheSameFolderShowsTheNewThumbnails) {
  QTemporaryDir temp;
  Sample s;
  s.f.project.Dyn().Assign(u"Retina", false);
  // The result is dropped on purpose. This run is needed for the 120 x 90 thumbnail that it leaves
  // in the folder.
  Export(s.f, temp.path(), {s.g});
  s.g->Dyn().Assign(u"IconWidth", qint64(60));
  s.g->Dyn().Assign(u"IconHeight", qint64(60));
  const Built b = Export(s.f, temp.path(), {s.g});
  // Both runs use the name sea_pi_1.png, so a file kept from the first would still measure 120 x
  // 90. 400 x 300 in the new 60 x 60 box gives 60 x 45.
  EXPECT_EQ(PictureSize(QDir(b.mediaFolder).filePath(QStringLiteral("sea_pi_1.png"))), QSize(60, 45))
      << QDir(b.mediaFolder).entryList().join(u' ').toStdString() << b.body.toStdString();
}

TEST(GalleryExport, IconLimitHidesBoxesButTheZoomShowsAll) {
  for (qint64 type : {1, 2}) {
    SCOPED_TRACE(type);
    QTemporaryDir temp;
    Sample s;
    s.g->Dyn().Assign(u"ShowType", type);
    // Two pictures load and the limit is 1, so one box is over the limit in both presentations.
    s.g->Dyn().Assign(u"HasIconLimit", true);
    s.g->Dyn().Assign(u"IconLimit", qint64(1));
    const Built b = Export(s.f, temp.path(), {s.g});
    // One comparison checks both directions: the rule has to be present for type 1 and absent for
    // type 2.
    EXPECT_EQ(b.css.contains(QStringLiteral("display:none;")), type == 1);
  }
}

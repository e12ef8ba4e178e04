// A counter given a counter clip through its style popup, built and served by PHP's web server on
// 127.0.0.1 and opened in headless Chromium: the counter script answers with the clip's digit
// cells, and the page passes the Nu Html Checker.
#include "PhpTestSite.h"
#include "claBrowserProbe.h"
#include "claClips.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claItemCounter.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claPropertyEditPopupCounterStyle.h"
#include "claSpace.h"
#include "claTestTools.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The style row with its menu built as at an opening.
class StyleRow : public claPropertyEditPopupCounterStyle {
 public:
  using claPropertyEditPopupCounterStyle::claPropertyEditPopupCounterStyle;
  // Must run before Menu() and Choose(), so that both work on a menu that has been built.
  void Open() { OpenMenu(); }
};

// Ten hues 36 degrees apart: digit 0 has hue 0, digit 1 hue 36, digit 9 hue 324, all below the 360
// where the circle closes. The strip is painted and the screenshot judged with this one function,
// so the two cannot drift apart.
QColor DigitColour(int d) { return QColor::fromHsv(d * 36, 255, 230); }

TEST(CounterClipServed, TheScriptAnswersWithTheClipsDigitsAndThePageIsValid) {
  SOLVANTO_REQUIRE_CHROMIUM();
  if (PhpTestSite::Php().isEmpty()) FAIL() << "php is not installed";

  // A counter clip of ten cells of 20 x 30, each its own colour.
  QTemporaryDir folder, cache;
  QImage strip(200, 30, QImage::Format_RGB32);
  // Digit d fills the columns from d * 20 to d * 20 + 19: digit 3 lies in 60 to 79.
  for (int d = 0; d < 10; ++d)
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 20; ++x) strip.setPixelColor(d * 20 + x, y, DigitColour(d));
  ASSERT_TRUE(strip.save(folder.filePath(QStringLiteral("Neon.counter.png"))));
  claClips clips;
  clips.LoadClips({folder.path()}, cache.path());
  clips.WaitForIcons();
  // No event loop runs in this test, so events already posted to this thread's objects are
  // delivered by hand before the clips are used.
  QCoreApplication::sendPostedEvents();

  claProject project;
  project.Dyn().Assign(u"Retina", false);
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
  project.Page.back()->Dyn().Assign(u"Title", QStringLiteral("Visits"));
  auto area = std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString());
  auto made = claItemFactory::Create(QStringLiteral("Counter"), &project, std::make_unique<claDynamicVariables>(&project));
  // The cast gives null when the factory made another type, and the check below stops the test
  // before the pointer is used.
  auto* counter = dynamic_cast<claItemCounter*>(made.get());
  ASSERT_NE(counter, nullptr);
  claDynamicVariables& d = counter->Dyn();
  d.Assign(u"Id", project.GetId());
  d.Assign(u"Left", qint64(20));
  d.Assign(u"Top", qint64(20));
  d.Assign(u"Width", qint64(100));
  d.Assign(u"Height", qint64(40));
  // The move hands over ownership and leaves the item at its address, so counter and d stay usable
  // below.
  area->Space[0]->Item.push_back(std::move(made));
  project.Page.back()->Area.push_back(std::move(area));

  // The row edits the same variables as d refers to, so what Choose() changes is seen by the
  // checks below and by the export of the project.
  StyleRow row(&d, QStringLiteral("Style"), QStringLiteral("Style"), counter, &project, QString(), &clips);
  row.Open();
  // The size is checked before the menu is indexed: of eleven entries the last is number 10, the
  // one chosen here.
  ASSERT_EQ(row.Menu().size(), 11u);
  ASSERT_TRUE(row.Menu()[10].enabled);
  ASSERT_TRUE(row.Choose(10));
  // Choosing the clip leaves style number 0 and marks the counter as having a picture.
  ASSERT_EQ(d.GetInt(u"Style"), 0);
  ASSERT_TRUE(d.GetBool(u"HasPicture"));

  PhpTestSite site;
  // PHP's -d option sets an ini entry for this run, here loading the gd image extension. It has to
  // be added before Start().
  site.ExtraArguments << QStringLiteral("-d") << QStringLiteral("extension=gd");
  const claExportedPages built = claExportPages(project, site.Root());
  ASSERT_FALSE(built.files.isEmpty());
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();

  claBrowserProbe browser;
  claBrowserProbe::Options options;
  options.screenshot = true;
  // decode() is awaited so that the picture has its natural size before it is measured. A page
  // without the picture returns null, which becomes an empty array and fails the size check below.
  options.script = QStringLiteral(
      "const img = [...document.images].find(i => i.src.includes('counter.php'));"
      "if (!img) return null; await img.decode();"
      "const r = img.getBoundingClientRect();"
      "return [r.x, r.y, r.width, r.height, img.naturalWidth, img.naturalHeight];");
  const QUrl url(QStringLiteral("http://") + site.Host() + u'/' + QFileInfo(built.files[0]).fileName());
  const claBrowserProbe::Result shown = browser.Open(url, options);
  ASSERT_TRUE(shown.Ran()) << shown.failure.toStdString() << site.ErrorLog().toStdString();
  EXPECT_TRUE(shown.errors.isEmpty()) << shown.ErrorsText().toStdString();
  const QJsonArray b = shown.value.toArray();
  ASSERT_EQ(b.size(), 6) << "no counter picture on the page";
  // Four cells of the strip: the first visit reads 0001.
  EXPECT_EQ(b[2].toDouble(), 80.0);
  EXPECT_EQ(b[3].toDouble(), 30.0);
  // The picture's own pixels equal its box on the page, 4 * 20 = 80 by 30, so it is shown unscaled
  // although the item is 100 by 40.
  EXPECT_EQ(b[4].toInt(), 80);
  EXPECT_EQ(b[5].toInt(), 30);
  const int expected[] = {0, 0, 0, 1};
  for (int cell = 0; cell < 4; ++cell) {
    // Samples the middle of each cell, away from its edges: cell 3 is read 10 + 60 = 70 pixels
    // right of the picture's left side and 15 below its top.
    const QColor seen = shown.screenshot.pixelColor(int(b[0].toDouble()) + 10 + 20 * cell, int(b[1].toDouble()) + 15);
    const QColor want = DigitColour(expected[cell]);
    // The three channel differences are summed, and 12 leaves room for rounding only: digits 0 and
    // 1 already differ by 138 in green.
    EXPECT_LE(std::abs(seen.red() - want.red()) + std::abs(seen.green() - want.green()) + std::abs(seen.blue() - want.blue()), 12)
        << "cell " << cell << " shows " << seen.name().toStdString() << " for " << want.name().toStdString();
  }
  EXPECT_EQ(site.ErrorLog(), QString());

  // Asked for only here, so the browser checks above have run whatever this decides.
  SOLVANTO_REQUIRE_CHECKER();
  const auto html = claHtmlChecker::Errors(claHtmlChecker::Check({built.files[0]}));
  EXPECT_TRUE(html.isEmpty()) << claHtmlChecker::Text(html).toStdString();
}

}  // namespace

// The counter serves the strips the build listed and nothing else of the media folder, and a
// strip too large to decode is refused from its header: neither costs the server the memory of
// a large photo.
TEST(CounterServed, OnlyListedStripsOfABoundedSizeAreDecoded) {
  SOLVANTO_REQUIRE_PHP();
  PhpTestSite site;
  site.ExtraArguments << QStringLiteral("-d") << QStringLiteral("extension=gd");
  QFile script(QStringLiteral(SOLVANTO_DATA_FOLDER "/counter.php"));
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  site.Write(QStringLiteral("support/counter.php"), script.readAll());
  // The list names strip.png and huge_strip.png but not photo.png, so the photo tests the list and
  // the huge strip tests the size limit, with the same image in both files.
  site.Write(QStringLiteral("support/counter_media.php"),
             "<?php return array('media' => 'media', 'strips' => array('media/strip.png', 'media/huge_strip.png'));\n");
  QImage strip(200, 30, QImage::Format_RGB32);
  strip.fill(Qt::darkGreen);
  ASSERT_TRUE(QDir().mkpath(site.Root() + QStringLiteral("/media")));
  ASSERT_TRUE(strip.save(site.Root() + QStringLiteral("/media/strip.png")));
  {
    // At four bytes a pixel this image takes 96,000,000 bytes decoded, nearly three times the
    // growth allowed below.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(Qt::white);
    ASSERT_TRUE(photo.save(site.Root() + QStringLiteral("/media/photo.png")));
    ASSERT_TRUE(photo.save(site.Root() + QStringLiteral("/media/huge_strip.png")));
  }
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  const auto first = site.Request("GET", "/support/counter.php?src=media%2Fstrip.png&length=4");
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  EXPECT_EQ(QImage::fromData(first.body).size(), QSize(80, 30));
  // Measured after one good answer, so the cost of decoding a normal strip is already in the
  // baseline. A peak never falls, so the later difference comes from the refused requests.
  const qint64 before = site.PeakMemoryKiB();
  ASSERT_GT(before, 0);
  // In order: a file that is not listed, a listed one that is too large, and a detour through the
  // parent folder that ends at the unlisted photo.
  for (const char* asked : {"media%2Fphoto.png", "media%2Fhuge_strip.png", "media%2F..%2Fmedia%2Fphoto.png"}) {
    const auto r = site.Request("GET", QByteArray("/support/counter.php?src=") + asked + "&length=4");
    EXPECT_EQ(r.status, 400) << asked;
    EXPECT_EQ(r.Header("Content-Type"), QByteArray("text/plain; charset=utf-8")) << asked;
  }
  EXPECT_LT(site.PeakMemoryKiB() - before, 32 * 1024) << "the server's peak grew from " << before << " KiB";
  // One count file, from the good request: the refused ones left none.
  EXPECT_TRUE(QDir(site.Root() + QStringLiteral("/support/saved")).entryList({QStringLiteral("counter_*")}).size() == 1);
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// A counter that cannot keep its count answers as the site's other scripts do: 503, and a line
// naming the folder in PHP's log for the owner. Neither a folder nor a count file can be made
// where a file or a folder of that name stands, for any user.
TEST(CounterServed, AFolderItCannotWriteGivesA503AndALogLine) {
  SOLVANTO_REQUIRE_PHP();
  // The name is built from the SHA-1 of the strip's file name without its folder. It has to match
  // the name the script uses, or the second case would block nothing.
  const QString countFile = QStringLiteral("support/saved/counter_") +
                            QString::fromLatin1(QCryptographicHash::hash("strip.png", QCryptographicHash::Sha1).toHex()) +
                            QStringLiteral(".txt");
  const struct {
    const char* name;
    QString blocked;  // made a folder, or with `file` a file
    bool file;
  } cases[] = {
      {"no folder can be made", QStringLiteral("support/saved"), true},
      {"no count file can be made", countFile, false},
  };
  for (const auto& c : cases) {
    // Each case gets a site of its own, so what blocks the first is not there in the second.
    PhpTestSite site;
    site.ExtraArguments << QStringLiteral("-d") << QStringLiteral("extension=gd");
    QFile script(QStringLiteral(SOLVANTO_DATA_FOLDER "/counter.php"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    site.Write(QStringLiteral("support/counter.php"), script.readAll());
    site.Write(QStringLiteral("support/counter_media.php"), "<?php return array('media' => 'media', 'strips' => array('media/strip.png'));\n");
    QImage strip(200, 30, QImage::Format_RGB32);
    strip.fill(Qt::darkGreen);
    ASSERT_TRUE(QDir().mkpath(site.Root() + QStringLiteral("/media")));
    ASSERT_TRUE(strip.save(site.Root() + QStringLiteral("/media/strip.png")));
    // In the second case mkpath also makes support/saved itself, so the folder exists and only the
    // count file is blocked.
    if (c.file) site.Write(c.blocked, "not a folder");
    else ASSERT_TRUE(QDir().mkpath(site.Root() + u'/' + c.blocked));
    QString why;
    ASSERT_TRUE(site.Start(&why)) << why.toStdString();
    const auto r = site.Request("GET", "/support/counter.php?src=media%2Fstrip.png&length=4");
    EXPECT_EQ(r.status, 503) << c.name << r.body.toStdString();
    EXPECT_EQ(r.Header("Content-Type"), QByteArray("text/plain; charset=utf-8")) << c.name;
    EXPECT_TRUE(r.HasHeader("Retry-After")) << c.name;
    // Both cases expect the folder in the log, even where it is the count file that cannot be
    // made.
    EXPECT_TRUE(site.ErrorLog().contains(QStringLiteral("cannot write the folder ") + site.Root() + QStringLiteral("/support/saved")))
        << c.name << site.ErrorLog().toStdString();
  }
}

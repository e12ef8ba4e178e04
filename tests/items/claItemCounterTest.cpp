// The visit counter: its settings and sizes, its copies and media, what a build writes, and the
// support script serving real requests under PHP's built-in server.
#include "ItemPageFixture.h"
#include "../integration/PhpTestSite.h"

#include "Multilingual.h"
#include "claHtmlFile.h"
#include "claItemCounter.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPageArea.h"
#include "claStylesheets.h"
#include "claTestPictures.h"
#include "claTextFile.h"
#include "claUsedMedia.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>
#include <thread>


// The fixture's page helpers, for tests that build a project of their own.
struct BuildTools : BuildFixture {
  using BuildFixture::ItemContent;
  using BuildFixture::Read;
};

namespace {
class CounterTest : public ItemPageFixture {
 protected:
  // Builds the counter directly with a record and id of its own, bypassing the factory. The size
  // is the number of digits shown, so the default of 4 gives four cells of the strip.
  std::unique_ptr<claItemCounter> New(qint64 id, qint64 style, qint64 size = 4) {
    auto item = claPageItem::New<claItemCounter>(&project, std::make_unique<claDynamicVariables>(&project), id);
    item->Dyn().Assign(u"Style", style);
    item->Dyn().Assign(u"Size", size);
    return item;
  }
};

// Returns the first value found, or an empty string when the attribute is absent. Entities stay
// encoded, so an address read this way still holds "&amp;" where a browser would send "&".
QString Attribute(const QString& html, const QString& name) {
  return QRegularExpression(name + QStringLiteral("=\"([^\"]*)\"")).match(html).captured(1);
}
}  // namespace

TEST_F(CounterTest, ANewCounterHasItsDefaultsAndNeedsTheCookieNotice) {
  auto item = claItemFactory::Create(QStringLiteral("Counter"), &project, nullptr);
  ASSERT_TRUE(dynamic_cast<claItemCounter*>(item.get()));
  EXPECT_EQ(item->Type(), "Counter");
  EXPECT_EQ(item->Dyn().GetInt(u"Style"), 1);
  EXPECT_EQ(item->Dyn().GetInt(u"FileId"), 0);
  EXPECT_FALSE(item->Dyn().GetBool(u"HasPicture"));
  EXPECT_EQ(item->Dyn().GetInt(u"Size"), 4);
  EXPECT_TRUE(item->CallUseCookies());
}

TEST_F(CounterTest, TheMinimumSizeFollowsTheStripAndTheProjectsResolution) {
  // 205 is not a multiple of ten on purpose: the strip holds ten cells of 20 pixels, and the 5
  // left over must show up in the item's width.
  const qint64 user = project.Media().InsertMedia(claTestPng(205, 40), QStringLiteral("strip.png"), QImage(), QString());
  struct Case {
    qint64 style, size;
    bool retina;
    qint64 width, height;
  } cases[] = {
      {1, 4, true, 81, 27},   // a built-in strip 402 x 54 at half size: 201 mod 10 + 4 x 20
      {3, 1, false, 21, 27},  // whatever the project's resolution
      {0, 4, false, 85, 40},  // a user strip: 205 mod 10 + 4 x 20
      {0, 4, true, 42, 20},   // at half size: 102 mod 10 + 4 x 10
      {9, 4, false, 1, 1},    // no strip
  };
  // The width is the remainder of the strip's width by ten plus size times the cell width. In a
  // retina project 205 x 40 is halved first and truncated to 102 x 20, so four digits need 2 + 4 x
  // 10 = 42 pixels.
  for (const Case& c : cases) {
    project.Dyn().Assign(u"Retina", c.retina);
    auto item = New(5, c.style, c.size);
    // Set in every case, also for the built-in styles and the unknown style 9, which must not pick
    // up the user's strip.
    item->Dyn().Assign(u"FileId", user);
    // Starting from 1 x 1 makes the minimum visible, since the item has to grow to it; with no
    // strip it stays as it is.
    item->Dyn().Assign(u"Width", qint64(1));
    item->Dyn().Assign(u"Height", qint64(1));
    item->CallCalculateMinMax();
    EXPECT_EQ(item->Dyn().GetInt(u"Width"), c.width) << c.style << ' ' << c.retina;
    EXPECT_EQ(item->Dyn().GetInt(u"Height"), c.height) << c.style << ' ' << c.retina;
  }
}

TEST_F(CounterTest, ACopyCarriesTheUserStripIntoTheOtherLibraryAndCountsIt) {
  const qint64 key = project.Media().InsertMedia(claTestPng(205, 40), QStringLiteral("strip.png"), QImage(), QString());
  auto item = New(5, 2);  // a built-in style: the user strip is kept all the same
  item->Dyn().Assign(u"FileId", key);
  claProject other;
  // Two entries go in first, so the strip gets key 3 in this library and the copy has to take on
  // that key.
  other.Media().InsertMedia(QByteArray("first"), QStringLiteral("a.bin"), QImage(), QString());
  other.Media().InsertMedia(QByteArray("second"), QStringLiteral("b.bin"), QImage(), QString());
  auto copy = item->CallDuplicate(&other, &project.Media(), &other.Media(), 0);
  const qint64 copied = copy->Dyn().GetInt(u"FileId");
  EXPECT_EQ(copied, 3);
  EXPECT_EQ(other.Media().GetMedia(copied), project.Media().GetMedia(key));
  claUsedMedia used;
  copy->CallUseMedia(&used);
  // The use is counted under the copy's new key, the one that is valid in the other library.
  EXPECT_EQ(used.GetCounter(copied), 1);
}

TEST_F(CounterTest, APublishedCounterAsksTheScriptAndWritesItsStrip) {
  auto item = New(7, 1);
  const QString content = ItemContent(*item, *html, *site);
  EXPECT_TRUE(content.startsWith(QStringLiteral("<img src=\""))) << content.toStdString();
  EXPECT_TRUE(content.endsWith(QStringLiteral("\"/>"))) << content.toStdString();
  EXPECT_EQ(Attribute(content, QStringLiteral("alt")), "Counter");
  const QString src = Attribute(content, QStringLiteral("src"));
  const QString media = project.GetMediaFolderName(), support = project.GetSupportFolderName();
  // The strip's path is a query value, so its slash is percent-encoded, and the ampersand before
  // the length is escaped for the attribute.
  EXPECT_EQ(src, support + QStringLiteral("/counter.php?src=") + media + QStringLiteral("%2Fcounter_picture_7.png&amp;length=4"));
  const QString rule = Rule(Attribute(content, QStringLiteral("class")));
  // The 402 x 54 strip is shown at half size: 201 mod 10 + 4 x 20 = 81 wide and 27 high.
  EXPECT_TRUE(rule.contains(QStringLiteral("width:81px;")) && rule.contains(QStringLiteral("height:27px;"))) << rule.toStdString();
  const QImage strip(site->GetMediaFolder() + QStringLiteral("/counter_picture_7.png"));
  // The file keeps the full double resolution and all ten digits; choosing the cells for a count
  // is left to the script.
  EXPECT_EQ(strip.size(), QSize(402, 54));
  // The script is copied byte for byte. What differs from site to site stands in
  // counter_media.php, which names the media folder and the published strips.
  EXPECT_EQ(Read(site->GetSupportFolder() + QStringLiteral("/counter.php")), Read(QStringLiteral(SOLVANTO_DATA_FOLDER "/counter.php")));
  EXPECT_EQ(Read(site->GetSupportFolder() + QStringLiteral("/counter_media.php")),
            "<?php return array('media' => '" + media.toUtf8() + "', 'strips' => array('" + media.toUtf8() +
                "/counter_picture_7.png'));\n");
  // The build creates the folder in which the script later keeps its count files.
  EXPECT_TRUE(QFileInfo(site->GetSupportFolder() + QStringLiteral("/saved")).isDir());
}

TEST_F(CounterTest, APreviewShowsTheLeftmostCellsAsAPictureOfItsOwn) {
  NewRun(true);
  auto item = New(8, 4, 3);
  const QString content = ItemContent(*item, *html, *site);
  EXPECT_TRUE(content.endsWith(QStringLiteral("\" />"))) << content.toStdString();
  EXPECT_EQ(Attribute(content, QStringLiteral("alt")), "Counter Preview");
  const QImage shown(site->GetMediaFolder() + QStringLiteral("/counter_picture_8.png"));
  // At full resolution a cell is 40 pixels wide, so three digits take 3 x 40 + 2 = 122 pixels; the
  // rule below halves that to 61.
  EXPECT_EQ(shown.size(), QSize(122, 54));  // three cells and the two pixels left over
  EXPECT_FALSE(QFileInfo::exists(site->GetSupportFolder() + QStringLiteral("/counter.php")));
  const QString rule = Rule(Attribute(content, QStringLiteral("class")));
  EXPECT_TRUE(rule.contains(QStringLiteral("width:61px;")) && rule.contains(QStringLiteral("height:27px;"))) << rule.toStdString();
}

// A damaged strip must not reach the site as the damaged-file icon, and the build must say so.
TEST_F(CounterTest, ADamagedOrMissingUserStripFallsBackToTheBuiltInDigitsAndIsReported) {
  // The error is checked by its wording, so the texts must be loaded before the build reports
  // anything.
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  struct Case {
    const char* name;
    QByteArray bytes;  // empty: the entry is removed again
    bool reported;
  } cases[] = {
      {"a good strip is published as it is", claTestPng(205, 40), false},
      {"an SVG that runs script", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"40\">"
                                             "<script>alert(1)</script></svg>"), true},
      {"a picture cut short", claTestPng(205, 40).left(60), true},
      {"an entry missing from the library", QByteArray(), true},
  };
  // Raised before each use, so the cases run as items 21 to 24 and a picture named after one id
  // cannot be mistaken for that of another case.
  qint64 id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun(false);
    // For the missing entry a good strip is inserted and then removed, which leaves a key that was
    // valid once and now names nothing.
    const QByteArray bytes = c.bytes.isEmpty() ? claTestPng(205, 40) : c.bytes;
    const qint64 key = project.Media().InsertMedia(bytes, QStringLiteral("strip.png"), QImage(), QString());
    if (c.bytes.isEmpty()) project.Media().RemoveMedia(key);
    auto item = New(++id, 0);
    item->Dyn().Assign(u"FileId", key);
    const QString content = ItemContent(*item, *html, *site);
    const QString src = Attribute(content, QStringLiteral("src"));
    const QStringList errors = site->Errors();
    // Read only after ItemContent, since that call does the reporting. A wrong count has to stop
    // the test here because the first error is accessed below.
    ASSERT_EQ(errors.size(), c.reported ? 1 : 0) << errors.join(u'\n').toStdString();
    if (c.reported) {
      EXPECT_TRUE(errors[0].contains(QStringLiteral("item %1 ").arg(id))) << errors[0].toStdString();
      // The built-in digits, written and counted like those of a built-in style.
      EXPECT_TRUE(src.contains(QStringLiteral("counter_picture_%1.png").arg(id))) << src.toStdString();
      const QImage strip(site->GetMediaFolder() + QStringLiteral("/counter_picture_%1.png").arg(id));
      EXPECT_EQ(strip.size(), QSize(402, 54));
      const QString rule = Rule(Attribute(content, QStringLiteral("class")));
      // 81 is the width for the built-in digits; the user strip of 205 pixels would have given 85.
      EXPECT_TRUE(rule.contains(QStringLiteral("width:81px;"))) << rule.toStdString();
    } else {
      EXPECT_TRUE(src.contains(QStringLiteral("strip"))) << src.toStdString();
      // A good strip is published under its own media name, so no picture named after the item may
      // appear in the address.
      EXPECT_FALSE(src.contains(QStringLiteral("counter_picture_"))) << src.toStdString();
    }
  }
}

TEST_F(CounterTest, ACounterWithoutAStripWritesNothing) {
  // Style 0 asks for a user strip, but no FileId is set, so there is nothing to show and the
  // script is not copied either.
  auto item = New(9, 0);
  EXPECT_EQ(ItemContent(*item, *html, *site), QString());
  EXPECT_FALSE(QFileInfo::exists(site->GetSupportFolder() + QStringLiteral("/counter.php")));
}

// The built counter under PHP's server with eight workers: parallel visits are all counted, and
// a strip outside the media folder, or no picture, is refused without counting.
TEST(CounterScript, CountsEveryParallelVisitAndRefusesForeignFiles) {
  PhpTestSite php;
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  auto item = claPageItem::New<claItemCounter>(&project, std::make_unique<claDynamicVariables>(&project), 7);
  QString src;
  {
    // The inner block ends the build before PHP serves the same folder; only the address outlives
    // it.
    claCreateWebsite site(&project, php.Root(), BuildKind::Export);
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    // Undoes the attribute's escaping as a browser would, because the address is sent to the
    // server as it stands.
    src = Attribute(BuildTools::ItemContent(*item, html, site), QStringLiteral("src")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  }
  ASSERT_FALSE(src.isEmpty());
  // A real file inside the media folder that is not a picture, so its refusal below cannot be put
  // down to a wrong folder or a missing file.
  php.Write(project.GetMediaFolderName() + QStringLiteral("/notes.txt"), "plain text");
  php.ExtraArguments << QStringLiteral("-d") << QStringLiteral("extension=gd");
  // The server process inherits this variable, so it must be set before the start, and it is
  // removed right after to keep it from later processes. With a single worker the built-in server
  // would take requests one by one and the parallel visits would never compete.
  qputenv("PHP_CLI_SERVER_WORKERS", "8");
  QString why;
  const bool started = php.Start(&why);
  qunsetenv("PHP_CLI_SERVER_WORKERS");
  ASSERT_TRUE(started) << why.toStdString();

  const QByteArray path = '/' + src.toUtf8();
  const PhpTestSite::Response first = php.Request("GET", path);
  ASSERT_EQ(first.status, 200) << first.body.toStdString() << php.ErrorLog().toStdString();
  EXPECT_EQ(first.Header("Content-Type"), "image/png");
  const QImage shown = QImage::fromData(first.body, "PNG");
  // Four cells of 40 pixels plus the 2 left over make 162.
  EXPECT_EQ(shown.size(), QSize(162, 54));  // four cells of the double-resolution strip

  const QString saved = php.Root() + u'/' + project.GetSupportFolderName() + QStringLiteral("/saved");
  // Gives -1 unless exactly one count file exists, so visits spread over several files fail the
  // test as well as lost ones.
  const auto count = [&] {
    const QStringList files = QDir(saved).entryList({QStringLiteral("counter_*.txt")}, QDir::Files);
    return files.size() == 1 ? BuildTools::Read(saved + u'/' + files[0]).toLongLong() : -1;
  };
  EXPECT_EQ(count(), 1);

  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  // Twenty threads with ten requests each make 200 visits, which with the first one come to 201.
  // Two workers reading the same old count would leave the total short.
  for (int t = 0; t < 20; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i)
        if (php.Request("GET", path).status == 200) ++ok;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 200);
  EXPECT_EQ(count(), 201);

  const QString script = QStringLiteral("/") + project.GetSupportFolderName() + QStringLiteral("/counter.php?length=4&src=");
  const QString media = project.GetMediaFolderName();
  // Covers climbing out of the folder, an absolute path, a path that starts in the media folder
  // and leaves it, a file that is no picture, a missing picture and an empty name.
  for (const QString& bad : QStringList{QStringLiteral("../../etc/passwd"), QStringLiteral("/etc/passwd"),
                             media + QStringLiteral("/../") + project.GetSupportFolderName() + QStringLiteral("/counter.php"),
                             media + QStringLiteral("/notes.txt"), media + QStringLiteral("/missing.png"), QString()}) {
    // The name is percent-encoded so that its slashes and dots reach the script as part of the
    // parameter and are not resolved on the way.
    const PhpTestSite::Response r = php.Request("GET", (script + QString::fromLatin1(QUrl::toPercentEncoding(bad))).toUtf8());
    EXPECT_EQ(r.status, 400) << bad.toStdString();
  }
  EXPECT_EQ(count(), 201);
  // Any length is held to 1 to 10 digits.
  const PhpTestSite::Response wide = php.Request("GET", QString(path).replace(QStringLiteral("length=4"), QStringLiteral("length=99")).toUtf8());
  // A length of 99 is cut to ten digits: 10 x 40 + 2 = 402, the whole strip.
  EXPECT_EQ(QImage::fromData(wide.body, "PNG").width(), 402);
  // Checked last, so it covers the refused requests too: they must be turned down without PHP
  // logging a warning.
  EXPECT_EQ(php.ErrorLog(), QString());
}

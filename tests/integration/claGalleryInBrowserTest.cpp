// Galleries in an exported page, as headless Chromium shows them under the mouse: classic pages
// open from a thumbnail and run as a ring, the lightbox steps through every picture and closes on
// Escape, the zoom shows the picture at its announced size, the slide show advances on its timer
// and on a click; thumbnails carry twice their box's pixels with Retina; a gallery filled from a
// folder shows its pictures in name order; and host and classic pages pass the Nu Html Checker.
#include "../items/GalleryFixture.h"

#include "claBrowserProbe.h"
#include "JobTestSupport.h"
#include "claCreateWebsite.h"
#include "claExportPages.h"
#include "claGalleryAddFilesThread.h"
#include "claHost.h"
#include "claHtmlChecker.h"
#include "claImportConfirmed.h"
#include "claMediaDialogs.h"
#include "claTestTools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gallery_fixture;

namespace {
// Three photos of different sizes with comments, in one gallery of the given presentation.
struct GalleryPage {
  GalleryProject f;
  // Points to the gallery AddGallery made in `f`; nothing here deletes it.
  claItemGallery* g = nullptr;
  // Retina is set on the project before the photos and the gallery are added, and each test
  // exports only after this constructor has run.
  explicit GalleryPage(qint64 showType, bool retina = false) {
    picture_fixture::LoadEnglish();
    f.project.Dyn().Assign(u"Retina", retina);
    // The expected numbers of the tests follow from these sizes. In a box of 120 x 120 the photos
    // become 120 x 90, 90 x 120 and 120 x 90. The third is announced at 320 x 240 with Retina,
    // half of 640 x 480, and in a slide area 250 high it takes the factor 250 / 480, which makes
    // it 333 wide.
    const qint64 a = f.Photo(400, 300, QStringLiteral("first.jpg"), QStringLiteral("First picture"));
    // The ampersand and the quotes must survive the way through the exported markup; the lightbox
    // test compares the text shown with this one.
    const qint64 b = f.Photo(300, 400, QStringLiteral("second.jpg"), QStringLiteral("Second & \"quoted\""));
    const qint64 c = f.Photo(640, 480, QStringLiteral("third.jpg"), QStringLiteral("Third"));
    // This order is the order of the classic pages, the lightbox and the slides: the second photo
    // is page2.html and slide 2.
    g = f.AddGallery({a, b, c}, 20, 20, 600, 500);
    // As the tests use it, 0 gives classic pages, 1 the lightbox, 2 the zoom and 3 the slide show.
    g->Dyn().Assign(u"ShowType", showType);
    // The speed reaches the classic pages as the body class diaShowSpeed_1. Whether the show runs
    // at all is HasDiashow, which the tests that step by hand turn off before they export.
    g->Dyn().Assign(u"DiashowSpeed", qint64(1));
  }
  // The classic pages lie beside the host page in a folder named after the gallery's id, so id 7
  // would give gallery7Pages.
  QString ClassicFolder(const QString& site) const {
    return QDir(site).filePath(QStringLiteral("gallery%1Pages").arg(g->Dyn().GetInt(u"Id")));
  }
};

// Keeps what follows the last slash. An address that ends in a slash gives an empty name, which
// the step back to the host page has to accept.
QString FileName(const QJsonValue& v) { return v.toString().section(u'/', -1); }
}  // namespace

TEST(GalleryInBrowser, ClassicPagesOpenFromAThumbnailAndRunAsARing) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  GalleryPage page(0);
  // With the timer running, a page could move on by itself and pass for a click that worked. The
  // setting has to come before the export, which writes it into the pages.
  page.g->Dyn().Assign(u"HasDiashow", false);
  const claExportedPages out = claExportPages(page.f.project, temp.path(), {page.f.page});
  ASSERT_EQ(out.files.size(), 1);
  claBrowserProbe browser;
  const QString back = QStringLiteral("return {at: location.pathname};");
  // A click on a link is awaited by the tab leaving the page it was on for another, loaded whole.
  const auto leftFrom = [](const QString& file) {
    // For page3.html the condition holds once the path no longer ends in /page3.html and the new
    // document is complete. The script then runs in the page arrived at; without the wait it could
    // still report the old one.
    return QStringLiteral("!location.pathname.endsWith('/%1') && document.readyState === 'complete'").arg(file);
  };

  claBrowserProbe::Options open;
  // The click goes to the image inside the link to the second picture's page, as a visitor's
  // would.
  open.clicks = {QStringLiteral("a[href$='page2.html'] img")};
  open.scriptWhen = leftFrom(QFileInfo(out.files[0]).fileName());
  open.script = back;
  claBrowserProbe::Result r = browser.OpenFile(out.files[0], open);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  EXPECT_EQ(FileName(r.value.toObject()[QStringLiteral("at")]), QStringLiteral("page2.html"));

  const QString folder = page.ClassicFolder(QFileInfo(out.files[0]).absolutePath());
  struct Step {
    const char* from;
    const char* click;
    QString to;
  };
  // Three pages form the ring: next from page 3 wraps to page 1, and previous from page 1 wraps to
  // page 3. A click on the picture itself, found as the linked image without an id, goes one page
  // on, and stop leads back to the host page.
  const Step steps[] = {{"page3.html", "#navigationNext", QStringLiteral("page1.html")},
                        {"page1.html", "#navigationPrev", QStringLiteral("page3.html")},
                        {"page2.html", "p a img:not([id])", QStringLiteral("page3.html")},
                        {"page2.html", "#navigationStop", QFileInfo(out.files[0]).fileName()}};
  // Each step opens its starting page directly, so none depends on where the one before it ended.
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.from) + " " + s.click);
    claBrowserProbe::Options o;
    o.clicks = {QLatin1String(s.click)};
    o.scriptWhen = leftFrom(QLatin1String(s.from));
    o.script = back;
    r = browser.OpenFile(QDir(folder).filePath(QLatin1String(s.from)), o);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
    const QString at = FileName(r.value.toObject()[QStringLiteral("at")]);
    // The host page is the site's index, which its own folder's address names.
    if (s.to == QFileInfo(out.files[0]).fileName())
      EXPECT_TRUE(at == s.to || at.isEmpty()) << at.toStdString();
    else
      EXPECT_EQ(at, s.to);
  }
}

TEST(GalleryInBrowser, ClassicPageAdvancesOnTheBodyClassTimer) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  // HasDiashow is left alone here, because this test needs the timer to run.
  GalleryPage page(0);
  const claExportedPages out = claExportPages(page.f.project, temp.path(), {page.f.page});
  claBrowserProbe browser;
  claBrowserProbe::Options o;
  // The page's own timer opens the next page; a timer that never fires fails the run naming this.
  o.scriptWhen = QStringLiteral("location.pathname.endsWith('/page2.html') && document.readyState === 'complete'");
  o.script = QStringLiteral("return {at: location.pathname, body: document.body.className};");
  const claBrowserProbe::Result r =
      browser.OpenFile(QDir(page.ClassicFolder(QFileInfo(out.files[0]).absolutePath())).filePath(QStringLiteral("page1.html")), o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_EQ(FileName(r.value.toObject()[QStringLiteral("at")]), QStringLiteral("page2.html"));
  // The class is read on page 2, after the move, so the speed is shown to be on the following page
  // too and not only on the first.
  EXPECT_TRUE(r.value.toObject()[QStringLiteral("body")].toString().contains(QLatin1String("diaShowSpeed_1")));
}

TEST(GalleryInBrowser, LightboxStepsThroughEveryPictureAndClosesOnEscape) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  GalleryPage page(1);
  page.g->Dyn().Assign(u"HasDiashow", false);
  const claExportedPages out = claExportPages(page.f.project, temp.path(), {page.f.page});
  claBrowserProbe browser;
  claBrowserProbe::Options o;
  // The window is larger than the 300 x 400 picture, so the lightbox has no need to shrink it and
  // the measured box can be compared with the picture's own size.
  o.width = 1000;
  o.height = 800;
  // Starting from the middle picture lets three steps to the right pass the end of the series and
  // wrap round.
  o.clicks = {QStringLiteral("a.lightGallery[href$='second.jpg'] img")};
  // Right after a key press the old picture can still be on show, so each wait also asks for a
  // source other than the last one recorded; otherwise the same picture could be noted twice.
  // After Escape there is no wait: the picture must be gone from the page by the time the key
  // event has been handled.
  o.script = QStringLiteral(R"(
    const seen = [];
    const source = () => (document.querySelector('.lightGalleryPicture') || {getAttribute: () => null}).getAttribute('src');
    // Shown, and after a step another picture than before.
    const wait = (step) => waitFor(() => (box('.lightGalleryPicture') || {}).visible &&
                                         (seen.length === 0 || source() !== seen[seen.length - 1].src),
                                   'the light gallery to show its picture after ' + step);
    const look = () => ({src: source(),
                         shown: box('.lightGalleryPicture'),
                         text: (document.querySelector('.lightGalleryDescription') || {}).textContent || ''});
    await wait('the click');
    seen.push(look());
    for (let i = 0; i < 3; ++i) {
      document.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowRight'}));
      await wait('the right arrow key');
      seen.push(look());
    }
    document.querySelector('.lightGalleryPrev').click();
    await wait('the previous button');
    seen.push(look());
    document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}));
    return {seen, closed: box('.lightGalleryPicture') === null};
  )");
  const claBrowserProbe::Result r = browser.OpenFile(out.files[0], o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  const QJsonArray seen = r.value.toObject()[QStringLiteral("seen")].toArray();
  // One look after the click, three after the arrow keys and one after the previous button make
  // five.
  ASSERT_EQ(seen.size(), 5);
  // From the second picture the arrow goes to the third, wraps to the first and reaches the second
  // again; the previous button then steps back to the first.
  const QStringList order = {QStringLiteral("second.jpg"), QStringLiteral("third.jpg"), QStringLiteral("first.jpg"),
                             QStringLiteral("second.jpg"), QStringLiteral("first.jpg")};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(FileName(seen[i].toObject()[QStringLiteral("src")]), order[i]) << i;
  const QJsonObject first = seen[0].toObject();
  EXPECT_EQ(first[QStringLiteral("text")].toString(), QStringLiteral("Second & \"quoted\""));
  EXPECT_NEAR(first[QStringLiteral("shown")].toObject()[QStringLiteral("width")].toDouble(), 300, 1.0);
  EXPECT_NEAR(first[QStringLiteral("shown")].toObject()[QStringLiteral("height")].toDouble(), 400, 1.0);
  EXPECT_TRUE(r.value.toObject()[QStringLiteral("closed")].toBool());
}

TEST(GalleryInBrowser, ZoomShowsThePictureAtItsDisplaySize) {
  SOLVANTO_REQUIRE_CHROMIUM();
  // The first window has ample room for the zoomed picture, the second is low enough that it has
  // to shrink.
  for (int height : {900, 300}) {
    SCOPED_TRACE(height);
    QTemporaryDir temp;
    // Retina is on, so the 640 x 480 photo is to be shown at 320 x 240.
    GalleryPage page(2, true);
    const claExportedPages out = claExportPages(page.f.project, temp.path(), {page.f.page});
    claBrowserProbe browser;
    claBrowserProbe::Options o;
    o.width = 1000;
    o.height = height;
    o.clicks = {QStringLiteral("a.imageZoom[href$='third.jpg'] img")};
    o.script = QStringLiteral(R"(
      await waitFor(() => (box('.imageZoomPicture') || {}).visible, 'the zoomed picture to show');
      return {shown: box('.imageZoomPicture'), classes: document.querySelector("a.imageZoom[href$='third.jpg']").className};
    )");
    const claBrowserProbe::Result r = browser.OpenFile(out.files[0], o);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
    const QJsonObject v = r.value.toObject();
    // The announced size sits in the link's classes and is the same in both windows; only the box
    // on the screen may differ.
    EXPECT_TRUE(v[QStringLiteral("classes")].toString().contains(QLatin1String("displayWidth_320 displayHeight_240")));
    const double w = v[QStringLiteral("shown")].toObject()[QStringLiteral("width")].toDouble();
    // In the high window the width must match the announced 320. In the low one the test asks only
    // that it is smaller, not for a certain width.
    if (height == 900)
      EXPECT_NEAR(w, 320, 1.0);
    else
      EXPECT_LT(w, 320) << "smaller only in a smaller window";
  }
}

TEST(GalleryInBrowser, SlideShowAdvancesOnItsTimerAndOnAClick) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  GalleryPage page(3);
  const claExportedPages out = claExportPages(page.f.project, temp.path(), {page.f.page});
  claBrowserProbe browser;
  claBrowserProbe::Options o;
  o.width = 1000;
  o.height = 900;
  // The starting slide is read before the wait, so any change counts as the timer's work, as
  // nothing is clicked in this load. The picture is read in the same breath as the slide number,
  // so the two belong together.
  o.script = QStringLiteral(R"(
    const area = document.querySelector('.slideShowArea');
    const start = area.getAttribute('data-slide');
    await waitFor(() => area.getAttribute('data-slide') !== start, 'the slide show to move on by its timer', 20000);
    const timed = [area.getAttribute('data-slide'), area.querySelector('img').getAttribute('src')];
    return {start, timed};
  )");
  claBrowserProbe::Result r = browser.OpenFile(out.files[0], o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  QJsonObject v = r.value.toObject();
  // Slides count from 1, so the first move of the timer must lead to 2.
  EXPECT_EQ(v[QStringLiteral("start")].toString(), QStringLiteral("1"));
  EXPECT_EQ(v[QStringLiteral("timed")].toArray()[0].toString(), QStringLiteral("2"));
  // The slide show shows the pictures scaled to its area, named after their media files.
  EXPECT_TRUE(FileName(v[QStringLiteral("timed")].toArray()[1]).startsWith(QLatin1String("second_")));

  // A second load starts again from the first slide; in the load before, the timer has already
  // moved the show on.
  claBrowserProbe::Options click;
  click.width = 1000;
  click.height = 900;
  click.clicks = {QStringLiteral("a.slideShow[href*='third'] img")};
  // The message is passed as a function, so it can name the slide shown when it is called and not
  // the one at the start.
  click.script = QStringLiteral(R"(
    const area = document.querySelector('.slideShowArea');
    await waitFor(() => area.getAttribute('data-slide') === '3', () => 'the click to show the third slide (at ' + area.getAttribute('data-slide') + ')');
    const img = area.querySelector('img');
    return {slide: area.getAttribute('data-slide'), src: img.getAttribute('src'), width: box('.slideShowArea img').width,
            text: area.querySelector('div').textContent};
  )");
  r = browser.OpenFile(out.files[0], click);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  v = r.value.toObject();
  EXPECT_EQ(v[QStringLiteral("slide")].toString(), QStringLiteral("3"));
  EXPECT_TRUE(FileName(v[QStringLiteral("src")]).startsWith(QLatin1String("third_")));
  // 640 x 480 in an area of 600 x 250: resized to 333 x 250.
  EXPECT_NEAR(v[QStringLiteral("width")].toDouble(), 333, 1.0);
  EXPECT_EQ(v[QStringLiteral("text")].toString(), QStringLiteral("Third"));
}

TEST(GalleryInBrowser, ThumbnailsCarryTheRendererPixelsInTheirCssBox) {
  SOLVANTO_REQUIRE_CHROMIUM();
  for (bool retina : {false, true}) {
    SCOPED_TRACE(retina);
    QTemporaryDir temp;
    GalleryPage page(1, retina);
    const claExportedPages out = claExportPages(page.f.project, temp.path(), {page.f.page});
    claBrowserProbe browser;
    claBrowserProbe::Options o;
    // An image has no natural size until it has loaded, so the script waits for all of them. One
    // that is already complete fires no further load event, and waiting for it would never end.
    o.script = QStringLiteral(R"(
      const imgs = [...document.querySelectorAll('a.lightGallery img')];
      await Promise.all(imgs.map((i) => i.complete ? 0 : new Promise((d) => i.addEventListener('load', d))));
      return imgs.map((i) => [i.naturalWidth, i.naturalHeight, i.getBoundingClientRect().width, i.getBoundingClientRect().height]);
    )");
    const claBrowserProbe::Result r = browser.OpenFile(out.files[0], o);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    const QJsonArray v = r.value.toArray();
    ASSERT_EQ(v.size(), 3);
    // With Retina the first thumbnail holds 240 x 180 pixels and without it 120 x 90. The factor
    // applies to the natural size alone: the box on the page stays 120 x 90 in both runs.
    const int f = retina ? 2 : 1;
    const int expected[3][4] = {{120, 90, 120, 90}, {90, 120, 90, 120}, {120, 90, 120, 90}};
    for (int i = 0; i < 3; ++i) {
      const QJsonArray t = v[i].toArray();
      EXPECT_EQ(t[0].toInt(), expected[i][0] * f);
      EXPECT_EQ(t[1].toInt(), expected[i][1] * f);
      EXPECT_NEAR(t[2].toDouble(), expected[i][2], 0.5);
      EXPECT_NEAR(t[3].toDouble(), expected[i][3], 0.5);
    }
  }
}

TEST(GalleryInBrowser, HostAndClassicPagesPassTheChecker) {
  SOLVANTO_REQUIRE_CHECKER();
  // The four presentations are exported one after the other, each from a new project into a new
  // folder, so no file of one run can reach the next check.
  for (qint64 type = 0; type <= 3; ++type) {
    SCOPED_TRACE(type);
    QTemporaryDir temp;
    GalleryPage page(type);
    const claExportedPages out = claExportPages(page.f.project, temp.path(), {page.f.page});
    QStringList files = out.files;
    if (type == 0) {
      // Only the classic presentation is looked up for pages of its own; the other three are
      // checked through the host page.
      const QDir classic(page.ClassicFolder(QFileInfo(out.files[0]).absolutePath()));
      for (const QString& name : classic.entryList({QStringLiteral("*.html")}, QDir::Files)) files << classic.filePath(name);
      // The host page and one page for each of the three photos. Without this count a missing
      // folder would list no files, and the check would pass on the host page alone.
      ASSERT_EQ(files.size(), 4);
    }
    const QList<claHtmlChecker::Message> html = claHtmlChecker::Errors(claHtmlChecker::Check(files));
    EXPECT_TRUE(html.isEmpty()) << claHtmlChecker::Text(html).toStdString();
    const QList<claHtmlChecker::Message> css = claHtmlChecker::Errors(claHtmlChecker::CheckCss({out.stylesheet}));
    EXPECT_TRUE(css.isEmpty()) << claHtmlChecker::Text(css).toStdString();
  }
}

// An empty gallery, in in-place editing, takes a folder holding b.png, a.jpg and notes.txt; after
// the session the exported lightbox shows a, then b, each loaded, and the page passes the checker.
TEST(GalleryInBrowser, AGalleryFilledFromAFolderShowsItsPicturesInNameOrder) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_CHECKER();
  picture_fixture::LoadEnglish();
  // The host's own dialogs are moved aside for the import and put back once the editing session is
  // over. The replacement has to be in place before AddFromFolder is called.
  std::shared_ptr<claMediaDialogs> saved = std::move(Host().MediaDialogs);
  claMediaDialogs::Install(std::make_unique<claImportConfirmed>());
  QTemporaryDir temp;
  // The pictures and the exported site get separate subfolders of one temporary folder, so the
  // export does not write among its sources.
  const QDir folder(temp.filePath(QStringLiteral("pictures")));
  ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
  // The file closes when the lambda returns, so its bytes are on disk before the import reads the
  // folder.
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile out(folder.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  };
  // b.png is written before a.jpg, so the order of writing is the reverse of the name order
  // expected later. The two have opposite shapes, and their thumbnails cannot be mistaken for each
  // other. The text file must not become a picture.
  write("b.png", Encode(Quarters(300, 200), "png"));
  write("a.jpg", Encode(Quarters(200, 300), "jpeg"));
  write("notes.txt", "a line of text");
  GalleryProject f;
  f.project.Dyn().Assign(u"Retina", false);
  claItemGallery* g = f.AddGallery({}, 20, 20, 600, 300);
  g->Dyn().Assign(u"ShowType", qint64(1));
  g->Dyn().Assign(u"HasDiashow", false);
  // The gallery takes the folder while it is being edited, so the session is opened first and
  // closed only after the job has finished.
  ASSERT_TRUE(g->CallEditActivate(5, 5));
  // The import runs as a job of its own; the shared pointer keeps it alive while the test asks
  // whether it is done.
  const std::shared_ptr<claGalleryAddFilesThread> job = g->AddFromFolder(folder.path());
  ASSERT_NE(job, nullptr);
  // The call above can return before the pictures are in, so the count and the sources are looked
  // at only after this wait. A job that does not finish in the given time fails the test here.
  ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }, 60000));
  g->FinishEditing();
  Host().MediaDialogs = std::move(saved);
  // Three files went in and two came out as pictures, so notes.txt was passed over.
  ASSERT_EQ(g->Count(), 2);
  // The stored list holds the ids in display order with a blank between them: ids 4 and 5 would
  // give "4 5". The gallery's own source ids are read from index 1 here, not from 0.
  EXPECT_EQ(g->Dyn().GetString(u"SourceMedia"), QStringLiteral("%1 %2").arg(g->SourceId[1]).arg(g->SourceId[2]));

  const claExportedPages out = claExportPages(f.project, temp.filePath(QStringLiteral("site")), {f.page});
  ASSERT_EQ(out.files.size(), 1);
  claBrowserProbe browser;
  claBrowserProbe::Options o;
  // Each link is paired with the image inside it by position, so a name and a size in one row
  // belong to the same picture.
  o.script = QStringLiteral(R"(
    const links = [...document.querySelectorAll('a.lightGallery')];
    const imgs = links.map((a) => a.querySelector('img'));
    await Promise.all(imgs.map((i) => i.complete ? 0 : new Promise((d) => i.addEventListener('load', d))));
    return links.map((a, n) => [a.getAttribute('href').split('/').pop(), imgs[n].naturalWidth, imgs[n].naturalHeight]);
  )");
  const claBrowserProbe::Result r = browser.OpenFile(out.files[0], o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  const QJsonArray shown = r.value.toArray();
  ASSERT_EQ(shown.size(), 2) << QJsonDocument(shown).toJson().toStdString();
  // Thumbnails of 120 x 120 boxes keeping the aspect: a is upright, b is wide.
  EXPECT_EQ(shown[0].toArray()[0].toString(), QStringLiteral("a.jpg"));
  // 200 x 300 is scaled by 120 / 300 to 80 x 120, and 300 x 200 in the same way to 120 x 80.
  // Retina is off, so these are also the pixels of the files.
  EXPECT_EQ(shown[0].toArray()[1].toInt(), 80);
  EXPECT_EQ(shown[0].toArray()[2].toInt(), 120);
  EXPECT_EQ(shown[1].toArray()[0].toString(), QStringLiteral("b.png"));
  EXPECT_EQ(shown[1].toArray()[1].toInt(), 120);
  EXPECT_EQ(shown[1].toArray()[2].toInt(), 80);

  const QList<claHtmlChecker::Message> html = claHtmlChecker::Errors(claHtmlChecker::Check(out.files));
  EXPECT_TRUE(html.isEmpty()) << claHtmlChecker::Text(html).toStdString();
  const QList<claHtmlChecker::Message> css = claHtmlChecker::Errors(claHtmlChecker::CheckCss({out.stylesheet}));
  EXPECT_TRUE(css.isEmpty()) << claHtmlChecker::Text(css).toStdString();
}

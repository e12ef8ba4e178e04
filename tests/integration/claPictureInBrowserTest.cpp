// Picture items in an exported page, as headless Chromium shows them: boxes as the model places
// them, pictures that swap on hover and press and back, a zoom at its announced size, photos that
// stand upright; and the page and its style sheet pass the Nu Html Checker.
#include "../items/PictureFixture.h"

#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claTestTools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace picture_fixture;

namespace {

// One page holding five picture items, each set up for a different check, so a single export
// serves several of them. The constructor fills the library first, because the items refer to
// their media by the ids that AddMedia returns. The item pointers come from f and are not deleted
// here; use them only while the struct lives.
struct PicturePage {
  PictureProject f;
  claItemPicture* framed = nullptr;
  claItemPicture* swap = nullptr;
  claItemPicture* zoom = nullptr;
  claItemPicture* upright = nullptr;
  claItemPicture* shadowed = nullptr;

  PicturePage() {
    // The comment carries quotes, an ampersand and a carriage return on purpose: the zoom check
    // reads it back from the browser, which shows whether it survived being written into the page.
    const qint64 photo = f.AddMedia(Encode(Quarters(400, 200), "jpeg"), QStringLiteral("photo.jpg"),
                                    QStringLiteral("Two \"colours\" & more\rsecond line"));
    // Mirrored one way for hover and the other way for the press, so the two files differ in their
    // bytes. The library keeps equal bytes only once, and the swap check needs distinct pictures.
    const qint64 over = f.AddMedia(Encode(Quarters(20, 10).mirrored(true, false), "png"), QStringLiteral("over.png"));
    const qint64 down = f.AddMedia(Encode(Quarters(20, 10).mirrored(false, true), "png"), QStringLiteral("down.png"));
    // Stored 40 wide and 20 high; orientation 6 is a quarter turn, so it shows as 20 by 40, the
    // box given to the upright item below.
    const qint64 turned = f.AddMedia(JpegWithOrientation(Quarters(40, 20), 6), QStringLiteral("turned.jpg"));

    framed = f.Add(photo, 20, 20, 210, 110);
    // Border 3 and padding 2 on each side give an inset of 5, which leaves 200 by 100 of the 210
    // by 110 frame for the picture. Change these and the inset passed to expectInside must follow.
    for (const char16_t* key : {u"BorderLeftWidth", u"BorderTopWidth", u"BorderRightWidth", u"BorderBottomWidth"})
      framed->Dyn().Assign(key, qint64(3));
    for (const char16_t* key : {u"PaddingLeft", u"PaddingTop", u"PaddingRight", u"PaddingBottom"})
      framed->Dyn().Assign(key, qint64(2));
    framed->Dyn().Assign(u"SourceLeft", qint64(100));
    framed->Dyn().Assign(u"SourceWidth", qint64(200));
    framed->Dyn().Assign(u"FlipVertical", true);
    framed->Dyn().Assign(u"HasReflection", true);

    swap = f.Add(photo, 300, 20, 100, 50);
    // The swap item is also a link, because the script looks for the anchor a.changeImage and
    // sends the mouse events to that, not to the image.
    swap->Dyn().Assign(u"UsePictureAsLink", true);
    swap->Dyn().Assign(u"Link", QStringLiteral("3\t0\thttps://example.org/?a=1&b=2\t"));
    swap->Dyn().Assign(u"HoverChangePicture", true);
    swap->Dyn().Assign(u"HoverPicture", over);
    swap->Dyn().Assign(u"ActiveChangePicture", true);
    swap->Dyn().Assign(u"ActivePicture", down);

    zoom = f.Add(photo, 20, 250, 120, 60);
    zoom->Dyn().Assign(u"ImageZoom", true);

    upright = f.Add(turned, 300, 250, 20, 40);
    upright->Dyn().Assign(u"CalculatePicture", false);

    shadowed = f.Add(photo, 450, 20, 100, 50);
    shadowed->Dyn().Assign(u"HasShadow", true);
  }
};

// Builds the class selector from the item's Id, so the script finds precisely the element exported
// for that item.
QString Selector(const claPageItem* item) { return QStringLiteral(".pageItem%1").arg(item->Dyn().GetInt(u"Id")); }
}  // namespace

// Exports once and opens the page twice: first to measure boxes and send mouse events from a
// script, then afresh with a click on the zoom picture, so that the open zoom cannot disturb the
// measurements.
TEST(PictureInBrowser, BoxesSwapsZoomAndOrientationAsTheModelSays) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  PicturePage page;
  const claExportedPages out = claExportPages(page.f.project, temp.path(), {page.f.page});
  // Stops here unless there is exactly one file, since files[0] is opened below.
  ASSERT_EQ(out.files.size(), 1);
  ASSERT_TRUE(out.website->Errors().isEmpty()) << out.website->Errors().join(u'\n').toStdString();

  claBrowserProbe browser;
  claBrowserProbe::Options options;
  options.width = 1000;
  options.height = 700;
  // The src is noted before the first event and after each of the four, giving five states.
  // mouseenter and mouseleave are sent without bubbling, as browsers send them. The upright image
  // is awaited because its natural size is 0 until it has loaded; complete is tested first, as a
  // load event that has already fired does not come again.
  options.script = QStringLiteral(R"(
    const item = (s) => ({wrapper: box(s), picture: box(s + ' img:not([alt=""])')});
    const link = document.querySelector('a.changeImage');
    const img = link.querySelector('img');
    const states = [img.getAttribute('src')];
    for (const type of ['mouseenter', 'mousedown', 'mouseup', 'mouseleave']) {
      link.dispatchEvent(new MouseEvent(type, {bubbles: type === 'mousedown' || type === 'mouseup'}));
      states.push(img.getAttribute('src'));
    }
    const upright = document.querySelector('%1 img');
    await new Promise((done) => upright.complete ? done() : upright.addEventListener('load', done));
    return {framed: item('%2'), swapBox: item('%3'), shadowed: item('%4'),
            states, over: link.getAttribute('data-mouseoversrc'), down: link.getAttribute('data-mousedownsrc'),
            upright: [upright.naturalWidth, upright.naturalHeight]};
  )")
                       .arg(Selector(page.upright), Selector(page.framed), Selector(page.swap), Selector(page.shadowed));
  const claBrowserProbe::Result r = browser.OpenFile(out.files[0], options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  const QJsonObject v = r.value.toObject();

  // The picture fills the content box: the frame less border and padding on each side.
  const auto expectInside = [](const QJsonObject& boxes, const claPageItem& item, qint64 inset) {
    const QJsonObject wrapper = boxes[QStringLiteral("wrapper")].toObject();
    const QJsonObject picture = boxes[QStringLiteral("picture")].toObject();
    const claDynamicVariables& d = item.Dyn();
    EXPECT_NEAR(wrapper[QStringLiteral("width")].toDouble(), d.GetInt(u"Width"), 1.0);
    EXPECT_NEAR(wrapper[QStringLiteral("height")].toDouble(), d.GetInt(u"Height"), 1.0);
    // Measured from the wrapper's corner, so the item's place on the page does not matter. The
    // tolerance of one pixel allows for rounding.
    EXPECT_NEAR(picture[QStringLiteral("x")].toDouble() - wrapper[QStringLiteral("x")].toDouble(), inset, 1.0);
    EXPECT_NEAR(picture[QStringLiteral("y")].toDouble() - wrapper[QStringLiteral("y")].toDouble(), inset, 1.0);
    EXPECT_NEAR(picture[QStringLiteral("width")].toDouble(), d.GetInt(u"Width") - 2 * inset, 1.0);
    EXPECT_NEAR(picture[QStringLiteral("height")].toDouble(), d.GetInt(u"Height") - 2 * inset, 1.0);
  };
  expectInside(v[QStringLiteral("framed")].toObject(), *page.framed, 5);
  expectInside(v[QStringLiteral("swapBox")].toObject(), *page.swap, 0);
  // The expected inset is 0 although the item has a shadow: the shadow must neither move nor
  // shrink the picture.
  expectInside(v[QStringLiteral("shadowed")].toObject(), *page.shadowed, 0);

  // Hover shows the mouse-over picture, a press the mouse-down one, and each goes back.
  const QJsonArray states = v[QStringLiteral("states")].toArray();
  ASSERT_EQ(states.size(), 5);
  const QString normal = states[0].toString(), over = v[QStringLiteral("over")].toString(),
                down = v[QStringLiteral("down")].toString();
  // A missing attribute would arrive as an empty string, and two empty strings would compare equal
  // below.
  EXPECT_FALSE(over.isEmpty());
  EXPECT_FALSE(down.isEmpty());
  EXPECT_EQ(states[1].toString(), over);
  EXPECT_EQ(states[2].toString(), down);
  // Releasing the button leads back to the hover picture, not the normal one, because the pointer
  // has not left the link yet.
  EXPECT_EQ(states[3].toString(), over);
  EXPECT_EQ(states[4].toString(), normal);

  // The browser, too, shows the turned photo upright: taller than wide.
  const QJsonArray upright = v[QStringLiteral("upright")].toArray();
  EXPECT_EQ(upright[0].toInt(), 20);
  EXPECT_EQ(upright[1].toInt(), 40);

  // A click on the zoom picture shows it at the size its anchor announces; Escape closes it.
  claBrowserProbe::Options zoomOptions;
  zoomOptions.width = 1000;
  zoomOptions.height = 700;
  zoomOptions.clicks = {QStringLiteral("a.imageZoom")};
  // The zoomed picture may not exist at first, so box can return null; the empty object stands in
  // until it does. Size and description are read before Escape is sent, and closed is read
  // straight after it, so the element has to be gone by the time the key event returns.
  zoomOptions.script = QStringLiteral(R"(
    await waitFor(() => (box('.imageZoomPicture') || {}).visible, 'the zoomed picture to show');
    const shown = box('.imageZoomPicture');
    const description = document.querySelector('.imageZoomDescription');
    const announced = document.querySelector('a.imageZoom').className;
    document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}));
    return {shown, announced, description: description ? description.textContent : null,
            closed: box('.imageZoomPicture') === null};
  )");
  const claBrowserProbe::Result z = browser.OpenFile(out.files[0], zoomOptions);
  ASSERT_TRUE(z.Ran()) << z.failure.toStdString();
  EXPECT_TRUE(z.errors.isEmpty()) << z.ErrorsText().toStdString();
  const QJsonObject zv = z.value.toObject();
  const QJsonObject shown = zv[QStringLiteral("shown")].toObject();
  EXPECT_TRUE(zv[QStringLiteral("announced")].toString().contains(QLatin1String("displayWidth_200 displayHeight_100")));
  EXPECT_TRUE(shown[QStringLiteral("visible")].toBool());
  // 200 by 100 differs from both the item's 120 by 60 and the photo's 400 by 200, so neither of
  // those sizes can pass by mistake.
  EXPECT_NEAR(shown[QStringLiteral("width")].toDouble(), 200, 1.0);
  EXPECT_NEAR(shown[QStringLiteral("height")].toDouble(), 100, 1.0);
  // The carriage return of the media comment comes back as a line feed, and the quotes and
  // ampersand as plain characters, neither lost nor escaped twice.
  EXPECT_EQ(zv[QStringLiteral("description")].toString(), QStringLiteral("Two \"colours\" & more\nsecond line"));
  EXPECT_TRUE(zv[QStringLiteral("closed")].toBool());
}

TEST(PictureInBrowser, ThePageAndItsStyleSheetPassTheChecker) {
  SOLVANTO_REQUIRE_CHECKER();
  QTemporaryDir temp;
  PicturePage page;
  const claExportedPages out = claExportPages(page.f.project, temp.path(), {page.f.page});
  ASSERT_EQ(out.files.size(), 1);
  const QList<claHtmlChecker::Message> html = claHtmlChecker::Errors(claHtmlChecker::Check(out.files));
  EXPECT_TRUE(html.isEmpty()) << claHtmlChecker::Text(html).toStdString();
  // The style sheet is a separate file that is not in out.files, so it is checked by a call of its
  // own.
  const QList<claHtmlChecker::Message> css = claHtmlChecker::Errors(claHtmlChecker::CheckCss({out.stylesheet}));
  EXPECT_TRUE(css.isEmpty()) << claHtmlChecker::Text(css).toStdString();
}

// A picture linked to a file of the library: the link has one title, the picture's own comment
// where it has one, else the file's; the page passes the checker (a second title is an error).
TEST(PictureInBrowser, APictureLinkedToAFileHasOneTitle) {
  SOLVANTO_REQUIRE_CHECKER();
  QTemporaryDir temp;
  PictureProject f;
  const qint64 photo = f.AddMedia(Encode(Quarters(40, 20), "png"), QStringLiteral("photo.png"), QStringLiteral("The photo"));
  // Other bytes: the library keeps equal bytes once, under the first name and comment.
  const qint64 plain = f.AddMedia(Encode(Quarters(40, 20).mirrored(true, false), "png"), QStringLiteral("plain.png"));
  // The comment is the title expected for the picture that has none of its own. The space in the
  // name may be written differently in an address, so the pattern below looks only for "price".
  const qint64 file = f.AddMedia(QByteArray("%PDF-1.4\n%%EOF\n"), QStringLiteral("price list.pdf"), QStringLiteral("The prices"));
  claItemPicture* described = f.Add(photo, 20, 20, 40, 20);
  claItemPicture* undescribed = f.Add(plain, 20, 80, 40, 20);
  // Both pictures get the same link, so only their own comments can make the titles differ.
  for (claItemPicture* item : {described, undescribed}) {
    item->Dyn().Assign(u"UsePictureAsLink", true);
    // The third field is the library id of the file, where the swap item above has a web address.
    item->Dyn().Assign(u"Link", QStringLiteral("2\t0\t%1\t").arg(file));
  }
  const claExportedPages out = claExportPages(f.project, temp.path(), {f.page});
  ASSERT_EQ(out.files.size(), 1);
  QFile page(out.files[0]);
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  static const QRegularExpression anchor(QStringLiteral("<a href=\"[^\"]*price[^\"]*\"[^>]*>"));
  QStringList titles;
  for (auto it = anchor.globalMatch(html); it.hasNext();) {
    const QString tag = it.next().captured(0);
    // The leading space keeps attributes that merely end in title, such as data-title, out of the
    // count.
    EXPECT_EQ(tag.count(QStringLiteral(" title=")), 1) << tag.toStdString();
    titles << QRegularExpression(QStringLiteral(" title=\"([^\"]*)\"")).match(tag).captured(1);
  }
  // Comparing whole lists also fixes the number of links at two: if the pattern matched no anchor,
  // the loop would check nothing, but the empty list would fail here. The order is that of the
  // anchors in the page.
  EXPECT_EQ(titles, (QStringList{QStringLiteral("The photo"), QStringLiteral("The prices")}));
  const QList<claHtmlChecker::Message> errors = claHtmlChecker::Errors(claHtmlChecker::Check(out.files));
  EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
}

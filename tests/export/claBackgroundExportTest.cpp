// The background's CSS and video layer as a page export writes them.
#include "BuildFixture.h"
#include "claBackground.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

namespace {
// Encodes a plain red picture of w by h pixels as PNG bytes in memory. The size is what matters to
// the callers, because the Retina case derives its CSS lengths from it.
QByteArray Png(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Declares a size of 40 by 20, so the Retina case that expects no size for an svg does not pass
// merely because the picture has none.
const QByteArray kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><rect width=\"40\" "
                        "height=\"20\" fill=\"red\"/></svg>";

// Holds one page under construction for the background to export into. The html object is given a
// raw pointer to the text file, so the file is declared before it and destroyed after it. A test
// that replaces the file must build a new html object too.
class BackgroundExport : public BuildFixture {
 protected:
  claPage* page = nullptr;
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;
  // Settings store of the background under test. It is handed the project of the base class, which
  // is destroyed after the members here.
  claDynamicVariables item{&project};

  void SetUp() override {
    AddPage(1, 0, QStringLiteral("index"), true);
    page = AddPage(2, 1, QStringLiteral("about"));
    site = Context();
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
    // The same number is passed to AddStyle in the video test, where the class names have to match
    // those of the export.
    item.Assign(u"Id", qint64(77));
  }
  // Returns the key under which the project's media library keeps the bytes. Backgrounds refer to
  // pictures and videos by this key.
  qint64 Media(const QByteArray& bytes, const QString& name) { return project.Media().InsertMedia(bytes, name, QImage(), QString()); }
};
}  // namespace

// Compares the whole CSS text of each case, so the order of the declarations and the line breaks
// count as well as the values.
TEST_F(BackgroundExport, CssOfATableOfSettings) {
  // Both sides are odd on purpose: halved they give 150.5 and 100.5, which the Retina case expects
  // as 151px and 101px.
  const qint64 png = Media(Png(301, 201), QStringLiteral("tile.png"));
  const qint64 svg = Media(kSvg, QStringLiteral("shape.svg"));
  // The address climbs one folder because it is written for a stylesheet. The markup in the video
  // test uses media/ without the climb.
  const QString url = QStringLiteral("background-image:url(../media/tile.png);\n");
  struct Case {
    const char* name;
    bool page;         // the page's own background (colour cannot be switched off, cover is fixed)
    bool retina;
    // Runs after the background has been constructed on the store, so the expected CSS holds only
    // if Export reads the settings at the time of the call.
    std::function<void(claDynamicVariables&)> set;
    QString css;
  };
  const Case cases[] = {
      {"colour off", false, false, [](claDynamicVariables& d) { d.Assign(u"BackgroundColor", claColor(1, 2, 3)); },
       QStringLiteral("background-color:transparent;\nbackground-image:none;\n")},
      {"colour with transparency where it can be switched off", false, false,
       [](claDynamicVariables& d) {
         // Without this switch a stored colour is ignored, as the case before shows. The alpha of
         // 128 out of 255 is about 0.502 and is written as 0.5.
         d.Assign(u"HasBackgroundColor", true);
         d.Assign(u"BackgroundColor", claColor(255, 128, 0, 128));
       },
       QStringLiteral("background-color:rgba(255, 128, 0, 0.5);\nbackground-image:none;\n")},
      {"page colour drops the transparency", true, false,
       [](claDynamicVariables& d) { d.Assign(u"BackgroundColor", claColor(255, 128, 0, 128)); },
       QStringLiteral("background-color:#ff8000;\nbackground-image:none;\n")},
      {"picture switched off writes nothing of it", false, false,
       [&](claDynamicVariables& d) { d.Assign(u"BackgroundImage", png); },
       QStringLiteral("background-color:transparent;\nbackground-image:none;\n")},
      {"picture on without a key", false, false, [](claDynamicVariables& d) { d.Assign(u"HasBackgroundImage", true); },
       QStringLiteral("background-color:transparent;\nbackground-image:none;\n")},
      {"picture on with a key the library lacks", false, false,
       [](claDynamicVariables& d) {
         // The switch is on but the key has no entry, and the result is the same as with the
         // picture off: background-image:none, not an address that leads nowhere.
         d.Assign(u"HasBackgroundImage", true);
         d.Assign(u"BackgroundImage", qint64(99));
       },
       QStringLiteral("background-color:transparent;\nbackground-image:none;\n")},
      {"tiled once, centred at the bottom", false, false,
       [&](claDynamicVariables& d) {
         d.Assign(u"HasBackgroundImage", true);
         d.Assign(u"BackgroundImage", png);
         // The stored number selects the repeat mode. The cases here cover 0 for no-repeat, 2 for
         // repeat-x, 3 for repeat-y and 4 for cover; cases that leave it unset expect a plain
         // repeat.
         d.Assign(u"BackgroundImageRepeat", qint64(0));
         d.Assign(u"BackgroundImagePositionHorizontal", QStringLiteral("center"));
         d.Assign(u"BackgroundImagePositionVertical", QStringLiteral("bottom"));
       },
       QStringLiteral("background-color:transparent;\n") + url +
           QStringLiteral("background-repeat:no-repeat;\nbackground-position:center bottom;\n")},
      {"repeat-x and repeat-y, fixed", false, false,
       [&](claDynamicVariables& d) {
         d.Assign(u"HasBackgroundImage", true);
         d.Assign(u"BackgroundImage", png);
         d.Assign(u"BackgroundImageRepeat", qint64(2));
         d.Assign(u"BackgroundImageAttachmentFixed", true);
       },
       QStringLiteral("background-color:transparent;\n") + url +
           QStringLiteral("background-repeat:repeat-x;\nbackground-attachment:fixed;\nbackground-position:left top;\n")},
      {"Retina halves the size, a half rounded up", false, true,
       [&](claDynamicVariables& d) {
         d.Assign(u"HasBackgroundImage", true);
         d.Assign(u"BackgroundImage", png);
         d.Assign(u"BackgroundImageRepeat", qint64(3));
       },
       QStringLiteral("background-color:transparent;\n") + url +
           QStringLiteral("background-repeat:repeat-y;\n-webkit-background-size:151px 101px;\n"
                          "-moz-background-size:151px 101px;\n-o-background-size:151px 101px;\n"
                          "background-size:151px 101px;\nbackground-position:left top;\n")},
      {"Retina gives an svg picture no size", false, true,
       [&](claDynamicVariables& d) {
         // Same Retina setting as the case before, but the picture is a vector one, so none of the
         // background-size lines may appear.
         d.Assign(u"HasBackgroundImage", true);
         d.Assign(u"BackgroundImage", svg);
       },
       QStringLiteral("background-color:transparent;\nbackground-image:url(../media/shape.svg);\n"
                      "background-repeat:repeat;\nbackground-position:left top;\n")},
      {"cover, never pixel sizes, not fixed on an area", false, true,
       [&](claDynamicVariables& d) {
         // Retina is on here too, yet cover takes the place of the 151px by 101px that the same
         // picture gets when it is tiled.
         d.Assign(u"HasBackgroundImage", true);
         d.Assign(u"BackgroundImage", png);
         d.Assign(u"BackgroundImageRepeat", qint64(4));
       },
       QStringLiteral("background-color:transparent;\n") + url +
           QStringLiteral("background-repeat:no-repeat;\n-webkit-background-size:cover;\n-moz-background-size:cover;\n"
                          "-o-background-size:cover;\nbackground-size:cover;\nbackground-position:left top;\n")},
      {"cover on the page is fixed", true, false,
       [&](claDynamicVariables& d) {
         // The fixed attachment is expected although BackgroundImageAttachmentFixed is never
         // assigned. The colour #e2e2e2 is the default passed to the constructor, as no colour is
         // stored.
         d.Assign(u"HasBackgroundImage", true);
         d.Assign(u"BackgroundImage", png);
         d.Assign(u"BackgroundImageRepeat", qint64(4));
       },
       QStringLiteral("background-color:#e2e2e2;\n") + url +
           QStringLiteral("background-repeat:no-repeat;\n-webkit-background-size:cover;\n-moz-background-size:cover;\n"
                          "-o-background-size:cover;\nbackground-size:cover;\nbackground-attachment:fixed;\n"
                          "background-position:left top;\n")},
      {"crafted positions read as the defaults", false, false,
       [&](claDynamicVariables& d) {
         d.Assign(u"HasBackgroundImage", true);
         d.Assign(u"BackgroundImage", png);
         // Neither value is a position keyword. The expected text falls back to left and top and
         // carries nothing of the stored strings, which would otherwise close the rule and start
         // another.
         d.Assign(u"BackgroundImagePositionHorizontal", QStringLiteral("left;}body{display:none"));
         d.Assign(u"BackgroundImagePositionVertical", QStringLiteral("expression(alert(1))"));
       },
       QStringLiteral("background-color:transparent;\n") + url +
           QStringLiteral("background-repeat:repeat;\nbackground-position:left top;\n")},
  };
  for (const Case& c : cases) {
    // Retina is a setting of the project, which all cases share, so it is assigned in every round
    // and not only where it is on. The store below is new in each round for the same reason.
    project.Dyn().Assign(u"Retina", c.retina);
    claDynamicVariables d(&project);
    d.Assign(u"Id", qint64(5));
    claBackground bg(&d, QString(), &project, c.page, c.page ? claColor(0xe2, 0xe2, 0xe2) : claColor(255, 255, 255),
                     !c.page, true);
    bg.IsPageBackground = c.page;
    c.set(d);
    // Starts non-empty so that the check below proves Export clears the string when there is no
    // video, and does not just leave it untouched.
    QString video = QStringLiteral("stale");
    // Comparing as std::string lets a failure print readable text, and the case name tells which
    // row it came from.
    EXPECT_EQ(bg.Export(*html, *site, false, &video).toStdString(), c.css.toStdString()) << c.name;
    EXPECT_TRUE(video.isEmpty()) << c.name;
  }
  // Exporting the CSS also puts the picture into the output folder. No case has a video, so the
  // page header must stay free of script lines.
  EXPECT_TRUE(QFileInfo::exists(Out() + "/media/tile.png"));
  EXPECT_TRUE(html->HeaderCode().isEmpty());
}

TEST_F(BackgroundExport, AFileNameThatWouldEndTheUrlIsEncodedAndPreloadRegistersTheFileOnce) {
  // The picture goes in under a harmless name and gets the difficult one through its metadata,
  // which leaves the key valid.
  const qint64 id = Media(Png(4, 4), QStringLiteral("abc.png"));
  // Imports clean names; a file of another program version may still carry such a one.
  project.Media().MetaData(id)->Assign(u"Name", QStringLiteral("a) b;c.png"));
  claBackground bg(&item, QString(), &project, false, claColor(), true, false);
  item.Assign(u"HasBackgroundImage", true);
  item.Assign(u"BackgroundImage", id);
  // The closing bracket, the space and the semicolon become %29, %20 and %3B, since a bare bracket
  // would end url( early. The preload list below keeps the unencoded name, as it holds a path on
  // disk and not an address.
  const QString css = bg.Export(*html, *site, true);
  EXPECT_TRUE(css.contains(QStringLiteral("background-image:url(../media/a%29%20b%3Bc.png);\n"))) << css.toStdString();
  bg.Export(*html, *site, true);
  EXPECT_EQ(html->PreloadImages(), QStringList{Out() + QStringLiteral("/media/a) b;c.png")});
}

TEST_F(BackgroundExport, VideoLayerWithPosterSoundAndTheSourcesThatExist) {
  const qint64 poster = Media(Png(8, 8), QStringLiteral("poster.png"));
  const qint64 first = Media("webm", QStringLiteral("clip.webm"));
  // The upper-case ending must survive in the address while the type is still recognised as
  // video/mp4.
  const qint64 fourth = Media("mp4", QStringLiteral("clip.MP4"));
  claBackground bg(&item, QString(), &project, false, claColor(), true, true);
  item.Assign(u"BackgroundHasVideo", true);
  item.Assign(u"BackgroundVideoId", first);
  // Two ways for a slot to be empty: a key of zero and a key without an entry. Both are skipped,
  // so the layer lists slots one and four only, in that order.
  item.Assign(u"BackgroundVideo2", qint64(0));
  item.Assign(u"BackgroundVideo3", qint64(55));  // entry gone
  item.Assign(u"BackgroundVideo4", fourth);
  item.Assign(u"BackgroundVideoHasPoster", true);
  item.Assign(u"BackgroundVideoPosterId", poster);
  // Sound only adds the class videoNotMuted. The muted attribute stays, because browsers commonly
  // refuse to autoplay a video with sound.
  item.Assign(u"BackgroundVideoHasAudio", true);
  QString layer;
  // The returned CSS describes colour and picture only; the video markup arrives through the last
  // argument.
  EXPECT_EQ(bg.Export(*html, *site, false, &layer),
            QStringLiteral("background-color:transparent;\nbackground-image:none;\n"));

  // Asks the stylesheet for the class again with the same id, prefix and declarations. The name
  // matches the exported one only if this text equals what Export registered, down to the spaces.
  const QString container =
      site->Style->AddStyle(77, QStringLiteral("videoBackgroundContainer"),
                            QStringLiteral("position:absolute;\nleft:0;\ntop:0;\nwidth:100%;\nheight:100%;\nmargin:0;\n"
                                           "padding:0;\noverflow:hidden;"));
  // The video covers its container and is centred by moving it back half its own size. In a
  // container 1000px wide, a video 1600px wide starts at 500 - 800 = -300, so 300px are cut off on
  // each side.
  const QString video = site->Style->AddStyle(
      77, QStringLiteral("videoBackground"),
      QStringLiteral("position:absolute;\ntop: 50%;\nleft: 50%;\nmin-width: 100%;\nmin-height: 100%;\nwidth: auto;\n"
                     "height: auto;\n-ms-transform: translateX(-50%) translateY(-50%);\n"
                     "-moz-transform: translateX(-50%) translateY(-50%);\n"
                     "-webkit-transform: translateX(-50%) translateY(-50%);\n"
                     "transform: translateX(-50%) translateY(-50%);"));
  EXPECT_TRUE(container.startsWith(u"videoBackgroundContainer"));
  EXPECT_EQ(layer.toStdString(),
            QString(QStringLiteral("<div class=\"") + container + QStringLiteral("\">\n<video preload=\"metadata\" class=\"") + video +
             QStringLiteral(" videoNotMuted\" autoplay loop muted playsinline poster=\"media/poster.png\">\n"
                            "<source src=\"media/clip.webm\" type=\"video/webm\">\n"
                            "<source src=\"media/clip.MP4\" type=\"video/mp4\">\n</video>\n</div>\n"))
                .toStdString());
  EXPECT_EQ(html->HeaderCode(), QStringLiteral("<script type=\"text/javascript\" src=\"support/multimedia.js\"></script>\n"));
  EXPECT_TRUE(QFileInfo::exists(Out() + "/support/multimedia.js"));

  // A second background on the page: one script line; the page's own is fixed.
  claDynamicVariables pageStore(&project);
  pageStore.Assign(u"Id", qint64(2));
  // Exports into the same html object as the first background, which is what puts the single
  // script line to the test.
  claBackground pageBg(&pageStore, QString(), &project, true, claColor(), false, true);
  pageBg.IsPageBackground = true;
  pageStore.Assign(u"BackgroundHasVideo", true);
  pageStore.Assign(u"BackgroundVideoId", first);
  pageStore.Assign(u"BackgroundVideoHasPoster", true);
  pageStore.Assign(u"BackgroundVideoPosterId", qint64(404));  // gone: no poster attribute at all
  QString pageLayer;
  pageBg.Export(*html, *site, false, &pageLayer);
  EXPECT_EQ(html->HeaderCode().count(QStringLiteral("multimedia.js")), 1);
  EXPECT_TRUE(pageLayer.contains(QStringLiteral("<video")));
  EXPECT_FALSE(pageLayer.contains(QStringLiteral("poster")));
  EXPECT_FALSE(pageLayer.contains(QStringLiteral("videoNotMuted")));
  // The first background's container is positioned absolute, so the fixed rule is looked for on
  // account of the page's own.
  EXPECT_TRUE(site->Style->ExportStyle().contains(QStringLiteral("position:fixed;")));
}

TEST_F(BackgroundExport, NoVideoWithoutAKeyOrWhereTheOwnerDisallowsIt) {
  const qint64 clip = Media("webm", QStringLiteral("clip.webm"));
  // The last argument permits video here, so the missing key alone has to suppress the layer.
  claBackground noKey(&item, QString(), &project, false, claColor(), true, true);
  item.Assign(u"BackgroundHasVideo", true);
  QString video = QStringLiteral("stale");
  noKey.Export(*html, *site, false, &video);
  EXPECT_TRUE(video.isEmpty());

  claDynamicVariables zoom(&project);
  // The reverse case: switch and key are both set, but the last argument forbids video. The prefix
  // Zoom is put in front of each setting's name, hence ZoomBackgroundVideoId below.
  claBackground disallowed(&zoom, QStringLiteral("Zoom"), &project, true, claColor(), true, false);
  zoom.Assign(u"ZoomBackgroundHasVideo", true);
  zoom.Assign(u"ZoomBackgroundVideoId", clip);
  video = QStringLiteral("stale");
  disallowed.Export(*html, *site, false, &video);
  EXPECT_TRUE(video.isEmpty());
  EXPECT_TRUE(html->HeaderCode().isEmpty());
  // A layer that is not written must not leave its script behind either, neither as a line in the
  // header nor as a file in the output.
  EXPECT_FALSE(QFileInfo::exists(Out() + "/support/multimedia.js"));
}

TEST_F(BackgroundExport, AbsoluteAddressesInAPublishRunKeepTheirTokenInTheAttributes) {
  // The build kind is fixed when the context is created, so the export context from SetUp is
  // replaced, and the file and html objects are built anew on top of it.
  site = Context(BuildKind::Publish);
  file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  html = std::make_unique<claHtmlFile>(file.get(), page, &project);
  page->Dyn().Assign(u"UseAbsolutePaths", true);
  claBackground bg(&item, QString(), &project, false, claColor(), true, true);
  item.Assign(u"BackgroundHasVideo", true);
  item.Assign(u"BackgroundVideoId", Media("webm", QStringLiteral("clip.webm")));
  QString video;
  bg.Export(*html, *site, false, &video);
  // The token stands where the site's address will go, so its angle brackets and percent signs
  // must reach the attribute unescaped to remain recognisable.
  EXPECT_TRUE(video.contains(QStringLiteral("<source src=\"<!%PLACEHOLDER#PAGEURLPATH%!>/media/clip.webm\"")))
      << video.toStdString();
  // The page's output file must also be on the context's list of files that contain the token.
  EXPECT_TRUE(site->PageUrlPlaceholderFiles().contains(file->OutputFile()));
}

// The audio and video item: its keys, copies and media use, the poster geometry, and the markup
// and files of its export, with hostile ids and failing writes.
#include "PictureFixture.h"
#include "RecordingCanvasView.h"

#include "claProjectFile.h"
#include "claHost.h"
#include "Multilingual.h"
#include "claProject.h"
#include "claContextMenu.h"
#include "claCreateWebsite.h"
#include "claHtmlFile.h"
#include "claItemMedia.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ItemMarkup.h"

using namespace picture_fixture;

namespace {
// Kind 0 is a video, 1 an audio clip and 2 an embedded player. The area's first space owns the
// item; the returned pointer is only borrowed and lives as long as the fixture's project keeps the
// item.
claItemMedia* AddMedia(PictureProject& f, qint64 kind, qint64 width = 320, qint64 height = 180) {
  auto item = claItemFactory::Create(QStringLiteral("Media"), &f.project, std::make_unique<claDynamicVariables>(&f.project));
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"Id", f.project.GetId());
  d.Assign(u"Type", kind);
  d.Assign(u"Width", width);
  d.Assign(u"Height", height);
  // Taken before the move below, which leaves the unique_ptr empty.
  auto* media = dynamic_cast<claItemMedia*>(item.get());
  f.area->Space[0]->Item.push_back(std::move(item));
  return media;
}

// Holds copies of the results, because the site, the page file and the HTML writer they come from
// are gone once Export returns.
struct Built {
  QString body, head, css;
  QStringList errors;
  QString pageFolder, mediaFolder, supportFolder;
};

// All items go through one site and one page, so effects across items, such as a shared script
// line or a shared poster file, can be seen in the result.
Built Export(PictureProject& f, const QString& folder, const std::vector<claItemMedia*>& items) {
  claCreateWebsite site(&f.project, folder, BuildKind::Export);
  const QString pageFile = site.GetFileOfPage(f.page);
  claTextFile file(pageFile, QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, f.page, &f.project);
  for (claItemMedia* item : items) item->CallExport(html, site);
  // Style, header and errors are read only after the last item has exported, since the exports are
  // what fill them.
  return {html.BodyText(), html.HeaderCode(), site.Style->ExportStyle(), site.Errors(),
          QFileInfo(pageFile).absolutePath(), site.GetMediaFolder(), site.GetSupportFolder()};
}

// The declarations of the CSS rule of `className`.
QString Rule(const QString& css, const QString& className) {
  // The class name goes into the pattern as it is, so it must hold no characters with a meaning in
  // a regular expression. The capture ends at the first closing brace, and a missing rule gives an
  // empty string.
  const QRegularExpression re(QStringLiteral("\\.") + className + QStringLiteral("\\s*\\{([^}]*)\\}"));
  return re.match(css).captured(1);
}

// Returns the first src value in the markup, or an empty string without one. The capture stops at
// the first quote, so an id that broke out of its attribute would show up as a shortened address.
QString Iframe(const QString& body) {
  static const QRegularExpression re(QStringLiteral("src=\"([^\"]*)\""));
  return re.match(body).captured(1);
}
}  // namespace

// AddMedia assigns only the id, the type and the size, so the values read here are the item's own
// defaults.
TEST(ItemMedia, NewItemHoldsTheDefaultsOfAVideoWithController) {
  PictureProject f;
  claItemMedia* item = AddMedia(f, 0);
  const claDynamicVariables& d = item->Dyn();
  EXPECT_EQ(item->Type(), QStringLiteral("Media"));
  EXPECT_TRUE(d.GetBool(u"HasController"));
  EXPECT_TRUE(d.GetBool(u"ClickToStop"));
  EXPECT_TRUE(d.GetBool(u"HasPlayButton"));
  EXPECT_TRUE(d.GetBool(u"FullscreenOnMobile"));
  EXPECT_FALSE(d.GetBool(u"HasPoster"));
  EXPECT_EQ(d.GetString(u"VideoId"), QString());
}

TEST(ItemMedia, MimeTypesFollowTheExtensionTable) {
  struct Case {
    const char* name;
    bool video;
    const char* type;
  };
  // The letter case of the extension does not count, and .ogg is the one extension here whose type
  // depends on the video flag. An unknown or missing extension gives an empty string, which lets
  // the export leave out the type attribute.
  const Case cases[] = {{"a.mp4", true, "video/mp4"},  {"a.MP4", true, "video/mp4"},   {"a.m4v", true, "video/mp4"},
                        {"a.webm", true, "video/webm"}, {"a.ogv", true, "video/ogg"},  {"a.ogg", true, "video/ogg"},
                        {"a.ogg", false, "audio/ogg"},  {"a.oga", false, "audio/ogg"}, {"a.mp3", false, "audio/mpeg"},
                        {"a.wav", false, "audio/wav"},  {"a.mov", true, ""},           {"noextension", true, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(claItemMedia::GetMimeType(QString::fromLatin1(c.name), c.video), QString::fromLatin1(c.type)) << c.name;
}

TEST(ItemMedia, EmbedCarriesTheQueryOfItsSettingsInOrder) {
  struct Case {
    bool controller, suggestions, autostart, loop;
    const char* query;
  };
  // Each setting adds its part in a fixed order: controls=0 without a controller, rel=0 without
  // suggestions, then autoplay and loop. The player loops a single video only when a playlist
  // names it, so loop brings the id along a second time. The ampersands are escaped because the
  // address stands in an HTML attribute.
  const Case cases[] = {
      {true, true, false, false, "?modestbranding=1"},
      {false, false, true, true, "?modestbranding=1&amp;controls=0&amp;rel=0&amp;autoplay=1&amp;loop=1&amp;playlist=abc_-9"},
      {true, false, false, true, "?modestbranding=1&amp;rel=0&amp;loop=1&amp;playlist=abc_-9"},
  };
  for (const Case& c : cases) {
    // A new project for each case, so the page holds one item and no setting carries over.
    PictureProject f;
    QTemporaryDir out;
    claItemMedia* item = AddMedia(f, 2, 560, 315);
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"VideoId", QStringLiteral("abc_-9"));
    d.Assign(u"HasController", c.controller);
    d.Assign(u"ShowSuggestions", c.suggestions);
    d.Assign(u"AutoStart", c.autostart);
    d.Assign(u"Loop", c.loop);
    const Built b = Export(f, out.path(), {item});
    EXPECT_EQ(ItemMarkup(b.body), QStringLiteral("<iframe width=\"560\" height=\"315\" src=\"") +
                                    claItemMedia::kDefaultEmbedAddress + u"abc_-9" + QString::fromLatin1(c.query) +
                                    u"\" frameborder=\"0\" allowfullscreen></iframe>");
    // The embedded player brings its own controls, so the page header gets no script line for it.
    EXPECT_TRUE(b.head.isEmpty());
  }
}

TEST(ItemMedia, HostileVideoIdIsReducedToAnIdBeforeItReachesTheAddress) {
  // A project file or the clipboard may hold any text here; none of it may leave the attribute.
  PictureProject f;
  QTemporaryDir out;
  claItemMedia* item = AddMedia(f, 2);
  item->Dyn().Assign(u"VideoId", QStringLiteral("x\"onload=\"alert(1)&<b>"));
  // Loop makes the id appear twice, in the path and in the playlist parameter, so both places are
  // checked.
  item->Dyn().Assign(u"Loop", true);
  const Built b = Export(f, out.path(), {item});
  EXPECT_FALSE(b.body.contains(u"onload=\""));
  EXPECT_FALSE(b.body.contains(u"<b>"));
  // Letters, digits, underscore and hyphen survive the cleaning; the quotes, brackets, equals sign
  // and ampersand drop out, which turns the text above into xonloadalert1b.
  EXPECT_EQ(Iframe(b.body), claItemMedia::kDefaultEmbedAddress +
                                u"xonloadalert1b?modestbranding=1&amp;rel=0&amp;loop=1&amp;playlist=xonloadalert1b");
}

// Restores the program's video addresses when a test changed them.
struct VideoAddressesScope {
  // Empty lists bring back the defaults. Doing this in a destructor covers a test that leaves
  // early through a failed ASSERT, as the setting would otherwise stay in force for the tests
  // after it.
  ~VideoAddressesScope() { Host().SetVideoAddresses({}, {}); }
};

// A project or design must not choose where the site's players and the editor's still requests go.
TEST(ItemMedia, EmbedAddressIsAProgramSettingAndAProjectChoosesOnlyAmongItsAddresses) {
  VideoAddressesScope restore;
  struct Case {
    const char* name;
    QStringList setting;  // empty: the defaults
    const char* project;
    const char* expected;
  };
  // The first six rows leave the setting at its defaults and vary the project's value, which
  // counts only if it names one of the allowed addresses; anything else falls back to the first
  // default. The last three vary the setting itself, where plain http passes for the local machine
  // but not for another host.
  const Case cases[] = {
      {"no choice of the project", {}, "", "https://www.youtube-nocookie.com/embed/"},
      {"a platform address of the setting", {}, "https://www.youtube.com/embed/", "https://www.youtube.com/embed/"},
      {"http on the platform's host", {}, "http://www.youtube-nocookie.com/embed/", "https://www.youtube-nocookie.com/embed/"},
      {"another host over https", {}, "https://video.example/embed/", "https://www.youtube-nocookie.com/embed/"},
      {"a script address", {}, "javascript:alert(1)//embed/", "https://www.youtube-nocookie.com/embed/"},
      {"an attribute breaker", {}, "http://127.0.0.1/embed/\" onload=\"x/embed/", "https://www.youtube-nocookie.com/embed/"},
      {"a test server the setting names", {QStringLiteral("http://127.0.0.1:8123/embed/")}, "",
       "http://127.0.0.1:8123/embed/"},
      {"http to another machine is no setting", {QStringLiteral("http://video.example/embed/")}, "",
       "https://www.youtube-nocookie.com/embed/"},
      {"a setting of the wrong shape", {QStringLiteral("https://video.example/watch/")}, "",
       "https://www.youtube-nocookie.com/embed/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second list holds the addresses for stills; left empty, it keeps its defaults.
    Host().SetVideoAddresses(c.setting, {});
    PictureProject f;
    f.project.Dyn().Assign(u"VideoEmbedAddress", QString::fromLatin1(c.project));
    EXPECT_EQ(claItemMedia::EmbedAddress(&f.project), QString::fromLatin1(c.expected));
  }
}

// A design that names a player on another host, over http: read, it is told and ignored, and the
// exported page embeds the platform's https player.
TEST(ItemMedia, ADesignWithAnHttpVideoHostExportsThePlatformsHttpsPlayer) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  PictureProject f;
  claItemMedia* item = AddMedia(f, 2, 560, 315);
  item->Dyn().Assign(u"VideoId", QStringLiteral("abc_-9"));
  f.project.Dyn().Assign(u"VideoEmbedAddress", QStringLiteral("http://player.example/embed/"));
  f.project.Dyn().Assign(u"VideoPreviewAddress", QStringLiteral("http://player.example/vi/"));
  QByteArray bytes;
  {
    // The inner block ends this buffer before the same bytes are opened for reading below.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    claProjectFile::Write(f.project, buffer, true);
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  claProjectFile::ReadResult read = claProjectFile::Read(buffer, true, QStringLiteral("d.svd"));
  ASSERT_TRUE(read.project) << read.error.toStdString();
  // One note for each ignored address, the embed address first and the preview address second.
  ASSERT_EQ(read.project->LoadNotes.size(), 2) << read.project->LoadNotes.join(u'\n').toStdString();
  EXPECT_TRUE(read.project->LoadNotes[0].contains(u"http://player.example/embed/"));
  EXPECT_TRUE(read.project->LoadNotes[1].contains(u"http://player.example/vi/"));
  // The file keeps what it holds; the program does not use it.
  EXPECT_EQ(read.project->Dyn().GetString(u"VideoEmbedAddress"), QStringLiteral("http://player.example/embed/"));
  EXPECT_EQ(claItemMedia::EmbedAddress(read.project.get()), claItemMedia::kDefaultEmbedAddress);
  EXPECT_TRUE(claItemMedia::PreviewAddress(read.project.get(), QStringLiteral("abc"), 1)
                  .toString()
                  .startsWith(claItemMedia::kDefaultPreviewAddress));
  QTemporaryDir out;
  // This exports the project in memory, which never went through the reader and still holds the
  // foreign address. The check made when the address is used must therefore keep the host out of
  // the page, not just the one made on loading.
  const Built b = Export(f, out.path(), {item});
  EXPECT_TRUE(Iframe(b.body).startsWith(u"https://www.youtube-nocookie.com/embed/abc_-9?")) << b.body.toStdString();
  EXPECT_FALSE(b.body.contains(u"player.example"));
}

TEST(ItemMedia, VideoWritesItsSourcesInKeyOrderSkippingGapsAndTypesOnlyKnownOnes) {
  PictureProject f;
  QTemporaryDir out;
  claItemMedia* item = AddMedia(f, 0, 320, 180);
  claDynamicVariables& d = item->Dyn();
  // FileId2 stays unset to form a gap, and FileId5 points at nothing. Three sources remain, which
  // with the opening and closing tags make the five lines expected below.
  d.Assign(u"FileId", f.AddMedia(QByteArray("webm bytes"), QStringLiteral("clip.webm")));
  d.Assign(u"FileId3", f.AddMedia(QByteArray("mp4 bytes"), QStringLiteral("clip.MP4")));
  d.Assign(u"FileId4", f.AddMedia(QByteArray("mov bytes"), QStringLiteral("clip.mov")));
  d.Assign(u"FileId5", qint64(999));  // names no entry
  d.Assign(u"AutoStart", true);
  d.Assign(u"Loop", true);
  // Without audio the tag gets muted, and without fullscreen on mobile it gets playsinline. The
  // controls attribute and the clickToStop class come from defaults that the test leaves alone.
  d.Assign(u"HasAudio", false);
  d.Assign(u"FullscreenOnMobile", false);
  const Built b = Export(f, out.path(), {item});
  const QStringList lines = ItemMarkup(b.body).split(u'\n');
  ASSERT_EQ(lines.size(), 5) << b.body.toStdString();
  // The class name has a generated part, so the pattern captures it and the name is then used to
  // look up the CSS rule.
  static const QRegularExpression start(
      QStringLiteral("^<video controls autoplay loop muted playsinline preload=\"metadata\" class=\"(media[^ \"]*) clickToStop\">$"));
  const auto m = start.match(lines[0]);
  ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(u"clip.webm\" type=\"video/webm\">")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].endsWith(u"clip.MP4\" type=\"video/mp4\">")) << lines[2].toStdString();
  // An extension without a known type still gets its source line and its file in the media folder;
  // only the type attribute is left out.
  EXPECT_TRUE(lines[3].endsWith(u"clip.mov\">")) << lines[3].toStdString();
  EXPECT_FALSE(lines[3].contains(u"type="));
  EXPECT_EQ(lines[4], QStringLiteral("</video>"));
  // White space is removed so that the check depends on the declarations and their order, not on
  // how the stylesheet is laid out.
  const QString rule = Rule(b.css, m.captured(1)).remove(QRegularExpression(QStringLiteral("\\s")));
  EXPECT_EQ(rule, QStringLiteral("width:320px;height:180px;border-width:0;")) << b.css.toStdString();
  EXPECT_TRUE(QFile::exists(QDir(b.mediaFolder).filePath(QStringLiteral("clip.webm"))));
  EXPECT_TRUE(QFile::exists(QDir(b.mediaFolder).filePath(QStringLiteral("clip.mov"))));
}

TEST(ItemMedia, AudioNeverCarriesVideoAttributesAndTwoItemsShareOneScriptLine) {
  PictureProject f;
  QTemporaryDir out;
  claItemMedia* a = AddMedia(f, 1, 300, 40);
  claItemMedia* b2 = AddMedia(f, 1, 300, 40);
  for (claItemMedia* item : {a, b2}) {
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"FileId", f.AddMedia(QByteArray("ogg bytes"), QStringLiteral("song.ogg")));
    // HasAudio, FullscreenOnMobile and the poster keys matter for a video alone. They are set here
    // to show that an audio item ignores them even when a project holds them.
    d.Assign(u"HasAudio", false);
    d.Assign(u"FullscreenOnMobile", false);
    d.Assign(u"HasPoster", true);
    d.Assign(u"PosterId", f.AddMedia(Encode(Quarters(20, 20), "png"), QStringLiteral("p.png")));
  }
  // Only the first item keeps the class, which is why it is counted once below although there are
  // two clips.
  b2->Dyn().Assign(u"ClickToStop", false);
  const Built b = Export(f, out.path(), {a, b2});
  // Both items need the script, yet the page may load it only once.
  EXPECT_EQ(b.head.count(u"multimedia.js"), 1);
  EXPECT_TRUE(QFile::exists(QDir(b.supportFolder).filePath(QStringLiteral("multimedia.js"))));
  EXPECT_FALSE(b.body.contains(u"muted"));
  EXPECT_FALSE(b.body.contains(u"playsinline"));
  EXPECT_FALSE(b.body.contains(u"poster"));
  // The poster keys do not switch an audio clip to preload="metadata" either.
  EXPECT_EQ(b.body.count(u"preload=\"auto\""), 2);
  EXPECT_EQ(b.body.count(u"clickToStop"), 1);
  EXPECT_TRUE(b.body.contains(u"type=\"audio/ogg\""));
  static const QRegularExpression cls(QStringLiteral("class=\"(media[^ \"]*)"));
  const QString rule = Rule(b.css, cls.match(b.body).captured(1)).remove(QRegularExpression(QStringLiteral("\\s")));
  // The item's height of 40 is not written, because the rule of an audio clip sets the width only.
  EXPECT_EQ(rule, QStringLiteral("width:300px;border-width:0;")) << b.css.toStdString();
}

TEST(ItemMedia, PosterIsRenderedSharedByEqualItemsAndMakesPreloadMetadata) {
  PictureProject f;
  QTemporaryDir out;
  const qint64 poster = f.AddMedia(Encode(Quarters(64, 36), "jpeg"), QStringLiteral("beach.jpg"));
  std::vector<claItemMedia*> items;
  // Two equal boxes and a wider one: the first two can share a rendered file, while the third
  // needs its own picture.
  for (qint64 width : {160, 160, 200}) {
    claItemMedia* item = AddMedia(f, 0, width, 90);
    item->Dyn().Assign(u"HasPoster", true);
    item->Dyn().Assign(u"PosterId", poster);
    items.push_back(item);
  }
  const Built b = Export(f, out.path(), items);
  // The pattern wants preload="metadata" right after the poster, so three matches also prove the
  // preload value of all three items.
  static const QRegularExpression re(QStringLiteral("poster=\"([^\"]*)\" preload=\"metadata\""));
  QStringList posters;
  for (auto it = re.globalMatch(b.body); it.hasNext();) posters << it.next().captured(1);
  ASSERT_EQ(posters.size(), 3) << b.body.toStdString();
  EXPECT_EQ(posters[0], posters[1]);
  EXPECT_NE(posters[0], posters[2]);
  // The number counts the different renderings of a picture, not the items, so the third item gets
  // _2 and not _3.
  EXPECT_TRUE(posters[0].endsWith(u"beach_1.jpg"));
  EXPECT_TRUE(posters[2].endsWith(u"beach_2.jpg"));
  // The address in the markup is relative to the folder of the page, so it is resolved from there.
  const QImage written(QDir(b.pageFolder).filePath(posters[2]));
  // A retina project renders at twice the box, so 200 x 90 becomes a file of 400 x 180 pixels.
  const int scale = f.project.IsRetina() ? 2 : 1;
  EXPECT_EQ(written.size(), QSize(200 * scale, 90 * scale));
}

TEST(ItemMedia, PosterThatCannotBeWrittenIsNotReferencedAndTheBuildSaysWhy) {
  PictureProject f;
  QTemporaryDir out;
  claItemMedia* item = AddMedia(f, 0, 160, 90);
  item->Dyn().Assign(u"HasPoster", true);
  item->Dyn().Assign(u"PosterId", f.AddMedia(Encode(Quarters(64, 36), "png"), QStringLiteral("still.png")));
  // A folder where the poster file would go: the write fails.
  {
    // This site serves only to find out the media folder; the export below uses the same output
    // folder and so arrives at the same path. still_1.png is the name the first rendering of
    // still.png gets, and a folder of that name cannot be opened as a file.
    claCreateWebsite site(&f.project, out.path(), BuildKind::Export);
    ASSERT_TRUE(QDir().mkpath(QDir(site.GetMediaFolder()).filePath(QStringLiteral("still_1.png"))));
  }
  const Built b = Export(f, out.path(), {item});
  EXPECT_FALSE(b.body.contains(u"poster="));
  // Without a poster the clip still loads only its size and first frame with the page.
  EXPECT_TRUE(b.body.contains(u"preload=\"metadata\""));
  EXPECT_FALSE(b.body.contains(u"preload=\"auto\""));
  // The build goes on without the poster, so the error list is where the user learns of the failed
  // write.
  EXPECT_FALSE(b.errors.isEmpty());
}

TEST(ItemMedia, PosterCoversTheBoxCentredAndCropped) {
  // 1920 x 1080 in red, green and blue thirds; a 400 x 400 box scales it to 711 x 400 at x -155.5,
  // so the thirds meet at 81.5 and 318.5.
  QImage source(1920, 1080, QImage::Format_RGB32);
  QPainter p(&source);
  p.fillRect(0, 0, 640, 1080, Qt::red);
  p.fillRect(640, 0, 640, 1080, Qt::green);
  p.fillRect(1280, 0, 640, 1080, Qt::blue);
  p.end();
  // The null image stands for no play button.
  const QImage poster = claItemMedia::GetPosterPicture(source, 400, 400, QImage(), 1.0);
  ASSERT_EQ(poster.size(), QSize(400, 400));
  // Each sample lies 3.5 pixels from a seam, far enough from the blended pixels that smooth
  // scaling can leave there.
  EXPECT_EQ(QColor(poster.pixel(78, 200)), QColor(Qt::red));
  EXPECT_EQ(QColor(poster.pixel(85, 200)), QColor(Qt::green));
  EXPECT_EQ(QColor(poster.pixel(315, 200)), QColor(Qt::green));
  EXPECT_EQ(QColor(poster.pixel(322, 200)), QColor(Qt::blue));
  // A play button sits in the middle at the scale asked for.
  QImage button(40, 40, QImage::Format_ARGB32_Premultiplied);
  button.fill(Qt::white);
  // At scale 0.5 the 40 pixel button covers 20 pixels, from 190 to 210 in both directions. The
  // centre is therefore white, and row 178 still shows the picture.
  const QImage withButton = claItemMedia::GetPosterPicture(source, 400, 400, button, 0.5);
  EXPECT_EQ(QColor(withButton.pixel(200, 200)), QColor(Qt::white));
  EXPECT_EQ(QColor(withButton.pixel(200, 178)), QColor(Qt::green));
}

TEST(ItemMedia, EveryMediaKeyIsCountedAndCarriedIntoAnotherProject) {
  PictureProject f;
  claItemMedia* item = AddMedia(f, 0);
  const char16_t* keys[] = {u"FileId", u"FileId2", u"FileId3", u"FileId4", u"FileId5", u"PosterId", u"PlayButtonId",
                            u"PreviewImage"};
  int n = 0;
  // Each key gets different bytes and so an entry of its own; with shared bytes a counter of 1
  // would not show which key was counted.
  for (const char16_t* key : keys)
    item->Dyn().Assign(key, f.AddMedia(QByteArray("bytes ") + QByteArray::number(++n), QStringLiteral("f%1.bin").arg(n)));
  item->Dyn().Assign(u"HasPoster", false);  // counted all the same
  claUsedMedia used;
  item->CallUseMedia(&used);
  for (const char16_t* key : keys) EXPECT_EQ(used.GetCounter(item->Dyn().GetInt(key)), 1) << QString::fromUtf16(key).toStdString();

  PictureProject other;
  // An entry already in the target library makes it less likely that an id copied over without
  // translation finds the right bytes by chance.
  other.AddMedia(QByteArray("unrelated"), QStringLiteral("x.bin"));
  auto copy = item->CallDuplicate(&other.project, &f.project.Media(), &other.project.Media(), 0);
  ASSERT_TRUE(copy);
  for (const char16_t* key : keys) {
    const qint64 id = copy->Dyn().GetInt(key);
    // Ids belong to one library, so the two projects are compared by the bytes behind the keys and
    // not by the ids.
    EXPECT_EQ(other.project.Media().GetMedia(id), f.project.Media().GetMedia(item->Dyn().GetInt(key)));
  }
}

TEST(ItemMedia, MenuOffersTheOriginalSizeOnlyWithASizeAndMedia) {
  PictureProject f;
  LoadEnglish();
  claItemMedia* item = AddMedia(f, 0, 100, 100);
  claContextMenu menu;
  item->CallConstructContexualMenu(&menu, 0, 0);
  // Entry 0 resets the item to its original size and is present but disabled as long as there is
  // neither a size nor media.
  ASSERT_EQ(menu.Entries().size(), 3u);
  EXPECT_FALSE(menu.Entries()[0].enabled);
  EXPECT_TRUE(menu.Entries()[2].separator);

  item->Dyn().Assign(u"FileId", f.AddMedia(QByteArray("webm"), QStringLiteral("v.webm")));
  item->Dyn().Assign(u"OrgWidth", qint64(640));
  item->Dyn().Assign(u"OrgHeight", qint64(360));
  // Width is that of the whole box, so the left border adds to the original size: 640 + 2 = 642.
  // Nothing is added vertically, and the height becomes 360.
  item->Dyn().Assign(u"BorderLeftWidth", qint64(2));
  // Whether an entry is enabled is settled when the menu is built, so the changed item needs a new
  // menu.
  claContextMenu sized;
  item->CallConstructContexualMenu(&sized, 0, 0);
  ASSERT_TRUE(sized.Entries()[0].enabled);
  EXPECT_TRUE(sized.Entries()[0].caption.contains(u"640"));
  sized.Entries()[0].action();
  EXPECT_EQ(item->Dyn().GetInt(u"Width"), 642);
  EXPECT_EQ(item->Dyn().GetInt(u"Height"), 360);
}

TEST(ItemMedia, OriginalSizeEntryIsOneUndoStep) {
  PictureProject f;
  LoadEnglish();
  claItemMedia* item = AddMedia(f, 0, 100, 80);
  item->Dyn().Assign(u"FileId", f.AddMedia(QByteArray("webm"), QStringLiteral("v.webm")));
  item->Dyn().Assign(u"OrgWidth", qint64(640));
  item->Dyn().Assign(u"OrgHeight", qint64(360));
  // Padding counts towards the box as borders do, so the reset gives a height of 360 + 4 = 364.
  item->Dyn().Assign(u"PaddingTop", qint64(4));
  claUndoManager& journal = *f.project.UndoManager();
  // Taken after the setup and before the action, so the later comparison counts only what the menu
  // entry adds.
  const qsizetype steps = journal.StepNames().size();
  RecordingCanvasView canvas;
  f.project.Editor = &canvas;
  claContextMenu menu;
  item->CallConstructContexualMenu(&menu, 0, 0);
  ASSERT_TRUE(menu.Entries()[0].enabled);
  menu.Entries()[0].action();
  EXPECT_EQ(item->Dyn().GetInt(u"Width"), 640);
  EXPECT_EQ(item->Dyn().GetInt(u"Height"), 364);
  ASSERT_EQ(journal.StepNames().size(), steps + 1);
  // The document counts as changed, so the reset is saved and the window shows it.
  EXPECT_TRUE(canvas.log.contains(QStringLiteral("SetSaveChanges")));
  // The canvas is destroyed before the project, which must not keep a pointer to it. Undo and redo
  // below run without an editor.
  f.project.Editor = nullptr;
  journal.Undo();
  EXPECT_EQ(item->Dyn().GetInt(u"Width"), 100);
  EXPECT_EQ(item->Dyn().GetInt(u"Height"), 80);
  journal.Redo();
  EXPECT_EQ(item->Dyn().GetInt(u"Width"), 640);
  EXPECT_EQ(item->Dyn().GetInt(u"Height"), 364);
}

TEST(ItemMedia, DownloadedStillSizesTheItemInOneUndoStep) {
  struct Case {
    int w, h;
    qint64 border, padding;
    qint64 width, height, orgWidth, orgHeight;
  };
  // A box wider than 700, borders and paddings included, is scaled down to 700. In the second row
  // 1280 + 30 gives 1310 x 750, and 750 * 700 / 1310 = 400.76 is cut to 400. The original size is
  // that box less the full 30 again, 670 x 370, so that adding borders and paddings later leads
  // back to 700 x 400.
  const Case cases[] = {
      {1280, 720, 0, 0, 700, 393, 700, 393},  // 393.75 cut towards zero
      {1280, 720, 5, 10, 700, 400, 670, 370},  // the factor scales borders and paddings too
      {480, 360, 0, 0, 480, 360, 480, 360},
      {480, 360, 5, 10, 510, 390, 480, 360},
      {700, 100, 0, 0, 700, 100, 700, 100},  // exactly 700 is not scaled
      {701, 100, 0, 0, 700, 99, 700, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " border " << c.border << " padding " << c.padding);
    PictureProject f;
    LoadEnglish();
    claItemMedia* item = AddMedia(f, claItemMedia::Embed, 200, 150);
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"VideoId", QStringLiteral("abc"));
    // Builds the keys of all four sides, such as BorderLeftWidth and PaddingLeft. Each direction
    // gets two borders and two paddings, which for 5 and 10 makes 30.
    for (const char16_t* side : {u"Left", u"Right", u"Top", u"Bottom"}) {
      d.Assign(QString(QStringLiteral("Border") + QString::fromUtf16(side) + QStringLiteral("Width")), c.border);
      d.Assign(QString(QStringLiteral("Padding") + QString::fromUtf16(side)), c.padding);
    }
    QImage still(c.w, c.h, QImage::Format_RGB32);
    still.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(still.save(&buffer, "JPG"));
    claUndoManager& journal = *f.project.UndoManager();
    const qsizetype steps = journal.StepNames().size();
    ASSERT_TRUE(item->SetPreviewPicture(jpeg));
    const qint64 key = d.GetInt(u"PreviewImage");
    // The library keeps the downloaded bytes as they came, without encoding them again; the
    // scaling applies to the item's box alone.
    EXPECT_EQ(f.project.Media().GetMedia(key), jpeg);
    // A width and height of 0 ask for the picture in its own size.
    EXPECT_EQ(f.project.Media().GetPicture(key, 0, 0).size(), QSize(c.w, c.h));
    EXPECT_EQ(d.GetInt(u"Width"), c.width);
    EXPECT_EQ(d.GetInt(u"Height"), c.height);
    EXPECT_EQ(d.GetInt(u"OrgWidth"), c.orgWidth);
    EXPECT_EQ(d.GetInt(u"OrgHeight"), c.orgHeight);
    // The picture key, the box and the original size change together in a single step, so one undo
    // takes back the whole load.
    ASSERT_EQ(journal.StepNames().size(), steps + 1);
    // The original-size entry right after the load changes nothing.
    claContextMenu menu;
    item->CallConstructContexualMenu(&menu, 0, 0);
    ASSERT_TRUE(menu.Entries()[0].enabled);
    // This works only if the stored original size and the box agree: 670 + 30 and 370 + 30 give
    // 700 x 400 once more.
    menu.Entries()[0].action();
    EXPECT_EQ(d.GetInt(u"Width"), c.width);
    EXPECT_EQ(d.GetInt(u"Height"), c.height);
    // Steps come back in reverse order, so the menu entry's step has to go before the load can be
    // undone.
    journal.Undo();  // the entry's step
    journal.Undo();  // the whole load
    EXPECT_EQ(d.GetInt(u"PreviewImage"), 0);
    EXPECT_EQ(d.GetInt(u"Width"), 200);
    EXPECT_EQ(d.GetInt(u"Height"), 150);
    EXPECT_EQ(d.GetInt(u"OrgWidth"), 0);
  }
}

TEST(ItemMedia, DownloadThatIsNoPictureNeverEntersTheLibrary) {
  PictureProject f;
  claItemMedia* item = AddMedia(f, claItemMedia::Embed, 200, 150);
  // A size from an earlier load, which a rejected download must leave as it is.
  item->Dyn().Assign(u"OrgWidth", qint64(640));
  item->Dyn().Assign(u"OrgHeight", qint64(360));
  const QList<qint64> before = f.project.Media().Keys();
  const qsizetype steps = f.project.UndoManager()->StepNames().size();
  // An HTML error page, an empty reply and data that starts like a JPEG but has no picture behind
  // it. The last shows that the bytes must really decode and that a matching signature is not
  // enough.
  for (const QByteArray& body : {QByteArray("<!DOCTYPE html><title>Not found</title>"), QByteArray(),
                                 QByteArray("\xff\xd8\xff\xe0 truncated jpeg")}) {
    EXPECT_FALSE(item->SetPreviewPicture(body));
    EXPECT_EQ(f.project.Media().Keys(), before);
    EXPECT_EQ(item->Dyn().GetInt(u"PreviewImage"), 0);
    EXPECT_EQ(item->Dyn().GetInt(u"Width"), 200);
    EXPECT_EQ(item->Dyn().GetInt(u"OrgWidth"), 640);
    // A refused download must not leave an empty step that the user would have to undo.
    EXPECT_EQ(f.project.UndoManager()->StepNames().size(), steps);
  }
}

TEST(ItemMedia, StillAddressIsAProgramSettingWithTheCleanedId) {
  VideoAddressesScope restore;
  claProject project;
  // The last argument picks the still: 0 asks for maxresdefault.jpg and 1 for 0.jpg. From 2 on
  // there is nothing left to ask for, which the empty address below expresses.
  EXPECT_EQ(claItemMedia::PreviewAddress(&project, QStringLiteral("abc_-9"), 0).toString(),
            claItemMedia::kDefaultPreviewAddress + QStringLiteral("abc_-9/maxresdefault.jpg"));
  Host().SetVideoAddresses({}, {QStringLiteral("http://127.0.0.1:8123/vi/")});
  // The id is cleaned before it enters the path, so slashes, dots, the quote and the question mark
  // vanish and xyz remains. The dots cannot climb out of the folder.
  EXPECT_EQ(claItemMedia::PreviewAddress(&project, QStringLiteral("x/../\"y?z"), 1).toString(),
            QStringLiteral("http://127.0.0.1:8123/vi/xyz/0.jpg"));
  // Nothing is left of this id after cleaning, and without an id there is no address at all.
  EXPECT_TRUE(claItemMedia::PreviewAddress(&project, QStringLiteral("/?#"), 0).isEmpty());
  EXPECT_TRUE(claItemMedia::PreviewAddress(&project, QStringLiteral("abc"), 2).isEmpty());
  // Neither a setting of the wrong shape nor a project's own address is taken.
  Host().SetVideoAddresses({}, {});
  // In turn: a wrong scheme, http to another machine, no closing slash, a script, no host, and a
  // query. Each is tried first as the program's setting and then as the project's value.
  for (const char* bad : {"ftp://host/vi/", "http://host/vi/", "https://host/vi", "javascript:alert(1)//", "https:///vi/",
                          "https://h/vi/?q=/"}) {
    Host().SetVideoAddresses({}, {QString::fromLatin1(bad)});
    EXPECT_TRUE(claItemMedia::PreviewAddress(&project, QStringLiteral("abc"), 0).toString().startsWith(
        claItemMedia::kDefaultPreviewAddress))
        << bad;
    // The setting goes back to its defaults here, so the second check tests the project's value by
    // itself.
    Host().SetVideoAddresses({}, {});
    project.Dyn().Assign(u"VideoPreviewAddress", QString::fromLatin1(bad));
    EXPECT_TRUE(claItemMedia::PreviewAddress(&project, QStringLiteral("abc"), 0).toString().startsWith(
        claItemMedia::kDefaultPreviewAddress))
        << bad;
  }
  // This address is among those the default setting allows, so the project's choice is followed.
  project.Dyn().Assign(u"VideoPreviewAddress", QStringLiteral("https://i.ytimg.com/vi/"));
  EXPECT_EQ(claItemMedia::PreviewAddress(&project, QStringLiteral("abc"), 1).toString(),
            QStringLiteral("https://i.ytimg.com/vi/abc/0.jpg"));
}

TEST(ItemMedia, SearchTextJoinsTheCommentsOfTheSources) {
  PictureProject f;
  claItemMedia* item = AddMedia(f, 0);
  item->Dyn().Assign(u"FileId", f.AddMedia(QByteArray("a"), QStringLiteral("a.webm"), QStringLiteral("Harbour at dawn")));
  item->Dyn().Assign(u"FileId2", f.AddMedia(QByteArray("b"), QStringLiteral("b.mp4"), QStringLiteral("boats")));
  // The texts are the comments stored with the media entries, not the file names. They are joined
  // by one space in the order of the keys.
  EXPECT_EQ(item->CallGetSearchIndexContent(), QStringLiteral("Harbour at dawn boats"));
}

TEST(ItemMedia, VideoIdIsCutOutOfLinksByTheFirstRuleThatApplies) {
  // An embed path wins over everything after it, so embed/abc123?v=zzz gives abc123 and not zzz.
  // Next comes the v parameter, then the path behind the short link host. An ampersand, a question
  // mark or a quote ends the id. Text without any of these marks gives an empty string, even if it
  // looks like a bare id.
  struct Case {
    const char* text;
    const char* id;
  } cases[] = {
      {"https://www.youtube.com/embed/abc123?rel=0", "abc123"},
      {"<iframe src=\"https://www.youtube.com/embed/abc123\"></iframe>", "abc123"},
      {"https://www.youtube.com/embed/abc123", "abc123"},
      {"https://www.youtube.com/watch?v=abc123&t=42", "abc123"},
      {"https://www.youtube.com/watch?v=abc123", "abc123"},
      {"https://short.example/abc123", "abc123"},
      {"https://short.example/abc123&x=1", "abc123"},
      {"https://SHORT.example/abc123", "abc123"},  // host names know no letter case
      {"https://short.example/embed/abc123?v=zzz", "abc123"},
      {"https://youtu.be/abc123", ""},  // the marker is the setting's, not the platform's own
      {"abc_12-3", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(claItemMedia::ExtractVideoId(QString::fromUtf8(c.text), QStringLiteral("short.example")),
              QString::fromUtf8(c.id))
        << c.text;

  claProject project;
  EXPECT_EQ(claItemMedia::ShortLinkHost(&project), claItemMedia::kDefaultShortLinkHost);
  // A port is allowed after the host name.
  project.Dyn().Assign(u"VideoShortLinkHost", QStringLiteral("127.0.0.1:8123"));
  EXPECT_EQ(claItemMedia::ShortLinkHost(&project), QStringLiteral("127.0.0.1:8123"));
  // An empty value, a path, a space or a quote disqualifies the project's value, and the default
  // host is used in its place.
  for (const char* bad : {"", "host/path", "a b", "x\"y"}) {
    project.Dyn().Assign(u"VideoShortLinkHost", QString::fromLatin1(bad));
    EXPECT_EQ(claItemMedia::ShortLinkHost(&project), claItemMedia::kDefaultShortLinkHost) << bad;
  }
}

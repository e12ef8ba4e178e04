/*
 * Checks a background's settings, media handling, property rows and drawing. A claBackground keeps
 * its settings in a claDynamicVariables store under an optional key prefix, so the tests change
 * the store and then ask the background again. Pictures, videos and posters are stored as keys
 * into a project's media library, which is why counting and duplicating them are tested apart. The
 * drawing tests paint onto a white image through Canvas and compare single pixels, chosen so that
 * a shifted, unclipped or wrongly scaled picture would show another colour.
 */
#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claMedia.h"
#include "claProject.h"
#include "claUsedMedia.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include "MediaEntry.h"
#include "PrintQt.h"

#include <gtest/gtest.h>

using Kind = claPropertyRow::Kind;

namespace {
// The library takes the bytes of a file, so pictures are encoded first. PNG loses nothing, which
// lets the drawing tests compare exact colours.
QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QImage Solid(int w, int h, QColor c) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(c);
  return image;
}

// Returns the key under which the library holds the picture, the value that settings such as
// BackgroundImage store.
qint64 AddPicture(claProject& project, const QImage& image, const QString& name = QStringLiteral("p.png")) {
  return AddEntry(project.Media(), Png(image), name);
}

// Separators have no caption to compare and appear as "-", so one list checks the rows, their
// order and the lines between them.
QStringList RowKeys(const claPropertyRows& rows) {
  QStringList out;
  for (const claPropertyRow& r : rows.Rows()) out << (r.kind == Kind::Line ? QStringLiteral("-") : r.captionKey);
  return out;
}
}  // namespace

TEST(Background, DefaultsPerOwnerAndVideoKeysOnlyWhereAllowed) {
  claDynamicVariables item, page, zoom;
  // The constructor writes the defaults into the store. The first flag becomes HasBackgroundColor,
  // and the last one decides whether the video keys are created.
  claBackground itemBg(&item, QString(), nullptr, false, claColor(255, 255, 255), true, true);
  claBackground pageBg(&page, QString(), nullptr, true, claColor(0xe2, 0xe2, 0xe2), false, true);
  claBackground zoomBg(&zoom, QStringLiteral("Zoom"), nullptr, true, claColor(0, 0, 0), true, false);
  EXPECT_FALSE(item.GetBool(u"HasBackgroundColor"));
  EXPECT_EQ(item.GetColor(u"BackgroundColor"), claColor(255, 255, 255));
  EXPECT_TRUE(page.GetBool(u"HasBackgroundColor"));
  EXPECT_EQ(page.GetInt(u"BackgroundImageRepeat"), 1);
  EXPECT_EQ(page.GetString(u"BackgroundImagePositionHorizontal"), QStringLiteral("left"));
  // 9 keys belong to every background here and 13 more to video; the zoom background, created
  // without video, stays at 9.
  EXPECT_EQ(item.Count(), 9 + 13);
  EXPECT_EQ(zoom.Count(), 9);
  EXPECT_FALSE(zoom.HasKey(u"ZoomBackgroundHasVideo"));
  EXPECT_TRUE(zoom.HasKey(u"ZoomBackgroundImageAttachmentFixed"));
}

TEST(Background, LoadingOldCoverPicturesCentresThemOnlyUpToFileVersion7) {
  for (qint64 version : {7, 8}) {
    claProject project;
    project.FileVersion = version;
    claDynamicVariables d;
    d.Assign(u"BackgroundImageRepeat", qint64(4));
    d.Assign(u"BackgroundImagePositionHorizontal", QStringLiteral("right"));
    // Created after the settings are in the store, because the constructor fills in just the keys
    // that are absent: "right" is kept, and the vertical position gets its default "top". Those
    // are the values version 8 must still show after loading.
    claBackground bg(&d, QString(), &project, true, claColor(), true, false);
    bg.CallLoaded();
    EXPECT_EQ(d.GetString(u"BackgroundImagePositionHorizontal"), version == 7 ? u"center" : u"right");
    EXPECT_EQ(d.GetString(u"BackgroundImagePositionVertical"), version == 7 ? u"center" : u"top");
  }
}

TEST(Background, CountsEveryMediaKeyWhateverItsSwitch) {
  claDynamicVariables d, noVideo;
  claBackground bg(&d, QString(), nullptr, true, claColor(), true, true);
  claBackground plain(&noVideo, QString(), nullptr, true, claColor(), true, false);
  for (auto [key, id] : {std::pair{u"BackgroundImage", 3}, {u"BackgroundVideoId", 4}, {u"BackgroundVideo5", 5},
                         {u"BackgroundVideoPosterId", 6}}) {
    // None of the switches is turned on, yet the keys must count, or a file that is merely
    // switched off would seem unused. The second store gets the same keys, but its background has
    // no video and reports the picture alone.
    d.Assign(key, qint64(id));
    noVideo.Assign(key, qint64(id));
  }
  claUsedMedia used, usedPlain;
  bg.CallUseMedia(&used);
  plain.CallUseMedia(&usedPlain);
  for (qint64 id : {3, 4, 5, 6}) EXPECT_EQ(used.GetCounter(id), 1) << id;
  EXPECT_EQ(usedPlain.GetCounter(3), 1);
  EXPECT_EQ(usedPlain.GetCounter(4), 0);
}

// Regression: a copy into another project kept the source library's video and poster keys, so the
// pasted video background showed nothing or another project's file.
TEST(Background, DuplicateCarriesPictureVideosAndPosterIntoTheTargetLibrary) {
  claProject source, target;
  AddEntry(target.Media(), "other", QStringLiteral("taken.mp4"));  // key 1 is taken there
  const qint64 picture = AddPicture(source, Solid(4, 4, Qt::red));
  const qint64 video = AddEntry(source.Media(), "video bytes", QStringLiteral("clip.mp4"));
  const qint64 alt = AddEntry(source.Media(), "webm bytes", QStringLiteral("clip.webm"));
  const qint64 poster = AddPicture(source, Solid(4, 4, Qt::blue), QStringLiteral("poster.png"));
  claDynamicVariables d;
  claBackground bg(&d, QStringLiteral("P"), &source, true, claColor(), true, true);
  d.Assign(u"PBackgroundImage", picture);
  d.Assign(u"PBackgroundVideoId", video);
  d.Assign(u"PBackgroundVideo3", alt);
  d.Assign(u"PBackgroundVideoPosterId", poster);
  d.Assign(u"PBackgroundVideo4", qint64(99));  // gone from the source library

  claDynamicVariables copy;
  d.CopyValuesToDyn(&copy);
  // The copy is given the plain values first; Duplicate then puts keys of the target library in
  // place of those of the source.
  bg.Duplicate(copy, &source.Media(), &target.Media());
  // Compares names and bytes instead of keys, since the same file may have a different key in each
  // library.
  const auto same = [&](QStringView key, qint64 sourceId) {
    const qint64 id = copy.GetInt(key);
    EXPECT_EQ(target.Media().GetName(id), source.Media().GetName(sourceId)) << key.toString().toStdString();
    EXPECT_EQ(target.Media().GetMedia(id), source.Media().GetMedia(sourceId));
  };
  same(u"PBackgroundImage", picture);
  same(u"PBackgroundVideoId", video);
  same(u"PBackgroundVideo3", alt);
  same(u"PBackgroundVideoPosterId", poster);
  // A key the source library does not hold becomes 0 in the copy instead of pointing at some other
  // file of the target; an alternative that was never set is 0 as well.
  EXPECT_EQ(copy.GetInt(u"PBackgroundVideo4"), 0);
  EXPECT_EQ(copy.GetInt(u"PBackgroundVideo2"), 0);
}

TEST(Background, RepeatWordsMimeTypesAndCheckedPositions) {
  claDynamicVariables d;
  claBackground bg(&d, QString(), nullptr, true, claColor(), true, false);
  // Modes 0 to 3 have a repeat word. Cover, which is mode 4, and numbers outside the range give an
  // empty one.
  const std::pair<qint64, const char*> repeats[] = {{0, "no-repeat"}, {1, "repeat"}, {2, "repeat-x"},
                                                    {3, "repeat-y"}, {4, ""}, {7, ""}, {-1, ""}};
  for (auto [mode, word] : repeats) {
    d.Assign(u"BackgroundImageRepeat", mode);
    EXPECT_EQ(bg.GetRepeat(), QLatin1String(word)) << mode;
  }
  // The extension is matched without regard to case, and a bare "mp3" is taken as one. The flag
  // settles ".ogg", which can be video or audio; an unknown or empty name gives an empty type.
  const std::tuple<const char*, bool, const char*> mimes[] = {
      {"Clip.MP4", false, "video/mp4"}, {"a.m4v", false, "video/mp4"}, {"a.webm", false, "video/webm"},
      {"a.ogv", false, "video/ogg"},    {"a.ogg", true, "video/ogg"},  {"a.ogg", false, "audio/ogg"},
      {"b.wave", false, "audio/wav"},   {"c.m3a", false, "audio/mpeg"}, {"mp3", false, "audio/mpeg"},
      {"notes.txt", false, ""},         {"", false, ""}};
  for (auto [name, video, mime] : mimes)
    EXPECT_EQ(claBackground::GetMimeType(QLatin1String(name), video), QLatin1String(mime)) << name;

  const std::tuple<const char*, const char*, const char*, const char*> positions[] = {
      {"center", "bottom", "center", "bottom"},
      {"right", "top", "right", "top"},
      {"left;}body{display:none", "x", "left", "top"},  // bad input from a crafted file
  };
  // A word that is not a known position is answered with "left" or "top" and never handed on as it
  // stands.
  for (auto [h, v, wantH, wantV] : positions) {
    d.Assign(u"BackgroundImagePositionHorizontal", QString::fromLatin1(h));
    d.Assign(u"BackgroundImagePositionVertical", QString::fromLatin1(v));
    EXPECT_EQ(bg.PositionHorizontal(), QLatin1String(wantH));
    EXPECT_EQ(bg.PositionVertical(), QLatin1String(wantV));
  }
}

TEST(Background, RowsFollowOptionsAndSwitches) {
  claProject project;
  claDynamicVariables d;
  claBackground bg(&d, QStringLiteral("P"), &project, true, claColor(), true, true);
  // Builds the rows afresh at each call, so every check sees the store as it is at that moment.
  // The flag reaches the picture row, whose mqAcessible follows it.
  const auto rows = [&](bool flag = true) {
    claPropertyRows r;
    bg.BuildPropertyRows(r, flag);
    return r;
  };
  // no picture: colour, clip, picture, and the video row; no separator before the picture
  EXPECT_EQ(RowKeys(rows()), (QStringList{"BackgroundBackgroundColor", "BackgroundPictureClip",
                                          "BackgroundBackgroundPicture", "BackgroundBackgroundMovie"}));
  const claPropertyRows first = rows(true);
  EXPECT_EQ(first[0].kind, Kind::SliderColor);
  EXPECT_EQ(first[0].checkboxKey, QStringLiteral("PHasBackgroundColor"));
  EXPECT_FALSE(first[0].mqAcessible);
  EXPECT_TRUE(first[1].mqAcessible);
  EXPECT_FALSE(first[1].showMqButton);
  EXPECT_EQ(first[1].prefix, QStringLiteral("P"));
  EXPECT_TRUE(first[2].mqAcessible);
  EXPECT_EQ(first[2].checkboxKey, QStringLiteral("PHasBackgroundImage"));
  EXPECT_EQ(first[3].kind, Kind::FileVideoBackground);
  EXPECT_EQ(first[3].part, &bg);
  EXPECT_FALSE(rows(false)[2].mqAcessible);

  d.Assign(u"PHasBackgroundImage", true);
  d.Assign(u"PBackgroundImageRepeat", qint64(4));
  EXPECT_EQ(RowKeys(rows()),
            (QStringList{"BackgroundBackgroundColor", "BackgroundPictureClip", "-", "BackgroundBackgroundPicture",
                         "BackgroundRepeat", "BackgroundPositionHorizontal", "BackgroundPositionVertical",
                         "BackgroundFixRelativeToBrowserWindow", "-", "BackgroundBackgroundMovie"}));
  const claPropertyRows withPicture = rows();
  // The separator takes index 4, so from there on an entry's index is no longer its mode: entry 5
  // holds mode 4, cover.
  ASSERT_EQ(withPicture[4].entries.size(), 6u);
  EXPECT_TRUE(withPicture[4].entries[4].separator);
  EXPECT_EQ(withPicture[4].entries[5].value.ToInt64(), 4);
  EXPECT_EQ(withPicture[5].entries[1].value.ToString(), QStringLiteral("center"));
  // the page's own background in cover mode is always fixed: no check box for it
  bg.IsPageBackground = true;
  EXPECT_FALSE(RowKeys(rows()).contains(QStringLiteral("BackgroundFixRelativeToBrowserWindow")));
  bg.IsPageBackground = false;

  // video on without a file: only the video row; with a file the chain of sources, sound, poster
  d.Assign(u"PBackgroundHasVideo", true);
  // Stays set for the rest of the test, which is why the longer list below has no separators
  // although the video rows are there.
  bg.DontShowLinesInProperties = true;
  EXPECT_FALSE(RowKeys(rows()).contains(QStringLiteral("-")));
  EXPECT_EQ(RowKeys(rows()).last(), QStringLiteral("BackgroundBackgroundMovie"));
  d.Assign(u"PBackgroundVideoId", qint64(5));
  d.Assign(u"PHasBackgroundImage", false);
  d.Assign(u"PBackgroundVideoHasAudio", true);
  // source 3 is on and chosen while source 2 is not: the rows of sources 2 and 4 are offered
  d.Assign(u"PBackgroundHasVideo3", true);
  d.Assign(u"PBackgroundVideo3", qint64(7));
  EXPECT_EQ(RowKeys(rows()),
            (QStringList{"BackgroundBackgroundColor", "BackgroundPictureClip", "BackgroundBackgroundPicture",
                         "BackgroundBackgroundMovie", "BackgroundBackgroundMovieAlternative",
                         "BackgroundBackgroundMovieAlternative", "BackgroundBackgroundMovieHasAudio", "BackgroundBackgroundMovieHasAudioExplanation",
                         "BackgroundBackgroundMoviePoster"}));
  // Both alternative rows have the same caption, so their keys have to show which source each one
  // edits.
  EXPECT_EQ(rows()[4].key, QStringLiteral("PBackgroundVideo2"));
  EXPECT_EQ(rows()[5].key, QStringLiteral("PBackgroundVideo4"));
  EXPECT_EQ(rows()[5].checkboxKey, QStringLiteral("PBackgroundHasVideo4"));

  claDynamicVariables pageStore;
  claBackground pageBg(&pageStore, QString(), &project, true, claColor(), false, false);
  claPropertyRows pageRows;
  pageBg.BuildPropertyRows(pageRows, true);
  // With the sixth constructor argument false the colour row is a plain Color that is mqAcessible,
  // where the first background had a SliderColor that is not. Without video, three rows remain:
  // colour, clip and picture.
  EXPECT_EQ(pageRows[0].kind, Kind::Color);
  EXPECT_TRUE(pageRows[0].mqAcessible);
  EXPECT_EQ(pageRows.Count(), 3);
}

namespace {
// One background with its own project, store and image. `bg` keeps pointers to `d` and `project`,
// so both are declared before it. The colour is off by default, so white pixels are those nothing
// was drawn on.
struct Canvas {
  claProject project;
  claDynamicVariables d;
  claBackground bg{&d, QString(), &project, false, claColor(), true, true};
  QImage image{200, 200, QImage::Format_ARGB32_Premultiplied};
  Canvas() {
    image.fill(Qt::white);
    project.Dyn().Assign(u"Retina", false);  // pictures at their own size unless a test says otherwise
  }
  void Paint(qint64 x, qint64 y, qint64 w, qint64 h, qint64 dx = 0, qint64 dy = 0) {
    claGraphics g(image, 1.0);
    bg.Update(g, x, y, w, h, dx, dy);
  }
  QColor At(int x, int y) const { return image.pixelColor(x, y); }
  // Switches the picture on and adds it to the library, then sets its mode and position; nothing
  // is drawn until Paint.
  void Picture(const QImage& picture, qint64 mode, const char* h = "left", const char* v = "top") {
    d.Assign(u"HasBackgroundImage", true);
    d.Assign(u"BackgroundImage", AddPicture(project, picture));
    d.Assign(u"BackgroundImageRepeat", mode);
    d.Assign(u"BackgroundImagePositionHorizontal", QString::fromLatin1(h));
    d.Assign(u"BackgroundImagePositionVertical", QString::fromLatin1(v));
  }
};

// A 30 x 30 picture, red with a black top-left quarter marking where each copy starts.
QImage Marked() {
  QImage image = Solid(30, 30, Qt::red);
  QPainter(&image).fillRect(0, 0, 15, 15, Qt::black);
  return image;
}
}  // namespace

TEST(BackgroundDrawing, TileBlockSizes) {
  claDynamicVariables d;
  claBackground bg(&d, QString(), nullptr, true, claColor(), true, false);
  // Picture size, mode, and the expected block. A small picture is repeated within the block: 30
  // becomes 90 with three copies, 40 becomes 80 with two, and 150 stays single. Mode 2 repeats
  // across only, mode 3 down only, and mode 0 not at all.
  const std::tuple<int, int, qint64, int, int> cases[] = {
      {30, 30, 0, 30, 30}, {30, 30, 1, 90, 90}, {30, 30, 2, 90, 30}, {30, 30, 3, 30, 90}, {150, 40, 1, 150, 80}};
  for (auto [w, h, mode, bw, bh] : cases) {
    bg.CreateBuffer(Solid(w, h, Qt::red), mode);
    EXPECT_EQ(bg.Buffer.size(), QSize(bw, bh)) << w << "x" << h << " mode " << mode;
    EXPECT_EQ(bg.BufferedRepeat, mode);
  }
  QImage seeThrough = Solid(30, 30, Qt::transparent);
  bg.CreateBuffer(seeThrough, 1);
  // The point (45, 45) is in the middle copy of the 90 x 90 block; it must stay clear, or the
  // block would hide the colour beneath a transparent picture.
  EXPECT_EQ(bg.Buffer.pixelColor(45, 45).alpha(), 0);
}

TEST(BackgroundDrawing, ColourFillsOnlyTheRectangle) {
  Canvas c;
  c.d.Assign(u"HasBackgroundColor", true);
  c.d.Assign(u"BackgroundColor", claColor(0, 128, 0));
  c.Paint(10, 10, 50, 40);
  EXPECT_EQ(c.At(10, 10), QColor(0, 128, 0));
  // The rectangle covers 10 to 59 across and 10 to 49 down, so this is its last pixel, and x = 60
  // is already outside.
  EXPECT_EQ(c.At(59, 49), QColor(0, 128, 0));
  EXPECT_EQ(c.At(60, 30), QColor(Qt::white));
}

TEST(BackgroundDrawing, TilesStartAtThePhaseAndStayInsideTheRectangle) {
  Canvas c;
  c.Picture(Marked(), 1);
  c.Paint(20, 20, 100, 100);
  for (int x : {20, 50, 80, 110})
    for (int y : {20, 50, 80, 110}) {
      // 7 units into a copy is in its black quarter and 22 units is in the red part. The copy at
      // 110 is cut off at 120, so its point at 132 is not checked.
      EXPECT_EQ(c.At(x + 7, y + 7), QColor(Qt::black)) << x << "," << y;
      if (x + 22 < 120) EXPECT_EQ(c.At(x + 22, y + 7), QColor(Qt::red)) << x << "," << y;
    }
  EXPECT_EQ(c.At(119, 100), QColor(Qt::red));
  EXPECT_EQ(c.At(120, 60), QColor(Qt::white));
  EXPECT_EQ(c.At(19, 60), QColor(Qt::white));
  // The cache key changes when the image is replaced or altered, so an equal key shows that the
  // block was not built again.
  const qint64 block = c.bg.Buffer.cacheKey();
  c.Paint(20, 20, 100, 100);
  EXPECT_EQ(c.bg.Buffer.cacheKey(), block);  // same picture and mode: the block is reused

  // centred: a 90-unit block in a 100-unit rectangle starts at 5 (then 35, 65, 95)
  c.d.Assign(u"BackgroundImagePositionHorizontal", QStringLiteral("center"));
  c.image.fill(Qt::white);
  c.Paint(0, 0, 100, 100);
  for (int x : {5, 35, 65, 95}) EXPECT_EQ(c.At(x + 2, 7), QColor(Qt::black)) << x;
  // The pattern also continues to the left of the block: the copy starting at -25 shows its column
  // 27 here, which is red.
  EXPECT_EQ(c.At(2, 7), QColor(Qt::red));

  // mode 2: one row only
  c.d.Assign(u"BackgroundImageRepeat", qint64(2));
  c.image.fill(Qt::white);
  c.Paint(0, 0, 100, 100);
  EXPECT_NE(c.bg.Buffer.cacheKey(), block);
  // The copy starting at 35 has its first red column at 50; row 40 lies below the single row of 30
  // units.
  EXPECT_EQ(c.At(50, 10), QColor(Qt::red));
  EXPECT_EQ(c.At(50, 40), QColor(Qt::white));
  // cover leaves the old block in place
  const qint64 rowBlock = c.bg.Buffer.cacheKey();
  c.d.Assign(u"BackgroundImageRepeat", qint64(4));
  c.Paint(0, 0, 100, 100);
  EXPECT_EQ(c.bg.Buffer.cacheKey(), rowBlock);
}

TEST(BackgroundDrawing, SingleCopyHalfSizeForRetinaAndUnknownPositionAtTheEdge) {
  Canvas c;
  c.project.Dyn().Assign(u"Retina", true);
  c.Picture(Solid(200, 100, Qt::blue), 0, "right", "bottom");
  c.Paint(0, 0, 200, 200);
  // Halved for Retina, the 200 x 100 picture covers 100 x 50 units, so at the bottom right it
  // starts at (100, 150). The two white points are just left of it and just above it.
  EXPECT_EQ(c.At(100, 150), QColor(Qt::blue));
  EXPECT_EQ(c.At(199, 199), QColor(Qt::blue));
  EXPECT_EQ(c.At(99, 150), QColor(Qt::white));
  EXPECT_EQ(c.At(150, 149), QColor(Qt::white));

  Canvas edge;
  edge.Picture(Solid(20, 20, Qt::blue), 0, "nowhere", "top");
  edge.Paint(50, 50, 100, 100, 30, 0);  // the reference rectangle starts 30 units left, the unknown word does not
  EXPECT_EQ(edge.At(50, 50), QColor(Qt::blue));
  EXPECT_EQ(edge.At(70, 50), QColor(Qt::white));
}

TEST(BackgroundDrawing, CoverCutsThePictureToFill) {
  Canvas c;
  QImage picture = Solid(200, 100, Qt::red);
  // Red on the left and blue on the right, so the colours tell which part of the picture was cut
  // out.
  QPainter(&picture).fillRect(100, 0, 100, 100, Qt::blue);
  c.Picture(picture, 4, "center", "top");
  c.Paint(0, 0, 100, 100);  // source (50, 0, 100, 100): half red, half blue
  EXPECT_EQ(c.At(25, 50), QColor(Qt::red));
  EXPECT_EQ(c.At(75, 50), QColor(Qt::blue));
  c.d.Assign(u"BackgroundImagePositionHorizontal", QStringLiteral("bogus"));
  c.Paint(0, 0, 100, 100);  // source from the left edge: all red
  EXPECT_EQ(c.At(75, 50), QColor(Qt::red));
  c.Paint(0, 0, 100, 0);  // bad input: a rectangle without height draws nothing and does not fail
}

TEST(BackgroundDrawing, VideoPosterCoversCentredAndPlaceholderWithoutOne) {
  Canvas c;
  c.d.Assign(u"BackgroundHasVideo", true);
  c.Paint(0, 0, 200, 200);  // no poster: translucent blue and the icon in the middle
  // Taken near the corner, away from the icon, so that the centre can be compared with the bare
  // fill.
  const QColor blue = c.At(2, 2);
  EXPECT_EQ(blue.blue(), 255);
  EXPECT_GT(blue.red(), 100);  // white shows through
  EXPECT_NE(c.At(100, 100), blue);

  Canvas small;
  small.d.Assign(u"BackgroundHasVideo", true);
  small.Paint(0, 0, 40, 40);  // smaller than the icon's pixel size: the fill alone
  EXPECT_EQ(small.At(20, 20), small.At(2, 2));

  Canvas poster;
  poster.d.Assign(u"HasBackgroundImage", true);
  // A green picture is switched on as well, so that red at the end proves the poster was drawn
  // over it.
  poster.d.Assign(u"BackgroundImage", AddPicture(poster.project, Solid(10, 10, Qt::green)));
  poster.d.Assign(u"BackgroundHasVideo", true);
  poster.d.Assign(u"BackgroundVideoHasPoster", true);
  QImage posterPicture = Solid(400, 300, Qt::red);
  // Scaled by 200 / 300, the 40 black columns become about 27 units and end near x = -6. A poster
  // that was not centred would show black at the left edge.
  QPainter(&posterPicture).fillRect(0, 0, 40, 300, Qt::black);  // within the part cut off on the left
  poster.d.Assign(u"BackgroundVideoPosterId", AddPicture(poster.project, posterPicture));
  poster.Paint(0, 0, 200, 200);  // drawn at (-33, 0) with 266 x 200 over the picture
  EXPECT_EQ(poster.At(0, 100), QColor(Qt::red));
  EXPECT_EQ(poster.At(199, 199), QColor(Qt::red));
}

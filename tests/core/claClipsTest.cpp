/*
 * Covers clips from file name to finished icon. The name decides the kind, a scan of the folders
 * fills the list, and a loader then makes the icons through a cache on disk. Tests that look at
 * icons must first wait for that loader. The picture and raw bytes of a clip are read separately,
 * on each load call. Most pictures are drawn on the spot in temporary folders, with sizes chosen
 * so that the expected icon size shows which rule was applied.
 */
#include "claClips.h"
#include "support/claWaitFor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Returns nothing because the ASSERT macros need a void function. A failure leaves just this
// helper, and the calling test carries on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
}

void SavePicture(const QString& path, QSize size) {
  QImage picture(size, QImage::Format_ARGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(path));
}
}  // namespace

// The last part before the extension decides, in any case. "Sky.background.blue.jpg" ends in
// "blue" and is a plain picture, and "counter" without an extension is one too.
TEST(Clips, TheFileNameGivesTheKind) {
  const struct {
    const char* name;
    claClip::Kind kind;
  } cases[] = {
      {"Sun.png", claClip::Kind::Picture},
      {"Sun.50.png", claClip::Kind::Picture},
      {"Digits.counter.png", claClip::Kind::Counter},
      {"Digits.COUNTER.png", claClip::Kind::Counter},
      {"counter.png", claClip::Kind::Counter},
      {"background.jpg", claClip::Kind::Background},
      {"Sky.Background.jpg", claClip::Kind::Background},
      {"Sky.background.blue.jpg", claClip::Kind::Picture},
      {"counter", claClip::Kind::Picture},
  };
  for (const auto& c : cases) EXPECT_EQ(claClip::KindOf(QString::fromLatin1(c.name)), c.kind) << c.name;
}

// Every kind is a clip of the library, but only the picture clips are what the palettes list; the
// counter and background popups count theirs apart and find a stored choice by file name.
TEST(Clips, AScanKeepsEveryKindApartAndLoadsEveryIcon) {
  QTemporaryDir folder, cache;
  SavePicture(folder.filePath("Sun.png"), {120, 60});
  SavePicture(folder.filePath("Digits.counter.png"), {200, 20});
  SavePicture(folder.filePath("Sky.background.jpg"), {80, 80});
  // The next three entries must be left out: a hidden file, a file that is no picture, and a
  // folder whose name ends like one.
  SavePicture(folder.filePath(".Hidden.png"), {10, 10});
  WriteFile(folder.filePath("notes.txt"), "not a clip");
  ASSERT_TRUE(QDir(folder.path()).mkdir("Sub.png"));
  // A link is the clip of the file it points to, under that file's name and kind.
  QTemporaryDir elsewhere;
  SavePicture(elsewhere.filePath("Moon.background.png"), {40, 40});
  ASSERT_TRUE(QFile::link(elsewhere.filePath("Moon.background.png"), folder.filePath("Linked.png")));

  claClips clips;
  clips.LoadClips({folder.path()}, cache.path());
  EXPECT_EQ(clips.Clip.size(), 5u);  // the empty slot and four clips
  // Stops the test here on a mismatch, since the picture at index 1 is dereferenced below. Picture
  // indexes start at 1, and one past the end gives null.
  ASSERT_EQ(clips.TotalClipsPicture(), 1);
  EXPECT_EQ(clips.TotalClipsCounter(), 1);
  // Sky and the linked Moon. The link's own name, "Linked.png", would have made it a picture.
  EXPECT_EQ(clips.TotalClipsBackground(), 2);
  claClip* linked = clips.ClipNamed("Moon.background.png");
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->Name, "Moon");
  // Both sides are canonical paths, because the temporary folder may itself be reached through a
  // link.
  EXPECT_EQ(linked->File, QFileInfo(elsewhere.filePath("Moon.background.png")).canonicalFilePath());
  EXPECT_EQ(clips.PictureClip(1)->Name, "Sun");
  EXPECT_EQ(clips.PictureClip(2), nullptr);

  claClip* counter = clips.ClipNamed("digits.COUNTER.png");
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->Type, claClip::Kind::Counter);
  EXPECT_EQ(counter->Name, "Digits");
  EXPECT_EQ(clips.ClipNamed("Missing.png"), nullptr);

  clips.WaitForIcons();
  ASSERT_TRUE(WaitFor([&] { return bool(clips.LoaderFinished); }, kEventTurn, "the clips' loader to finish"));
  // Starts at 1 because slot 0 is the empty one and has no clip to dereference.
  for (size_t i = 1; i < clips.Clip.size(); ++i) EXPECT_FALSE(clips.Clip[i]->Icon.isNull()) << clips.Clip[i]->Name.toStdString();
}

TEST(Clips, LoadingReadsTheContentAgainAndSaysWhatFailed) {
  QTemporaryDir folder;
  claClip counter{"Digits", {}, folder.filePath("Digits.counter.png"), claClip::Kind::Counter};
  SavePicture(counter.File, {200, 20});
  QString error;
  ASSERT_TRUE(counter.CallLoad(&error)) << error.toStdString();
  EXPECT_EQ(counter.Image.size(), QSize(200, 20));
  // Media holds the bytes of the file as they are on disk, not a new encoding of the decoded
  // image.
  EXPECT_EQ(counter.Media, [&] { QFile f(counter.File); f.open(QIODevice::ReadOnly); return f.readAll(); }());

  // Nothing is remembered between loads: a changed file is read again.
  SavePicture(counter.File, {100, 10});
  ASSERT_TRUE(counter.CallLoad(&error));
  EXPECT_EQ(counter.Image.size(), QSize(100, 10));

  // The file can still be opened but not decoded, and the message has to name it. Removing the
  // file below tests the other failure, where there is nothing to open.
  WriteFile(counter.File, "damaged");
  EXPECT_FALSE(counter.CallLoad(&error));
  EXPECT_TRUE(error.contains("Digits.counter.png"));
  QFile::remove(counter.File);
  // Emptied so that the text of the previous failure cannot satisfy the next check.
  error.clear();
  EXPECT_FALSE(counter.CallLoad(&error));
  EXPECT_TRUE(error.contains("cannot be read"));

  // A picture clip is read the same way, by the drag that uses it.
  claClip picture{"Sun", {}, folder.filePath("Sun.png")};
  SavePicture(picture.File, {30, 20});
  EXPECT_TRUE(picture.CallLoad(&error)) << error.toStdString();
  EXPECT_FALSE(picture.Media.isEmpty());
  EXPECT_EQ(picture.Image.size(), QSize(30, 20));
}

// Two folders' "Star.png" must not show each other's icon.
TEST(Clips, TheIconCacheKeepsClipsOfTheSameNameInTwoFoldersApart) {
  QTemporaryDir one, two, cache;
  SavePicture(one.filePath("Star.png"), {40, 20});
  SavePicture(two.filePath("Star.png"), {20, 40});
  // Both clips of the same date: a cache keyed by the name alone would answer the first icon twice.
  const QDateTime date = QFileInfo(one.filePath("Star.png")).lastModified();
  // Qt sets a file time only through an open file, hence the handle.
  QFile second(two.filePath("Star.png"));
  ASSERT_TRUE(second.open(QIODevice::ReadWrite));
  ASSERT_TRUE(second.setFileTime(date, QFileDevice::FileModificationTime));
  second.close();
  EXPECT_NE(claClips::CacheEntryName(one.filePath("Star.png")), claClips::CacheEntryName(two.filePath("Star.png")));
  // Both pictures are within the size limit and keep their size, so 40x20 against 20x40 tells
  // whose icon came back.
  EXPECT_EQ(claClips::IconThroughCache(one.filePath("Star.png"), cache.path()).size(), QSize(40, 20));
  EXPECT_EQ(claClips::IconThroughCache(two.filePath("Star.png"), cache.path()).size(), QSize(20, 40));
  // Now both from the cache.
  EXPECT_EQ(claClips::IconThroughCache(one.filePath("Star.png"), cache.path()).size(), QSize(40, 20));
  EXPECT_EQ(claClips::IconThroughCache(two.filePath("Star.png"), cache.path()).size(), QSize(20, 40));
  // Four requests leave two files, one for each clip.
  EXPECT_EQ(QDir(cache.path()).entryList(QDir::Files).size(), 2);
}

// A damaged cache entry must not leave the clip without icon at every start.
TEST(Clips, AnUnreadableCacheEntryIsMadeAgain) {
  QTemporaryDir folder, cache;
  const QString clip = folder.filePath("Moon.png");
  SavePicture(clip, {30, 30});
  const QString entry = QDir(cache.path()).filePath(claClips::CacheEntryName(clip));
  WriteFile(entry, "not a png");
  {
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Given the clip's own date, the entry does not look outdated, so its unreadable content is
    // what must cause the new one.
    ASSERT_TRUE(f.setFileTime(QFileInfo(clip).lastModified(), QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(claClips::IconThroughCache(clip, cache.path()).size(), QSize(30, 30));
  EXPECT_FALSE(QImage(entry, "PNG").isNull()) << "the entry was written anew";
}

TEST(Clips, ASecondScanAddsNoDuplicatesAndAClipThatFailsDoesNotStopTheLoader) {
  QTemporaryDir folder, cache;
  WriteFile(folder.filePath("Broken.png"), "no picture at all");
  SavePicture(folder.filePath("Sun.png"), {10, 10});
  claClips clips;
  clips.LoadClips({folder.path()}, cache.path());
  clips.LoadClips({folder.path()}, cache.path());
  // The empty slot and two clips, the same as after one scan. The broken file counts as a picture
  // because the kind comes from the name, not the content.
  EXPECT_EQ(clips.Clip.size(), 3u);
  EXPECT_EQ(clips.TotalClipsPicture(), 2);
  clips.WaitForIcons();
  ASSERT_TRUE(WaitFor([&] { return bool(clips.LoaderFinished); }, kEventTurn, "the clips' loader to finish"));
  // Handles events still queued on this thread before the icons are looked at.
  QCoreApplication::processEvents();
  EXPECT_TRUE(clips.ClipNamed("Broken.png")->Icon.isNull());
  EXPECT_FALSE(clips.ClipNamed("Sun.png")->Icon.isNull());
}

// A picture is shrunk until its longer side is 60 and is never enlarged: 61x200 gives 61*60/200 =
// 18.3, so 18x60. For 1000x1 the height falls to 0 and there is no icon. A 320x45 counter strip at
// 205 wide is 28.8 high, cut to 28, and its first two digits take 64*205/320 = 41. Backgrounds
// give 32x32 whatever their size.
TEST(Clips, IconSizesOfEachKind) {
  struct Case {
    QSize picture;
    claClip::Kind kind;
    QSize icon;  // empty: no icon
  } cases[] = {
      {{120, 30}, claClip::Kind::Picture, {60, 15}},   {{30, 120}, claClip::Kind::Picture, {15, 60}},
      {{200, 100}, claClip::Kind::Picture, {60, 30}},  {{50, 50}, claClip::Kind::Picture, {50, 50}},
      {{61, 200}, claClip::Kind::Picture, {18, 60}},   {{1000, 1}, claClip::Kind::Picture, {}},
      {{320, 45}, claClip::Kind::Counter, {41, 28}},   {{405, 60}, claClip::Kind::Counter, {41, 28}},
      {{8, 16}, claClip::Kind::Counter, {41, 82}},     {{20, 10}, claClip::Kind::Background, {32, 32}},
      {{500, 400}, claClip::Kind::Background, {32, 32}},
  };
  for (const Case& c : cases) {
    QImage picture(c.picture, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const QImage icon = claClip::MakeIcon(picture, c.kind);
    // A null image reports 0x0 while a default QSize is -1x-1, so the null case is mapped to match
    // the empty table entry.
    EXPECT_EQ(icon.isNull() ? QSize() : icon.size(), c.icon)
        << c.picture.width() << "x" << c.picture.height() << " kind " << int(c.kind);
  }
  EXPECT_TRUE(claClip::MakeIcon(QImage(), claClip::Kind::Counter).isNull());

  // The counter strip is drawn 205 wide for the first two of its 32-pixel digits; the background's
  // smaller picture leaves the rest of the icon clear.
  QImage small(20, 10, QImage::Format_ARGB32);
  small.fill(Qt::red);
  const QImage background = claClip::MakeIcon(small, claClip::Kind::Background);
  // The last pixel of the 20x10 picture is opaque, and its neighbours to the right and below are
  // clear.
  EXPECT_EQ(qAlpha(background.pixel(19, 9)), 255);
  EXPECT_EQ(qAlpha(background.pixel(20, 9)), 0);
  EXPECT_EQ(qAlpha(background.pixel(19, 10)), 0);
  QImage strip(320, 45, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  // Paints everything from the third digit on, leaving the first 64 columns transparent.
  for (int y = 0; y < 45; ++y)
    for (int x = 64; x < 320; ++x) strip.setPixel(x, y, qRgb(255, 0, 0));
  const QImage counter = claClip::MakeIcon(strip, claClip::Kind::Counter);
  // Column 38 of 41 comes from about column 59 of the strip, still in the second digit. Had the
  // whole strip been squeezed in, it would come from about column 296, which is red.
  EXPECT_EQ(qAlpha(counter.pixel(38, 14)), 0) << "only the first two digits, which are clear here";
}

/*
 * Checks how a picture file becomes an item that can be dragged onto a page. A clip takes its size
 * from the picture's pixels and the percentage in the file name; MakeObject or PrepareDrag then
 * builds the item, whose picture bytes lie in the library of the drag store. That store is reached
 * through Host() and outlives a single test, so DragEnded is called to empty it, and the counts
 * hold only from there.
 */
#include "claClipPicture.h"
#include "claClips.h"
#include "claException.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claMedia.h"
#include "claPageItem.h"
#include "claToolItem.h"
#include "claTools.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(claToolItemClip, TheNamesSizePercentageIsHeldWithinItsBounds) {
  struct Case {
    // In these cases the percentage counts when it stands alone between the base name and the
    // extension: "Logo.50.png" gives 50, while "50.png" and "a.b.25.png" give 100. A number out of
    // range is moved to 1 or 1000, even one too long for 64 bits; a word gives 100.
    const char* name;
    qint64 percent;
  } cases[] = {{"Logo.png", 100},       {"Logo.50.png", 50},    {"Logo.1.png", 1},        {"Logo.0.png", 1},
               {"Logo.-20.png", 1},     {"Logo.1000.png", 1000}, {"Logo.100000.png", 1000}, {"Logo.big.png", 100},
               {"a.b.25.png", 100},      {"50.png", 100},        {"Logo.99999999999999999999.png", 1000}};
  for (const Case& c : cases) EXPECT_EQ(claToolItemClip::SizePercent(QString::fromLatin1(c.name)), c.percent) << c.name;

  struct Size {
    // Each side is scaled and limited by itself to 1 through 10000. 3 x 1 at 50 percent would be
    // 1.5 x 0.5 and becomes 1 x 1; 5000 x 40 at 1000 percent becomes 10000 x 400, so the
    // proportions are lost at the limit.
    QSize pixels;
    qint64 percent;
    QSize scaled;
  } sizes[] = {{{600, 300}, 50, {300, 150}},
               {{3, 1}, 50, {1, 1}},
               {{1, 1}, 1, {1, 1}},
               {{5000, 40}, 1000, {10000, 400}},
               {{20000, 20000}, 100, {10000, 10000}}};
  for (const Size& s : sizes) EXPECT_EQ(claToolItemClip::ScaledSize(s.pixels, s.percent), s.scaled);
}

TEST(claToolItemClip, APictureClipDragsAtItsPercentageAndOneThatDoesNotDecodeStartsNoDrag) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString logo = dir.filePath("Logo.50.png");
  QImage picture(200, 100, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(logo));
  claToolItemClip clip(claClip{"Logo", {}, logo});
  EXPECT_EQ(clip.Width, 100);
  EXPECT_EQ(clip.Height, 50);
  std::any object = clip.MakeObject();
  ASSERT_TRUE(object.has_value());
  // The cast yields a reference into `object`, so `object` has to stay alive while `item` is used.
  const auto& item = std::any_cast<claParkedItem&>(object);
  ASSERT_TRUE(item && *item);
  // The size reset returns to the size the clip came at; the source is the whole picture.
  const claDynamicVariables& d = (*item)->Dyn();
  EXPECT_EQ(d.GetInt(u"Width"), 100);
  EXPECT_EQ(d.GetInt(u"Height"), 50);
  EXPECT_EQ(d.GetInt(u"OrginalWidth"), 100);
  EXPECT_EQ(d.GetInt(u"OrginalHeight"), 50);
  EXPECT_EQ(d.GetInt(u"SourceWidth"), 200);
  EXPECT_EQ(d.GetInt(u"SourceHeight"), 100);
  EXPECT_TRUE(d.GetBool(u"KeepAspectRatio"));
  EXPECT_TRUE(d.GetBool(u"HasPicture"));
  // FileId is a key of the drag store's library, so the picture is looked up there, and before
  // DragEnded removes it.
  EXPECT_EQ(Host().DragItem().Media().GetPicture(d.GetInt(u"FileId"), 0, 0).size(), QSize(200, 100));
  Host().DragItem().DragEnded();

  const QString broken = dir.filePath("Broken.png");
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture");
  }
  claToolItemClip bad(claClip{"Broken", {}, broken});
  EXPECT_FALSE(bad.MakeObject().has_value());
}

// Repeated drags of clips must not pile their bytes up in the drag store.
TEST(claToolItemClip, TheParkedItemAndItsBytesGoWhenTheDragEnds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString logo = dir.filePath("Logo.png");
  QImage picture(20, 10, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(logo));
  claDragItemStore& store = Host().DragItem();
  // Drops whatever an earlier test left parked, so that the counts below start from nothing.
  store.DragEnded();
  claToolItemClip clip(claClip{"Logo", {}, logo});
  for (int drag = 0; drag < 3; ++drag) {
    store.AddItem(clip.MakeObject());
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Media().Count(), 1);
    store.DragEnded();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Media().Count(), 0);
  }
}

// The library's clip is read once for the run: a second drag takes the same bytes from memory,
// and the drag store keeps one entry for them.
TEST(claToolItemClip, TheLibrarysClipIsReadOnceAndItsDragIsCentredOnThePointer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString logo = dir.filePath("logo.33.png");
  QImage picture(301, 200, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(logo));
  claClipPicture clip(logo);
  claDragItemStore& store = Host().DragItem();
  store.DragEnded();

  claToolItemClip first(clip);
  // 33 percent of 301 x 200 is 99.33 x 66, and the fraction is dropped.
  EXPECT_EQ(first.Width, 99);
  EXPECT_EQ(first.Height, 66);
  ASSERT_FALSE(clip.Media.isEmpty());
  // Creating the first tool item has filled clip.Media, so the file can go; both drags below must
  // manage with those bytes.
  ASSERT_TRUE(QFile::remove(logo));
  claToolDrag drag = first.PrepareDrag(QPoint(500, 300));
  ASSERT_TRUE(drag.data);
  // Half of 99 x 66 is 49.5 x 33: from the pointer at (500, 300) the corner comes to (450.5, 267),
  // which lands on 450.
  EXPECT_EQ(drag.rect, QRect(450, 267, 99, 66));
  EXPECT_EQ(drag.picture.size(), QSize(99, 66)) << "the clip at the item's size, drawn without a document";
  EXPECT_EQ(claDragItemStore::DropSize(*drag.data), QSize(99, 66));

  claToolItemClip second(clip);
  claToolDrag again = second.PrepareDrag(QPoint(0, 0));
  ASSERT_TRUE(again.data) << "the file is gone, the clip's bytes are not";
  auto fileId = [&](const QString& key) {
    const std::any value = store.GetItem(key);
    return (*std::any_cast<claParkedItem>(value))->Dyn().GetInt(u"FileId");
  };
  EXPECT_EQ(fileId(drag.key), fileId(again.key));
  EXPECT_EQ(store.Media().Count(), 1);
  store.DragEnded();

  // A clip whose file cannot be read tells why and parks nothing.
  claClipPicture missing(dir.filePath("gone.png"));
  claToolItemClip none(missing);
  EXPECT_THROW(none.PrepareDrag(QPoint(0, 0)), claIOException);
  EXPECT_EQ(store.Count(), 0);
}

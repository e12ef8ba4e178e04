#include "claClips.h"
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
    const char* name;
    qint64 percent;
  } cases[] = {{"Logo.png", 100},       {"Logo.50.png", 50},    {"Logo.1.png", 1},        {"Logo.0.png", 1},
               {"Logo.-20.png", 1},     {"Logo.1000.png", 1000}, {"Logo.100000.png", 1000}, {"Logo.big.png", 100},
               {"a.b.25.png", 25},      {"50.png", 100},        {"Logo.99999999999999999999.png", 100}};
  for (const Case& c : cases) EXPECT_EQ(claToolItemClip::SizePercent(QString::fromLatin1(c.name)), c.percent) << c.name;

  struct Size {
    QSize pixels;
    qint64 percent;
    QSize scaled;
  } sizes[] = {{{600, 300}, 50, {300, 150}},
               {{3, 1}, 50, {2, 1}},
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
  const auto& item = std::any_cast<claParkedItem&>(object);
  ASSERT_TRUE(item && *item);
  EXPECT_EQ((*item)->Dyn().GetInt(u"OrginalWidth"), 200);
  EXPECT_EQ((*item)->Dyn().GetInt(u"OrginalHeight"), 100);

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

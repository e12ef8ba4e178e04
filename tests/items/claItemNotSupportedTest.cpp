#include "../model/ItemFixture.h"
#include "claItemNotSupported.h"
#include "claUndoManager.h"

#include <gtest/gtest.h>

namespace {

// A record of a later version's item type.
QByteArray NewerItem(const QByteArray& type) {
  claDynamicVariables record;
  record.Assign(u"Id", qint64(40));
  record.Assign(u"ModelFileId", qint64(2));
  record.Assign(u"HelperFile3", qint64(3));
  record.Assign(u"PosterPicture", qint64(4));
  record.Assign(u"Speed", qint64(5));       // a number, not a media key
  record.Assign(u"CaptionFile", "name.txt");  // a text: names no entry
  record.Assign(u"BackgroundImage", qint64(6));
  return OneRecord(type, record);
}
}  // namespace

TEST(ItemNotSupported, IntegerKeysThatMayNameMediaCountAsUsedOnce) {
  struct Case {
    const char* type;
  } cases[] = {{"Hologram"}, {"Comments"}};  // a type of a later version, and a retired one
  for (const Case& c : cases) {
    ItemFixture f;
    const auto items = f.Load(NewerItem(c.type));
    ASSERT_TRUE(dynamic_cast<claItemNotSupported*>(items[1].get())) << c.type;
    claUsedMedia used;
    items[1]->CallUseMedia(&used);
    EXPECT_EQ(used.GetCounter(2), 1) << c.type;
    EXPECT_EQ(used.GetCounter(3), 1) << c.type;
    EXPECT_EQ(used.GetCounter(4), 1) << c.type;
    EXPECT_EQ(used.GetCounter(5), 0) << c.type;
    EXPECT_EQ(used.GetCounter(40), 0) << c.type;  // the item's own id
    EXPECT_EQ(used.GetCounter(6), 1) << c.type;   // the background part counts it, nothing twice
  }
}

TEST(ItemNotSupported, PruningBeforeASaveKeepsTheFilesAPlaceholderNames) {
  ItemFixture f;
  claMedia& media = f.project.Media();
  for (const char* name : {"unused.bin", "model.obj", "helper.mtl", "poster.png", "speed.bin"})
    media.InsertMedia(QByteArray(name), QString::fromLatin1(name), QImage(), QString());
  auto page = std::make_unique<claPage>(&f.project, nullptr, f.project.GetId(), 0, QStringLiteral("p"));
  page->Area.push_back(std::make_unique<claPageArea>(&f.project, nullptr, f.project.GetId(), "A"));
  auto items = f.Load(NewerItem("Hologram"));
  page->Area[1]->Item().push_back(std::move(items[1]));
  f.project.Page.push_back(std::move(page));
  f.project.UndoManager()->StopStep(QStringLiteral("UndoDelete"));
  media.DeleteNotUsedMedia();
  EXPECT_EQ(media.Keys(), (QList<qint64>{2, 3, 4}));

  // Saved and read again, the record still names the same entries.
  const QByteArray saved = f.Save(f.project.Page[1]->Area[1]->Item());
  const auto again = f.Load(saved);
  EXPECT_EQ(again[1]->Dyn().GetString(u"Type"), "Hologram");
  EXPECT_EQ(again[1]->Dyn().GetInt(u"ModelFileId"), 2);
  EXPECT_EQ(again[1]->Dyn().GetInt(u"HelperFile3"), 3);
}

/*
 * Checks the clipboard's single slot and the store that parks dragged values under generated keys.
 * A value's key travels in the mime data, the value itself stays in the store until the drag ends,
 * and the last test asks a host for its shared instances of both.
 */
#include "claClipboard.h"
#include "claHost.h"
#include "claDragItemStore.h"
#include "claMedia.h"

#include <QMimeData>
#include <gtest/gtest.h>

TEST(Clipboard, HoldsOneValueUnderItsTypeName) {
  claClipboard clip;
  EXPECT_FALSE(clip.Contains(QStringLiteral("PageItem")));
  // With nothing stored, the null type name matches while a real one does not.
  EXPECT_TRUE(clip.Contains(QString()));
  clip.SetItem(1, QStringLiteral("PageItem"));
  clip.SetItem(std::make_shared<QString>(QStringLiteral("area")), QStringLiteral("PageArea"));
  EXPECT_FALSE(clip.Contains(QStringLiteral("PageItem")));
  EXPECT_TRUE(clip.Contains(QStringLiteral("pagearea")));
  EXPECT_EQ(*std::any_cast<std::shared_ptr<QString>>(clip.GetItem()), QStringLiteral("area"));
  const qsizetype mediaBefore = clip.Media().Count();
  clip.Clear();
  EXPECT_FALSE(clip.GetItem().has_value());
  EXPECT_FALSE(clip.Contains(QStringLiteral("PageArea")));
  // Clearing drops the value and its type name but leaves the media count alone.
  EXPECT_EQ(clip.Media().Count(), mediaBefore);
}

TEST(DragItemStore, KeysCountUpAndValuesAreReleasedWhenTheDragEnds) {
  claDragItemStore store;
  auto object = std::make_shared<int>(7);
  std::weak_ptr<int> watch = object;
  const QString first = store.AddItem(object);
  // From here the store holds the only strong reference, so the weak pointer expires exactly when
  // the store lets go.
  object.reset();
  const QString second = store.AddItem(2);
  EXPECT_EQ(first, QStringLiteral("SolvantoDragItem1"));
  EXPECT_EQ(second, QStringLiteral("SolvantoDragItem2"));
  // Keys are found without regard to case.
  EXPECT_EQ(*std::any_cast<std::shared_ptr<int>>(store.GetItem(QStringLiteral("solvantodragitem1"))), 7);
  EXPECT_FALSE(store.GetItem(QStringLiteral("SolvantoDragItem9")).has_value());
  store.RemoveItem(QStringLiteral("SolvantoDragItem9"));
  EXPECT_EQ(store.Count(), 2);

  // A drag that cannot even start (no drag object) still releases what was parked for it.
  store.Drag(nullptr);
  EXPECT_EQ(store.Count(), 0);
  EXPECT_TRUE(watch.expired());
  // Numbering goes on after a release, so a key left over from an earlier drag cannot reach a
  // newer value.
  EXPECT_EQ(store.AddItem(3), QStringLiteral("SolvantoDragItem3"));
}

TEST(DragItemStore, KeysTravelAsPrivateRawData) {
  QMimeData data;
  claDragItemStore::AddKey(data, QStringLiteral("SolvantoDragItem1"));
  claDragItemStore::AddKey(data, QStringLiteral("SolvantoDragItem2"));
  EXPECT_EQ(claDragItemStore::Keys(data), (QStringList{"SolvantoDragItem1", "SolvantoDragItem2"}));
  QMimeData other;
  other.setText(QStringLiteral("SolvantoDragItem1"));
  // Plain text that looks like a key is not taken for one.
  EXPECT_TRUE(claDragItemStore::Keys(other).isEmpty());
}

// Tools and workers without an application still share one clipboard and drag store per host.
TEST(Clipboard, DefaultHostMakesOneClipboardAndDragStore) {
  claHost host;
  claClipboard& clipboard = host.ClipBoard();
  EXPECT_EQ(&host.ClipBoard(), &clipboard);
  EXPECT_EQ(&host.DragItem(), &host.DragItem());
  EXPECT_FALSE(clipboard.Contains(QString::fromLatin1(claClipboard::kPageArea)));
}

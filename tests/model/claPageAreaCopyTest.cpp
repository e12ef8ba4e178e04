/*
 * Checks what Duplicate carries over when a page area is copied within a project, into another
 * project, or by way of a clipboard library. The caller names the target project, the source and
 * target media libraries, an id and a name. An id of 0 asks for new ids for the area and its
 * items, any other id used here keeps them all. Picture ids are valid within one library, so a
 * copy between libraries has to bring the pictures along and store the ids they have in the
 * target.
 */
#include "AreaFixture.h"
#include "claAlignmentGuide.h"
#include "claException.h"
#include "claMedia.h"

#include <QDateTime>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The bytes need not be a real image: these tests depend on an entry's content and on the returned
// id, which they store in picture properties.
qint64 AddPicture(claMedia& media, const char* bytes, const char* name) {
  return media.InsertMedia(QByteArray(bytes), QString::fromLatin1(name), QImage(), QString());
}

// Divides by 1000.0 to get seconds with a fraction, the unit claDate is compared in.
double Now() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

}  // namespace

TEST(PageAreaCopy, ANewCopyTakesNewIdsThroughoutAndAnExactCopyKeepsThemAll) {
  AreaFixture f;
  auto area = f.NewArea(0, QStringLiteral("Named"));
  f.AddItem(*area, 0);
  f.AddItem(*area, 1);
  // Both spaces are filled, so this call appends the empty one that editing keeps at the end. That
  // is why the copy is expected to have three spaces.
  area->SkipToSpace(0);
  const qint64 sourceId = area->Id();
  // Items are read from index 1, since a space with a single item holds it there and not at index
  // 0.
  const qint64 itemIds[] = {area->Space[0]->Item[1]->Dyn().GetInt(u"Id"), area->Space[1]->Item[1]->Dyn().GetInt(u"Id")};

  auto fresh = area->Duplicate(&f.project, &f.project.Media(), &f.project.Media(), 0, QString());
  EXPECT_GT(fresh->Id(), itemIds[1]);
  EXPECT_EQ(fresh->Dyn().GetString(u"Name"), QString());  // an empty name is written too
  ASSERT_EQ(fresh->Space.size(), 3u);
  for (size_t s = 0; s < 2; ++s) {
    const qint64 id = fresh->Space[s]->Item[1]->Dyn().GetInt(u"Id");
    EXPECT_GT(id, fresh->Id() - 1);
    EXPECT_NE(id, itemIds[s]);
    // A space points back to its area; one still pointing at the source would be left dangling
    // once the source is destroyed.
    EXPECT_EQ(fresh->Space[s]->Parent(), fresh.get());
  }

  auto exact = area->Duplicate(&f.project, &f.project.Media(), &f.project.Media(), sourceId, QStringLiteral("Named"));
  EXPECT_EQ(exact->Id(), sourceId);
  EXPECT_EQ(exact->Space[0]->Item[1]->Dyn().GetInt(u"Id"), itemIds[0]);
  EXPECT_EQ(exact->Space[1]->Item[1]->Dyn().GetInt(u"Id"), itemIds[1]);
  EXPECT_EQ(exact->Dyn().GetString(u"Name"), QStringLiteral("Named"));
}

TEST(PageAreaCopy, TheCopyShowsTheSameSpaceHasTheSameGuidesAndAFreshDateAndLeavesTheSourceAlone) {
  AreaFixture f;
  auto area = f.NewArea();
  for (size_t s = 0; s < 3; ++s) f.AddItem(*area, s);
  area->SkipToSpace(2);
  area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(40, 1));
  area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(7, 0));
  // A date far in the past, so that a copied date cannot pass for a fresh one. The check below
  // allows five seconds for the copying itself.
  area->Dyn().Assign(u"ModificationDate", claDate{1000.0});
  area->Dyn().Assign(u"Width", qint64(640));
  area->Selected.push_back(area->Item()[1].get());
  // The record is taken after the last change to the source, so any difference at the end must
  // come from Duplicate.
  const QByteArray before = f.Save(*area);

  auto copy = area->Duplicate(&f.project, &f.project.Media(), &f.project.Media(), 0, QString());
  EXPECT_EQ(copy->SpacePos, 2);
  // The source has one more entry here, the selected item; the selection is not copied.
  EXPECT_EQ(copy->Selected.size(), 1u);
  // Two guides were added and three entries are expected, because the list starts with one of its
  // own. The added ones are at 1 and 2.
  ASSERT_EQ(copy->AlignmentGuide.size(), 3u);
  EXPECT_EQ(copy->AlignmentGuide[1]->Pos, 40);
  EXPECT_EQ(copy->AlignmentGuide[1]->Alignment, 1);
  EXPECT_EQ(copy->AlignmentGuide[2]->Pos, 7);
  EXPECT_NE(copy->AlignmentGuide[1].get(), area->AlignmentGuide[1].get());
  EXPECT_EQ(copy->Dyn().GetInt(u"Width"), 640);
  EXPECT_GE(copy->Dyn().GetDate(u"ModificationDate").seconds, Now() - 5);
  EXPECT_EQ(f.Save(*area), before);
}

TEST(PageAreaCopy, WithinOneLibraryNoMediaEntryIsAdded) {
  AreaFixture f;
  claMedia& media = f.project.Media();
  auto area = f.NewArea();
  area->Dyn().Assign(u"BackgroundImage", AddPicture(media, "background", "b.png"));
  area->Dyn().Assign(u"MultiSpaceLeftPictureId", AddPicture(media, "left", "l.png"));
  area->Dyn().Assign(u"MultiSpaceRightPictureHoverPicture", AddPicture(media, "hover", "h.png"));
  const qsizetype count = media.Count();
  auto copy = area->Duplicate(&f.project, &media, &media, 0, QString());
  EXPECT_EQ(media.Count(), count);
  EXPECT_EQ(copy->Dyn().GetInt(u"BackgroundImage"), area->Dyn().GetInt(u"BackgroundImage"));
  EXPECT_EQ(copy->Dyn().GetInt(u"MultiSpaceLeftPictureId"), area->Dyn().GetInt(u"MultiSpaceLeftPictureId"));
}

TEST(PageAreaCopy, IntoAnotherProjectThePicturesAndButtonEffectsMediaMoveAlong) {
  AreaFixture from, into;
  claMedia& source = from.project.Media();
  claMedia& target = into.project.Media();
  // The target already holds these bytes under another name. The copy must refer to this entry, so
  // pictures are matched by content and not by file name.
  const qint64 sameContent = AddPicture(target, "right", "already-there.png");
  auto area = from.NewArea();
  area->Dyn().Assign(u"BackgroundImage", AddPicture(source, "background", "b.png"));
  area->Dyn().Assign(u"MultiSpaceLeftPictureId", AddPicture(source, "left", "l.png"));
  area->Dyn().Assign(u"MultiSpaceRightPictureId", AddPicture(source, "right", "r.png"));
  // The effects parts copy their state pictures only where the owner created those keys.
  area->Dyn().Assign(u"MultiSpaceLeftPictureHoverPicture", AddPicture(source, "hover", "h.png"));
  area->Dyn().Assign(u"BlogLinkHoverPicture", qint64(99));  // not named by the copy: stays as it was

  auto copy = area->Duplicate(&into.project, &source, &target, 0, QString());
  const claDynamicVariables& d = copy->Dyn();
  for (const char16_t* key : {u"BackgroundImage", u"MultiSpaceLeftPictureId", u"MultiSpaceLeftPictureHoverPicture"}) {
    ASSERT_TRUE(target.HasEntry(d.GetInt(key))) << QString::fromUtf16(key).toStdString();
  }
  EXPECT_EQ(d.GetInt(u"MultiSpaceRightPictureId"), sameContent);
  EXPECT_EQ(d.GetInt(u"BlogLinkHoverPicture"), 99);
  EXPECT_EQ(copy->Base(), &into.project);
}

TEST(PageAreaCopy, AMissingPictureBecomesNone) {
  AreaFixture from, into;
  auto area = from.NewArea();
  // No entry with this id was added to the source library, so there is nothing to bring along, and
  // the copy must get 0 instead of a dangling id.
  area->Dyn().Assign(u"MultiSpaceLeftPictureId", qint64(4711));
  auto copy = area->Duplicate(&into.project, &from.project.Media(), &into.project.Media(), 0, QString());
  EXPECT_EQ(copy->Dyn().GetInt(u"MultiSpaceLeftPictureId"), 0);
}

TEST(PageAreaCopy, TheClipboardCopyNeedsNoProjectButANewCopyDoes) {
  AreaFixture f;
  auto area = f.NewArea();
  f.AddItem(*area, 0);
  // A library without a project serves as the clipboard. Keeping the ids works without one,
  // whereas new ids come from a project's counter, so an id of 0 with no project must throw.
  claMedia clipboard(nullptr);
  auto parked = area->Duplicate(nullptr, &f.project.Media(), &clipboard, area->Id(), QString());
  EXPECT_EQ(parked->Id(), area->Id());
  EXPECT_EQ(parked->Base(), nullptr);
  EXPECT_EQ(parked->Space[0]->Count(), 1);
  EXPECT_THROW(area->Duplicate(nullptr, &f.project.Media(), &clipboard, 0, QString()), claNilObjectException);
  // Pasting gives it back to a project with new ids.
  auto pasted = parked->Duplicate(&f.project, &clipboard, &f.project.Media(), 0, QString());
  EXPECT_NE(pasted->Id(), area->Id());
}

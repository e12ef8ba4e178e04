// The property panels of the audio and video, breadcrumb and sitemap and social sharing items, as
// rows: which rows each kind offers, and that a choice of kind rebuilds the panel.
#include "PictureFixture.h"

#include "claPropertyRows.h"
#include "claPropertySections.h"

#include <gtest/gtest.h>

using namespace picture_fixture;

namespace {
// The keys of the item's own last section, with "!" in front of a row that rebuilds the panel.
QStringList Keys(claPageItem& item, int fromEnd = 0) {
  claPropertySections sections;
  item.CallBuildPropertiesSelected(&sections);
  // Sections count from one, so Section(Count()) is the last. With five sections, fromEnd 0 reads
  // the fifth and 1 the fourth. Without such a section the list stays empty and a test fails on
  // its comparison.
  const claPropertySections::Entry* own = sections.Section(sections.Count() - fromEnd);
  QStringList keys;
  if (!own) return keys;
  for (const claPropertyRow& row : own->rows.Rows()) {
    // Rows without a key are left out, so they count neither in the exact lists nor in the sizes
    // the tests compare.
    if (row.key.isEmpty()) continue;
    // A row rebuilds the panel either by its kind or by carrying a project, so both are checked.
    const bool rebuilds = row.kind == claPropertyRow::Kind::PopupRebuild || row.project != nullptr;
    keys << (rebuilds ? QStringLiteral("!") : QString()) + row.key;
  }
  return keys;
}

// The item belongs to the caller and is in no area; its panel is built from its own settings and
// the project.
std::unique_ptr<claPageItem> Make(PictureProject& f, const char* type) {
  auto item = claItemFactory::Create(QString::fromLatin1(type), &f.project, std::make_unique<claDynamicVariables>(&f.project));
  item->CallSetBase(&f.project);
  return item;
}
}  // namespace

TEST(ItemPanels, MediaRowsFollowTheKindAndTheFilesChosen) {
  PictureProject f;
  auto item = Make(f, "Media");
  // The whole list is compared, so the order of the rows and their "!" marks count too. With no
  // file chosen, no row for a second one is offered.
  EXPECT_EQ(Keys(*item), (QStringList{"!Type", "!FileId", "HasController", "!AutoStart", "Loop", "ClickToStop",
                                      "!HasAudio", "!FullscreenOnMobile", "!PosterId"}));
  claDynamicVariables& d = item->Dyn();
  // The first file brings the row for the second, and the poster brings the two play button rows.
  // The id 3 is just a number here: the test adds no media.
  d.Assign(u"HasMedia", true);
  d.Assign(u"FileId", qint64(3));
  d.Assign(u"HasPoster", true);
  EXPECT_EQ(Keys(*item), (QStringList{"!Type", "!FileId", "!FileId2", "HasController", "!AutoStart", "Loop", "ClickToStop",
                                      "!HasAudio", "!FullscreenOnMobile", "!PosterId", "!HasPlayButton", "!PlayButtonId"}));
  // The file and the poster are still set, yet their rows go: the kind decides first.
  d.Assign(u"Type", qint64(2));
  EXPECT_EQ(Keys(*item), (QStringList{"!Type", "!VideoId", "HasController", "!AutoStart", "Loop", "ShowSuggestions"}));
  // Back to a kind with files, FileId2 is offered again because FileId kept its value; the poster
  // rows stay away although HasPoster is still on.
  d.Assign(u"Type", qint64(1));
  EXPECT_EQ(Keys(*item), (QStringList{"!Type", "!FileId", "!FileId2", "HasController", "!AutoStart", "Loop", "ClickToStop"}));
}

TEST(ItemPanels, PathRowsFollowTheKindAndTheMarker) {
  PictureProject f;
  auto item = Make(f, "Path");
  // A Path item's own rows are in the section before the last, hence the 1 in each call here.
  const QStringList sitemap = Keys(*item, 1);
  EXPECT_TRUE(sitemap.startsWith(QStringLiteral("!Type")));
  // Keys are compared whole, mark included: "!ListType" is found only if that row rebuilds the
  // panel, which it must, as the picture row depends on it.
  for (const char* key : {"ShowBaseFolderEntry", "EntryWidth", "MarginHorizontal", "!ListType", "ListPadding"})
    EXPECT_TRUE(sitemap.contains(QLatin1String(key))) << key;
  EXPECT_FALSE(sitemap.contains(u"Delemiter"));
  EXPECT_FALSE(sitemap.contains(u"ListPictureId"));
  item->Dyn().Assign(u"ListType", qint64(12));
  EXPECT_TRUE(Keys(*item, 1).contains(u"ListPictureId"));
  // ListType is still 12; the change of kind alone swaps the sitemap's rows for the trail's.
  item->Dyn().Assign(u"Type", qint64(0));
  const QStringList trail = Keys(*item, 1);
  EXPECT_TRUE(trail.contains(u"Delemiter"));
  EXPECT_FALSE(trail.contains(u"EntryWidth"));
}

TEST(ItemPanels, SocialRowsOfferOnlyOpenNetworksAndTheFollowIds) {
  PictureProject f;
  auto item = Make(f, "SocialMarketing");
  const QStringList share = Keys(*item);
  EXPECT_TRUE(share.startsWith(QStringLiteral("!SocialType")));
  EXPECT_TRUE(share.contains(u"Facebook"));
  EXPECT_TRUE(share.contains(u"TencentWeibo"));
  EXPECT_FALSE(share.contains(u"Googleplus"));
  EXPECT_FALSE(share.contains(u"AddThis"));
  EXPECT_FALSE(share.contains(u"BackendFacebookSecret"));
  // The secret's row appears only once the backend is switched on.
  item->Dyn().Assign(u"HasBackend", true);
  EXPECT_TRUE(Keys(*item).contains(u"BackendFacebookSecret"));
  item->Dyn().Assign(u"SocialType", qint64(1));
  const QStringList follow = Keys(*item);
  // Thirteen rows with a key, counted while HasBackend is still on from the step above.
  EXPECT_EQ(follow.size(), 2 + 11);
  EXPECT_TRUE(follow.contains(u"ForsquareId"));
  EXPECT_FALSE(follow.contains(u"GooglePlusId"));
}

/*
 * Checks what all page items share, whatever their type: defaults, ids and dates, loading,
 * duplication, media counting, the panel's open record, background drawing and search text. The
 * tests drive the protected steps through the Call methods of the fixture's item, which also logs
 * the type hooks it receives in events, so order and arguments can be compared. Project and item
 * work together on ids: an id of 0 means none yet, and the project's counter supplies the next
 * one.
 */
#include "model/ItemFixture.h"
#include "claBackground.h"
#include "claException.h"
#include "claGraphics.h"
#include "claProperties.h"
#include "claPropertiesOpen.h"
#include "claPropertySections.h"
#include "claPropertySectionsPanel.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// In seconds as a double, the unit of claDate, so both can be compared directly.
double NowSeconds() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }
}  // namespace

TEST(PageItem, ANewItemHoldsTheCommonDefaultsAndItsTypeSeesThemRegistered) {
  ItemFixture f;
  const double before = NowSeconds();
  auto item = f.NewItem(42);
  const claDynamicVariables& d = item->Dyn();
  EXPECT_EQ(d.GetInt(u"Id"), 42);
  // One second of slack allows for rounding between the two clock readings.
  EXPECT_GE(d.GetDate(u"ModificationDate").seconds, before - 1);
  for (const char* key : {"Left", "Top", "Width", "Height", "Rotation", "Group", "PaddingLeft", "PaddingRight",
                          "PaddingTop", "PaddingBottom", "BorderLeftWidth", "BorderRightWidth", "BorderTopWidth",
                          "BorderBottomWidth", "BackgroundImage"})
    EXPECT_EQ(d.GetInt(QString::fromLatin1(key)), 0) << key;
  EXPECT_EQ(d.GetInt(u"Opacity"), 100);
  for (const char* key : {"Locked", "KeepAspectRatio", "HasAnimationMouseOver", "HasAnimationMouseOut",
                          "HasBackgroundColor"})
    EXPECT_FALSE(d.GetBool(QString::fromLatin1(key))) << key;
  EXPECT_EQ(d.GetString(u"HtmlId"), QString());
  EXPECT_EQ(d.GetColor(u"BackgroundColor"), claColor(255, 255, 255, 0));
  EXPECT_EQ(item->MinWidth, 1);
  EXPECT_EQ(item->MinHeight, 1);
  EXPECT_EQ(item->Type(), "Shape");
  // The log shows that the hook for the time before construction comes first and that both ran
  // once.
  EXPECT_EQ(item->events, (QStringList{"ConstructBefore", "Construct+Parts"}));
  ASSERT_TRUE(item->PropertiesOpen);
  // A selected item opens its panel at section 2, the first after the common one.
  EXPECT_EQ(item->PropertiesOpen->Default(), 2);
  EXPECT_TRUE(item->PropertiesOpen->IsOpen(2));
}

TEST(PageItem, ConstructingOnAFilledStoreKeepsItsValuesButStampsIdAndDate) {
  ItemFixture f;
  auto store = std::make_unique<claDynamicVariables>(&f.project);
  store->Assign(u"Left", qint64(10));
  store->Assign(u"Id", qint64(7));
  store->Assign(u"ModificationDate", claDate{5.0});
  auto item = claPageItem::New<TestItem>(&f.project, std::move(store), 0);
  EXPECT_EQ(item->Dyn().GetInt(u"Left"), 10);
  // The id comes from the argument even when it is 0, so the stored 7 does not survive; Left is
  // kept.
  EXPECT_EQ(item->Dyn().GetInt(u"Id"), 0);
  // The stored date was 5 seconds after the epoch; anything past a billion seconds can only be a
  // fresh stamp.
  EXPECT_GT(item->Dyn().GetDate(u"ModificationDate").seconds, 1e9);
}

TEST(PageItem, LoadGivesAnItemWithoutIdTheProjectsNextAndReducesIdentifiers) {
  ItemFixture f;
  auto item = f.NewItem(0);
  item->Dyn().Assign(u"HtmlId", "my id\"><script>x");
  item->Dyn().Assign(u"AnimationMouseOver", "fade');alert(1);//");
  item->Dyn().Assign(u"AnimationMouseOut", "Slide_In-2");
  // Read before the load, which moves the counter on.
  const qint64 next = f.project.Dyn().GetInt(u"IdCounter") + 1;
  item->CallLoad(true);
  EXPECT_EQ(item->Dyn().GetInt(u"Id"), next);
  // Letters, digits, '_' and '-' remain and the rest is dropped, so quotes and brackets cannot end
  // the attribute or script the name is written into.
  EXPECT_EQ(item->Dyn().GetString(u"HtmlId"), "myidscriptx");
  EXPECT_EQ(item->Dyn().GetString(u"AnimationMouseOver"), "fadealert1");
  EXPECT_EQ(item->Dyn().GetString(u"AnimationMouseOut"), "Slide_In-2");
  EXPECT_EQ(item->events.last(), "Load 1");

  auto kept = f.NewItem(5);
  kept->CallLoad(false);
  EXPECT_EQ(kept->Dyn().GetInt(u"Id"), 5);

  // Without an id and without a project to ask for one, loading has to throw and not leave the
  // item at 0.
  auto orphan = claPageItem::New<TestItem>(nullptr, nullptr, 0);
  EXPECT_THROW(orphan->CallLoad(false), claNilObjectException);
}

TEST(PageItem, DuplicateGivesTheCopyItsIdAndCarriesTheBackgroundPicture) {
  ItemFixture f;
  claMedia source(&f.project), target(&f.project);
  // This takes key 1 in the target, so the picture ends up as 2 there, and a copy that simply kept
  // the source's key would name the wrong picture.
  target.InsertMedia("other", QStringLiteral("b.png"), QImage(), QString());  // the target's keys differ
  const qint64 key = source.InsertMedia("png", QStringLiteral("a.png"), QImage(), QString());

  auto item = f.NewItem(3);
  item->Dyn().Assign(u"Left", qint64(77));
  item->Dyn().Assign(u"BackgroundImage", key);
  struct Case {
    const char* name;
    claProject* project;
    qint64 id;
    qint64 expected;  // -1: the project's next id
  } cases[] = {{"fresh id", &f.project, 0, -1}, {"no project keeps 0", nullptr, 0, 0}, {"given id", &f.project, 9, 9}};
  for (const Case& c : cases) {
    // Read anew in each round, because the case with a fresh id advances the counter.
    const qint64 next = f.project.Dyn().GetInt(u"IdCounter") + 1;
    const double before = NowSeconds();
    auto copy = item->CallDuplicate(c.project, &source, &target, c.id);
    EXPECT_EQ(copy->Dyn().GetInt(u"Id"), c.expected < 0 ? next : c.expected) << c.name;
    EXPECT_GE(copy->Dyn().GetDate(u"ModificationDate").seconds, before - 1) << c.name;
    EXPECT_EQ(copy->Dyn().GetInt(u"Left"), 77) << c.name;
    EXPECT_EQ(copy->Dyn().GetInt(u"BackgroundImage"), 2) << c.name;  // the same bytes are found again
    EXPECT_EQ(target.GetName(copy->Dyn().GetInt(u"BackgroundImage")), "a.png");
  }
  auto noCopy = claPageItem::New<NoCopyItem>(&f.project, nullptr, 1);
  // When a type supplies no copy, the duplication throws and returns no null item.
  EXPECT_THROW(noCopy->CallDuplicate(&f.project, &source, &target, 0), claNilObjectException);
}

TEST(PageItem, MediaAreCountedBackgroundFirstAndPassesReachTheParts) {
  ItemFixture f;
  auto item = f.NewItem(1);
  item->Dyn().Assign(u"BackgroundImage", qint64(4));
  item->Dyn().Assign(u"BackgroundVideoPosterId", qint64(6));
  // Key 4 is used by the background and by the type, and each use counts, which makes 2; the
  // poster's 6 and the type's 8 count once.
  item->ownMedia = {4, 8};
  claUsedMedia used;
  item->CallUseMedia(&used);
  EXPECT_EQ(used.GetCounter(4), 2);
  EXPECT_EQ(used.GetCounter(6), 1);
  EXPECT_EQ(used.GetCounter(8), 1);
  claProject other;
  // Drops the construction entries, so the list below holds the three passes alone.
  item->events.clear();
  item->CallSetBase(&other);
  EXPECT_EQ(item->Base(), &other);
  EXPECT_EQ(item->Background().Base(), &other);
  item->CallLoaded();
  item->CallClearBuffer();
  EXPECT_EQ(item->events, (QStringList{"SetBase", "Loaded", "ClearBuffer"}));
}

TEST(PageItem, EditingPanelGetsAFreshRecordWithSectionOneOpen) {
  ItemFixture f;
  auto item = f.NewItem(1);
  claPropertySections sections;
  item->CallBuildProperties(&sections);
  claProperties content;
  claPropertySectionsPanel::Fill(content, sections);
  ASSERT_TRUE(content.Open());
  // Unlike a selected item's panel, which shares the item's record, the editing panel leaves that
  // record as it was.
  EXPECT_NE(content.Open(), item->PropertiesOpen);
  EXPECT_EQ(content.Open()->Default(), 1);
  EXPECT_TRUE(content.Open()->IsOpen(1));
  EXPECT_EQ(item->events.last(), "BuildProperties");
}

TEST(PageItem, BackgroundIsDrawnInsideTheBorderOfTheFrame) {
  ItemFixture f;
  auto item = f.NewItem(1);
  claDynamicVariables& d = item->Dyn();
  // Four different widths, so that sides mixed up would show. The frame covers x 10 to 110 and y
  // 20 to 70; without the borders, x 12 to 106 and y 23 to 65 remain for the background.
  d.Assign(u"BorderLeftWidth", qint64(2));
  d.Assign(u"BorderTopWidth", qint64(3));
  d.Assign(u"BorderRightWidth", qint64(4));
  d.Assign(u"BorderBottomWidth", qint64(5));
  for (const char* k : {"BorderLeftColor", "BorderTopColor", "BorderRightColor", "BorderBottomColor"})
    d.Assign(QString::fromLatin1(k), claColor(0, 0, 255));
  d.Assign(u"HasBackgroundColor", true);
  d.Assign(u"BackgroundColor", claColor(255, 0, 0));
  QImage image(140, 90, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    // The graphics object ends with this block, so the painting is finished before the pixels are
    // read.
    claGraphics g(image, 1.0);
    item->UpdateBackground(g, 10, 20, 100, 50);
  }
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
  struct Px {
    int x, y;
    // The points sit right at the edges: 12, 23 is the first red pixel and 105, 64 the last, 106
    // and 65 already belong to the right and bottom border, and 9, 110, 19 and 70 lie just outside
    // the frame.
    QRgb c;
  } px[] = {{12, 23, red}, {105, 64, red}, {11, 40, blue}, {60, 22, blue}, {106, 40, blue}, {60, 65, blue},
            {9, 40, white}, {110, 40, white}, {60, 19, white}, {60, 70, white}};
  for (const Px& p : px) EXPECT_EQ(image.pixel(p.x, p.y), p.c) << p.x << "," << p.y;
}

TEST(PageItem, SearchTextIsTrimmedAndModifiedStampsOnlyTheDate) {
  ItemFixture f;
  auto item = f.NewItem(1);
  EXPECT_EQ(item->CallGetSearchIndexContent(), QString());
  item->searchText = "  words here \n";
  EXPECT_EQ(item->CallGetSearchIndexContent(), "words here");
  EXPECT_FALSE(item->CallIsEditable());
  EXPECT_FALSE(item->CallUseCookies());

  item->Dyn().Assign(u"ModificationDate", claDate{1.0});
  // Taken with the date at a fixed value. The date is set back to it after SetModified, so equal
  // bytes prove that nothing else in the store changed.
  const QByteArray before = item->Dyn().Serialize(false);
  const int records = f.project.UndoManager()->RecordCount();
  item->SetModified();
  EXPECT_GT(item->Dyn().GetDate(u"ModificationDate").seconds, 1e9);
  item->Dyn().Assign(u"ModificationDate", claDate{1.0});
  EXPECT_EQ(item->Dyn().Serialize(false), before);
  // The stamp must not become a step of its own that the user would have to undo.
  EXPECT_EQ(f.project.UndoManager()->RecordCount(), records);
}

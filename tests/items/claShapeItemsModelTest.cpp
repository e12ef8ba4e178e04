// Shapes, link areas and buttons as records: what a project file gives back, what damaged and old
// records become, the sizes they insist on and the panel rows they offer.
#include "model/ItemFixture.h"

#include "Multilingual.h"
#include "claButton.h"
#include "claItemButton.h"
#include "claItemLinkShape.h"
#include "claItemNotSupported.h"
#include "claItemShape.h"
#include "claLink.h"
#include "claPropertySections.h"
#include "claShapeTemplates.h"
#include "claUsedMedia.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The loaded list has two entries and the record's item is the second. It is moved out, so it
// outlives the local list. A list of another size records a failure and gives null, which a caller
// has to check before it uses the item.
std::unique_ptr<claPageItem> LoadOne(ItemFixture& f, const QByteArray& type, const claDynamicVariables& record) {
  claSpace::ItemList items = f.Load(OneRecord(type, record));
  EXPECT_EQ(items.size(), 2u);
  return items.size() == 2 ? std::move(items[1]) : nullptr;
}

// Builds an item on a fresh, empty record, so what its record holds afterwards comes from the
// defaults and from what the test assigns. `project` may be null, as in the size and panel tests,
// which need no project.
template <class T>
std::unique_ptr<T> New(claProject* project) {
  return claPageItem::New<T>(project, std::make_unique<claDynamicVariables>(project), 0);
}

// The fill colour of a new shape is drawn at random, so a test can check that it belongs to the
// table but not which colour it is.
bool InRandomTable(claColor c) {
  return std::find(std::begin(claItemShape::kRandomColors), std::end(claItemShape::kRandomColors), c) !=
         std::end(claItemShape::kRandomColors);
}
}  // namespace

// The placeholder used to keep these records; now they open as their items, and every key a
// record holds, a setting of a later version included, is written back as it was read.
TEST(ShapeItemsRecords, EachTypeLoadsAsItsItemAndKeepsEveryKeyThroughASaveAndALoad) {
  // `isClass` tests the C++ class and `Type()` is compared separately, because an item that merely
  // kept the type's name would satisfy the second check without being the right class.
  struct Case {
    const char* type;
    std::function<bool(const claPageItem*)> isClass;
    std::function<void(claDynamicVariables&)> fill;
  };
  const Case cases[] = {
      {"Shape", [](const claPageItem* i) { return dynamic_cast<const claItemShape*>(i) != nullptr; },
       [](claDynamicVariables& d) {
         // The type of the `Shape` value carries meaning: text is the file name of a template, a
         // number is one of the built-in kinds (0 rectangle, 1 rounded rectangle, 2 oval, 3 line).
         d.Assign(u"Shape", QByteArray("Star.svg"));
         d.Assign(u"FillColor", claColor(1, 2, 3, 40));
         // The values differ from the defaults on purpose: the arc would be 15, a link area's
         // `Shape` 2, a button's `UseAsLink` true and its `ButtonWidth` 140. A load that overwrote
         // a key with its default therefore fails the comparison.
         d.Assign(u"RoundEdgesArc", qint64(7));
       }},
      {"LinkShape", [](const claPageItem* i) { return dynamic_cast<const claItemLinkShape*>(i) != nullptr; },
       [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(0));
         d.Assign(u"UseShapeAsLink", true);
         d.Assign(u"Link", QByteArray("3\t1\thttps://example.com/\t"));
       }},
      {"Button", [](const claPageItem* i) { return dynamic_cast<const claItemButton*>(i) != nullptr; },
       [](claDynamicVariables& d) {
         d.Assign(u"ButtonCaption", QByteArray("Go <b>now</b>"));
         d.Assign(u"UseAsLink", false);
         d.Assign(u"ButtonWidth", qint64(200));
         d.Assign(u"ButtonHoverColor", claColor(9, 9, 9));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ItemFixture f;
    claDynamicVariables record;
    record.Assign(u"Id", qint64(77));
    record.Assign(u"Left", qint64(12));
    record.Assign(u"Width", qint64(300));
    record.Assign(u"Height", qint64(120));
    // No item is expected to know this key, so it shows that unknown keys survive as well.
    record.Assign(u"SettingOfALaterVersion", QByteArray("kept"));
    c.fill(record);
    auto item = LoadOne(f, c.type, record);
    ASSERT_TRUE(item);
    EXPECT_TRUE(c.isClass(item.get()));
    EXPECT_EQ(item->Type(), QString::fromLatin1(c.type));
    // Runs over the keys of the record written, not those of the item, so defaults the item adds
    // on loading do not count as differences.
    for (const QString& key : record.Keys()) {
      if (key == QLatin1String("ModificationDate")) continue;
      // Checked before the values, since `Lookup` with a fallback would not tell an absent key
      // from one that holds an empty value.
      ASSERT_TRUE(item->Dyn().HasKey(key)) << key.toStdString();
      EXPECT_EQ(item->Dyn().Lookup(key, claValue()), record.Lookup(key, claValue())) << key.toStdString();
    }
    // Rebuilds the layout that loading produced: the first slot stays null and the item goes into
    // the second. `item` is null after the move, so the key checks have to come before it.
    claSpace::ItemList list(2);
    list[1] = std::move(item);
    const QByteArray saved = f.Save(list);
    claSpace::ItemList again = f.Load(saved);
    // Compares two saves rather than the save with the handwritten record: once an item has been
    // saved, loading and saving it again must not change a byte.
    EXPECT_EQ(f.Save(again), saved);
  }
}

// A record missing keys (damaged, or from before a setting existed) takes the defaults; nothing
// throws, and an old file's shape takes what it has of the old keys.
TEST(ShapeItemsRecords, DamagedAndOldRecordsTakeDefaults) {
  // `fileVersion` is the format the project claims to have been read from, and `check` sees the
  // item's record after `Loaded()` has run.
  struct Case {
    const char* name;
    const char* type;
    qint64 fileVersion;
    std::function<void(claDynamicVariables&)> fill;
    std::function<void(const claDynamicVariables&)> check;
  };
  const Case cases[] = {
      {"shape with only an id", "Shape", 9, [](claDynamicVariables&) {},
       [](const claDynamicVariables& d) {
         EXPECT_TRUE(d.GetBool(u"HasShape"));
         EXPECT_EQ(d.GetInt(u"Shape"), 1);
         EXPECT_EQ(d.GetInt(u"RoundEdgesArc"), 15);
         EXPECT_TRUE(d.GetBool(u"HasBorder"));
         EXPECT_EQ(d.GetInt(u"BorderWidth"), 3);
         EXPECT_EQ(d.GetColor(u"BorderColor"), claColor(0, 0, 0));
         EXPECT_TRUE(d.GetBool(u"HasFillColor"));
         // With no colour in the record the item keeps the one drawn when it was made, so
         // membership in the table is all that can be expected.
         EXPECT_TRUE(InRandomTable(d.GetColor(u"FillColor")));
       }},
      {"format 6 shape moves its line size and colour", "Shape", 6,
       [](claDynamicVariables& d) {
         // In format 6 `FillColor` held the colour of the line and `LineSize` its width. On
         // loading they become `BorderColor` and `BorderWidth`, here red and 2 instead of the
         // defaults black and 3.
         d.Assign(u"Shape", qint64(0));
         d.Assign(u"FillColor", claColor(255, 0, 0));
         d.Assign(u"LineSize", qint64(2));
       },
       [](const claDynamicVariables& d) {
         EXPECT_EQ(d.GetColor(u"BorderColor"), claColor(255, 0, 0));
         EXPECT_EQ(d.GetInt(u"BorderWidth"), 2);
       }},
      {"format 6 shape without a line size keeps the width", "Shape", 6,
       [](claDynamicVariables& d) { d.Assign(u"FillColor", claColor(0, 255, 0)); },
       [](const claDynamicVariables& d) {
         // The two old keys are converted independently: without `LineSize` the width stays at its
         // default of 3, while the colour still moves to the border.
         EXPECT_EQ(d.GetInt(u"BorderWidth"), 3);
         EXPECT_EQ(d.GetColor(u"BorderColor"), claColor(0, 255, 0));
       }},
      {"format 7 shape is left alone", "Shape", 7,
       [](claDynamicVariables& d) {
         // The same keys as in the format 6 case, one version later. This pins the boundary: from
         // 7 on, `FillColor` means the fill and a leftover `LineSize` has no effect on the border.
         d.Assign(u"FillColor", claColor(255, 0, 0));
         d.Assign(u"LineSize", qint64(2));
       },
       [](const claDynamicVariables& d) {
         EXPECT_EQ(d.GetColor(u"BorderColor"), claColor(0, 0, 0));
         EXPECT_EQ(d.GetInt(u"BorderWidth"), 3);
         EXPECT_EQ(d.GetColor(u"FillColor"), claColor(255, 0, 0));
       }},
      {"link area with only an id", "LinkShape", 9, [](claDynamicVariables&) {},
       [](const claDynamicVariables& d) {
         // A link area starts as an oval (2), where a plain shape starts as a rounded rectangle
         // (1).
         EXPECT_EQ(d.GetInt(u"Shape"), 2);
         EXPECT_FALSE(d.GetBool(u"UseShapeAsLink"));
         EXPECT_EQ(d.GetString(u"Link"), QString());
       }},
      {"button with only an id", "Button", 9, [](claDynamicVariables&) {},
       [](const claDynamicVariables& d) {
         EXPECT_TRUE(d.GetBool(u"UseAsLink"));
         EXPECT_EQ(d.GetString(u"ButtonCaption"), QStringLiteral("Lorem ipsum"));
         EXPECT_EQ(d.GetInt(u"ButtonWidth"), 140);
         EXPECT_EQ(d.GetInt(u"ButtonHeight"), 40);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemFixture f;
    // Set before the load and before `Loaded()`, so that the conversion of old keys sees the
    // version of the case and not the fixture's own.
    f.project.FileVersion = c.fileVersion;
    claDynamicVariables record;
    record.Assign(u"Id", qint64(5));
    c.fill(record);
    // The items are put into the space itself because `Loaded()` is called on the space and works
    // on the items it holds.
    f.space->Item = f.Load(OneRecord(c.type, record));
    ASSERT_EQ(f.space->Item.size(), 2u);
    EXPECT_NO_THROW(f.space->Loaded());
    c.check(f.space->Item[1]->Dyn());
  }
}

// Three ways to get a shape: a new one draws a colour, a loaded one has its record's colour, and a
// duplicate must not draw again, or each copy would change colour.
TEST(ShapeItemsRecords, ANewShapeDrawsItsColourALoadedOrCopiedOneKeepsIt) {
  ItemFixture f;
  auto shape = New<claItemShape>(&f.project);
  EXPECT_TRUE(InRandomTable(shape->Dyn().GetColor(u"FillColor")));
  claDynamicVariables record;
  record.Assign(u"Id", qint64(3));
  record.Assign(u"FillColor", claColor(1, 2, 3));
  auto loaded = LoadOne(f, "Shape", record);
  EXPECT_EQ(loaded->Dyn().GetColor(u"FillColor"), claColor(1, 2, 3));
  // Both media arguments are the same project's, so this is a copy within one project. It gets an
  // id of its own, as two items with id 3 could not be told apart.
  auto copy = loaded->CallDuplicate(&f.project, &f.project.Media(), &f.project.Media(), 0);
  EXPECT_EQ(copy->Dyn().GetColor(u"FillColor"), claColor(1, 2, 3));
  EXPECT_NE(copy->Dyn().GetInt(u"Id"), 3);
  EXPECT_NE(dynamic_cast<claItemShape*>(copy.get()), nullptr);
}

// Link and button objects belong to an item and work on its record. A copy that shared them with
// its source would read and change the source's settings, so the addresses are compared as well as
// the values.
TEST(ShapeItemsRecords, CopiesOfLinkAreasAndButtonsHaveTheirOwnLinkObjectsAndTheSameSettings) {
  ItemFixture f;
  auto area = New<claItemLinkShape>(&f.project);
  area->Dyn().Assign(u"Shape", qint64(1));
  area->Dyn().Assign(u"UseShapeAsLink", true);
  area->Dyn().Assign(u"Link", QByteArray("2\t0\t5\t"));
  auto areaCopy = area->CallDuplicate(&f.project, &f.project.Media(), &f.project.Media(), 0);
  auto* a = dynamic_cast<claItemLinkShape*>(areaCopy.get());
  ASSERT_TRUE(a);
  EXPECT_NE(&a->Link(), &area->Link());
  for (const char16_t* key : {u"Shape", u"UseShapeAsLink", u"Link"})
    EXPECT_EQ(a->Dyn().Lookup(QStringView(key), claValue()), area->Dyn().Lookup(QStringView(key), claValue()));

  auto button = New<claItemButton>(&f.project);
  button->Dyn().Assign(u"Link", QByteArray("2\t0\t5\t"));
  button->Dyn().Assign(u"ButtonCaption", QByteArray("Copy me"));
  auto buttonCopy = button->CallDuplicate(&f.project, &f.project.Media(), &f.project.Media(), 0);
  auto* b = dynamic_cast<claItemButton*>(buttonCopy.get());
  ASSERT_TRUE(b);
  EXPECT_NE(&b->Button(), &button->Button());
  // The copied button object must point at the copy's record. Pointing at the source's, it would
  // still show the right caption here, yet later changes would land in the wrong item.
  EXPECT_EQ(b->Button().Dyn(), &b->Dyn());
  EXPECT_EQ(b->Dyn().GetString(u"ButtonCaption"), QStringLiteral("Copy me"));
  EXPECT_EQ(b->Dyn().GetString(u"Link"), QStringLiteral("2\t0\t5\t"));
}

// A media file that only a link leads to stays in the project, whether or not the link is on.
TEST(ShapeItemsRecords, LinkedMediaCountsWhetherTheLinkIsOnOrOff) {
  // Switching a link off keeps its target in the record, and it can be switched on again, so the
  // file has to count in both states.
  for (bool on : {true, false}) {
    ItemFixture f;
    auto area = New<claItemLinkShape>(&f.project);
    // The fields of a link are separated by tabs. The first is the kind, where 2 is a link to a
    // media file, and the third is then the id of that file, here 41.
    area->Dyn().Assign(u"Link", QByteArray("2\t0\t41\t"));
    area->Dyn().Assign(u"UseShapeAsLink", on);
    auto button = New<claItemButton>(&f.project);
    button->Dyn().Assign(u"Link", QByteArray("2\t0\t42\t"));
    button->Dyn().Assign(u"UseAsLink", on);
    auto page = New<claItemButton>(&f.project);
    // Kind 0 does not lead to a media file, so the 1 in its third field must not be counted as
    // media 1.
    page->Dyn().Assign(u"Link", QByteArray("0\t0\t1\t"));
    // One counter collects from all three items. The ids differ, so each count can be traced to
    // its item, and a count of exactly 1 also rules out an item reporting its link twice.
    claUsedMedia used;
    area->CallUseMedia(&used);
    button->CallUseMedia(&used);
    page->CallUseMedia(&used);
    EXPECT_EQ(used.GetCounter(41), 1) << on;
    EXPECT_EQ(used.GetCounter(42), 1) << on;
    EXPECT_EQ(used.GetCounter(1), 0) << on;
  }
}

TEST(ShapeItemsRecords, TheLinkObjectsFollowTheItemsProject) {
  // Declared before the items, so it is destroyed after them: they and their link objects keep
  // plain pointers to it.
  claProject other;
  auto area = New<claItemLinkShape>(nullptr);
  auto button = New<claItemButton>(nullptr);
  EXPECT_EQ(area->Link().Base, nullptr);
  area->CallSetBase(&other);
  button->CallSetBase(&other);
  EXPECT_EQ(area->Link().Base, &other);
  EXPECT_EQ(button->Link().Base, &other);
  EXPECT_EQ(button->Button().Base(), &other);
}

// The smallest content is 1 pixel plus what surrounds it. A border adds its width on both sides, 1
// + 2 * 3 = 7, and rounded corners add the radius twice, so a new shape needs 1 + 2 * 15 + 2 * 3 =
// 37.
TEST(ShapeItemsSizes, MinimumContentSizesByKind) {
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> set;
    qint64 width, height;
  };
  const Case cases[] = {
      {"new shape", [](claDynamicVariables&) {}, 37, 37},
      {"rectangle with border 3", [](claDynamicVariables& d) { d.Assign(u"Shape", qint64(0)); }, 7, 7},
      {"rectangle without border", [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(0));
         d.Assign(u"HasBorder", false);
       }, 1, 1},
      {"rounded rectangle radius 15 no border", [](claDynamicVariables& d) { d.Assign(u"HasBorder", false); }, 31, 31},
      {"oval with border 4", [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(2));
         d.Assign(u"BorderWidth", qint64(4));
       }, 9, 9},
      {"line of 5 without border", [](claDynamicVariables& d) {
         // A line is as thick as `BorderWidth` even with `HasBorder` off, because that key is its
         // size and not a frame: 5 high, while its length may shrink to 1.
         d.Assign(u"Shape", qint64(3));
         d.Assign(u"BorderWidth", qint64(5));
         d.Assign(u"HasBorder", false);
       }, 1, 5},
      {"no shape", [](claDynamicVariables& d) { d.Assign(u"HasShape", false); }, 1, 1},
      {"template", [](claDynamicVariables& d) { d.Assign(u"Shape", QByteArray("Star.svg")); }, 7, 7},
      {"unknown kind leaves it", [](claDynamicVariables& d) { d.Assign(u"Shape", qint64(7)); }, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shape = New<claItemShape>(nullptr);
    c.set(shape->Dyn());
    // Both sizes start at 1, below or at each expected minimum, so the size afterwards is the
    // minimum itself and shows that the record was raised along with `MinWidth` and `MinHeight`.
    shape->Dyn().Assign(u"Width", qint64(1));
    shape->Dyn().Assign(u"Height", qint64(1));
    shape->CallCalculateMinMax();
    EXPECT_EQ(shape->MinWidth, c.width);
    EXPECT_EQ(shape->MinHeight, c.height);
    EXPECT_EQ(shape->Dyn().GetInt(u"Width"), c.width);
    EXPECT_EQ(shape->Dyn().GetInt(u"Height"), c.height);
  }
}

TEST(ShapeItemsSizes, AButtonItemIsNeverSmallerThanItsButtonAndItsOwnPaddingAndBorder) {
  auto button = New<claItemButton>(nullptr);
  for (const char16_t* key : {u"PaddingLeft", u"PaddingRight", u"PaddingTop", u"PaddingBottom"})
    button->Dyn().Assign(QStringView(key), qint64(10));
  button->Dyn().Assign(u"Width", qint64(50));
  button->Dyn().Assign(u"Height", qint64(500));
  button->CallCalculateMinMax();
  // The default button is 140 wide and the padding adds 10 + 10, which raises the width from 50 to
  // 160. The height needs 40 + 20 = 60, so 500 stays.
  EXPECT_EQ(button->Dyn().GetInt(u"Width"), 160);
  EXPECT_EQ(button->Dyn().GetInt(u"Height"), 500);  // larger is allowed
  button->Dyn().Assign(u"ButtonWidth", qint64(100));
  button->CallCalculateMinMax();
  // Now 100 + 20 = 120 would do, but the call raises a size to the minimum and leaves a larger one
  // as it is.
  EXPECT_EQ(button->Dyn().GetInt(u"Width"), 160);  // lowering never shrinks
  button->Dyn().Assign(u"KeepAspectRatio", true);
  // The width has to grow from 160 to 300 + 20 = 320, twice as much. With the aspect ratio kept
  // the height follows, 500 * 2 = 1000, though its own minimum is far lower.
  button->Dyn().Assign(u"ButtonWidth", qint64(300));
  button->CallCalculateMinMax();
  EXPECT_EQ(button->Dyn().GetInt(u"Width"), 320);
  EXPECT_EQ(button->Dyn().GetInt(u"Height"), 1000);
}

namespace {
// Turns the last section into one string a row, so a single comparison covers order, caption and
// key. Sections are numbered from 1, hence `Count()` is the index of the last one. Earlier
// sections are not looked at.
QStringList Captions(const claPropertySections& sections) {
  QStringList captions;
  const claPropertySections::Entry* last = sections.Section(sections.Count());
  for (const claPropertyRow& row : last->rows.Rows())
    captions << (row.kind == claPropertyRow::Kind::Line ? QStringLiteral("-")
                 : row.kind == claPropertyRow::Kind::PartRows ? QStringLiteral("part")
                                                              : row.captionKey + u'=' + row.key);
  return captions;
}
}  // namespace

TEST(ShapeItemsPanel, RowsFollowTheKind) {
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> set;
    QStringList rows;
  };
  // The first row in each case, even with the shape switched off, since it is where the shape is
  // switched on again.
  const QString popup = QStringLiteral("ShapePropertyHasShape=Shape");
  // A line uses the same two border keys under other captions and in the other order, so it has
  // its own list below. Templates share these rows but have no arc row.
  const QStringList fillAndBorder = {QStringLiteral("ShapePropertyFillColor=FillColor"),
                                     QStringLiteral("ShapePropertyBorderWidth=BorderWidth"),
                                     QStringLiteral("ShapePropertyBorderColor=BorderColor")};
  const Case cases[] = {
      {"no shape", [](claDynamicVariables& d) { d.Assign(u"HasShape", false); }, {popup}},
      {"rounded rectangle", [](claDynamicVariables&) {},
       QStringList{popup, QStringLiteral("ShapePropertyArc=RoundEdgesArc")} + fillAndBorder},
      {"line", [](claDynamicVariables& d) { d.Assign(u"Shape", qint64(3)); },
       {popup, QStringLiteral("ShapePropertyColor=BorderColor"), QStringLiteral("ShapePropertySize=BorderWidth")}},
      {"template", [](claDynamicVariables& d) { d.Assign(u"Shape", QByteArray("Heart.svg")); },
       QStringList{popup} + fillAndBorder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shape = New<claItemShape>(nullptr);
    c.set(shape->Dyn());
    claPropertySections sections;
    shape->CallBuildPropertiesSelected(&sections);
    EXPECT_EQ(Captions(sections), c.rows);
    // The border colour follows the border's check box wherever the border has one.
    for (const claPropertyRow& r : sections.Section(sections.Count())->rows.Rows())
      if (r.key == QStringLiteral("BorderColor") && c.rows.contains(QStringLiteral("ShapePropertyBorderWidth=BorderWidth")))
        EXPECT_EQ(r.enabledBy, QStringLiteral("HasBorder"));
  }
}

// The menu offers the four kinds as numbers, then every template by its file name, sorted by name.
TEST(ShapeItemsPanel, ThePopupOffersKindsAsNumbersAndTemplatesByFileName) {
  auto shape = New<claItemShape>(nullptr);
  claPropertySections sections;
  shape->CallBuildPropertiesSelected(&sections);
  // A reference into `sections`, valid as long as that object is alive and not rebuilt.
  const claPropertyRow& row = sections.Section(sections.Count())->rows[0];
  EXPECT_EQ(row.checkboxKey, QStringLiteral("HasShape"));
  // Four kinds and a separator are the least the menu holds; stopping here keeps the indexed reads
  // below within the list.
  ASSERT_GE(row.entries.size(), 5u);
  for (qint64 i = 0; i < 4; ++i) EXPECT_EQ(row.entries[size_t(i)].value, claValue(i));
  EXPECT_TRUE(row.entries[4].separator);
  const auto& templates = shape->Templates().Entries();
  ASSERT_EQ(row.entries.size(), 5 + templates.size());
  ASSERT_GE(templates.size(), 6u);  // the templates of our data folder
  for (size_t i = 0; i < templates.size(); ++i) {
    // The value chosen is what the `Shape` key receives, so it has to be text for a template and a
    // number for a kind: the type is how the two are told apart later. Template i sits at entry 5
    // + i.
    EXPECT_EQ(row.entries[5 + i].value, claValue(templates[i].fileName));
    EXPECT_TRUE(row.entries[5 + i].value.IsString());
    if (i > 0) {
      // Neighbours are compared by the name shown, without regard to case; equal names are
      // allowed.
      EXPECT_LE(templates[i - 1].displayName.compare(templates[i].displayName, Qt::CaseInsensitive), 0);
    }
  }
}

TEST(ShapeItemsPanel, LinkAreaAndButtonSections) {
  auto area = New<claItemLinkShape>(nullptr);
  claPropertySections a;
  area->CallBuildPropertiesSelected(&a);
  EXPECT_EQ(Captions(a), (QStringList{QStringLiteral("LinkShapePropertyShape=Shape"),
                                      QStringLiteral("LinkShapePropertyUseShapeAsLink=Link")}));
  const claPropertyRow& link = a.Section(a.Count())->rows[1];
  EXPECT_EQ(link.kind, claPropertyRow::Kind::LinkButton);
  EXPECT_EQ(link.checkboxKey, QStringLiteral("UseShapeAsLink"));
  // The row points at the item's own link object, not at a copy, so the item has to outlive the
  // sections built from it.
  EXPECT_EQ(link.linkObject, &area->Link());

  auto button = New<claItemButton>(nullptr);
  claPropertySections b;
  button->CallBuildPropertiesSelected(&b);
  EXPECT_EQ(Captions(b), (QStringList{QStringLiteral("PicturePropertyUseAsLink=Link"),
                                      QStringLiteral("ButtonPropertyCaption=ButtonCaption"), QStringLiteral("part")}));
  const claPropertySections::Entry* section = b.Section(b.Count());
  EXPECT_EQ(section->rows[0].checkboxKey, QStringLiteral("UseAsLink"));
  // The button's own rows come in through one part row that refers to the item's button object,
  // which is why the list above shows just "part" for them.
  EXPECT_EQ(section->rows[2].part, &button->Button());
}

// The shapes folder is read once a run, whatever number of shapes a project holds.
TEST(ShapeTemplates, AFolderIsListedOnceForAllShapes) {
  ItemFixture f;
  auto first = New<claItemShape>(&f.project);
  // Read after the first shape exists, so a listing that shape caused is already included. The
  // result then does not depend on whether an earlier test had the folder listed.
  const int listings = claShapeTemplates::ListingCount();
  for (int i = 0; i < 50; ++i) New<claItemShape>(&f.project);
  EXPECT_EQ(claShapeTemplates::ListingCount(), listings);
}

TEST(ShapeTemplates, TheCatalogueHoldsTheSvgFilesByTheirLocalisedNames) {
  QTemporaryDir dir;
  // Returns nothing because `ASSERT_TRUE` needs a void function; a failure leaves the lambda but
  // not the test. The file is closed at the end of each call, so its text is on disk before the
  // catalogue reads it.
  const auto write = [&](const char* name, const QByteArray& text) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write("Star.svg", "<?xml version=\"1.0\"?><svg>star</svg>");
  // Left out for its extension, while `Heart.SVG` below is taken: the extension is matched without
  // regard to case.
  write("star.txt", "not a template");
  write("Heart.SVG", "<?xml version=\"1.0\"?><svg>heart</svg>");
  write("Blob.svg", "<?xml version=\"1.0\"?><svg>blob</svg>");
  // The key of a name is `ShapePropertySvg` followed by the file name without its extension. Blob
  // gets no entry on purpose, and "A star" makes the order by shown name differ from the order by
  // file name, where Star would come last.
  Multilingual::LoadLanguageText(u"ShapePropertySvgStar: A star\nShapePropertySvgHeart: Heart\n");
  const auto catalogue = claShapeTemplates::Of(dir.path());
  ASSERT_EQ(catalogue->Entries().size(), 3u);
  EXPECT_EQ(catalogue->Entries()[0].displayName, QStringLiteral("A star"));
  // A name the language lacks shows the file's name rather than an empty row.
  EXPECT_EQ(catalogue->Entries()[1].displayName, QStringLiteral("Blob"));
  EXPECT_EQ(catalogue->Entries()[2].displayName, QStringLiteral("Heart"));
  // The file on disk is `Star.svg`: a template is found without regard to case.
  EXPECT_EQ(catalogue->Svg(QStringLiteral("star.svg")), QStringLiteral("<?xml version=\"1.0\"?><svg>star</svg>"));
  EXPECT_EQ(catalogue->Svg(QStringLiteral("gone.svg")), claShapeTemplates::FallbackSvg());
  EXPECT_EQ(catalogue->Svg(QStringLiteral("../Star.svg")), claShapeTemplates::FallbackSvg());
  // A folder that does not exist gives an empty catalogue, not a null one.
  EXPECT_EQ(claShapeTemplates::Of(QStringLiteral("/no/such/folder"))->Entries().size(), 0u);
}

TEST(ShapeTemplates, RecolouringReplacesTheFirstMarkerOfEachKind) {
  // `stroke-width="1"` occurs twice in the same spelling, so the unchanged path in the expected
  // texts shows that the replacement stops after the first.
  const QString svg = QStringLiteral(
      "<g stroke-width=\"1\" stroke=\"#979797\" fill=\"#D8D8D8\"><path fill=\"#d8d8d8\" stroke-width=\"1\"/></g>");
  struct Case {
    const char* name;
    qint64 w, h;
    bool fill;
    claColor fillColor;
    qint64 border;
    claColor borderColor;
    const char* expected;
  };
  // The stroke width is border * 100 / side: 3 * 100 / 200 = 1.5 and 2 * 100 / 50 = 4. A side of 0
  // counts as 1, which gives 300 instead of a division by zero. Without a fill the whole attribute
  // goes and the space before it stays. A border of 0 still writes its colour. An opaque colour is
  // written as hex, a translucent one as rgba, its alpha 128 / 255 rounded to 0.5.
  const Case cases[] = {
      {"200 x 100, border 3", 200, 100, true, claColor(255, 0, 0), 3, claColor(0, 0, 0),
       "<g stroke-width=\"1.5\" stroke=\"#000000\" fill=\"#ff0000\"><path fill=\"#d8d8d8\" stroke-width=\"1\"/></g>"},
      {"50 x 50, border 2", 50, 50, true, claColor(0, 0, 255), 2, claColor(0, 255, 0),
       "<g stroke-width=\"4\" stroke=\"#00ff00\" fill=\"#0000ff\"><path fill=\"#d8d8d8\" stroke-width=\"1\"/></g>"},
      {"no border, no fill", 50, 50, false, claColor(0, 0, 255), 0, claColor(0, 0, 0),
       "<g stroke-width=\"0\" stroke=\"#000000\" ><path fill=\"#d8d8d8\" stroke-width=\"1\"/></g>"},
      {"translucent border", 100, 100, true, claColor(1, 2, 3), 1, claColor(10, 20, 30, 128),
       "<g stroke-width=\"1\" stroke=\"rgba(10, 20, 30, 0.5)\" fill=\"#010203\"><path fill=\"#d8d8d8\" stroke-width=\"1\"/></g>"},
      {"a box of no size keeps a finite width", 0, 0, true, claColor(1, 2, 3), 3, claColor(0, 0, 0),
       "<g stroke-width=\"300\" stroke=\"#000000\" fill=\"#010203\"><path fill=\"#d8d8d8\" stroke-width=\"1\"/></g>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(claShapeTemplates::Modify(svg, c.w, c.h, c.fill, c.fillColor, c.border, c.borderColor),
              QString::fromLatin1(c.expected))
        << c.name;
  // The stand-in has no markers but the stroke width of its group.
  const QString fallback = claShapeTemplates::Modify(claShapeTemplates::FallbackSvg(), 95, 95, true, claColor(0, 0, 0), 2,
                                                     claColor(0, 0, 0));
  EXPECT_TRUE(fallback.contains(QStringLiteral("#D0021B")));
  // 2 * 100 / 95 = 2.10526..., written with six decimals; trailing zeros are dropped, as the 1.5
  // above shows.
  EXPECT_TRUE(fallback.contains(QStringLiteral("stroke-width=\"2.105263\"")));
}

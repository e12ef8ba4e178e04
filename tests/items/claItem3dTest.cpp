// The 3D model item: its settings and their order, copies with their media, its panel and media
// count, and the viewer element, scripts and files a build writes.
#include "ItemPageFixture.h"
#include "ItemMarkup.h"
#include "claGolden.h"

#include "claItem3d.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPropertySections.h"
#include "claUsedMedia.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// The literals are joined at compile time, so SOLVANTO_TESTS_DIR has to be a string literal
// itself. The closing slash lets callers append a file name directly.
QString GoldenFolder() { return QStringLiteral(SOLVANTO_TESTS_DIR "/items/golden/"); }

// Makes an item from the given settings, or from the defaults when store is null. Width and height
// are assigned afterwards and so replace any that the store brought along.
std::unique_ptr<claItem3d> New3d(claProject* project, qint64 id, std::unique_ptr<claDynamicVariables> store = nullptr) {
  auto item = claPageItem::New<claItem3d>(project, std::move(store), id);
  item->Dyn().Assign(u"Width", qint64(320));
  item->Dyn().Assign(u"Height", qint64(240));
  return item;
}

// Ties the items to the fixture's project and to its current run. Export writes into html and
// site, and the tests then look at three results: the returned markup, the scripts in the page's
// head and the files in the site's folders.
class Item3dTest : public ItemPageFixture {
 protected:
  qint64 Add(const char* name, const QByteArray& bytes) {
    return project.Media().InsertMedia(bytes, QString::fromUtf8(name), QImage(), QString());
  }
  // The name is part of the model's bytes, so models with different names also differ in content.
  // That matters because copying an item matches library entries by their bytes.
  std::unique_ptr<claItem3d> WithModel(qint64 id, const char* name) {
    auto item = New3d(&project, id);
    item->Dyn().Assign(u"3dFile", Add(name, QByteArray("v 0 0 0\n") + name));
    item->Dyn().Assign(u"Has3dFile", true);
    return item;
  }
  // Has effects beyond its result: it also adds scripts to the page's head and writes files, so
  // HeadScripts and the checks for files make sense only after it.
  QString Export(claItem3d& item) { return ItemMarkup(ItemContent(item, *html, *site)); }
  // Lists the scripts from the 3d folder in the order they stand in the head. Repeats are kept, so
  // a script that was added twice would show in the joined list.
  QStringList HeadScripts() const {
    QStringList names;
    static const QRegularExpression src(QStringLiteral("<script src=\"[^\"]*/3d/([^\"/]+)\"></script>"));
    for (auto m = src.globalMatch(html->HeaderCode()); m.hasNext();) names << m.next().captured(1);
    return names;
  }
};
}  // namespace

TEST_F(Item3dTest, ANewItemHasItsDefaultsAndABlackFilledBox) {
  // Asked for with a capital D on purpose of the check below: the factory has to ignore case, and
  // the item still reports its type as "3d".
  auto made = claItemFactory::Create(QStringLiteral("3D"), &project, nullptr);
  auto* item = dynamic_cast<claItem3d*>(made.get());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Type(), "3d");
  const claDynamicVariables& d = item->Dyn();
  EXPECT_TRUE(d.GetBool(u"HasBackgroundColor"));
  EXPECT_EQ(d.GetColor(u"BackgroundColor"), claColor(0, 0, 0));
  EXPECT_EQ(d.GetInt(u"3dFile"), 0);
  EXPECT_FALSE(d.GetBool(u"Has3dFile"));
  // Slots are numbered from 1 up to and including kHelperSlots.
  for (int i = 1; i <= claItem3d::kHelperSlots; ++i) {
    EXPECT_EQ(d.GetInt(claItem3d::HelperKey(i)), 0);
    EXPECT_FALSE(d.GetBool(claItem3d::HasHelperKey(i)));
  }
  EXPECT_EQ(d.GetInt(u"ModelX"), 0);
  EXPECT_EQ(d.GetInt(u"ModelY"), 0);
  EXPECT_EQ(d.GetInt(u"CameraZ"), 200);
  EXPECT_EQ(d.GetInt(u"AmbientLight"), 50);
  EXPECT_TRUE(d.GetBool(u"HasSpotlight"));
  EXPECT_EQ(d.GetInt(u"Spotlight"), 50);
  EXPECT_TRUE(d.GetBool(u"3dRotation"));
  EXPECT_EQ(d.GetInt(u"3dRotationSpeed"), 10);
  EXPECT_EQ(d.GetInt(u"3dRotationAxis"), 0);
  EXPECT_EQ(d.GetInt(u"3dRotationDirection"), 0);
  EXPECT_TRUE(d.GetBool(u"Controls"));
  EXPECT_FALSE(d.GetBool(u"ControlsZoom"));
  // The smallest size is held in members of the item, not among its stored settings.
  EXPECT_EQ(item->MinWidth, 1);
  EXPECT_EQ(item->MinHeight, 1);
}

TEST_F(Item3dTest, AStoreHandedInKeepsItsValues) {
  auto store = std::make_unique<claDynamicVariables>(&project);
  store->Assign(u"CameraZ", qint64(350));
  store->Assign(u"HasBackgroundColor", false);
  auto item = New3d(&project, 2, std::move(store));
  EXPECT_EQ(item->Dyn().GetInt(u"CameraZ"), 350);
  EXPECT_FALSE(item->Dyn().GetBool(u"HasBackgroundColor"));
  EXPECT_FALSE(item->Dyn().GetBool(u"ControlsZoom"));  // a key the record lacks gets its default
  // Defaults are filled in key by key: the stored false for the background's switch stays, while
  // the colour that was missing beside it is added.
  EXPECT_EQ(item->Dyn().GetColor(u"BackgroundColor"), claColor(0, 0, 0));
}

// Copies an item whose slots cover the awkward cases, first within its own library and then into
// another project, and last counts the media the item uses.
TEST_F(Item3dTest, CopiesCarryEverySlotIntoTheTargetLibrary) {
  const qint64 model = Add("model.obj", "model bytes");
  const qint64 texture = Add("texture.png", "texture bytes");
  const qint64 same = Add("copy.png", "texture bytes");  // the same bytes under another name
  auto item = New3d(&project, 3);
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"3dFile", model);
  d.Assign(u"Has3dFile", true);
  d.Assign(u"HelperFile1", texture);
  d.Assign(u"HasHelperFile1", true);
  d.Assign(u"HelperFile2", texture);   // a second slot with the same key
  d.Assign(u"HelperFile3", same);      // switched off: carried all the same
  d.Assign(u"HelperFile4", qint64(99));  // no such entry
  d.Assign(u"HasHelperFile4", true);

  // Within one library every key stays, and nothing is added.
  const QList<qint64> keys = project.Media().Keys();
  // Files are looked up by their bytes. Slot 3 held the key of copy.png, but texture.png came
  // first with the same bytes, so the copy points to that one.
  auto local = item->CallDuplicate(&project, &project.Media(), &project.Media(), 0);
  EXPECT_EQ(local->Dyn().GetInt(u"3dFile"), model);
  EXPECT_EQ(local->Dyn().GetInt(u"HelperFile1"), texture);
  EXPECT_EQ(local->Dyn().GetInt(u"HelperFile3"), texture);  // the earlier entry with those bytes
  // A key without an entry becomes 0 in the copy, while the slot's switch is carried over
  // unchanged.
  EXPECT_EQ(local->Dyn().GetInt(u"HelperFile4"), 0);
  EXPECT_TRUE(local->Dyn().GetBool(u"HasHelperFile4"));
  EXPECT_EQ(project.Media().Keys(), keys);

  claProject other;
  // The target already holds the model's bytes under another name, so the copy must take this
  // entry and not add a second one.
  const qint64 held = other.Media().InsertMedia(QByteArray("model bytes"), QStringLiteral("held.obj"), QImage(), QString());
  auto copy = item->CallDuplicate(&other, &project.Media(), &other.Media(), 0);
  ASSERT_TRUE(dynamic_cast<claItem3d*>(copy.get()));
  const claDynamicVariables& c = copy->Dyn();
  EXPECT_EQ(c.GetInt(u"3dFile"), held);
  const qint64 textureCopy = c.GetInt(u"HelperFile1");
  EXPECT_EQ(other.Media().GetName(textureCopy), "texture.png");
  EXPECT_EQ(c.GetInt(u"HelperFile2"), textureCopy);
  EXPECT_EQ(c.GetInt(u"HelperFile3"), textureCopy);
  EXPECT_EQ(c.GetInt(u"HelperFile4"), 0);
  // Four slots with files end up on two entries: the one that was already there and a single
  // texture shared by slots 1 to 3.
  EXPECT_EQ(other.Media().Keys().size(), 2);
  EXPECT_EQ(d.GetInt(u"HelperFile4"), 99);  // the source keeps its own

  claUsedMedia used;
  // A file in a slot that is switched off has to count as used too, since the item still holds its
  // key.
  item->CallUseMedia(&used);
  EXPECT_EQ(used.GetCounter(model), 1);
  EXPECT_GT(used.GetCounter(texture), 0);
  EXPECT_GT(used.GetCounter(same), 0);  // its slot is switched off, its file still in use
}

TEST_F(Item3dTest, ThePanelOffersOneEmptyHelperRowAfterTheFilledOnes) {
  auto item = New3d(&project, 4);
  claDynamicVariables& d = item->Dyn();
  // Builds the panel afresh on each call and joins the row keys of its last section, with a dash
  // for a row without a key. Sections count from 1, so Count() is the number of the last.
  const auto keys = [&] {
    claPropertySections s;
    item->CallBuildPropertiesSelected(&s);
    QStringList out;
    for (const claPropertyRow& r : s.Section(s.Count())->rows.Rows()) out << (r.key.isEmpty() ? QStringLiteral("-") : r.key);
    return out.join(u' ');
  };
  // Without a model the rows for helper files, position, camera and light are absent.
  EXPECT_EQ(keys(), "3dFile - 3dRotationDirection 3dRotationSpeed 3dRotationAxis - Controls ControlsZoom");
  d.Assign(u"3dFile", Add("m.obj", "m"));
  d.Assign(u"Has3dFile", true);
  EXPECT_EQ(keys(), "3dFile HelperFile1 ModelX ModelY CameraZ - AmbientLight Spotlight - 3dRotationDirection "
                    "3dRotationSpeed 3dRotationAxis - Controls ControlsZoom");
  d.Assign(u"HelperFile1", Add("a.mtl", "a"));
  d.Assign(u"HasHelperFile1", true);
  d.Assign(u"HelperFile2", Add("b.png", "b"));
  d.Assign(u"HasHelperFile2", true);
  d.Assign(u"3dRotation", false);
  d.Assign(u"Controls", false);
  // Slots 1 and 2 are filled, so row 3 is offered as the empty one. Switching off the rotation
  // hides its speed and axis, and switching off the controls hides the zoom.
  EXPECT_EQ(keys(), "3dFile HelperFile1 HelperFile2 HelperFile3 ModelX ModelY CameraZ - AmbientLight Spotlight - "
                    "3dRotationDirection Controls");
  // Emptying a middle slot hides only the row after it.
  d.Assign(u"HasHelperFile1", false);
  // Each row after the first depends on the slot just before it. Row 1 stays, row 2 goes because
  // slot 1 is now off, though its own file is still set, and row 3 stays because slot 2 is still
  // on.
  EXPECT_EQ(keys(), "3dFile HelperFile1 HelperFile3 ModelX ModelY CameraZ - AmbientLight Spotlight - "
                    "3dRotationDirection Controls");
}

// The viewer's scripts are copied to the site even when there is no model, but the page's head
// must not load them.
TEST_F(Item3dTest, AnItemWithoutAModelWritesNothingButTheViewersFolder) {
  auto item = New3d(&project, 5);
  EXPECT_TRUE(Export(*item).isEmpty());
  EXPECT_TRUE(html->HeaderCode().isEmpty());
  const QString folder = site->GetSupportFolder() + QStringLiteral("/3d");
  for (const char* name : {"three.min.js", "OrbitControls.js", "OBJLoader.js", "ColladaLoader.js", "MTLLoader.js", "script.js"})
    EXPECT_TRUE(QFileInfo::exists(folder + u'/' + QLatin1String(name))) << name;
  // A model whose entry is gone: nothing either.
  item->Dyn().Assign(u"Has3dFile", true);
  // The switch is on but the key leads to no entry, so the switch alone must not produce an
  // element.
  item->Dyn().Assign(u"3dFile", qint64(77));
  EXPECT_TRUE(Export(*item).isEmpty());
}

// The extension is matched without regard to case, and a name without a dot counts as its own
// extension, so "obj" gets the OBJ loader. An unknown type such as gltf gets no loader, yet its
// element and file are still written.
TEST_F(Item3dTest, TheLoaderFollowsTheModelsExtension) {
  struct Case {
    const char* name;
    const char* scripts;
  } cases[] = {
      {"MODEL.OBJ", "three.min.js OrbitControls.js OBJLoader.js script.js"},
      {"scene.Dae", "three.min.js OrbitControls.js ColladaLoader.js script.js"},
      {"thing.gltf", "three.min.js OrbitControls.js script.js"},
      {"obj", "three.min.js OrbitControls.js OBJLoader.js script.js"},
  };
  for (const Case& c : cases) {
    // Starts each case with a fresh page, or the loaders of earlier cases would still stand in the
    // head.
    NewRun(false);
    auto item = WithModel(6, c.name);
    const QString markup = Export(*item);
    EXPECT_EQ(HeadScripts().join(u' '), QLatin1String(c.scripts)) << c.name;
    EXPECT_TRUE(markup.contains(QStringLiteral("data-src=\"media/") + QLatin1String(c.name) + u'"')) << markup.toStdString();
    EXPECT_TRUE(QFileInfo::exists(site->GetMediaFolder() + u'/' + QLatin1String(c.name))) << c.name;
  }
}

// Slots 1 and 3 hold materials, slot 2 a texture, slot 4 a key without an entry and slot 5 a
// material that is switched off. Only the two materials may appear in the markup.
TEST_F(Item3dTest, MaterialFilesAreNamedAndTexturesOnlyWritten) {
  auto item = WithModel(7, "car.obj");
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"HelperFile1", Add("car.mtl", "newmtl a\nmap_Kd car.png\n"));
  d.Assign(u"HasHelperFile1", true);
  d.Assign(u"HelperFile2", Add("car.png", "png bytes"));
  d.Assign(u"HasHelperFile2", true);
  d.Assign(u"HelperFile3", Add("wheel.MTL", "newmtl b\n"));
  d.Assign(u"HasHelperFile3", true);
  d.Assign(u"HelperFile4", qint64(404));  // an entry that is gone: left out
  d.Assign(u"HasHelperFile4", true);
  d.Assign(u"HelperFile5", Add("off.mtl", "newmtl c\n"));  // switched off
  d.Assign(u"ModelX", qint64(-20));
  d.Assign(u"ControlsZoom", true);
  const QString markup = Export(*item);
  claExpectGolden(GoldenFolder() + QStringLiteral("item3d_material.html"), markup + u'\n');
  // The material loader is added once for two materials, and it comes after script.js.
  EXPECT_EQ(HeadScripts().join(u' '), "three.min.js OrbitControls.js OBJLoader.js script.js MTLLoader.js");
  EXPECT_EQ(markup.count(QStringLiteral("data-helperFile=\"media/car.mtl\"")), 1);
  // The number counts materials, not slots: wheel.MTL sits in slot 3 but is the second material,
  // so its attribute ends in 2.
  EXPECT_EQ(markup.count(QStringLiteral("data-helperFile2=\"media/wheel.MTL\"")), 1);  // no attribute twice
  EXPECT_LT(markup.indexOf(u"car.mtl"), markup.indexOf(u"wheel.MTL"));
  EXPECT_FALSE(markup.contains(u"car.png"));
  EXPECT_FALSE(markup.contains(u"off.mtl"));
  EXPECT_TRUE(QFileInfo::exists(site->GetMediaFolder() + QStringLiteral("/car.png")));  // the name its material uses
  EXPECT_FALSE(QFileInfo::exists(site->GetMediaFolder() + QStringLiteral("/off.mtl")));
  EXPECT_TRUE(markup.contains(u"data-modelX=\"-20\""));
  EXPECT_TRUE(markup.contains(u" data-controls data-controlsZoom"));
}

// The expected endings include the exact spaces, so a change in spacing fails here too. The first
// case leaves the zoom on while the controls are off, which must write no zoom attribute.
TEST_F(Item3dTest, TheOptionalAttributesFollowTheirSwitches) {
  struct Case {
    const char* name;
    bool rotation, controls, zoom, spotlight;
    const char* tail;  // how the element ends, after data-ambientLight
  } cases[] = {
      {"all off", false, false, true, false, "data-ambientLight=\"50\" ></div>"},
      {"rotation", true, false, false, false,
       "data-ambientLight=\"50\"  data-3dRotation data-3dRotationSpeed=\"10\" data-3dRotationAxis=\"0\" "
       "data-3dRotationDirection=\"0\"></div>"},
      {"controls and spotlight", false, true, false, true,
       "data-ambientLight=\"50\"  data-controls data-spotlight=\"50\"></div>"},
  };
  for (const Case& c : cases) {
    NewRun(false);
    auto item = WithModel(8, "m.obj");
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"3dRotation", c.rotation);
    d.Assign(u"Controls", c.controls);
    d.Assign(u"ControlsZoom", c.zoom);
    d.Assign(u"HasSpotlight", c.spotlight);
    const QString markup = Export(*item);
    EXPECT_TRUE(markup.endsWith(QLatin1String(c.tail))) << c.name << ": " << markup.toStdString();
    EXPECT_TRUE(markup.startsWith(u"<div class=\"item3d item3d")) << markup.toStdString();
    // The number in the attribute is the item's id, 8 from WithModel above.
    EXPECT_TRUE(markup.contains(u"data-item3dId=\"Item3d8\"")) << c.name;
  }
}

TEST_F(Item3dTest, TwoItemsOnAPageShareTheScriptsAndASizeClass) {
  auto first = WithModel(9, "a.obj");
  auto second = WithModel(10, "b.obj");
  auto third = WithModel(11, "c.dae");
  third->Dyn().Assign(u"Width", qint64(100));
  // The three exports run from left to right, and the expected script list depends on it: the
  // Collada loader comes last because the third item is the first to need it.
  const QString a = Export(*first), b = Export(*second), c = Export(*third);
  EXPECT_EQ(HeadScripts().join(u' '), "three.min.js OrbitControls.js OBJLoader.js script.js ColladaLoader.js");
  // Takes the text between the first two quotes, which is the value of the class attribute at the
  // start of the element.
  const auto sizeClass = [](const QString& markup) { return markup.section(u'"', 1, 1); };
  EXPECT_EQ(sizeClass(a), sizeClass(b));
  EXPECT_NE(sizeClass(a), sizeClass(c));
  // Everything after the first space is the generated class without the common item3d, and this is
  // the name its style rule is found by.
  const QString rule = Rule(sizeClass(a).section(u' ', 1));
  EXPECT_TRUE(rule.contains(u"width:320px;") && rule.contains(u"height:240px;")) << rule.toStdString();
}

// Written unchanged, the first quote in the name would end the attribute and the rest would be
// read as a tag or a new attribute.
TEST_F(Item3dTest, AHostileFileNameCannotLeaveItsAttribute) {
  auto item = WithModel(12, "a&b\"<x> onload=\"y.obj");
  const QString markup = Export(*item);
  EXPECT_FALSE(markup.contains(u"<x>")) << markup.toStdString();
  // Escaping only the quotes and angle brackets would still leave this text in place, so the space
  // or the equals sign must be changed as well.
  EXPECT_FALSE(markup.contains(u" onload=")) << markup.toStdString();
  // The name contains two quotes, which would keep the count even if both were written as they
  // are. The checks above cover that case; this one finds a single stray quote.
  EXPECT_EQ(markup.count(u'"') % 2, 0);
}

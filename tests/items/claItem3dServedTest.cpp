// The 3D viewer in a visitor's browser: a built page with an OBJ model (material and PNG texture)
// and one with a Collada model (PNG texture), served by PHP's built-in server and drawn by
// Chromium's software WebGL.
#include "../integration/PhpTestSite.h"
#include "PictureFixture.h"
#include "claBrowserProbe.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claItem3d.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSpace.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
// A 64 by 64 PNG in one strong red. Measure recognises it by the ratio of the channels and not by
// its exact value, so the picture can be darkened by lighting and still count: at half brightness
// (115, 10, 10) passes the test for red.
QByteArray Texture() {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(QColor(230, 20, 20));
  return picture_fixture::Encode(image, "PNG");
}

// A cube of side 2 whose faces all show the whole texture.
const char* const kObj =
    "mtllib cube.mtl\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "usemtl skin\n"
    "f 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 1/1 2/2 6/3 5/4\nf 4/1 8/4 7/3 3/2\nf 1/1 5/2 8/3 4/4\nf 2/1 3/4 7/3 6/2\n";
// The names tie the files together: kObj asks for cube.mtl and the material skin, and this
// material asks for skin.png. ModelSite has to store its media under exactly these names. White Ka
// and Kd leave the texture's own colour unchanged.
const char* const kMtl = "newmtl skin\nKa 1 1 1\nKd 1 1 1\nmap_Kd skin.png\n";

// A textured square facing the camera.
const char* const kDae = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_images><image id="skin-image"><init_from>skin.png</init_from></image></library_images>
  <library_effects><effect id="skin-effect"><profile_COMMON>
    <newparam sid="surface"><surface type="2D"><init_from>skin-image</init_from></surface></newparam>
    <newparam sid="sampler"><sampler2D><source>surface</source></sampler2D></newparam>
    <technique sid="common"><lambert><diffuse><texture texture="sampler" texcoord="UVMap"/></diffuse></lambert></technique>
  </profile_COMMON></effect></library_effects>
  <library_materials><material id="skin-material"><instance_effect url="#skin-effect"/></material></library_materials>
  <library_geometries><geometry id="square"><mesh>
    <source id="square-positions"><float_array id="square-positions-array" count="12">-1 -1 0 1 -1 0 1 1 0 -1 1 0</float_array>
      <technique_common><accessor source="#square-positions-array" count="4" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <source id="square-uv"><float_array id="square-uv-array" count="8">0 0 1 0 1 1 0 1</float_array>
      <technique_common><accessor source="#square-uv-array" count="4" stride="2">
        <param name="S" type="float"/><param name="T" type="float"/></accessor></technique_common></source>
    <vertices id="square-vertices"><input semantic="POSITION" source="#square-positions"/></vertices>
    <triangles material="skin" count="2">
      <input semantic="VERTEX" source="#square-vertices" offset="0"/>
      <input semantic="TEXCOORD" source="#square-uv" offset="1" set="0"/>
      <p>0 0 1 1 2 2 0 0 2 2 3 3</p>
    </triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="square-node">
    <instance_geometry url="#square"><bind_material><technique_common>
      <instance_material symbol="skin" target="#skin-material"><bind_vertex_input semantic="UVMap" input_semantic="TEXCOORD" input_set="0"/></instance_material>
    </technique_common></bind_material></instance_geometry>
  </node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";

// A project with one 3D item on each of two pages, complete once the constructor has run. A test
// changes settings through obj and dae before it calls claExportPages, because the export writes
// the settings into the pages and later changes would not reach them.
struct ModelSite {
  claProject project;
  // Neither pointer owns its item. The items belong to the spaces inside project, so the pointers
  // are good only as long as this struct lives.
  claItem3d* obj = nullptr;
  claItem3d* dae = nullptr;

  // Builds a page with one extra area and puts a 3D item into it. Ids are derived from the page's
  // id so that they differ between pages: page 2 gets area 102 and item 42. Page 1 passes 0 and is
  // marked as having subpages, while page 2 passes 1, the id of the first page.
  claItem3d* AddPage(qint64 id, const char* name) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, id == 1 ? 0 : 1, QString::fromLatin1(name)));
    claPage* page = project.Page.back().get();
    page->Dyn().Assign(u"HasSubPages", id == 1);
    page->Dyn().Assign(u"Title", QString::fromLatin1(name));
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 100 + id, QStringLiteral("A")));
    auto item = claItemFactory::Create(QStringLiteral("3d"), &project, nullptr);
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", 40 + id);
    d.Assign(u"Left", qint64(0));
    d.Assign(u"Top", qint64(0));
    // Measure, Differing and BoxOf have 320 by 240 written into them, so a new size here has to be
    // changed there as well.
    d.Assign(u"Width", qint64(320));
    d.Assign(u"Height", qint64(240));
    // The switch alone shows no model: the file's key is a separate setting, which the constructor
    // assigns after this method returns.
    d.Assign(u"Has3dFile", true);
    // Taken before the move below, after which item no longer leads to the object. The object
    // itself stays at its address when its owner is moved, so the returned pointer remains good.
    auto* model = dynamic_cast<claItem3d*>(item.get());
    // Index 1 counts on a new page already having an area of its own before the push above.
    page->Area[1]->Space[0]->Item.push_back(std::move(item));
    return model;
  }
  qint64 Media(const QByteArray& bytes, const char* name) {
    return project.Media().InsertMedia(bytes, QString::fromLatin1(name), QImage(), QString());
  }
  // The texture goes into the library once and its key is used by both items. The cube needs two
  // helper files, its material and the texture that material names; the Collada file describes its
  // material itself and needs just the picture.
  ModelSite() {
    const qint64 skin = Media(Texture(), "skin.png");
    obj = AddPage(1, "index");
    obj->Dyn().Assign(u"3dFile", Media(kObj, "cube.obj"));
    obj->Dyn().Assign(u"HelperFile1", Media(kMtl, "cube.mtl"));
    obj->Dyn().Assign(u"HasHelperFile1", true);
    obj->Dyn().Assign(u"HelperFile2", skin);
    obj->Dyn().Assign(u"HasHelperFile2", true);
    dae = AddPage(2, "square");
    dae->Dyn().Assign(u"3dFile", Media(kDae, "square.dae"));
    dae->Dyn().Assign(u"HelperFile1", skin);
    dae->Dyn().Assign(u"HasHelperFile1", true);
    dae->Dyn().Assign(u"3dRotationAxis", qint64(2));  // a square turning in its plane stays in view
  }
};

struct Coverage {
  double drawn = 0;    // share of the box's pixels that are not its black background
  double texture = 0;  // share that shows the red of the texture
};
// Counts over the top left 320 by 240 pixels, or fewer if the picture is smaller. A null picture
// has no pixels, so both shares become 0/0, which is NaN, and the tests' comparisons with it fail
// instead of passing by accident.
Coverage Measure(const QImage& shot) {
  Coverage c;
  qint64 drawn = 0, red = 0, all = 0;
  for (int y = 0; y < 240 && y < shot.height(); ++y)
    for (int x = 0; x < 320 && x < shot.width(); ++x) {
      const QColor p = shot.pixelColor(x, y);
      ++all;
      // The three channels together must exceed 30, so black and nearly black pixels stay
      // background: (10, 10, 10) is not counted, (11, 10, 10) is.
      if (p.red() + p.green() + p.blue() > 30) ++drawn;
      // Red must be more than twice each other channel. A model drawn in plain white therefore
      // raises the drawn share but not this one, which is how a missing texture shows up.
      if (p.red() > 60 && p.red() > 2 * p.green() && p.red() > 2 * p.blue()) ++red;
    }
  c.drawn = double(drawn) / double(all);
  c.texture = double(red) / double(all);
  return c;
}

// Compares the pixels exactly, without tolerance, so one step in one channel counts as a
// difference. Both pictures must be at least 320 by 240, the size that BoxOf cuts.
qint64 Differing(const QImage& a, const QImage& b) {
  qint64 n = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

// The item's box in a screenshot, where the probe script found it.
QImage BoxOf(const QImage& shot, const QJsonValue& box) {
  // The position has to arrive as whole numbers: toInt gives 0 for a missing value and also for a
  // fractional one, which would cut the picture at the wrong place. Any part of the cut beyond the
  // screenshot's edge is filled with zero pixels, so the size stays 320 by 240.
  const QJsonObject b = box.toObject();
  return shot.copy(b.value(QStringLiteral("x")).toInt(), b.value(QStringLiteral("y")).toInt(), 320, 240);
}

// These switches make Chromium render WebGL on the processor, so the tests need no graphics card.
const QStringList kSoftwareGl = {QStringLiteral("--use-angle=swiftshader"), QStringLiteral("--enable-unsafe-swiftshader")};

// A condition that holds once the page has shown `frames` animation frames since it was first
// asked: the viewer steps a turning model by the time since its last frame (a tenth of a second
// at most), so it has turned by that many steps however fast the machine draws them.
QString FramesShown(int frames) {
  // The first evaluation starts a counter and keeps it on window, and later evaluations only read
  // it. The count thus begins at the first question and not at page load, and a newly loaded page
  // starts again from 0. With 30 frames of at most a tenth of a second, a model turns by three
  // seconds' worth at most.
  return QStringLiteral(
             "(window.__framesSince || (window.__framesSince = (() => { let n = 0;"
             " const count = () => { ++n; requestAnimationFrame(count); }; requestAnimationFrame(count);"
             " return () => n; })()))() >= %1")
      .arg(frames);
}
}  // namespace

// Both pages come from one build and one server, and each is photographed twice, 30 frames apart.
// The first picture proves that the model and its texture are there, the difference between the
// two that it turns.
TEST(Item3dServed, BothModelsShowTheirTextureAndTurn) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  PhpTestSite php;
  ModelSite site;
  claExportPages(site.project, php.Root());
  QString why;
  ASSERT_TRUE(php.Start(&why)) << why.toStdString();
  claBrowserProbe browser(kSoftwareGl);
  for (const char* page : {"/", "/square.html"}) {
    SCOPED_TRACE(page);
    claBrowserProbe::Options options;
    options.width = 1280;
    options.height = 480;
    // The viewer marks its element once it has drawn the model with its texture.
    options.scriptWhen = QStringLiteral("document.querySelector('div.item3d[data-viewer-drawn]')");
    options.screenshot = true;
    options.laterWhen = FramesShown(30);
    // Yields null when there is no canvas, which the isObject check below reports as a missing
    // viewer. Otherwise the viewer's state is added to the box's own object, so a single value
    // carries both the state and the position that BoxOf reads.
    options.script = QStringLiteral("const e = document.querySelector('div.item3d'); "
                                    "return e.querySelector('canvas') ? Object.assign(box('div.item3d'), {state: e.getAttribute('data-viewer')}) : null;");
    const claBrowserProbe::Result r = browser.Open(QUrl(QStringLiteral("http://") + php.Host() + QLatin1String(page)), options);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
    ASSERT_TRUE(r.value.isObject()) << "no viewer canvas";
    EXPECT_EQ(r.value.toObject().value(QStringLiteral("state")).toString(), "on");
    // The box is measured once and used for both pictures, so it must not move on the page between
    // them.
    const QImage first = BoxOf(r.screenshot, r.value), later = BoxOf(r.laterScreenshot, r.value);
    const Coverage c = Measure(first);
    // The box has 76800 pixels, so the model must cover at least 3840 of them. The texture needs
    // just over 1536, a lower bar, since a dimly lit face such as (60, 5, 5) counts as drawn but
    // no longer as red.
    EXPECT_GE(c.drawn, 0.05) << "drawn " << c.drawn << " in the box at " << QJsonDocument(r.value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    EXPECT_GT(c.texture, 0.02) << "texture " << c.texture;
    EXPECT_GT(Differing(first, later), 500);  // it turned
    // The variable's value is a plain prefix for the file name, so a folder needs its closing
    // slash: with "out/" the pictures become out/_3d.png and out/_square.html3d.png.
    if (qEnvironmentVariableIsSet("SOLVANTO_KEEP_SCREENSHOTS"))
      r.screenshot.save(QString::fromLocal8Bit(qgetenv("SOLVANTO_KEEP_SCREENSHOTS")) + QString::fromLatin1(page).replace(u'/', u'_') + QStringLiteral("3d.png"));
  }
  // Read after the loop, so that messages from either page are caught.
  EXPECT_TRUE(php.ErrorLog().isEmpty()) << php.ErrorLog().toStdString();
}

TEST(Item3dServed, ADragTurnsAStillModel) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  PhpTestSite php;
  ModelSite site;
  // Must come before the export, which writes the rotation setting into the page. The controls
  // stay on by default, so the model still answers to a drag.
  site.obj->Dyn().Assign(u"3dRotation", false);
  claExportPages(site.project, php.Root());
  QString why;
  ASSERT_TRUE(php.Start(&why)) << why.toStdString();
  claBrowserProbe browser(kSoftwareGl);
  // Each call loads the page anew, so the camera starts from the same place and a drag from one
  // visit cannot affect the next.
  const auto shoot = [&](bool drag) {
    claBrowserProbe::Options options;
    options.width = 1280;
    options.height = 480;
    options.scriptWhen = QStringLiteral("document.querySelector('div.item3d[data-viewer-drawn]')");
    options.screenshot = true;
    if (drag) options.drags = {{QStringLiteral("div.item3d canvas"), 80, 30}};
    // The viewer turns the camera by a drag in its next frame: a few frames on, the picture shows it.
    options.script = QStringLiteral(
        "await new Promise((done) => { let n = 0; const count = () => (++n >= 3 ? done() : requestAnimationFrame(count));"
        " requestAnimationFrame(count); });"
        "return box('div.item3d');");
    // The same count of frames again between two pictures: a model that turned by itself would show it.
    options.laterWhen = FramesShown(30);
    return browser.Open(QUrl(QStringLiteral("http://") + php.Host() + QStringLiteral("/")), options);
  };
  // Two visits without a drag give the baseline. Unless they match exactly, a difference after the
  // drag would not prove that the drag caused it.
  const claBrowserProbe::Result still = shoot(false);
  const claBrowserProbe::Result again = shoot(false);
  const claBrowserProbe::Result dragged = shoot(true);
  // Checked before any picture is cut: a failed ASSERT ends the test here, and the comparisons
  // below never run on an empty result.
  for (const auto* r : {&still, &again, &dragged}) {
    ASSERT_TRUE(r->Ran()) << r->failure.toStdString();
    EXPECT_TRUE(r->errors.isEmpty()) << r->ErrorsText().toStdString();
  }
  const QImage a = BoxOf(still.screenshot, still.value), b = BoxOf(again.screenshot, again.value);
  const QImage c = BoxOf(dragged.screenshot, dragged.value);
  EXPECT_EQ(Differing(a, BoxOf(still.laterScreenshot, still.value)), 0);  // nothing moves by itself
  EXPECT_EQ(Differing(c, BoxOf(dragged.laterScreenshot, dragged.value)), 0) << "the drag's turn went on by itself";
  EXPECT_EQ(Differing(a, b), 0);  // two visits draw the same
  EXPECT_GT(Differing(a, c), 500);
  // An empty box would also differ from the first picture, so the model has to be still in view
  // after its turn.
  EXPECT_GE(Measure(c).drawn, 0.05);
}

// Checks the written files directly, with neither server nor browser.
TEST(Item3dServed, ThePagesPassTheChecker) {
  SOLVANTO_REQUIRE_CHECKER();
  // The folder is deleted when this object goes, so the checks have to run while it is in scope.
  QTemporaryDir temp;
  ModelSite site;
  const claExportedPages out = claExportPages(site.project, temp.path());
  const auto errors = claHtmlChecker::Errors(claHtmlChecker::Check(out.files));
  EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
  const auto cssErrors = claHtmlChecker::Errors(claHtmlChecker::CheckCss({out.stylesheet}));
  EXPECT_TRUE(cssErrors.isEmpty()) << claHtmlChecker::Text(cssErrors).toStdString();
}

// Shapes, link areas and buttons as the editor paints them.
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claItemButton.h"
#include "claItemLinkShape.h"
#include "claItemShape.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claShapeFixture.h"
#include "claShapeTemplates.h"
#include "claSpace.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Fully opaque, so untouched background can be compared exactly, alpha included.
const QRgb kWhite = qRgb(255, 255, 255);

// Makes an item without a project and sets only its size. Everything else keeps the defaults of
// its kind, which several probes below rely on.
template <class T>
std::unique_ptr<T> New(qint64 width, qint64 height) {
  auto item = claPageItem::New<T>(nullptr, std::make_unique<claDynamicVariables>(), 1);
  item->Dyn().Assign(u"Width", width);
  item->Dyn().Assign(u"Height", height);
  return item;
}

// With the default offset of 10 an item of 100 x 60 covers the columns 10 to 109 and the rows 10
// to 69; all probe positions are worked out from that.
QImage Paint(claPageItem& item, int width = 160, int height = 120, qint64 x = 10, qint64 y = 10) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(kWhite);
  claGraphics g(image, 1.0);
  item.Draw(g, x, y, false);
  return image;
}

// Compares channel by channel and ignores alpha. With the tolerance of 8, 153 matches 160 but not
// 162, which leaves room for rounding and smoothed edges.
bool Near(QRgb a, QRgb b, int tolerance = 8) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
}  // namespace

TEST(ShapeDrawing, KindsFillAndOutlineTheirContentBox) {
  const QRgb red = qRgb(255, 0, 0), black = qRgb(0, 0, 0);
  struct Probe {
    int x, y;
    QRgb colour;
  };
  // Each case changes the defaults through its function and names the pixels that tell its result
  // from the others.
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> set;
    std::vector<Probe> probes;  // the box is (10, 10) 100 x 60
  };
  // The default border is 3 wide: in the first case 10 to 12 is black and 13 is red, and at the
  // right edge 106 is red and 107 to 109 black. The pixels (9, 9) and (110, 70) are the first ones
  // outside the box.
  const Case cases[] = {
      // The border lies inside the box, as on the page.
      {"rectangle", [](claDynamicVariables& d) { d.Assign(u"Shape", qint64(0)); },
       {{10, 10, black}, {12, 12, black}, {13, 13, red}, {109, 69, black}, {107, 67, black}, {106, 66, red},
        {110, 70, kWhite}, {9, 9, kWhite}}},
      {"rectangle without fill", [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(0));
         d.Assign(u"HasFillColor", false);
       },
       {{10, 10, black}, {60, 40, kWhite}}},
      {"neither border nor fill", [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(0));
         d.Assign(u"HasFillColor", false);
         d.Assign(u"HasBorder", false);
       },
       {{10, 10, kWhite}, {60, 40, kWhite}}},
      {"rounded rectangle", [](claDynamicVariables&) {},
       {{10, 10, kWhite}, {60, 11, black}, {60, 40, red}, {11, 40, black}}},
      {"oval", [](claDynamicVariables& d) { d.Assign(u"Shape", qint64(2)); },
       {{11, 11, kWhite}, {60, 11, black}, {60, 40, red}, {108, 68, kWhite}}},
      {"line ignores the border switch", [](claDynamicVariables& d) {
         // The line runs along the top of the box: a width of 5 fills the rows 10 to 14, and row
         // 15 is white again.
         d.Assign(u"Shape", qint64(3));
         d.Assign(u"HasBorder", false);
         d.Assign(u"BorderWidth", qint64(5));
       },
       {{10, 10, black}, {109, 14, black}, {60, 15, kWhite}, {60, 40, kWhite}}},
      {"no shape", [](claDynamicVariables& d) { d.Assign(u"HasShape", false); }, {{60, 40, kWhite}, {10, 10, kWhite}}},
      {"kind 4", [](claDynamicVariables& d) { d.Assign(u"Shape", qint64(4)); }, {{60, 40, kWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shape = New<claItemShape>(100, 60);
    // Set before the case's own function, so that a case can still override it.
    shape->Dyn().Assign(u"FillColor", claColor(255, 0, 0));
    c.set(shape->Dyn());
    const QImage image = Paint(*shape);
    for (const Probe& p : c.probes)
      EXPECT_TRUE(Near(image.pixel(p.x, p.y), p.colour))
          << "(" << p.x << ", " << p.y << ") is " << std::hex << image.pixel(p.x, p.y);
  }
}

// The picture of an unchanged template is made once; a change of colour or size makes a new one.
TEST(ShapeDrawing, ARepaintRasterisesNoUnchangedTemplate) {
  auto shape = New<claItemShape>(100, 90);
  shape->Dyn().Assign(u"Shape", QByteArray("Hexagon.svg"));
  shape->Dyn().Assign(u"FillColor", claColor(0, 0, 255));
  const QImage first = Paint(*shape);
  // The middle of the box: 10 + 100 / 2 and 10 + 90 / 2.
  EXPECT_TRUE(Near(first.pixel(60, 55), qRgb(0, 0, 255)));
  // Read after the first painting, which may itself rasterise. The count is not tied to this
  // shape, so only differences from here on are compared.
  const int count = claShapeTemplates::RasterCount();
  for (int i = 0; i < 5; ++i) Paint(*shape);
  EXPECT_EQ(claShapeTemplates::RasterCount(), count);
  shape->Dyn().Assign(u"FillColor", claColor(0, 255, 0));
  EXPECT_TRUE(Near(Paint(*shape).pixel(60, 55), qRgb(0, 255, 0)));
  EXPECT_EQ(claShapeTemplates::RasterCount(), count + 1);
  shape->Dyn().Assign(u"Width", qint64(120));
  Paint(*shape);
  EXPECT_EQ(claShapeTemplates::RasterCount(), count + 2);
}

// A damaged template or a missing one still shows where the shape is.
TEST(ShapeDrawing, AMissingOrBrokenTemplateShowsTheStandIn) {
  auto shape = New<claItemShape>(95, 95);
  shape->Dyn().Assign(u"Shape", QByteArray("NoSuch.svg"));
  EXPECT_TRUE(Near(Paint(*shape).pixel(20, 50), qRgb(0xD0, 0x02, 0x1B), 24));
  // Called directly with text in place of a file's content: text that is no SVG, then XML that
  // breaks off. Both must still give a picture.
  EXPECT_FALSE(claShapeTemplates::Raster(QStringLiteral("no svg at all"), 40, 40).isNull());
  EXPECT_FALSE(claShapeTemplates::Raster(QStringLiteral("<?xml version=\"1.0\"?><svg><broken"), 40, 40).isNull());
}

TEST(LinkAreaDrawing, TranslucentFiguresWithTheIconInTheMiddle) {
  struct Case {
    qint64 figure;
    int x, y;
    bool blue;
  };
  // The probes sit where the figures differ: figure 2 reaches the top left corner, figures 0 and 1
  // do not; figure 1 covers (14, 68) at the bottom left, figure 5 leaves it free.
  const Case cases[] = {{2, 11, 11, true},  {0, 11, 11, false}, {0, 60, 12, true},
                        {1, 14, 68, true},  {1, 12, 12, false}, {5, 14, 68, false}};
  for (const Case& c : cases) {
    auto area = New<claItemLinkShape>(100, 60);
    area->Dyn().Assign(u"Shape", c.figure);
    // At 40 % blue, red and green fall to 255 x 0.6 = 153 and blue stays at 255. The comparison
    // with the expected flag also fails when colour shows where there should be none.
    const QImage image = Paint(*area);
    // 40 % blue over white.
    EXPECT_EQ(Near(image.pixel(c.x, c.y), qRgb(153, 153, 255), 4), c.blue) << c.figure << " " << c.x << "," << c.y;
    // The icon's dark outline, at half its size in the middle.
    bool icon = false;
    // Searches the 32 x 32 pixels around (60, 40), the middle of the box. One matching pixel is
    // enough, so the icon's exact outline is left open.
    for (int x = 44; x < 76; ++x)
      for (int y = 24; y < 56; ++y) icon = icon || Near(image.pixel(x, y), qRgb(20, 40, 140), 30);
    EXPECT_TRUE(icon) << c.figure;
  }
  // The smallest area still paints its single pixel, and the icon must not spill over onto the one
  // diagonally below it.
  auto tiny = New<claItemLinkShape>(1, 1);
  const QImage image = Paint(*tiny);
  EXPECT_TRUE(Near(image.pixel(10, 10), qRgb(153, 153, 255), 4));
  EXPECT_EQ(image.pixel(11, 11), kWhite);
}

TEST(ButtonDrawing, TheButtonIsDrawnInItsOwnSizeAtTheTopLeftOfTheItem) {
  // The item is larger than its button, so (160, 60) lies inside the item but outside the button,
  // which ends at column 149 and row 49.
  auto button = New<claItemButton>(200, 80);
  button->Dyn().Assign(u"ButtonBackgroundColor", claColor(0, 128, 0));
  button->Dyn().Assign(u"ButtonCaption", QByteArray("<b>OK</b>"));
  const QImage image = Paint(*button, 260, 120);
  EXPECT_TRUE(Near(image.pixel(20, 20), qRgb(0, 128, 0)));
  EXPECT_EQ(image.pixel(160, 60), kWhite);  // beyond the button's 140 x 40
  // Looks for near-black pixels of the caption. The wide tolerance of 60 accepts smoothed letters,
  // yet not the background, whose green of 128 is too far from black.
  bool text = false;
  for (int x = 60; x < 100; ++x)
    for (int y = 20; y < 45; ++y) text = text || Near(image.pixel(x, y), qRgb(0, 0, 0), 60);
  EXPECT_TRUE(text);
}

// The editor's drawing of the fixture page, written as a picture to look at: into
// $SOLVANTO_SHAPES_PNG when it names a file, else a temporary folder.
TEST(ShapeDrawing, TheFixturePageAsTheEditorPaintsIt) {
  claProject project;
  const claShapeFixture::Page p = claShapeFixture::Build(project);
  const qint64 width = p.area->Dyn().GetInt(u"Width"), height = p.area->Dyn().GetInt(u"Height");
  QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
  image.fill(kWhite);
  {
    // The scope ends the drawing before the image is saved and read.
    claGraphics g(image, 1.0);
    // Empty slots are skipped. The offset is 0, so each item lands at its own Left and Top, where
    // the count below looks for it.
    for (const auto& item : p.area->Space[0]->Item)
      if (item) item->Draw(g, 0, 0, false);
  }
  QTemporaryDir temp;
  // The temporary folder is deleted with its object at the end of the test, so the picture is kept
  // only when the variable names a file.
  const QString path = qEnvironmentVariableIsSet("SOLVANTO_SHAPES_PNG") ? qEnvironmentVariable("SOLVANTO_SHAPES_PNG")
                                                                       : temp.filePath(QStringLiteral("shapes.png"));
  EXPECT_TRUE(image.save(path));
  for (claPageItem* shape : p.shapes) {
    const claDynamicVariables& d = shape->Dyn();
    // Counts the pixels in the shape's frame that are no longer white. A shape that drew nothing
    // on the blank page would give 0.
    int painted = 0;
    for (qint64 y = d.GetInt(u"Top"); y < d.GetInt(u"Top") + d.GetInt(u"Height"); ++y)
      for (qint64 x = d.GetInt(u"Left"); x < d.GetInt(u"Left") + d.GetInt(u"Width"); ++x)
        painted += image.pixel(int(x), int(y)) != kWhite;
    EXPECT_GT(painted, 100) << "shape " << d.GetInt(u"Id") << " " << d.GetString(u"Shape").toStdString();
  }
}

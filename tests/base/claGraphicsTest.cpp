/*
 * Paints through claGraphics on small in-memory images and compares the resulting pixels, sizes
 * and positions with values worked out by hand. Callers speak in page units, and the scale turns
 * these into device pixels, so the expected rectangles are mostly page values times the scale. An
 * item that is rotated or partly transparent paints into a buffer of its own, and DrawBuffer then
 * lays that buffer on the page through a second wrapper at scale 1. Inner blocks close wrapper and
 * painter before the finished page is examined. The later tests cover text, whose results depend
 * on the font fields set before the call.
 */
#include "claGraphics.h"
#include "claGraphicsClip.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <limits>

namespace {

// White is the default ground because the blend results rely on it: half-opaque red over white
// gives about (255, 128, 128).
QImage Page(int width, int height, QColor fill = Qt::white) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

QImage Solid(int width, int height, QColor fill) { return Page(width, height, fill); }

// The bounding box of the pixels that are exactly this colour, and how many there are.
struct Coverage {
  // Starts as a null rectangle. Uniting a null rectangle with a pixel gives just that pixel, so
  // the first hit sets the box, and with no hit it still equals QRect().
  QRect box;
  int count = 0;
};
// Matches exactly, so blended or smoothed edge pixels are not counted. Tests that care about such
// pixels look for anything that is not white instead.
Coverage Cover(const QImage& image, QColor color) {
  Coverage c;
  // The wanted value includes alpha, so Qt::transparent finds cleared pixels and does not match
  // opaque black.
  const QRgb want = color.rgba();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == want) {
        c.box = c.box.united(QRect(x, y, 1, 1));
        ++c.count;
      }
  return c;
}

// The tolerance is inclusive and applies to each channel separately, alpha too. It absorbs the
// rounding of blends, where half of 255 may come out as 127 or 128.
bool Near(QRgb pixel, int r, int g, int b, int a = 255, int tolerance = 4) {
  return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
         std::abs(qBlue(pixel) - b) <= tolerance && std::abs(qAlpha(pixel) - a) <= tolerance;
}

const claColor kRed(255, 0, 0);
const claColor kBlue(0, 0, 255);
const claColor kGreen(0, 255, 0);

}  // namespace

// Comparing both box and count shows that the area is filled without holes: (3, 4, 5, 6) at scale
// 2 must give the box (6, 8, 10, 12) and 120 red pixels.
TEST(Graphics, FillRectCoversExactlyTheScaledDevicePixels) {
  struct Case {
    const char* name;
    double scale;
    QRect page;
    QRect device;
  } cases[] = {
      {"scale 1 hands coordinates on unchanged", 1.0, QRect(3, 4, 5, 6), QRect(3, 4, 5, 6)},
      {"scale 2 doubles position and size", 2.0, QRect(3, 4, 5, 6), QRect(6, 8, 10, 12)},
      {"scale 0.5 halves them", 0.5, QRect(4, 6, 10, 8), QRect(2, 3, 5, 4)},
      {"a zero-sized rectangle draws nothing", 2.0, QRect(3, 4, 0, 6), QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image = Page(40, 40);
    {
      // The wrapper lives in its own block so that it is gone before the image is read.
      claGraphics gr(image, c.scale);
      gr.ForeColor = kRed;
      gr.FillRect(c.page.x(), c.page.y(), c.page.width(), c.page.height());
    }
    const Coverage cover = Cover(image, Qt::red);
    EXPECT_EQ(cover.box, c.device);
    // For the zero-sized case the null rectangle has width and height 0, so the expected count is
    // 0 as well.
    EXPECT_EQ(cover.count, c.device.width() * c.device.height());
  }
}

// The fourth claColor argument is a transparency, not an alpha: 255 is invisible and 0 is opaque.
// The value 128 leaves an alpha of 127, so black over white gives 255 - 127 = 128.
TEST(Graphics, ForeColorTransparencyIsHonoured) {
  QImage image = Page(10, 10);
  {
    QPainter painter(&image);
    claGraphics gr(painter, 1.0);
    gr.ForeColor = claColor(255, 0, 0, 255);  // fully transparent: nothing shows
    gr.FillRect(0, 0, 5, 10);
    gr.ForeColor = claColor(255, 0, 0, 0);  // opaque
    gr.FillRect(5, 0, 5, 5);
    gr.ForeColor = claColor(0, 0, 0, 128);  // about half
    gr.FillRect(5, 5, 5, 5);
  }
  EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(7, 2), qRgb(255, 0, 0));
  EXPECT_TRUE(Near(image.pixel(7, 7), 128, 128, 128, 255, 3));
}

// A buffer is made when the rotation is above 0 or the opacity is below 100. Its size is the
// item's size times the scale, cut to whole pixels but at least 1: 101 x 50 at 1.5 gives 151.5 x
// 75, so 151 x 75, while 1 x 1 at 0.4 would be 0 and is raised to 1.
TEST(Graphics, ItemConstructorBuffersOnlyRotatedOrTransparentItems) {
  struct Case {
    const char* name;
    qint64 width, height;
    double scale;
    qint64 rotation, opacity;
    QSize buffer;  // invalid: direct
  } cases[] = {
      {"plain item is drawn direct", 101, 50, 2.0, 0, 100, QSize()},
      {"negative rotation counts as none", 101, 50, 2.0, -30, 100, QSize()},
      {"opacity above 100 counts as opaque", 101, 50, 2.0, 0, 150, QSize()},
      {"fully transparent item still gets a buffer", 101, 50, 2.0, 0, 0, QSize(202, 100)},
      {"rotated item at display resolution", 101, 50, 2.0, 30, 100, QSize(202, 100)},
      {"scaled size is truncated", 101, 50, 1.5, 0, 50, QSize(151, 75)},
      {"an item too small for one pixel gets one", 1, 1, 0.4, 0, 50, QSize(1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage page = Page(10, 10);
    QPainter painter(&page);
    claGraphics gr(painter, 7, 9, c.width, c.height, c.scale, c.rotation, c.opacity);
    // A default QSize is -1 x -1 and so invalid, which no real buffer size can be. A direct item
    // drops its arguments: scale 1, and position, rotation and opacity 0, even where an opacity of
    // 100 was passed.
    if (!c.buffer.isValid()) {
      EXPECT_EQ(gr.Buffer(), nullptr);
      EXPECT_EQ(gr.Scal, 1.0);
      EXPECT_EQ(gr.Left(), 0);
      EXPECT_EQ(gr.Top(), 0);
      EXPECT_EQ(gr.Rotaion(), 0);
      EXPECT_EQ(gr.Opacity(), 0);
      EXPECT_EQ(gr.g().device(), &page);
    } else {
      ASSERT_NE(gr.Buffer(), nullptr);
      EXPECT_EQ(gr.Buffer()->size(), c.buffer);
      // A new buffer must be fully transparent, or its unpainted parts would cover the page when
      // it is laid down.
      EXPECT_EQ(Cover(*gr.Buffer(), Qt::transparent).count, c.buffer.width() * c.buffer.height());
      EXPECT_EQ(gr.Scal, c.scale);
      EXPECT_EQ(gr.Left(), 7);
      EXPECT_EQ(gr.Top(), 9);
      // The wrapper's painter now targets the buffer, so the page stays untouched until
      // DrawBuffer.
      EXPECT_EQ(gr.g().device(), gr.Buffer());
    }
  }
}

// A direct item ignores its scale of 2: the rectangle at (10, 10) lands on pixel (10, 10), not
// (20, 20). Calling DrawBuffer is still allowed, so callers need not ask which kind of item they
// hold.
TEST(Graphics, DirectItemDrawsOnThePageAndDrawBufferAddsNothing) {
  QImage page = Page(40, 40);
  {
    QPainter painter(&page);
    claGraphics pageGr(painter, 1.0);
    claGraphics item(painter, 10, 10, 5, 5, 2.0, 0, 100);
    item.ForeColor = kRed;
    item.FillRect(10, 10, 5, 5);  // page units at scale 1, whatever the scale argument
    // A deep copy, so that later painting on the page cannot show up in it.
    const QImage before = page.copy();
    item.DrawBuffer(pageGr);
    EXPECT_EQ(page, before);
  }
  EXPECT_EQ(Cover(page, Qt::red).box, QRect(10, 10, 5, 5));
}

// With opacity 0 the item can be drawn on as usual, but laying it down must leave all 1600 page
// pixels white.
TEST(Graphics, FullyTransparentBufferLeavesThePageAlone) {
  QImage page = Page(40, 40);
  {
    QPainter painter(&page);
    claGraphics pageGr(painter, 1.0);
    claGraphics item(painter, 10, 10, 10, 10, 2.0, 0, 0);
    item.ForeColor = kRed;
    item.FillRect(10, 10, 10, 10);
    item.DrawBuffer(pageGr);
  }
  EXPECT_EQ(Cover(page, Qt::white).count, 40 * 40);
}

// The item of 20 x 10 units gets a buffer of 40 x 20 pixels, and the item's corner (10, 10) is the
// buffer's (0, 0). Laid on a page at scale 1 it shrinks back to 20 x 10 pixels.
TEST(Graphics, TransparentItemIsDrawnAtDisplayResolutionAndLaidDownAtPageSize) {
  QImage page = Page(40, 40);
  {
    QPainter painter(&page);
    claGraphics pageGr(painter, 1.0);
    claGraphics item(painter, 10, 10, 20, 10, 2.0, 0, 50);
    item.ForeColor = kRed;
    item.FillRect(10, 10, 20, 10);  // the whole item, in page units
    EXPECT_EQ(Cover(*item.Buffer(), Qt::red).count, 40 * 20);
    item.DrawBuffer(pageGr);
  }
  // The item covers x 10 to 29 and y 10 to 19, so these are two opposite corners and a middle
  // point. The outside points lie one pixel beyond each edge.
  for (QPoint inside : {QPoint(10, 10), QPoint(29, 19), QPoint(20, 15)})
    EXPECT_TRUE(Near(page.pixel(inside), 255, 128, 128)) << inside.x() << "," << inside.y();
  for (QPoint outside : {QPoint(9, 10), QPoint(30, 15), QPoint(20, 9), QPoint(20, 20)})
    EXPECT_EQ(page.pixel(outside), qRgb(255, 255, 255)) << outside.x() << "," << outside.y();
}

// After the turn the item covers x 15 to 24 and y 5 to 24.
TEST(Graphics, RotatedTransparentItemTurnsClockwiseAboutItsCentre) {
  // Left half blue, right half red; a quarter turn clockwise puts blue on top, red below,
  // in a 10 x 20 footprint about the item's centre (20, 15).
  QImage page = Page(40, 40);
  {
    QPainter painter(&page);
    claGraphics pageGr(painter, 1.0);
    claGraphics item(painter, 10, 10, 20, 10, 2.0, 90, 50);
    item.ForeColor = kBlue;
    item.FillRect(10, 10, 10, 10);
    item.ForeColor = kRed;
    item.FillRect(20, 10, 10, 10);
    item.DrawBuffer(pageGr);
  }
  EXPECT_TRUE(Near(page.pixel(20, 8), 128, 128, 255));
  EXPECT_TRUE(Near(page.pixel(18, 22), 255, 128, 128));
  // The first two points lay inside the item before the turn and must now be empty. The other two
  // lie just above and below the turned item.
  for (QPoint outside : {QPoint(12, 15), QPoint(27, 15), QPoint(20, 3), QPoint(20, 26)})
    EXPECT_EQ(page.pixel(outside), qRgb(255, 255, 255)) << outside.x() << "," << outside.y();
}

// The overhang is added on both opposite sides, so the item's centre, the point it turns about,
// stays put. In the first case the picture starts 2 units left of the item, which is 4 pixels: the
// width grows from 200 to 208, Left goes from 100 to 98 and the old content moves to x 4. At scale
// 1.5 an overhang of 1 unit is 1.5 pixels, cut to 1, so 150 becomes 152.
TEST(Graphics, BufferGrowsEvenlyWhenAPictureFallsOutside) {
  struct Case {
    const char* name;
    double scale;
    qint64 pictureX, pictureY;
    QSize buffer;
    qint64 left, top;
    QPoint oldContentAt;  // device point of the old buffer's corner
    QRect pictureAt;      // device rectangle of the picture
  } cases[] = {
      {"past the left edge", 2.0, 98, 110, QSize(208, 100), 98, 100, QPoint(4, 0), QRect(0, 20, 20, 20)},
      {"past the bottom edge", 2.0, 120, 145, QSize(200, 120), 100, 95, QPoint(0, 10), QRect(40, 100, 20, 20)},
      {"ending on the right edge", 2.0, 190, 100, QSize(200, 100), 100, 100, QPoint(0, 0), QRect(180, 0, 20, 20)},
      {"a fractional scale truncates", 1.5, 99, 100, QSize(152, 75), 99, 100, QPoint(1, 0), QRect(0, 0, 15, 15)},
  };
  const QImage picture = Solid(10, 10, Qt::red);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page can be a single pixel because nothing is laid on it; the painter is there for the
    // constructor.
    QImage page = Page(1, 1);
    QPainter painter(&page);
    claGraphics item(painter, 100, 100, 100, 50, c.scale, 0, 50);
    item.ForeColor = kGreen;
    item.FillRect(100, 100, 100, 50);
    // Taken before DrawPicture, which may enlarge the buffer.
    const QSize oldSize = item.Buffer()->size();
    item.DrawPicture(picture, c.pictureX, c.pictureY, 10, 10, 0, 0, -1, -1);
    item.g().end();  // flush into the picture before reading it
    const QImage& buffer = *item.Buffer();
    EXPECT_EQ(buffer.size(), c.buffer);
    EXPECT_EQ(item.Left(), c.left);
    EXPECT_EQ(item.Top(), c.top);
    EXPECT_EQ(Cover(buffer, Qt::red).box, c.pictureAt);
    // The old content moved whole to its new place; everything else is the picture or transparent.
    const QRect oldArea(c.oldContentAt, oldSize);
    int misplaced = 0;
    for (int y = 0; y < buffer.height(); ++y)
      for (int x = 0; x < buffer.width(); ++x) {
        const QRgb p = buffer.pixel(x, y);
        const bool isPicture = c.pictureAt.contains(x, y);
        // The picture is tested first because it was drawn last and may overlap the old content.
        // In the first case it covers x 0 to 19 while the old content starts at x 4.
        const QRgb want = isPicture ? qRgb(255, 0, 0) : oldArea.contains(x, y) ? qRgb(0, 255, 0) : qRgba(0, 0, 0, 0);
        if (p != want) ++misplaced;
      }
    EXPECT_EQ(misplaced, 0);
  }
}

// The grown buffer of 208 pixels is 104 units wide and starts at page x 98. The green must still
// cover x 100 to 199, as if the buffer had never grown.
TEST(Graphics, GrownBufferStillLandsOnTheItemsPagePosition) {
  QImage page = Page(220, 160);
  {
    QPainter painter(&page);
    claGraphics pageGr(painter, 1.0);
    claGraphics item(painter, 100, 100, 100, 50, 2.0, 0, 50);
    item.ForeColor = kGreen;
    item.FillRect(100, 100, 100, 50);
    item.DrawPicture(Solid(10, 10, Qt::red), 98, 110, 10, 10, 0, 0, -1, -1);
    ASSERT_EQ(item.Buffer()->width(), 208);
    item.DrawBuffer(pageGr);
  }
  EXPECT_TRUE(Near(page.pixel(100, 100), 128, 255, 128));
  EXPECT_TRUE(Near(page.pixel(199, 149), 128, 255, 128));
  EXPECT_TRUE(Near(page.pixel(98, 110), 255, 128, 128));
  // This point and the next lie in the strips added left and right, away from the picture. They
  // must stay transparent, so the page shows through.
  EXPECT_EQ(page.pixel(99, 100), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(200, 149), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(150, 150), qRgb(255, 255, 255));
}

// A width or height of 0 or less means the picture's own size, and a negative source width means
// no limit. The own size of 4 x 2 at scale 2 covers 8 x 4 pixels, starting at (2, 2) for the
// position (1, 1).
TEST(Graphics, DrawPictureSizesAndSourceRectangle) {
  // A picture 4 x 2: left half red, right half blue. Pictures are scaled smoothly, so only the
  // painted area and the middle of each half are exact.
  QImage picture(4, 2, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::red);
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 4; ++x) picture.setPixel(x, y, qRgb(0, 0, 255));
  struct Case {
    const char* name;
    qint64 width, height, sourceX, sourceWidth;
    QRect painted;
    QPoint red, blue;  // device points well inside each half; (-1, -1): that half is not drawn
  } cases[] = {
      {"own size times the scale", 0, 0, 0, -1, QRect(2, 2, 8, 4), QPoint(3, 3), QPoint(8, 4)},
      {"negative size is the own size too", -5, -1, 0, -7, QRect(2, 2, 8, 4), QPoint(3, 3), QPoint(8, 4)},
      {"stretched to the page size", 8, 1, 0, -1, QRect(2, 2, 16, 2), QPoint(4, 3), QPoint(15, 3)},
      {"a source region in picture pixels", 4, 2, 2, 2, QRect(2, 2, 8, 4), QPoint(-1, -1), QPoint(3, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage page = Page(30, 10);
    {
      claGraphics gr(page, 2.0);
      gr.DrawPicture(picture, 1, 1, c.width, c.height, c.sourceX, 0, c.sourceWidth, -1);
    }
    QRect painted;
    // Searches for anything not white, since smooth scaling mixes red and blue where the halves
    // meet and an exact colour search would miss those pixels.
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (page.pixel(x, y) != qRgb(255, 255, 255)) painted = painted.united(QRect(x, y, 1, 1));
    EXPECT_EQ(painted, c.painted);
    EXPECT_EQ(page.pixel(c.blue), qRgb(0, 0, 255));
    if (c.red.x() >= 0) {
      EXPECT_EQ(page.pixel(c.red), qRgb(255, 0, 0));
    } else {
      // The source region begins at x 2, where the blue half starts, so no red may leak in from
      // its neighbour.
      EXPECT_EQ(Cover(page, Qt::red).count, 0);
    }
  }
}

// Element 0 is no coordinate and stays as it is; x and y pairs follow from index 1. Each point
// becomes (value - item corner) * scale, so (30, 40) with the corner (5, 10) at scale 2 gives (50,
// 60). The caller's vector is changed in place, so passing it a second time would convert it
// twice.
TEST(Graphics, FillPolygonTurnsTheCallersPointsIntoDevicePixels) {
  QImage page = Page(1, 1);
  QPainter painter(&page);
  claGraphics item(painter, 5, 10, 40, 40, 2.0, 0, 50);
  item.ForeColor = kRed;
  std::vector<qint64> points{7, 10, 20, 30, 40};
  item.FillPolygon(points);  // only two points: no area, but the array is converted
  EXPECT_EQ(points, (std::vector<qint64>{7, 10, 20, 50, 60}));

  std::vector<qint64> square{0, 5, 10, 15, 10, 15, 20, 5, 20};
  item.FillPolygon(square);
  EXPECT_EQ(square, (std::vector<qint64>{0, 0, 0, 20, 0, 20, 20, 0, 20}));
  item.g().end();
  EXPECT_EQ(Cover(*item.Buffer(), Qt::red).box, QRect(0, 0, 20, 20));
}

// With PenWidth 2 at scale 2 the line is 2 pixels wide, but the rectangle's sides are 4. The line
// runs from y 4 to 24 with both ends painted, hence a height of 21.
TEST(Graphics, LinePenIsUnscaledWhileOutlinePensScale) {
  QImage page = Page(60, 60);
  {
    claGraphics gr(page, 2.0);
    gr.ForeColor = kRed;
    gr.PenWidth = 2;
    gr.PenHeight = 1;
    gr.DrawLine(25, 2, 25, 12);  // vertical: as wide as PenWidth, in device pixels
    gr.ForeColor = kBlue;
    gr.DrawRect(2, 2, 10, 10);  // device [4, 24): sides 4 wide, top and bottom 2 high
  }
  EXPECT_EQ(Cover(page, Qt::red).box, QRect(50, 4, 2, 21));
  const Coverage blue = Cover(page, Qt::blue);
  EXPECT_EQ(blue.box, QRect(4, 4, 20, 20));
  // The hollow inside is 20 - 2 * 4 = 12 wide and 20 - 2 * 2 = 16 high. The points below check
  // both sides of that border.
  EXPECT_EQ(blue.count, 20 * 20 - 12 * 16);
  EXPECT_EQ(page.pixel(7, 12), qRgb(0, 0, 255));
  EXPECT_EQ(page.pixel(8, 12), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(12, 5), qRgb(0, 0, 255));
  EXPECT_EQ(page.pixel(12, 6), qRgb(255, 255, 255));
}

// Each case has one point that must be painted and one that must stay white, which tells an
// outline from a filled shape and a round corner from a square one.
TEST(Graphics, OutlinesLieInsideTheirShape) {
  struct Case {
    const char* name;
    void (*draw)(claGraphics&);
    QPoint painted, empty;
  } cases[] = {
      {"oval ring, hollow centre", [](claGraphics& g) { g.DrawOval(0, 0, 20, 20); }, QPoint(1, 10), QPoint(10, 10)},
      {"filled oval leaves the corners", [](claGraphics& g) { g.FillOval(0, 0, 20, 20); }, QPoint(10, 10),
       QPoint(1, 1)},
      {"round rect outline, hollow centre", [](claGraphics& g) { g.DrawRoundRect(0, 0, 20, 20, 10, 10); },
       QPoint(10, 0), QPoint(10, 10)},
      {"filled round rect leaves the corner", [](claGraphics& g) { g.FillRoundRect(0, 0, 20, 20, 10, 10); },
       QPoint(10, 10), QPoint(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage page = Page(24, 24);
    {
      claGraphics gr(page, 1.0);
      gr.ForeColor = kRed;
      gr.PenWidth = 2;
      gr.PenHeight = 2;
      c.draw(gr);
    }
    EXPECT_EQ(page.pixel(c.painted), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(c.empty), qRgb(255, 255, 255));
    // The page is 4 pixels larger than the shape, so a pen reaching past the right or bottom edge
    // has room to show.
    EXPECT_TRUE(QRect(0, 0, 20, 20).contains(Cover(page, Qt::red).box));
  }
}

// Sizes are in device pixels, so TextSize 10 at scale 0.5 counts as 5. The line's top is the
// baseline less half the size: 50 - 15 = 35 for size 30. The thicknesses fit a tenth of the size,
// at least 1.
TEST(Graphics, StrikeLineSitsHalfTheFontSizeAboveTheBaseline) {
  struct Case {
    const char* name;
    qint64 textSize;
    double scale;
    qint64 y;
    int top, thickness;
  } cases[] = {
      {"size 30: a 3-pixel pen 15 above", 30, 1.0, 50, 35, 3},
      {"size 10: a 1-pixel pen", 10, 1.0, 50, 45, 1},
      {"size 5 raises the pen to 1", 10, 0.5, 105, 50, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage page = Page(200, 80);
    qint64 width = 0;
    {
      claGraphics gr(page, c.scale);
      gr.ForeColor = kRed;
      gr.TextFont = QStringLiteral("DejaVu Sans");
      gr.TextSize = c.textSize;
      gr.Strike = true;
      gr.DrawString(QStringLiteral("      "), qint64(10 / c.scale), c.y);  // spaces: only the line shows
      // StringWidth answers in page units, so it is scaled back for comparison with pixels. It is
      // asked while the wrapper still has the font settings of the drawing.
      width = qint64(gr.StringWidth(QStringLiteral("      ")) * c.scale);
    }
    const Coverage red = Cover(page, Qt::red);
    ASSERT_GT(width, 4);
    EXPECT_EQ(red.box.top(), c.top);
    EXPECT_EQ(red.box.height(), c.thickness);
    EXPECT_EQ(red.box.left(), 10);
    EXPECT_NEAR(red.box.width(), width + c.thickness, 1);  // the pen hangs right of the line's end
  }
}

// At scale 2 the font is set up twice as large and the measures are divided back. Glyph sizes may
// round differently at the two sizes, hence the small tolerances.
TEST(Graphics, TextMeasuresAreInPageUnitsAtAnyScale) {
  QImage device = Page(10, 10);
  auto measure = [&](double scale) {
    claGraphics gr(device, scale);
    gr.TextFont = QStringLiteral("DejaVu Sans");
    gr.TextSize = 20;
    struct {
      double width, height, wrapped;
      qint64 line, ascent;
    } m{gr.StringWidth(QStringLiteral("Hello world")), gr.StringHeight(QStringLiteral("one\ntwo"), 0),
        gr.StringHeight(QStringLiteral("alpha beta gamma delta"), 80), gr.TextHeight(), gr.TextAscent()};
    return m;
  };
  const auto one = measure(1.0), two = measure(2.0);
  EXPECT_GT(one.width, 60);
  EXPECT_NEAR(two.width, one.width, 1.5);
  EXPECT_GE(one.line, 20);
  EXPECT_NEAR(double(two.line), double(one.line), 1.0);
  EXPECT_NEAR(double(two.ascent), double(one.ascent), 1.0);
  // A wrap width of 0 means no wrapping, so the line break alone makes the two lines.
  EXPECT_NEAR(one.height, 2 * one.line, 1.0);
  // Wrapping at 80 units gives several lines, and the same number at scale 2.
  EXPECT_GE(one.wrapped, 2 * one.line);
  EXPECT_NEAR(two.wrapped, one.wrapped, 2.0);
}

TEST(Graphics, TextSettingsTakeEffectAtTheNextCall) {
  // The wrapper keeps the font it last set up: a changed field, and a font the painter was given
  // behind its back, must still show in what is measured and drawn next.
  const QString hello = QStringLiteral("Hello world");
  QImage device = Page(10, 10);
  claGraphics gr(device, 1.0);
  gr.TextFont = QStringLiteral("DejaVu Sans");
  gr.TextSize = 20;
  const double plain = gr.StringWidth(hello);
  const qint64 line = gr.TextHeight();
  gr.Bold = true;
  EXPECT_GT(gr.StringWidth(hello), plain + 1);
  gr.Bold = false;
  gr.TextSize = 40;
  EXPECT_GT(gr.StringWidth(hello), 1.5 * plain);
  EXPECT_GT(gr.TextHeight(), line + line / 2);
  gr.TextSize = 20;
  gr.TextFont = QStringLiteral("DejaVu Serif");
  EXPECT_NE(gr.StringWidth(hello), plain);
  gr.TextFont = QStringLiteral("DejaVu Sans");
  // Going back to the earlier settings must give exactly the earlier width, so no trace of the
  // fonts in between may remain.
  EXPECT_EQ(gr.StringWidth(hello), plain);
  gr.g().setFont(QFont(QStringLiteral("DejaVu Serif"), 40));
  EXPECT_EQ(gr.StringWidth(hello), plain);
  EXPECT_EQ(gr.TextHeight(), line);

  // Drawing after the painter's font was changed looks as drawing with a fresh wrapper, plain and
  // underlined text alike.
  auto draw = [&](bool disturbed) {
    QImage page = Page(200, 80);
    claGraphics pg(page, 1.0);
    pg.ForeColor = kRed;
    pg.TextFont = QStringLiteral("DejaVu Sans");
    pg.TextSize = 20;
    for (const bool underline : {false, true}) {
      pg.Underline = underline;
      if (disturbed) {
        // Called for its side effect: the wrapper sets up its font and remembers it. The setFont
        // that follows then really changes the painter behind it.
        pg.StringWidth(hello);
        pg.g().setFont(QFont(QStringLiteral("DejaVu Serif"), 30));
      }
      pg.DrawString(hello, 5, underline ? 70 : 30);
    }
    // Ended by hand, because the page is returned while the wrapper still exists.
    pg.g().end();
    return page;
  };
  EXPECT_EQ(draw(true), draw(false));
}

TEST(Graphics, TextDrawsThePixelsOfThePaintersOwnText) {
  // The wrapper lays pieces of text down by their shaped glyphs; what it draws must be what the
  // painter's drawText draws in the same font, the underline's ends included, which fall on whole
  // pixels by the pen's advance over the piece.
  for (const char* family : {"DejaVu Sans", "DejaVu Serif"})
    for (const qint64 size : {9, 14, 17, 22})
      for (const double scale : {1.0, 1.5, 2.0})
        for (const bool underline : {false, true}) {
          SCOPED_TRACE(testing::Message() << family << " " << size << " x" << scale
                                          << (underline ? " underlined" : ""));
          const QStringList words = {QStringLiteral("the"), QStringLiteral("builder "), QStringLiteral("gallery"),
                                     QStringLiteral("Wy,")};
          // Both images start alike; painting on one detaches it from the other.
          QImage drawn = Page(500, 100);
          QImage expected = drawn;
          {
            claGraphics gr(drawn, scale);
            gr.ForeColor = kBlue;
            gr.TextFont = QString::fromLatin1(family);
            gr.TextSize = size;
            gr.Underline = underline;
            // Twice: the second time from the shaped pieces kept.
            for (int pass = 0; pass < 2; ++pass)
              for (qsizetype i = 0; i < words.size(); ++i) gr.DrawString(words[i], 3 + 37 * i, 20 + 20 * pass);
            // The comparison painter borrows hints and font after the last DrawString, while the
            // wrapper is alive. That font is already scaled but the painter has no scale of its
            // own, so the positions are multiplied by hand.
            QPainter painter(&expected);
            painter.setRenderHints(gr.g().renderHints());
            painter.setFont(gr.g().font());
            painter.setPen(QColor(Qt::blue));
            for (int pass = 0; pass < 2; ++pass)
              for (qsizetype i = 0; i < words.size(); ++i)
                painter.drawText(QPointF(double(3 + 37 * i) * scale, double(20 + 20 * pass) * scale), words[i]);
          }
          // Compares whole images without tolerance, so a shift of a single glyph fails the test.
          EXPECT_EQ(drawn, expected);
        }
}

// The height is one line more than the number of line ends, and CR LF counts as one end. In the
// last case LF, LF, CR LF and CR are four ends, so five lines; the empty string still has one.
TEST(Graphics, LineEndsCutTextIntoLines) {
  // CR LF, CR and LF each end a line; empty lines count.
  const struct {
    const char* text;
    int lines;
  } cases[] = {{"", 1},      {"a", 1},      {"a\r\nb", 2},  {"a\rb\nc", 3},
               {"a\r\n", 2}, {"\n\r", 3}, {"\r\r\n", 3}, {"a\n\nb\r\n\rc", 5}};
  QImage device = Page(10, 10);
  claGraphics gr(device, 1.0);
  gr.TextFont = QStringLiteral("DejaVu Sans");
  gr.TextSize = 20;
  const double line = gr.StringHeight(QStringLiteral("a"), 0);
  ASSERT_GT(line, 0);
  for (const auto& c : cases) EXPECT_EQ(gr.StringHeight(QString::fromLatin1(c.text), 0), c.lines * line) << c.text;
}

// Without a wrap width the text runs past x 200 on one line. With 100 it either breaks into lines
// or, when condensed, is squeezed into one line. Starting at x 10 it should end near 110, and the
// limit of 112 leaves two pixels for glyph edges.
TEST(Graphics, DrawStringWrapsOrCondensesAtTheWrapWidth) {
  auto draw = [](qint64 wrap, bool condense) {
    QImage page = Page(400, 200);
    {
      claGraphics gr(page, 1.0);
      gr.ForeColor = kRed;
      gr.TextFont = QStringLiteral("DejaVu Sans");
      gr.TextSize = 20;
      gr.DrawString(QStringLiteral("alpha beta gamma delta epsilon"), 10, 30, wrap, condense);
    }
    return page;
  };
  // Takes in the smoothed edges of the glyphs, which are not pure red.
  auto painted = [](const QImage& page) {
    QRect box;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (page.pixel(x, y) != qRgb(255, 255, 255)) box = box.united(QRect(x, y, 1, 1));
    return box;
  };
  const QRect oneLine = painted(draw(0, false));
  const QRect wrapped = painted(draw(100, false));
  const QRect condensed = painted(draw(100, true));
  EXPECT_LT(oneLine.bottom(), 40);
  EXPECT_GT(oneLine.right(), 200);
  EXPECT_GT(wrapped.bottom(), 60);  // later lines below the first
  EXPECT_LE(wrapped.right(), 112);
  EXPECT_LT(condensed.bottom(), 40);
  EXPECT_LE(condensed.right(), 112);
}

// The result is cut to whole units: 100 / 3 gives 33. A scale of 0 has no finite answer, so the
// largest qint64 stands for unlimited height.
TEST(Graphics, HeightIsTheSurfaceHeightInPageUnits) {
  struct Case {
    double scale;
    qint64 height;
  } cases[] = {{1.0, 100}, {2.0, 50}, {3.0, 33}, {0.0, std::numeric_limits<qint64>::max()}};
  QImage page = Page(10, 100);
  for (const Case& c : cases) {
    claGraphics gr(page, c.scale);
    EXPECT_EQ(gr.Height(), c.height) << c.scale;
  }
}

// The clip's Width is in device pixels, 5 * 2 = 10. The fill is far larger than the clip on all
// sides, so the red box shows exactly where the clip cuts.
TEST(Graphics, ClipMovesTheOriginAndCutsAtTheRectangle) {
  QImage page = Page(40, 40);
  {
    claGraphics gr(page, 2.0);
    {
      // The clip lasts as long as this object, so the block's end lifts it.
      claGraphicsClip clip = gr.Clip(2, 3, 5, 5);  // device (4, 6), 10 x 10
      EXPECT_EQ(clip.Width(), 10.0);
      clip.Surface().fillRect(QRect(-20, -20, 100, 100), Qt::red);
    }
    gr.ForeColor = kBlue;
    // Lies outside the former clip, so it would vanish if the clip still held, and it would land
    // at (34, 36) instead of (30, 30) if the origin were still moved.
    gr.FillRect(15, 15, 2, 2);  // the clip is gone: drawing reaches the whole surface again
  }
  EXPECT_EQ(Cover(page, Qt::red).box, QRect(4, 6, 10, 10));
  EXPECT_EQ(Cover(page, Qt::blue).box, QRect(30, 30, 4, 4));
}

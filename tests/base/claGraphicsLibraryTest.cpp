// Picture operations: cropping, resizing, rotation, fitting, copying, mirroring, reflection,
// shadow and icon colouring, on pictures drawn here.

#include "claException.h"
#include "claGraphicsLibrary.h"
#include "claGraphicsLibrary_Internal.h"

#include <QPainter>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Plain 0xAARRGGBB values. Being fully opaque, they are the same with and without premultiplied
// alpha.
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kGreen = 0xFF00FF00u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kYellow = 0xFFFFFF00u;

// An opaque alpha picture in four quadrants: red top left, green top right, blue bottom left,
// yellow bottom right.
QImage Quadrants(int w, int h) {
  QImage picture = claGraphicsLibrary::NewAlphaPicture(w, h);
  QPainter p(&picture);
  p.fillRect(0, 0, w / 2, h / 2, QColor(kRed));
  // The second half takes what the first leaves, so odd sizes are covered too: a height of 13
  // gives 6 rows above and 7 below.
  p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(kGreen));
  p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(kBlue));
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(kYellow));
  return picture;
}

// A masked picture: red on the left, green on the right, the right half hidden by its mask. The
// hidden half keeps its colour, as a masked picture does.
QImage HalfMasked(int w, int h) {
  // Written pixel by pixel, because painting with a fully transparent green would change nothing
  // and the hidden colour would be lost.
  QImage picture = claGraphicsLibrary::NewMaskedPicture(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.setPixel(x, y, x < w / 2 ? 0xFFFF0000u : 0x0000FF00u);
  return picture;
}

QRgb Pixel(const QImage& picture, int x, int y) {
  return picture.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

// Allows each channel to be off by a few steps, which smooth scaling and the conversion from
// premultiplied values can cause by rounding.
bool Near(QRgb a, QRgb b, int tolerance = 3) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

bool SamePixels(const QImage& a, const QImage& b) {
  return a.format() == b.format() && a.size() == b.size() && a == b;
}

}  // namespace

TEST(PictureResize, BoundsAndSourceSizes) {
  claGraphicsLibrary g;
  const QImage picture = Quadrants(20, 10);
  struct Row {
    const char* name;
    // A source size of 0 means the whole picture, while -1 is refused; a destination side has to
    // be at least 1.
    qint64 destW, destH, srcW, srcH;
    double angle;
    QSize expected;  // empty: no picture
  };
  // At 45 degrees the turned 20 x 10 picture needs (20 + 10) * cos 45° = 21.2 pixels each way,
  // hence 21 x 21. At 90 degrees the sides simply swap. Angles of 0 and below leave the picture
  // unturned, so -90 is not a turn to the left.
  const Row rows[] = {
      {"destination width 0", 0, 10, 0, 0, 0, QSize()},
      {"destination height negative", 10, -1, 0, 0, 0, QSize()},
      {"source width -1", 10, 10, -1, 0, 0, QSize()},
      {"source height -1", 10, 10, 0, -1, 0, QSize()},
      {"whole picture", 40, 20, 0, 0, 0, QSize(40, 20)},
      {"angle 0 does not turn", 20, 10, 0, 0, 0, QSize(20, 10)},
      {"negative angle does not turn", 20, 10, 0, 0, -90, QSize(20, 10)},
      {"angle 90 turns", 20, 10, 0, 0, 90, QSize(10, 20)},
      {"angle 45 grows", 20, 10, 0, 0, 45, QSize(21, 21)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QImage result = g.ResizePicture(picture, r.destW, r.destH, 0, 0, r.srcW, r.srcH, r.angle);
    if (r.expected.isEmpty()) {
      EXPECT_TRUE(result.isNull());
    } else {
      ASSERT_FALSE(result.isNull());
      EXPECT_EQ(result.size(), r.expected);
      EXPECT_FALSE(claGraphicsLibrary::IsMaskedPicture(result));
    }
  }
  EXPECT_TRUE(g.ResizePicture(QImage(), 10, 10).isNull());
}

TEST(PictureResize, ScalesTheSourceRectangle) {
  claGraphicsLibrary g;
  const QImage picture = Quadrants(20, 20);
  // The samples lie well away from the middle, where smooth scaling may mix neighbouring
  // quadrants.
  const QImage whole = g.ResizePicture(picture, 40, 40);
  EXPECT_TRUE(Near(Pixel(whole, 5, 5), kRed));
  EXPECT_TRUE(Near(Pixel(whole, 35, 5), kGreen));
  EXPECT_TRUE(Near(Pixel(whole, 5, 35), kBlue));
  EXPECT_TRUE(Near(Pixel(whole, 35, 35), kYellow));
  // The top right quadrant alone, shrunk.
  const QImage crop = g.ResizePicture(picture, 5, 5, 10, 0, 10, 10);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_TRUE(Near(Pixel(crop, x, y), kGreen)) << x << "," << y;
}

TEST(PictureResize, TurnsClockwise) {
  claGraphicsLibrary g;
  const QImage picture = Quadrants(20, 10);
  // The destination size is the size before turning, so 20 x 10 turned by 90 degrees comes out as
  // 10 x 20.
  const QImage turned = g.ResizePicture(picture, 20, 10, 0, 0, 0, 0, 90);
  ASSERT_EQ(turned.size(), QSize(10, 20));
  // The top left (red) goes to the top right, the bottom left (blue) to the top left.
  EXPECT_TRUE(Near(Pixel(turned, 7, 3), kRed));
  // A source pixel (x, y) lands at (9 - y, x), so this one comes from (3, 7) in the blue quadrant.
  EXPECT_TRUE(Near(Pixel(turned, 2, 3), kBlue));
  EXPECT_TRUE(Near(Pixel(turned, 7, 16), kGreen));
  EXPECT_TRUE(Near(Pixel(turned, 2, 16), kYellow));
  // Turned by 45 degrees, the corners of the grown picture are transparent.
  const QImage slanted = g.ResizePicture(picture, 20, 10, 0, 0, 0, 0, 45);
  EXPECT_EQ(qAlpha(Pixel(slanted, 0, 0)), 0);
}

TEST(PictureResize, MaskedPictureKeepsItsMaskAndTheInputStaysAsItWas) {
  claGraphicsLibrary g;
  const QImage picture = HalfMasked(20, 20);
  // A deep copy. A plain assignment would share its pixels with the picture, and a write past Qt's
  // copy on write would change both unnoticed.
  const QImage before = picture.copy();
  const QImage result = g.ResizePicture(picture, 10, 10);
  EXPECT_TRUE(SamePixels(picture, before));
  ASSERT_TRUE(claGraphicsLibrary::IsMaskedPicture(result));
  EXPECT_EQ(Pixel(result, 2, 5), kRed);
  // Hidden, and its colour kept rather than blended with the visible half.
  EXPECT_EQ(qAlpha(Pixel(result, 8, 5)), 0);
  // Scaling in premultiplied form would leave black here, since a colour multiplied by alpha 0 is
  // 0. Colour and mask therefore have to be scaled apart from each other.
  EXPECT_EQ(Pixel(result, 8, 5) & 0xFFFFFF, 0x00FF00u);

  const QImage turned = g.ResizePicture(picture, 20, 20, 0, 0, 0, 0, 45);
  ASSERT_TRUE(claGraphicsLibrary::IsMaskedPicture(turned));
  EXPECT_EQ(qAlpha(Pixel(turned, 0, 0)), 0);  // uncovered corner is transparent
  // Turned by 45 degrees, the border between the halves runs through the centre. Three pixels to
  // the left lie 3 * cos 45°, about 2 pixels, inside the visible half, so the mask must be opaque
  // there.
  EXPECT_EQ(qAlpha(Pixel(turned, turned.width() / 2 - 3, turned.height() / 2)), 255);
  EXPECT_TRUE(SamePixels(picture, before));
}

TEST(PictureResize, ToMaxFitsWithoutEnlarging) {
  claGraphicsLibrary g;
  struct Row {
    QSize picture;
    qint64 maxW, maxH;
    QSize expected;
  };
  // The smaller of the two factors decides: 400 x 200 in 100 x 100 scales by 0.25 to 100 x 50.
  // 1000 x 3 in 10 x 100 scales by 0.01, which would leave a height of 0.03, and the side is held
  // at 1. A picture that already fits keeps its size, and a limit of 0 or below gives no picture.
  const Row rows[] = {
      {{400, 200}, 100, 100, {100, 50}}, {{50, 40}, 100, 100, {50, 40}}, {{1000, 10}, 100, 10, {100, 1}},
      {{1000, 3}, 10, 100, {10, 1}},     {{200, 400}, 100, 100, {50, 100}}, {{50, 40}, 0, 100, QSize()},
      {{50, 40}, 100, -5, QSize()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.picture.width() << "x" << r.picture.height() << " in " << r.maxW << "x"
                                    << r.maxH);
    const QImage result = g.ResizePictureToMax(Quadrants(r.picture.width(), r.picture.height()), r.maxW, r.maxH);
    if (r.expected.isEmpty())
      EXPECT_TRUE(result.isNull());
    else
      EXPECT_EQ(result.size(), r.expected);
  }
  EXPECT_TRUE(g.ResizePictureToMax(QImage(), 10, 10).isNull());
}

TEST(PictureDuplicate, SameKindSizeAndContents) {
  claGraphicsLibrary g;
  const QImage alpha = Quadrants(8, 6);
  const QImage masked = HalfMasked(8, 6);
  EXPECT_TRUE(SamePixels(g.DuplicatePicture(alpha), alpha));
  EXPECT_TRUE(SamePixels(g.DuplicatePicture(masked), masked));
  // A picture of another format becomes an alpha picture with the same pixels.
  const QImage opaque = alpha.convertToFormat(QImage::Format_RGB32);
  const QImage copy = g.DuplicatePicture(opaque);
  EXPECT_EQ(copy.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(Pixel(copy, 6, 5), kYellow);
  EXPECT_TRUE(g.DuplicatePicture(QImage()).isNull());
  // The copy is its own: drawing on it leaves the original alone.
  QImage own = g.DuplicatePicture(alpha);
  own.fill(Qt::black);
  EXPECT_EQ(Pixel(alpha, 0, 0), kRed);
}

TEST(PictureFlip, MirrorsInPlaceWithTheMask) {
  claGraphicsLibrary g;
  struct Row {
    bool horizontal, vertical;
    QRgb topLeft;
  };
  // The colour tells which quadrant has moved to the top left: green came from the right, blue
  // from below and yellow from the corner opposite.
  const Row rows[] = {{false, false, kRed}, {true, false, kGreen}, {false, true, kBlue}, {true, true, kYellow}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.horizontal << r.vertical);
    QImage picture = Quadrants(10, 10);
    const QImage shared = picture;  // another holder of the same pixels stays as it was
    // The picture is passed by reference and changed in place, so its pixels must first be
    // separated from those that shared still holds.
    g.FlipPicture(picture, r.horizontal, r.vertical);
    EXPECT_EQ(Pixel(picture, 1, 1), r.topLeft);
    EXPECT_EQ(Pixel(shared, 1, 1), kRed);
  }
  QImage masked = HalfMasked(10, 4);
  g.FlipPicture(masked, true, false);
  EXPECT_TRUE(claGraphicsLibrary::IsMaskedPicture(masked));
  // The hidden half was on the right; finding it on the left shows that the mask was mirrored
  // along with the colours.
  EXPECT_EQ(qAlpha(Pixel(masked, 1, 1)), 0);
  EXPECT_EQ(Pixel(masked, 8, 1), kRed);
  QImage none;
  g.FlipPicture(none, true, true);
  EXPECT_TRUE(none.isNull());
}

TEST(PictureReflection, RowsAndFading) {
  claGraphicsLibrary g;
  struct Row {
    int height;
    int rows;
  };
  // The reflection has two fifths of the picture's rows and at least one: 13 * 0.4 = 5.2 gives 5,
  // and a height of 1 still gives 1.
  for (const Row& r : {Row{100, 40}, Row{1, 1}, Row{2, 1}, Row{13, 5}}) {
    const QImage reflection = g.GetReflection(Quadrants(10, r.height), 100);
    EXPECT_EQ(reflection.size(), QSize(10, r.rows)) << r.height;
  }
  EXPECT_TRUE(g.GetReflection(QImage(), 50).isNull());

  // 13 rows give n = 5; strength 60 draws the rows at 60, 48, 36, 24 and 12 % opacity. Row 0
  // shows the picture's bottom row (blue on the left).
  const QImage reflection = g.GetReflection(Quadrants(10, 13), 60);
  EXPECT_EQ(reflection.format(), QImage::Format_ARGB32_Premultiplied);
  // Row i has the opacity 60 * (5 - i) / 5 percent, so the first is 255 * 0.60 = 153 and the last
  // 255 * 0.12 = 30.6, rounded to 31. The fade never quite reaches 0 within the rows.
  const int expected[] = {153, 122, 92, 61, 31};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(qAlpha(Pixel(reflection, 2, i)), expected[i], 2) << i;
  // Only the opacity fades; read without premultiplication, the colour is still the full blue.
  EXPECT_EQ(Pixel(reflection, 2, 0) & 0xFFFFFF, 0x0000FFu);

  // Strength 0 still gives a picture with all five rows, only transparent ones, and not a null
  // picture.
  const QImage invisible = g.GetReflection(Quadrants(10, 13), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(qAlpha(Pixel(invisible, 2, i)), 0);

  // A masked picture's hidden part stays hidden, and the result is an alpha picture.
  const QImage fromMasked = g.GetReflection(HalfMasked(10, 10), 100);
  // Fading needs partial opacity on top of the mask, and the result carries both in one alpha
  // channel.
  EXPECT_FALSE(claGraphicsLibrary::IsMaskedPicture(fromMasked));
  EXPECT_EQ(qAlpha(Pixel(fromMasked, 8, 0)), 0);
  EXPECT_EQ(qAlpha(Pixel(fromMasked, 1, 0)), 255);
}

TEST(PictureShadow, SizeOpacityAndColour) {
  claGraphicsLibrary g;
  QImage picture = claGraphicsLibrary::NewAlphaPicture(20, 10);
  QPainter(&picture).fillRect(0, 0, 10, 10, Qt::black);  // left half opaque
  qint64 dx = -1, dy = -1;

  // After the colour come the blur radius, the opacity in percent, the angle and the distance; the
  // offsets are handed back through the last two arguments.
  const QImage sharp = g.GetShadow(picture, QColor(0, 0, 128), 0, 50, 0, 0, dx, dy);
  ASSERT_EQ(sharp.size(), QSize(20, 10));
  EXPECT_TRUE(claGraphicsLibrary::IsMaskedPicture(sharp));
  // Half of 255 is 127.5, rounded to 128. The shadow takes its shape from the picture's opacity
  // and its colour from the argument alone, so the black of the picture does not show.
  EXPECT_EQ(Pixel(sharp, 3, 3), qRgba(0, 0, 128, 128));
  EXPECT_EQ(qAlpha(Pixel(sharp, 15, 3)), 0);

  QImage wide = claGraphicsLibrary::NewAlphaPicture(40, 20);
  QPainter(&wide).fillRect(0, 0, 20, 20, Qt::black);
  const QImage soft = g.GetShadow(wide, QColor(Qt::red), 5, 100, 0, 0, dx, dy);
  // The blur needs room for its radius on all four sides: 40 + 2 * 5 = 50 and 20 + 2 * 5 = 30. The
  // shape thus sits 5 pixels further right and down than in the picture.
  ASSERT_EQ(soft.size(), QSize(50, 30));
  EXPECT_EQ(Pixel(soft, 15, 15) & 0xFFFFFF, 0xFF0000u);
  // Opaque well inside the shape (columns 5 to 24), feathered across its edge, nothing beyond the radius.
  EXPECT_EQ(qAlpha(Pixel(soft, 15, 15)), 255);
  // Column 25 is the first one outside the shape, where roughly half of the opacity should remain.
  // The bounds are wide so that they fix the softness without fixing the exact blur.
  const int atEdge = qAlpha(Pixel(soft, 25, 15));
  EXPECT_GT(atEdge, 60);
  EXPECT_LT(atEdge, 200);
  EXPECT_EQ(qAlpha(Pixel(soft, 30, 15)), 0);
  // Opacity may only fall from the middle to the right and, in the next loop, only rise from the
  // left, which rules out ripples and steps back.
  for (int x = 16; x < soft.width(); ++x) EXPECT_LE(qAlpha(Pixel(soft, x, 15)), qAlpha(Pixel(soft, x - 1, 15))) << x;
  for (int x = 1; x < 15; ++x) EXPECT_GE(qAlpha(Pixel(soft, x, 15)), qAlpha(Pixel(soft, x - 1, 15))) << x;

  // A negative radius is no blur, not a picture smaller than its shape.
  EXPECT_EQ(g.GetShadow(picture, QColor(Qt::red), -4, 100, 0, 0, dx, dy).size(), QSize(20, 10));
}

TEST(PictureShadow, Offsets) {
  claGraphicsLibrary g;
  const QImage picture = Quadrants(4, 4);
  struct Row {
    int angle;
    qint64 distance, dx, dy;
  };
  // Angle 0 points down and 90 to the right: dx is distance * sin(angle) and dy distance *
  // cos(angle), both cut off towards zero. At 45 degrees 7.07 becomes 7. For 30 degrees and 20
  // pixels the product with the sine comes out just under 10 in floating point and gives 9;
  // rounding instead would give 10 and fail this row.
  const Row rows[] = {{0, 10, 0, 10},    {45, 10, 7, 7},   {90, 10, 10, 0},
                      {180, 10, 0, -10}, {270, 10, -10, 0}, {30, 20, 9, 17}};
  for (const Row& r : rows) {
    // Starting from 99 shows that both offsets are really written, even where the result is 0.
    qint64 dx = 99, dy = 99;
    g.GetShadow(picture, QColor(Qt::black), 2, 50, r.angle, r.distance, dx, dy);
    EXPECT_EQ(dx, r.dx) << r.angle;
    EXPECT_EQ(dy, r.dy) << r.angle;
  }
  qint64 dx = 99, dy = 99;
  EXPECT_TRUE(g.GetShadow(QImage(), QColor(Qt::black), 2, 50, 90, 10, dx, dy).isNull());
  // Without a picture there is no shadow, and the caller's offsets stay as they were.
  EXPECT_EQ(dx, 99);
  EXPECT_EQ(dy, 99);
}

TEST(PictureBlur, SpreadsNoFurtherThanTheRadiusAndKeepsTheInk) {
  for (int radius : {1, 2, 5, 12}) {
    SCOPED_TRACE(radius);
    // Always odd, so that there is a true middle pixel, and wide enough for an empty border around
    // the blurred ink. Radius 5 gives 29 pixels with the middle at 14; ink may reach columns 7 to
    // 21.
    const int size = 4 * radius + 9;
    QImage plane(size, size, QImage::Format_Alpha8);
    // A new QImage of a given size holds arbitrary bytes, which would otherwise count as ink.
    plane.fill(0);
    const int c = size / 2;
    for (int y = c - 2; y <= c + 2; ++y)
      for (int x = c - 2; x <= c + 2; ++x) plane.scanLine(y)[x] = 255;
    claPictureInternal::BlurPlane(plane, radius);
    long total = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const int v = plane.constScanLine(y)[x];
        total += v;
        // The block reaches 2 pixels from the middle, and the blur may add no more than its radius
        // to that.
        const bool beyond = std::abs(x - c) > radius + 2 || std::abs(y - c) > radius + 2;
        if (beyond) {
          EXPECT_EQ(v, 0) << x << "," << y;
        }
        // Compares with the pixel opposite through the middle. A blur window shifted by one pixel
        // to either side would fail here.
        EXPECT_EQ(v, plane.constScanLine(size - 1 - y)[size - 1 - x]);  // symmetric
      }
    // Blurring moves ink about but neither adds nor removes it: 25 pixels of 255 make 6375, and 5
    // percent is left for rounding.
    EXPECT_NEAR(double(total), 25.0 * 255, 25.0 * 255 * 0.05);
    // With a small radius the middle of the 5 x 5 block may see nothing but full pixels and
    // rightly stay at 255.
    if (radius >= 5) {
      EXPECT_LT(plane.constScanLine(c)[c], 255);  // spread out, not just copied
    }
  }
}

TEST(PictureColorizeIcon, ColourWhereTheIconIsDarkAtTheScale) {
  claGraphicsLibrary g;
  QImage icon = claGraphicsLibrary::NewAlphaPicture(16, 8);
  {
    QPainter p(&icon);
    p.fillRect(0, 0, 8, 8, Qt::black);   // dark, opaque
    p.fillRect(8, 0, 4, 8, Qt::white);   // light, opaque
  }  // the last 4 columns stay transparent
  const QColor colour(10, 120, 200);
  // At scale 2 a result column is twice the icon's: column 4 looks at the black part (2), column
  // 20 at the white part (10) and column 28 at the transparent part (14). Only the first may take
  // the colour, so being opaque is not enough.
  const QImage result = g.ColorizeIcon(icon, colour, 2.0);
  ASSERT_EQ(result.size(), QSize(32, 16));
  EXPECT_TRUE(claGraphicsLibrary::IsMaskedPicture(result));
  // Dots per metre and the device pixel ratio grow with the scale, so the larger picture is still
  // drawn at the icon's original size.
  EXPECT_EQ(result.dotsPerMeterX(), 2 * icon.dotsPerMeterX());
  EXPECT_EQ(result.dotsPerMeterY(), 2 * icon.dotsPerMeterY());
  EXPECT_DOUBLE_EQ(result.devicePixelRatio(), 2.0);
  EXPECT_EQ(Pixel(result, 4, 4), colour.rgba());
  EXPECT_EQ(qAlpha(Pixel(result, 20, 4)), 0);
  EXPECT_EQ(qAlpha(Pixel(result, 28, 4)), 0);

  QWindow window;
  // The overload for a window takes the scale from the window's device pixel ratio; at 1.5 the 16
  // columns would become 24.
  const QImage atWindow = g.ColorizeIcon(icon, colour, &window);
  EXPECT_EQ(atWindow.width(), int(window.devicePixelRatio() * 16));

  // A null icon or window is an error here, whereas resizing, duplicating, reflecting and
  // shadowing answer a null picture with a null picture.
  EXPECT_THROW(g.ColorizeIcon(QImage(), colour, 2.0), claNilObjectException);
  EXPECT_THROW(g.ColorizeIcon(icon, colour, static_cast<const QWindow*>(nullptr)), claNilObjectException);
}

TEST(PictureOperations, NeverChangeTheirInput) {
  claGraphicsLibrary g;
  // The arguments are chosen to take the longer paths: a cropped and turned resize, a blurred and
  // shifted shadow, a scale that is no whole number. FlipPicture is absent because it changes its
  // argument by design.
  const std::function<void(const QImage&)> operations[] = {
      [&](const QImage& p) { g.ResizePicture(p, 7, 9, 1, 1, 5, 5, 30); },
      [&](const QImage& p) { g.ResizePictureToMax(p, 5, 5); },
      [&](const QImage& p) { g.DuplicatePicture(p); },
      [&](const QImage& p) { g.GetReflection(p, 70); },
      [&](const QImage& p) {
        qint64 dx, dy;
        g.GetShadow(p, Qt::black, 3, 50, 45, 5, dx, dy);
      },
      [&](const QImage& p) { g.ColorizeIcon(p, Qt::red, 1.5); },
  };
  // Both kinds of picture are run, and the operations follow one another on the same picture, so a
  // change made by any of them shows in the final comparison.
  for (const QImage& picture : {Quadrants(12, 10), HalfMasked(12, 10)}) {
    const QImage before = picture.copy();
    for (const auto& operation : operations) operation(picture);
    EXPECT_TRUE(SamePixels(picture, before));
  }
}

// The start window's tile: icon geometry, the shade of its three states, and a click only when a
// press on the enabled tile is released inside it.
#include "claStartWindowButton.h"

#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// w and h are raw pixels, and the ratio changes only the size the picture counts as in layout: 64
// x 48 at ratio 2.0 stands for 32 x 24.
QImage Picture(int w, int h, qreal ratio = 1.0) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  image.setDevicePixelRatio(ratio);
  return image;
}

// The event goes straight to the tile, so a point outside it still arrives, as it would while a
// held button grabs the mouse. Moves carry the left button as held, which makes them drags; a
// release reports no button held any more.
void Mouse(claStartWindowButton& tile, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, QPointF(at), QPointF(tile.mapToGlobal(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&tile, &event);
}

// The alpha of the tile's shade where no text or icon is: 255 x its opacity.
int ShadeAlpha(claStartWindowButton& tile) {
  QImage out(tile.size(), QImage::Format_ARGB32_Premultiplied);
  // Starting from full transparency, the alpha read back below is only what the tile itself
  // painted.
  out.fill(Qt::transparent);
  tile.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);  // the tile alone, no window background
  // Samples one pixel in from the top right corner, (374, 1) for a tile 376 wide, far from the
  // icon and title.
  return qAlpha(out.pixel(tile.width() - 2, 1));
}

}  // namespace

// The icon has a margin of 10 on each side, so a height of 86 leaves a square of 66. 100 x 50 is
// scaled by 0.66 to 66 x 33, and 40 x 200 by 0.33 to 13 x 66. Smaller pictures are not enlarged.
// The text starts 10 after the icon: 10 + 13 + 10 = 33 for the tall one.
TEST(StartWindowButton, TheIconIsFittedIntoTheTileAndTheTextFollowsIt) {
  const struct {
    const char* name;
    QImage icon;
    int height;
    QRect target;
    int textX;
  } cases[] = {
      {"no icon: text at 0", QImage(), 86, QRect(), 0},
      {"a wide bitmap", Picture(100, 50), 86, QRect(10, 10, 66, 33), 86},
      {"a tall bitmap", Picture(40, 200), 86, QRect(10, 10, 13, 66), 33},
      {"a small bitmap keeps its size", Picture(20, 10), 86, QRect(10, 10, 20, 10), 40},
      {"a recent tile's smaller square", Picture(132, 132), 69, QRect(10, 10, 49, 49), 69},
      {"an image set brings its own size", Picture(64, 48, 2.0), 86, QRect(10, 10, 32, 24), 52},
  };
  for (const auto& k : cases) {
    const auto place = claStartWindowButton::PlaceIcon(k.icon, k.height);
    EXPECT_EQ(place.Target, k.target) << k.name;
    EXPECT_EQ(place.TextX, k.textX) << k.name;
  }
}

// The last four single-step cases fix the borders: column 0 and row 0 already count as outside, as
// do x = 376 and y = 86, so a release counts only for 0 < x < W and 0 < y < H. Moves in between do
// not cancel the press; where the release lands decides.
TEST(StartWindowButton, ActionOnlyForAPressReleasedInsideTheEnabledTile) {
  claStartWindowButton tile;
  tile.resize(376, 86);
  int actions = 0;
  QObject::connect(&tile, &claStartWindowButton::Action, [&] { ++actions; });
  const struct {
    const char* name;
    std::vector<std::pair<QEvent::Type, QPoint>> steps;
    int actions;
  } cases[] = {
      {"a click inside", {{QEvent::MouseButtonPress, {50, 40}}, {QEvent::MouseButtonRelease, {60, 40}}}, 1},
      {"released on column 0", {{QEvent::MouseButtonPress, {50, 40}}, {QEvent::MouseButtonRelease, {0, 40}}}, 0},
      {"released on row 0", {{QEvent::MouseButtonPress, {50, 40}}, {QEvent::MouseButtonRelease, {50, 0}}}, 0},
      {"released on x = W", {{QEvent::MouseButtonPress, {50, 40}}, {QEvent::MouseButtonRelease, {376, 40}}}, 0},
      {"released on y = H", {{QEvent::MouseButtonPress, {50, 40}}, {QEvent::MouseButtonRelease, {50, 86}}}, 0},
      {"dragged out and released outside",
       {{QEvent::MouseButtonPress, {50, 40}}, {QEvent::MouseMove, {500, 40}}, {QEvent::MouseButtonRelease, {500, 40}}},
       0},
      {"dragged out and back in",
       {{QEvent::MouseButtonPress, {50, 40}},
        {QEvent::MouseMove, {500, 40}},
        {QEvent::MouseMove, {60, 40}},
        {QEvent::MouseButtonRelease, {60, 40}}},
       1},
      {"a release without a press", {{QEvent::MouseButtonRelease, {60, 40}}}, 0},
  };
  for (const auto& k : cases) {
    // One tile serves every case, so the counter restarts here.
    actions = 0;
    for (const auto& [type, at] : k.steps) Mouse(tile, type, at);
    EXPECT_EQ(actions, k.actions) << k.name;
    // A press left over from one case would turn the later release without a press into a click,
    // so each case has to end unpressed.
    EXPECT_FALSE(tile.Active()) << k.name;
  }

  // Pressed and dragged out: unpressed; back in: pressed again.
  Mouse(tile, QEvent::MouseButtonPress, {50, 40});
  EXPECT_TRUE(tile.Active());
  Mouse(tile, QEvent::MouseMove, {-5, 40});
  EXPECT_FALSE(tile.Active());
  Mouse(tile, QEvent::MouseMove, {5, 40});
  EXPECT_TRUE(tile.Active());
  // This release is inside and raises Action once more; the counter is therefore set back before
  // the disabled tile is tested.
  Mouse(tile, QEvent::MouseButtonRelease, {5, 40});

  tile.setEnabled(false);
  actions = 0;
  Mouse(tile, QEvent::MouseButtonPress, {50, 40});
  EXPECT_FALSE(tile.Active());
  Mouse(tile, QEvent::MouseButtonRelease, {50, 40});
  EXPECT_EQ(actions, 0) << "a disabled tile never raises Action";
}

// An Action handler that deletes the tile (the start window closes when a project opens) must
// leave the release harmless.
TEST(StartWindowButton, AHandlerMayDestroyTheTile) {
  // On the heap because the handler deletes it, in the middle of the tile's own release handling.
  // After raising Action the tile may not touch its members, and the test may not use the pointer
  // after the release.
  auto* tile = new claStartWindowButton;
  tile->resize(376, 86);
  QObject::connect(tile, &claStartWindowButton::Action, [tile] { delete tile; });
  Mouse(*tile, QEvent::MouseButtonPress, {50, 40});
  Mouse(*tile, QEvent::MouseButtonRelease, {50, 40});
  // No state is left to check: reaching this point is the result.
  SUCCEED();
}

// The expected alphas are 255 x 0.05 = 12.75, 255 x 0.10 = 25.5 and 255 x 0.15 = 38.25, so 13, 26
// and 38 with one step allowed for rounding.
TEST(StartWindowButton, TheShadeIsFiveTenOrFifteenPercentBlack) {
  claStartWindowButton tile;
  tile.resize(376, 86);
  tile.Title = QStringLiteral("New project");
  EXPECT_NEAR(ShadeAlpha(tile), 13, 1);
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QCoreApplication::sendEvent(&tile, &enter);
  EXPECT_TRUE(tile.Hover());
  EXPECT_NEAR(ShadeAlpha(tile), 26, 1);
  Mouse(tile, QEvent::MouseButtonPress, {50, 40});
  EXPECT_NEAR(ShadeAlpha(tile), 38, 1) << "pressed wins over hovered";
  // Released outside, so the press ends without a click; the leave event then ends the hover.
  Mouse(tile, QEvent::MouseButtonRelease, {500, 40});
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&tile, &leave);
  EXPECT_FALSE(tile.Hover());

  tile.setEnabled(false);
  QCoreApplication::sendEvent(&tile, &enter);
  EXPECT_FALSE(tile.Hover());
  EXPECT_NEAR(ShadeAlpha(tile), 13, 1) << "a disabled tile keeps the normal shade";

  // A background picture at twice the tile's size is drawn at half its pixels, not stretched.
  claStartWindowButton pictured;
  // The 200 x 100 picture covers 100 x 50 from the top left corner. (50, 25) is its middle and
  // shows the normal shade; (102, 52) lies just past both edges and stays fully transparent, so
  // the plain shade is not painted around a picture.
  pictured.resize(376, 86);
  QImage background(200, 100, QImage::Format_ARGB32_Premultiplied);
  background.fill(Qt::black);
  pictured.Background = background;
  QImage out(pictured.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  pictured.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_NEAR(qAlpha(out.pixel(50, 25)), 13, 2);  // the picture blend rounds a little lower
  EXPECT_EQ(qAlpha(out.pixel(102, 52)), 0);
}

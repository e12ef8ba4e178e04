// The canvas drawing of the audio and video, breadcrumb and sitemap and social sharing items, on
// an off-screen picture: what each shows where, and the smallest size it asks for.
#include "PictureFixture.h"

#include "claGraphics.h"
#include "claItemMedia.h"
#include "claItemPath.h"
#include "claItemSocialMarketing.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace picture_fixture;

namespace {
// The caller owns the item and no area of the project holds it, so it is drawn on its own. Both
// the item and its variables are given the project's address: a test declares its PictureProject
// before its items, which are then destroyed first.
std::unique_ptr<claPageItem> Make(PictureProject& f, const char* type) {
  auto item = claItemFactory::Create(QString::fromLatin1(type), &f.project, std::make_unique<claDynamicVariables>(&f.project));
  item->CallSetBase(&f.project);
  return item;
}

QImage Draw(claPageItem& item, int width, int height) {
  // A new QImage holds undefined pixels, so the white fill has to come before any drawing: the
  // tests take white to mean that nothing was painted there.
  QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  {
    // The braces end the painter before the canvas is returned; a QPainter must not be active on
    // an image that is handed on. The item gets the whole canvas from 0, 0, so the pixel positions
    // in the tests count from the item's own corner.
    QPainter p(&canvas);
    claGraphics g(p, 1.0);
    item.CallUpdate(g, 0, 0, width, height, false);
  }
  return canvas;
}

// Each channel must be 246 or more, which leaves room for faint smoothing at the edge of a shape.
// Alpha is not looked at.
bool IsWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
// Stops at the first painted pixel. QRect's right() and bottom() are the last pixels inside, so
// QRect(0, 2, 300, 10) covers rows 2 to 11. The rectangle must lie within the image, and an empty
// one counts as blank.
bool Blank(const QImage& image, const QRect& r) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (!IsWhite(image.pixel(x, y))) return false;
  return true;
}
}  // namespace

TEST(ItemsDrawing, NewVideoShowsTheBluePlaceholderWithTheBarAtTheBottom) {
  PictureProject f;
  auto item = Make(f, "Media");
  // Measured directly, with no drawing before it: a new item without any file must already ask for
  // a size.
  item->CallCalculateMinMax();
  EXPECT_GT(item->MinWidth, 1);
  EXPECT_GT(item->MinHeight, 1);
  const QImage drawn = Draw(*item, 320, 180);
  const QColor middle = drawn.pixelColor(40, 60);
  EXPECT_GT(middle.blue(), 240);
  EXPECT_NEAR(middle.red(), 127, 3);  // half-transparent blue over white
  // Five pixels above the lower edge of the 180 high picture. Red and blue both under 120 tell the
  // dark bar from the placeholder, whose blue is above 240, and from the white canvas.
  const QColor bar = drawn.pixelColor(160, 175);
  EXPECT_LT(bar.red(), 120);
  EXPECT_LT(bar.blue(), 120);
}

TEST(ItemsDrawing, PosterReplacesPlaceholderAndBarAudioBarSitsOnTop) {
  PictureProject f;
  auto video = Make(f, "Media");
  // One plain colour, so a pixel that is not red was painted over the poster. 64 by 36 has the
  // proportions of the 320 by 180 box (five times each side), so the poster can fill it without
  // strips at the sides.
  QImage red(64, 36, QImage::Format_RGB32);
  red.fill(Qt::red);
  video->Dyn().Assign(u"HasPoster", true);
  video->Dyn().Assign(u"PosterId", f.AddMedia(Encode(red, "png"), QStringLiteral("red.png")));
  const QImage poster = Draw(*video, 320, 180);
  EXPECT_EQ(poster.pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(poster.pixelColor(10, 175), QColor(Qt::red));  // no bar over a poster
  EXPECT_NE(poster.pixelColor(160, 90), QColor(Qt::red));  // the play button

  auto audio = Make(f, "Media");
  audio->Dyn().Assign(u"Type", qint64(1));
  const QImage bar = Draw(*audio, 300, 60);
  // The bar is looked for in rows 2 to 11, and rows 40 to 59 must stay empty: in a box higher than
  // the bar it keeps to the top, where the video's bar is at the bottom.
  EXPECT_FALSE(Blank(bar, QRect(0, 2, 300, 10)));
  EXPECT_TRUE(Blank(bar, QRect(0, 40, 300, 20)));
  audio->Dyn().Assign(u"HasController", false);
  EXPECT_TRUE(Blank(Draw(*audio, 300, 60), QRect(0, 0, 300, 60)));
}

TEST(ItemsDrawing, SitemapDrawsColumnsAndTrailGrowsWithItsTitles) {
  PictureProject f;
  f.page->Dyn().Assign(u"MenuTitle", QStringLiteral("Home"));
  f.page->Dyn().Assign(u"HasMenuTitle", true);
  f.page->Dyn().Assign(u"HasSubPages", true);
  const qint64 home = f.page->Dyn().GetInt(u"Id");
  for (int i = 0; i < 3; ++i) {
    // Each new page names the home page as its parent, which makes it an entry below the sitemap's
    // BaseFolder.
    f.project.Page.push_back(std::make_unique<claPage>(&f.project, nullptr, f.project.GetId(), home,
                                                       QStringLiteral("p%1").arg(i)));
    f.project.Page.back()->Dyn().Assign(u"MenuTitle", QStringLiteral("Section %1").arg(i));
    f.project.Page.back()->Dyn().Assign(u"HasMenuTitle", true);
  }
  auto sitemap = Make(f, "Path");
  sitemap->Dyn().Assign(u"BaseFolder", home);
  sitemap->Dyn().Assign(u"ShowBaseFolderEntry", false);
  const QImage columns = Draw(*sitemap, 600, 100);
  // Columns begin every 140 pixels, at 0, 140 and 280, so the third ends at 420 and the remaining
  // 180 pixels of the 600 must be blank.
  for (int c = 0; c < 3; ++c) EXPECT_FALSE(Blank(columns, QRect(c * 140, 0, 100, 25))) << c;
  EXPECT_TRUE(Blank(columns, QRect(420, 0, 180, 100)));
  // Columns wider than the box stand in rows of their own.
  sitemap->Dyn().Assign(u"EntryWidth", qint64(700));
  // At 700 an entry no longer fits the 600 wide box, so the second section is looked for in rows
  // 35 to 64 at the left edge, and nothing may be painted from x 140 on.
  const QImage rows = Draw(*sitemap, 600, 140);
  EXPECT_FALSE(Blank(rows, QRect(0, 35, 100, 30)));
  EXPECT_TRUE(Blank(rows, QRect(140, 0, 460, 140)));

  auto trail = Make(f, "Path");
  trail->Dyn().Assign(u"Type", qint64(0));
  trail->Dyn().Assign(u"BaseFolder", home);
  // The picture is dropped; the call is made for the MinWidth that drawing leaves on the item. The
  // same goes for the second drawing, which has to come before MinWidth is read again.
  Draw(*trail, 600, 40);
  const qint64 shortWidth = trail->MinWidth;
  f.page->Dyn().Assign(u"MenuTitle", QStringLiteral("A much longer title of the home page"));
  const QImage longer = Draw(*trail, 600, 40);
  EXPECT_GT(trail->MinWidth, shortWidth);
  EXPECT_GT(trail->MinHeight, 5);
  EXPECT_FALSE(Blank(longer, QRect(0, 0, 60, 30)));
}

TEST(ItemsDrawing, ShareButtonsAreCellsOfTheThemesStripInItemOrder) {
  PictureProject f;
  auto social = Make(f, "SocialMarketing");
  const QSize cell = claItemSocialMarketing::CellSize(false);
  // The positions below are multiples of the cell's width, so an empty size would make them
  // meaningless; the test stops here instead.
  ASSERT_FALSE(cell.isEmpty());
  const QImage standard = Draw(*social, 424, 30);
  // Facebook, Twitter, then the info button; the closed Google+ shows nothing.
  const QColor facebook = standard.pixelColor(10, 5);
  const QColor twitter = standard.pixelColor(cell.width() + 10, 5);
  EXPECT_GT(facebook.blue(), 200);
  EXPECT_LT(facebook.red(), 60);
  EXPECT_NE(facebook, twitter);
  // Blank from two cells plus 36 pixels for the info button up to the right edge. Were a cell 90
  // wide, that would be from 216 on, 208 pixels: a button for the closed network would show up
  // there.
  EXPECT_TRUE(Blank(standard, QRect(2 * cell.width() + 36, 0, 424 - 2 * cell.width() - 36, cell.height())));
  social->Dyn().Assign(u"Theme", qint64(1));
  const QColor grey = Draw(*social, 424, 30).pixelColor(10, 5);
  EXPECT_NEAR(grey.red(), grey.blue(), 4);
  // Follow mode: one round cell per network that is on (Facebook, Twitter, YouTube); the closed
  // Google+ shows nothing, also when an older file switched it on.
  social->Dyn().Assign(u"SocialType", qint64(1));
  // The same item is used throughout, so the grey theme set above has to be taken back before the
  // follow cells are drawn.
  social->Dyn().Assign(u"Theme", qint64(0));
  social->Dyn().Assign(u"Googleplus", true);
  const QSize round = claItemSocialMarketing::CellSize(true);
  const QImage follow = Draw(*social, 424, 30);
  // Four pixels in from the left at half the height: there a round cell reaches nearly to its
  // side, while its corners stay white.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(IsWhite(follow.pixel(i * round.width() + 4, round.height() / 2))) << i;
  EXPECT_TRUE(Blank(follow, QRect(3 * round.width() + 2, 0, 100, round.height())));
}

/*
 * Paints the canvas into an image and checks the geometry that the paint leaves on the page, the
 * area and the canvas, along with single pixels. The order is SetItem, then any bar value, then
 * Paint, because the draw positions and bar sizes are worked out during the paint. The scroll bar
 * widgets follow later, when the updater returned by BarUpdate gets its Event_Action. Most
 * expected numbers come from a canvas of 1000 by 600 with rulers 16 pixels thick.
 */
#include "EditorFixture.h"
#include "claApplication.h"
#include "claUiColor.h"
#include "claUpdateScrollbars.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
// The image starts black, so a white or grey pixel found later was drawn by Update and is not left
// over from the fill.
QImage Paint(EditorFixture& f, bool printing = false) {
  QImage image(f.canvas->width(), f.canvas->height(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter g(&image);
  f.canvas->Update(g, printing);
  return image;
}

std::unique_ptr<RecordingPage> LayoutPage(EditorFixture& f, qint64 width, qint64 alignment, qint64 margin) {
  auto page = f.NewPage();
  page->Dyn().Assign(u"Width", width);
  page->Dyn().Assign(u"Alignment", alignment);
  for (const char* k : {"MarginLeft", "MarginRight", "MarginTop", "MarginBottom"})
    page->Dyn().Assign(QString::fromLatin1(k), margin);
  return page;
}
}  // namespace

TEST(EditorPaint, ThePageContentIsPlacedByItsAlignmentAgainstTheFullWidth) {
  // Alignment 0 is left, 1 centred and 2 right. Centred, 800 gives 16 + (1000 - 16 - 800) / 2 =
  // 108; right gives 1000 - 800 = 200. Content of 1200 does not fit, so both alignments then start
  // at the left, and a scroll of 30 gives 16 - 30 = -14.
  struct Case {
    qint64 width, alignment, scroll, expected;
  } cases[] = {{800, 1, 0, 108}, {800, 2, 0, 200}, {800, 0, 0, 16}, {1200, 1, 30, -14}, {1200, 2, 30, -14}};
  for (const Case& c : cases) {
    EditorFixture f(1000, 600);
    auto page = LayoutPage(f, c.width, c.alignment, 0);
    f.canvas->SetItem(page.get(), nullptr, false);
    f.barX->setValue(int(c.scroll));
    Paint(f);
    EXPECT_EQ(page->DrawContentX, c.expected) << c.width << " " << c.alignment;
    EXPECT_EQ(page->DrawContentY, 16);
    EXPECT_EQ(f.canvas->RulerOffsetX, c.expected);
    EXPECT_NE(f.canvas->BarUpdate(), nullptr);
  }
}

TEST(EditorPaint, ScrollBarsFollowTheContentSize) {
  EditorFixture f(1000, 600);
  auto page = LayoutPage(f, 800, 1, 0);
  f.canvas->SetItem(page.get(), nullptr, false);
  Paint(f);
  EXPECT_FALSE(f.canvas->BarXVisible);
  EXPECT_FALSE(f.canvas->BarYVisible);
  EXPECT_EQ(page->DrawContentHeight, 600 - 16);

  auto wide = LayoutPage(f, 1200, 1, 0);
  f.canvas->SetItem(wide.get(), nullptr, false);
  Paint(f);
  EXPECT_TRUE(f.canvas->BarXVisible);
  // This is 585, while ruler and content together take 16 + 584 = 600, which leaves the vertical
  // bar a range of 15.
  EXPECT_EQ(f.canvas->DrawHeight, 600 - 16 + 1);
  EXPECT_TRUE(f.canvas->BarYVisible);  // the horizontal bar takes height the content needed
  EXPECT_EQ(f.canvas->BarXMaximum, 16 + 1200 - f.canvas->DrawWidth);
  EXPECT_EQ(f.canvas->BarYMaximum, 600 - f.canvas->DrawHeight);
}

TEST(EditorPaint, ATemplatePageGivesTheLayout) {
  EditorFixture f(1000, 600);
  auto templ = std::make_unique<claPage>(&f.project, nullptr, 77, 0, "Template");
  templ->Dyn().Assign(u"Width", qint64(600));
  templ->Dyn().Assign(u"Alignment", qint64(0));
  templ->Dyn().Assign(u"MarginLeft", qint64(40));
  f.project.TemplatePage.push_back(std::move(templ));
  auto page = LayoutPage(f, 900, 2, 0);
  page->Dyn().Assign(u"TemplatePage", qint64(77));
  f.canvas->SetItem(page.get(), nullptr, false);
  Paint(f);
  EXPECT_EQ(page->DrawContentWidth, 600);
  // 16 for the ruler plus the template's left margin of 40; the page's own width and right
  // alignment do not count.
  EXPECT_EQ(page->DrawContentX, 56);
  page->Dyn().Assign(u"TemplatePage", qint64(78));  // a template that is not there: the page itself
  Paint(f);
  EXPECT_EQ(page->DrawContentWidth, 900);
}

TEST(EditorPaint, PrintingLeavesOutRulersAndScrollBookkeeping) {
  EditorFixture f(1000, 600);
  auto page = LayoutPage(f, 800, 0, 15);
  f.canvas->SetItem(page.get(), nullptr, false);
  const QImage printed = Paint(f, true);
  // No ruler takes its 16 pixels here, so the margin of 15 alone places the content.
  EXPECT_EQ(page->DrawContentX, 15);
  EXPECT_EQ(page->DrawContentY, 15);
  EXPECT_EQ(f.canvas->BarUpdate(), nullptr);
  EXPECT_EQ(printed.pixel(5, 5), qRgb(0xe2, 0xe2, 0xe2));  // the page background, no ruler
}

TEST(EditorPaint, RulersCountFromTheContentOrigin) {
  EditorFixture f(1000, 600);
  auto page = LayoutPage(f, 600, 0, 200);
  f.canvas->SetItem(page.get(), nullptr, false);
  const QImage image = Paint(f);
  // 16 for the ruler plus the margin of 200. The ticks below are placed by their distance from
  // here: 100 either way is long, 50 back (166) is medium, 10 on (226) is short. A shorter tick
  // starts lower in the strip, so the white pixel above it shows where it ends.
  ASSERT_EQ(f.canvas->RulerOffsetX, 216);
  const QRgb grey = App().UiColor()->BorderGrey.ToQColor().rgb();
  const QRgb white = qRgb(255, 255, 255);
  EXPECT_EQ(image.pixel(216, 1), grey);   // long tick at the zero point
  EXPECT_EQ(image.pixel(316, 1), grey);
  EXPECT_EQ(image.pixel(116, 1), grey);   // backward pass
  EXPECT_EQ(image.pixel(166, 9), grey);   // medium tick
  EXPECT_EQ(image.pixel(166, 7), white);
  EXPECT_EQ(image.pixel(226, 13), grey);  // short tick
  EXPECT_EQ(image.pixel(226, 11), white);
  EXPECT_EQ(image.pixel(500, 15), grey);  // the strip's line
  EXPECT_EQ(image.pixel(5, 5), white);    // the corner
  EXPECT_EQ(image.pixel(1, 216), grey);   // vertical ruler, zero at 216 too
}

TEST(EditorPaint, AnAliasPageShowsTheLogoOnWhiteAndAnAreaTemplateIsCentredAndMasked) {
  EditorFixture f(1000, 600);
  auto page = LayoutPage(f, 600, 0, 0);
  page->Dyn().Assign(u"Alias", "x.pdf");
  f.canvas->SetItem(page.get(), nullptr, false);
  QImage image = Paint(f);
  // x = 900 lies right of 616, where content 600 wide would end, so the white fills more than the
  // page's own width.
  EXPECT_EQ(image.pixel(900, 300), qRgb(255, 255, 255));
  EXPECT_NE(image.pixel(465, 280), qRgb(255, 255, 255));  // the logo in the middle, at half size
  EXPECT_FALSE(f.canvas->BarXVisible);

  auto area = f.NewArea();
  area->Dyn().Assign(u"Width", qint64(400));
  area->Dyn().Assign(u"Height", qint64(200));
  f.canvas->SetItem(nullptr, area.get(), false);
  image = Paint(f);
  // Centred in the space the rulers leave, which gives 308 across and 208 down.
  EXPECT_EQ(area->DrawX, (1000 - 16 - 400) / 2 + 16);
  EXPECT_EQ(area->DrawY, (600 - 16 - 200) / 2 + 16);
  EXPECT_EQ(f.canvas->RulerOffsetX, area->DrawContentX);
  EXPECT_EQ(image.pixel(int(area->DrawX) + 10, int(area->DrawY) + 10), qRgb(255, 255, 255));  // area background
  const QRgb outside = image.pixel(30, 30);
  EXPECT_LT(qRed(outside), 200);  // dimmed by the edit mask
}

// The updater applies the geometry only after the paint, and only what differs.
TEST(EditorPaint, TheScrollBarUpdaterAppliesTheLastPaintsGeometry) {
  EditorFixture f(1000, 600);
  auto wide = LayoutPage(f, 1500, 0, 0);
  f.canvas->SetItem(wide.get(), nullptr, false);
  Paint(f);
  // The paint has worked out the geometry, but the widget stays hidden until the updater runs.
  // isVisibleTo gives the bar's own state even while the host is not on screen.
  EXPECT_FALSE(f.barX->isVisibleTo(&f.host));
  f.canvas->BarUpdate()->Event_Action();
  EXPECT_TRUE(f.barX->isVisibleTo(&f.host));
  EXPECT_EQ(f.barX->maximum(), f.canvas->BarXMaximum);
  EXPECT_EQ(f.barX->width(), f.canvas->DrawWidth);
  auto narrow = LayoutPage(f, 500, 0, 0);
  f.canvas->SetItem(narrow.get(), nullptr, false);
  Paint(f);
  f.canvas->BarUpdate()->Event_Action();
  EXPECT_FALSE(f.barY->isVisibleTo(&f.host));
  EXPECT_EQ(f.barX->width(), 1000);
}

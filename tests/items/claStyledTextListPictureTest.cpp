// The marker of a picture list: the library's picture, or the no-file marker when the library does
// not hold one.
#include <QPainter>
#include <cmath>

#include "StyledTextFixture.h"
#include "StyledTextGolden.h"
#include "claGraphics.h"
#include "claMedia.h"

namespace {
class StyledTextListPicture : public StyledTextTest {
 protected:
  QImage image{300, 120, QImage::Format_ARGB32_Premultiplied};

  // Draws one picture-list item with the given picture id in a box at (40, 10).
  void DrawItem(qint64 pictureId) {
    SetRuns({{"item\r", QStringLiteral("t~12~30~%1|").arg(pictureId)}, {"after", ""}});
    image.fill(Qt::white);
    claGraphics g(image, 1.0);
    text->Update(g, 40, 10, 250, true, 0, 0, 0);
    ASSERT_FALSE(text->LaidLines.empty());
  }

  // The part of the drawing where a marker of the given size stands: right-aligned 7 units left
  // of the list's text edge, centred on the line.
  QImage MarkerArea(const QSize& size) const {
    const auto& line = text->LaidLines.front();
    const int x = int(std::lround(line.edge - 7 - size.width()));
    const int y = int(std::lround(line.y + (line.height - size.height()) * 0.5));
    return image.copy(x, y, size.width(), size.height());
  }

  static QImage OnWhite(const QImage& picture) {
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    return out;
  }
};
}  // namespace

TEST_F(StyledTextListPicture, TheNoFileMarkerIsLoadedWithTheText) {
  ASSERT_FALSE(text->IconNone.isNull());
  EXPECT_EQ(text->IconNone.size(), QSize(16, 16));
  // Not blank: it has to show.
  EXPECT_NE(OnWhite(text->IconNone), OnWhite(QImage(16, 16, QImage::Format_ARGB32_Premultiplied)));
}

TEST_F(StyledTextListPicture, AMissingPictureShowsTheNoFileMarker) {
  const QImage expected = OnWhite(text->IconNone);
  for (const qint64 id : {qint64(0), qint64(42)}) {  // none chosen; an id the library does not hold
    SCOPED_TRACE(id);
    DrawItem(id);
    EXPECT_EQ(MarkerArea(expected.size()).convertToFormat(expected.format()), expected);
    EXPECT_EQ(text->LaidLines.front().edge, 70);
  }
}

TEST_F(StyledTextListPicture, ThePictureOfTheLibraryIsTheMarker) {
  QImage dot(10, 10, QImage::Format_ARGB32);
  dot.fill(QColor(255, 0, 0));
  const qint64 id =
      project.Media().InsertMedia(StyledTextGolden::PngOf(dot), QStringLiteral("dot.png"), QImage(), QString());
  ASSERT_GE(id, 1);
  DrawItem(id);
  const QImage drawn = MarkerArea(QSize(10, 10));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(drawn.pixelColor(x, y), QColor(255, 0, 0)) << x << "," << y;
  // No trace of the no-file marker around it.
  const QImage around = MarkerArea(QSize(16, 16));
  int grey = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const QColor c = around.pixelColor(x, y);
      if (c != Qt::white && c != QColor(255, 0, 0)) ++grey;
    }
  EXPECT_EQ(grey, 0);
}

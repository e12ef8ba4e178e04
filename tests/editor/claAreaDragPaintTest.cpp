// Drag steps through the real canvas: each step repaints a region of a few rectangles that holds
// every moved box before and after the step, the canvas painted step by step (turned and
// translucent items laid down from the pictures kept for the gesture) equals a full paint at the
// gesture's last step, and the area's height the canvas reads during the gesture is the walked one.
#include "AreaPointerFixture.h"

#include <QRandomGenerator>
#include <QRegion>
#include <gtest/gtest.h>

namespace {

QImage PaintAt(AreaPointerFixture& f, double scale) {
  QImage image(f.canvas->size() * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::black);
  f.canvas->PaintTo(image);
  return image;
}

// Pixels that differ by more than a few levels (the raster engine's rounding under clips).
int Differing(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  int count = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      if (std::abs(qRed(p) - qRed(q)) > 6 || std::abs(qGreen(p) - qGreen(q)) > 6 || std::abs(qBlue(p) - qBlue(q)) > 6 ||
          std::abs(qAlpha(p) - qAlpha(q)) > 6)
        ++count;
    }
  return count;
}

QRect Frame(const AreaPointerFixture& f, const claPageItem& item) {
  const claDynamicVariables& d = item.Dyn();
  return QRect(int(f.area->DrawContentX + d.GetInt(u"Left")), int(f.area->DrawContentY + d.GetInt(u"Top")),
               int(d.GetInt(u"Width")), int(d.GetInt(u"Height")));
}

struct Gesture {
  const char* name;
  bool resize;  // by the bottom right handle of the one selected item, else a move of many
};

}  // namespace

TEST(AreaDragPaint, StepsRepaintFewRectanglesHoldingEveryBoxAndMatchAFullPaint) {
  for (const Gesture gesture : {Gesture{"move", false}, Gesture{"resize", true}})
    for (const double scale : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(gesture.name) + " at scale " + std::to_string(scale));
      AreaPointerFixture f;
      QRandomGenerator random(11);
      std::vector<claPageItem*> selected;
      for (int i = 0; i < 60; ++i) {
        claPageItem& item = f.Add(random.bounded(650), random.bounded(380), 40 + random.bounded(60), 40 + random.bounded(40));
        if (i % 3 == 1) item.Dyn().Assign(u"Rotation", qint64(10 + random.bounded(80)));
        if (i % 4 == 2) item.Dyn().Assign(u"Opacity", qint64(30 + random.bounded(60)));
        if (i % 2 == 0 && !gesture.resize) selected.push_back(&item);
      }
      // On top of all, turned and translucent: the item gripped.
      claPageItem& grip = f.Add(300, 150, 60, 60);
      grip.Dyn().Assign(u"Rotation", qint64(30));
      grip.Dyn().Assign(u"Opacity", qint64(70));
      selected.push_back(&grip);
      f.area->DeselectAll();
      for (claPageItem* item : selected) f.area->Selected.push_back(item);

      QImage canvas = PaintAt(f, scale);
      const int steps = f.Steps();
      const QPoint from = gesture.resize ? QPoint(int(grip.DrawX + grip.DrawWidth + 3), int(grip.DrawY + grip.DrawHeight + 3))
                                         : QPoint(int(grip.DrawX + 30), int(grip.DrawY + 30));
      QTest::mousePress(f.canvas, Qt::LeftButton, Qt::KeyboardModifiers(), from);
      for (int k = 1; k <= 6; ++k) {
        std::vector<QRect> before;
        for (claPageItem* item : selected) before.push_back(Frame(f, *item));
        QTest::mouseMove(f.canvas, from + QPoint(k * 13 % 40 - 10, k * 17 % 45));
        const QRegion region = f.area->LastDragRegion();
        EXPECT_EQ(f.area->CanvasAreaHeight(), f.area->GetAreaHeight()) << "step " << k;
        if (region.isEmpty()) {  // the area grew: the step repainted the whole canvas
          canvas = PaintAt(f, scale);
          continue;
        }
        EXPECT_LE(region.rectCount(), 24) << "step " << k;
        for (size_t i = 0; i < selected.size(); ++i)
          for (const QRect& box : {before[i], Frame(f, *selected[i])})
            EXPECT_TRUE((QRegion(box.adjusted(-8, -8, 8, 8)) - region).isEmpty()) << "step " << k << ", item " << i;
        f.canvas->PaintTo(canvas, region);
      }
      // Compared with a full paint of the last step: the release of a resize pushes what its
      // frame's bottom reached and repaints the whole canvas.
      EXPECT_EQ(Differing(canvas, PaintAt(f, scale)), 0);
      QTest::mouseRelease(f.canvas, Qt::LeftButton, Qt::KeyboardModifiers(), from + QPoint(6 * 13 % 40 - 10, 6 * 17 % 45));
      EXPECT_EQ(f.Steps(), steps + 1);
    }
}
